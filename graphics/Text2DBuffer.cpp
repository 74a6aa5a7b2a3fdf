/*
 * Makes text buffers only for environments of this back end, and replaces the environment's font
 * system, whose private pointer this class may set.
 */
#include "graphics/Text2DBuffer.h"

#include "graphics/Environment.h"
#include "graphics/sdl2/gles2/Internal/FontSystem.h"
#include "graphics/sdl2/gles2/Text2DBuffer.h"

namespace Graphics {

Text2DBuffer *Text2DBuffer::alloc(Environment &environment) {
    if(environment.getEnvironmentIdentifier() != Environment::IDENTIFIER)
        return nullptr;
    return new SDL2::GLES2::Text2DBuffer(environment);
}

int Text2DBuffer::loadFonts(Environment &environment, const std::vector<Data::Mission::FontResource *> &fonts) {
    // The old font system is deleted first, so an empty list leaves the environment with none; the
    // count returned is the list's size.
    delete environment.fontSystem;
    environment.fontSystem = nullptr;
    if(fonts.empty())
        return 0;
    environment.fontSystem = new SDL2::GLES2::Internal::FontSystem(fonts);
    return static_cast<int>(fonts.size());
}

}
