/*
 * Parses the sample tools' command line and acts on it. `parse` walks the arguments once into a
 * `Parsed` record. `run` then does one of three things: prints the usage to standard output for
 * help, reports misuse on standard error, or passes the single path and byte order to the caller's
 * `write` and turns its result into the exit status.
 */
#include "tests/support/mission/SampleToolCommand.h"

#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace Support {

namespace {

const std::string BIG = "--big";
const std::string END_OF_OPTIONS = "--";

struct Parsed {
    bool help = false;
    // The first argument that begins with "-" and is no option of the tools.
    std::string unknown;
    std::vector<std::string> paths;
    Utilities::Buffer::Endian endian = Utilities::Buffer::LITTLE;
};

// Left to right; the first request for help or the first unknown option decides.
Parsed parse(int argc, char **argv) {
    Parsed parsed;
    bool options = true;
    // The loop stops at the first help request or unknown option, so later arguments are never
    // read; "s.mis --big -h" ends with help and one path.
    for(int at = 1; at < argc && !parsed.help && parsed.unknown.empty(); at++) {
        const std::string argument = argv[at];
        // An empty argument, or anything after "--", counts as a path, so "-- -h" names a file
        // "-h".
        if(!options || argument.empty() || argument[0] != '-')
            parsed.paths.push_back(argument);
        else if(argument == END_OF_OPTIONS)
            options = false;
        else if(argument == BIG)
            parsed.endian = Utilities::Buffer::BIG;
        else if(argument == "-h" || argument == "--help")
            parsed.help = true;
        else
            parsed.unknown = argument;
    }
    return parsed;
}

}

SampleToolCommand::SampleToolCommand(std::string operand, std::string purpose)
    : operand(std::move(operand)), purpose(std::move(purpose)) {}

int SampleToolCommand::run(int argc, char **argv, const Write &write) const {
    // With argc zero the usage names the program as an empty string.
    const char *program = argc > 0 ? argv[0] : "";
    const Parsed parsed = parse(argc, argv);
    if(parsed.help) {
        printUsage(std::cout, program);
        return DONE;
    }
    // Zero or two paths is misuse too, but only an unknown option adds the line before the usage.
    if(!parsed.unknown.empty() || parsed.paths.size() != 1) {
        if(!parsed.unknown.empty())
            std::cerr << program << ": unknown option \"" << parsed.unknown << "\"" << std::endl;
        printUsage(std::cerr, program);
        return MISUSED;
    }
    return write(parsed.paths.front(), parsed.endian) ? DONE : WRITE_FAILED;
}

void SampleToolCommand::printUsage(std::ostream &stream, const char *program) const {
    stream << "Usage: " << program << " " << operand << " [--big]" << std::endl;
    stream << purpose << ", little-endian, or big-endian with --big." << std::endl;
}

}
