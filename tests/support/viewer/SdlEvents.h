#ifndef TESTS_SUPPORT_SDL_EVENTS_H
#define TESTS_SUPPORT_SDL_EVENTS_H

#include <SDL.h>

#include <string>

namespace Support {

// Input for a frame loop run inside the test: events pushed into SDL's
// queue, which the input system's next poll takes in order, in one frame.
// Each push returns false when SDL refused the event.
class SdlEvents {
public:
    enum class Press {
        DOWN,
        UP
    };

    // A key by its SDL name ("Up", "Q"), as the key-binding file names it.
    static bool key(const std::string &name, Press press);
    // 1 left, 2 middle, 3 right, as SDL numbers the buttons.
    static bool button(Uint8 button, Press press);
    static bool motion(Sint32 xrel, Sint32 yrel);
    static bool wheel(Sint32 x, Sint32 y);
    static bool quit();
    // Drops what the display queued of its own (focus, exposure, mapping),
    // so that the first judged frame sees only the test's events.
    static void drain();
    // From now on the keyboard and mouse events that reach SDL's queue are
    // only the ones pushed here: the display's own (the pointer entering the
    // window, moved by another program, say) can come at any time, also
    // after drain, and would change what a frame reads. Other events pass.
    // Call it once SDL video runs.
    static void keepOnlyPushedInput();
};

}

#endif // TESTS_SUPPORT_SDL_EVENTS_H
