#include "apps/common/FrameTimer.h"

#include <utility>

namespace Apps::Common {

FrameTimer::FrameTimer(Now now, Sleep sleep) : clock(std::move(now)), sleep(std::move(sleep)) {}

FrameTimer::Clock::time_point FrameTimer::now() const {
    return clock();
}

void FrameTimer::pause(std::chrono::nanoseconds duration) const {
    sleep(duration);
}

// The pause is taken from the frame's own start, not from the previous
// frame's, whose time holds the previous pause: frames then keep an even
// pace instead of alternating between short and padded ones.
void FrameTimer::run(Clock::time_point lastFrame, std::chrono::nanoseconds pace, const Quit &quit, const Frame &frame) const {
    while(!quit()) {
        const Clock::time_point start = clock();
        frame(start - lastFrame);
        lastFrame = start;
        const std::chrono::nanoseconds taken = clock() - start;
        if(taken < pace)
            sleep(pace - taken);
    }
}

void FrameTimer::repeat(std::chrono::nanoseconds pause, const Quit &quit, const Pass &pass) const {
    while(!quit()) {
        pass();
        sleep(pause);
    }
}

}
