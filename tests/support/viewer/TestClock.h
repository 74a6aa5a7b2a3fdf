#ifndef TESTS_SUPPORT_TEST_CLOCK_H
#define TESTS_SUPPORT_TEST_CLOCK_H

#include "apps/common/FrameTimer.h"

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

namespace Support {

// A clock that the test sets, for the viewers' clock home: it stands still
// until the test moves it, and each pause taken through it is recorded and
// moves it on by the pause, with no real waiting. What happens during a
// pause (input pushed, say) is the test's to choose.
//
//   Support::TestClock clock;
//   clock.onPause([&] { if(clock.pauses().size() == 3) SdlEvents::quit(); });
//   loop.run(clock.timer(), clock.now());
class TestClock {
public:
    using Clock = Apps::Common::FrameTimer::Clock;

    // Far from the clock's zero, as the real clock is.
    static constexpr Clock::time_point START = Clock::time_point(std::chrono::hours(1000));

    Clock::time_point now() const { return time; }
    void advance(std::chrono::nanoseconds duration) { time += duration; }

    // The pauses taken so far, in order.
    const std::vector<std::chrono::nanoseconds> &pauses() const { return taken; }
    // Called after each pause was recorded and the clock moved on.
    void onPause(std::function<void()> action) { whenPaused = std::move(action); }

    // The clock home over this clock, which must outlive it.
    Apps::Common::FrameTimer timer() {
        return Apps::Common::FrameTimer([this] { return time; },
            [this](std::chrono::nanoseconds pause) {
                taken.push_back(pause);
                time += pause;
                if(whenPaused)
                    whenPaused();
            });
    }

private:
    Clock::time_point time = START;
    std::vector<std::chrono::nanoseconds> taken;
    std::function<void()> whenPaused;
};

}

#endif // TESTS_SUPPORT_TEST_CLOCK_H
