#ifndef UTILITIES_WRITING_WRITE_TARGET_H
#define UTILITIES_WRITING_WRITE_TARGET_H

#include "utilities/Writing/FileDescriptor.h"

#include <string>
#include <sys/stat.h>

namespace Utilities::Writing {

// Where the bytes of one file go, judged at the end of any links. The folder
// of a file that is replaced is opened once, the kernel following any links
// on the way, and every later step works relative to it: a folder swapped
// meanwhile can make the write fail, never make it land elsewhere.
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
    // cannot: an error number, or one of FileWriter's own reasons.
    static int judge(const std::string &path, WriteTarget &target);

    Kind kind = REPLACED;
    // REPLACED: the folder, open (O_PATH) until the file is in place, and
    // the name in it.
    FileDescriptor folder;
    std::string name;
    // REPLACED: whether a regular file was there, and what it was (device,
    // inode, permission bits, owner), as found in folder.
    bool earlier = false;
    struct stat earlierStatus = {};
    // REPLACED: the empty file made through a link that named nothing, at
    // name, with its device and inode; listed as pending at madeSlot until
    // replaced, and removed again when the write fails.
    bool madeThroughLink = false;
    dev_t madeDevice = 0;
    ino_t madeInode = 0;
    int madeSlot = -1;
    // IN_PLACE: the target, open for writing.
    FileDescriptor descriptor;
};

}

#endif // UTILITIES_WRITING_WRITE_TARGET_H
