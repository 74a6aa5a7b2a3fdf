#ifndef TESTS_SUPPORT_CAUGHT_WRITE_H
#define TESTS_SUPPORT_CAUGHT_WRITE_H

#include "utilities/Writing/FileWriter.h"

#include <string>
#include <vector>

namespace Support {

// The line a failed write gives for reason: an error number, or one of the
// writer's own reasons.
std::string failureLine(const std::string &path, int reason);

// A write with its standard error caught and the failures it added counted.
struct CaughtWrite {
    bool result;
    std::string errors;
    unsigned int failures;
};

CaughtWrite writeCaught(const std::string &path, const std::string &text);
CaughtWrite writeTogetherCaught(const std::vector<Utilities::Writing::FileWriter::File> &files);

}

#endif // TESTS_SUPPORT_CAUGHT_WRITE_H
