#ifndef APPS_COMMON_GRAPHICS_SESSION_H
#define APPS_COMMON_GRAPHICS_SESSION_H

#include <memory>
#include <string>

namespace Graphics {
class Camera;
class Environment;
class Text2DBuffer;
class Window;
}

namespace Apps::Common {

// SDL video and the graphics environment with the viewer's window. The
// environment goes first, with its window and camera; SDL quits after it,
// and only when it was started.
class GraphicsSession {
public:
    GraphicsSession() = default;
    GraphicsSession(const GraphicsSession &) = delete;
    GraphicsSession &operator=(const GraphicsSession &) = delete;
    ~GraphicsSession();

    // Starts SDL's video subsystem; its result is not used.
    void startVideo();

    // Creates the environment and its window with the title and size, and
    // attaches the window, which makes the SDL window and the GL context.
    // The window's attach result: Graphics::Window::DONE when the
    // environment owns the window. When no driver was chosen and SDL found
    // only one that shows nothing (offscreen, dummy), it makes nothing, says
    // so in one line on standard error and gives ATTACH_NO_SDL_WINDOW.
    int openWindow(const std::string &title, int width, int height);

    // Whether driver, the video driver SDL started, is one that shows no
    // window (offscreen, dummy, evdev) and SDL fell back to it: chosenDriver,
    // SDL_VIDEODRIVER's value, is null or empty. False for a null driver
    // (SDL video did not start).
    static bool isInvisibleFallback(const char *driver, const char *chosenDriver);

    // A camera over the whole window, owned by it, listing overlay: the 2D
    // projection counts pixels from the top-left corner, x to the right and
    // y downwards; the 3D one has a field of view of 45 degrees and planes
    // at 0.1 and farPlane. Only after openWindow returned DONE.
    Graphics::Camera &addCamera(Graphics::Text2DBuffer &overlay, float farPlane);

    Graphics::Environment &environment() const { return *graphics; }
    // Only after openWindow returned DONE.
    Graphics::Window &window() const;

private:
    bool started = false;
    std::unique_ptr<Graphics::Environment> graphics;
    int width = 0;
    int height = 0;
};

}

#endif // APPS_COMMON_GRAPHICS_SESSION_H
