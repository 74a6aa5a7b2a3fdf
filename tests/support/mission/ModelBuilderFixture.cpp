/*
 * Builds small ModelBuilder models for the glTF writer's tests and writes them out for checking.
 * Each maker follows the same order of calls: add the vertex components, mark any morphed ones,
 * call setupVertexComponents with the morph frame count, set a material, add vertices with their
 * morph data, then finish. The skinned model sets up its joints, their frames and the bind frame
 * only after finish. Component indexes 0, 1 and 2 are position, normal and texture coordinate in
 * the order addStaticComponents adds them, and 3 and 4 are the joints and weights that
 * makeSkinnedModel adds after them.
 */
#include "ModelBuilderFixture.h"

#include "tests/support/files/ExportComparison.h"
#include "tests/support/files/GltfValidator.h"
#include "tests/support/files/ScratchFolder.h"
#include "utilities/DataTypes/Vec2UByteType.h"
#include "utilities/DataTypes/Vec4UByteType.h"
#include "utilities/GltfWriter.h"

#include <gtest/gtest.h>

namespace Support {

using Utilities::ModelBuilder;
using namespace Utilities::DataTypes;

void addStaticComponents(ModelBuilder &model) {
    model.addVertexComponent(ModelBuilder::POSITION_COMPONENT_NAME, FLOAT, VEC3, false);
    model.addVertexComponent(ModelBuilder::NORMAL_COMPONENT_NAME, FLOAT, VEC3, false);
    model.addVertexComponent(ModelBuilder::TEX_COORD_0_COMPONENT_NAME, UNSIGNED_BYTE, VEC2, true);
}

void addStaticVertex(ModelBuilder &model, const Vec3Type &position, uint8_t u) {
    // A failed ASSERT_TRUE returns from this helper only, not from the test, so the vertex's data
    // is skipped and the caller goes on.
    ASSERT_TRUE(model.startVertex());
    model.setVertexData(0, position);
    model.setVertexData(1, Vec3Type(0, 1, 0));
    // For u = 128 the coordinate is (128, 127).
    model.setVertexData(2, Vec2UByteType(u, 255 - u));
}

void addTriangle(ModelBuilder &model, float x) {
    // Triangle t of makeStaticModel starts at x = t, so the triangles lie side by side, for
    // example x 2 to 3 for t = 2.
    addStaticVertex(model, Vec3Type(x, 0, 0), 0);
    addStaticVertex(model, Vec3Type(x + 1, 0, 0), 128);
    addStaticVertex(model, Vec3Type(x, 0, 1), 255);
}

std::unique_ptr<ModelBuilder> makeStaticModel(const std::string &texture, uint32_t id, uint32_t triangles) {
    auto model = std::make_unique<ModelBuilder>();
    addStaticComponents(*model);
    model->setupVertexComponents();
    model->setMaterial(texture, id);
    for(uint32_t t = 0; t < triangles; t++)
        addTriangle(*model, static_cast<float>(t));
    model->finish();
    return model;
}

std::unique_ptr<ModelBuilder> makeMorphModel() {
    auto model = std::make_unique<ModelBuilder>();
    addStaticComponents(*model);
    // Position and normal are morphed, with two frames.
    model->setVertexComponentMorph(0);
    model->setVertexComponentMorph(1);
    model->setupVertexComponents(2);
    for(int m = 0; m < 2; m++) {
        // The second material names no texture, so writeAndValidate writes no image for it.
        model->setMaterial(m == 0 ? "morph.png" : "", m);
        for(int v = 0; v < 3; v++) {
            // Vertex v is (0, m, 0), (1, m, 0) or (0, m, 1), so the second material's triangle
            // lies one unit above the first.
            const Vec3Type position(static_cast<float>(v == 1), static_cast<float>(m), static_cast<float>(v == 2));
            addStaticVertex(*model, position);
            for(uint32_t f = 0; f < 2; f++) {
                // For frame 1, vertex 2 of material 1 rises by 0.5 * 2 + 2 = 3, from (0, 1, 1) to
                // (0, 4, 1).
                const float lift = 0.5f * (f + 1) + v;
                model->addMorphVertexData(0, f, position, Vec3Type(position.x, position.y + lift, position.z));
                model->addMorphVertexData(1, f, Vec3Type(0, 1, 0), Vec3Type(0, 1, 0));
            }
        }
    }
    model->finish();
    return model;
}

std::unique_ptr<ModelBuilder> makeSkinnedModel(uint32_t morphFrames) {
    auto model = std::make_unique<ModelBuilder>();
    addStaticComponents(*model);
    model->addVertexComponent(ModelBuilder::JOINTS_INDEX_0_COMPONENT_NAME, UNSIGNED_BYTE, VEC4, false);
    model->addVertexComponent(ModelBuilder::WEIGHTS_INDEX_0_COMPONENT_NAME, UNSIGNED_BYTE, VEC4, true);
    if(morphFrames > 0)
        model->setVertexComponentMorph(0);
    model->setupVertexComponents(morphFrames);
    model->setMaterial("skin.png", 5);
    for(uint8_t v = 0; v < 6; v++) {
        // Vertex 4 is (1, 1, 0): vertices 0 to 2 form a triangle at y 0, vertices 3 to 5 one at y
        // 1.
        const Vec3Type position(static_cast<float>(v % 3 == 1), static_cast<float>(v / 3), static_cast<float>(v % 3 == 2));
        addStaticVertex(*model, position);
        // Vertices 0 and 1 go to joint 0, 2 and 3 to joint 1, 4 and 5 to joint 2, each with full
        // weight 255 on that one joint.
        model->setVertexData(3, Vec4UByteType(v / 2, 0, 0, 0));
        model->setVertexData(4, Vec4UByteType(255, 0, 0, 0));
        for(uint32_t f = 0; f < morphFrames; f++)
            model->addMorphVertexData(0, f, position, Vec3Type(position.x, position.y, position.z + f + 1));
    }
    model->finish();
    model->allocateJoints(3, 3);
    model->setJointParent(1, 0);
    for(uint32_t f = 0; f < 3; f++) {
        model->setJointFrame(f, 0, glm::vec3(0, f, 0), skinnedTurn(f));
        model->setJointFrame(f, 1, glm::vec3(1, 0, 0), glm::quat(0, 0, 0, 0));
        model->setJointFrame(f, 2, glm::vec3(0, 0, 2), skinnedTurn(f));
    }
    model->setBindFrame(0);
    return model;
}

glm::quat skinnedTurn(uint32_t frame) {
    // Frame 2 gives 60 degrees and frame 0 no turn.
    return glm::angleAxis(glm::radians(30.0f * frame), glm::vec3(0, 1, 0));
}

WrittenModel writeAndValidate(
    const ModelBuilder &model, const ScratchFolder &folder, const std::string &name, const std::string &title) {
    const std::string path = folder.file(name);
    // EXPECT rather than ASSERT, so a failed write still runs the validation and readback below
    // for more messages.
    EXPECT_TRUE(Utilities::GltfWriter::write(model, path, title));
    for(const ModelBuilder::TextureMaterial &material : model.getMaterials()) {
        if(!material.textureName.empty())
            writeTinyPng(folder.file(material.textureName));
    }
    EXPECT_VALID_GLTF(path + ".gltf");
    // The writer takes the path without an extension and produces name.gltf and name.bin beside
    // each other.
    return {readJson(path + ".gltf"), folder.read(name + ".bin")};
}

}
