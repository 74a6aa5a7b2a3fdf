#ifndef UTILITIES_WRITING_TEMPORARY_FILE_H
#define UTILITIES_WRITING_TEMPORARY_FILE_H

#include "utilities/Writing/FileDescriptor.h"

#include <string>
#include <sys/stat.h>

namespace Utilities::Writing {

// The temporary name of one file of a write, from the moment the file is
// made beside its target until the write has put it in place or given it
// up: the one owner of that name, listed as pending (PendingNames) all that
// time, so that a signal that ends the process removes what the name holds.
// It holds the new bytes until they are renamed into place; after a swap,
// the earlier file, until the write lets it go or swaps it back. What it
// holds is removed when it goes, unless it was released.
class TemporaryFile {
public:
    TemporaryFile() = default;
    ~TemporaryFile() { remove(); }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    // Makes a new file of mode, open for writing, in folder (which must stay
    // open while this lives) under a name beside target's that no other
    // file has. False, with errno, when it cannot; made is its status. path
    // is the write's path as its caller gave it, for the step hook.
    bool make(int folder, const std::string &target, mode_t mode, const std::string &path, struct stat &made);
    bool isMade() const { return !name.empty(); }
    int getFolder() const { return folder; }
    const std::string &getName() const { return name; }
    int getDescriptor() const { return descriptor.get(); }
    // Closes the file after writes that gave done; false, with errno, when
    // either failed.
    bool close(bool done);
    // Whether status is that of the file made.
    bool isMadeFile(const struct stat &status) const;
    // The name now holds an earlier file of the user, swapped aside: a crash,
    // which cannot wait, leaves it.
    void holdsEarlierFile();
    // The name holds the new bytes again: a crash removes it.
    void holdsNewBytes();
    // The name holds nothing of this write any more that should go: taken
    // off the list, and left alone.
    void release();
    // Removes what the name holds, and takes it off the list.
    void remove();

private:
    int folder = -1;
    std::string name;
    FileDescriptor descriptor;
    int slot = -1;
    dev_t device = 0;
    ino_t inode = 0;
};

}

#endif // UTILITIES_WRITING_TEMPORARY_FILE_H
