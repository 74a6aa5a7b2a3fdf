#ifndef UTILITIES_WRITING_PENDING_FILE_H
#define UTILITIES_WRITING_PENDING_FILE_H

#include "utilities/Writing/WriteTarget.h"

#include <cstddef>
#include <string>
#include <sys/types.h>

namespace Utilities::Writing {

// One file of a write: made whole beside its target in the target's folder
// (or opened in place), then put into place. Every file it makes is listed
// as pending (PendingNames) until it is in place or removed, and what is
// left of it when it goes is removed.
class PendingFile {
public:
    PendingFile() = default;
    ~PendingFile() { discard(); }
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    // Each step gives false with errno (an error number, or one of
    // FileWriter's own reasons) when it fails. The bytes must outlive the
    // pending file.
    bool prepare(const std::string &path, const void *bytes, size_t size);
    bool writeInPlace();
    // Puts the file into place. With undoable, an earlier file is swapped
    // aside rather than replaced, so that undo can bring it back until
    // commit lets it go. A target that cannot be renamed over (a mount
    // point) is written in place instead, and cannot be undone.
    bool rename(bool undoable);
    void undo();
    void commit();

private:
    bool makeTemporary(struct stat &made);
    bool giveOwnerAndMode(int descriptor, const struct stat &made) const;
    bool writeOverMountPoint();
    void removeTemporary();
    void discard();

    // The path as the caller gave it, for the step hook.
    std::string path;
    const unsigned char *bytes = nullptr;
    size_t size = 0;
    WriteTarget target;
    // The temporary file in target's folder, open as temporaryDescriptor
    // until its bytes are in, and listed at temporarySlot: the new bytes
    // until they are renamed into place; after a swap, the earlier file,
    // until commit or undo.
    std::string temporary;
    FileDescriptor temporaryDescriptor;
    int temporarySlot = -1;
    dev_t temporaryDevice = 0;
    ino_t temporaryInode = 0;
    // What rename did: swapped the earlier file aside, or put the bytes
    // where no file had been.
    bool swapped = false;
    bool placedNew = false;
};

}

#endif // UTILITIES_WRITING_PENDING_FILE_H
