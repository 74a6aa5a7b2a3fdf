/*
 * Holds the window state that does not depend on a back end: title, position, size, mode and an
 * owned list of cameras, which the SDL2 subclass overrides to also apply to its open window. alloc
 * picks that subclass from the environment's identifier; cameras come in through attachCamera and
 * leave through removeCamera or the destructor, and both of those delete them.
 */
#include "graphics/Window.h"

#include "graphics/Camera.h"
#include "graphics/Environment.h"
#include "graphics/sdl2/gles2/Window.h"

#include <algorithm>

namespace Graphics {

// Until set otherwise, the window is 320 × 200 and has no border.
Window::Window(Environment &environment)
    : environment(&environment), title("WINDOW TITLE NOT SET"), position(0, 0), dimensions(320, 200), windowMode(WITHOUT_BORDER) {
}

Window *Window::alloc(Environment &environment) {
    if(environment.getEnvironmentIdentifier() != Environment::IDENTIFIER)
        return nullptr;
    return new SDL2::GLES2::Window(environment);
}

Window::~Window() {
    for(Camera *camera : cameras)
        delete camera;
}

void Window::setWindowTitle(const std::string &newTitle) {
    title = newTitle;
}

void Window::setPosition(glm::u32vec2 newPosition) {
    position = newPosition;
}

int Window::setDimensions(glm::u32vec2 newDimensions) {
    dimensions = newDimensions;
    return DONE;
}

void Window::setFullScreen(bool on) {
    // Turning full screen off always gives a window without a border, whatever border was chosen
    // before.
    windowMode = on ? FULL_SCREEN : WITHOUT_BORDER;
}

void Window::setBoarder(bool on) {
    if(windowMode != FULL_SCREEN)
        windowMode = on ? WITH_BORDER : WITHOUT_BORDER;
}

int Window::attachCamera(Camera &camera) {
    // A camera listed twice would be deleted twice.
    if(std::find(cameras.begin(), cameras.end(), &camera) != cameras.end())
        return REFUSED;
    cameras.push_back(&camera);
    return DONE;
}

int Window::removeCamera(Camera *camera) {
    if(camera == nullptr)
        return REFUSED;
    const auto found = std::find(cameras.begin(), cameras.end(), camera);
    if(found == cameras.end())
        return REFUSED;
    // The camera is deleted through the iterator before erase invalidates it.
    delete *found;
    cameras.erase(found);
    return DONE;
}

const std::vector<Camera *> &Window::getCameras() const {
    return cameras;
}

std::string Window::getWindowTitle() const {
    return title;
}

glm::u32vec2 Window::getPosition() const {
    return position;
}

glm::u32vec2 Window::getDimensions() const {
    return dimensions;
}

}
