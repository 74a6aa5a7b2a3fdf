#include "graphics/sdl2/gles2/Internal/MorphModelDraw.h"

namespace Graphics::SDL2::GLES2::Internal {
}
