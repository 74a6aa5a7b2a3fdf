#ifndef TESTS_SUPPORT_TEST_CLOCK_H
#define TESTS_SUPPORT_TEST_CLOCK_H

#include "apps/common/FrameTimer.h"

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

namespace Support {

// A clock that the test sets, for the viewers' clock home: it stands still
// until the test moves it, and each pause or wait for an event taken through
// it is recorded and moves it on, with no real waiting. What happens during
// a pause or a wait (input pushed, say) is the test's to choose.
//
//   Support::TestClock clock;
//   clock.onPause([&] { if(clock.pauses().size() == 3) SdlEvents::quit(); });
//   loop.run(clock.timer(), clock.now());
class TestClock {
public:
    // What happens during one wait for an event, given its time-out: how
    // long it lasted, the time-out when no event came.
    using Waiting = std::function<std::chrono::nanoseconds(std::chrono::nanoseconds timeout)>;

    // Far from the clock's zero, as the real clock is.
    static constexpr Apps::Common::FrameTimer::Clock::time_point START{std::chrono::hours(1000)};

    Apps::Common::FrameTimer::Clock::time_point now() const { return time; }
    void advance(std::chrono::nanoseconds duration) { time += duration; }

    // The pauses taken so far, in order.
    const std::vector<std::chrono::nanoseconds> &pauses() const { return taken; }
    // Called after each pause was recorded and the clock moved on.
    void onPause(std::function<void()> action) { whenPaused = std::move(action); }

    // The time-outs of the waits for an event so far, in order.
    const std::vector<std::chrono::nanoseconds> &waits() const { return timeouts; }
    // Called for each wait once its time-out was recorded; the clock then
    // moves on by what it returns. Without it, every wait lasts its time-out.
    void onWait(Waiting action) { whenWaiting = std::move(action); }

    // The clock home over this clock, which must outlive it.
    Apps::Common::FrameTimer timer() {
        return Apps::Common::FrameTimer([this] { return time; },
            [this](std::chrono::nanoseconds pause) {
                taken.push_back(pause);
                time += pause;
                if(whenPaused)
                    whenPaused();
            },
            [this](std::chrono::nanoseconds timeout) {
                timeouts.push_back(timeout);
                time += whenWaiting ? whenWaiting(timeout) : timeout;
            });
    }

private:
    Apps::Common::FrameTimer::Clock::time_point time = START;
    std::vector<std::chrono::nanoseconds> taken;
    std::function<void()> whenPaused;
    std::vector<std::chrono::nanoseconds> timeouts;
    Waiting whenWaiting;
};

}

#endif // TESTS_SUPPORT_TEST_CLOCK_H
