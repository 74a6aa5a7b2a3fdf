#include "graphics/sdl2/gles2/Internal/FontSystem.h"

namespace Graphics::SDL2::GLES2::Internal {
}
