#include "TestDeadline.h"

#include <algorithm>
#include <atomic>

namespace Support {

namespace {

using Clock = std::chrono::steady_clock;

// Zero: no deadline. Read by the drivers' watch threads too, so atomic.
std::atomic<Clock::rep> deadlineTicks{0};
std::atomic<std::chrono::milliseconds::rep> totalMilliseconds{0};

}

void TestDeadline::start(std::chrono::milliseconds total) {
    totalMilliseconds = total.count();
    deadlineTicks = (Clock::now() + total).time_since_epoch().count();
}

void TestDeadline::clear() {
    deadlineTicks = 0;
}

std::chrono::milliseconds TestDeadline::within(std::chrono::milliseconds timeout) {
    const Clock::rep ticks = deadlineTicks;
    if(ticks == 0)
        return timeout;
    // Rounded up, so that a wait of what is left ends at the deadline, not just before it.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(Clock::time_point(Clock::duration(ticks)) - Clock::now());
    return std::max(std::chrono::milliseconds(0), std::min(timeout, left));
}

bool TestDeadline::passed() {
    const Clock::rep ticks = deadlineTicks;
    return ticks != 0 && Clock::now() >= Clock::time_point(Clock::duration(ticks));
}

std::string TestDeadline::note() {
    if(!passed())
        return "";
    return "the test's deadline of " + std::to_string(totalMilliseconds / 1000) + " s passed";
}

}
