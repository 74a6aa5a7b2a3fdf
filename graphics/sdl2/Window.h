#ifndef GRAPHICS_SDL2_WINDOW_H
#define GRAPHICS_SDL2_WINDOW_H

#include "graphics/Window.h"

#include <SDL.h>

namespace Graphics::SDL2 {

// A window backed by an SDL window, which the back end's attach() creates.
// Title and position changes reach the SDL window at once; the size must be
// set before it exists.
class Window : public Graphics::Window {
public:
    // Destroys the SDL window, if any, before the cameras go.
    ~Window() override;

    void setWindowTitle(const std::string &title) override;
    void setPosition(glm::u32vec2 position) override;
    // REFUSED, storing nothing, once the SDL window exists.
    int setDimensions(glm::u32vec2 dimensions) override;
    // CENTER_FULL_SCREEN_OR_NOT_ATTACHED in full screen or before attach,
    // CENTER_NO_DISPLAY or CENTER_NO_DISPLAY_BOUNDS when SDL cannot say where
    // the window's display is.
    int center() override;

    // The SDL window, or null before attach().
    SDL_Window *getSDLWindow() const { return sdlWindow; }

protected:
    explicit Window(Environment &environment);

    SDL_Window *sdlWindow = nullptr;
};

}

#endif // GRAPHICS_SDL2_WINDOW_H
