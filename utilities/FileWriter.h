#ifndef UTILITIES_FILE_WRITER_H
#define UTILITIES_FILE_WRITER_H

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace Utilities {

// The one way the programs write a file: whole or not at all, where the
// user pointed. What the target is gets judged at the end of any links,
// which the kernel follows as it does for this user (so a link that
// another user planted in a sticky folder such as /tmp is refused):
//  - a regular file, or nothing yet: the bytes go into a new temporary file
//    beside it, which is renamed over it only once every byte was written
//    and the file closed without error. An earlier file keeps its
//    permission bits, and its owner where the writer may give it (root); a
//    new one is made as any new file of the user. A link stays a link, and
//    a link that names nothing yet makes that file.
//  - a device or a FIFO: opened and written in place, as cp and tee write;
//    it is never replaced or removed, and what it took before a failure
//    stays taken. A FIFO that nobody reads fails at once; a socket, which
//    cannot be opened, fails with "No such device or address".
//  - this program's own standard output or error, also a regular file
//    there (-o /dev/stdout > file): written in place, after what the
//    program printed.
//  - a folder: refused.
// On any failure the temporary file is removed, a file of the target's
// name is left as it was, and one line on standard error says
// `Cannot write "PATH": REASON`, with the path as given and the C
// library's reason.
class FileWriter {
public:
    // One file of a group written together; the bytes must outlive the write.
    struct File {
        std::string path;
        const void *bytes;
        size_t size;
    };

    // True when path now holds exactly these bytes; false after the line.
    static bool write(const std::string &path, const void *bytes, size_t size);
    static bool write(const std::string &path, const std::string &text);
    // The text that fill puts into the stream; a fill that returns false
    // or leaves the stream failed writes nothing (and says nothing: it is
    // the caller's to say why it gave up).
    static bool write(const std::string &path, const std::function<bool(std::ostream &)> &fill);
    // Files that name each other (a document and its buffer): every file is
    // made whole beside its target before any is renamed into place, and a
    // rename that fails puts back those before it, so that a failure of one
    // leaves all of them as they were (none written when there were none).
    // A half written in place (a device) goes before the renames. True
    // when every file holds its bytes; false after the line naming the
    // file that failed, the first one in order.
    static bool writeTogether(const std::vector<File> &files);

    // One line on standard error in the form of a failed write, for a
    // failure found before any byte was written (a missing folder).
    static void reportFailure(const std::string &path, int reason);
    // How many writes of this process have failed so far, for a program
    // whose exit status says whether it did all it was asked.
    static unsigned int getFailureCount();
};

}

#endif // UTILITIES_FILE_WRITER_H
