#ifndef GRAPHICS_SDL2_GLES2_INTERNAL_SKELETAL_MODEL_DRAW_H
#define GRAPHICS_SDL2_GLES2_INTERNAL_SKELETAL_MODEL_DRAW_H

#include "graphics/sdl2/gles2/Internal/StaticModelDraw.h"

#include <glm/mat4x4.hpp>

#include <memory>
#include <vector>

namespace Graphics::SDL2::GLES2::Internal {

// Draws models with joints. Every vertex follows one joint (the first
// entry of JOINTS_0); each instance shows the animation frame its time
// truncates to, through the Bone matrices of that frame.
class SkeletalModelDraw : public StaticModelDraw {
public:
    // The joint transforms of a model, frame after frame: the matrix of
    // joint j in frame f is frames[f × boneCount + j].
    struct SkeletalAnimation {
        int32_t boneCount;
        std::vector<glm::mat4> frames;

        uint32_t getFrameCount() const {
            return boneCount > 0 ? static_cast<uint32_t>(frames.size() / static_cast<std::size_t>(boneCount)) : 0;
        }
    };

    // The bone matrices the skeletal vertex text holds; vertices of later
    // joints stay where the model puts them.
    static constexpr int MAX_BONES = 12;

    SkeletalModelDraw() = default;

    // Compiles the skeletal vertex text and looks up Bone.
    void setupProgram() override;
    // Sizes the animation table along with the model table.
    void setNumModelTypes(std::size_t count) override;
    // As for rigid models; a builder with joints that got a mesh also gets
    // its animation: every joint's model-space transform at every frame of
    // its first joint, which become the mesh's frame count.
    int inputModel(
        const Utilities::ModelBuilder *builder, int modelType, const std::map<uint32_t, Texture2D *> &textures) override;

    // Null for a type without joints; std::out_of_range past the table.
    const SkeletalAnimation *getAnimation(uint32_t modelType) const { return animations.at(modelType).get(); }

    // The matrices to upload for an instance at that time, and how many:
    // the frame the time truncates to, at most MAX_BONES of them; identity
    // matrices when the animation has no such frame.
    static const glm::mat4 *bonesAt(const SkeletalAnimation &animation, float time, int &count);

protected:
    bool drawsModelType(uint32_t modelType) const override;
    void drawInstance(
        const Mesh &mesh, const ModelInstance &instance, uint32_t modelType, const Graphics::Camera &camera) const override;

private:
    static std::unique_ptr<SkeletalAnimation> buildAnimation(const Utilities::ModelBuilder &builder);

    GLint boneUniform = -1;
    std::vector<std::unique_ptr<SkeletalAnimation>> animations;
};

}

#endif // GRAPHICS_SDL2_GLES2_INTERNAL_SKELETAL_MODEL_DRAW_H
