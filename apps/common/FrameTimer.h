#ifndef APPS_COMMON_FRAME_TIMER_H
#define APPS_COMMON_FRAME_TIMER_H

#include <chrono>
#include <functional>

namespace Apps::Common {

// The viewers' one home for the clock, for pauses and for waiting on input.
// Their frames take their time as an argument and read no clock; this runs
// them against the clock, the sleep and the wait it is given: the real ones
// in the programs (system), a clock the test sets and a sleep and a wait
// that only record in the tests.
class FrameTimer {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;
    using Sleep = std::function<void(std::chrono::nanoseconds)>;
    // Returns once an event is in SDL's queue or the time-out has passed,
    // taking no event from the queue.
    using Wait = std::function<void(std::chrono::nanoseconds timeout)>;
    // True once the loop is to end: the window was closed.
    using Quit = std::function<bool()>;
    // One frame, given the time since the previous frame began.
    using Frame = std::function<void(std::chrono::nanoseconds)>;
    using Pass = std::function<void()>;

    // The window has no vertical synchronisation: each frame is held to at
    // least this, at most some 60 frames a second.
    static constexpr std::chrono::nanoseconds FRAME_PACE = std::chrono::milliseconds(17);
    // A still picture, the model viewer's notice, is drawn again after this
    // pause: 25 times a second.
    static constexpr std::chrono::nanoseconds NOTICE_PAUSE = std::chrono::milliseconds(40);
    // A wait for input with nothing to draw meanwhile, as the key questions
    // take, lasts at most this. SDL makes a SIGTERM a quit event when it next
    // reads its queue; the signal cuts the wait short only when it lands on
    // the waiting thread, which holds only while every other thread of the
    // process (the GL driver's among them) keeps it blocked.
    static constexpr std::chrono::nanoseconds IDLE_WAIT = std::chrono::milliseconds(250);

    FrameTimer(Now now, Sleep sleep, Wait wait);

    // The monotonic clock, the thread's sleep and SDL's wait for an event,
    // as the programs run; the wait needs SDL's events started, as SDL
    // video starts them.
    static FrameTimer system();

    // The clock's time.
    Clock::time_point now() const;
    void pause(std::chrono::nanoseconds duration) const;
    // Waits for an event for at most timeout; none at all when timeout is
    // not above 0.
    void waitForEvent(std::chrono::nanoseconds timeout) const;

    // Runs frames while quit is false, so none when it is true at the start.
    // The frame in which quit becomes true is completed and is the last.
    // Each frame's time runs from the start of the previous frame to the
    // start of this one, the first frame's from lastFrame. A frame that ends
    // sooner than pace after it began pauses for the rest of pace.
    void run(Clock::time_point lastFrame, std::chrono::nanoseconds pace, const Quit &quit, const Frame &frame) const;

    // Runs pass while quit is false, pausing for pause after each.
    void repeat(std::chrono::nanoseconds pause, const Quit &quit, const Pass &pass) const;

private:
    Now clock;
    Sleep sleep;
    Wait wait;
};

}

#endif // APPS_COMMON_FRAME_TIMER_H
