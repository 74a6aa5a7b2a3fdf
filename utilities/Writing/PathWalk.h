#ifndef UTILITIES_WRITING_PATH_WALK_H
#define UTILITIES_WRITING_PATH_WALK_H

#include "utilities/Writing/FileDescriptor.h"

#include <string>
#include <sys/stat.h>

namespace Utilities::Writing {

// A path walked one name at a time, each name opened relative to the folder
// before it without following a link (O_PATH | O_NOFOLLOW), so that the walk
// ends at a folder held open and a name in it: what another process renames
// or swaps meanwhile cannot send a later step elsewhere. Links are read and
// followed by hand, at most 40 in all, absolute ones from "/". A link in a
// folder that others may write (group or world, sticky or not) is followed
// only when it is the writer's (the effective user) or that folder's
// owner's: the kernel's rule for sticky world-writable folders, where it
// protects links, taken to every shared folder. A link in /proc (a
// process's descriptors, as /dev/stdout leads to) is followed by the
// kernel, since its text need name no path.
class PathWalk {
public:
    // Where a walk ended.
    struct End {
        // The folder the end lies in, open as folder; held by openFolder
        // unless it is the start the caller gave.
        FileDescriptor openFolder;
        int folder = -1;
        std::string name;
        // Whether something is there and, if so, what (a link not followed).
        bool found = false;
        struct stat status = {};
        // The end is a link in /proc: status is that of what the kernel
        // reaches through it, and it is opened through it.
        bool throughProcLink = false;
    };

    // Walks path from start, a folder descriptor, or from the working folder
    // (AT_FDCWD); an absolute path starts at "/". 0, with end, or the reason:
    // an error number or a WriteReason. A path that ends in a slash, "." or
    // ".." names a folder, and gives EISDIR when it is one.
    static int toEnd(const std::string &path, int start, End &end);
    // For an end reached through a link in /proc to a regular file: the
    // folder and the name of that very file, found by the path that the
    // link's text gives, walked as toEnd walks it. CHANGED_MEANWHILE when
    // that path now holds another file.
    static int toFileBehindProcLink(End &end);
    // Opens the folder that path names, its links followed as toEnd follows
    // them; "" is the working folder. 0, with folder, or the reason.
    static int toFolder(const std::string &path, FileDescriptor &folder);
};

}

#endif // UTILITIES_WRITING_PATH_WALK_H
