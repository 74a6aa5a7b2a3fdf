#ifndef APPS_COMMON_VIEWER_CONTROLS_H
#define APPS_COMMON_VIEWER_CONTROLS_H

#include <memory>

namespace Controls {
class System;
}

namespace Apps::Common {

// The viewers' input system.
class ViewerControls {
public:
    // Whether the viewer reads the mouse.
    enum class Cursor {
        NONE,
        MOUSE
    };

    // The input system with the keyboard set "Player 1" and, with
    // Cursor::MOUSE, the cursor set "The Cursor" bound to the mouse's
    // buttons, wheel and motion. Null when SDL's game-controller subsystem
    // does not start: there is then no input to wait for.
    static std::unique_ptr<Controls::System> start(Cursor cursor);
};

}

#endif // APPS_COMMON_VIEWER_CONTROLS_H
