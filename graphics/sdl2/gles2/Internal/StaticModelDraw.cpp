#include "graphics/sdl2/gles2/Internal/StaticModelDraw.h"

namespace Graphics::SDL2::GLES2::Internal {

void StaticModelDraw::draw(const Graphics::Camera &) const {}

void StaticModelDraw::advanceTime(float) {}

void StaticModelDraw::prune() {}

}
