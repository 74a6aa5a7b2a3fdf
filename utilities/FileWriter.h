#ifndef UTILITIES_FILE_WRITER_H
#define UTILITIES_FILE_WRITER_H

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>

namespace Utilities {

// The one way the programs write a file: whole or not at all. The bytes go
// into a new temporary file beside the target, which is renamed over the
// target only once every byte was written and the file closed without
// error. On any failure the temporary file is removed, a file of the
// target's name is left as it was, and one line on standard error says
// `Cannot write "PATH": REASON`, with the C library's reason.
class FileWriter {
public:
    // True when path now holds exactly these bytes, in a file made as any
    // new file of the user (the umask applies); false after the line.
    static bool write(const std::string &path, const void *bytes, size_t size);
    static bool write(const std::string &path, const std::string &text);
    // The text that fill puts into the stream; a fill that returns false
    // or leaves the stream failed writes nothing (and says nothing: it is
    // the caller's to say why it gave up).
    static bool write(const std::string &path, const std::function<bool(std::ostream &)> &fill);

    // One line on standard error in the form of a failed write, for a
    // failure found before any byte was written (a missing folder).
    static void reportFailure(const std::string &path, int reason);
    // How many writes of this process have failed so far, for a program
    // whose exit status says whether it did all it was asked.
    static unsigned int getFailureCount();
};

}

#endif // UTILITIES_FILE_WRITER_H
