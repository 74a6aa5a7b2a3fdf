/*
 * Defines SDL_GL_SwapWindow in the test executable and forwards each call to the next definition
 * that dlsym finds, counting every swap. While a Watch lives, the frame is read back from the back
 * buffer before the real swap and handed to the watch's action afterwards. The count and the one
 * current action are shared through file-scope variables. A new Watch replaces the action, and
 * destroying any Watch clears it.
 */
#include "SwappedFrames.h"

#include <GLES2/gl2.h>
#include <SDL.h>
#include <dlfcn.h>

#include <utility>

namespace Support {

namespace {

// Counts the swaps that reached SDL; nothing resets it.
unsigned long swaps = 0;
std::function<void(const ScreenImage &)> watching;

using SwapWindow = void (*)(SDL_Window *);

SwapWindow sdlSwapWindow() {
    static const SwapWindow real = reinterpret_cast<SwapWindow>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    return real;
}

// The back buffer, which holds the frame until the swap; OpenGL gives the
// bottom row first.
ScreenImage readBackBuffer(SDL_Window *window) {
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    // Four bytes a pixel: a 200 x 150 drawable needs 120000 bytes.
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    // With pack alignment 1, glReadPixels adds no padding at the end of a row.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    ScreenImage picture;
    picture.width = static_cast<unsigned>(width);
    picture.height = static_cast<unsigned>(height);
    picture.rgb.reserve(static_cast<size_t>(width) * height * 3);
    // OpenGL's last row is the top of the window, so a height of 150 starts at row 149 and gives
    // the top row first.
    for(int y = height - 1; y >= 0; y--) {
        for(int x = 0; x < width; x++) {
            const uint8_t *pixel = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            // The alpha byte is dropped, so three bytes are kept of every four.
            picture.rgb.insert(picture.rgb.end(), pixel, pixel + 3);
        }
    }
    return picture;
}

}

unsigned long SwappedFrames::count() {
    return swaps;
}

SwappedFrames::Watch::Watch(std::function<void(const ScreenImage &)> action) {
    watching = std::move(action);
}

SwappedFrames::Watch::~Watch() {
    watching = nullptr;
}

}

extern "C" void SDL_GL_SwapWindow(SDL_Window *window) {
    using namespace Support;
    // The action may push events or end the watch, so it runs on its own copy.
    const std::function<void(const ScreenImage &)> action = watching;
    // The read happens before the real swap, because the frame is known to be in the back buffer
    // only until then.
    const ScreenImage picture = action ? readBackBuffer(window) : ScreenImage();
    sdlSwapWindow()(window);
    // The count rises only after SDL's swap has returned.
    swaps++;
    if(action)
        action(picture);
}
