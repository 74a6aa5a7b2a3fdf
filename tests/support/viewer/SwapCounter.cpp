// Preloaded into a viewer to count its frames without touching it: every
// buffer swap passes through here on its way to SDL, and so does every
// pause the program takes with nanosleep (std::this_thread::sleep_for).
// Written to the file named by ZK_SWAP_REPORT as a SwapReport (the swaps,
// the seconds from the first swap to the last, and the seconds of those that
// the swapping thread spent in pauses), so that the time a frame takes to
// draw is told apart from the pace it is held to. The report is
// written while the program runs, at most four times a second, so that a
// test can wait on it, and once more when the process ends; each replaces
// the last whole, through a file renamed into place, so a reader never sees
// half of one. No swap, no report.
#include "tests/support/viewer/SwapReport.h"

#include <dlfcn.h>
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

struct SDL_Window;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds REPORT_INTERVAL(250);

unsigned long frames = 0;
// The thread that swaps, once it has; other threads' pauses are not the frames'.
pthread_t swapper;
std::atomic<bool> swapped{false};
Clock::time_point firstSwap;
Clock::time_point lastSwap;
Clock::time_point lastReport;
// Since the first swap, and up to the last one.
Clock::duration paused{};
Clock::duration pausedByLastSwap{};

using SwapWindow = void (*)(SDL_Window *);
using NanoSleep = int (*)(const timespec *, timespec *);

SwapWindow realSwapWindow() {
    static SwapWindow real = reinterpret_cast<SwapWindow>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    return real;
}

NanoSleep realNanoSleep() {
    static NanoSleep real = reinterpret_cast<NanoSleep>(dlsym(RTLD_NEXT, "nanosleep"));
    return real;
}

// A process that never swapped (a wrapper that starts the program, say)
// writes nothing, so it cannot replace the program's report.
void writeReport() {
    const char *path = std::getenv("ZK_SWAP_REPORT");
    if(path == nullptr || frames == 0)
        return;
    const std::string temporary = std::string(path) + ".part";
    std::FILE *report = std::fopen(temporary.c_str(), "w");
    if(report == nullptr)
        return;
    const std::chrono::duration<double> span = lastSwap - firstSwap;
    const std::chrono::duration<double> pauses = pausedByLastSwap;
    const std::string line = Support::swapReportLine({frames, span.count(), pauses.count()});
    const bool written = std::fputs(line.c_str(), report) >= 0;
    if(std::fclose(report) == 0 && written)
        std::rename(temporary.c_str(), path);
    else
        std::remove(temporary.c_str());
}

__attribute__((destructor)) void writeLastReport() {
    writeReport();
}

}

extern "C" void SDL_GL_SwapWindow(SDL_Window *window) {
    realSwapWindow()(window);
    lastSwap = Clock::now();
    if(frames++ == 0) {
        firstSwap = lastSwap;
        swapper = pthread_self();
        swapped.store(true, std::memory_order_release);
    }
    pausedByLastSwap = paused;
    if(lastSwap - lastReport >= REPORT_INTERVAL) {
        lastReport = lastSwap;
        writeReport();
    }
}

extern "C" int nanosleep(const timespec *duration, timespec *remaining) {
    if(!swapped.load(std::memory_order_acquire) || !pthread_equal(pthread_self(), swapper))
        return realNanoSleep()(duration, remaining);
    const Clock::time_point start = Clock::now();
    const int result = realNanoSleep()(duration, remaining);
    paused += Clock::now() - start;
    return result;
}
