#include "graphics/sdl2/gles2/Internal/MorphModelDraw.h"

#include <algorithm>

namespace Graphics::SDL2::GLES2::Internal {

namespace {

// The static text with the morph changes added to the position and normal.
// POSITION_Next and NORMAL_Next are never fed (SampleNext stays 0). The
// changes carry no w, so the current position keeps w at 1.
const char *const MORPH_VERTEX_TEXT =
    "attribute vec4 POSITION;\n"
    "attribute vec3 NORMAL;\n"
    "attribute vec2 TEXCOORD_0;\n"
    "attribute float _Specular;\n"
    "attribute vec4 POSITION_Next;\n"
    "attribute vec3 NORMAL_Next;\n"
    "attribute vec4 POSITION_Last;\n"
    "attribute vec3 NORMAL_Last;\n"
    "uniform mat4 ModelViewInv;\n"
    "uniform mat4 ModelView;\n"
    "uniform mat4 Transform;\n"
    "uniform vec2 TextureTranslation;\n"
    "uniform float SampleNext;\n"
    "uniform float SampleLast;\n"
    "varying vec3 world_reflection;\n"
    "varying float specular;\n"
    "varying vec2 texture_coord_1;\n"
    "void main() {\n"
    "    vec4 current_position = vec4(POSITION.xyz + POSITION_Last.xyz * SampleLast + POSITION_Next.xyz * SampleNext, 1.0);\n"
    "    vec3 current_normal = NORMAL + NORMAL_Last * SampleLast + NORMAL_Next * SampleNext;\n"
    "    vec3 eye_position = (ModelView * current_position).xyz;\n"
    "    vec3 eye_normal = normalize((ModelView * vec4(current_normal, 0.0)).xyz);\n"
    "    vec3 eye_reflection = reflect(eye_position, eye_normal);\n"
    "    world_reflection = normalize((ModelViewInv * vec4(eye_reflection, 0.0)).xyz) * 0.5 + vec3(0.5, 0.5, 0.5);\n"
    "    texture_coord_1 = TEXCOORD_0 + TextureTranslation;\n"
    "    specular = _Specular;\n"
    "    gl_Position = Transform * current_position;\n"
    "}\n";

// A morph frame holds per vertex three floats of position change and three of normal change.
constexpr GLsizei MORPH_STRIDE = 24;
constexpr std::size_t MORPH_NORMAL_OFFSET = 12;

}

void MorphModelDraw::setupProgram() {
    compileWithVertexText(MORPH_VERTEX_TEXT);
    sampleNextUniform = glGetUniformLocation(program.getID(), "SampleNext");
    sampleLastUniform = glGetUniformLocation(program.getID(), "SampleLast");
    morphAttributes.addAttribute("POSITION_Last", 3, GL_FLOAT, GL_FALSE, MORPH_STRIDE, nullptr);
    morphAttributes.addAttribute(
        "NORMAL_Last", 3, GL_FLOAT, GL_FALSE, MORPH_STRIDE, reinterpret_cast<const void *>(MORPH_NORMAL_OFFSET));
    morphAttributes.allocate(program);
    morphAttributes.cullUnfound();
}

int MorphModelDraw::morphFrameAt(float time, uint32_t morphFrameCount) {
    // Written so that a NaN time also shows the base frame.
    if(!(time >= 1.0f) || morphFrameCount == 0)
        return -1;
    const float last = static_cast<float>(morphFrameCount - 1);
    return static_cast<int>(std::min(time - 1.0f, last));
}

// A mesh whose morph frames are too small for the layout above (or missing)
// gets no morph attributes, which would read past its buffer, and shows its base frame.
bool MorphModelDraw::fitsMorphLayout(const Mesh &mesh) {
    return mesh.getMorphFrameCount() != 0 &&
        mesh.getMorphFrameSize() >= static_cast<uint64_t>(mesh.getVertexCount()) * MORPH_STRIDE;
}

void MorphModelDraw::drawInstance(
    const Mesh &mesh, const ModelInstance &instance, uint32_t, const Graphics::Camera &camera) const {
    uploadMatrices(instance, camera);
    mesh.bindArray();
    const bool morphs = fitsMorphLayout(mesh);
    const int frame = morphs ? morphFrameAt(instance.time, mesh.getMorphFrameCount()) : -1;
    glUniform1f(sampleLastUniform, frame < 0 ? 0.0f : 1.0f);
    if(morphs)
        morphAttributes.bind(mesh.getBaseFrameSize() + static_cast<std::size_t>(std::max(frame, 0)) * mesh.getMorphFrameSize());
    mesh.noPreBindDraw(textureUniform);
    if(morphs)
        morphAttributes.unbind();
    mesh.unbindArray();
}

}
