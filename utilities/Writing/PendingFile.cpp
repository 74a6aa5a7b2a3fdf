#include "PendingFile.h"

#include "utilities/Writing/ProtectedFiles.h"
#include "utilities/Writing/WriteReason.h"
#include "utilities/Writing/WriteStep.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <iostream>
#include <pthread.h>
#include <unistd.h>

namespace Utilities::Writing {

namespace {

// While it lives, a write to a pipe whose reader has gone fails with EPIPE
// instead of ending the process by SIGPIPE, so that it can be reported. A
// SIGPIPE raised meanwhile is taken back when it goes, unless one was
// pending already.
class QuietPipe {
public:
    QuietPipe() {
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        sigset_t pending;
        wasPending = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
        blocked = pthread_sigmask(SIG_BLOCK, &pipeSignal, &earlier) == 0;
    }
    ~QuietPipe() {
        if(!blocked)
            return;
        const int reason = errno;
        sigset_t pending;
        if(!wasPending && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
            const timespec none = {0, 0};
            sigtimedwait(&pipeSignal, nullptr, &none);
        }
        pthread_sigmask(SIG_SETMASK, &earlier, nullptr);
        errno = reason;
    }
    QuietPipe(const QuietPipe &) = delete;
    QuietPipe &operator=(const QuietPipe &) = delete;

private:
    sigset_t pipeSignal;
    sigset_t earlier;
    bool wasPending = false;
    bool blocked = false;
};

bool writeAll(int descriptor, const unsigned char *bytes, size_t size) {
    while(size > 0) {
        const ssize_t written = ::write(descriptor, bytes, size);
        if(written < 0) {
            if(errno == EINTR)
                continue;
            return false;
        }
        // A file takes at least one byte or says why it cannot; a write of
        // none would otherwise repeat for ever.
        if(written == 0) {
            errno = ENOSPC;
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Closes descriptor after a write that gave done; false, with errno, when
// either failed.
bool closeAfter(FileDescriptor &descriptor, bool done) {
    const int reason = errno;
    if(!descriptor.close() && done)
        return false;
    errno = reason;
    return done;
}

int exchange(int folder, const std::string &one, const std::string &other) {
    return ::renameat2(folder, one.c_str(), folder, other.c_str(), RENAME_EXCHANGE);
}

// Whether renameat2 refused its flag: a file system that cannot swap two
// names or keep one (NFS), or a kernel without renameat2.
bool isFlagRefused(int reason) {
    return reason == EINVAL || reason == ENOSYS;
}

// Renames from to to where nothing is at to; a file system without the
// flag takes the plain rename.
int moveToFreeName(int folder, const std::string &from, const std::string &to) {
    if(::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    return isFlagRefused(errno) ? ::renameat(folder, from.c_str(), folder, to.c_str()) : -1;
}

// A refusal to give an owner that leaves the file the writer's: not
// allowed (EPERM), or an id that a user namespace does not map (EINVAL).
bool isOwnerRefused(int reason) {
    return reason == EPERM || reason == EINVAL;
}

// Gives descriptor the owner and group of earlier, or where that is refused
// its group alone (a member of that group may give it, as cp --preserve
// keeps it). owner and group become what the file has then. False, with
// errno, when a change the writer may make fails.
bool giveOwnerAndGroup(int descriptor, const struct stat &earlier, uid_t &owner, gid_t &group) {
    if(owner == earlier.st_uid && group == earlier.st_gid)
        return true;
    if(::fchown(descriptor, earlier.st_uid, earlier.st_gid) == 0) {
        owner = earlier.st_uid;
        group = earlier.st_gid;
        return true;
    }
    if(!isOwnerRefused(errno))
        return false;
    if(group == earlier.st_gid)
        return true;
    if(::fchown(descriptor, static_cast<uid_t>(-1), earlier.st_gid) == 0) {
        group = earlier.st_gid;
        return true;
    }
    return isOwnerRefused(errno);
}

}

PendingFile::~PendingFile() {
    const int reason = errno;
    target.descriptor.close();
    temporary.remove();
    errno = reason;
}

bool PendingFile::prepare(const std::string &filePath, const void *fileBytes, size_t fileSize) {
    path = filePath;
    bytes = static_cast<const unsigned char *>(fileBytes);
    size = fileSize;
    if(const int reason = WriteTarget::judge(path, target); reason != 0) {
        errno = reason;
        return false;
    }
    WriteStep::reach(WriteStep::JUDGED, path);
    if(target.kind == WriteTarget::IN_PLACE)
        return true;
    // Owner-only when it will replace an earlier file, whose mode and owner
    // it gets once its bytes are in; else made as any new file of the user
    // is: 0666 less the umask, or what a default ACL of the folder gives.
    struct stat made = {};
    if(!temporary.make(target.folder, target.name, target.earlier ? 0600 : 0666, path, made))
        return false;
    WriteStep::reach(WriteStep::MADE, path);
    if(!fill(made))
        return false;
    WriteStep::reach(WriteStep::FILLED, path);
    return true;
}

bool PendingFile::fill(const struct stat &made) {
    bool done = writeAll(temporary.getDescriptor(), bytes, size);
    if(done) {
        WriteStep::reach(WriteStep::WRITTEN, path);
        done = giveOwnerAndMode(made);
    }
    return temporary.close(done);
}

// The temporary file of an earlier file gets its owner and group where the
// writer may give them (root rewriting a user's file leaves it the user's),
// then its permission bits, also those the umask would take away. A set-ID
// bit stays only where the owner or group is the same, as the new file may
// be the writer's own.
bool PendingFile::giveOwnerAndMode(const struct stat &made) const {
    if(!target.earlier)
        return true;
    const int descriptor = temporary.getDescriptor();
    const struct stat &earlier = target.earlierStatus;
    uid_t owner = made.st_uid;
    gid_t group = made.st_gid;
    if(!giveOwnerAndGroup(descriptor, earlier, owner, group))
        return false;
    mode_t mode = earlier.st_mode & 07777;
    if(owner != earlier.st_uid)
        mode &= ~static_cast<mode_t>(S_ISUID);
    if(group != earlier.st_gid)
        mode &= ~static_cast<mode_t>(S_ISGID);
    return mode == (made.st_mode & 07777) || ::fchmod(descriptor, mode) == 0;
}

bool PendingFile::writeInPlace() {
    if(target.kind != WriteTarget::IN_PLACE)
        return true;
    // The device may be this program's own standard output (/dev/stdout, the
    // terminal): what it printed before the file must come before it.
    std::cout.flush();
    bool done;
    {
        QuietPipe quiet;
        done = writeAll(target.descriptor.get(), bytes, size);
    }
    return closeAfter(target.descriptor, done);
}

bool PendingFile::putInPlace() {
    if(!temporary.isMade())
        return true;
    const bool placed = target.earlier ? placeOverEarlier() : placeNew();
    if(placed)
        WriteStep::reach(WriteStep::PLACED, path);
    return placed;
}

// The earlier file is swapped aside, so that undo can bring it back until
// commit removes it. Marked as the user's before the swap, so that a crash
// from then on leaves it.
bool PendingFile::placeOverEarlier() {
    temporary.holdsEarlierFile();
    if(exchange(target.folder, temporary.getName(), target.name) == 0)
        return keepSwapped();
    temporary.holdsNewBytes();
    if(errno == ENOENT)
        return placeNew();
    if(errno == EBUSY)
        return writeOverMountPoint();
    if(!isFlagRefused(errno))
        return false;
    if(::renameat(target.folder, temporary.getName().c_str(), target.folder, target.name.c_str()) != 0)
        return errno == EBUSY && writeOverMountPoint();
    placement = REPLACED;
    return true;
}

// Where there was nothing, the file takes the name only while nothing is
// there; what came meanwhile is swapped aside, never renamed over, so that
// undo can bring it back.
bool PendingFile::placeNew() {
    const int folder = target.folder;
    if(::renameat2(folder, temporary.getName().c_str(), folder, target.name.c_str(), RENAME_NOREPLACE) == 0) {
        placement = NEW;
        return true;
    }
    if(errno == EEXIST) {
        temporary.holdsEarlierFile();
        if(exchange(folder, temporary.getName(), target.name) == 0)
            return keepSwapped();
        temporary.holdsNewBytes();
        // Gone again, or a file mounted over the name: not what was judged.
        if(errno == ENOENT || errno == EBUSY)
            errno = WriteReason::CHANGED_MEANWHILE;
        return false;
    }
    if(!isFlagRefused(errno) || ::renameat(folder, temporary.getName().c_str(), folder, target.name.c_str()) != 0)
        return false;
    placement = NEW;
    return true;
}

// What was swapped aside must be a regular file that no write of this run
// may replace: a device, a FIFO or a folder that took the name meanwhile,
// or an input of this run, is swapped back, and the write refused.
bool PendingFile::keepSwapped() {
    placement = SWAPPED;
    WriteStep::reach(WriteStep::SWAPPED, path);
    struct stat aside;
    int reason = 0;
    if(::fstatat(target.folder, temporary.getName().c_str(), &aside, AT_SYMLINK_NOFOLLOW) != 0)
        reason = errno;
    else if(!S_ISREG(aside.st_mode))
        reason = WriteReason::CHANGED_MEANWHILE;
    else if(ProtectedFiles::contains(aside))
        reason = WriteReason::INPUT_OF_THIS_RUN;
    if(reason == 0)
        return true;
    undo();
    errno = reason;
    return false;
}

// A file mounted over its name (a bind mount, as a container's volume of one
// file) cannot be renamed over; it is written in place, as cp writes, and is
// not whole when that fails. It must still be the file judged.
bool PendingFile::writeOverMountPoint() {
    FileDescriptor descriptor(::openat(target.folder, target.name.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status;
    if(!descriptor.isOpen() || ::fstat(descriptor.get(), &status) != 0)
        return false;
    if(status.st_dev != target.earlierStatus.st_dev || status.st_ino != target.earlierStatus.st_ino) {
        errno = WriteReason::CHANGED_MEANWHILE;
        return false;
    }
    const bool done = ::ftruncate(descriptor.get(), 0) == 0 && writeAll(descriptor.get(), bytes, size);
    if(!closeAfter(descriptor, done))
        return false;
    temporary.remove();
    placement = WRITTEN_OVER_MOUNT_POINT;
    return true;
}

// Brings back what putInPlace replaced: what was swapped aside swapped back
// into place (the new bytes, at the temporary name again, go with the
// pending file), or the new file taken away where there had been none.
// Should the swap back fail, what was swapped aside stays under the
// temporary name rather than be lost.
void PendingFile::undo() {
    if(placement == SWAPPED) {
        if(exchange(target.folder, temporary.getName(), target.name) == 0)
            temporary.holdsNewBytes();
        else
            temporary.release();
    }
    if(placement == NEW)
        takeBackNew();
    placement = NOT_PLACED;
}

// Moved back under its temporary name first, so that only the very file
// placed is removed, never one that took the name meanwhile, which is put
// back.
void PendingFile::takeBackNew() {
    if(moveToFreeName(target.folder, target.name, temporary.getName()) != 0)
        return;
    struct stat status;
    if(::fstatat(target.folder, temporary.getName().c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && temporary.isMadeFile(status))
        return;
    moveToFreeName(target.folder, temporary.getName(), target.name);
    temporary.release();
}

// Every file of the group is in place: what was swapped aside goes, and
// the temporary name of a file renamed into place holds nothing more.
void PendingFile::commit() {
    if(placement == SWAPPED)
        temporary.remove();
    else
        temporary.release();
    placement = NOT_PLACED;
}

}
