#include "FileWriter.h"

#include "FileSizeSignal.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iostream>
#include <pthread.h>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace Utilities {

namespace {

std::atomic<unsigned int> failures{0};

// What a temporary name adds to the target's: a dot and six letters.
constexpr size_t TEMPORARY_ENDING = 7;

// A descriptor of the target or of the file at the end of its links (often
// only looked through, O_PATH), closed when it goes.
class PathDescriptor {
public:
    explicit PathDescriptor(int descriptor) : descriptor(descriptor) {}
    ~PathDescriptor() {
        if(descriptor >= 0)
            ::close(descriptor);
    }
    PathDescriptor(const PathDescriptor &) = delete;
    PathDescriptor &operator=(const PathDescriptor &) = delete;

    int get() const { return descriptor; }
    // The name under which the file it holds can be opened again, whatever
    // links led to it.
    std::string procName() const { return "/proc/self/fd/" + std::to_string(descriptor); }

private:
    int descriptor;
};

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

// Where the bytes of one file go, judged at the end of any links.
struct Target {
    enum Kind {
        REPLACED,
        IN_PLACE
    };
    Kind kind = REPLACED;
    // REPLACED: the file that the temporary file is renamed over.
    std::string path;
    // REPLACED: whether a regular file was there, and its permission bits and owner.
    bool earlier = false;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    // REPLACED: an empty file made through a link that named nothing, to
    // be removed again when the write fails.
    bool madeThroughLink = false;
    dev_t madeDevice = 0;
    ino_t madeInode = 0;
    // IN_PLACE: the target, open for writing.
    int descriptor = -1;
};

// The path the kernel resolved descriptor to: the end of every link on the
// way, as /proc tells it. False, with errno, when it cannot be read.
bool readResolvedPath(const PathDescriptor &descriptor, std::string &path) {
    std::string text(PATH_MAX, '\0');
    const ssize_t length = ::readlink(descriptor.procName().c_str(), &text[0], text.size());
    if(length < 0)
        return false;
    if(static_cast<size_t>(length) == text.size()) {
        errno = ENAMETOOLONG;
        return false;
    }
    path = text.substr(0, static_cast<size_t>(length));
    return true;
}

// Opening a FIFO for writing waits for a reader; without O_NONBLOCK a FIFO
// that nobody reads would hold the program for ever. It fails with ENXIO at
// once instead, and the writes then wait as any writer's do.
int openInPlace(const std::string &path, Target &target) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if(descriptor < 0)
        return errno;
    const int status = ::fcntl(descriptor, F_GETFL);
    if(status < 0 || ::fcntl(descriptor, F_SETFL, status & ~O_NONBLOCK) != 0) {
        const int reason = errno;
        ::close(descriptor);
        return reason;
    }
    target.kind = Target::IN_PLACE;
    target.descriptor = descriptor;
    return 0;
}

// The descriptor of this program's standard output or error when it is
// the file of status, else -1.
int standardStreamOf(const struct stat &status) {
    for(const int stream : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat streamStatus;
        if(::fstat(stream, &streamStatus) == 0 && streamStatus.st_dev == status.st_dev && streamStatus.st_ino == status.st_ino)
            return stream;
    }
    return -1;
}

// A folder is refused, a regular file is replaced at path, and anything
// else (a device, a FIFO) is written in place through reopen (the system
// opens no socket: ENXIO). A regular file that is this program's own
// standard output or error (-o /dev/stdout > file) is written in place
// through that stream, after what it printed, as tee writes: replacing it
// would lose what the program printed before and after.
int judge(const struct stat &status, const std::string &path, const std::string &reopen, Target &target) {
    if(S_ISDIR(status.st_mode))
        return EISDIR;
    if(!S_ISREG(status.st_mode))
        return openInPlace(reopen, target);
    if(const int stream = standardStreamOf(status); stream >= 0) {
        target.descriptor = ::fcntl(stream, F_DUPFD_CLOEXEC, 0);
        if(target.descriptor < 0)
            return errno;
        target.kind = Target::IN_PLACE;
        return 0;
    }
    target.path = path;
    target.earlier = true;
    target.mode = status.st_mode & 07777;
    target.owner = status.st_uid;
    target.group = status.st_gid;
    return 0;
}

// A link that names nothing yet: the kernel makes the file it names, or says
// why it cannot (a missing folder, a protected link). That file is then
// replaced as a new file is, and removed again when the write fails.
int makeThroughLink(const std::string &path, Target &target) {
    // The path of the file made is read back from /proc; without it the
    // file could not be found again to be removed, so none is made.
    if(::access("/proc/self/fd", F_OK) != 0)
        return errno;
    PathDescriptor made(::open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666));
    struct stat status;
    if(made.get() < 0 || ::fstat(made.get(), &status) != 0)
        return errno;
    std::string madePath;
    if(!readResolvedPath(made, madePath))
        return errno;
    // Something that came meanwhile is judged as found.
    if(!S_ISREG(status.st_mode) || status.st_size != 0)
        return judge(status, madePath, made.procName(), target);
    target.path = madePath;
    target.madeThroughLink = true;
    target.madeDevice = status.st_dev;
    target.madeInode = status.st_ino;
    return 0;
}

// The kernel follows the link, through any chain, as it does for this
// user: where the system protects links (a link of another user in a
// sticky folder such as /tmp) it refuses with EACCES. A link is never read
// here, since a link resolved by hand would escape that protection.
int resolveLink(const std::string &path, Target &target) {
    PathDescriptor end(::open(path.c_str(), O_PATH | O_CLOEXEC));
    if(end.get() < 0)
        return errno == ENOENT ? makeThroughLink(path, target) : errno;
    struct stat status;
    if(::fstat(end.get(), &status) != 0)
        return errno;
    std::string endPath;
    if(S_ISREG(status.st_mode) && !readResolvedPath(end, endPath))
        return errno;
    return judge(status, endPath, end.procName(), target);
}

// 0 when target says where path's bytes go; otherwise the reason they cannot.
int resolve(const std::string &path, Target &target) {
    if(path.empty())
        return ENOENT;
    PathDescriptor entry(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if(entry.get() < 0) {
        // Nothing of that name yet: a new file, unless the name asks for a folder.
        if(errno != ENOENT || path.back() == '/')
            return errno;
        target.path = path;
        return 0;
    }
    struct stat status;
    if(::fstat(entry.get(), &status) != 0)
        return errno;
    if(S_ISLNK(status.st_mode))
        return resolveLink(path, target);
    // Reopened through the descriptor, so that what is written in place is
    // the very file judged, not whatever took its name meanwhile.
    return judge(status, path, entry.procName(), target);
}

// The start of path for its temporary names: the whole path when its name
// leaves room for the ending in the folder's longest name, else the name
// cut short enough (between the characters of UTF-8 text).
std::string temporaryStem(const std::string &path) {
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::string folder = path.substr(0, nameStart);
    const long folderLongest = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    const size_t longest = folderLongest > 0 ? static_cast<size_t>(folderLongest) : NAME_MAX;
    if(path.size() - nameStart + TEMPORARY_ENDING <= longest)
        return path;
    size_t length = longest > TEMPORARY_ENDING ? longest - TEMPORARY_ENDING : 0;
    while(length > 0 && (static_cast<unsigned char>(path[nameStart + length]) & 0xC0) == 0x80)
        length--;
    return path.substr(0, nameStart + length);
}

// A new file beside path under a name no other file has, made as any new
// file of the user is: 0666 less the umask, or what a default ACL of the
// folder gives. (mkstemp's file is the owner's alone, and setting the mode
// after it would need the umask, which can only be read by changing it for
// every thread of the process.) -1, with errno, when it cannot be made.
int createBeside(const std::string &path, std::string &temporary) {
    static const char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<size_t> letter(0, sizeof(LETTERS) - 2);
    const std::string stem = temporaryStem(path);
    for(int attempt = 0; attempt < 100; attempt++) {
        std::string name = stem + ".";
        for(size_t i = 1; i < TEMPORARY_ENDING; i++)
            name += LETTERS[letter(random)];
        // Close-on-exec, so that a program started meanwhile does not hold the file open.
        const int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if(descriptor >= 0)
            temporary = name;
        if(descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }
    return -1;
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
bool closeAfter(int descriptor, bool done) {
    const int reason = errno;
    if(::close(descriptor) != 0 && done)
        return false;
    errno = reason;
    return done;
}

// One file of a write: made whole beside its target (or opened in place),
// then put into place. What is left of it when it goes is removed.
class PendingFile {
public:
    PendingFile() = default;
    ~PendingFile() { discard(); }
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    // Each step gives false with errno when it fails.
    bool prepare(const FileWriter::File &file);
    bool writeInPlace();
    // Puts the file into place. With undoable, an earlier file is swapped
    // aside rather than replaced, so that undo can bring it back until
    // commit lets it go.
    bool rename(bool undoable);
    void undo();
    void commit();

private:
    bool takeOwnerAndMode(int descriptor, const struct stat &made) const;
    bool keepMode(int descriptor) const;
    void discard();

    const unsigned char *bytes = nullptr;
    size_t size = 0;
    Target target;
    // The temporary file: the new bytes until they are renamed into place;
    // after a swap, the earlier file, until commit or undo.
    std::string temporary;
    dev_t temporaryDevice = 0;
    ino_t temporaryInode = 0;
    // What rename did: swapped the earlier file aside, or put the bytes
    // where no file had been.
    bool swapped = false;
    bool placedNew = false;
};

bool PendingFile::prepare(const FileWriter::File &file) {
    bytes = static_cast<const unsigned char *>(file.bytes);
    size = file.size;
    const int reason = resolve(file.path, target);
    if(reason != 0) {
        errno = reason;
        return false;
    }
    if(target.kind == Target::IN_PLACE)
        return true;
    const int descriptor = createBeside(target.path, temporary);
    if(descriptor < 0)
        return false;
    struct stat made = {};
    bool done = ::fstat(descriptor, &made) == 0;
    temporaryDevice = made.st_dev;
    temporaryInode = made.st_ino;
    done = done && takeOwnerAndMode(descriptor, made) && writeAll(descriptor, bytes, size) && keepMode(descriptor);
    return closeAfter(descriptor, done);
}

// Before any byte goes in, the temporary file of an earlier file gets its
// owner and group where the writer may give them (root rewriting a user's
// file leaves it the user's), and its permission bits, so that bytes meant
// for the owner alone are never open to others while they are written.
bool PendingFile::takeOwnerAndMode(int descriptor, const struct stat &made) const {
    if(!target.earlier)
        return true;
    // Only root may give a file away; any other writer's file stays its own.
    if((made.st_uid != target.owner || made.st_gid != target.group) && ::fchown(descriptor, target.owner, target.group) != 0 &&
        errno != EPERM)
        return false;
    return ::fchmod(descriptor, target.mode & 0777) == 0;
}

// An earlier file keeps its permission bits, also those the umask would
// take away; the set-ID bits are set after the bytes, since a write clears
// them. Those stay only where the owner or group is the same, as the new
// file may be the writer's own.
bool PendingFile::keepMode(int descriptor) const {
    struct stat status;
    if(!target.earlier)
        return true;
    if(::fstat(descriptor, &status) != 0)
        return false;
    mode_t mode = target.mode;
    if(status.st_uid != target.owner)
        mode &= ~static_cast<mode_t>(S_ISUID);
    if(status.st_gid != target.group)
        mode &= ~static_cast<mode_t>(S_ISGID);
    return (status.st_mode & 07777) == mode || ::fchmod(descriptor, mode) == 0;
}

bool PendingFile::writeInPlace() {
    if(target.kind != Target::IN_PLACE)
        return true;
    // The device may be this program's own standard output (/dev/stdout, the
    // terminal): what it printed before the file must come before it.
    std::cout.flush();
    bool done;
    {
        QuietPipe quiet;
        done = writeAll(target.descriptor, bytes, size);
    }
    const int descriptor = target.descriptor;
    target.descriptor = -1;
    return closeAfter(descriptor, done);
}

bool PendingFile::rename(bool undoable) {
    if(temporary.empty())
        return true;
    // A file system that cannot swap two names (or an earlier file gone
    // meanwhile) takes the plain rename, which cannot be undone.
    if(undoable && target.earlier) {
        if(::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.path.c_str(), RENAME_EXCHANGE) == 0) {
            swapped = true;
            return true;
        }
        if(errno != EINVAL && errno != ENOSYS && errno != ENOENT)
            return false;
    }
    if(std::rename(temporary.c_str(), target.path.c_str()) != 0)
        return false;
    temporary.clear();
    target.madeThroughLink = false;
    placedNew = !target.earlier;
    return true;
}

// Brings back what rename replaced: the earlier file swapped back into
// place (the new bytes, at the temporary name again, go with discard), or
// the new file removed where there had been none. Should the swap back
// fail, the earlier file stays under the temporary name rather than be lost.
void PendingFile::undo() {
    if(swapped) {
        swapped = false;
        if(::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.path.c_str(), RENAME_EXCHANGE) != 0)
            temporary.clear();
        return;
    }
    struct stat status;
    if(placedNew && ::lstat(target.path.c_str(), &status) == 0 && status.st_dev == temporaryDevice &&
        status.st_ino == temporaryInode)
        ::unlink(target.path.c_str());
    placedNew = false;
}

// Every file of the group is in place: an earlier file swapped aside goes.
void PendingFile::commit() {
    if(swapped)
        ::unlink(temporary.c_str());
    swapped = false;
    placedNew = false;
    temporary.clear();
}

void PendingFile::discard() {
    if(!temporary.empty())
        ::unlink(temporary.c_str());
    temporary.clear();
    if(target.descriptor >= 0)
        ::close(target.descriptor);
    target.descriptor = -1;
    struct stat status;
    if(target.madeThroughLink && ::lstat(target.path.c_str(), &status) == 0 && status.st_dev == target.madeDevice &&
        status.st_ino == target.madeInode)
        ::unlink(target.path.c_str());
    target.madeThroughLink = false;
}

}

bool FileWriter::write(const std::string &path, const void *bytes, size_t size) {
    return writeTogether({File{path, bytes, size}});
}

bool FileWriter::write(const std::string &path, const std::string &text) {
    return write(path, text.data(), text.size());
}

bool FileWriter::write(const std::string &path, const std::function<bool(std::ostream &)> &fill) {
    std::ostringstream text;
    if(!fill(text) || !text)
        return false;
    return write(path, text.str());
}

// Every file is made whole first; the writes in place go next, since they
// can still fail while every other file may yet stay as it was; the renames
// come last, one right after the other, each undone when a later one fails.
bool FileWriter::writeTogether(const std::vector<File> &files) {
    // A file size limit makes a write fail, as a full disk does, rather than end the process.
    FileSizeSignal::ignore();
    std::vector<PendingFile> pending(files.size());
    const auto fail = [&](size_t failed) {
        const int reason = errno;
        pending.clear();
        reportFailure(files[failed].path, reason);
        return false;
    };
    for(size_t i = 0; i < files.size(); i++) {
        if(!pending[i].prepare(files[i]))
            return fail(i);
    }
    for(size_t i = 0; i < files.size(); i++) {
        if(!pending[i].writeInPlace())
            return fail(i);
    }
    // The renames of a group can be undone: when one fails, those before it
    // are put back, so that the earlier files are all as they were.
    const bool undoable = files.size() > 1;
    for(size_t i = 0; i < files.size(); i++) {
        if(pending[i].rename(undoable))
            continue;
        const int reason = errno;
        for(size_t j = i; j-- > 0;)
            pending[j].undo();
        errno = reason;
        return fail(i);
    }
    for(PendingFile &file : pending)
        file.commit();
    return true;
}

void FileWriter::reportFailure(const std::string &path, int reason) {
    failures++;
    std::cerr << "Cannot write \"" << path << "\": " << std::strerror(reason) << std::endl;
}

unsigned int FileWriter::getFailureCount() {
    return failures;
}

}
