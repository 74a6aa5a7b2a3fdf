#include "WriteTarget.h"

#include "utilities/Writing/ExportFolder.h"
#include "utilities/Writing/PathWalk.h"
#include "utilities/Writing/ProtectedFiles.h"
#include "utilities/Writing/WriteReason.h"

#include <cerrno>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>
#include <utility>

namespace Utilities::Writing {

namespace {

bool isSameFile(const struct stat &one, const struct stat &other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Opening a FIFO for writing waits for a reader; without O_NONBLOCK a FIFO
// that nobody reads would hold the program for ever. It fails with ENXIO at
// once instead, and the writes then wait as any writer's do.
int takeInPlace(FileDescriptor descriptor, WriteTarget &target) {
    const int status = ::fcntl(descriptor.get(), F_GETFL);
    if(status < 0 || ::fcntl(descriptor.get(), F_SETFL, status & ~O_NONBLOCK) != 0)
        return errno;
    target.kind = WriteTarget::IN_PLACE;
    target.descriptor = std::move(descriptor);
    return 0;
}

// Opens the end for writing in place; it must still be the file judged (the
// system opens no socket: ENXIO). Only a link in /proc is followed, by the
// kernel, which alone can.
int openInPlace(const PathWalk::End &end, WriteTarget &target) {
    const int follow = end.throughProcLink ? 0 : O_NOFOLLOW;
    FileDescriptor descriptor(::openat(end.folder, end.name.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | follow));
    struct stat status;
    if(!descriptor.isOpen() || ::fstat(descriptor.get(), &status) != 0)
        return errno;
    if(!isSameFile(status, end.status))
        return WriteReason::CHANGED_MEANWHILE;
    return takeInPlace(std::move(descriptor), target);
}

// The descriptor of this program's standard output or error when it is
// the file of status, else -1.
int standardStreamOf(const struct stat &status) {
    for(const int stream : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat streamStatus;
        if(::fstat(stream, &streamStatus) == 0 && isSameFile(streamStatus, status))
            return stream;
    }
    return -1;
}

// A regular file that is not replaced: an input of this run is refused, and
// this program's own standard output or error (-o /dev/stdout > file) is
// written in place through that stream, after what it printed, as tee
// writes: replacing it would lose what the program printed before and
// after. True, with reason, when status is either.
bool isKeptRegular(const struct stat &status, WriteTarget &target, int &reason) {
    if(ProtectedFiles::contains(status)) {
        reason = WriteReason::INPUT_OF_THIS_RUN;
        return true;
    }
    const int stream = standardStreamOf(status);
    if(stream < 0)
        return false;
    FileDescriptor copy(::fcntl(stream, F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
    reason = copy.isOpen() ? 0 : errno;
    target.kind = WriteTarget::IN_PLACE;
    target.descriptor = std::move(copy);
    return true;
}

void replaceAt(PathWalk::End &end, WriteTarget &target) {
    target.kind = WriteTarget::REPLACED;
    target.openFolder = std::move(end.openFolder);
    target.folder = end.folder;
    target.name = end.name;
    target.earlier = end.found;
    target.earlierStatus = end.status;
}

// A regular file is replaced in its folder, one reached through a link in
// /proc in the folder its path names.
int judgeRegular(PathWalk::End &end, WriteTarget &target) {
    int reason = 0;
    if(isKeptRegular(end.status, target, reason))
        return reason;
    if(end.throughProcLink && (reason = PathWalk::toFileBehindProcLink(end)) != 0)
        return reason;
    replaceAt(end, target);
    return 0;
}

}

// A folder is refused, a regular file or nothing yet is replaced in its
// folder, and anything else (a device, a FIFO) is written in place.
int WriteTarget::judge(const std::string &path, WriteTarget &target) {
    PathWalk::End end;
    std::string name;
    const int pinned = ExportFolder::holding(path, name);
    const int reason = pinned >= 0 ? PathWalk::toEnd(name, pinned, end) : PathWalk::toEnd(path, AT_FDCWD, end);
    if(reason != 0)
        return reason;
    if(!end.found) {
        replaceAt(end, target);
        return 0;
    }
    if(S_ISDIR(end.status.st_mode))
        return EISDIR;
    if(!S_ISREG(end.status.st_mode))
        return openInPlace(end, target);
    return judgeRegular(end, target);
}

}
