/*
 * Opens an SDL window with a request for an OpenGL 2.0 context and attaches it to its environment.
 * attach runs the steps in a fixed order and stops at the first failure, returning that step's
 * code. It refuses when the environment already has a window, then opens the window (a second try
 * clears the profile mask) and creates and makes current the context. The extension report is
 * printed while no extensions are loaded. Only when every step has succeeded does the window
 * record itself as the environment's window.
 */
#include "graphics/sdl2/gles2/Window.h"

#include "graphics/Environment.h"
#include "graphics/sdl2/gles2/Internal/Extensions.h"
#include "graphics/sdl2/gles2/Internal/GLErrors.h"

#include <GLES2/gl2.h>

#include <iostream>

namespace Graphics::SDL2::GLES2 {

namespace {

void setContextAttributes() {
    // SDL reads these attributes when the window and context are created, so they must be set
    // before createSDLWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
}

// The second try also clears any profile left over from an earlier request.
void setFallbackContextAttributes() {
    setContextAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
}

}

Window::Window(Environment &environment) : SDL2::Window(environment) {}

Window::~Window() {
    if(context != nullptr)
        SDL_GL_DeleteContext(context);
}

SDL_Window *Window::createSDLWindow() const {
    const glm::u32vec2 position = getPosition();
    const glm::u32vec2 size = getDimensions();
    return SDL_CreateWindow(getWindowTitle().c_str(), static_cast<int>(position.x), static_cast<int>(position.y),
        static_cast<int>(size.x), static_cast<int>(size.y), SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
}

bool Window::hasVersion2Context() const {
    int major = 0;
    // major stays 0 if the query fails, and a failed query counts as having no 2.0 context.
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
    // A window that could not be created also sends openSDLWindow to its fallback.
    return sdlWindow != nullptr && major == 2;
}

int Window::createContext() {
    // The context is made for the window that openSDLWindow has just opened.
    context = SDL_GL_CreateContext(sdlWindow);
    Internal::reportGLErrors("GL_ERROR 351: 0x");
    if(context == nullptr) {
        std::cout << "SDL_GL_CreateContext ERROR: " << SDL_GetError() << "\n";
        return ATTACH_NO_GL_CONTEXT;
    }
    // The context must be current before the glGetString calls below.
    SDL_GL_MakeCurrent(sdlWindow, context);
    // An interval of 0 asks SDL for buffer swaps without waiting for vertical sync.
    SDL_GL_SetSwapInterval(0);
    // A null string must not reach the stream.
    const auto version = reinterpret_cast<const char *>(glGetString(GL_VERSION));
    std::cout << "OpenGL version is " << (version != nullptr ? version : "") << "\n";
    Internal::reportGLErrors("GL_ERROR 363: 0x");
    return DONE;
}

void Window::printExtensionReport() const {
    Internal::reportGLErrors("GL_ERROR 371: 0x");
    const int loaded = Internal::Extensions::loadAllExtensions();
    const auto text = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));

    std::cout << "Number of Extensions is " << loaded << "\n";
    std::cout << "The available ones are \n";
    if(text != nullptr)
        std::cout << text << "\n";
    else
        std::cout << "There are no extensions as glGetString( GL_EXTENSIONS ) is nullptr\n";
    std::cout << "\n";
    std::cout << "Which is " << Internal::Extensions::countNames(text) << "\n";
    // Prints 1 or 0 after the "0x" prefix.
    std::cout << "Vertex binding is 0x" << (Internal::Extensions::getVertexArrayObjectBits() != 0 ? 1 : 0) << "\n";
}

int Window::openSDLWindow() {
    // A window left by an earlier attach that failed for want of a context
    // would otherwise be lost when the new one is made.
    if(sdlWindow != nullptr)
        SDL_DestroyWindow(sdlWindow);

    setContextAttributes();
    sdlWindow = createSDLWindow();
    // The first window is kept as soon as it reports a 2.0 context.
    if(hasVersion2Context())
        return DONE;

    std::cout << "Failed to allocate OpenGLES context. Using normal context.\n";
    if(sdlWindow != nullptr)
        SDL_DestroyWindow(sdlWindow);
    setFallbackContextAttributes();
    sdlWindow = createSDLWindow();
    if(sdlWindow == nullptr) {
        std::cout << "SDL_CreateWindow ERROR: " << SDL_GetError() << "\n";
        return ATTACH_NO_SDL_WINDOW;
    }
    // The fallback window is accepted without checking its version.
    return DONE;
}

int Window::attach() {
    // The environment already has a window, so nothing is opened and nothing changes.
    if(environment->window != nullptr)
        return REFUSED;

    const int windowResult = openSDLWindow();
    if(windowResult != DONE)
        return windowResult;
    const int contextResult = createContext();
    // The window opened above stays open; a later attach destroys it before opening a new one.
    if(contextResult != DONE)
        return contextResult;

    // The report calls loadAllExtensions itself, so it is only reached while Extensions reports
    // nothing loaded.
    if(!Internal::Extensions::isLoaded())
        printExtensionReport();

    // The environment is set only after every earlier step has returned DONE.
    environment->window = this;
    return DONE;
}

}
