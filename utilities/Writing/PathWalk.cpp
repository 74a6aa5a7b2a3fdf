#include "PathWalk.h"

#include "utilities/Writing/WriteReason.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <linux/magic.h>
#include <optional>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>

namespace Utilities::Writing {

namespace {

// The kernel follows at most 40 links in one path; so does the walk.
constexpr int MOST_LINKS = 40;

// The walk so far: the folder it stands in, the names still to walk, and
// the links followed on the way.
struct Walk {
    FileDescriptor owned;
    int folder = -1;
    std::string rest;
    int links = 0;
    // The file the end must be, when the walk looks for a file it knows.
    std::optional<struct stat> expected;
};

void standIn(Walk &walk, FileDescriptor folder) {
    walk.folder = folder.get();
    walk.owned = std::move(folder);
}

int openAt(Walk &walk, int from, const char *name) {
    FileDescriptor folder(::openat(from, name, O_PATH | O_DIRECTORY | O_CLOEXEC));
    if(!folder.isOpen())
        return errno;
    standIn(walk, std::move(folder));
    return 0;
}

// The walk's first folder: "/" for an absolute path, else start, or the
// working folder opened, so that a later step never depends on it.
int begin(Walk &walk, const std::string &path, int start) {
    walk.rest = path;
    if(!path.empty() && path[0] == '/')
        return openAt(walk, AT_FDCWD, "/");
    if(start == AT_FDCWD)
        return openAt(walk, AT_FDCWD, ".");
    walk.folder = start;
    return 0;
}

// Takes the first name off rest (slashes before it skipped) and gives it;
// after is what followed it, from its slash on ("" at the end).
std::string takeName(Walk &walk, std::string &after) {
    const size_t start = walk.rest.find_first_not_of('/');
    if(start == std::string::npos) {
        after.clear();
        walk.rest.clear();
        return "";
    }
    const size_t slash = walk.rest.find('/', start);
    std::string name = walk.rest.substr(start, slash - start);
    after = slash == std::string::npos ? "" : walk.rest.substr(slash);
    walk.rest = after;
    return name;
}

bool isInProc(int folder) {
    struct statfs system;
    return ::fstatfs(folder, &system) == 0 && system.f_type == PROC_SUPER_MAGIC;
}

// Whether a link of owner in the walk's folder may be followed: in a folder
// that others may write, only the writer's own links and its owner's are.
int mayFollow(Walk &walk, uid_t owner) {
    if(++walk.links > MOST_LINKS)
        return ELOOP;
    struct stat folder;
    if(::fstat(walk.folder, &folder) != 0)
        return errno;
    const bool shared = (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if(shared && owner != ::geteuid() && owner != folder.st_uid)
        return WriteReason::LINK_OF_ANOTHER_USER;
    return 0;
}

// The text of the link named name in folder; an empty name reads the link
// that folder itself is (O_PATH | O_NOFOLLOW).
int readLink(int folder, const char *name, std::string &text) {
    std::string buffer(PATH_MAX, '\0');
    const ssize_t length = ::readlinkat(folder, name, &buffer[0], buffer.size());
    if(length < 0)
        return errno;
    if(static_cast<size_t>(length) == buffer.size())
        return ENAMETOOLONG;
    text.assign(buffer, 0, static_cast<size_t>(length));
    return text.empty() ? ENOENT : 0;
}

// Follows the link open as link: its text comes before after, the names
// that followed the link's own.
int followText(Walk &walk, const FileDescriptor &link, const std::string &after) {
    std::string text;
    if(const int reason = readLink(link.get(), "", text); reason != 0)
        return reason;
    if(text[0] == '/') {
        if(const int reason = openAt(walk, AT_FDCWD, "/"); reason != 0)
            return reason;
    }
    walk.rest = text + after;
    return 0;
}

// Steps into the folder name on the way, or follows the link that name is.
int stepInto(Walk &walk, const std::string &name, const std::string &after) {
    FileDescriptor next(::openat(walk.folder, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if(next.isOpen()) {
        standIn(walk, std::move(next));
        return 0;
    }
    if(errno != ENOTDIR && errno != ELOOP)
        return errno;
    FileDescriptor entry(::openat(walk.folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat status;
    if(!entry.isOpen() || ::fstat(entry.get(), &status) != 0)
        return errno;
    if(S_ISDIR(status.st_mode)) {
        standIn(walk, std::move(entry));
        return 0;
    }
    if(!S_ISLNK(status.st_mode))
        return ENOTDIR;
    if(const int reason = mayFollow(walk, status.st_uid); reason != 0)
        return reason;
    if(isInProc(walk.folder))
        return openAt(walk, walk.folder, name.c_str());
    return followText(walk, entry, after);
}

bool isSameFile(const struct stat &one, const struct stat &other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// The walk ends at name in its folder, with status when something is there.
int finish(Walk &walk, const std::string &name, const struct stat *status, PathWalk::End &end) {
    if(walk.expected && (status == nullptr || !isSameFile(*status, *walk.expected)))
        return WriteReason::CHANGED_MEANWHILE;
    end.openFolder = std::move(walk.owned);
    end.folder = walk.folder;
    end.name = name;
    end.found = status != nullptr;
    if(status != nullptr)
        end.status = *status;
    return 0;
}

// A link in /proc that ends the path: what the kernel reaches through it.
int finishThroughProc(Walk &walk, const std::string &name, PathWalk::End &end) {
    FileDescriptor reached(::openat(walk.folder, name.c_str(), O_PATH | O_CLOEXEC));
    struct stat status;
    if(!reached.isOpen() || ::fstat(reached.get(), &status) != 0)
        return errno;
    if(const int reason = finish(walk, name, &status, end); reason != 0)
        return reason;
    end.throughProcLink = true;
    return 0;
}

// The last name of the path: what is there, or the link it is followed
// (done stays false, and the walk goes on with the link's text).
int judgeLast(Walk &walk, const std::string &name, PathWalk::End &end, bool &done) {
    done = true;
    struct stat status;
    if(::fstatat(walk.folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? finish(walk, name, nullptr, end) : errno;
    if(!S_ISLNK(status.st_mode))
        return finish(walk, name, &status, end);
    // Opened, so that the link whose owner is judged is the very one read.
    FileDescriptor link(::openat(walk.folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if(!link.isOpen() || ::fstat(link.get(), &status) != 0)
        return errno == ENOENT ? WriteReason::CHANGED_MEANWHILE : errno;
    if(!S_ISLNK(status.st_mode))
        return finish(walk, name, &status, end);
    if(const int reason = mayFollow(walk, status.st_uid); reason != 0)
        return reason;
    if(isInProc(walk.folder))
        return finishThroughProc(walk, name, end);
    done = false;
    return followText(walk, link, "");
}

// Walks the names left; with end null every name is a folder, and the walk
// stands in the last.
int walkOn(Walk &walk, PathWalk::End *end) {
    for(;;) {
        std::string after;
        const std::string name = takeName(walk, after);
        if(name.empty())
            return end == nullptr ? 0 : EISDIR;
        if(name == ".")
            continue;
        if(name == "..") {
            if(const int reason = openAt(walk, walk.folder, ".."); reason != 0)
                return reason;
            continue;
        }
        if(end != nullptr && after.empty()) {
            bool done = false;
            const int reason = judgeLast(walk, name, *end, done);
            if(done || reason != 0)
                return reason;
            continue;
        }
        if(const int reason = stepInto(walk, name, after); reason != 0)
            return reason;
    }
}

}

int PathWalk::toEnd(const std::string &path, int start, End &end) {
    if(path.empty())
        return ENOENT;
    Walk walk;
    if(const int reason = begin(walk, path, start); reason != 0)
        return reason;
    return walkOn(walk, &end);
}

int PathWalk::toFileBehindProcLink(End &end) {
    std::string text;
    if(const int reason = readLink(end.folder, end.name.c_str(), text); reason != 0)
        return reason;
    // A file removed meanwhile is named "PATH (deleted)"; what is not a path
    // ("pipe:[N]") is no file that a name could be found for.
    if(text[0] != '/')
        return WriteReason::CHANGED_MEANWHILE;
    Walk walk;
    walk.expected = end.status;
    if(const int reason = begin(walk, text, AT_FDCWD); reason != 0)
        return reason;
    End found;
    if(const int reason = walkOn(walk, &found); reason != 0)
        return reason == ENOENT ? WriteReason::CHANGED_MEANWHILE : reason;
    end = std::move(found);
    return 0;
}

int PathWalk::toFolder(const std::string &path, FileDescriptor &folder) {
    Walk walk;
    if(const int reason = begin(walk, path, AT_FDCWD); reason != 0)
        return reason;
    if(const int reason = walkOn(walk, nullptr); reason != 0)
        return reason;
    folder = std::move(walk.owned);
    return 0;
}

}
