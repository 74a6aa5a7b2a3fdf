/*
 * Builds the events a frame test pushes into SDL's queue, and turns a frame's length in seconds
 * into the loop's nanoseconds and float seconds. Each factory function starts from a default
 * PushedEvent, a key press, and sets only what its kind needs. push hands the event to SdlEvents,
 * and describe spells events and whole frames out for failure messages.
 */
#include "FrameInput.h"

#include <cmath>

namespace Support {

std::chrono::nanoseconds lasting(double seconds) {
    // Rounds to the nearest nanosecond rather than truncating, so a product that lands just under
    // a whole count is not cut one short.
    return std::chrono::nanoseconds(std::llround(seconds * 1e9));
}

float secondsOf(double seconds) {
    // Goes through lasting first, so the seconds match the nanoseconds the loop is given; only
    // then divides in float, so 0.25 becomes 250000000 ns and then 0.25f.
    return static_cast<float>(lasting(seconds).count()) / 1e9f;
}

bool PushedEvent::push() const {
    switch(kind) {
    case Kind::KEY:
        return SdlEvents::key(key, press);
    case Kind::BUTTON:
        return SdlEvents::button(button, press);
    case Kind::MOTION:
        return SdlEvents::motion(x, y);
    case Kind::WHEEL:
        return SdlEvents::wheel(x, y);
    }
    // Reached only for a kind outside the enum, which is reported as refused.
    return false;
}

std::string PushedEvent::describe() const {
    // Motion and wheel events never use press, so only the key and button texts append it.
    const std::string pressed = press == SdlEvents::Press::DOWN ? " down" : " up";
    switch(kind) {
    case Kind::KEY:
        return key + pressed;
    case Kind::BUTTON:
        return "button " + std::to_string(button) + pressed;
    case Kind::MOTION:
        return "motion (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    case Kind::WHEEL:
        return "wheel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    }
    return "";
}

// Relies on the defaults, KEY and DOWN.
PushedEvent keyDown(const char *key) {
    PushedEvent event;
    event.key = key;
    return event;
}

PushedEvent keyUp(const char *key) {
    // Builds the down event and flips only the press.
    PushedEvent event = keyDown(key);
    event.press = SdlEvents::Press::UP;
    return event;
}

PushedEvent buttonDown(Uint8 button) {
    PushedEvent event;
    event.kind = PushedEvent::Kind::BUTTON;
    event.button = button;
    return event;
}

PushedEvent buttonUp(Uint8 button) {
    PushedEvent event = buttonDown(button);
    event.press = SdlEvents::Press::UP;
    return event;
}

namespace {

// Shared by motion and wheel, which differ only in kind; press keeps its default, which neither
// kind reads.
PushedEvent moved(PushedEvent::Kind kind, int x, int y) {
    PushedEvent event;
    event.kind = kind;
    event.x = x;
    event.y = y;
    return event;
}

}

PushedEvent motion(int x, int y) {
    return moved(PushedEvent::Kind::MOTION, x, y);
}

PushedEvent wheel(int x, int y) {
    return moved(PushedEvent::Kind::WHEEL, x, y);
}

// Joins the events with ", " and says "no events" for an empty list; std::to_string prints the
// seconds with six decimals, as in 0.250000.
std::string describe(const PushedFrame &frame) {
    std::string events;
    for(const PushedEvent &event : frame.events)
        events += (events.empty() ? "" : ", ") + event.describe();
    return "a frame of " + std::to_string(frame.seconds) + " s with " + (events.empty() ? "no events" : events);
}

}
