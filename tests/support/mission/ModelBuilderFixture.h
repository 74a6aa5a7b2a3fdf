#ifndef TESTS_SUPPORT_MODEL_BUILDER_FIXTURE_H
#define TESTS_SUPPORT_MODEL_BUILDER_FIXTURE_H

#include "utilities/DataTypes/Vec3Type.h"
#include "utilities/ModelBuilder.h"

#include <glm/gtc/quaternion.hpp>
#include <json/value.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Support {

class ScratchFolder;

// POSITION, NORMAL and a normalised TEXCOORD_0: 7 words per vertex.
void addStaticComponents(Utilities::ModelBuilder &model);
// A vertex of the static components with an up normal and texture coordinate (u, 255 - u).
void addStaticVertex(Utilities::ModelBuilder &model, const Utilities::DataTypes::Vec3Type &position, uint8_t u = 0);
// A triangle of static vertices at (x, 0, 0), (x + 1, 0, 0) and (x, 0, 1).
void addTriangle(Utilities::ModelBuilder &model, float x);
// A finished single-material model of one or more triangles.
std::unique_ptr<Utilities::ModelBuilder> makeStaticModel(const std::string &texture, uint32_t id, uint32_t triangles = 1);
// Two materials of one triangle each, POSITION and NORMAL morphed over two frames.
std::unique_ptr<Utilities::ModelBuilder> makeMorphModel();
// A skinned model of six vertices, two on each joint; joints 0 and 2 are
// roots, joint 1 a child of joint 0, three frames, bind frame 0; POSITION
// morphed when morphFrames > 0. In frame f joint 0 stands at (0, f, 0) turned
// by skinnedTurn(f), joint 1 at (1, 0, 0) with the zero quaternion (no
// rotation at all), joint 2 at (0, 0, 2) turned by skinnedTurn(f).
std::unique_ptr<Utilities::ModelBuilder> makeSkinnedModel(uint32_t morphFrames);
// 30 degrees about +y per frame.
glm::quat skinnedTurn(uint32_t frame);

// A written model read back: its document and its buffer.
struct WrittenModel {
    Json::Value document;
    std::vector<uint8_t> buffer;
};

// Writes the model as name in the folder with the glTF writer, with a tiny
// image for every texture it names, expects the validator to pass it and
// reads it back.
WrittenModel writeAndValidate(
    const Utilities::ModelBuilder &model, const ScratchFolder &folder, const std::string &name, const std::string &title = "");

}

#endif // TESTS_SUPPORT_MODEL_BUILDER_FIXTURE_H
