#ifndef GRAPHICS_SDL2_GLES2_INTERNAL_STATIC_MODEL_DRAW_H
#define GRAPHICS_SDL2_GLES2_INTERNAL_STATIC_MODEL_DRAW_H

namespace Graphics {
class Camera;
}

namespace Graphics::SDL2::GLES2::Internal {

// FIXME: skeleton only; the renderer of rigid models is being built.
class StaticModelDraw {
public:
    StaticModelDraw() = default;
    StaticModelDraw(const StaticModelDraw &) = delete;
    StaticModelDraw &operator=(const StaticModelDraw &) = delete;
    virtual ~StaticModelDraw() = default;

    // Draws every registered instance for the camera.
    void draw(const Graphics::Camera &camera) const;
    // Advances the instances' animation clocks.
    void advanceTime(float seconds);
    // Drops the stale entries left by deleted instances.
    void prune();
};

}

#endif // GRAPHICS_SDL2_GLES2_INTERNAL_STATIC_MODEL_DRAW_H
