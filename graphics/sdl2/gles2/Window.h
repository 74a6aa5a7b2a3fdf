#ifndef GRAPHICS_SDL2_GLES2_WINDOW_H
#define GRAPHICS_SDL2_GLES2_WINDOW_H

#include "graphics/sdl2/Window.h"

namespace Graphics::SDL2::GLES2 {

// The SDL window of the OpenGL ES 2 back end: attach() creates it with an
// OpenGL 2.0 context, prints the GL version and, once per process, the
// extension report, and binds the window to its environment.
class Window : public SDL2::Window {
public:
    // Titled "WINDOW TITLE NOT SET", at (0, 0), 320 by 200, without border.
    explicit Window(Environment &environment);
    // Deletes the GL context before the SDL window goes.
    ~Window() override;

    // DONE; REFUSED, creating nothing, when the environment already has a
    // window; ATTACH_NO_SDL_WINDOW or ATTACH_NO_GL_CONTEXT after printing
    // SDL's error text.
    int attach() override;

private:
    // Creates the SDL window, again with plain attributes when the first try
    // gives no 2.0 context; DONE or ATTACH_NO_SDL_WINDOW.
    int openSDLWindow();
    SDL_Window *createSDLWindow() const;
    bool hasVersion2Context() const;
    int createContext();
    void printExtensionReport() const;

    SDL_GLContext context = nullptr;
};

}

#endif // GRAPHICS_SDL2_GLES2_WINDOW_H
