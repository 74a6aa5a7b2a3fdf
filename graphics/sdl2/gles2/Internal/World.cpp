#include "graphics/sdl2/gles2/Internal/World.h"

namespace Graphics::SDL2::GLES2::Internal {

void World::draw(const Graphics::Camera &) const {}

void World::advanceTime(float) {}

}
