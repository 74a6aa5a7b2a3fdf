/*
 * Draws jointed models on top of the rigid renderer. inputModel first lets the base class make the
 * mesh, then flattens the builder's joint transforms into one SkeletalAnimation per model type and
 * gives its frame count to the mesh. At draw time only types with an animation are drawn, and
 * bonesAt picks the matrices of the instance's frame for the Bone uniform.
 */
#include "graphics/sdl2/gles2/Internal/SkeletalModelDraw.h"

#include "utilities/ModelBuilder.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>

namespace Graphics::SDL2::GLES2::Internal {

namespace {

// The static text with the position moved by the vertex's joint. Joints
// past the twelve matrices are not moved rather than read outside the
// array; the weights are not used.
const char *const SKELETAL_VERTEX_TEXT =
    "attribute vec4 POSITION;\n"
    "attribute vec3 NORMAL;\n"
    "attribute vec2 TEXCOORD_0;\n"
    "attribute float _Specular;\n"
    "attribute vec4 JOINTS_0;\n"
    "attribute vec3 WEIGHTS_0;\n"
    "uniform mat4 ModelViewInv;\n"
    "uniform mat4 ModelView;\n"
    "uniform mat4 Transform;\n"
    "uniform vec2 TextureTranslation;\n"
    "uniform mat4 Bone[12];\n"
    "varying vec3 world_reflection;\n"
    "varying float specular;\n"
    "varying vec2 texture_coord_1;\n"
    "void main() {\n"
    "    int joint = int(JOINTS_0.x);\n"
    "    vec4 current_position = POSITION;\n"
    "    if (joint < 12)\n"
    "        current_position = Bone[joint] * POSITION;\n"
    "    vec3 eye_position = (ModelView * current_position).xyz;\n"
    "    vec3 eye_normal = normalize((ModelView * vec4(NORMAL, 0.0)).xyz);\n"
    "    vec3 eye_reflection = reflect(eye_position, eye_normal);\n"
    "    world_reflection = normalize((ModelViewInv * vec4(eye_reflection, 0.0)).xyz) * 0.5 + vec3(0.5, 0.5, 0.5);\n"
    "    texture_coord_1 = TEXCOORD_0 + TextureTranslation;\n"
    "    specular = _Specular;\n"
    "    gl_Position = Transform * vec4(current_position.xyz, 1.0);\n"
    "}\n";

// The fallback for times outside the animation: every vertex keeps its model position.
std::array<glm::mat4, SkeletalModelDraw::MAX_BONES> identityBones() {
    std::array<glm::mat4, SkeletalModelDraw::MAX_BONES> bones;
    bones.fill(glm::mat4(1.0f));
    return bones;
}

}

void SkeletalModelDraw::setupProgram() {
    compileWithVertexText(SKELETAL_VERTEX_TEXT);
    boneUniform = glGetUniformLocation(program.getID(), "Bone");
}

void SkeletalModelDraw::setNumModelTypes(std::size_t count) {
    // The animation table keeps one slot per model type, and every new slot starts empty.
    StaticModelDraw::setNumModelTypes(count);
    animations.resize(count);
}

int SkeletalModelDraw::inputModel(
    const Utilities::ModelBuilder *builder, int modelType, const std::map<uint32_t, Texture2D *> &textures) {
    const int result = StaticModelDraw::inputModel(builder, modelType, textures);
    // A failed input, or a builder without joints, leaves the animation slot null, so draw skips
    // that type here.
    if(result != DONE || builder->getJoints().empty())
        return result;
    std::unique_ptr<SkeletalAnimation> &slot = animations.at(static_cast<std::size_t>(modelType));
    slot = buildAnimation(*builder);
    // The mesh is not null: the base inputModel has just filled this slot and returned DONE.
    editModel(static_cast<uint32_t>(modelType))->setFrameCount(slot->getFrameCount());
    return result;
}

// Every joint's model-space transform at every frame, from the builder:
// one place multiplies out the joint chain, so the bones drawn are the very
// matrices of the builder's bind pose and exported inverse bind matrices.
std::unique_ptr<SkeletalModelDraw::SkeletalAnimation> SkeletalModelDraw::buildAnimation(const Utilities::ModelBuilder &builder) {
    const auto &joints = builder.getJoints();
    // joints is not empty here, because inputModel checks that first; the frame count is taken
    // from the first joint alone.
    const uint32_t frameCount = static_cast<uint32_t>(joints.front().positions.size());
    const auto boneCount = static_cast<uint32_t>(std::min<std::size_t>(builder.getJointCount(), joints.size()));
    auto animation = std::make_unique<SkeletalAnimation>();
    animation->boneCount = static_cast<int32_t>(boneCount);
    // With 3 bones and 4 frames, 12 matrices are stored; joint 1 of frame 2 sits at index 2 × 3 +
    // 1 = 7.
    animation->frames.reserve(static_cast<std::size_t>(frameCount) * boneCount);
    for(uint32_t frame = 0; frame < frameCount; frame++) {
        for(uint32_t joint = 0; joint < boneCount; joint++)
            animation->frames.push_back(builder.getJointFrame(frame, joint));
    }
    return animation;
}

const glm::mat4 *SkeletalModelDraw::bonesAt(const SkeletalAnimation &animation, float time, int &count) {
    static const std::array<glm::mat4, MAX_BONES> identity = identityBones();
    // Written so that a negative or NaN time also finds no frame.
    if(!(time >= 0.0f) || !(time < static_cast<float>(animation.getFrameCount()))) {
        count = MAX_BONES;
        return identity.data();
    }
    // Truncation picks the frame: a time of 2.7 shows frame 2.
    const auto frame = static_cast<std::size_t>(time);
    // With 20 bones only the first 12 matrices are uploaded, but the frame stride still uses all
    // 20.
    count = std::min(animation.boneCount, MAX_BONES);
    return &animation.frames[frame * static_cast<std::size_t>(animation.boneCount)];
}

bool SkeletalModelDraw::drawsModelType(uint32_t modelType) const {
    return animations.at(modelType) != nullptr;
}

void SkeletalModelDraw::drawInstance(
    const Mesh &mesh, const ModelInstance &instance, uint32_t modelType, const Graphics::Camera &camera) const {
    uploadMatrices(instance, camera);
    int count = 0;
    // drawsModelType has already passed for this type in draw, so the animation is not null.
    const glm::mat4 *bones = bonesAt(*animations[modelType], instance.time, count);
    // The count matrices are contiguous in the std::array or the frames vector, so one call
    // uploads them all from the first one.
    glUniformMatrix4fv(boneUniform, count, GL_FALSE, glm::value_ptr(*bones));
    mesh.bindArray();
    mesh.noPreBindDraw(textureUniform);
    mesh.unbindArray();
}

}
