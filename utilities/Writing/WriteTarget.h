#ifndef UTILITIES_WRITING_WRITE_TARGET_H
#define UTILITIES_WRITING_WRITE_TARGET_H

#include "utilities/Writing/FileDescriptor.h"

#include <string>
#include <sys/stat.h>

namespace Utilities::Writing {

// Where the bytes of one file go, judged at the end of any links, which
// are followed by hand (PathWalk): a folder held open and a name in it, or
// a file open for writing in place. Every later step works relative to that
// folder: a folder swapped meanwhile can make the write fail, never make it
// land elsewhere.
class WriteTarget {
public:
    enum Kind {
        // A regular file, or nothing yet: a temporary file in folder is
        // renamed over name.
        REPLACED,
        // A device, a FIFO, or this program's own standard stream: written
        // through descriptor.
        IN_PLACE
    };

    // 0 when target says where path's bytes go; otherwise the reason they
    // cannot: an error number, or a WriteReason. A path in the folder of an
    // export (ExportFolder) is judged in that folder as it was opened.
    static int judge(const std::string &path, WriteTarget &target);

    Kind kind = REPLACED;
    // REPLACED: the folder, open (O_PATH) until the file is in place (held
    // by openFolder, or by the export), and the name in it.
    FileDescriptor openFolder;
    int folder = -1;
    std::string name;
    // REPLACED: whether a regular file was there, and what it was (device,
    // inode, permission bits, owner), as found in folder.
    bool earlier = false;
    struct stat earlierStatus = {};
    // IN_PLACE: the target, open for writing.
    FileDescriptor descriptor;
};

}

#endif // UTILITIES_WRITING_WRITE_TARGET_H
