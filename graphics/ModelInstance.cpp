/*
 * Instances are built with default members, and each one takes itself out of its renderer's
 * registry when deleted.
 */
#include "graphics/ModelInstance.h"

#include "graphics/sdl2/gles2/Internal/StaticModelDraw.h"

namespace Graphics {

ModelInstance::ModelInstance() = default;

ModelInstance::~ModelInstance() {
    SDL2::GLES2::Internal::StaticModelDraw::detachInstance(*this);
}

}
