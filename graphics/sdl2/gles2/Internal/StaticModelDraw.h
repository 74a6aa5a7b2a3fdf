#ifndef GRAPHICS_SDL2_GLES2_INTERNAL_STATIC_MODEL_DRAW_H
#define GRAPHICS_SDL2_GLES2_INTERNAL_STATIC_MODEL_DRAW_H

#include "graphics/ModelInstance.h"
#include "graphics/sdl2/gles2/Internal/Mesh.h"
#include "graphics/sdl2/gles2/Internal/Program.h"
#include "graphics/sdl2/gles2/Internal/Shader.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Utilities {
class ModelBuilder;
}

namespace Graphics {
class Camera;
}

namespace Graphics::SDL2::GLES2::Internal {

class Texture2D;

// Draws rigid models: one mesh per model type (the model's index among the
// mission's models) and the registered instances of each type, grouped in
// model arrays kept sorted by type so that a mesh is looked up once for all
// its instances. The morph and skeletal renderers build on it.
class StaticModelDraw {
public:
    // The instances registered for one model type. Slots from liveCount on
    // are stale (left by deleted instances) until prune().
    struct ModelArray {
        uint32_t modelType;
        uint32_t liveCount;
        std::vector<ModelInstance *> instances;
    };

    // Results of compilieProgram.
    static constexpr int PROGRAM_LINKED = 1;
    static constexpr int PROGRAM_NOT_SET = 0;
    static constexpr int PROGRAM_LINK_FAILED = -1;
    // Results of inputModel and attachInstance.
    static constexpr int DONE = 1;
    static constexpr int NO_VERTICES = -1;
    static constexpr int TYPE_OUT_OF_RANGE = -1;

    StaticModelDraw() = default;
    StaticModelDraw(const StaticModelDraw &) = delete;
    StaticModelDraw &operator=(const StaticModelDraw &) = delete;
    // Unregisters the instances still registered, so that deleting them later
    // touches nothing, then releases meshes, shaders and program.
    virtual ~StaticModelDraw();

    // Compiles this renderer's shader texts and links them (see compilieProgram).
    virtual void setupProgram();

    // Links the two shaders when they hold a vertex and a fragment shader and
    // looks up the uniforms. A failed link prints the program's and both
    // shaders' logs and leaves the uniforms unset.
    int compilieProgram();

    // The reflection map bound on unit 1; not owned. Null, or a texture not
    // yet created, leaves unit 1 without a texture, so shiny faces add nothing.
    void setShineTexture(const Texture2D *texture) { shineTexture = texture; }

    // Sizes the model table; new slots hold no mesh.
    virtual void setNumModelTypes(std::size_t count);
    std::size_t getNumModelTypes() const { return models.size(); }

    // Makes the mesh of modelType from the builder: DONE, or NO_VERTICES for
    // a null builder or one without vertices (the slot stays empty). Throws
    // std::out_of_range for a type past the table.
    virtual int inputModel(
        const Utilities::ModelBuilder *builder, int modelType, const std::map<uint32_t, Texture2D *> &textures);

    // True when modelType has a slot and a mesh in it.
    bool hasModel(uint32_t modelType) const { return modelType < models.size() && models[modelType] != nullptr; }
    // The mesh of modelType, null for an empty slot; std::out_of_range past the table.
    const Mesh *getModel(uint32_t modelType) const { return models.at(modelType).get(); }

    // Registers the instance in the model array of its type (made when
    // missing): DONE, or TYPE_OUT_OF_RANGE for a type past the table, which
    // changes nothing. An instance registered elsewhere moves here.
    int attachInstance(uint32_t modelType, ModelInstance &instance);
    // Takes the instance out of its model array: the last live instance
    // moves into its slot. Nothing for an unregistered instance.
    static void detachInstance(ModelInstance &instance);

    // Drops the stale slots after the live instances of every model array.
    void prune();

    // Advances the clock of every live instance whose mesh animates, at ten
    // frames a second, wrapping at the mesh's frame count (a morph mesh
    // counts its base frame too). Throws std::out_of_range for a model array
    // past the table.
    void advanceTime(float seconds);

    // Draws every live instance for the camera. Throws std::out_of_range for
    // a model array past the table.
    void draw(const Graphics::Camera &camera) const;

    const std::vector<std::unique_ptr<ModelArray>> &getModelArrays() const { return modelArrays; }
    const Program &getProgram() const { return program; }

protected:
    // Compiles the vertex text with the model fragment text and links them.
    int compileWithVertexText(const char *vertexText);

    // Whether the arrays of that type are drawn at all.
    virtual bool drawsModelType(uint32_t modelType) const;
    // Draws one instance of a mesh.
    virtual void drawInstance(
        const Mesh &mesh, const ModelInstance &instance, uint32_t modelType, const Graphics::Camera &camera) const;
    // The mesh of modelType, null for an empty slot; std::out_of_range past the table.
    Mesh *editModel(uint32_t modelType) { return models.at(modelType).get(); }
    // Uploads Transform, ModelView and ModelViewInv for the instance.
    void uploadMatrices(const ModelInstance &instance, const Graphics::Camera &camera) const;

    Program program;
    Shader vertexShader;
    Shader fragmentShader;
    GLint textureUniform = -1;
    GLint shineUniform = -1;
    GLint transformUniform = -1;
    GLint textureTranslationUniform = -1;
    GLint modelViewUniform = -1;
    GLint modelViewInvUniform = -1;

private:
    void lookUpUniforms();
    void printLinkFailure() const;
    ModelArray &findOrAddModelArray(uint32_t modelType);

    std::vector<std::unique_ptr<Mesh>> models;
    const Texture2D *shineTexture = nullptr;
    std::vector<std::unique_ptr<ModelArray>> modelArrays;
};

}

namespace Graphics {

// An instance's registration, kept with the model arrays it points into.
struct ModelInstance::Place {
    SDL2::GLES2::Internal::StaticModelDraw::ModelArray *array;
    int32_t index;
};

}

#endif // GRAPHICS_SDL2_GLES2_INTERNAL_STATIC_MODEL_DRAW_H
