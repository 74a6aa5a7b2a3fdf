#ifndef TESTS_SUPPORT_FRAME_INPUT_H
#define TESTS_SUPPORT_FRAME_INPUT_H

#include "tests/support/viewer/SdlEvents.h"

#include <chrono>
#include <string>
#include <vector>

namespace Support {

// A frame's length for a loop's runFrame, from seconds, to the nanosecond.
std::chrono::nanoseconds lasting(double seconds);
// A frame's time in seconds as the loop reads it.
float secondsOf(double seconds);

// An event pushed into SDL's queue before a frame, for a frame test's table.
struct PushedEvent {
    enum class Kind {
        KEY,
        BUTTON,
        MOTION,
        WHEEL
    };
    Kind kind = Kind::KEY;
    SdlEvents::Press press = SdlEvents::Press::DOWN;
    // The key's SDL name, for KEY.
    std::string key;
    // SDL's number of the button, for BUTTON.
    Uint8 button = 0;
    // The motion's or the wheel's x and y.
    int x = 0;
    int y = 0;

    // False when SDL refused the event.
    bool push() const;
    // "Up down", "button 2 up", "motion (4, 0)", for failure messages.
    std::string describe() const;
};

PushedEvent keyDown(const char *key);
PushedEvent keyUp(const char *key);
PushedEvent buttonDown(Uint8 button);
PushedEvent buttonUp(Uint8 button);
PushedEvent motion(int x, int y);
PushedEvent wheel(int x, int y);

// The events one frame takes and its length.
struct PushedFrame {
    std::vector<PushedEvent> events;
    double seconds = 0.25;
};

// "a frame of 0.250000 s with Up down", for failure messages.
std::string describe(const PushedFrame &frame);

}

#endif // TESTS_SUPPORT_FRAME_INPUT_H
