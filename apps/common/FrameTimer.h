#ifndef APPS_COMMON_FRAME_TIMER_H
#define APPS_COMMON_FRAME_TIMER_H

#include <chrono>
#include <functional>

namespace Controls {
class System;
}

namespace Apps::Common {

// The viewers' clock: their frames take their time as an argument and read
// no clock, so that a test can choose it; this runs them against the real one.
class FrameTimer {
public:
    using Clock = std::chrono::steady_clock;

    // Runs frame until the input system has seen the window closed, the
    // frame in which that happens included. Each frame lasts the time since
    // the one before (the first since lastFrame); the window has no vertical
    // synchronisation, so a frame quicker than shortest is padded to it.
    static void run(Clock::time_point lastFrame, std::chrono::nanoseconds shortest, const Controls::System &controls,
        const std::function<void(std::chrono::nanoseconds)> &frame);
};

}

#endif // APPS_COMMON_FRAME_TIMER_H
