#ifndef TESTS_SUPPORT_TEST_DEADLINE_H
#define TESTS_SUPPORT_TEST_DEADLINE_H

#include <chrono>
#include <string>

namespace Support {

// One time limit for the whole of a test, well inside its CTest timeout: a
// test whose waits are each bounded can still add up many of them, and a
// viewer that never shows what the test waits for would then end as a CTest
// timeout, without the test's own message. Every wait of ViewerDriver ends
// by the deadline; a loop of the test's own checks passed().
//
//   void SetUp() override { Support::TestDeadline::start(Support::TestDeadline::VIEWER_TEST); }
//   for(unsigned attempt = 0; attempt < 8 && !TestDeadline::passed(); attempt++) ...
//
// Tests of a program run one at a time, so there is one deadline a process.
class TestDeadline {
public:
    // What a viewer test has in all: its CTest timeout is 300 seconds, and
    // ending the viewer and the display takes some seconds more.
    static constexpr std::chrono::seconds VIEWER_TEST{200};

    // Starts the current test's deadline, total from now.
    static void start(std::chrono::milliseconds total);
    // No deadline from now on.
    static void clear();
    // The part of timeout that is left before the deadline (all of it
    // without one); zero once it has passed.
    static std::chrono::milliseconds within(std::chrono::milliseconds timeout);
    [[nodiscard]] static bool passed();
    // For a failure message: "the test's deadline of 200 s passed" once it
    // has, empty before.
    static std::string note();
};

}

#endif // TESTS_SUPPORT_TEST_DEADLINE_H
