#ifndef TESTS_SUPPORT_MISSION_SAMPLE_TOOL_COMMAND_H
#define TESTS_SUPPORT_MISSION_SAMPLE_TOOL_COMMAND_H

#include "utilities/Buffer.h"

#include <functional>
#include <iosfwd>
#include <string>

namespace Support {

// The command line both sample tools take: one path to write and, anywhere,
// "--big" for big-endian files. "-h" and "--help" ask for the usage; any
// other argument that begins with "-" is a mistake, and is never taken for
// the path, so that a typo does not become a file named after it. After
// "--" every argument is a path, for a name that begins with "-".
class SampleToolCommand {
public:
    // Exit statuses besides the writer's: the usage was asked for, or the
    // command line was wrong (the usage went to standard error).
    static constexpr int DONE = 0;
    static constexpr int WRITE_FAILED = 1;
    static constexpr int MISUSED = 2;

    // What the tool writes: the path as given, in the byte order asked for.
    // True when every file was written; each failure has given its line.
    using Write = std::function<bool(const std::string &path, Utilities::Buffer::Endian endian)>;

    // The usage names the path by operand, and says what the tool writes
    // in purpose; the tool itself is named as argv[0] gives it.
    SampleToolCommand(std::string operand, std::string purpose);

    // Reads the arguments after argv[0], then writes or prints the usage;
    // the exit status.
    int run(int argc, char **argv, const Write &write) const;

private:
    void printUsage(std::ostream &stream, const char *program) const;

    std::string operand;
    std::string purpose;
};

}

#endif // TESTS_SUPPORT_MISSION_SAMPLE_TOOL_COMMAND_H
