/*
 * Tests the static model renderer against a real GL context. Test helpers build models, which go
 * into a renderer slot with inputModel. Instances are attached through the environment, and a
 * frame drawn without a window is sampled at normalised positions for expected colours. Other
 * tests check inputModel's return codes and slot range, that a draw pass leaves every vertex array
 * disabled, that a failed link prints its logs in order, that all three model programs link, and
 * how advanceTime moves an instance's clock. Most tests share the fixture's environment, its
 * textures map and its renderers through data().
 */
#include "graphics/sdl2/gles2/Internal/StaticModelDraw.h"

#include "graphics/ModelInstance.h"
#include "graphics/sdl2/gles2/Internal/MorphModelDraw.h"
#include "graphics/sdl2/gles2/Internal/SkeletalModelDraw.h"
#include "tests/graphics/WindowlessDraw.h"
#include "tests/graphics/sdl2/gles2/Internal/ModelDrawFixture.h"

#include <cmath>
#include <memory>
#include <string>

using namespace Graphics::SDL2::GLES2::Internal;
using Graphics::ModelInstance;
using Support::colourAt;

namespace {

class StaticModelDrawTest : public Support::ModelDrawFixture {};

TEST_F(StaticModelDrawTest, ATexturedModelShowsItsTextureWhereItsInstanceStands) {
    // The second spec value picks the texture resource, and this test expects the fixture's
    // texture 2 to draw green.
    const auto builder = Support::buildModel({Support::rectangle(-0.5f, -0.5f, 0.5f, 0.5f), 2});
    ASSERT_EQ(data().staticModelDraw.inputModel(builder.get(), 1, textures), StaticModelDraw::DONE);
    ModelInstance instance;
    instance.position = glm::vec3(0.5f, 0.0f, 0.0f);
    // Attaching returns 1 here, and also for a slot with no mesh, as a later test shows.
    ASSERT_EQ(environment->attachInstanceObj(1, instance), 1);

    const Utilities::Image2D frame = Support::drawWithCamera(*environment);
    // With the default camera the moved rectangle spans x 0 to 1 and y -0.5 to 0.5. So its centre
    // and the point (0.1, 0.4) are green, while x = -0.25 and y = 0.75 fall outside it.
    EXPECT_PRED2(Support::closeTo, colourAt(frame, 0.5f, 0.0f), GREEN);
    EXPECT_PRED2(Support::closeTo, colourAt(frame, 0.1f, 0.4f), GREEN);
    EXPECT_PRED2(Support::closeTo, colourAt(frame, -0.25f, 0.0f), Support::BLACK);
    EXPECT_PRED2(Support::closeTo, colourAt(frame, 0.5f, 0.75f), Support::BLACK);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(StaticModelDrawTest, TheCameraAndTheInstanceRotationPlaceTheModel) {
    // A rectangle right of the origin, turned a quarter about z to stand above it.
    const auto builder = Support::buildModel({Support::rectangle(0.25f, -0.125f, 0.75f, 0.125f), 1});
    data().staticModelDraw.inputModel(builder.get(), 0, textures);
    ModelInstance instance;
    // Traced: x 0.25 to 0.75 and y -0.125 to 0.125 turn into x -0.125 to 0.125 and y 0.25 to 0.75,
    // and the view then shifts that to y -0.25 to 0.25. So only the centre sample lands on it.
    instance.rotation = glm::angleAxis(static_cast<float>(M_PI / 2), glm::vec3(0.0f, 0.0f, 1.0f));
    environment->attachInstanceObj(0, instance);

    // The view moves everything down by 0.5.
    const glm::mat4 view = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, -0.5f, 0.0f));
    const Utilities::Image2D frame = Support::drawWithCamera(*environment, glm::mat4(1.0f), view);
    EXPECT_PRED2(Support::closeTo, colourAt(frame, 0.0f, 0.0f), RED);
    EXPECT_PRED2(Support::closeTo, colourAt(frame, 0.5f, 0.0f), Support::BLACK);
    EXPECT_PRED2(Support::closeTo, colourAt(frame, 0.0f, 0.5f), Support::BLACK);
}

// A texel with its alpha set draws half transparent, unless its face is
// shiny: then the shine texture, weighted by that alpha, is added to it.
TEST_F(StaticModelDrawTest, ShinyFacesAddTheShineAndAlphaTexelsDrawHalfTransparent) {
    // Full alpha on the dim texture gives the shiny face its whole shine (120 + 100 green) and the
    // plain face half of 120 over the black clear.
    const auto dim = Support::solidTexture(120, 0, 0, 255);
    const auto shine = Support::solidTexture(0, 100, 0);
    textures[3] = dim.get();
    Support::ModelSpec shiny(Support::rectangle(-1.0f, -1.0f, 0.0f, 1.0f), 3);
    shiny.specular = 1.0f;
    const auto shinyModel = Support::buildModel(shiny);
    const auto plainModel = Support::buildModel({Support::rectangle(0.0f, -1.0f, 1.0f, 1.0f), 3});
    data().staticModelDraw.setShineTexture(shine.get());
    data().staticModelDraw.inputModel(shinyModel.get(), 0, textures);
    data().staticModelDraw.inputModel(plainModel.get(), 1, textures);
    ModelInstance left, right;
    environment->attachInstanceObj(0, left);
    environment->attachInstanceObj(1, right);

    const Utilities::Image2D frame = Support::drawWithCamera(*environment);
    // Clears the shine pointer while the local shine texture still exists, so the fixture's
    // renderer is not left holding it after this scope ends.
    data().staticModelDraw.setShineTexture(nullptr);
    EXPECT_PRED2(Support::closeTo, colourAt(frame, -0.5f, 0.0f), (Support::Rgb{120, 100, 0}));
    EXPECT_PRED2(Support::closeTo, colourAt(frame, 0.5f, 0.0f), (Support::Rgb{60, 0, 0}));
}

// Without a shine texture (a mission that uploads no texture has none) unit
// 1 holds no texture, whatever it held before, so a shiny face shows its own
// colour, not its own texture added a second time: both for the shine
// setModelTypes hands over and for a renderer given none.
TEST_F(StaticModelDrawTest, WithoutShineTextureAShinyFaceShowsItsOwnColour) {
    const auto own = Support::solidTexture(100, 0, 0, 255);
    const auto stale = Support::solidTexture(0, 100, 0);
    Support::ModelSpec shiny(Support::rectangle(-1.0f, -1.0f, 1.0f, 1.0f), 3);
    shiny.specular = 1.0f;
    const auto model = Support::buildModel(shiny);

    Graphics::Environment scene;
    {
        Support::OutputCapture quiet(std::cout);
        // setModelTypes is given one empty model type and is expected to return 0; its printed
        // output is captured so the test stays quiet.
        ASSERT_EQ(scene.setModelTypes({nullptr}), 0);
    }
    StaticModelDraw &renderer = scene.getInternalData().staticModelDraw;
    ASSERT_EQ(renderer.inputModel(model.get(), 0, {{3, own.get()}}), StaticModelDraw::DONE);
    ModelInstance instance;
    ASSERT_EQ(scene.attachInstanceObj(0, instance), 1);
    // The first pass draws with whatever shine setModelTypes left, and the second clears it
    // explicitly before drawing.
    for(const char *shine : {"handed over", "none"}) {
        if(std::string(shine) == "none")
            renderer.setShineTexture(nullptr);
        // Binding the green texture to unit 1 before each draw means a renderer that samples unit
        // 1 without rebinding would show (100, 100, 0) instead of (100, 0, 0).
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, stale->getID());
        // Unit 0 is made active again so later binds in the renderer and helpers start from the
        // default unit.
        glActiveTexture(GL_TEXTURE0);
        const Utilities::Image2D frame = Support::drawWithoutWindow(scene, SIZE);
        EXPECT_PRED2(Support::closeTo, colourAt(frame, 0.0f, 0.0f), (Support::Rgb{100, 0, 0})) << shine;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(StaticModelDrawTest, ADeletedInstanceIsNotDrawnEvenBeforePrune) {
    const auto builder = Support::buildModel({Support::rectangle(-0.25f, -0.25f, 0.25f, 0.25f), 1});
    data().staticModelDraw.inputModel(builder.get(), 0, textures);
    ModelInstance left;
    auto right = std::make_unique<ModelInstance>();
    left.position = glm::vec3(-0.5f, 0.0f, 0.0f);
    right->position = glm::vec3(0.5f, 0.0f, 0.0f);
    environment->attachInstanceObj(0, left);
    environment->attachInstanceObj(0, *right);

    // The instance is destroyed while still attached, and the frame must show only the left copy.
    // This holds only if the renderer drops or skips instances that no longer exist.
    right.reset();
    const Utilities::Image2D frame = Support::drawWithCamera(*environment);
    EXPECT_PRED2(Support::closeTo, colourAt(frame, -0.5f, 0.0f), RED);
    EXPECT_PRED2(Support::closeTo, colourAt(frame, 0.5f, 0.0f), Support::BLACK);
}

TEST_F(StaticModelDrawTest, AModelTypeWithoutMeshDrawsNothing) {
    ModelInstance instance;
    // Slot 0 of the fixture's renderer has no model input in this test, yet attaching still
    // succeeds and the draw must raise no GL error.
    ASSERT_EQ(environment->attachInstanceObj(0, instance), 1);
    const Utilities::Image2D frame = Support::drawWithCamera(*environment);
    EXPECT_PRED2(Support::closeTo, colourAt(frame, 0.0f, 0.0f), Support::BLACK);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(StaticModelDrawTest, ABuilderWithoutVerticesLeavesTheSlotEmpty) {
    Utilities::ModelBuilder empty;
    // Both an empty builder and a null builder return NO_VERTICES and leave slot 0 without a
    // model.
    EXPECT_EQ(data().staticModelDraw.inputModel(&empty, 0, textures), StaticModelDraw::NO_VERTICES);
    EXPECT_EQ(data().staticModelDraw.inputModel(nullptr, 0, textures), StaticModelDraw::NO_VERTICES);
    EXPECT_FALSE(data().staticModelDraw.hasModel(0));
    const auto builder = Support::buildModel({Support::rectangle(0, 0, 1, 1)});
    // Slot 1 is accepted earlier, while 2 and -1 throw, so the fixture's renderer has slots 0 and
    // 1 only.
    EXPECT_THROW(data().staticModelDraw.inputModel(builder.get(), 2, textures), std::out_of_range);
    EXPECT_THROW(data().staticModelDraw.inputModel(builder.get(), -1, textures), std::out_of_range);
}

// Vertex arrays enabled by the static pass must not feed the morph pass,
// whose program has more attributes than the static meshes give.
TEST_F(StaticModelDrawTest, APassLeavesNoArrayEnabledForTheNextOne) {
    const auto builder = Support::buildModel({Support::rectangle(-0.25f, -0.25f, 0.25f, 0.25f), 1});
    data().staticModelDraw.inputModel(builder.get(), 0, textures);
    ModelInstance instance;
    environment->attachInstanceObj(0, instance);
    Support::drawWithCamera(*environment);

    GLint attributes = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
    for(GLint location = 0; location < attributes; location++) {
        // Starts at GL_TRUE so a query that writes nothing cannot pass as disabled.
        GLint enabled = GL_TRUE;
        glGetVertexAttribiv(static_cast<GLuint>(location), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        EXPECT_EQ(enabled, GL_FALSE) << "location " << location;
    }
}

// A renderer whose vertex text does not compile.
class BrokenModelDraw : public StaticModelDraw {
public:
    int compileBroken() {
        // missingPosition is never declared, so the vertex shader fails to compile and the link
        // fails.
        vertexShader.setShader(GL_VERTEX_SHADER, "void main() { gl_Position = missingPosition; }\n");
        fragmentShader.setShader(GL_FRAGMENT_SHADER, "void main() { gl_FragColor = vec4(1.0); }\n");
        // Reaches the protected shaders and compilieProgram through the subclass.
        return compilieProgram();
    }
};

TEST_F(StaticModelDrawTest, AFailedLinkPrintsTheProgramAndShaderLogs) {
    BrokenModelDraw renderer;
    // Before any shader text is set, compilieProgram reports PROGRAM_NOT_SET rather than trying to
    // link.
    EXPECT_EQ(renderer.compilieProgram(), StaticModelDraw::PROGRAM_NOT_SET);

    Support::OutputCapture output(std::cout);
    EXPECT_EQ(renderer.compileBroken(), StaticModelDraw::PROGRAM_LINK_FAILED);
    const std::string text = output.text();
    // rfind with position 0 can only match at the start, so this checks the output begins with the
    // header.
    EXPECT_EQ(text.rfind("StaticModelDraw program has failed to compile\n", 0), 0u) << text;
    const auto vertexLog = text.find("\nVertex shader log\n");
    const auto fragmentLog = text.find("\nFragment shader log\n");
    ASSERT_NE(vertexLog, std::string::npos) << text;
    ASSERT_NE(fragmentLog, std::string::npos) << text;
    EXPECT_LT(vertexLog, fragmentLog);
    // The vertex log must name the undeclared identifier, and the search starts at the vertex log
    // heading.
    EXPECT_NE(text.find("missingPosition", vertexLog), std::string::npos) << text;
}

TEST_F(StaticModelDrawTest, EveryModelProgramLinks) {
    Support::OutputCapture output(std::cout);
    StaticModelDraw rigid;
    MorphModelDraw morph;
    SkeletalModelDraw skeletal;
    // The morph and skeletal renderers are used through their StaticModelDraw base, and each one's
    // setupProgram is checked the same way.
    for(StaticModelDraw *renderer : {&rigid, static_cast<StaticModelDraw *>(&morph), static_cast<StaticModelDraw *>(&skeletal)}) {
        renderer->setupProgram();
        GLint linked = GL_FALSE;
        glGetProgramiv(renderer->getProgram().getID(), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE) << renderer->getProgram().getInfoLog();
    }
    // A successful setup is expected to print nothing at all.
    EXPECT_EQ(output.text(), "");
}

// Clocks run at ten frames a second and wrap at the mesh's frame count, a
// morph mesh's base frame counted; rigid meshes have no clock.
struct ClockCase {
    // Used by PrintTo and as the generated test name, so each name must be unique and a valid test
    // name.
    const char *name;
    enum {
        RIGID,
        MORPH_TWO_FRAMES,
        BONED_FOUR_FRAMES
    } model;
    // Clock value held by the instance before the step, in frames.
    float start;
    float seconds;
    float expected;
};

// Lets GoogleTest print a case by its name instead of dumping its bytes.
void PrintTo(const ClockCase &row, std::ostream *out) {
    *out << row.name;
}

class StaticModelDrawClockTest : public Support::ModelDrawFixture, public testing::WithParamInterface<ClockCase> {};

TEST_P(StaticModelDrawClockTest, AdvancesAndWraps) {
    const ClockCase &row = GetParam();
    Support::ModelSpec spec{Support::rectangle(0, 0, 1, 1)};
    if(row.model == ClockCase::MORPH_TWO_FRAMES)
        spec.morphedPositions = {spec.positions, spec.positions};
    if(row.model == ClockCase::BONED_FOUR_FRAMES) {
        // Every vertex is bound to joint 0 of a single joint animated over four frames.
        spec.joints.assign(spec.positions.size(), 0);
        spec.jointCount = 1;
        spec.jointFrames = 4;
    }
    const auto builder = Support::buildModel(spec);
    // Picks the renderer that matches the mesh kind, viewed through the StaticModelDraw interface
    // that advanceTime is called on.
    StaticModelDraw &renderer = row.model == ClockCase::RIGID ? data().staticModelDraw
        : row.model == ClockCase::MORPH_TWO_FRAMES            ? static_cast<StaticModelDraw &>(data().morphModelDraw)
                                                              : data().skeletalModelDraw;
    renderer.inputModel(builder.get(), 0, textures);
    ModelInstance instance;
    instance.time = row.start;
    environment->attachInstanceObj(0, instance);

    renderer.advanceTime(row.seconds);
    // advanceTime writes into the attached instance itself, so the local object shows the result.
    // For example, morph 2.9 + 0.25 s × 10 = 5.4, which wraps at 3 frames to 2.4, and boned 3.9 +
    // 0.5 = 4.4 wraps at 4 to 0.4.
    EXPECT_NEAR(instance.time, row.expected, 1e-5f);
}

// Each case's name becomes its test name through the lambda below.
INSTANTIATE_TEST_SUITE_P(Clocks, StaticModelDrawClockTest,
    testing::Values(ClockCase{"MorphWrapsPastItsLastFrame", ClockCase::MORPH_TWO_FRAMES, 2.9f, 0.25f, 2.4f},
        ClockCase{"MorphTenthOfASecondIsOneFrame", ClockCase::MORPH_TWO_FRAMES, 0.5f, 0.1f, 1.5f},
        ClockCase{"BonedWrapsAtItsFrameCount", ClockCase::BONED_FOUR_FRAMES, 3.9f, 0.05f, 0.4f},
        ClockCase{"BonedInsideItsFrames", ClockCase::BONED_FOUR_FRAMES, 1.0f, 0.2f, 3.0f},
        ClockCase{"RigidHasNoClock", ClockCase::RIGID, 1.25f, 3.0f, 1.25f}),
    [](const testing::TestParamInfo<ClockCase> &info) { return std::string(info.param.name); });

}
