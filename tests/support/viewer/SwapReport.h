#ifndef TESTS_SUPPORT_SWAP_REPORT_H
#define TESTS_SUPPORT_SWAP_REPORT_H

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace Support {

// What the swap counter (SwapCounter.cpp, preloaded into a program) reports
// in the file named by ZK_SWAP_REPORT: one line "frames seconds paused",
// the buffer swaps, the seconds from the first swap to the last, and the
// seconds of those that the swapping thread spent in pauses. Header only:
// the counter is built without the tests' libraries.
struct SwapReport {
    unsigned long frames = 0;
    double seconds = 0.0;
    double paused = 0.0;

    // The frames a second from the first swap to the last, pauses and all:
    // the pace the program holds; 0 without two frames some time apart.
    double pacedRate() const { return frames > 1 && seconds > 0.0 ? (frames - 1) / seconds : 0.0; }
    // The frames a second with the pauses left out: what drawing alone
    // takes; 0 without two frames or when the pauses took all the time.
    double drawnRate() const { return frames > 1 && seconds > paused ? (frames - 1) / (seconds - paused) : 0.0; }
    // False when the program never paused between its swaps: the drawn
    // rate is then the paced one.
    bool pausesSeen() const { return paused > 0.0; }
};

// The report's line as the counter writes it, with its newline.
inline std::string swapReportLine(const SwapReport &report) {
    char line[96];
    std::snprintf(line, sizeof line, "%lu %.6f %.6f\n", report.frames, report.seconds, report.paused);
    return line;
}

// The report in the file; empty when there is none yet or it does not read
// as one line of three numbers.
inline std::optional<SwapReport> readSwapReport(const std::string &path) {
    std::ifstream file(path);
    std::string line;
    if(!std::getline(file, line))
        return std::nullopt;
    std::istringstream in(line);
    SwapReport report;
    std::string rest;
    if(!(in >> report.frames >> report.seconds >> report.paused) || in >> rest)
        return std::nullopt;
    return report;
}

}

#endif // TESTS_SUPPORT_SWAP_REPORT_H
