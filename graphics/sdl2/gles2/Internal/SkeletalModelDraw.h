#ifndef GRAPHICS_SDL2_GLES2_INTERNAL_SKELETAL_MODEL_DRAW_H
#define GRAPHICS_SDL2_GLES2_INTERNAL_SKELETAL_MODEL_DRAW_H

#include "graphics/sdl2/gles2/Internal/StaticModelDraw.h"

namespace Graphics::SDL2::GLES2::Internal {

// FIXME: skeleton only; the renderer of boned models is being built.
class SkeletalModelDraw : public StaticModelDraw {
public:
    SkeletalModelDraw() = default;
};

}

#endif // GRAPHICS_SDL2_GLES2_INTERNAL_SKELETAL_MODEL_DRAW_H
