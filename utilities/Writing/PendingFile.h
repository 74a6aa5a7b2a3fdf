#ifndef UTILITIES_WRITING_PENDING_FILE_H
#define UTILITIES_WRITING_PENDING_FILE_H

#include "utilities/Writing/TemporaryFile.h"
#include "utilities/Writing/WriteTarget.h"

#include <cstddef>
#include <string>

namespace Utilities::Writing {

// One file of a write: made whole beside its target in the target's folder
// under a temporary name (or opened in place), then put into place, where
// undo can still bring back what was there until commit lets it go.
class PendingFile {
public:
    PendingFile() = default;
    ~PendingFile();
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    // Each step gives false with errno (an error number, or a WriteReason)
    // when it fails. The bytes must outlive the pending file.
    bool prepare(const std::string &path, const void *bytes, size_t size);
    bool writeInPlace();
    // Puts the file where its target is: an earlier file is swapped aside,
    // where there was none the file takes a name that nothing took
    // meanwhile, and a file mounted over its name is written in place
    // (which cannot be undone). Refused when what it would replace is no
    // longer a regular file (a device, a FIFO or a folder that took the
    // name), or is an input of this run.
    bool putInPlace();
    void undo();
    void commit();

private:
    enum Placement {
        NOT_PLACED,
        // The earlier file, or one that came meanwhile, is at the temporary name.
        SWAPPED,
        // Renamed where there was nothing.
        NEW,
        // Renamed over the earlier file, which is gone (no swap on this file system).
        REPLACED,
        WRITTEN_OVER_MOUNT_POINT
    };

    bool fill(const struct stat &made);
    bool giveOwnerAndMode(const struct stat &made) const;
    bool placeOverEarlier();
    bool placeNew();
    bool keepSwapped();
    bool writeOverMountPoint();
    void takeBackNew();

    // The path as the caller gave it, for the step hook.
    std::string path;
    const unsigned char *bytes = nullptr;
    size_t size = 0;
    WriteTarget target;
    // Declared after target, whose folder it lies in: it goes first.
    TemporaryFile temporary;
    Placement placement = NOT_PLACED;
};

}

#endif // UTILITIES_WRITING_PENDING_FILE_H
