#include "graphics/Environment.h"

#include "graphics/Camera.h"
#include "graphics/ModelInstance.h"
#include "graphics/Text2DBuffer.h"
#include "graphics/Window.h"
#include "tests/graphics/FontFixture.h"
#include "tests/graphics/sdl2/gles2/Internal/ModelDrawFixture.h"

#include <glm/gtc/matrix_transform.hpp>

#include <memory>
#include <string>
#include <vector>

using Graphics::ModelInstance;
using Support::colourAt;

namespace {

// The colour of the frame's pixel in that column and row (top row 0).
Support::Rgb pixelAt(const Utilities::Image2D &frame, int column, int row) {
    const float width = frame.getWidth(), height = frame.getHeight();
    return colourAt(frame, (column + 0.5f) * 2.0f / width - 1.0f, 1.0f - (row + 0.5f) * 2.0f / height);
}

// Two rigid models over the whole window: type 0 in red, drawn first, and
// type 1 in green, at the depths of the row. Whichever is nearer shows,
// in every frame (the depth buffer is cleared for each).
struct DepthCase {
    const char *name;
    float firstDepth;
    float secondDepth;
    Support::Rgb expected;

    friend void PrintTo(const DepthCase &row, std::ostream *out) { *out << row.name; }
};

class EnvironmentDepthTest : public Support::ModelDrawFixture, public testing::WithParamInterface<DepthCase> {};

TEST_P(EnvironmentDepthTest, TheNearerFaceHidesTheFartherOne) {
    const DepthCase &row = GetParam();
    const auto red = Support::buildModel({Support::rectangle(-1.0f, -1.0f, 1.0f, 1.0f), 1});
    const auto green = Support::buildModel({Support::rectangle(-1.0f, -1.0f, 1.0f, 1.0f), 2});
    data().staticModelDraw.inputModel(red.get(), 0, textures);
    data().staticModelDraw.inputModel(green.get(), 1, textures);
    ModelInstance first, second;
    first.position = glm::vec3(0.0f, 0.0f, row.firstDepth);
    second.position = glm::vec3(0.0f, 0.0f, row.secondDepth);
    environment->attachInstanceObj(0, first);
    environment->attachInstanceObj(1, second);

    for(int frame = 0; frame < 2; frame++) {
        const Utilities::Image2D image = Support::drawWithCamera(*environment);
        EXPECT_PRED2(Support::closeTo, colourAt(image, 0.0f, 0.0f), row.expected) << "frame " << frame;
        EXPECT_PRED2(Support::closeTo, colourAt(image, -0.9f, 0.9f), row.expected) << "frame " << frame;
    }
}

// Depth 0 is the middle of the depth range; smaller is nearer.
INSTANTIATE_TEST_SUITE_P(Depths, EnvironmentDepthTest,
    testing::Values(DepthCase{"NearDrawnFirst", -0.5f, 0.5f, {255, 0, 0}}, DepthCase{"NearDrawnLast", 0.5f, -0.5f, {0, 255, 0}}),
    [](const testing::TestParamInfo<DepthCase> &info) { return std::string(info.param.name); });

class EnvironmentFrameTest : public Support::ModelDrawFixture {};

// The overlay is drawn after the models and over them, however near they
// are: a line of green blocks on a red model in front of the text's depth.
TEST_F(EnvironmentFrameTest, OverlayTextShowsOverTheNearestModel) {
    const auto wall = Support::buildModel({Support::rectangle(-1.0f, -1.0f, 1.0f, 1.0f), 1});
    data().staticModelDraw.inputModel(wall.get(), 0, textures);
    ModelInstance instance;
    instance.position = glm::vec3(0.0f, 0.0f, -0.9f);
    environment->attachInstanceObj(0, instance);

    // Blocks 4 wide and 8 high, one pixel apart, from the top-left corner.
    auto font = Support::makeBlockFont(4, 8, 0);
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(Graphics::Text2DBuffer::loadFonts(*environment, {font.get()}), 1);
    std::unique_ptr<Graphics::Text2DBuffer> text(Graphics::Text2DBuffer::alloc(*environment));
    text->setFont(0);
    text->setPosition(glm::vec2(0.0f, 0.0f));
    text->setColor(glm::vec4(0.0f, 1.0f, 0.0f, 1.0f));
    text->print("0123456789");

    auto *camera = new Graphics::Camera();
    camera->setViewport(0, 0, SIZE, SIZE);
    camera->setProjection2D(glm::ortho(0.0f, static_cast<float>(SIZE), -static_cast<float>(SIZE), 0.0f));
    camera->attachText2DBuffer(*text);
    environment->getWindow()->attachCamera(*camera);
    const Utilities::Image2D frame = environment->drawAndReadFrame();
    environment->getWindow()->removeCamera(camera);
    Graphics::Text2DBuffer::loadFonts(*environment, {});

    for(int x : {1, 6, 41}) {
        EXPECT_PRED2(Support::closeTo, pixelAt(frame, x, 3), GREEN) << x;
        // The gap after each block shows the model.
        EXPECT_PRED2(Support::closeTo, pixelAt(frame, x + 3, 3), RED) << x;
    }
    EXPECT_PRED2(Support::closeTo, pixelAt(frame, 20, 40), RED);
}

// Two cameras over the whole window, each seeing the model from its own
// side: the frame holds both pictures, the second camera's pass drawn over
// the first without clearing it.
TEST_F(EnvironmentFrameTest, TheSecondCameraDrawsOverTheFirstWithoutAClear) {
    const auto square = Support::buildModel({Support::rectangle(-0.25f, -0.25f, 0.25f, 0.25f), 1});
    data().staticModelDraw.inputModel(square.get(), 0, textures);
    ModelInstance instance;
    environment->attachInstanceObj(0, instance);

    Graphics::Window &window = *environment->getWindow();
    std::vector<Graphics::Camera *> cameras;
    for(float shift : {-0.5f, 0.5f}) {
        auto *camera = new Graphics::Camera();
        camera->setViewport(0, 0, SIZE, SIZE);
        camera->setView3D(glm::translate(glm::mat4(1.0f), glm::vec3(shift, 0.0f, 0.0f)));
        window.attachCamera(*camera);
        cameras.push_back(camera);
    }
    const Utilities::Image2D frame = environment->drawAndReadFrame();
    for(Graphics::Camera *camera : cameras)
        window.removeCamera(camera);

    EXPECT_PRED2(Support::closeTo, colourAt(frame, -0.5f, 0.0f), RED);
    EXPECT_PRED2(Support::closeTo, colourAt(frame, 0.5f, 0.0f), RED);
    EXPECT_PRED2(Support::closeTo, colourAt(frame, 0.0f, 0.0f), Support::BLACK);
}

}
