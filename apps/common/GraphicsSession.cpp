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

// Without a display SDL falls back on its own to drivers that show nothing:
// the viewer would run on in a window no one can see. A driver the user
// chose with SDL_VIDEODRIVER is taken as chosen.
bool onlyInvisibleDriver() {
    const char *chosen = SDL_getenv("SDL_VIDEODRIVER");
    if(chosen != nullptr && *chosen != '\0')
        return false;
    const char *driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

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

int GraphicsSession::openWindow(const std::string &title, int windowWidth, int windowHeight) {
    if(onlyInvisibleDriver()) {
        std::cerr << "No display: SDL offers only its " << SDL_GetCurrentVideoDriver()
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
