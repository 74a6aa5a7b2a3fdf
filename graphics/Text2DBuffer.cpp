#include "graphics/Text2DBuffer.h"

#include "graphics/Environment.h"
#include "graphics/sdl2/gles2/Text2DBuffer.h"

namespace Graphics {

Text2DBuffer *Text2DBuffer::alloc(Environment &environment) {
    if (environment.getEnvironmentIdentifier() != Environment::IDENTIFIER)
        return nullptr;
    return new SDL2::GLES2::Text2DBuffer(environment);
}

// FIXME: skeleton only; the font system is being built.
int Text2DBuffer::loadFonts(Environment &, const std::vector<Data::Mission::FontResource *> &) { return 0; }

}
