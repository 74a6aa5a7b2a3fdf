#include "WriteTarget.h"

#include "utilities/Writing/FileWriter.h"
#include "utilities/Writing/HeldSignals.h"
#include "utilities/Writing/PendingNames.h"
#include "utilities/Writing/ProtectedFiles.h"
#include "utilities/Writing/WriteStep.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>
#include <utility>

namespace Utilities::Writing {

namespace {

// The kernel follows at most 40 links in one path; a chain walked here stops there too.
constexpr int MOST_LINKS = 40;

bool isSameFile(const struct stat &one, const struct stat &other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Path cut after its last slash: the folder part ("" when there is none) and the name.
void splitPath(const std::string &path, std::string &folder, std::string &name) {
    const size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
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

// Opens name in folder for writing in place, following a link or not
// (O_NOFOLLOW); it must still be the file judged (the system opens no
// socket: ENXIO).
int openInPlace(int folder, const std::string &name, int follow, const struct stat &judged, WriteTarget &target) {
    FileDescriptor descriptor(::openat(folder, name.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | follow));
    struct stat status;
    if(!descriptor.isOpen() || ::fstat(descriptor.get(), &status) != 0)
        return errno;
    if(!isSameFile(status, judged))
        return FileWriter::CHANGED_MEANWHILE;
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
        reason = FileWriter::INPUT_OF_THIS_RUN;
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

void replaceAt(FileDescriptor folder, const std::string &name, const struct stat *earlier, WriteTarget &target) {
    target.folder = std::move(folder);
    target.name = name;
    target.earlier = earlier != nullptr;
    if(earlier != nullptr)
        target.earlierStatus = *earlier;
}

// The path the kernel resolved descriptor to, the end of every link on the
// way, as /proc tells it. 0, or the reason it cannot be read.
int readResolvedPath(const FileDescriptor &descriptor, std::string &path) {
    std::string text(PATH_MAX, '\0');
    const std::string procName = "/proc/self/fd/" + std::to_string(descriptor.get());
    const ssize_t length = ::readlink(procName.c_str(), &text[0], text.size());
    if(length < 0)
        return errno == ENOENT ? FileWriter::LINK_NEEDS_PROC : errno;
    if(static_cast<size_t>(length) == text.size())
        return ENAMETOOLONG;
    path = text.substr(0, static_cast<size_t>(length));
    return 0;
}

// Opens the folder of the file that end holds and finds its name there:
// the entry must be that very file (status), not one that took the name
// meanwhile. 0, or the reason.
int pinFolderOf(const FileDescriptor &end, const struct stat &status, FileDescriptor &folder, std::string &name) {
    std::string path, folderPath;
    if(const int reason = readResolvedPath(end, path); reason != 0)
        return reason;
    splitPath(path, folderPath, name);
    folder = FileDescriptor(::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat found;
    // A file removed meanwhile has a path that names nothing ("NAME (deleted)").
    if(!folder.isOpen() || ::fstatat(folder.get(), name.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? FileWriter::CHANGED_MEANWHILE : errno;
    return S_ISREG(found.st_mode) && isSameFile(found, status) ? 0 : FileWriter::CHANGED_MEANWHILE;
}

// The regular file at the end of a link, open as end: replaced in the folder
// it lies in, pinned as the link's own folder is.
int judgeLinkEnd(const FileDescriptor &end, const struct stat &status, const std::string &path, WriteTarget &target) {
    int reason = 0;
    if(isKeptRegular(status, target, reason))
        return reason;
    WriteStep::reach(WriteStep::LINK_FOLLOWED, path);
    FileDescriptor folder;
    std::string name;
    if((reason = pinFolderOf(end, status, folder, name)) != 0)
        return reason;
    replaceAt(std::move(folder), name, &status, target);
    return 0;
}

// Removes the file made through the link at name in folder, found by
// following the links by hand, when /proc cannot tell where it is (a path
// longer than it gives): only the very file made (made) is removed.
void removeThroughLinks(int folder, std::string name, const struct stat &made) {
    FileDescriptor current;
    int at = folder;
    for(int link = 0; link <= MOST_LINKS; link++) {
        struct stat status;
        if(::fstatat(at, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return;
        if(S_ISREG(status.st_mode) && isSameFile(status, made)) {
            ::unlinkat(at, name.c_str(), 0);
            return;
        }
        std::string text(PATH_MAX, '\0'), folderPart;
        const ssize_t length = S_ISLNK(status.st_mode) ? ::readlinkat(at, name.c_str(), &text[0], text.size()) : -1;
        if(length < 0 || static_cast<size_t>(length) == text.size())
            return;
        splitPath(text.substr(0, static_cast<size_t>(length)), folderPart, name);
        if(!folderPart.empty()) {
            FileDescriptor next(::openat(at, folderPart.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            if(!next.isOpen())
                return;
            current = std::move(next);
            at = current.get();
        }
    }
}

// A link that names nothing yet: the kernel makes the file it names, or says
// why it cannot (a missing folder, a protected link). That file is then
// replaced as a new file is, and listed as pending from the moment it is
// made, so that a signal or a failure removes it again.
int makeThroughLink(const FileDescriptor &folder, const std::string &name, const std::string &path, WriteTarget &target) {
    // Without /proc the file made could not be found again; none is made.
    if(::access("/proc/self/fd", F_OK) != 0)
        return errno == ENOENT ? FileWriter::LINK_NEEDS_PROC : errno;
    HeldSignals held;
    FileDescriptor made(::openat(folder.get(), name.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666));
    struct stat status;
    if(!made.isOpen() || ::fstat(made.get(), &status) != 0)
        return errno;
    // Something that came meanwhile is judged as found.
    if(!S_ISREG(status.st_mode))
        return takeInPlace(std::move(made), target);
    if(status.st_size != 0)
        return judgeLinkEnd(made, status, path, target);
    FileDescriptor madeFolder;
    std::string madeName;
    int reason = pinFolderOf(made, status, madeFolder, madeName);
    const int slot = reason == 0 ? PendingNames::remember(madeFolder.get(), madeName.c_str()) : -1;
    if(reason == 0 && slot < 0)
        reason = errno;
    if(reason != 0) {
        removeThroughLinks(folder.get(), name, status);
        return reason;
    }
    replaceAt(std::move(madeFolder), madeName, nullptr, target);
    target.madeThroughLink = true;
    target.madeDevice = status.st_dev;
    target.madeInode = status.st_ino;
    target.madeSlot = slot;
    return 0;
}

// The kernel follows the link, through any chain, as it does for this
// user: where the system protects links (fs.protected_symlinks: a link of
// another user in a sticky folder such as /tmp) it refuses with EACCES. A
// link is never read here to be followed, since a link resolved by hand
// would escape that protection.
int judgeLink(const FileDescriptor &folder, const std::string &name, const std::string &path, WriteTarget &target) {
    FileDescriptor end(::openat(folder.get(), name.c_str(), O_PATH | O_CLOEXEC));
    if(!end.isOpen())
        return errno == ENOENT ? makeThroughLink(folder, name, path, target) : errno;
    struct stat status;
    if(::fstat(end.get(), &status) != 0)
        return errno;
    if(S_ISDIR(status.st_mode))
        return EISDIR;
    if(!S_ISREG(status.st_mode))
        return openInPlace(folder.get(), name, 0, status, target);
    return judgeLinkEnd(end, status, path, target);
}

// A name that ends in a slash asks for a folder, which is never written.
int judgeFolderName(const std::string &path) {
    FileDescriptor entry(::open(path.c_str(), O_PATH | O_CLOEXEC));
    return entry.isOpen() ? EISDIR : errno;
}

}

// A folder is refused, a regular file is replaced in its folder, and
// anything else (a device, a FIFO) is written in place.
int WriteTarget::judge(const std::string &path, WriteTarget &target) {
    if(path.empty())
        return ENOENT;
    if(path.back() == '/')
        return judgeFolderName(path);
    std::string folderPath, name;
    splitPath(path, folderPath, name);
    FileDescriptor folder(::open(folderPath.empty() ? "." : folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if(!folder.isOpen())
        return errno;
    struct stat status;
    if(::fstatat(folder.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if(errno != ENOENT)
            return errno;
        replaceAt(std::move(folder), name, nullptr, target);
        return 0;
    }
    if(S_ISLNK(status.st_mode))
        return judgeLink(folder, name, path, target);
    if(S_ISDIR(status.st_mode))
        return EISDIR;
    // Reopened by name and checked, so that what is written in place is the
    // very file judged, not whatever took its name meanwhile.
    if(!S_ISREG(status.st_mode))
        return openInPlace(folder.get(), name, O_NOFOLLOW, status, target);
    int reason = 0;
    if(isKeptRegular(status, target, reason))
        return reason;
    replaceAt(std::move(folder), name, &status, target);
    return 0;
}

}
