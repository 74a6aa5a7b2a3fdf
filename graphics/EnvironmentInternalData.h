#ifndef GRAPHICS_ENVIRONMENT_INTERNAL_DATA_H
#define GRAPHICS_ENVIRONMENT_INTERNAL_DATA_H

#include "graphics/sdl2/gles2/Internal/MorphModelDraw.h"
#include "graphics/sdl2/gles2/Internal/SkeletalModelDraw.h"
#include "graphics/sdl2/gles2/Internal/StaticModelDraw.h"
#include "graphics/sdl2/gles2/Internal/Texture2D.h"
#include "graphics/sdl2/gles2/Internal/World.h"

#include <cstdint>
#include <map>

namespace Graphics {

// The GL objects of an environment. Members are destroyed in reverse order:
// the renderers first, then the shine texture, then the texture map (whose
// textures the environment deletes itself, before the world).
class EnvironmentInternalData {
public:
    // Mission textures by resource id, owned. Meshes keep pointers to them,
    // so an entry's texture lives as long as the environment.
    std::map<uint32_t, SDL2::GLES2::Internal::Texture2D *> textures;
    // The reflection map of shiny model faces, bound on unit 1 by the model renderers.
    SDL2::GLES2::Internal::Texture2D shineTexture;
    bool hasShineTexture = false;
    // Owned; null until setMap.
    SDL2::GLES2::Internal::World *world = nullptr;
    SDL2::GLES2::Internal::StaticModelDraw staticModelDraw;
    SDL2::GLES2::Internal::MorphModelDraw morphModelDraw;
    SDL2::GLES2::Internal::SkeletalModelDraw skeletalModelDraw;
};

}

#endif // GRAPHICS_ENVIRONMENT_INTERNAL_DATA_H
