/*
 * Runs a FileWriter write with standard error captured, and returns its result, what it printed
 * and how far the writer's failure count rose, so a test can check all three.
 */
#include "CaughtWrite.h"

#include "tests/support/process/OutputCapture.h"

#include <iostream>

namespace Support {

using Utilities::Writing::FileWriter;

std::string failureLine(const std::string &path, int reason) {
    return "Cannot write \"" + path + "\": " + Utilities::Writing::WriteReason::describe(reason) + "\n";
}

CaughtWrite writeCaught(const std::string &path, const std::string &text) {
    return writeTogetherCaught({{path, text.data(), text.size()}});
}

CaughtWrite writeTogetherCaught(const std::vector<FileWriter::File> &files) {
    // Read before the write, so the difference counts only this call's failures.
    const unsigned int before = FileWriter::getFailureCount();
    OutputCapture errors(std::cerr);
    const bool result = FileWriter::writeTogether(files);
    return {result, errors.text(), FileWriter::getFailureCount() - before};
}

}
