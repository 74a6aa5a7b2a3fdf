/*
 * Makes the kinds of filesystem entries that tests write over, and reads back what stands in a
 * folder. makeTarget parses a row of words and makes one entry inside a ScratchFolder. kindAt and
 * describeTarget classify an entry without following links. describeTree applies describeTarget to
 * everything below the scratch folder, so a test can compare sorted listings before and after a
 * write.
 */
#include "Targets.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace Support {

namespace {

// A folder mounted nodev takes a device but refuses to open it.
bool makeDevice(const ScratchFolder &scratch, const std::string &path, unsigned long major, unsigned int minor) {
    struct statvfs folder;
    // A nodev mount is turned away up front with EPERM, the same errno an unprivileged mknod gets,
    // so callers see one result for both.
    if(::statvfs(scratch.path().c_str(), &folder) != 0 || (folder.f_flag & ST_NODEV) != 0) {
        errno = EPERM;
        return false;
    }
    // The 0666 mode is reduced by the process umask.
    return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(major, minor)) == 0;
}

bool makeSocket(const std::string &path) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // sun_path must hold the path and its terminating null, so a path of the array's full length
    // or longer is refused rather than cut short.
    if(path.size() >= sizeof(address.sun_path)) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::strcpy(address.sun_path, path.c_str());
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // A successful bind leaves a socket file at path, and closing the descriptor afterwards does
    // not remove it, so the entry stays for the test.
    const bool bound = server >= 0 && ::bind(server, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
    ::close(server);
    return bound;
}

}

bool makeTarget(const ScratchFolder &scratch, const std::string &what) {
    std::istringstream words(what);
    std::string kind, name, rest;
    // Words split on whitespace, so names cannot hold spaces and a file's TEXT keeps only its
    // first word. "device null 1 3" gives kind "device", name "null", rest "1", and then minor 3.
    words >> kind >> name >> rest;
    const std::string path = scratch.file(name);
    if(kind == "device") {
        unsigned int minor = 0;
        words >> minor;
        // std::stoul throws, rather than returning false, when the major is missing or not a
        // number.
        return makeDevice(scratch, path, std::stoul(rest), minor);
    }
    if(kind == "folder")
        return ::mkdir(path.c_str(), 0755) == 0;
    if(kind == "file")
        return scratch.writeText(name, rest);
    if(kind == "link")
        return ::symlink(rest.c_str(), path.c_str()) == 0;
    if(kind == "fifo")
        return ::mkfifo(path.c_str(), 0644) == 0;
    if(kind == "socket")
        return makeSocket(path);
    // An unknown kind fails with EINVAL; each branch above leaves the errno of its own call.
    errno = EINVAL;
    return false;
}

std::string kindAt(const std::string &path) {
    struct stat status;
    // lstat reports a link as a link, even a dangling one; anything lstat cannot reach is
    // "missing".
    if(::lstat(path.c_str(), &status) != 0)
        return "missing";
    // Any type not matched here, character or block device, falls through to "device".
    return S_ISREG(status.st_mode) ? "file"
        : S_ISLNK(status.st_mode)  ? "link"
        : S_ISDIR(status.st_mode)  ? "folder"
        : S_ISFIFO(status.st_mode) ? "fifo"
        : S_ISSOCK(status.st_mode) ? "socket"
                                   : "device";
}

std::string describeTarget(const std::string &path) {
    const std::string kind = kindAt(path);
    // The link's stored text is shown, not where it resolves to.
    if(kind == "link")
        return "link to " + std::filesystem::read_symlink(path).string();
    if(kind == "file") {
        std::ifstream in(path, std::ios::binary);
        // The whole contents are included, so two files compare equal only when their bytes are
        // identical.
        return "file " + std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return kind;
}

std::vector<std::string> describeTree(const ScratchFolder &scratch) {
    std::vector<std::string> lines;
    // By default the iterator does not descend through links to folders, so such a link appears
    // once, as "link to ...".
    for(const auto &entry : std::filesystem::recursive_directory_iterator(scratch.path())) {
        // Names are relative to the scratch folder, such as "sub/a".
        const std::string name = entry.path().lexically_relative(scratch.path()).string();
        lines.push_back(name + ": " + describeTarget(entry.path().string()));
    }
    // Sorted because iteration order is unspecified.
    std::sort(lines.begin(), lines.end());
    return lines;
}

}
