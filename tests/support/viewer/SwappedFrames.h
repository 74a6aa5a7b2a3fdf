#ifndef TESTS_SUPPORT_SWAPPED_FRAMES_H
#define TESTS_SUPPORT_SWAPPED_FRAMES_H

#include "tests/support/viewer/ScreenImage.h"

#include <functional>

namespace Support {

// The frames that a viewer run inside the test draws, as they go to the
// window. This file defines SDL_GL_SwapWindow, which takes the place of
// SDL's own in the test executable that uses it, so every buffer swap
// passes through here on its way to SDL: a test counts the frames drawn and,
// while it watches, sees each one's picture, read back just before the swap.
//
//   Support::SwappedFrames::Watch watch([&](const ScreenImage &picture) { ... });
class SwappedFrames {
public:
    // The swaps so far in this process.
    static unsigned long count();

    // While it lives, action is called after every swap with the picture
    // of the frame swapped, top row first.
    class Watch {
    public:
        explicit Watch(std::function<void(const ScreenImage &)> action);
        ~Watch();
        Watch(const Watch &) = delete;
        Watch &operator=(const Watch &) = delete;
    };
};

}

#endif // TESTS_SUPPORT_SWAPPED_FRAMES_H
