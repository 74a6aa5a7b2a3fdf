// ZKMissionReader: loads one or two mission files, exports the first raw or
// decoded and compares the two. Arguments are acted on from left to right.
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
    // An input error, an unknown switch or an argument that no action read:
    // the run did not do all it was asked.
    bool refused = false;
};

// Standard output that cannot be written (a full disk) would lose the
// report and every line in silence. Its stream is buffered, so a failure
// can show only when it is flushed: checked after each argument, while the
// reason is still the one of the failed write, and once more at the end.
class StandardOutput {
public:
    // False once standard output has failed; says so on standard error the first time.
    static bool check() {
        if(!failed && std::cout.fail()) {
            failed = true;
            std::cerr << "Cannot write standard output: " << (errno != 0 ? std::strerror(errno) : "the stream failed")
                      << std::endl;
        }
        return !failed;
    }
    // Flushes what is left, then checks.
    static bool finish() {
        std::cout.flush();
        return check();
    }

private:
    static inline bool failed = false;
};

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
void reportUnknownSwitch(Run &run, const std::string &argument) {
    std::cerr << "Unknown switch \"" << argument << "\": no decoder reads it; the switches are ";
    const std::vector<std::string> &known = Data::Mission::IFF::getExportSwitches();
    for(size_t i = 0; i < known.size(); i++)
        std::cerr << (i == 0 ? "" : ", ") << known[i];
    std::cerr << std::endl;
    run.refused = true;
}

// Any argument that is no option becomes an export switch.
void collectSwitch(Run &run, const std::string &argument) {
    const std::vector<std::string> &known = Data::Mission::IFF::getExportSwitches();
    if(std::find(known.begin(), known.end(), argument) == known.end())
        reportUnknownSwitch(run, argument);
    else
        run.unread.exportSwitch(argument);
    run.switches.push_back(argument);
}

// "-r" and "-d" export the first file. A longer argument that begins with
// them is neither an export nor a switch, and is named as unknown; an export
// with no file given before it has nothing to export.
void exportFirst(Run &run, const std::string &argument) {
    if(argument != RAW_OUTPUT_OPERATION && argument != DECODE_OUTPUT_OPERATION) {
        reportUnknownSwitch(run, argument);
        return;
    }
    if(argument == DECODE_OUTPUT_OPERATION)
        run.unread.decodedExport();
    else
        run.unread.rawExport();
    if(run.opened == 0) {
        std::cerr << "Nothing to export for " << argument << ": no mission file was given before it with " << INPUT_OPERATION
                  << std::endl;
        run.refused = true;
        return;
    }
    run.containers[0].exportAllResources(run.output.c_str(), argument == DECODE_OUTPUT_OPERATION, run.switches);
}

// Whether the run did all it was asked: every file opened was read whole,
// every file was written, and nothing was refused.
bool didAll(const Run &run) {
    for(int i = 0; i < run.opened; i++) {
        if(run.containers[i].getReading() != Data::Mission::IFF::Reading::READ_WHOLE)
            return false;
    }
    return !run.refused && Utilities::Writing::FileWriter::getFailureCount() == 0;
}

// Acts on the arguments from left to right; false ends the scan.
bool act(Run &run, int argc, char **argv, int &at) {
    const std::string argument = argv[at];
    bool takesValue = argument == INPUT_OPERATION || argument == OUTPUT_OPERATION;
    if(takesValue && at + 1 >= argc) {
        std::cout << "Input Error: " << argument << " needs a value after it." << std::endl;
        run.refused = true;
        return false;
    }
    if(argument == INPUT_OPERATION) {
        if(run.opened >= 2) {
            std::cout << "Input Error: you exceed the limit of two input Mission files." << std::endl;
            run.refused = true;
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
            std::cout << "Input Error: only two inputs are allowed not three more." << std::endl;
            run.refused = true;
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
void reportUnread(Run &run) {
    for(const std::string &line : run.unread.lines()) {
        std::cerr << line << std::endl;
        run.refused = true;
    }
}

// 0 when the run did all it was asked, 1 otherwise; every failure was
// named on standard error as it came (the arguments no action read, at the
// end), and the run went on as far as it could.
int readMissions(int argc, char **argv) {
    try {
        if(argc <= 1) {
            help_output();
            return 0;
        }
        Run run;
        int at = 1;
        for(; at < argc && act(run, argc, argv, at); at++)
            StandardOutput::check();
        if(at >= argc)
            reportUnread(run);
        return didAll(run) ? 0 : 1;
    } catch(const std::exception &error) {
        // The reason can quote bytes of the file that a decoder was reading.
        std::string reason = error.what();
        while(!reason.empty() && reason.back() == '\n')
            reason.pop_back();
        std::cerr << "ZKMissionReader: stopped by an error: " << Utilities::printableText(reason) << std::endl;
        return 1;
    }
}

}

int main(int argc, char **argv) {
    // A file size limit makes a write fail, named as any other, instead of ending the program.
    Utilities::Writing::FileSizeSignal::ignore();
    const int status = readMissions(argc, argv);
    return StandardOutput::finish() ? status : 1;
}
