#include "graphics/sdl2/gles2/Internal/StaticModelDraw.h"

#include "graphics/Camera.h"
#include "graphics/sdl2/gles2/Internal/Texture2D.h"
#include "utilities/ModelBuilder.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace Graphics::SDL2::GLES2::Internal {

namespace {

// Positions are lit by reflecting the eye ray about the normal; shiny faces
// (_Specular 1) look the reflection up in the shine texture.
const char *const STATIC_VERTEX_TEXT =
    "attribute vec4 POSITION;\n"
    "attribute vec3 NORMAL;\n"
    "attribute vec2 TEXCOORD_0;\n"
    "attribute float _Specular;\n"
    "uniform mat4 ModelViewInv;\n"
    "uniform mat4 ModelView;\n"
    "uniform mat4 Transform;\n"
    "uniform vec2 TextureTranslation;\n"
    "varying vec3 world_reflection;\n"
    "varying float specular;\n"
    "varying vec2 texture_coord_1;\n"
    "void main() {\n"
    "    vec3 eye_position = (ModelView * POSITION).xyz;\n"
    "    vec3 eye_normal = normalize((ModelView * vec4(NORMAL, 0.0)).xyz);\n"
    "    vec3 eye_reflection = reflect(eye_position, eye_normal);\n"
    "    world_reflection = normalize((ModelViewInv * vec4(eye_reflection, 0.0)).xyz) * 0.5 + vec3(0.5, 0.5, 0.5);\n"
    "    texture_coord_1 = TEXCOORD_0 + TextureTranslation;\n"
    "    specular = _Specular;\n"
    "    gl_Position = Transform * vec4(POSITION.xyz, 1.0);\n"
    "}\n";

// Near-black texels are holes. Texels with the alpha bit set draw half
// transparent, the others opaque.
const char *const MODEL_FRAGMENT_TEXT =
    "uniform sampler2D Texture;\n"
    "uniform sampler2D Shine;\n"
    "varying vec3 world_reflection;\n"
    "varying float specular;\n"
    "varying vec2 texture_coord_1;\n"
    "void main() {\n"
    "    const float CUTOFF = 0.015625;\n"
    "    vec4 color = texture2D(Texture, texture_coord_1);\n"
    "    if (color.r < CUTOFF && color.g < CUTOFF && color.b < CUTOFF)\n"
    "        discard;\n"
    "    float blending = color.a;\n"
    "    if (color.a > 0.0125)\n"
    "        color.a = 0.5;\n"
    "    else\n"
    "        color.a = 1.0;\n"
    "    if (specular > 0.5)\n"
    "        gl_FragColor = texture2D(Shine, world_reflection.xz) * blending + vec4(color.rgb, 1.0);\n"
    "    else\n"
    "        gl_FragColor = color;\n"
    "}\n";

// Ten animation frames a second.
constexpr float FRAMES_PER_SECOND = 10.0f;

bool sortModelArray(const StaticModelDraw::ModelArray *a, const StaticModelDraw::ModelArray *b) {
    return a->modelType < b->modelType;
}

// The frames a clock wraps at: a morph mesh shows its base frame and each
// morph frame, a boned one each animation frame; 0 for a mesh that does not animate.
double clockPeriod(const Mesh &mesh) {
    if(mesh.getMorphFrameCount() != 0)
        return static_cast<double>(mesh.getMorphFrameCount()) + 1.0;
    return static_cast<double>(mesh.getFrameCount());
}

}

StaticModelDraw::~StaticModelDraw() {
    for(const auto &array : modelArrays) {
        for(uint32_t slot = 0; slot < array->liveCount; slot++)
            array->instances[slot]->place.reset();
    }
}

void StaticModelDraw::setupProgram() {
    compileWithVertexText(STATIC_VERTEX_TEXT);
}

int StaticModelDraw::compileWithVertexText(const char *vertexText) {
    vertexShader.setShader(GL_VERTEX_SHADER, vertexText);
    fragmentShader.setShader(GL_FRAGMENT_SHADER, MODEL_FRAGMENT_TEXT);
    return compilieProgram();
}

int StaticModelDraw::compilieProgram() {
    if(vertexShader.getType() != GL_VERTEX_SHADER || fragmentShader.getType() != GL_FRAGMENT_SHADER)
        return PROGRAM_NOT_SET;
    if(!program.link(vertexShader, fragmentShader)) {
        printLinkFailure();
        return PROGRAM_LINK_FAILED;
    }
    lookUpUniforms();
    return PROGRAM_LINKED;
}

void StaticModelDraw::lookUpUniforms() {
    const GLuint id = program.getID();
    textureUniform = glGetUniformLocation(id, "Texture");
    shineUniform = glGetUniformLocation(id, "Shine");
    textureTranslationUniform = glGetUniformLocation(id, "TextureTranslation");
    transformUniform = glGetUniformLocation(id, "Transform");
    modelViewUniform = glGetUniformLocation(id, "ModelView");
    modelViewInvUniform = glGetUniformLocation(id, "ModelViewInv");
}

void StaticModelDraw::printLinkFailure() const {
    std::cout << "StaticModelDraw program has failed to compile\n"
              << program.getInfoLog() << "\n"
              << "Vertex shader log\n"
              << vertexShader.getInfoLog() << "\n"
              << "Fragment shader log\n"
              << fragmentShader.getInfoLog() << "\n";
}

void StaticModelDraw::setNumModelTypes(std::size_t count) {
    models.resize(count);
}

int StaticModelDraw::inputModel(
    const Utilities::ModelBuilder *builder, int modelType, const std::map<uint32_t, Texture2D *> &textures) {
    if(builder == nullptr || builder->getCurrentVertex() == 0)
        return NO_VERTICES;
    // A negative type turns into a huge index, which at() refuses like any other past the table.
    std::unique_ptr<Mesh> &slot = models.at(static_cast<std::size_t>(modelType));
    slot = std::make_unique<Mesh>(program);
    slot->setup(*builder, textures);
    return DONE;
}

int StaticModelDraw::attachInstance(uint32_t modelType, ModelInstance &instance) {
    if(modelType >= models.size())
        return TYPE_OUT_OF_RANGE;
    detachInstance(instance);
    ModelArray &array = findOrAddModelArray(modelType);
    // Stale slots are overwritten first, so that the list stays as long as prune() leaves it.
    if(array.liveCount < array.instances.size())
        array.instances[array.liveCount] = &instance;
    else
        array.instances.push_back(&instance);
    instance.place = std::make_unique<ModelInstance::Place>(ModelInstance::Place{&array, static_cast<int32_t>(array.liveCount)});
    array.liveCount++;
    return DONE;
}

StaticModelDraw::ModelArray &StaticModelDraw::findOrAddModelArray(uint32_t modelType) {
    const auto byType = [](const std::unique_ptr<ModelArray> &array, uint32_t type) { return array->modelType < type; };
    const auto found = std::lower_bound(modelArrays.begin(), modelArrays.end(), modelType, byType);
    if(found != modelArrays.end() && (*found)->modelType == modelType)
        return **found;
    modelArrays.push_back(std::make_unique<ModelArray>(ModelArray{modelType, 0, {}}));
    ModelArray &added = *modelArrays.back();
    std::sort(
        modelArrays.begin(), modelArrays.end(), [](const std::unique_ptr<ModelArray> &a, const std::unique_ptr<ModelArray> &b) {
            return sortModelArray(a.get(), b.get());
        });
    return added;
}

void StaticModelDraw::detachInstance(ModelInstance &instance) {
    if(instance.place == nullptr)
        return;
    ModelArray &array = *instance.place->array;
    const auto slot = static_cast<std::size_t>(instance.place->index);
    ModelInstance *last = array.instances[array.liveCount - 1];
    array.instances[slot] = last;
    array.liveCount--;
    last->place->index = static_cast<int32_t>(slot);
    instance.place.reset();
}

void StaticModelDraw::prune() {
    for(const auto &array : modelArrays)
        array->instances.resize(array->liveCount);
}

void StaticModelDraw::advanceTime(float seconds) {
    const float step = seconds * FRAMES_PER_SECOND;
    for(const auto &array : modelArrays) {
        if(array->liveCount == 0)
            continue;
        const Mesh *mesh = models.at(array->modelType).get();
        if(mesh == nullptr)
            continue;
        const double period = clockPeriod(*mesh);
        if(period == 0.0)
            continue;
        for(uint32_t slot = 0; slot < array->liveCount; slot++) {
            float &time = array->instances[slot]->time;
            time = static_cast<float>(std::fmod(static_cast<double>(time + step), period));
        }
    }
}

void StaticModelDraw::draw(const Graphics::Camera &camera) const {
    // A renderer without instances (every renderer in the map viewer) costs nothing.
    if(modelArrays.empty())
        return;
    glUseProgram(program.getID());
    // Shine samples unit 1 even without a shine texture: unit 1 then holds
    // none, which samples as black and adds nothing, where unit 0 would add
    // the face's own texture a second time.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shineTexture != nullptr ? shineTexture->getID() : 0);
    glUniform1i(shineUniform, 1);
    // Draw commands without a texture, and the passes after this one, use unit 0.
    glActiveTexture(GL_TEXTURE0);
    for(const auto &array : modelArrays) {
        // An array whose instances are all gone keeps its type, which may
        // be past a table set up again since.
        if(array->liveCount == 0)
            continue;
        const Mesh *mesh = models.at(array->modelType).get();
        if(mesh == nullptr || !drawsModelType(array->modelType))
            continue;
        // Only the live slots: a stale one may point at an instance already deleted.
        for(uint32_t slot = 0; slot < array->liveCount; slot++)
            drawInstance(*mesh, *array->instances[slot], array->modelType, camera);
    }
}

bool StaticModelDraw::drawsModelType(uint32_t) const {
    return true;
}

void StaticModelDraw::drawInstance(
    const Mesh &mesh, const ModelInstance &instance, uint32_t, const Graphics::Camera &camera) const {
    uploadMatrices(instance, camera);
    mesh.bindArray();
    mesh.noPreBindDraw(textureUniform);
    mesh.unbindArray();
}

void StaticModelDraw::uploadMatrices(const ModelInstance &instance, const Graphics::Camera &camera) const {
    const glm::mat4 model = glm::translate(glm::mat4(1.0f), instance.position) * glm::mat4_cast(instance.rotation);
    const glm::mat4 transform = camera.getProjectionView3D() * model;
    const glm::mat4 modelView = camera.getView3D() * model;
    const glm::mat4 modelViewInverse = glm::inverse(modelView);
    glUniformMatrix4fv(transformUniform, 1, GL_FALSE, glm::value_ptr(transform));
    glUniformMatrix4fv(modelViewUniform, 1, GL_FALSE, glm::value_ptr(modelView));
    glUniformMatrix4fv(modelViewInvUniform, 1, GL_FALSE, glm::value_ptr(modelViewInverse));
}

}
