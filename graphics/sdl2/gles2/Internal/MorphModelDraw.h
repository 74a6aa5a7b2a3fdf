#ifndef GRAPHICS_SDL2_GLES2_INTERNAL_MORPH_MODEL_DRAW_H
#define GRAPHICS_SDL2_GLES2_INTERNAL_MORPH_MODEL_DRAW_H

#include "graphics/sdl2/gles2/Internal/StaticModelDraw.h"
#include "graphics/sdl2/gles2/Internal/VertexAttributeArray.h"

namespace Graphics::SDL2::GLES2::Internal {

// Draws models with morph frames. Each instance shows its base frame while
// its time is below 1, and the base plus the change of morph frame k while
// it is in [k + 1, k + 2); the frame's changes are read from the mesh's own
// buffer through the attributes POSITION_Last and NORMAL_Last.
class MorphModelDraw : public StaticModelDraw {
public:
    MorphModelDraw() = default;

    // Compiles the morph vertex text, looks up SampleNext and SampleLast and
    // lays out the morph attributes: per vertex three floats of position
    // change, then three of normal change.
    void setupProgram() override;

    const VertexAttributeArray &getMorphAttributes() const { return morphAttributes; }

    // The morph frame an instance at that time shows, or -1 for the base
    // frame; past the last morph frame (a clock set by hand) it stays at the last.
    static int morphFrameAt(float time, uint32_t morphFrameCount);

protected:
    void drawInstance(
        const Mesh &mesh, const ModelInstance &instance, uint32_t modelType, const Graphics::Camera &camera) const override;

private:
    static bool fitsMorphLayout(const Mesh &mesh);

    VertexAttributeArray morphAttributes;
    GLint sampleNextUniform = -1;
    GLint sampleLastUniform = -1;
};

}

#endif // GRAPHICS_SDL2_GLES2_INTERNAL_MORPH_MODEL_DRAW_H
