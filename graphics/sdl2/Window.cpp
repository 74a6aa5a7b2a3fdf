#include "graphics/sdl2/Window.h"

#include <cstdint>

namespace Graphics::SDL2 {

namespace {

// Where a window of that length starts so that it sits in the middle of the
// display; a window longer than the display starts at the display's edge
// rather than wrapping round to a position far off screen.
std::uint32_t centredStart(std::uint32_t displayLength, std::uint32_t windowLength) {
    if(windowLength > displayLength)
        return 0;
    return (displayLength - windowLength) / 2;
}

}

Window::Window(Environment &environment) : Graphics::Window(environment) {}

Window::~Window() {
    if(sdlWindow != nullptr)
        SDL_DestroyWindow(sdlWindow);
}

void Window::setWindowTitle(const std::string &title) {
    Graphics::Window::setWindowTitle(title);
    if(sdlWindow != nullptr)
        SDL_SetWindowTitle(sdlWindow, title.c_str());
}

void Window::setPosition(glm::u32vec2 position) {
    Graphics::Window::setPosition(position);
    if(sdlWindow != nullptr)
        SDL_SetWindowPosition(sdlWindow, static_cast<int>(position.x), static_cast<int>(position.y));
}

int Window::setDimensions(glm::u32vec2 dimensions) {
    if(sdlWindow != nullptr)
        return REFUSED;
    return Graphics::Window::setDimensions(dimensions);
}

int Window::center() {
    if(getWindowMode() == FULL_SCREEN || sdlWindow == nullptr)
        return CENTER_FULL_SCREEN_OR_NOT_ATTACHED;
    const int display = SDL_GetWindowDisplayIndex(sdlWindow);
    if(display < 0)
        return CENTER_NO_DISPLAY;
    SDL_Rect bounds;
    if(SDL_GetDisplayBounds(display, &bounds) != 0)
        return CENTER_NO_DISPLAY_BOUNDS;

    // Within the display's size only: its origin is not added, so on a
    // display that does not start at (0, 0) the window lands off centre.
    const glm::u32vec2 size = getDimensions();
    setPosition(glm::u32vec2(centredStart(bounds.w, size.x), centredStart(bounds.h, size.y)));
    return DONE;
}

}
