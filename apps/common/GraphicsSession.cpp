#include "apps/common/GraphicsSession.h"

#include "graphics/Camera.h"
#include "graphics/Environment.h"
#include "graphics/Text2DBuffer.h"
#include "graphics/Window.h"

#include <SDL.h>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cstring>
#include <iostream>

namespace Apps::Common {

namespace {

constexpr float FIELD_OF_VIEW = glm::quarter_pi<float>();
constexpr float NEAR_PLANE = 0.1f;

// The video drivers of SDL 2 that show no window: "offscreen" draws into
// memory; "dummy", and "evdev" (the dummy with the console's input), draw
// nowhere.
const char *const INVISIBLE_DRIVERS[] = {"offscreen", "dummy", "evdev"};

}

GraphicsSession::~GraphicsSession() {
    graphics.reset();
    if(started)
        SDL_Quit();
}

void GraphicsSession::startVideo() {
    started = true;
    Graphics::Environment::initSystem();
}

// Without a display SDL falls back on its own to drivers that show nothing:
// the viewer would run on in a window no one can see. A driver the user
// chose with SDL_VIDEODRIVER is taken as chosen.
bool GraphicsSession::isInvisibleFallback(const char *driver, const char *chosenDriver) {
    if(driver == nullptr || (chosenDriver != nullptr && *chosenDriver != '\0'))
        return false;
    for(const char *invisible : INVISIBLE_DRIVERS) {
        if(std::strcmp(driver, invisible) == 0)
            return true;
    }
    return false;
}

int GraphicsSession::openWindow(const std::string &title, int windowWidth, int windowHeight) {
    const char *driver = SDL_GetCurrentVideoDriver();
    if(isInvisibleFallback(driver, SDL_getenv("SDL_VIDEODRIVER"))) {
        std::cerr << "No display: SDL offers only its " << driver
                  << " video driver, which shows no window; set DISPLAY, or choose a driver with SDL_VIDEODRIVER" << std::endl;
        return Graphics::Window::ATTACH_NO_SDL_WINDOW;
    }
    graphics.reset(Graphics::Environment::alloc(Graphics::Environment::IDENTIFIER));
    std::unique_ptr<Graphics::Window> window(Graphics::Window::alloc(*graphics));
    window->setWindowTitle(title);
    window->setDimensions(glm::u32vec2(windowWidth, windowHeight));
    const int attached = window->attach();
    if(attached != Graphics::Window::DONE)
        return attached;
    // Attached, the window belongs to the environment.
    window.release();
    width = windowWidth;
    height = windowHeight;
    return attached;
}

Graphics::Camera &GraphicsSession::addCamera(Graphics::Text2DBuffer &overlay, float farPlane) {
    auto camera = std::make_unique<Graphics::Camera>();
    camera->attachText2DBuffer(overlay);
    Graphics::Camera &attached = *camera;
    window().attachCamera(*camera.release());

    const float right = static_cast<float>(width);
    const float bottom = static_cast<float>(height);
    attached.setViewport(0, 0, width, height);
    attached.setProjection2D(glm::ortho(0.0f, right, -bottom, 0.0f));
    attached.setProjection3D(glm::perspective(FIELD_OF_VIEW, right / bottom, NEAR_PLANE, farPlane));
    return attached;
}

Graphics::Window &GraphicsSession::window() const {
    return *graphics->getWindow();
}

}
