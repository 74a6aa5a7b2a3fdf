/*
 * Tests ModelBuilder, which builds a model as 32-bit words per vertex, grouped into texture
 * materials, with optional morph frames and a joint hierarchy, and which can combine several
 * builders into one. Use follows a fixed order: declare vertex components and morphs, call
 * setupVertexComponents (its argument is the morph frame count), set a material, then start
 * vertices and fill them with setVertexData or addVertexWords until finish. The tests check the
 * layout each step derives and that calls out of order are refused or throw logic errors naming
 * the misuse. They also cover how joint transforms compose, how the bind pose moves vertices and
 * which lists combine refuses with which status.
 */
#include "utilities/ModelBuilder.h"

#include "utilities/DataTypes/ScalarType.h"
#include "utilities/DataTypes/ScalarUIntType.h"
#include "utilities/DataTypes/Vec2UByteType.h"
#include "utilities/DataTypes/Vec3Type.h"

#include "tests/support/mission/ModelBuilderFixture.h"
#include "tests/support/files/ScratchFolder.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using Utilities::ModelBuilder;
using namespace Utilities::DataTypes;
using namespace Support;

namespace {

// ---------------------------------------------------------------- components

TEST(ModelBuilderTest, ComponentsGetOffsetsSizesAndStridesInOrder) {
    ModelBuilder model;
    // Each component's index is its declaration position. A float VEC3 takes three words and the
    // two-byte UNSIGNED_BYTE VEC2 rounds up to one, so the vertex is 3 + 3 + 3 + 1 + 1 = 11 words.
    EXPECT_EQ(model.addVertexComponent(ModelBuilder::POSITION_COMPONENT_NAME, FLOAT, VEC3, false), 0u);
    EXPECT_EQ(model.addVertexComponent(ModelBuilder::NORMAL_COMPONENT_NAME, FLOAT, VEC3, false), 1u);
    EXPECT_EQ(model.addVertexComponent(ModelBuilder::COLORS_0_COMPONENT_NAME, FLOAT, VEC3, false), 2u);
    EXPECT_EQ(model.addVertexComponent(ModelBuilder::TEX_COORD_0_COMPONENT_NAME, UNSIGNED_BYTE, VEC2, true), 3u);
    EXPECT_EQ(model.addVertexComponent("_TileType", UNSIGNED_INT, SCALAR, false), 4u);
    EXPECT_EQ(model.getWordsPerVertex(), 11u);
    model.setupVertexComponents();
    ASSERT_TRUE(model.areComponentsSetup());

    // Offsets are running sums of the sizes, and every component's stride is the whole 11-word
    // vertex.
    const uint32_t offsets[] = {0, 3, 6, 9, 10};
    const uint32_t sizes[] = {3, 3, 3, 1, 1};
    const auto &components = model.getVertexComponents();
    ASSERT_EQ(components.size(), 5u);
    for(size_t i = 0; i < components.size(); i++) {
        EXPECT_EQ(components[i].wordOffset, offsets[i]) << i;
        EXPECT_EQ(components[i].size, sizes[i]) << i;
        EXPECT_EQ(components[i].stride, 11u) << i;
    }
    EXPECT_TRUE(components[0].isPosition());
    EXPECT_FALSE(components[1].isPosition());
    EXPECT_TRUE(components[3].isNormalized());
    // After setup the layout is fixed: adding a component, declaring a morph or setting up again
    // all throw.
    EXPECT_THROW(model.addVertexComponent("late", FLOAT, SCALAR, false), ModelBuilder::CannotAddVertexComponentAfterSetup);
    EXPECT_THROW(model.setVertexComponentMorph(0), ModelBuilder::CannotAddVertexComponentAfterSetup);
    EXPECT_THROW(model.setupVertexComponents(), ModelBuilder::CannotAddVertexComponentAfterSetup);
}

TEST(ModelBuilderTest, ComponentSizeRoundsBytesUpToWords) {
    struct Case {
        uint32_t componentType;
        uint32_t type;
        uint32_t words;
    };
    // Sizes are bytes rounded up to whole words: SHORT MAT3 is 9 × 2 = 18 bytes, so 5 words; FLOAT
    // MAT4 is 64 bytes, 16 words; one UNSIGNED_BYTE still takes a word; UNSIGNED_SHORT VEC3 is 6
    // bytes, 2 words. Type 0 and component type 5127 give no words.
    const Case cases[] = {
        {SHORT, MAT3, 5},
        {FLOAT, MAT4, 16},
        {UNSIGNED_BYTE, SCALAR, 1},
        {UNSIGNED_SHORT, VEC3, 2},
        {FLOAT, 0, 0},
        {5127, VEC3, 0},
    };
    for(const Case &c : cases) {
        ModelBuilder model;
        model.addVertexComponent("_X", static_cast<ComponentType>(c.componentType), static_cast<Type>(c.type), false);
        EXPECT_EQ(model.getWordsPerVertex(), c.words) << c.componentType << " " << c.type;
    }
}

TEST(ModelBuilderTest, SetupWithoutComponentsLeavesTheDeclarationOpen) {
    ModelBuilder model;
    // With nothing declared, setup does nothing, so the material is not recorded and finish
    // returns false.
    model.setupVertexComponents(4);
    EXPECT_FALSE(model.areComponentsSetup());
    model.setMaterial("t.png", 1);
    EXPECT_TRUE(model.getMaterials().empty());
    EXPECT_FALSE(model.finish());
}

TEST(ModelBuilderTest, MorphComponentsCopyTheirComponentAndSizeTheFrames) {
    ModelBuilder model;
    addStaticComponents(model);
    // The static components are indexes 0 to 2, so 7 gets no morph. Morph indexes follow the order
    // morphs are declared: the normal (component 1) becomes morph 0 and the position becomes morph
    // 1, which getPositionMorphIndex reports.
    EXPECT_EQ(model.setVertexComponentMorph(7), ModelBuilder::NO_INDEX);
    EXPECT_EQ(model.setVertexComponentMorph(1), 0u);
    EXPECT_EQ(model.setVertexComponentMorph(0), 1u);
    EXPECT_EQ(model.getPositionMorphIndex(), 1u);
    // Morph words are laid out in morph order, three for the normal then three for the position,
    // six per vertex; the one-word texture coordinate is not morphed.
    EXPECT_EQ(model.getMorphComponents()[1].wordOffset, 3u);
    EXPECT_EQ(model.getMorphWordsPerVertex(), 6u);

    model.setupVertexComponents(4);
    ASSERT_EQ(model.getNumMorphFrames(), 4u);
    // The four frames exist but hold no words until vertices are allocated; afterwards frame 3
    // holds 5 × 6 = 30 words beside the 5 × 7 = 35 vertex words.
    EXPECT_TRUE(model.getMorphFrames()[0].empty());
    EXPECT_EQ(model.getMorphComponents()[0].stride, 6u);
    model.allocateVertices(5);
    EXPECT_EQ(model.getMorphFrames()[3].size(), 30u);
    EXPECT_EQ(model.getVertexWords().size(), 35u);
}

TEST(ModelBuilderTest, MorphFramesNeedMorphComponents) {
    ModelBuilder model;
    addStaticComponents(model);
    model.setupVertexComponents(4);
    // A frame count without any morph component makes no frames.
    EXPECT_EQ(model.getNumMorphFrames(), 0u);
}

// ---------------------------------------------------------------- vertices

TEST(ModelBuilderTest, MaterialCountsItsVerticesAndBoundsItsPositions) {
    ModelBuilder model;
    addStaticComponents(model);
    model.setupVertexComponents();
    // A material starts at the current vertex, and its bounds are the per-axis minimum and maximum
    // of the positions added under it: x from -1 to 1, y from 0 to 5, z from 0 to 9.
    model.setMaterial("t.png", 3);
    addStaticVertex(model, Vec3Type(1, 2, 3));
    addStaticVertex(model, Vec3Type(-1, 5, 0));
    addStaticVertex(model, Vec3Type(0, 0, 9));
    model.setMaterial("u.png", 4);
    addStaticVertex(model, Vec3Type(7, 7, 7));

    const auto &materials = model.getMaterials();
    ASSERT_EQ(materials.size(), 2u);
    EXPECT_EQ(materials[0].id, 3u);
    EXPECT_EQ(materials[0].textureName, "t.png");
    EXPECT_EQ(materials[0].firstVertex, 0u);
    EXPECT_EQ(materials[0].vertexCount, 3u);
    EXPECT_EQ(glm::vec3(materials[0].minimum.x, materials[0].minimum.y, materials[0].minimum.z), glm::vec3(-1, 0, 0));
    EXPECT_EQ(glm::vec3(materials[0].maximum.x, materials[0].maximum.y, materials[0].maximum.z), glm::vec3(1, 5, 9));
    // The second material starts where the first stopped, at vertex 3.
    EXPECT_EQ(materials[1].firstVertex, 3u);
    EXPECT_EQ(materials[1].vertexCount, 1u);
    EXPECT_EQ(model.getCurrentVertex(), 4u);

    // Vertex 1's words: position (-1, 5, 0), normal (0, 1, 0), texture (0, 255).
    const std::vector<uint32_t> &words = model.getVertexWords();
    ASSERT_EQ(words.size(), 4u * 7);
    float position[3];
    // Vertex 1 starts at word 7; the words hold float bits, so they are copied out rather than
    // converted.
    std::memcpy(position, &words[7], sizeof(position));
    EXPECT_EQ(glm::vec3(position[0], position[1], position[2]), glm::vec3(-1, 5, 0));
    // The texture bytes 0 and 255 share one word: 0 in its low eight bits and 255 in the next
    // eight, giving 0x0000FF00.
    EXPECT_EQ(words[7 + 6], 0x0000FF00u);
}

// A whole vertex of words stores what startVertex and setVertexData store,
// bounds included, whether the words grow or were allocated already.
TEST(ModelBuilderTest, WholeVertexWordsMatchValueByValueFilling) {
    // fill builds the same three vertices either value by value or as whole vertices of words,
    // after allocating room for 0, 2 or 5 vertices so the words both grow past and stay within the
    // allocation.
    auto fill = [](ModelBuilder &model, bool whole, uint32_t allocated) {
        addStaticComponents(model);
        model.setupVertexComponents();
        model.allocateVertices(allocated);
        // Without a material there is nowhere to count the vertex, so addVertexWords refuses it.
        EXPECT_FALSE(model.addVertexWords(std::vector<uint32_t>(model.getWordsPerVertex(), 1).data()));
        model.setMaterial("t.png", 3);
        const Vec3Type positions[3] = {Vec3Type(1, 2, 3), Vec3Type(-1, 5, 0), Vec3Type(0, 0, 9)};
        for(unsigned v = 0; v < 3; v++) {
            if(!whole) {
                addStaticVertex(model, positions[v], static_cast<uint8_t>(v));
                continue;
            }
            std::vector<uint32_t> words(model.getWordsPerVertex(), 0);
            positions[v].writeBuffer(&words[0]);
            Vec3Type(0, 1, 0).writeBuffer(&words[3]);
            // Texture bytes (v, 255 - v) must match what addStaticVertex writes when given v, as
            // the equal words checked below require.
            Vec2UByteType(static_cast<uint8_t>(v), static_cast<uint8_t>(255 - v)).writeBuffer(&words[6]);
            EXPECT_TRUE(model.addVertexWords(words.data()));
        }
    };
    for(const uint32_t allocated : {0u, 2u, 5u}) {
        ModelBuilder byValue, whole;
        fill(byValue, false, allocated);
        fill(whole, true, allocated);
        EXPECT_EQ(whole.getVertexWords(), byValue.getVertexWords()) << allocated;
        EXPECT_EQ(whole.getCurrentVertex(), 3u);
        EXPECT_EQ(whole.getAllocatedVertices(), byValue.getAllocatedVertices());
        const ModelBuilder::TextureMaterial &material = whole.getMaterials().at(0);
        EXPECT_EQ(material.vertexCount, 3u);
        EXPECT_EQ(glm::vec3(material.minimum.x, material.minimum.y, material.minimum.z), glm::vec3(-1, 0, 0));
        EXPECT_EQ(glm::vec3(material.maximum.x, material.maximum.y, material.maximum.z), glm::vec3(1, 5, 9));
    }
}

TEST(ModelBuilderTest, ValuesOfTheWrongTypeOrIndexAreRefused) {
    ModelBuilder model;
    addStaticComponents(model);
    // _Flag becomes component 3, making the vertex 3 + 3 + 1 + 1 = 8 words.
    model.addVertexComponent("_Flag", FLOAT, SCALAR, false);
    model.setupVertexComponents();
    model.setMaterial("", 0);
    model.startVertex();
    try {
        // Component 0 is a float VEC3 (5126, type 3), but Vec2UByteType is UNSIGNED_BYTE VEC2
        // (5121, type 2); the exception carries both pairs.
        model.setVertexData(0, Vec2UByteType(1, 2));
        FAIL() << "no exception";
    } catch(const ModelBuilder::NonMatchingVertexComponentTypes &e) {
        EXPECT_EQ(e.index, 0u);
        EXPECT_EQ(e.expectedComponentType, 5126u);
        EXPECT_EQ(e.givenComponentType, 5121u);
        EXPECT_EQ(e.expectedType, 3u);
        EXPECT_EQ(e.givenType, 2u);
    }
    try {
        // The float scalar _Flag refuses an unsigned int scalar: the types agree and only the
        // component types differ.
        model.setVertexData(3, ScalarUIntType(1));
        FAIL() << "no exception";
    } catch(const ModelBuilder::NonMatchingVertexComponentTypes &e) {
        EXPECT_EQ(e.expectedComponentType, 5126u);
        EXPECT_EQ(e.givenComponentType, 5125u);
        EXPECT_EQ(e.expectedType, e.givenType);
    }
    try {
        // Index 4 is past the four components; morph is false because it names a vertex component,
        // not a morph component.
        model.setVertexData(4, ScalarType(1));
        FAIL() << "no exception";
    } catch(const ModelBuilder::InvalidVertexComponentIndex &e) {
        EXPECT_EQ(e.index, 4u);
        EXPECT_FALSE(e.morph);
    }
    try {
        model.addMorphVertexData(0, 0, Vec3Type(), Vec3Type());
        FAIL() << "no exception";
    } catch(const ModelBuilder::InvalidVertexComponentIndex &e) {
        EXPECT_EQ(e.index, 0u);
        EXPECT_TRUE(e.morph);
    }
    // The started vertex was zero-filled, and every refused call left it untouched.
    EXPECT_EQ(model.getVertexWords(), std::vector<uint32_t>(8, 0));
}

// Misuse is a logic error like any other, and its message names what was misused.
TEST(ModelBuilderTest, MisuseIsALogicErrorNamingWhatWasMisused) {
    // Returns the message of any std::logic_error thrown, or a marker text when the call throws
    // nothing; other exception types pass through.
    const auto messageOf = [](const std::function<void()> &misuse) {
        try {
            misuse();
        } catch(const std::logic_error &error) {
            return std::string(error.what());
        }
        return std::string("no logic_error");
    };
    std::unique_ptr<ModelBuilder> model = makeStaticModel("t.png", 1);
    EXPECT_EQ(messageOf([&] { model->addVertexComponent("late", FLOAT, SCALAR, false); }),
        "ModelBuilder::addVertexComponent: the vertex components are already set up");
    EXPECT_EQ(messageOf([&] { model->startVertex(); }), "ModelBuilder::startVertex: the model is already finished");
    ModelBuilder open;
    addStaticComponents(open);
    open.setupVertexComponents();
    EXPECT_EQ(messageOf([&] { open.setVertexData(7, ScalarType(1)); }),
        "ModelBuilder::setVertexData: vertex component 7 does not exist");
    EXPECT_EQ(messageOf([&] { open.addMorphVertexData(0, 0, Vec3Type(), Vec3Type()); }),
        "ModelBuilder::addMorphVertexData: morph component 0 does not exist");
    // ScalarType is a float scalar, so the component types agree at 5126 and the message names the
    // types 3 and 1.
    EXPECT_EQ(messageOf([&] { open.setVertexData(0, ScalarType(1)); }),
        "ModelBuilder::setVertexData: vertex component 0 takes component type 5126 of type 3, not 5126 of type 1");
}

TEST(ModelBuilderTest, AFinishedBuilderTakesNothingMore) {
    std::unique_ptr<ModelBuilder> model = makeStaticModel("t.png", 1);
    EXPECT_TRUE(model->isFinished());
    // A second finish returns false instead of throwing.
    EXPECT_FALSE(model->finish());
    const std::vector<std::pair<const char *, std::function<void()>>> operations = {
        {"allocateVertices", [&] { model->allocateVertices(10); }},
        {"setMaterial", [&] { model->setMaterial("u.png", 2); }},
        {"startVertex", [&] { model->startVertex(); }},
        {"setVertexData", [&] { model->setVertexData(0, Vec3Type()); }},
        {"addVertexWords", [&] { model->addVertexWords(std::vector<uint32_t>(7, 0).data()); }},
        {"addMorphVertexData", [&] { model->addMorphVertexData(0, 0, Vec3Type(), Vec3Type()); }},
    };
    // Each call that would change vertices or materials throws, and the checks after the loop show
    // the three vertices and one material are still all there is.
    for(const auto &operation : operations)
        EXPECT_THROW(operation.second(), ModelBuilder::CannotAddVerticesWhenFinished) << operation.first;
    EXPECT_EQ(model->getCurrentVertex(), 3u);
    EXPECT_EQ(model->getMaterials().size(), 1u);
}

// Calls out of order must not write through an empty material list or at
// vertex -1; they are refused and change nothing.
TEST(ModelBuilderTest, VerticesBeforeAMaterialOrDataBeforeAVertexAreRefused) {
    ModelBuilder model;
    addStaticComponents(model);
    model.setVertexComponentMorph(0);
    model.setMaterial("early.png", 1); // before set-up: no morph bounds could be sized yet
    EXPECT_TRUE(model.getMaterials().empty());
    model.setupVertexComponents(2);
    // Without a material, startVertex refuses and the vertex counter stays 0.
    EXPECT_FALSE(model.startVertex());
    EXPECT_EQ(model.getCurrentVertex(), 0u);

    model.setMaterial("t.png", 1);
    // A material exists but no vertex has been started, so there is no current vertex to write
    // into; both calls return false.
    EXPECT_FALSE(model.setVertexData(0, Vec3Type(1, 2, 3)));
    EXPECT_FALSE(model.addMorphVertexData(0, 1, Vec3Type(), Vec3Type(1, 1, 1)));
    EXPECT_TRUE(model.getVertexWords().empty());
    // Bounds start at the largest float and only shrink as positions arrive, so an untouched
    // material still holds that start.
    EXPECT_EQ(model.getMaterials()[0].minimum.x, std::numeric_limits<float>::max());
}

TEST(ModelBuilderTest, MorphDataPastTheLastFrameThrowsOutOfRange) {
    for(const uint32_t morphComponent : {0u, 1u}) { // the position morph and another one
        ModelBuilder model;
        addStaticComponents(model);
        model.setVertexComponentMorph(0);
        model.setVertexComponentMorph(1);
        model.setupVertexComponents(2);
        model.setMaterial("", 0);
        model.startVertex();
        // Setup with 2 makes frames 0 and 1, so frame 2 is out of range for either morph
        // component, and the throw leaves frame 1 at its six zero words.
        EXPECT_THROW(model.addMorphVertexData(morphComponent, 2, Vec3Type(), Vec3Type(1, 1, 1)), std::out_of_range);
        EXPECT_EQ(model.getMorphFrames()[1], std::vector<uint32_t>(6, 0));
    }
}

TEST(ModelBuilderTest, MorphDataStoresDifferencesAndBoundsThePositionOnes) {
    ModelBuilder model;
    addStaticComponents(model);
    model.setVertexComponentMorph(0);
    model.setVertexComponentMorph(1);
    model.setupVertexComponents(2);
    model.setMaterial("", 0);
    model.startVertex();
    // Stored is the value minus the base: for the position morph (morph 0) (2, 0, 1.5) - (1, 1, 1)
    // = (1, -1, 0.5); for the normal morph (0, 0, 1) - (0, 1, 0) = (0, -1, 1).
    model.addMorphVertexData(0, 1, Vec3Type(1, 1, 1), Vec3Type(2, 0, 1.5f));
    model.addMorphVertexData(1, 1, Vec3Type(0, 1, 0), Vec3Type(0, 0, 1));
    model.startVertex();
    // Vertex 1's position difference is (-3, 0, 0); its normal is never given, so those three
    // words stay 0.
    model.addMorphVertexData(0, 1, Vec3Type(0, 0, 0), Vec3Type(-3, 0, 0));

    const std::vector<uint32_t> &frame = model.getMorphFrames()[1];
    ASSERT_EQ(frame.size(), 12u);
    float words[12];
    std::memcpy(words, frame.data(), sizeof(words));
    EXPECT_EQ(std::vector<float>(words, words + 12), std::vector<float>({1, -1, 0.5f, 0, -1, 1, -3, 0, 0, 0, 0, 0}));
    const auto &bounds = model.getMaterials()[0].morphBounds;
    ASSERT_EQ(bounds.size(), 2u);
    // Frame 1's bounds span only position differences, (1, -1, 0.5) and (-3, 0, 0), giving minimum
    // (-3, -1, 0) and maximum (1, 0, 0.5); the normal difference (0, -1, 1) is left out.
    EXPECT_EQ(glm::vec3(bounds[1].first.x, bounds[1].first.y, bounds[1].first.z), glm::vec3(-3, -1, 0));
    EXPECT_EQ(glm::vec3(bounds[1].second.x, bounds[1].second.y, bounds[1].second.z), glm::vec3(1, 0, 0.5f));
    // Frame 0 got no differences and keeps its starting bound.
    EXPECT_EQ(bounds[0].first.x, std::numeric_limits<float>::max());
}

TEST(ModelBuilderTest, AllocationNeverDropsStartedVertices) {
    ModelBuilder model;
    addStaticComponents(model);
    model.setupVertexComponents();
    model.allocateVertices(10);
    model.setMaterial("", 0);
    for(int i = 0; i < 4; i++)
        addStaticVertex(model, Vec3Type(1, 1, 1));
    EXPECT_EQ(model.getAllocatedVertices(), 10u);
    // Asking for fewer vertices than are started shrinks only to the 4 started ones, 4 × 7 = 28
    // words.
    model.allocateVertices(2);
    EXPECT_EQ(model.getAllocatedVertices(), 4u);
    EXPECT_EQ(model.getVertexWords().size(), 28u);
    // Adding past the allocation grows it by just the one vertex added.
    addStaticVertex(model, Vec3Type(1, 1, 1));
    EXPECT_EQ(model.getAllocatedVertices(), 5u);
}

// ---------------------------------------------------------------- joints

ModelBuilder makeJointChain(uint32_t joints, uint32_t frames) {
    // Each joint after the first gets the joint before it as parent, making one chain rooted at
    // joint 0.
    ModelBuilder model;
    model.allocateJoints(joints, frames);
    for(uint32_t j = 1; j < joints; j++)
        EXPECT_TRUE(model.setJointParent(j, j - 1));
    return model;
}

TEST(ModelBuilderTest, JointFramesIncludeTheirAncestors) {
    ModelBuilder model = makeJointChain(2, 3);
    EXPECT_EQ(model.getJointCount(), 2u);
    // No bind pose has been applied yet.
    EXPECT_EQ(model.getBindFrame(), ModelBuilder::NO_INDEX);
    // Never given a frame: position 0 and the zero quaternion, which is no rotation.
    EXPECT_EQ(model.getJointFrame(0, 1), glm::mat4(1.0f));

    const glm::quat quarterTurnZ = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
    model.setJointFrame(1, 0, glm::vec3(1, 2, 3), glm::quat(1, 0, 0, 0)); // glm's quat is (w, x, y, z)
    model.setJointFrame(1, 1, glm::vec3(1, 0, 0), quarterTurnZ);
    // Joint 0 is the root, so its frame-1 transform is just its translation.
    const glm::mat4 parent = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3));
    EXPECT_EQ(model.getJointFrame(1, 0), parent);
    // The child's own transform is its translation times its rotation, applied after the parent's.
    const glm::mat4 child = parent * glm::translate(glm::mat4(1.0f), glm::vec3(1, 0, 0)) * glm::mat4_cast(quarterTurnZ);
    const glm::mat4 result = model.getJointFrame(1, 1);
    for(int c = 0; c < 4; c++)
        for(int r = 0; r < 4; r++)
            EXPECT_NEAR(result[c][r], child[c][r], 1e-6) << c << "," << r;

    // Past the joints or frames: the zero matrix, and frames past joint 0's are ignored.
    EXPECT_EQ(model.getJointFrame(1, 2), glm::mat4(0.0f));
    EXPECT_EQ(model.getJointFrame(3, 0), glm::mat4(0.0f));
    EXPECT_EQ(ModelBuilder().getJointFrame(0, 0), glm::mat4(0.0f));
    model.setJointFrame(3, 0, glm::vec3(9, 9, 9), glm::quat(1, 0, 0, 0));
    // Joint 2 does not exist either, and this call is ignored too; joint 0's first position stays
    // zero.
    model.setJointFrame(0, 2, glm::vec3(9, 9, 9), glm::quat(1, 0, 0, 0));
    EXPECT_EQ(model.getJoints()[0].positions[0], glm::vec3(0));
}

// A child's transform is exactly its parent's times its own: the products
// are grouped from the root down, which decides the last bits of every
// bone matrix drawn and every inverse bind matrix written.
TEST(ModelBuilderTest, JointFrameIsTheParentsFrameTimesTheJointsOwnExactly) {
    constexpr uint32_t JOINTS = 6;
    constexpr uint32_t FRAMES = 3;
    ModelBuilder model = makeJointChain(JOINTS, FRAMES);
    for(uint32_t f = 0; f < FRAMES; f++) {
        for(uint32_t j = 0; j < JOINTS; j++) {
            // A distinct axis and angle for every joint and frame makes float rounding depend on
            // how the product is grouped.
            const glm::vec3 axis = glm::normalize(glm::vec3(1.0f + j, 0.3f * f, 2.0f - j));
            model.setJointFrame(
                f, j, glm::vec3(0.7f * j, 1.3f, -0.1f * f), glm::angleAxis(glm::radians(17.0f + 23.0f * j + 11.0f * f), axis));
        }
    }
    for(uint32_t f = 0; f < FRAMES; f++) {
        for(uint32_t j = 1; j < JOINTS; j++) {
            const ModelBuilder::Joint &joint = model.getJoints()[j];
            // The local matrix is the rotation with the position as its translation column, which
            // equals translation times rotation.
            glm::mat4 local = glm::mat4_cast(joint.rotations[f]);
            local[3] = glm::vec4(joint.positions[f], 1.0f);
            // Exact equality, not a tolerance: the frame must be computed as the parent's frame
            // times this local matrix.
            EXPECT_EQ(model.getJointFrame(f, j), model.getJointFrame(f, j - 1) * local) << "frame " << f << ", joint " << j;
        }
    }
}

// A joint made its own ancestor would make every transform walk forever.
TEST(ModelBuilderTest, OnlyAnEarlierJointCanBeAParent) {
    ModelBuilder model;
    model.allocateJoints(3, 1);
    // A joint cannot be its own parent or take a later joint as parent; both return false.
    EXPECT_FALSE(model.setJointParent(1, 1));
    EXPECT_FALSE(model.setJointParent(0, 2));
    EXPECT_TRUE(model.setJointParent(2, 0));
    EXPECT_EQ(model.getJoints()[2].parent, &model.getJoints()[0]);
    EXPECT_EQ(model.getJoints()[0].parent, nullptr);
    // An index past the three joints throws out_of_range for either argument.
    EXPECT_THROW(model.setJointParent(3, 0), std::out_of_range);
    EXPECT_THROW(model.setJointParent(1, 3), std::out_of_range);
    // Joint 1 never got a parent and has no frames set, so its transform is the identity.
    EXPECT_EQ(model.getJointFrame(0, 1), glm::mat4(1.0f));
}

TEST(ModelBuilderTest, DeepSkeletonsDoNotExhaustTheStack) {
    ModelBuilder model = makeJointChain(200000, 1);
    // Each of the 200000 joints moves z by 1, so the last stands at z = 200000, an integer a float
    // holds exactly; the test passes only if walking this chain does not exhaust the stack.
    for(uint32_t j = 0; j < 200000; j++)
        model.setJointFrame(0, j, glm::vec3(0, 0, 1), glm::quat(1, 0, 0, 0));
    EXPECT_EQ(model.getJointFrame(0, 199999)[3], glm::vec4(0, 0, 200000, 1));
}

// ---------------------------------------------------------------- bind pose

glm::vec3 positionOf(const ModelBuilder &model, uint32_t vertex) {
    // The position is the first three words of each vertex, read as float bits.
    float values[3];
    std::memcpy(values, model.getVertexWords().data() + static_cast<size_t>(model.getWordsPerVertex()) * vertex, sizeof(values));
    return glm::vec3(values[0], values[1], values[2]);
}

TEST(ModelBuilderTest, BindPoseMovesEachVertexWithItsJoint) {
    std::unique_ptr<ModelBuilder> model = makeSkinnedModel(0);
    const glm::vec3 before = positionOf(*model, 1);
    // The expected position is joint 0's frame-1 transform applied to the point with w = 1.
    const glm::vec4 expected = model->getJointFrame(1, 0) * glm::vec4(before, 1.0f);
    model->applyBindPose(1);
    EXPECT_EQ(model->getBindFrame(), 1u);
    // Vertices 0 and 1 follow joint 0, which stands at (0, 1, 0) turned by 30 degrees in frame 1.
    EXPECT_EQ(positionOf(*model, 0), glm::vec3(0, 1, 0));
    const glm::vec3 moved = positionOf(*model, 1);
    EXPECT_NEAR(moved.x, expected.x, 1e-6f);
    EXPECT_NEAR(moved.z, expected.z, 1e-6f);
    EXPECT_NEAR(moved.z, -0.5f, 1e-6f);
    const ModelBuilder::TextureMaterial &material = model->getMaterials().front();
    EXPECT_NEAR(material.minimum.z, -0.5f, 1e-6f);
    // The material bounds follow the moved positions.
    EXPECT_GE(material.maximum.y, 1.0f);

    // Without joints nothing moves: every blend would be the zero matrix.
    std::unique_ptr<ModelBuilder> plain = makeStaticModel("t.png", 1);
    const std::vector<uint32_t> words = plain->getVertexWords();
    plain->applyBindPose(0);
    EXPECT_EQ(plain->getVertexWords(), words);
    // The bind frame is recorded even when there are no joints.
    EXPECT_EQ(plain->getBindFrame(), 0u);
}

// ---------------------------------------------------------------- combination

struct CombineCase {
    const char *name;
    // make builds fresh builders each time the case runs, so the parameter itself owns nothing.
    std::function<std::vector<std::unique_ptr<ModelBuilder>>()> make;
    int status;
};

// std::initializer_list elements are const and cannot be moved from, so the unique_ptrs are pushed
// one by one.
std::vector<std::unique_ptr<ModelBuilder>> models(std::unique_ptr<ModelBuilder> a, std::unique_ptr<ModelBuilder> b) {
    std::vector<std::unique_ptr<ModelBuilder>> list;
    list.push_back(std::move(a));
    list.push_back(std::move(b));
    return list;
}

// Two materials in one builder, which combine refuses whether it comes first or later.
std::unique_ptr<ModelBuilder> withTwoMaterials() {
    auto result = std::make_unique<ModelBuilder>();
    addStaticComponents(*result);
    result->setupVertexComponents();
    result->setMaterial("a.png", 1);
    addTriangle(*result, 0);
    result->setMaterial("b.png", 2);
    addTriangle(*result, 1);
    return result;
}

// The builder is set up with one material and one started vertex but never finished; add decides
// the components.
std::unique_ptr<ModelBuilder> withComponents(const std::function<void(ModelBuilder &)> &add) {
    auto model = std::make_unique<ModelBuilder>();
    add(*model);
    model->setupVertexComponents();
    model->setMaterial("a.png", 1);
    model->startVertex();
    return model;
}

void PrintTo(const CombineCase &c, std::ostream *os) {
    *os << c.name;
}

class CombineStatusTest : public testing::TestWithParam<CombineCase> {};

TEST_P(CombineStatusTest, RefusedListsGiveNullAndTheirStatus) {
    const CombineCase &c = GetParam();
    std::vector<std::unique_ptr<ModelBuilder>> owned = c.make();
    std::vector<ModelBuilder *> list;
    for(auto &model : owned)
        list.push_back(model.get());
    // 99 matches no expected status, so a combine that never sets status fails the check.
    int status = 99;
    std::unique_ptr<ModelBuilder> result(ModelBuilder::combine(list, status));
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(result, nullptr);
}

// Expected statuses: 0 for an empty list, -1 when the first has two materials, -3 when it has no
// position component, -5 when a later one has two materials, -6 when a later one has fewer
// components, -7 when a later one differs only in whether its texture coordinate is normalised.
INSTANTIATE_TEST_SUITE_P(Statuses, CombineStatusTest,
    testing::Values(CombineCase{"EmptyList", [] { return std::vector<std::unique_ptr<ModelBuilder>>(); }, 0},
        CombineCase{"FirstHasTwoMaterials", [] { return models(withTwoMaterials(), makeStaticModel("a.png", 1)); }, -1},
        CombineCase{"FirstHasNoPosition",
            [] {
                auto noPosition = [](ModelBuilder &m) {
                    m.addVertexComponent(ModelBuilder::NORMAL_COMPONENT_NAME, FLOAT, VEC3, false);
                };
                return models(withComponents(noPosition), withComponents(noPosition));
            },
            -3},
        CombineCase{"LaterHasTwoMaterials", [] { return models(makeStaticModel("a.png", 1), withTwoMaterials()); }, -5},
        CombineCase{"LaterHasFewerComponents",
            [] {
                return models(makeStaticModel("a.png", 1), withComponents([](ModelBuilder &m) {
                    m.addVertexComponent(ModelBuilder::POSITION_COMPONENT_NAME, FLOAT, VEC3, false);
                }));
            },
            -6},
        CombineCase{"LaterDiffersOnlyInNormalisation",
            [] {
                return models(makeStaticModel("a.png", 1), withComponents([](ModelBuilder &m) {
                    m.addVertexComponent(ModelBuilder::POSITION_COMPONENT_NAME, FLOAT, VEC3, false);
                    m.addVertexComponent(ModelBuilder::NORMAL_COMPONENT_NAME, FLOAT, VEC3, false);
                    m.addVertexComponent(ModelBuilder::TEX_COORD_0_COMPONENT_NAME, UNSIGNED_BYTE, VEC2, false);
                }));
            },
            -7}),
    [](const testing::TestParamInfo<CombineCase> &info) { return std::string(info.param.name); });

TEST(ModelBuilderCombineTest, RunsOfEqualMaterialsShareOneMaterial) {
    std::vector<std::unique_ptr<ModelBuilder>> owned;
    owned.push_back(makeStaticModel("t1", 1, 2)); // A: 6 vertices
    owned.push_back(makeStaticModel("t1", 1, 1)); // B: 3
    owned.push_back(makeStaticModel("t2", 2, 1)); // C: 3
    owned.push_back(makeStaticModel("t1", 1, 2)); // D: 6
    // B gets primitive mode 1, yet the result reports mode 4.
    owned[1]->setPrimitiveMode(1);
    std::vector<ModelBuilder *> list;
    for(auto &model : owned)
        list.push_back(model.get());
    int status = 0;
    std::unique_ptr<ModelBuilder> result(ModelBuilder::combine(list, status));
    ASSERT_EQ(status, 1);
    ASSERT_NE(result, nullptr);

    EXPECT_TRUE(result->isFinished());
    EXPECT_EQ(result->getCurrentVertex(), 18u);
    EXPECT_EQ(result->getPrimitiveMode(), 4u);
    const auto &materials = result->getMaterials();
    ASSERT_EQ(materials.size(), 3u);
    // A and B are adjacent with the same material, so they merge into one of 6 + 3 = 9 vertices
    // from 0; C starts at 9 with 3; D, kept from A by C, has its own material from 12 with 6, for
    // 18 in all.
    const uint32_t ids[] = {1, 2, 1}, firsts[] = {0, 9, 12}, counts[] = {9, 3, 6};
    for(size_t m = 0; m < 3; m++) {
        EXPECT_EQ(materials[m].id, ids[m]) << m;
        EXPECT_EQ(materials[m].firstVertex, firsts[m]) << m;
        EXPECT_EQ(materials[m].vertexCount, counts[m]) << m;
    }
    // A reaches x = 2, B only 1: the shared material covers both.
    EXPECT_EQ(materials[0].maximum.x, 2.0f);
    // C's 3 vertices sit at words 9 × 7 to 12 × 7, copied unchanged from C.
    EXPECT_EQ(std::vector<uint32_t>(result->getVertexWords().begin() + 9 * 7, result->getVertexWords().begin() + 12 * 7),
        owned[2]->getVertexWords());

    Support::ScratchFolder folder;
    writeAndValidate(*result, folder, "combined");
}

TEST(ModelBuilderCombineTest, UnstartedAllocatedVerticesStayZeroAtTheEnd) {
    auto partial = std::make_unique<ModelBuilder>();
    addStaticComponents(*partial);
    partial->setupVertexComponents();
    // Room for 10 vertices, of which the two triangles below start only 6.
    partial->allocateVertices(10);
    partial->setMaterial("t1", 1);
    addTriangle(*partial, 0);
    addTriangle(*partial, 1);
    std::unique_ptr<ModelBuilder> other = makeStaticModel("t1", 1);
    int status = 0;
    std::unique_ptr<ModelBuilder> result(ModelBuilder::combine({partial.get(), other.get()}, status));
    ASSERT_EQ(status, 1);
    // Allocations add up to 10 + 3 = 13 while 6 + 3 = 9 vertices are started; the started vertices
    // come first and the 4 unused slots are zero after them.
    EXPECT_EQ(result->getAllocatedVertices(), 13u);
    EXPECT_EQ(result->getCurrentVertex(), 9u);
    EXPECT_EQ(std::vector<uint32_t>(result->getVertexWords().begin() + 9 * 7, result->getVertexWords().end()),
        std::vector<uint32_t>(4 * 7, 0));
}

TEST(ModelBuilderCombineTest, ASingleBuilderIsCopiedWithItsMorphsButNoJoints) {
    std::unique_ptr<ModelBuilder> original = makeMorphModel();
    // The original gets two joints, which the copy must not take over.
    original->allocateJoints(2, 1);
    int status = 0;
    std::unique_ptr<ModelBuilder> copy(ModelBuilder::combine({original.get()}, status));
    ASSERT_EQ(status, 1);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getVertexWords(), original->getVertexWords());
    EXPECT_EQ(copy->getMorphFrames(), original->getMorphFrames());
    EXPECT_EQ(copy->getMaterials().size(), 2u);
    EXPECT_TRUE(copy->getJoints().empty());
    EXPECT_EQ(copy->getBindFrame(), ModelBuilder::NO_INDEX);
    // The position morph stays at morph index 0 in the copy.
    EXPECT_EQ(copy->getPositionMorphIndex(), 0u);

    // Reallocating the original's joints afterwards leaves the vertex words of copy and original
    // the same size.
    original->allocateJoints(0, 0);
    EXPECT_EQ(copy->getVertexWords().size(), original->getVertexWords().size());
    // The copy keeps its morph bounds, so it is a valid glTF file on its own.
    Support::ScratchFolder folder;
    writeAndValidate(*copy, folder, "copied_morph");
}

}
