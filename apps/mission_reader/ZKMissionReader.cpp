// ZKMissionReader: loads one or two mission files, exports the first raw or
// decoded and compares the two. Arguments are acted on from left to right.
#include "apps/mission_reader/StandardStream.h"
#include "apps/mission_reader/UnreadArguments.h"
#include "data/mission/IFF.h"
#include "utilities/Writing/FileSizeSignal.h"
#include "utilities/Writing/FileWriter.h"
#include "utilities/PrintableText.h"
#include "utilities/Writing/ProtectedFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

const std::string INPUT_OPERATION = "-i";
const std::string OUTPUT_OPERATION = "-o";
const std::string RAW_OUTPUT_OPERATION = "-r";
const std::string DECODE_OUTPUT_OPERATION = "-d";
const std::string COMPARE_OUTPUT_OPERATION = "-c";
const std::string OUTPUT_HELP_OPERATION = "-h";

void help_output() {
    std::cout << std::endl;
    std::cout << "This program was created to read and decode mission files" << std::endl;
    std::cout << "\t" << INPUT_OPERATION << " - file_path for the input for almost one case you will need one." << std::endl;
    std::cout << "\t" << OUTPUT_OPERATION << " - The path to the folder or file for the outputs." << std::endl;
    std::cout << "\t" << RAW_OUTPUT_OPERATION << " - An export command for the raws." << std::endl;
    std::cout << "\t" << DECODE_OUTPUT_OPERATION << " - An export command for the supported and decoded files." << std::endl;
    std::cout << "\t" << COMPARE_OUTPUT_OPERATION << " - This tells or writes the simularities between two inputs." << std::endl;
    std::cout << "\t" << OUTPUT_HELP_OPERATION << " - Displays this very list." << std::endl;
    std::cout << std::endl;
}

bool beginsWith(const std::string &text, const std::string &prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

struct Run {
    Data::Mission::IFF containers[2];
    int opened = 0;
    std::string output = "./output/";
    bool outputGiven = false;
    std::vector<std::string> switches;
    Apps::MissionReader::UnreadArguments unread;
};

// Standard output that cannot be written (a full disk) would lose the
// report and every line in silence. Its stream is buffered, so a failure
// can show only when it is written: checked after each argument and once
// more at the end, with the reason of the write that failed.
class StandardOutput {
public:
    explicit StandardOutput(const Apps::MissionReader::StandardStream &stream) : stream(stream) {}

    // Says so on standard error the first time it finds standard output failed.
    void check() {
        if(failed || (stream.getError() == 0 && !std::cout.fail()))
            return;
        failed = true;
        const int error = stream.getError();
        std::cerr << "Cannot write standard output: " << (error != 0 ? std::strerror(error) : "the stream failed") << std::endl;
    }
    // Writes what is left, then checks.
    void finish() {
        std::cout.flush();
        check();
    }

private:
    const Apps::MissionReader::StandardStream &stream;
    bool failed = false;
};

// An input error ends the scan. Its line is on standard output, where the
// reader has always printed it, and on standard error, which tells of every
// run that did not do all it was asked.
void reportInputError(const std::string &what) {
    std::cout << "Input Error: " << what << std::endl;
    std::cerr << "Input Error: " << what << std::endl;
}

// The comparison report goes to standard output, or into the file named by -o.
void writeComparison(const Run &run) {
    const Data::Mission::IFF &first = run.containers[0];
    const Data::Mission::IFF &second = run.containers[1];
    if(!run.outputGiven) {
        first.compare(second, std::cout);
        return;
    }
    Utilities::Writing::FileWriter::write(run.output, [&](std::ostream &report) {
        first.compare(second, report);
        return true;
    });
}

// An argument that no decoder reads is most likely a typo (--dyr or -dry for
// --dry) or a guess (--help); the usage lists no switches, so the line does.
void reportUnknownSwitch(const std::string &argument) {
    std::cerr << "Unknown switch \"" << argument << "\": no decoder reads it; the switches are ";
    const std::vector<std::string> &known = Data::Mission::IFF::getExportSwitches();
    for(size_t i = 0; i < known.size(); i++)
        std::cerr << (i == 0 ? "" : ", ") << known[i];
    std::cerr << std::endl;
}

// Any argument that is no option becomes an export switch.
void collectSwitch(Run &run, const std::string &argument) {
    const std::vector<std::string> &known = Data::Mission::IFF::getExportSwitches();
    if(std::find(known.begin(), known.end(), argument) == known.end())
        reportUnknownSwitch(argument);
    else
        run.unread.exportSwitch(argument);
    run.switches.push_back(argument);
}

// "-r" and "-d" export the first file. A longer argument that begins with
// them is neither an export nor a switch, and is named as unknown; an export
// with no file given before it has nothing to export.
void exportFirst(Run &run, const std::string &argument) {
    if(argument != RAW_OUTPUT_OPERATION && argument != DECODE_OUTPUT_OPERATION) {
        reportUnknownSwitch(argument);
        return;
    }
    if(argument == DECODE_OUTPUT_OPERATION)
        run.unread.decodedExport();
    else
        run.unread.rawExport();
    if(run.opened == 0) {
        std::cerr << "Nothing to export for " << argument << ": no mission file was given before it with " << INPUT_OPERATION
                  << std::endl;
        return;
    }
    run.containers[0].exportAllResources(run.output.c_str(), argument == DECODE_OUTPUT_OPERATION, run.switches);
}

// Acts on the arguments from left to right; false ends the scan.
bool act(Run &run, int argc, char **argv, int &at) {
    const std::string argument = argv[at];
    bool takesValue = argument == INPUT_OPERATION || argument == OUTPUT_OPERATION;
    if(takesValue && at + 1 >= argc) {
        reportInputError(argument + " needs a value after it.");
        return false;
    }
    if(argument == INPUT_OPERATION) {
        if(run.opened >= 2) {
            reportInputError("you exceed the limit of two input Mission files.");
            return false;
        }
        run.containers[run.opened++].open(argv[++at]);
        // No write of the run may replace what it read.
        Utilities::Writing::ProtectedFiles::add(argv[at]);
    } else if(argument == OUTPUT_OPERATION) {
        run.output = argv[++at];
        run.outputGiven = true;
        run.unread.output(run.output);
    } else if(beginsWith(argument, RAW_OUTPUT_OPERATION) || beginsWith(argument, DECODE_OUTPUT_OPERATION)) {
        exportFirst(run, argument);
    } else if(argument == COMPARE_OUTPUT_OPERATION) {
        if(run.opened < 2) {
            reportInputError("only two inputs are allowed not three more.");
            return false;
        }
        run.unread.comparison();
        writeComparison(run);
    } else if(argument == OUTPUT_HELP_OPERATION) {
        help_output();
    } else {
        collectSwitch(run, argument);
    }
    return true;
}

// An -o or an export switch that no later action read is named once the
// whole command line was read; a scan that ended early has said why.
void reportUnread(const Run &run) {
    for(const std::string &line : run.unread.lines())
        std::cerr << line << std::endl;
}

// Does all it can: every failure is named on standard error as it comes
// (the arguments no action read, at the end), and the run goes on as far
// as it can.
void readMissions(int argc, char **argv, StandardOutput &output) {
    try {
        if(argc <= 1) {
            help_output();
            return;
        }
        Run run;
        int at = 1;
        for(; at < argc && act(run, argc, argv, at); at++)
            output.check();
        if(at >= argc)
            reportUnread(run);
    } catch(const std::exception &error) {
        // The reason can quote bytes of the file that a decoder was reading.
        std::string reason = error.what();
        while(!reason.empty() && reason.back() == '\n')
            reason.pop_back();
        std::cerr << "ZKMissionReader: stopped by an error: " << Utilities::printableText(reason) << std::endl;
    } catch(...) {
        std::cerr << "ZKMissionReader: stopped by an error of an unknown kind" << std::endl;
    }
}

// A standard stream that the caller closed (">&-") would give its number
// to the next file opened, and what is printed would go into that file. A
// descriptor open for reading only keeps the number taken, and a write to
// it fails as one to the closed stream would.
void holdStandardDescriptors() {
    for(int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; descriptor++) {
        if(::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int held = ::open("/dev/null", O_RDONLY);
        if(held >= 0 && held != descriptor)
            ::close(held);
    }
}

}

// The exit status is 1 exactly when something was said on standard error:
// every line there names damage found in an input or something asked and
// not done, and whatever did not get done says so there.
int main(int argc, char **argv) {
    holdStandardDescriptors();
    // A file size limit makes a write fail, named as any other, instead of ending the program.
    Utilities::Writing::FileSizeSignal::ignore();
    Apps::MissionReader::StandardStream errors(std::cerr, STDERR_FILENO);
    Apps::MissionReader::StandardStream printed(std::cout, STDOUT_FILENO);
    StandardOutput output(printed);
    readMissions(argc, argv, output);
    output.finish();
    return errors.getCount() == 0 ? 0 : 1;
}
