// Draws frames of a small window with a number of cameras over it, for the
// graphics tests, which count its buffer swaps with a preloaded counter:
//   CameraFrames CAMERAS FRAMES
// Ends with 0 once the frames are drawn, 1 for bad arguments, 2 when SDL
// video does not start and 3 when the window cannot be attached.
#include "graphics/Camera.h"
#include "graphics/Environment.h"
#include "graphics/sdl2/gles2/Window.h"

#include <SDL.h>

#include <cstdlib>
#include <iostream>
#include <string>

namespace {

constexpr int SIZE = 32;

// A whole non-negative number, or -1.
int countOf(const char *text) {
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if(end == text || *end != '\0' || value < 0 || value > 1000)
        return -1;
    return static_cast<int>(value);
}

int drawFrames(int cameras, int frames) {
    Graphics::Environment environment;
    auto *window = new Graphics::SDL2::GLES2::Window(environment);
    window->setDimensions(glm::u32vec2(SIZE, SIZE));
    if(window->attach() != Graphics::Window::DONE) {
        delete window;
        return 3;
    }
    for(int index = 0; index < cameras; index++) {
        auto *camera = new Graphics::Camera();
        camera->setViewport(0, 0, SIZE, SIZE);
        window->attachCamera(*camera);
    }
    for(int frame = 0; frame < frames; frame++)
        environment.drawFrame();
    return 0;
}

}

int main(int argc, char **argv) {
    const int cameras = argc == 3 ? countOf(argv[1]) : -1;
    const int frames = argc == 3 ? countOf(argv[2]) : -1;
    if(cameras < 0 || frames < 0) {
        std::cerr << "usage: CameraFrames CAMERAS FRAMES\n";
        return 1;
    }
    if(Graphics::Environment::initSystem() != 0) {
        std::cerr << "SDL video did not start: " << SDL_GetError() << "\n";
        return 2;
    }
    const int status = drawFrames(cameras, frames);
    SDL_Quit();
    return status;
}
