#include "apps/common/FrameTimer.h"

#include <SDL.h>

#include <climits>
#include <thread>
#include <utility>

namespace Apps::Common {

namespace {

// SDL counts its time-out in whole milliseconds. It is rounded up, so that
// a wait for less than a millisecond still waits instead of spinning.
int toWholeMilliseconds(std::chrono::nanoseconds timeout) {
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(timeout).count();
    return milliseconds < INT_MAX ? static_cast<int>(milliseconds) : INT_MAX;
}

}

FrameTimer::FrameTimer(Now now, Sleep sleep, Wait wait) : clock(std::move(now)), sleep(std::move(sleep)), wait(std::move(wait)) {}

FrameTimer FrameTimer::system() {
    return FrameTimer(
        Clock::now, [](std::chrono::nanoseconds pause) { std::this_thread::sleep_for(pause); },
        // With no event to fill, SDL leaves the event it waited for in the queue.
        [](std::chrono::nanoseconds timeout) { SDL_WaitEventTimeout(nullptr, toWholeMilliseconds(timeout)); });
}

FrameTimer::Clock::time_point FrameTimer::now() const {
    return clock();
}

void FrameTimer::pause(std::chrono::nanoseconds duration) const {
    sleep(duration);
}

void FrameTimer::waitForEvent(std::chrono::nanoseconds timeout) const {
    if(timeout > std::chrono::nanoseconds(0))
        wait(timeout);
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
