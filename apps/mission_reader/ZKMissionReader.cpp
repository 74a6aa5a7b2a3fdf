// ZKMissionReader: loads one or two mission files, exports the first raw or
// decoded and compares the two. Arguments are acted on from left to right.
#include "data/mission/IFF.h"
#include "utilities/FileWriter.h"

#include <cstring>
#include <fstream>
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
};

void writeComparison(const Run &run) {
    if(!run.outputGiven) {
        run.containers[0].compare(run.containers[1], std::cout);
        return;
    }
    std::ofstream report(run.output, std::ios::out | std::ios::trunc);
    if(report.is_open())
        run.containers[0].compare(run.containers[1], report);
}

// Acts on the arguments from left to right; false ends the scan.
bool act(Run &run, int argc, char **argv, int &at) {
    const std::string argument = argv[at];
    bool takesValue = argument == INPUT_OPERATION || argument == OUTPUT_OPERATION;
    if(takesValue && at + 1 >= argc) {
        std::cout << "Input Error: " << argument << " needs a value after it." << std::endl;
        return false;
    }
    if(argument == INPUT_OPERATION) {
        if(run.opened >= 2) {
            std::cout << "Input Error: you exceed the limit of two input Mission files." << std::endl;
            return false;
        }
        run.containers[run.opened++].open(argv[++at]);
    } else if(argument == OUTPUT_OPERATION) {
        run.output = argv[++at];
        run.outputGiven = true;
    } else if(beginsWith(argument, RAW_OUTPUT_OPERATION)) {
        if(argument == RAW_OUTPUT_OPERATION)
            run.containers[0].exportAllResources(run.output.c_str(), false, run.switches);
    } else if(beginsWith(argument, DECODE_OUTPUT_OPERATION)) {
        if(argument == DECODE_OUTPUT_OPERATION)
            run.containers[0].exportAllResources(run.output.c_str(), true, run.switches);
    } else if(argument == COMPARE_OUTPUT_OPERATION) {
        if(run.opened < 2) {
            std::cout << "Input Error: only two inputs are allowed not three more." << std::endl;
            return false;
        }
        writeComparison(run);
    } else if(argument == OUTPUT_HELP_OPERATION) {
        help_output();
    } else {
        run.switches.push_back(argument);
    }
    return true;
}

}

int main(int argc, char **argv) {
    try {
        if(argc <= 1) {
            help_output();
            return 0;
        }
        Run run;
        for(int at = 1; at < argc && act(run, argc, argv, at); at++) {
        }
        // A file that could not be written was named as it failed; the
        // status still has to say that the run did not do all it was asked.
        return Utilities::FileWriter::getFailureCount() == 0 ? 0 : 1;
    } catch(const std::exception &error) {
        std::string reason = error.what();
        while(!reason.empty() && reason.back() == '\n')
            reason.pop_back();
        std::cerr << "ZKMissionReader: stopped by an error: " << reason << std::endl;
        return 1;
    }
}
