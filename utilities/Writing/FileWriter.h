#ifndef UTILITIES_WRITING_FILE_WRITER_H
#define UTILITIES_WRITING_FILE_WRITER_H

#include "utilities/Writing/WriteReason.h"

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace Utilities::Writing {

// The one way the programs write a file. It promises:
//  - whole or not at all: the bytes go into a temporary file beside the
//    target, which takes the target's name only once every byte is in and
//    it closed without error; a failure leaves the name as it was, removes
//    what the write made, and gives one line on standard error:
//    `Cannot write "PATH": REASON`.
//  - where the user pointed: the path is walked one name at a time from
//    folders held open (PathWalk), so that a folder swapped meanwhile can
//    make the write fail, never send it elsewhere; every file of an export
//    lands in the folder opened when the export began (ExportFolder). A
//    link is followed, but in a folder that others may write only when it
//    is the writer's or that folder's owner's.
//  - nothing else is replaced: a folder or an input of this run is
//    refused; a device, a FIFO, or this program's own standard output or
//    error is written in place, after what the program printed.
//  - a replaced file is its writer's alone until its bytes are in, then
//    keeps its mode, and its owner and group where the writer may give them
//    (else its group alone, where the writer is a member of it).
//  - files written together are all put in place, or none is and every
//    earlier file is as it was.
//  - the files made are listed (PendingNames), so that a signal that ends
//    the process removes them.
// Its limits:
//  - a rewrite is a new file: other hard links keep the earlier bytes, and
//    ACLs and extended attributes are not carried over.
//  - a file mounted over its name is written in place, and is not whole
//    after a failure.
//  - on a file system that can neither swap two names nor refuse to replace
//    one (renameat2 flags; NFS), a failed group may leave the files before
//    the one that failed written, and a file that came meanwhile at a new
//    target's name is replaced.
//  - what another process swaps in at the target's name is found by the
//    step after the swap, not prevented: a regular file that came there
//    meanwhile is replaced.
class FileWriter {
public:
    // One file of a group written together; the bytes must outlive the write.
    struct File {
        std::string path;
        const void *bytes;
        size_t size;
    };

    // The writer's own reasons, beside the C library's error numbers (WriteReason).
    static constexpr int INPUT_OF_THIS_RUN = WriteReason::INPUT_OF_THIS_RUN;
    static constexpr int CHANGED_MEANWHILE = WriteReason::CHANGED_MEANWHILE;
    static constexpr int LINK_OF_ANOTHER_USER = WriteReason::LINK_OF_ANOTHER_USER;

    // True when path now holds exactly these bytes; false after the line.
    static bool write(const std::string &path, const void *bytes, size_t size);
    static bool write(const std::string &path, const std::string &text);
    // The text that fill puts into the stream; a fill that returns false
    // or leaves the stream failed writes nothing (and says nothing: it is
    // the caller's to say why it gave up).
    static bool write(const std::string &path, const std::function<bool(std::ostream &)> &fill);
    // Files that name each other (a document and its buffer): every file is
    // made whole beside its target before any is put into place, and one
    // that cannot be put in place has those before it put back. A half
    // written in place (a device) goes before the rest. True when every
    // file holds its bytes; false after the line naming the file that
    // failed, the first one in order.
    static bool writeTogether(const std::vector<File> &files);

    // One line on standard error in the form of a failed write, for a
    // failure found before any byte was written (a missing folder): reason
    // is an error number or one of the writer's own reasons.
    static void reportFailure(const std::string &path, int reason);
    // How many writes of this process have failed so far, for a program
    // whose exit status says whether it did all it was asked.
    static unsigned int getFailureCount();
    // How many files the writes of this process have put in place whole so
    // far (each file of a group counts), for a caller that checks that an
    // export wrote something.
    static unsigned int getWrittenCount();
};

}

#endif // UTILITIES_WRITING_FILE_WRITER_H
