#ifndef UTILITIES_WRITING_PROTECTED_FILES_H
#define UTILITIES_WRITING_PROTECTED_FILES_H

#include <string>
#include <sys/stat.h>

namespace Utilities::Writing {

// The files that no write of this process may replace or write into: the
// inputs of the run. A file is known by its device and inode, so that a
// link to it or another name for it (a hard link) is the same file, as cp
// tells two names of one file apart ("are the same file").
class ProtectedFiles {
public:
    // Adds the file at the end of path's links; a path that names nothing
    // adds nothing (nothing can be written over it either).
    static void add(const std::string &path);
    // Whether status is that of a file added.
    static bool contains(const struct stat &status);
};

}

#endif // UTILITIES_WRITING_PROTECTED_FILES_H
