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
//    target, which takes its name only once every byte is in; a failure
//    leaves the name as it was, removes what was made, and gives one line
//    on standard error, `Cannot write "PATH": REASON`.
//  - where the user pointed: each folder of the path is opened from the one
//    before it, and the write stays in the last (PathWalk); every file of an
//    export lands in the folder opened when it began (ExportFolder). Another
//    user's link in a folder that others may write is refused.
//  - no folder and no input of this run is written; a device, a FIFO or the
//    program's own standard stream is written in place, never replaced.
//  - a replaced file keeps its mode, and its owner and group as far as the
//    writer may give them; files written together all land, or none does.
//  - what it made is removed when a signal ends the process (PendingNames).
// Its limits:
//  - a rewrite is a new file: other hard links, ACLs and extended
//    attributes stay with the earlier one.
//  - a file mounted over its name is written in place, not whole on failure.
//  - without renameat2's flags (NFS), a failed group may leave the files
//    before the failing one written, and a new file replaces one that came
//    at its name meanwhile.
//  - a regular file that another process puts at the name meanwhile is
//    replaced as the earlier file would have been.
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
