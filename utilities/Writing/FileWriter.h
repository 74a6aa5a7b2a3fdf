#ifndef UTILITIES_WRITING_FILE_WRITER_H
#define UTILITIES_WRITING_FILE_WRITER_H

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace Utilities::Writing {

// The one way the programs write a file: whole or not at all, where the user
// pointed, judged at the end of any links, which the kernel follows as it
// does for this user.
//  - a regular file, or nothing yet: the bytes go into a temporary file in
//    the target's folder, which is opened once and used for every later
//    step (WriteTarget), so that a folder swapped meanwhile can make the
//    write fail but never send it elsewhere. The file is renamed over the
//    target once every byte was written and it was closed without error.
//    Replacing an earlier file, it is its owner's alone until its bytes are
//    in, then takes the earlier mode, and the owner where the writer may
//    give it (root). A link stays a link; one that names nothing yet makes
//    that file. A file mounted over its name is written in place, and is
//    not whole after a failure.
//  - a device, a FIFO, or this program's own standard output or error:
//    written in place, after what the program printed; never replaced.
//  - a folder, or a file that this run reads (ProtectedFiles): refused.
// It does not promise more: a link that another user planted in a sticky
// folder is refused only where the system protects links
// (fs.protected_symlinks = 1); following a link to a file needs /proc; a
// rewrite is a new file, so other hard links keep the earlier bytes; ACLs
// and extended attributes are not carried over.
// A failure leaves the target's name as it was, removes every file made
// (each is listed for removal on a signal meanwhile, PendingNames), and
// gives one line on standard error: `Cannot write "PATH": REASON`.
class FileWriter {
public:
    // One file of a group written together; the bytes must outlive the write.
    struct File {
        std::string path;
        const void *bytes;
        size_t size;
    };

    // The writer's own reasons, beside the C library's error numbers.
    // The target is a file that this run reads (an input).
    static constexpr int INPUT_OF_THIS_RUN = -1;
    // The target is reached through a link, and there is no /proc to pin it by.
    static constexpr int LINK_NEEDS_PROC = -2;
    // What the path led to changed between two steps of the write.
    static constexpr int CHANGED_MEANWHILE = -3;

    // True when path now holds exactly these bytes; false after the line.
    static bool write(const std::string &path, const void *bytes, size_t size);
    static bool write(const std::string &path, const std::string &text);
    // The text that fill puts into the stream; a fill that returns false
    // or leaves the stream failed writes nothing (and says nothing: it is
    // the caller's to say why it gave up).
    static bool write(const std::string &path, const std::function<bool(std::ostream &)> &fill);
    // Files that name each other (a document and its buffer): every file is
    // made whole beside its target before any is renamed into place, and a
    // rename that fails puts back those before it, where the file system
    // can swap two names (RENAME_EXCHANGE; NFS cannot, and there a failed
    // group may leave the files before it written). A half written in
    // place (a device) goes before the renames. True when every file holds
    // its bytes; false after the line naming the file that failed, the
    // first one in order.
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
