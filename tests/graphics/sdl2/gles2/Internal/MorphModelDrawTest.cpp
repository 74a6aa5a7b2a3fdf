/*
 * Tests morph animation in two ways. MorphModelDraw::morphFrameAt maps a clock value to a morph
 * frame, and drawing a morphed model through the shared environment shows its corner where the
 * current frame places it. The draw tests load a model into slot 0, attach an instance, move its
 * clock with advanceTime and read pixel colours from a camera render.
 */
#include "graphics/sdl2/gles2/Internal/MorphModelDraw.h"

#include "graphics/ModelInstance.h"
#include "tests/graphics/sdl2/gles2/Internal/ModelDrawFixture.h"

#include <cmath>
#include <limits>
#include <string>

using namespace Graphics::SDL2::GLES2::Internal;
using Graphics::ModelInstance;
using Support::colourAt;

namespace {

struct FrameCase {
    const char *name;
    float time;
    int expected;
};

// Names each case in test output by its name field.
void PrintTo(const FrameCase &c, std::ostream *out) {
    *out << c.name;
}

class MorphFrameAtTest : public testing::TestWithParam<FrameCase> {};

// Two morph frames: the base frame below 1, frame k in [k + 1, k + 2).
TEST_P(MorphFrameAtTest, PicksTheFrameTheTimeTruncatesTo) {
    // With 2 frames, 2.5 truncates to 2, one past the base frame, which gives frame 1. 7 would
    // give 6 but is held to the last frame, 1. Negatives and NaN give the base frame, -1.
    EXPECT_EQ(MorphModelDraw::morphFrameAt(GetParam().time, 2), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Times, MorphFrameAtTest,
    testing::Values(FrameCase{"Zero", 0.0f, -1}, FrameCase{"Half", 0.5f, -1}, FrameCase{"One", 1.0f, 0},
        FrameCase{"JustBelowTwo", 1.999f, 0}, FrameCase{"TwoAndAHalf", 2.5f, 1}, FrameCase{"PastTheLastStaysThere", 7.0f, 1},
        FrameCase{"Negative", -3.0f, -1}, FrameCase{"NotANumber", std::numeric_limits<float>::quiet_NaN(), -1}),
    [](const testing::TestParamInfo<FrameCase> &info) { return std::string(info.param.name); });

class MorphModelDrawTest : public Support::ModelDrawFixture {};

// A triangle at the lower left whose top corner morph frame 0 raises to the
// top edge and frame 1 swings to the top right: P lies only inside frame 0's
// triangle, Q only inside frame 1's.
TEST_F(MorphModelDrawTest, TheMovingCornerIsWhereTheMorphFrameSays) {
    const std::vector<glm::vec3> base = {{-1.0f, -1.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}};
    Support::ModelSpec spec{base, 2};
    spec.morphedPositions = {{base[0], base[1], {-1.0f, 1.0f, 0.0f}}, {base[0], base[1], {1.0f, 1.0f, 0.0f}}};
    const auto builder = Support::buildModel(spec);
    ASSERT_EQ(data().morphModelDraw.inputModel(builder.get(), 0, textures), StaticModelDraw::DONE);
    ModelInstance instance;
    instance.time = 0.5f;
    ASSERT_EQ(environment->attachInstanceObj(0, instance), 1);
    const float px = -0.85f, py = 0.5f, qx = 0.6f, qy = 0.5f, insideBaseX = -0.75f, insideBaseY = -0.75f;

    Utilities::Image2D frame = Support::drawWithCamera(*environment);
    // (-0.75, -0.75) lies inside the triangle in every frame because only the top corner moves, so
    // it stays green throughout.
    EXPECT_PRED2(Support::closeTo, colourAt(frame, insideBaseX, insideBaseY), GREEN);
    EXPECT_PRED2(Support::closeTo, colourAt(frame, px, py), Support::BLACK);
    EXPECT_PRED2(Support::closeTo, colourAt(frame, qx, qy), Support::BLACK);

    environment->advanceTime(0.1f);
    // An advance of 0.1 moved the clock from 0.5 to 1.5, one whole unit, which lands in frame 0.
    ASSERT_NEAR(instance.time, 1.5f, 1e-5f);
    frame = Support::drawWithCamera(*environment);
    EXPECT_PRED2(Support::closeTo, colourAt(frame, px, py), GREEN);
    EXPECT_PRED2(Support::closeTo, colourAt(frame, qx, qy), Support::BLACK);

    environment->advanceTime(0.1f);
    frame = Support::drawWithCamera(*environment);
    EXPECT_PRED2(Support::closeTo, colourAt(frame, px, py), Support::BLACK);
    EXPECT_PRED2(Support::closeTo, colourAt(frame, qx, qy), GREEN);

    // Past the last frame the clock wraps back to the base frame.
    environment->advanceTime(0.1f);
    // 2.5 + 1 = 3.5 runs past three units, the base frame and both morph frames, and wraps to 0.5.
    EXPECT_NEAR(instance.time, 0.5f, 1e-5f);
    frame = Support::drawWithCamera(*environment);
    EXPECT_PRED2(Support::closeTo, colourAt(frame, px, py), Support::BLACK);
    EXPECT_PRED2(Support::closeTo, colourAt(frame, qx, qy), Support::BLACK);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A clock set past the frames by hand shows the last frame, never reading
// past the mesh's buffer.
TEST_F(MorphModelDrawTest, AClockPastTheFramesShowsTheLastOne) {
    const std::vector<glm::vec3> base = {{-1.0f, -1.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}};
    Support::ModelSpec spec{base, 1};
    spec.morphedPositions = {{base[0], base[1], {1.0f, 1.0f, 0.0f}}};
    const auto builder = Support::buildModel(spec);
    data().morphModelDraw.inputModel(builder.get(), 0, textures);
    ModelInstance instance;
    // 40 is far past the single frame, so frame 0 is shown. (0.6, 0.5) lies inside that frame's
    // triangle, which is drawn red.
    instance.time = 40.0f;
    environment->attachInstanceObj(0, instance);
    const Utilities::Image2D frame = Support::drawWithCamera(*environment);
    EXPECT_PRED2(Support::closeTo, colourAt(frame, 0.6f, 0.5f), RED);
}

TEST_F(MorphModelDrawTest, TheMorphAttributesReadPositionThenNormalChanges) {
    // No model is loaded here, so these attributes come from the renderer's program that the
    // fixture set up.
    const auto &attributes = data().morphModelDraw.getMorphAttributes().getAttributes();
    ASSERT_EQ(attributes.size(), 2u);
    EXPECT_EQ(attributes[0].name, "POSITION_Last");
    // 24 bytes is one morph vertex: three floats of position change, then three of normal change
    // starting at 12.
    EXPECT_EQ(attributes[0].stride, 24);
    EXPECT_EQ(attributes[0].offset, nullptr);
    EXPECT_EQ(attributes[1].name, "NORMAL_Last");
    EXPECT_EQ(attributes[1].offset, reinterpret_cast<const void *>(12));
}

}
