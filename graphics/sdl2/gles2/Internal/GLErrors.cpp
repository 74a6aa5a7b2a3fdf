/*
 * Empties the GL error queue, printing each pending code after the caller's site text, and returns
 * how many there were.
 */
#include "graphics/sdl2/gles2/Internal/GLErrors.h"

#include <GLES2/gl2.h>

#include <iostream>

namespace Graphics::SDL2::GLES2::Internal {

int reportGLErrors(const char *siteText) {
    int count = 0;
    for(GLenum code = glGetError(); code != GL_NO_ERROR; code = glGetError()) {
        std::cout << siteText << std::hex << code << std::dec << "\n";
        count++;
    }
    return count;
}

}
