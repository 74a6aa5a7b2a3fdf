/*
 * Tests SkeletalModelDraw in three ways. bonesAt picks which bone matrices a clock value uploads,
 * inputModel turns a builder's joint frames into a per-model SkeletalAnimation, and drawing shows
 * vertices moved by their joint's matrix. bonesAt either points into the animation's frames,
 * stored frame by frame with boneCount matrices each, or yields twelve identity matrices when the
 * clock falls outside them, and it never hands over more than twelve. The draw tests load a model
 * into a renderer slot, attach an instance, advance its clock and check pixel colours.
 */
#include "graphics/sdl2/gles2/Internal/SkeletalModelDraw.h"

#include "graphics/ModelInstance.h"
#include "tests/graphics/sdl2/gles2/Internal/ModelDrawFixture.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <limits>
#include <string>

using namespace Graphics::SDL2::GLES2::Internal;
using Graphics::ModelInstance;
using Support::colourAt;

namespace {

// glm quaternions take w first, so this is the identity rotation.
const glm::quat NO_TURN(1.0f, 0.0f, 0.0f, 0.0f);
// A 90° turn about z, which takes (x, y) to (-y, x).
const glm::quat QUARTER_TURN = glm::angleAxis(static_cast<float>(M_PI / 2), glm::vec3(0.0f, 0.0f, 1.0f));

SkeletalModelDraw::SkeletalAnimation numberedAnimation(int32_t bones, uint32_t frames) {
    SkeletalModelDraw::SkeletalAnimation animation{bones, {}};
    for(uint32_t m = 0; m < frames * static_cast<uint32_t>(bones); m++)
        animation.frames.push_back(glm::mat4(static_cast<float>(m + 2)));
    return animation;
}

struct BonesCase {
    const char *name;
    int32_t bones;
    float time;
    int expectedCount;
    int expectedFirst; // index into the frames, -1 for the identity matrices
};

void PrintTo(const BonesCase &row, std::ostream *out) {
    *out << row.name;
}

class SkeletalBonesAtTest : public testing::TestWithParam<BonesCase> {};

// Three frames of animation.
TEST_P(SkeletalBonesAtTest, UploadsTheFrameOrTheIdentity) {
    const BonesCase &row = GetParam();
    const SkeletalModelDraw::SkeletalAnimation animation = numberedAnimation(row.bones, 3);
    int count = 0;
    // Examples with 2 bones: time 2.9 is frame 2, at index 2 × 2 = 4. Time 3.0 is past the three
    // frames and gets twelve identities. With 13 bones, time 1.0 starts at index 13 but uploads
    // only 12.
    const glm::mat4 *bones = SkeletalModelDraw::bonesAt(animation, row.time, count);
    EXPECT_EQ(count, row.expectedCount);
    if(row.expectedFirst < 0) {
        for(int b = 0; b < count; b++)
            EXPECT_EQ(bones[b], glm::mat4(1.0f));
    } else {
        EXPECT_EQ(bones, &animation.frames[static_cast<std::size_t>(row.expectedFirst)]);
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, SkeletalBonesAtTest,
    testing::Values(BonesCase{"FirstFrame", 2, 0.0f, 2, 0}, BonesCase{"LastFrame", 2, 2.9f, 2, 4},
        BonesCase{"PastTheFrames", 2, 3.0f, 12, -1}, BonesCase{"Negative", 2, -0.5f, 12, -1},
        BonesCase{"NotANumber", 2, std::numeric_limits<float>::quiet_NaN(), 12, -1},
        BonesCase{"AtMostTwelveBones", 13, 1.0f, 12, 13}),
    [](const testing::TestParamInfo<BonesCase> &info) { return std::string(info.param.name); });

TEST(SkeletalBonesAtTest, AnAnimationWithoutFramesUploadsTheIdentity) {
    // With no frames every clock value falls outside, so the twelve identities come back.
    const SkeletalModelDraw::SkeletalAnimation animation{3, {}};
    int count = 0;
    const glm::mat4 *bones = SkeletalModelDraw::bonesAt(animation, 0.0f, count);
    EXPECT_EQ(count, 12);
    EXPECT_EQ(bones[11], glm::mat4(1.0f));
}

class SkeletalModelDrawTest : public Support::ModelDrawFixture {};

TEST_F(SkeletalModelDrawTest, TheAnimationHoldsEveryJointsModelSpaceTransform) {
    Support::ModelSpec spec{Support::rectangle(0, 0, 1, 1)};
    // Every vertex is bound to joint 0, because only the stored matrices are checked here.
    spec.joints.assign(spec.positions.size(), 0);
    spec.jointCount = 3;
    spec.jointFrames = 2;
    auto builder = Support::buildModel(spec);
    // Joint 2's parent is 1 and joint 1's parent is 0, so the comparison covers joints that have
    // parents, not only a root.
    builder->setJointParent(1, 0);
    builder->setJointParent(2, 1);
    for(uint32_t frame = 0; frame < 2; frame++) {
        for(uint32_t joint = 0; joint < 3; joint++) {
            const glm::vec3 position(0.5f * joint, 1.0f + frame, -0.25f * joint);
            builder->setJointFrame(frame, joint, position, glm::angleAxis(0.3f * (joint + 1) + frame, glm::vec3(0, 1, 0)));
        }
    }
    // Slot 1 is used so that slot 0 stays empty, and slot 0 must then report no animation.
    ASSERT_EQ(data().skeletalModelDraw.inputModel(builder.get(), 1, textures), StaticModelDraw::DONE);

    const SkeletalModelDraw::SkeletalAnimation *animation = data().skeletalModelDraw.getAnimation(1);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->boneCount, 3);
    ASSERT_EQ(animation->frames.size(), 6u);
    EXPECT_EQ(data().skeletalModelDraw.getModel(1)->getFrameCount(), 2u);
    for(uint32_t frame = 0; frame < 2; frame++) {
        for(uint32_t joint = 0; joint < 3; joint++) {
            const glm::mat4 expected = builder->getJointFrame(frame, joint);
            // Frames are stored frame-major, so frame 1, joint 2 sits at 1 × 3 + 2 = 5.
            const glm::mat4 &found = animation->frames[frame * 3 + joint];
            for(int c = 0; c < 4; c++)
                for(int r = 0; r < 4; r++)
                    EXPECT_NEAR(found[c][r], expected[c][r], 1e-5f) << frame << " " << joint;
        }
    }
    EXPECT_EQ(data().skeletalModelDraw.getAnimation(0), nullptr);
}

// A chain of six joints over four frames, each turned about its own axis:
// the stored matrices are the builder's joint transforms to the last bit,
// the ones its bind pose and exported inverse bind matrices come from.
TEST_F(SkeletalModelDrawTest, TheAnimationHoldsTheBuildersJointFramesExactly) {
    constexpr uint32_t JOINTS = 6, FRAMES = 4;
    Support::ModelSpec spec{Support::rectangle(0, 0, 1, 1)};
    spec.joints.assign(spec.positions.size(), 0);
    spec.jointCount = JOINTS;
    spec.jointFrames = FRAMES;
    auto builder = Support::buildModel(spec);
    for(uint32_t joint = 1; joint < JOINTS; joint++)
        builder->setJointParent(joint, joint - 1);
    for(uint32_t frame = 0; frame < FRAMES; frame++) {
        for(uint32_t joint = 0; joint < JOINTS; joint++) {
            const glm::vec3 position(0.3f * joint + 0.1f * frame, 0.7f - 0.2f * joint, 0.05f * frame * joint);
            const glm::vec3 axis = glm::normalize(glm::vec3(1.0f, 0.5f * joint, frame + 1.0f));
            builder->setJointFrame(frame, joint, position, glm::angleAxis(0.4f + 0.3f * joint + 0.2f * frame, axis));
        }
    }
    ASSERT_EQ(data().skeletalModelDraw.inputModel(builder.get(), 0, textures), StaticModelDraw::DONE);

    const SkeletalModelDraw::SkeletalAnimation *animation = data().skeletalModelDraw.getAnimation(0);
    ASSERT_NE(animation, nullptr);
    ASSERT_EQ(animation->frames.size(), static_cast<std::size_t>(FRAMES * JOINTS));
    for(uint32_t frame = 0; frame < FRAMES; frame++) {
        for(uint32_t joint = 0; joint < JOINTS; joint++)
            EXPECT_TRUE(animation->frames[frame * JOINTS + joint] == builder->getJointFrame(frame, joint))
                << frame << " " << joint;
    }
}

// Joint 0 stays; joint 1 turns a quarter about z in frame 1, taking the
// square at the upper right to the upper left.
TEST_F(SkeletalModelDrawTest, AVertexFollowsItsTurnedBone) {
    Support::ModelSpec spec{Support::rectangle(0.25f, 0.25f, 0.75f, 0.75f), 2};
    const std::vector<glm::vec3> still = Support::rectangle(-0.75f, -0.75f, -0.25f, -0.25f);
    spec.positions.insert(spec.positions.end(), still.begin(), still.end());
    // The first six vertices, the upper right square, follow joint 1. The last six, the lower left
    // square, follow joint 0.
    spec.joints = {1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0};
    spec.jointCount = 2;
    spec.jointFrames = 2;
    auto builder = Support::buildModel(spec);
    builder->setJointParent(1, 0);
    builder->setJointFrame(0, 0, glm::vec3(0.0f), NO_TURN);
    builder->setJointFrame(1, 0, glm::vec3(0.0f), NO_TURN);
    builder->setJointFrame(0, 1, glm::vec3(0.0f), NO_TURN);
    builder->setJointFrame(1, 1, glm::vec3(0.0f), QUARTER_TURN);
    data().skeletalModelDraw.inputModel(builder.get(), 0, textures);
    ModelInstance instance;
    ASSERT_EQ(environment->attachInstanceObj(0, instance), 1);

    Utilities::Image2D frame = Support::drawWithCamera(*environment);
    // Frame 0 has no turn, so both squares sit where the model puts them and the upper left stays
    // empty.
    EXPECT_PRED2(Support::closeTo, colourAt(frame, 0.5f, 0.5f), GREEN);
    EXPECT_PRED2(Support::closeTo, colourAt(frame, -0.5f, 0.5f), Support::BLACK);
    EXPECT_PRED2(Support::closeTo, colourAt(frame, -0.5f, -0.5f), GREEN);

    environment->advanceTime(0.15f);
    // The clock now reads 1.5, inside frame 1, where joint 1 carries the quarter turn.
    ASSERT_NEAR(instance.time, 1.5f, 1e-5f);
    frame = Support::drawWithCamera(*environment);
    EXPECT_PRED2(Support::closeTo, colourAt(frame, 0.5f, 0.5f), Support::BLACK);
    // The turn takes the square's centre from (0.5, 0.5) to (-0.5, 0.5), while the lower left
    // square on joint 0 stays put.
    EXPECT_PRED2(Support::closeTo, colourAt(frame, -0.5f, 0.5f), GREEN);
    EXPECT_PRED2(Support::closeTo, colourAt(frame, -0.5f, -0.5f), GREEN);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Thirteen joints: the twelfth matrix still reaches the shader, the
// thirteenth has no room and its vertices stay where the model puts them.
TEST_F(SkeletalModelDrawTest, JointsPastTwelveStayInPlace) {
    Support::ModelSpec spec{Support::rectangle(0.25f, 0.25f, 0.75f, 0.75f), 1};
    const std::vector<glm::vec3> moved = Support::rectangle(-0.75f, -0.75f, -0.25f, -0.25f);
    spec.positions.insert(spec.positions.end(), moved.begin(), moved.end());
    // The upper right square follows joint 12, the thirteenth, and the lower left square follows
    // joint 11, the twelfth.
    spec.joints = {12, 12, 12, 12, 12, 12, 11, 11, 11, 11, 11, 11};
    spec.jointCount = 13;
    spec.jointFrames = 1;
    auto builder = Support::buildModel(spec);
    for(uint32_t joint = 0; joint < 13; joint++)
        builder->setJointFrame(0, joint, glm::vec3(0.0f), NO_TURN);
    // Joint 11 moves its square one unit right, to the lower right. Joint 12 would turn its square
    // to the upper left if its matrix reached the shader.
    builder->setJointFrame(0, 11, glm::vec3(1.0f, 0.0f, 0.0f), NO_TURN);
    builder->setJointFrame(0, 12, glm::vec3(0.0f), QUARTER_TURN);
    data().skeletalModelDraw.inputModel(builder.get(), 0, textures);
    ModelInstance instance;
    environment->attachInstanceObj(0, instance);

    const Utilities::Image2D frame = Support::drawWithCamera(*environment);
    // The upper right is still red because joint 12 had no room, so its quarter turn was never
    // applied.
    EXPECT_PRED2(Support::closeTo, colourAt(frame, 0.5f, 0.5f), RED);
    EXPECT_PRED2(Support::closeTo, colourAt(frame, -0.5f, 0.5f), Support::BLACK);
    // The lower right is red and the lower left black, which shows that joint 11's move reached
    // the shader.
    EXPECT_PRED2(Support::closeTo, colourAt(frame, 0.5f, -0.5f), RED);
    EXPECT_PRED2(Support::closeTo, colourAt(frame, -0.5f, -0.5f), Support::BLACK);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}
