#ifndef GRAPHICS_SDL2_GLES2_INTERNAL_WORLD_H
#define GRAPHICS_SDL2_GLES2_INTERNAL_WORLD_H

namespace Graphics {
class Camera;
}

namespace Graphics::SDL2::GLES2::Internal {

// FIXME: skeleton only; the terrain world renderer is being built.
class World {
public:
    World() = default;
    World(const World &) = delete;
    World &operator=(const World &) = delete;
    virtual ~World() = default;

    // Draws every placed copy of every section that is not blinked out.
    void draw(const Graphics::Camera &camera) const;
    // Advances the blink timers.
    void advanceTime(float seconds);
};

}

#endif // GRAPHICS_SDL2_GLES2_INTERNAL_WORLD_H
