#include "PendingFile.h"

#include "utilities/Writing/FileWriter.h"
#include "utilities/Writing/HeldSignals.h"
#include "utilities/Writing/PendingNames.h"
#include "utilities/Writing/WriteStep.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <iostream>
#include <optional>
#include <pthread.h>
#include <random>
#include <unistd.h>

namespace Utilities::Writing {

namespace {

// What a temporary name adds to the target's: a dot and six letters.
constexpr size_t TEMPORARY_ENDING = 7;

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

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The bytes of the UTF-8 character that lead begins; 0 for a byte that begins none.
size_t characterLength(unsigned char lead) {
    return lead >= 0xF0 && lead <= 0xF7 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
}

// The length at which name can be cut near length: between the characters
// of UTF-8 text, and at the very byte in a name that is not UTF-8 there (a
// Latin-1 name), which keeps a stem of its own.
size_t cutBetweenCharacters(const std::string &name, size_t length) {
    size_t start = length;
    while(start > 0 && length - start < 3 && isContinuation(static_cast<unsigned char>(name[start])))
        start--;
    const size_t character = characterLength(static_cast<unsigned char>(name[start]));
    return start < length && character > length - start ? start : length;
}

// The start of a temporary name for name in folder: the whole name when it
// leaves room for the ending in the folder's longest name, else the name cut
// short enough.
std::string temporaryStem(int folder, const std::string &name) {
    const long folderLongest = ::fpathconf(folder, _PC_NAME_MAX);
    const size_t longest = folderLongest > 0 ? static_cast<size_t>(folderLongest) : NAME_MAX;
    if(name.size() + TEMPORARY_ENDING <= longest)
        return name;
    const size_t length = longest > TEMPORARY_ENDING ? longest - TEMPORARY_ENDING : 0;
    return name.substr(0, cutBetweenCharacters(name, length));
}

std::string temporaryName(const std::string &stem) {
    static const char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<size_t> letter(0, sizeof(LETTERS) - 2);
    std::string name = stem + ".";
    for(size_t i = 1; i < TEMPORARY_ENDING; i++)
        name += LETTERS[letter(random)];
    return name;
}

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

// Takes a file off the list of pending names, once it is in place or removed.
void forgetSlot(int &slot) {
    if(slot >= 0)
        PendingNames::forget(slot);
    slot = -1;
}

bool isEntry(int folder, const std::string &name, dev_t device, ino_t inode) {
    struct stat status;
    return ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && status.st_dev == device &&
        status.st_ino == inode;
}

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
    struct stat made = {};
    if(!makeTemporary(made))
        return false;
    WriteStep::reach(WriteStep::MADE, path);
    bool done = writeAll(temporaryDescriptor.get(), bytes, size) && giveOwnerAndMode(temporaryDescriptor.get(), made);
    if(!closeAfter(temporaryDescriptor, done))
        return false;
    WriteStep::reach(WriteStep::FILLED, path);
    return true;
}

// A new file in the target's folder under a name no other file has, listed
// as pending before any signal can end the process. Close-on-exec, so that
// a program started meanwhile does not hold it open. Made owner-only when it
// will replace an earlier file, whose mode and owner it gets once its bytes
// are in; else made as any new file of the user is: 0666 less the umask, or
// what a default ACL of the folder gives.
bool PendingFile::makeTemporary(struct stat &made) {
    const int folder = target.folder.get();
    const std::string stem = temporaryStem(folder, target.name);
    const mode_t mode = target.earlier ? 0600 : 0666;
    HeldSignals held;
    for(int attempt = 0; attempt < 100; attempt++) {
        const std::string name = temporaryName(stem);
        FileDescriptor descriptor(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if(!descriptor.isOpen() && errno == EEXIST)
            continue;
        if(!descriptor.isOpen())
            return false;
        temporary = name;
        WriteStep::reach(WriteStep::CREATED, path);
        temporarySlot = PendingNames::remember(folder, name.c_str());
        if(temporarySlot < 0 || ::fstat(descriptor.get(), &made) != 0) {
            const int reason = errno;
            removeTemporary();
            errno = reason;
            return false;
        }
        temporaryDevice = made.st_dev;
        temporaryInode = made.st_ino;
        temporaryDescriptor = std::move(descriptor);
        return true;
    }
    errno = EEXIST;
    return false;
}

// The temporary file of an earlier file gets its owner and group where the
// writer may give them (root rewriting a user's file leaves it the user's;
// in a user namespace an owner it does not map cannot be given, EINVAL),
// then its permission bits, also those the umask would take away. A
// set-ID bit stays only where the owner or group is the same, as the new
// file may be the writer's own.
bool PendingFile::giveOwnerAndMode(int descriptor, const struct stat &made) const {
    if(!target.earlier)
        return true;
    const struct stat &earlier = target.earlierStatus;
    uid_t owner = made.st_uid;
    gid_t group = made.st_gid;
    if(owner != earlier.st_uid || group != earlier.st_gid) {
        if(::fchown(descriptor, earlier.st_uid, earlier.st_gid) == 0) {
            owner = earlier.st_uid;
            group = earlier.st_gid;
        } else if(errno != EPERM && errno != EINVAL) {
            return false;
        }
    }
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

bool PendingFile::rename(bool undoable) {
    if(temporary.empty())
        return true;
    const int folder = target.folder.get();
    // A file system that cannot swap two names (or an earlier file gone
    // meanwhile) takes the plain rename, which cannot be undone.
    if(undoable && target.earlier) {
        // Marked first: a crash in between leaves new bytes, never removes the earlier file.
        PendingNames::markEarlierFile(temporarySlot);
        if(::renameat2(folder, temporary.c_str(), folder, target.name.c_str(), RENAME_EXCHANGE) == 0) {
            swapped = true;
            WriteStep::reach(WriteStep::SWAPPED, path);
            return true;
        }
        if(errno == EBUSY)
            return writeOverMountPoint();
        if(errno != EINVAL && errno != ENOSYS && errno != ENOENT)
            return false;
    }
    // The file made through a link is listed under the name the new bytes
    // now take: a signal must not find it listed once they are there.
    std::optional<HeldSignals> held;
    if(target.madeThroughLink)
        held.emplace();
    if(::renameat(folder, temporary.c_str(), folder, target.name.c_str()) != 0)
        return errno == EBUSY && target.earlier && writeOverMountPoint();
    WriteStep::reach(WriteStep::PLACED, path);
    forgetSlot(temporarySlot);
    temporary.clear();
    if(target.madeThroughLink)
        forgetSlot(target.madeSlot);
    target.madeThroughLink = false;
    placedNew = !target.earlier;
    return true;
}

// A file mounted over its name (a bind mount, as a container's volume of one
// file) cannot be renamed over; it is written in place, as cp writes, and is
// not whole when that fails. It must still be the file judged.
bool PendingFile::writeOverMountPoint() {
    FileDescriptor descriptor(::openat(target.folder.get(), target.name.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status;
    if(!descriptor.isOpen() || ::fstat(descriptor.get(), &status) != 0)
        return false;
    if(status.st_dev != target.earlierStatus.st_dev || status.st_ino != target.earlierStatus.st_ino) {
        errno = FileWriter::CHANGED_MEANWHILE;
        return false;
    }
    const bool done = ::ftruncate(descriptor.get(), 0) == 0 && writeAll(descriptor.get(), bytes, size);
    if(!closeAfter(descriptor, done))
        return false;
    removeTemporary();
    return true;
}

// Brings back what rename replaced: the earlier file swapped back into
// place (the new bytes, at the temporary name again, go with discard), or
// the new file removed where there had been none. Should the swap back
// fail, the earlier file stays under the temporary name rather than be lost.
void PendingFile::undo() {
    const int folder = target.folder.get();
    if(swapped) {
        swapped = false;
        if(::renameat2(folder, temporary.c_str(), folder, target.name.c_str(), RENAME_EXCHANGE) != 0) {
            forgetSlot(temporarySlot);
            temporary.clear();
        }
        return;
    }
    if(placedNew && isEntry(folder, target.name, temporaryDevice, temporaryInode))
        ::unlinkat(folder, target.name.c_str(), 0);
    placedNew = false;
}

// Every file of the group is in place: an earlier file swapped aside goes.
void PendingFile::commit() {
    if(swapped)
        removeTemporary();
    swapped = false;
    placedNew = false;
}

void PendingFile::removeTemporary() {
    if(temporary.empty())
        return;
    ::unlinkat(target.folder.get(), temporary.c_str(), 0);
    forgetSlot(temporarySlot);
    temporary.clear();
}

void PendingFile::discard() {
    const int reason = errno;
    temporaryDescriptor.close();
    removeTemporary();
    target.descriptor.close();
    if(target.madeThroughLink) {
        if(isEntry(target.folder.get(), target.name, target.madeDevice, target.madeInode))
            ::unlinkat(target.folder.get(), target.name.c_str(), 0);
        forgetSlot(target.madeSlot);
    }
    target.madeThroughLink = false;
    errno = reason;
}

}
