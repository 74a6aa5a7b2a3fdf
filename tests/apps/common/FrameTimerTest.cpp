// The viewers' clock home judged with a clock the test sets: each frame's
// work takes a time the test chooses, and the pauses and waits are recorded
// instead of waited for, so every time is exact. The real wait for an event
// is judged on SDL's own queue.
#include "apps/common/FrameTimer.h"

#include "tests/support/viewer/TestClock.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <string>
#include <vector>

using Apps::Common::FrameTimer;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using Support::TestClock;
using Pauses = std::vector<nanoseconds>;

namespace {

constexpr nanoseconds PACE = FrameTimer::FRAME_PACE;

// Frames run through the clock home, each taking the time of its entry in
// work; the last one's work sees the window closed.
struct Frames {
    // The time each frame was given.
    std::vector<nanoseconds> times;
    Pauses pauses;
};

Frames runFrames(const std::vector<nanoseconds> &work, nanoseconds setUp = nanoseconds(0), nanoseconds pace = PACE) {
    TestClock clock;
    const FrameTimer::Clock::time_point stamp = clock.now();
    clock.advance(setUp);
    Frames frames;
    bool closed = work.empty();
    clock.timer().run(
        stamp, pace, [&] { return closed; },
        [&](nanoseconds frameTime) {
            frames.times.push_back(frameTime);
            clock.advance(work[frames.times.size() - 1]);
            closed = frames.times.size() == work.size();
        });
    frames.pauses = clock.pauses();
    return frames;
}

TEST(FrameTimer, FrameTimeRunsFromTheStartOfThePreviousFrame) {
    // The first frame also covers the 2.5 seconds of set-up since the stamp;
    // quick frames are held to the pace, slow ones take their own time.
    const Frames frames = runFrames({milliseconds(5), milliseconds(5), milliseconds(30), milliseconds(2)}, milliseconds(2500));
    EXPECT_EQ(frames.times, (std::vector<nanoseconds>{milliseconds(2500), PACE, PACE, milliseconds(30)}));
    // Each pause is what is left of the pace since that frame began.
    EXPECT_EQ(frames.pauses, (Pauses{milliseconds(12), milliseconds(12), milliseconds(15)}));
}

TEST(FrameTimer, FirstFrameWithoutSetUpLastsNothing) {
    const Frames frames = runFrames({milliseconds(1)});
    EXPECT_EQ(frames.times, (std::vector<nanoseconds>{nanoseconds(0)}));
    EXPECT_EQ(frames.pauses, (Pauses{milliseconds(16)}));
}

// A frame that took work pauses for what is left of the pace, at and around
// its bound; a pace of 0 never pauses.
struct PauseCase {
    const char *name;
    nanoseconds work;
    nanoseconds pace;
    Pauses pauses;
};

void PrintTo(const PauseCase &row, std::ostream *out) {
    *out << row.name;
}

class FrameTimerPause : public testing::TestWithParam<PauseCase> {};

TEST_P(FrameTimerPause, IsWhatIsLeftOfThePaceSinceTheFrameBegan) {
    const PauseCase &row = GetParam();
    // The set-up makes the first frame's time long, which must not matter.
    EXPECT_EQ(runFrames({row.work}, milliseconds(40), row.pace).pauses, row.pauses);
    // Nor must the time of a frame that began right after a quick one, and so holds its pause.
    Pauses afterQuickFrame = row.pauses;
    if(row.pace > nanoseconds(0))
        afterQuickFrame.insert(afterQuickFrame.begin(), row.pace);
    EXPECT_EQ(runFrames({nanoseconds(0), row.work}, nanoseconds(0), row.pace).pauses, afterQuickFrame);
}

INSTANTIATE_TEST_SUITE_P(Frames, FrameTimerPause,
    testing::Values(PauseCase{"NoWork", nanoseconds(0), PACE, {PACE}},
        PauseCase{"SomeWork", milliseconds(5), PACE, {milliseconds(12)}},
        PauseCase{"JustBelowThePace", PACE - nanoseconds(1), PACE, {nanoseconds(1)}}, PauseCase{"AtThePace", PACE, PACE, {}},
        PauseCase{"JustAboveThePace", PACE + nanoseconds(1), PACE, {}}, PauseCase{"Slow", milliseconds(100), PACE, {}},
        PauseCase{"NoPace", nanoseconds(0), nanoseconds(0), {}}),
    [](const testing::TestParamInfo<PauseCase> &info) { return std::string(info.param.name); });

// The frame in which the window is closed is completed, its pause included,
// and no frame follows it.
TEST(FrameTimer, FrameThatSeesTheWindowClosedIsCompletedAndIsTheLast) {
    TestClock clock;
    std::vector<std::string> log;
    bool closed = false;
    clock.onPause([&] { log.push_back("pause"); });
    clock.timer().run(
        clock.now(), PACE, [&] { return closed; },
        [&](nanoseconds) {
            const std::string frame = "frame " + std::to_string(1 + log.size() / 3);
            log.push_back(frame + " begins");
            closed = log.size() > 6;
            log.push_back(frame + " ends");
        });
    EXPECT_EQ(log,
        (std::vector<std::string>{"frame 1 begins", "frame 1 ends", "pause", "frame 2 begins", "frame 2 ends", "pause",
            "frame 3 begins", "frame 3 ends", "pause"}));
}

TEST(FrameTimer, NoFrameWhenTheWindowWasClosedBefore) {
    EXPECT_TRUE(runFrames({}).times.empty());
    EXPECT_TRUE(runFrames({}).pauses.empty());

    TestClock clock;
    unsigned passes = 0;
    clock.timer().repeat(
        FrameTimer::NOTICE_PAUSE, [] { return true; }, [&] { passes++; });
    EXPECT_EQ(passes, 0u);
    EXPECT_TRUE(clock.pauses().empty());
}

// A still picture pauses 40 ms after each pass, however long the pass took,
// until the pass that sees the window closed.
TEST(FrameTimer, StillPicturePausesFortyMillisecondsAPass) {
    TestClock clock;
    unsigned passes = 0;
    clock.timer().repeat(
        FrameTimer::NOTICE_PAUSE, [&] { return passes == 3; },
        [&] {
            passes++;
            clock.advance(milliseconds(10 * passes));
        });
    EXPECT_EQ(passes, 3u);
    EXPECT_EQ(clock.pauses(), (Pauses{milliseconds(40), milliseconds(40), milliseconds(40)}));
    EXPECT_EQ(FrameTimer::NOTICE_PAUSE, milliseconds(40));
}

// A wait for an event is asked of the clock's wait only when there is time
// to wait: a pass whose drawing is already due does not wait at all.
TEST(FrameTimer, WaitForEventOnlyForATimeAboveZero) {
    TestClock clock;
    const FrameTimer timer = clock.timer();
    for(const nanoseconds timeout : Pauses{milliseconds(17), nanoseconds(1), nanoseconds(0), nanoseconds(-5), milliseconds(-17)})
        timer.waitForEvent(timeout);
    EXPECT_EQ(clock.waits(), (Pauses{milliseconds(17), nanoseconds(1)}));
    EXPECT_EQ(clock.now() - TestClock::START, milliseconds(17) + nanoseconds(1));
    EXPECT_TRUE(clock.pauses().empty());
}

// The programs' wait returns as soon as an event is queued and leaves it
// there for the next poll, and without one it waits the whole time-out.
TEST(FrameTimer, SystemWaitLeavesTheEventItWaitedFor) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_Event event{};
    while(SDL_PollEvent(&event)) {
    }
    const FrameTimer timer = FrameTimer::system();

    const FrameTimer::Clock::time_point before = timer.now();
    timer.waitForEvent(milliseconds(19) + nanoseconds(1));
    EXPECT_GE(timer.now() - before, milliseconds(19));

    event.type = SDL_USEREVENT;
    event.user.code = 36;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    const FrameTimer::Clock::time_point queued = timer.now();
    // A machine under load may be slow, but not by ten minutes.
    timer.waitForEvent(std::chrono::minutes(20));
    EXPECT_LT(timer.now() - queued, std::chrono::minutes(10));
    SDL_Event kept{};
    ASSERT_EQ(SDL_PeepEvents(&kept, 1, SDL_PEEKEVENT, SDL_USEREVENT, SDL_USEREVENT), 1);
    EXPECT_EQ(kept.user.code, 36);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

}
