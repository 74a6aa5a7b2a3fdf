#include "utilities/GltfWriter.h"

#include "utilities/DataTypes/ScalarUIntType.h"
#include "utilities/DataTypes/Vec3Type.h"

#include "tests/support/GltfValidator.h"
#include "tests/support/ModelBuilderFixture.h"
#include "tests/support/OutputCapture.h"

#include <gtest/gtest.h>
#include <json/value.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

using Utilities::GltfWriter;
using Utilities::ModelBuilder;
using namespace Utilities::DataTypes;
using namespace Support;

namespace {

std::vector<float> floatsAt(const std::vector<uint8_t> &bytes, size_t offset, size_t count) {
    std::vector<float> values(count);
    if(offset + count * 4 <= bytes.size())
        std::memcpy(values.data(), bytes.data() + offset, count * 4);
    return values;
}

TEST(GltfValidatorTest, HarnessReportsAnInvalidFile) {
    const std::string path = modelOutputPath("invalid.gltf");
    std::ofstream(path) << "{\"asset\": {\"version\": \"2.0\"}, \"nodes\": [{\"mesh\": 3}]}";
    std::string report;
    EXPECT_FALSE(Support::passesGltfValidator(path, report));
    EXPECT_NE(report.find("UNRESOLVED_REFERENCE"), std::string::npos) << report;
}

TEST(GltfWriterTest, StaticModelLayout) {
    std::unique_ptr<ModelBuilder> model = makeStaticModel("t.png", 1);
    const WrittenModel written = writeAndValidate(*model, "static", "static_model");
    const Json::Value &root = written.document;

    ASSERT_EQ(written.buffer.size(), 84u);
    EXPECT_EQ(0, std::memcmp(written.buffer.data(), model->getVertexWords().data(), 84));
    EXPECT_EQ(root["asset"]["version"], "2.0");
    EXPECT_EQ(root["buffers"][0]["uri"], "static.bin");
    EXPECT_EQ(root["buffers"][0]["byteLength"].asInt64(), 84);
    ASSERT_EQ(root["bufferViews"].size(), 3u);
    const int lengths[] = {68, 68, 60}, offsets[] = {0, 12, 24};
    const char *names[] = {"POSITION", "NORMAL", "TEXCOORD_0"};
    for(Json::ArrayIndex v = 0; v < 3; v++) {
        const Json::Value &view = root["bufferViews"][v];
        EXPECT_EQ(view["buffer"].asInt64(), 0);
        EXPECT_EQ(view["byteLength"].asInt64(), lengths[v]);
        EXPECT_EQ(view["byteOffset"].asInt64(), offsets[v]);
        EXPECT_EQ(view["byteStride"].asInt64(), 28);
        EXPECT_EQ(view["target"].asInt64(), 34962);
        EXPECT_EQ(view["name"].asString(), names[v]);
        EXPECT_EQ(root["accessors"][v]["count"].asInt64(), 3);
        EXPECT_EQ(root["accessors"][v]["bufferView"].asInt64(), v);
    }
    const Json::Value &primitive = root["meshes"][0]["primitives"][0];
    EXPECT_EQ(root["meshes"][0]["primitives"].size(), 1u);
    EXPECT_FALSE(primitive.isMember("mode"));
    EXPECT_EQ(primitive["material"].asInt64(), 0);
    EXPECT_EQ(primitive["attributes"]["POSITION"].asInt64(), 0);
    EXPECT_EQ(primitive["attributes"]["TEXCOORD_0"].asInt64(), 2);
    const Json::Value &position = root["accessors"][0];
    EXPECT_EQ(position["min"], readJson(modelOutputPath("static.gltf"))["accessors"][0]["min"]);
    EXPECT_EQ(position["min"][0].asFloat(), 0.0f);
    EXPECT_EQ(position["max"][0].asFloat(), 1.0f);
    EXPECT_EQ(position["max"][2].asFloat(), 1.0f);
    EXPECT_EQ(position["type"], "VEC3");
    EXPECT_FALSE(position.isMember("normalized"));
    EXPECT_EQ(root["accessors"][2]["normalized"], true);
    EXPECT_EQ(root["accessors"][2]["componentType"].asInt64(), 5121);
    EXPECT_EQ(root["images"][0]["uri"], "t.png");
    EXPECT_EQ(root["textures"][0]["source"].asInt64(), 0);
    EXPECT_EQ(root["textures"][0]["sampler"].asInt64(), 0);
    EXPECT_EQ(root["samplers"][0]["magFilter"].asInt64(), 9728);
    EXPECT_EQ(root["samplers"][0]["wrapT"].asInt64(), 10497);
    EXPECT_EQ(root["materials"][0]["pbrMetallicRoughness"]["metallicFactor"].asDouble(), 0.125);
    EXPECT_EQ(root["scenes"][0]["name"], "static_model");
    EXPECT_EQ(root["nodes"][0]["name"], "static_model");
    EXPECT_FALSE(root.isMember("animations"));
    EXPECT_FALSE(root.isMember("skins"));
}

TEST(GltfWriterTest, UntexturedPrimitivesLeaveNoGapsAndModeIsWritten) {
    ModelBuilder model;
    addStaticComponents(model);
    model.setupVertexComponents();
    model.setPrimitiveMode(1);
    model.setMaterial("", 0);
    addTriangle(model, 0);
    addStaticVertex(model, Vec3Type(5, 5, 5)); // lines take pairs
    model.setMaterial("", 0); // empty: no primitive for it
    model.setMaterial("second.png", 2);
    addTriangle(model, 2);
    addStaticVertex(model, Vec3Type(-5, -5, -5));
    model.finish();
    const WrittenModel written = writeAndValidate(model, "two_materials");
    const Json::Value &root = written.document;

    const Json::Value &primitives = root["meshes"][0]["primitives"];
    ASSERT_EQ(primitives.size(), 2u);
    EXPECT_FALSE(primitives[0].isMember("material"));
    EXPECT_EQ(primitives[1]["material"].asInt64(), 0);
    EXPECT_EQ(primitives[0]["mode"].asInt64(), 1);
    EXPECT_EQ(primitives[1]["mode"].asInt64(), 1);
    EXPECT_EQ(root["images"].size(), 1u);
    EXPECT_EQ(root["images"][0]["uri"], "second.png");
    EXPECT_EQ(root["materials"].size(), 1u);
    EXPECT_EQ(root["accessors"][3]["byteOffset"].asInt64(), 4 * 28);
    EXPECT_EQ(root["accessors"][3]["count"].asInt64(), 4);
    EXPECT_EQ(root["accessors"][3]["min"][0].asFloat(), -5.0f);
    EXPECT_FALSE(root["scenes"][0].isMember("name"));
    EXPECT_FALSE(root["nodes"][0].isMember("name"));
}

TEST(GltfWriterTest, MorphModelHasTargetsAndAWeightsAnimation) {
    std::unique_ptr<ModelBuilder> model = makeMorphModel();
    const WrittenModel written = writeAndValidate(*model, "morph", "morph");
    const Json::Value &root = written.document;

    // 6 vertices of 7 words, then 2 frames of 6 words per vertex, times, weights.
    const size_t vertexBytes = 6 * 28, frameBytes = 6 * 24;
    ASSERT_EQ(written.buffer.size(), vertexBytes + 2 * frameBytes + 16 + 32);
    const Json::Value &views = root["bufferViews"];
    ASSERT_EQ(views.size(), 9u);
    EXPECT_EQ(views[3]["name"], "MORPH_POSITION");
    EXPECT_EQ(views[4]["name"], "MORPH_POSITION");
    EXPECT_EQ(views[5]["name"], "MORPH_NORMAL");
    EXPECT_EQ(views[4]["byteOffset"].asInt64(), vertexBytes + frameBytes);
    EXPECT_EQ(views[6]["byteOffset"].asInt64(), vertexBytes + frameBytes + 12);
    EXPECT_EQ(views[6]["byteStride"].asInt64(), 24);
    // Every morph view is a whole frame long; NORMAL's views, 12 bytes into
    // their frame, reach into the next frame or the key times.
    for(Json::ArrayIndex v = 3; v < 7; v++)
        EXPECT_EQ(views[v]["byteLength"].asUInt64(), frameBytes) << "view " << v;
    EXPECT_EQ(views[7]["byteLength"].asInt64(), 16);
    EXPECT_EQ(views[8]["byteLength"].asInt64(), 32);
    const size_t timeOffset = views[7]["byteOffset"].asUInt();
    EXPECT_EQ(timeOffset, vertexBytes + 2 * frameBytes);
    EXPECT_EQ(floatsAt(written.buffer, timeOffset, 4), std::vector<float>({0, 1, 2, 3}));
    EXPECT_EQ(floatsAt(written.buffer, timeOffset + 16, 8), std::vector<float>({0, 0, 1, 0, 0, 1, 0, 0}));
    // Vertex 1 of frame 1: position difference (0, 1 + 1, 0).
    EXPECT_EQ(floatsAt(written.buffer, vertexBytes + frameBytes + 24, 3), std::vector<float>({0, 2, 0}));

    // Per material: 3 base accessors, then POSITION of frames 0 and 1, NORMAL of frames 0 and 1.
    const Json::Value &primitive = root["meshes"][0]["primitives"][1];
    EXPECT_EQ(primitive["attributes"]["POSITION"].asInt64(), 7);
    EXPECT_EQ(primitive["targets"][0]["POSITION"].asInt64(), 10);
    EXPECT_EQ(primitive["targets"][1]["POSITION"].asInt64(), 11);
    EXPECT_EQ(primitive["targets"][1]["NORMAL"].asInt64(), 13);
    const Json::Value &target = root["accessors"][11];
    EXPECT_EQ(target["bufferView"].asInt64(), 4);
    EXPECT_EQ(target["byteOffset"].asInt64(), 3 * 24);
    EXPECT_EQ(target["max"][1].asFloat(), 3.0f);
    EXPECT_EQ(target["min"][1].asFloat(), 1.0f);
    const Json::Value &times = root["accessors"][14];
    EXPECT_EQ(times["count"].asInt64(), 4);
    EXPECT_EQ(times["max"][0].asFloat(), 3.0f);
    EXPECT_EQ(root["accessors"][15]["count"].asInt64(), 8);
    EXPECT_EQ(root["animations"][0]["channels"][0]["target"]["path"], "weights");
    EXPECT_EQ(root["animations"][0]["samplers"][0]["input"].asInt64(), 14);
    EXPECT_EQ(root["animations"][0]["samplers"][0]["output"].asInt64(), 15);
    EXPECT_FALSE(root.isMember("skins"));
}

TEST(GltfWriterTest, SkinnedModelHasJointNodesUnderOneRootAndTheirAnimation) {
    std::unique_ptr<ModelBuilder> model = makeSkinnedModel(0);
    const WrittenModel written = writeAndValidate(*model, "skinned", "skinned");
    const Json::Value &root = written.document;

    const size_t vertexBytes = 6 * 9 * 4;
    ASSERT_EQ(written.buffer.size(), vertexBytes + 3 * 64 + 12 + 3 * (36 + 48));
    const Json::Value &views = root["bufferViews"];
    EXPECT_EQ(views[5]["name"], "inverse 3");
    EXPECT_EQ(views[5]["byteLength"].asInt64(), 192);
    EXPECT_EQ(views[5]["byteOffset"].asInt64(), vertexBytes);
    EXPECT_EQ(views[6]["name"], "time");
    EXPECT_EQ(floatsAt(written.buffer, vertexBytes + 192, 3), std::vector<float>({0, 1, 2}));
    // Joint 1's inverse bind matrix undoes its bind transform, the translation by (1, 0, 0).
    const std::vector<float> inverse = floatsAt(written.buffer, vertexBytes + 64, 16);
    EXPECT_EQ(std::vector<float>(inverse.begin() + 12, inverse.end()), std::vector<float>({-1, 0, 0, 1}));
    // Joint 0's second position, then its rotations.
    const size_t joint0 = vertexBytes + 192 + 12;
    EXPECT_EQ(floatsAt(written.buffer, joint0 + 12, 3), std::vector<float>({0, 1, 0}));
    EXPECT_EQ(floatsAt(written.buffer, joint0 + 36, 4), std::vector<float>({0, 0, 0, 1}));

    EXPECT_EQ(root["skins"][0]["joints"], readJson(modelOutputPath("skinned.gltf"))["skins"][0]["joints"]);
    const Json::Value expectedJoints = [] {
        Json::Value joints(Json::arrayValue);
        for(int j : {2, 3, 4})
            joints.append(j);
        return joints;
    }();
    EXPECT_EQ(root["skins"][0]["joints"], expectedJoints);
    EXPECT_EQ(root["skins"][0]["skeleton"].asInt64(), 1);
    EXPECT_EQ(root["nodes"][0]["skin"].asInt64(), 0);
    ASSERT_EQ(root["nodes"][1]["children"].size(), 2u);
    EXPECT_EQ(root["nodes"][1]["children"][0].asInt64(), 2);
    EXPECT_EQ(root["nodes"][1]["children"][1].asInt64(), 4);
    ASSERT_EQ(root["nodes"][2]["children"].size(), 1u);
    EXPECT_EQ(root["nodes"][2]["children"][0].asInt64(), 3);
    EXPECT_EQ(root["nodes"][3]["translation"][0].asFloat(), 1.0f);
    EXPECT_EQ(root["scenes"][0]["nodes"].size(), 2u);
    EXPECT_EQ(root["scenes"][0]["nodes"][1].asInt64(), 1);

    const Json::Value &animation = root["animations"][0];
    ASSERT_EQ(animation["channels"].size(), 6u);
    EXPECT_EQ(animation["channels"][0]["target"]["node"].asInt64(), 2);
    EXPECT_EQ(animation["channels"][0]["target"]["path"], "translation");
    EXPECT_EQ(animation["channels"][5]["target"]["node"].asInt64(), 4);
    EXPECT_EQ(animation["channels"][5]["target"]["path"], "rotation");
    EXPECT_EQ(animation["samplers"][5]["input"].asInt64(), 6);
    EXPECT_EQ(root["accessors"][6]["max"][0].asFloat(), 2.0f);
}

TEST(GltfWriterTest, SkinnedMorphModelPutsTheWeightsSamplerFirst) {
    std::unique_ptr<ModelBuilder> model = makeSkinnedModel(2);
    const WrittenModel written = writeAndValidate(*model, "skinned_morph");
    const Json::Value &animation = written.document["animations"][0];
    ASSERT_EQ(animation["channels"].size(), 7u);
    EXPECT_EQ(animation["channels"][0]["target"]["path"], "weights");
    EXPECT_EQ(animation["channels"][1]["sampler"].asInt64(), 1);
    EXPECT_EQ(animation["channels"][1]["target"]["node"].asInt64(), 2);
    EXPECT_EQ(animation["channels"][6]["target"]["path"], "rotation");
}

TEST(GltfWriterTest, WithoutABindFrameNoSkinIsWritten) {
    std::unique_ptr<ModelBuilder> model = makeSkinnedModel(0);
    model->setBindFrame(ModelBuilder::NO_INDEX);
    const WrittenModel written = writeAndValidate(*model, "unbound");
    EXPECT_FALSE(written.document.isMember("skins"));
    EXPECT_FALSE(written.document.isMember("animations"));
    EXPECT_EQ(written.document["nodes"].size(), 1u);
    EXPECT_EQ(written.document["bufferViews"].size(), 5u);
}

// glTF allows no 32-bit integer attribute; the words stay as the builder
// keeps them and are declared as 16-bit values over the same bytes.
TEST(GltfWriterTest, UnsignedIntAttributesAreDeclaredOverTheSameBytes) {
    struct Case {
        const char *name;
        uint32_t large;
        uint32_t componentType;
        const char *type;
    };
    const Case cases[] = {{"tile_small", 60, 5123, "SCALAR"}, {"tile_large", 70000, 5123, "VEC2"}};
    for(const Case &c : cases) {
        ModelBuilder model;
        model.addVertexComponent(ModelBuilder::POSITION_COMPONENT_NAME, FLOAT, VEC3, false);
        model.addVertexComponent("_TileType", UNSIGNED_INT, SCALAR, false);
        model.setupVertexComponents();
        model.setMaterial("", 0);
        const uint32_t values[] = {1, c.large, 65535};
        for(int v = 0; v < 3; v++) {
            model.startVertex();
            model.setVertexData(0, Vec3Type(static_cast<float>(v), 0, static_cast<float>(v == 2)));
            model.setVertexData(1, ScalarUIntType(values[v]));
        }
        model.finish();
        const WrittenModel written = writeAndValidate(model, c.name);
        const Json::Value &accessor = written.document["accessors"][1];
        EXPECT_EQ(accessor["componentType"].asInt64(), c.componentType) << c.name;
        EXPECT_EQ(accessor["type"].asString(), c.type) << c.name;
        EXPECT_EQ(accessor["normalized"], false) << c.name;
        ASSERT_EQ(written.buffer.size(), 48u);
        EXPECT_EQ(0, std::memcmp(written.buffer.data(), model.getVertexWords().data(), 48)) << c.name;
        EXPECT_EQ(model.getVertexComponents()[1].componentType, UNSIGNED_INT);
    }
}

TEST(GltfWriterTest, PathFolderIsNotPartOfTheBufferUri) {
    std::filesystem::create_directories(modelOutputPath("models"));
    std::unique_ptr<ModelBuilder> model = makeStaticModel("", 0);
    ASSERT_TRUE(GltfWriter::write(*model, modelOutputPath("models/cobj_7"), ""));
    EXPECT_TRUE(std::filesystem::exists(modelOutputPath("models/cobj_7.bin")));
    EXPECT_EQ(readJson(modelOutputPath("models/cobj_7.gltf"))["buffers"][0]["uri"], "cobj_7.bin");
}

TEST(GltfWriterTest, NothingIsReportedWrittenWhenTheFilesCannotBe) {
    std::unique_ptr<ModelBuilder> model = makeStaticModel("", 0);
    // The buffer file's folder does not exist: no document may name a missing
    // buffer, and the line names the buffer file.
    {
        Support::OutputCapture errors(std::cerr);
        EXPECT_FALSE(GltfWriter::write(*model, modelOutputPath("no_such_folder/model"), ""));
        EXPECT_EQ(errors.text(),
            "Cannot write \"" + modelOutputPath("no_such_folder/model.bin") + "\": " + std::strerror(ENOENT) + "\n");
    }
    EXPECT_FALSE(std::filesystem::exists(modelOutputPath("no_such_folder/model.gltf")));

    // The buffer can be written but the document cannot: the buffer stays,
    // and the line names the document.
    std::filesystem::remove(modelOutputPath("blocked.bin"));
    std::filesystem::create_directories(modelOutputPath("blocked.gltf"));
    {
        Support::OutputCapture errors(std::cerr);
        EXPECT_FALSE(GltfWriter::write(*model, modelOutputPath("blocked"), ""));
        EXPECT_EQ(errors.text(), "Cannot write \"" + modelOutputPath("blocked.gltf") + "\": " + std::strerror(EISDIR) + "\n");
    }
    EXPECT_EQ(readBytes(modelOutputPath("blocked.bin")).size(), model->getVertexWords().size() * 4);

    // A model without any vertex has nothing glTF can hold.
    ModelBuilder empty;
    addStaticComponents(empty);
    empty.setupVertexComponents();
    empty.setMaterial("", 0);
    empty.finish();
    EXPECT_FALSE(GltfWriter::write(empty, modelOutputPath("empty"), ""));
    EXPECT_FALSE(std::filesystem::exists(modelOutputPath("empty.gltf")));
}

}
