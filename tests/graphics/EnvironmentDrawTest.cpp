#include "graphics/Environment.h"

#include "graphics/Camera.h"
#include "graphics/ModelInstance.h"
#include "graphics/Text2DBuffer.h"
#include "graphics/Window.h"
#include "tests/graphics/FontFixture.h"
#include "tests/graphics/sdl2/gles2/Internal/ModelDrawFixture.h"
#include "tests/support/process/ChildProcess.h"
#include "tests/support/files/ScratchFolder.h"
#include "tests/support/viewer/SwapReport.h"

#include <glm/gtc/matrix_transform.hpp>

#include <link.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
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

// The sanitizer runtime this process runs with, empty in a build without it.
std::string sanitizerRuntime() {
    std::string path;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *found) {
            if(std::strstr(info->dlpi_name, "/libasan.so") == nullptr)
                return 0;
            *static_cast<std::string *>(found) = info->dlpi_name;
            return 1;
        },
        &path);
    return path;
}

// This process's environment with the swap counter preloaded, reporting to
// that file. A sanitizer build's runtime has to come first in the preload
// list, so it is named before the counter.
std::vector<std::string> countingEnvironment(const std::string &report) {
    std::vector<std::string> variables;
    for(const std::string &text : Support::currentEnvironment()) {
        if(text.rfind("LD_PRELOAD=", 0) != 0 && text.rfind("ZK_SWAP_REPORT=", 0) != 0 && text.rfind("ASAN_OPTIONS=", 0) != 0)
            variables.push_back(text);
    }
    const std::string runtime = sanitizerRuntime();
    variables.push_back("LD_PRELOAD=" + (runtime.empty() ? "" : runtime + ":") + ZK_SWAP_COUNTER);
    variables.push_back("ZK_SWAP_REPORT=" + report);
    // Mesa and SDL keep memory until the end of a GL program.
    variables.push_back("ASAN_OPTIONS=detect_leaks=0");
    return variables;
}

// drawFrame swaps after each camera of the window, and not at all without
// one; counted outside the library, in a program drawing that many frames.
struct SwapCase {
    const char *name;
    int cameras;
    int frames;
    unsigned long swaps;

    friend void PrintTo(const SwapCase &row, std::ostream *out) { *out << row.name; }
};

class EnvironmentSwapTest : public testing::TestWithParam<SwapCase> {};

TEST_P(EnvironmentSwapTest, EveryCameraIsSwappedOnce) {
    const SwapCase &row = GetParam();
    Support::ScratchFolder scratch;
    const std::string report = scratch.file("swaps.txt");
    const Support::ToolRun run = Support::runTool({ZK_CAMERA_FRAMES, std::to_string(row.cameras), std::to_string(row.frames)},
        countingEnvironment(report), std::chrono::seconds(60));
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "status " << run.status << "\n" << run.output;

    EXPECT_EQ(Support::readSwapReport(report).value_or(Support::SwapReport()).frames, row.swaps);
}

INSTANTIATE_TEST_SUITE_P(Frames, EnvironmentSwapTest,
    testing::Values(SwapCase{"NoCamera", 0, 2, 0}, SwapCase{"OneCamera", 1, 2, 2}, SwapCase{"TwoCameras", 2, 3, 6}),
    [](const testing::TestParamInfo<SwapCase> &info) { return std::string(info.param.name); });

}
