// The model viewer's frame loop run inside the test: the viewer's own start-up
// over the generated data, keys pushed into SDL's queue, and frames of
// lengths the test chooses, or the loop run against a clock the test sets,
// so that the turn, the step cooldown and the animation clocks are exact
// numbers, read off the instance on screen.
#include "apps/model_viewer/FrameLoop.h"

#include "apps/common/FrameTimer.h"
#include "apps/common/ViewerMain.h"
#include "apps/model_viewer/Options.h"
#include "apps/model_viewer/Session.h"
#include "data/mission/BMPResource.h"
#include "data/mission/ObjResource.h"
#include "graphics/Camera.h"
#include "graphics/Environment.h"
#include "graphics/EnvironmentInternalData.h"
#include "graphics/ModelInstance.h"
#include "graphics/Window.h"
#include "tests/graphics/GLContextFixture.h"
#include "tests/support/process/HeldFileSizeLimit.h"
#include "tests/support/viewer/FramePicture.h"
#include "tests/support/files/GltfValidator.h"
#include "tests/support/viewer/KeyBindings.h"
#include "tests/support/viewer/PixelHue.h"
#include "tests/support/files/PngReadBack.h"
#include "tests/support/viewer/RecordingText.h"
#include "tests/support/mission/SampleData.h"
#include "tests/support/files/ScratchFolder.h"
#include "tests/support/files/StepHookInUse.h"
#include "tests/support/viewer/ScreenImage.h"
#include "tests/support/viewer/SdlEvents.h"
#include "tests/support/viewer/SwappedFrames.h"
#include "tests/support/viewer/TestClock.h"
#include "tests/support/viewer/ViewerOverlays.h"
#include "tests/support/viewer/ViewerStartUp.h"
#include "tests/support/viewer/ViewerWorkFolder.h"

#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using Apps::ModelViewer::FrameLoop;
using Apps::ModelViewer::Options;
using Apps::ModelViewer::Session;
using Graphics::SDL2::GLES2::Internal::StaticModelDraw;
using Support::Hue;
using Support::ModelViewerOverlay;
using Support::SampleData;
using Support::ScreenImage;
using Support::SdlEvents;

namespace {

constexpr double PI = 3.14159265358979323846;

std::chrono::nanoseconds lasting(double seconds) {
    return std::chrono::nanoseconds(std::llround(seconds * 1e9));
}

// A frame of a case: the keys tapped (pressed and released) and those only
// pressed before it, and its length in seconds.
struct FrameInput {
    std::vector<std::string> taps;
    double seconds;
    std::vector<std::string> presses = {};
};

// Names a table's rows by their name field.
template <typename Row>
std::string rowName(const testing::TestParamInfo<Row> &info) {
    return info.param.name;
}

// A registered instance and the model type it is drawn as.
struct Placed {
    uint32_t modelType;
    const Graphics::ModelInstance *instance;
};

std::string described(const Support::RecordingText::Line &line) {
    std::ostringstream text;
    text << "font " << line.font << ", colour (" << line.color.r << ", " << line.color.g << ", " << line.color.b << ", "
         << line.color.a << "), pen (" << line.pen.x << ", " << line.pen.y << "): " << line.text;
    return text.str();
}

// The overlay's lines: the index, and the export line naming the input.
std::string indexLine(const std::string &index) {
    return described(Support::RecordingText::Line::of(ModelViewerOverlay::INDEX, "index = " + index));
}
std::string exportLine(const std::string &input) {
    return described(
        Support::RecordingText::Line::of(ModelViewerOverlay::EXPORT, "PRESS the \"" + input + "\" button to export model."));
}

// The turn about the vertical axis after spinning for seconds at one radian
// a second, as a rotation matrix: a stored quaternion of all zeros, which a
// new instance holds, draws as the identity as well as (1, 0, 0, 0) does.
glm::mat3 turnAfter(float seconds) {
    return glm::mat3_cast(glm::quat(std::cos(seconds / 2.0f), 0.0f, std::sin(seconds / 2.0f), 0.0f));
}

// For failure messages: the turn about the vertical axis a rotation shows.
double turnOf(const glm::quat &rotation) {
    return 2.0 * std::atan2(static_cast<double>(rotation.y), static_cast<double>(rotation.w));
}

unsigned countLit(const ScreenImage &image) {
    return image.countLit(0, 0, image.width, image.height);
}

// The middle of the window, where the models stand.
unsigned countLitInMiddle(const ScreenImage &image) {
    return image.countLit(image.width / 4, image.height / 4, image.width * 3 / 4, image.height * 3 / 4);
}

// The regular files directly in folder, sorted.
std::vector<std::string> filesIn(const std::filesystem::path &folder) {
    std::vector<std::string> names;
    for(const std::filesystem::directory_entry &entry : std::filesystem::directory_iterator(folder)) {
        if(entry.is_regular_file())
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The viewer as its start-up leaves it, over the generated data with every
// input of the keyboard set bound to the keys of Support::KeyBindings, and
// its frame loop with the overlay recorded.
class ModelViewerFrameTest : public testing::Test {
protected:
    Support::ViewerWorkFolder work{Support::KeyBindings::fileText()};
    // The clock of the start-up and of the loop run through it.
    Support::TestClock clock;
    const Apps::Common::FrameTimer timer = clock.timer();
    Options options;
    std::unique_ptr<Session> session;
    std::unique_ptr<Support::RecordingText> lines;
    std::unique_ptr<FrameLoop> loop;
    // What the start-up wrote on standard output and on the error stream.
    std::string startOutput;
    std::string startErrors;

    void SetUp() override { ASSERT_EQ(work.error(), ""); }
    void TearDown() override { close(); }

    // Takes the viewer's start-up as main does, for the arguments of its
    // command line (without the program name), and makes the frame loop.
    void open(const std::vector<std::string> &arguments) {
        ASSERT_NO_FATAL_FAILURE(start(arguments, Session::READY));
        lines = std::make_unique<Support::RecordingText>(session->overlay());
        loop = std::make_unique<FrameLoop>(*session, *lines, options.exportFolder);
        SdlEvents::drain();
    }

    // Only the start-up, which is to give the result.
    void start(const std::vector<std::string> &arguments, int result) {
        options = Options();
        ASSERT_EQ(options.parse(arguments), Options::PARSED);
        session = std::make_unique<Session>();
        const Support::ViewerStartUp started(*session, options, timer);
        startOutput = started.output;
        startErrors = started.errors;
        ASSERT_EQ(started.result, result) << startOutput << startErrors;
    }

    // The frame loop, which holds the model instance, goes before the session.
    void close() {
        loop.reset();
        lines.reset();
        session.reset();
    }

    void frame(const FrameInput &input) {
        for(const std::string &key : input.presses)
            ASSERT_TRUE(SdlEvents::key(key, SdlEvents::Press::DOWN)) << key;
        for(const std::string &key : input.taps) {
            ASSERT_TRUE(SdlEvents::key(key, SdlEvents::Press::DOWN)) << key;
            ASSERT_TRUE(SdlEvents::key(key, SdlEvents::Press::UP)) << key;
        }
        loop->runFrame(lasting(input.seconds));
    }
    void frame(double seconds, const std::vector<std::string> &taps = {}) { frame(FrameInput{taps, seconds}); }

    // The overlay lines of the last frame, described.
    std::vector<std::string> overlayLines() const {
        std::vector<std::string> texts;
        for(const Support::RecordingText::Line &line : lines->lastFrame())
            texts.push_back(described(line));
        return texts;
    }

    // The first lines the start-up wrote on standard output, up to count.
    std::vector<std::string> startOutputLines(size_t count) const {
        std::istringstream output(startOutput);
        std::vector<std::string> texts;
        for(std::string line; texts.size() < count && std::getline(output, line);)
            texts.push_back(line);
        return texts;
    }

    // The instances registered with the three model renderers.
    std::vector<Placed> placedInstances() const {
        const Graphics::EnvironmentInternalData &data = session->environment().getInternalData();
        const StaticModelDraw *renderers[] = {&data.staticModelDraw, &data.morphModelDraw, &data.skeletalModelDraw};
        std::vector<Placed> placed;
        for(const StaticModelDraw *renderer : renderers) {
            for(const auto &array : renderer->getModelArrays()) {
                for(uint32_t slot = 0; slot < array->liveCount; slot++)
                    placed.push_back({array->modelType, array->instances[slot]});
            }
        }
        return placed;
    }

    // The one instance on screen, expected to be of model type model; null
    // (with a failure) when there is not exactly one of that type.
    const Graphics::ModelInstance *onScreen(unsigned model) const {
        const std::vector<Placed> placed = placedInstances();
        EXPECT_EQ(placed.size(), 1u) << "instances registered";
        if(placed.size() != 1)
            return nullptr;
        EXPECT_EQ(placed[0].modelType, model) << "the model type on screen";
        return placed[0].modelType == model ? placed[0].instance : nullptr;
    }

    // The frame as the instance on screen now stands, without the overlay,
    // which the frame loop clears at the end of each frame.
    ScreenImage picture() const { return Support::FramePicture::of(session->environment().drawAndReadFrame()); }

    // The file name a model is exported under, without extension.
    std::string modelFile(unsigned model) const {
        const std::vector<Data::Mission::ObjResource *> models = Data::Mission::ObjResource::getVector(session->mission());
        return models.at(model)->getFullName(models.at(model)->getIndexWithinTag());
    }
    std::vector<std::string> modelFiles(unsigned model) const { return {modelFile(model) + ".bin", modelFile(model) + ".gltf"}; }

    // The file names of the mission's textures' images.
    std::vector<std::string> textureFiles() const {
        std::vector<std::string> names;
        for(const Data::Mission::BMPResource *texture : Data::Mission::BMPResource::getVector(session->mission()))
            names.push_back(texture->getImageFileName());
        return names;
    }

    std::string workFile(const std::string &name) const { return work.folder().file(name); }
};

// A case run frame by frame from a first model index. Each frame holds its
// input, the model it leaves on screen and what else the case judges.
template <typename Frame>
struct FrameCase {
    const char *name;
    int firstModel;
    std::vector<Frame> frames;
};

template <typename Frame>
void PrintTo(const FrameCase<Frame> &row, std::ostream *out) {
    *out << row.name;
}

template <typename Frame>
class FrameCaseTest : public ModelViewerFrameTest, public testing::WithParamInterface<FrameCase<Frame>> {
protected:
    // Runs the case's frames; after each, judges the instance on screen,
    // which must be of the frame's model.
    void runFrames(const std::function<void(const Frame &, const Graphics::ModelInstance &)> &judge) {
        const FrameCase<Frame> &row = this->GetParam();
        ASSERT_NO_FATAL_FAILURE(open({"--start", std::to_string(row.firstModel)}));
        for(size_t index = 0; index < row.frames.size(); index++) {
            SCOPED_TRACE("frame " + std::to_string(index + 1));
            ASSERT_NO_FATAL_FAILURE(frame(row.frames[index].input));
            const Graphics::ModelInstance *instance = onScreen(row.frames[index].model);
            ASSERT_NE(instance, nullptr);
            judge(row.frames[index], *instance);
        }
    }
};

// The turn: one radian a second about the vertical axis, from rest at the
// moment the model on screen was placed. A step places the next model's
// instance after the frame's turn, so it is drawn at rest in that frame.
struct SpinFrame {
    FrameInput input;
    unsigned model;
    // The time the instance on screen has turned for.
    float turnSeconds;
};

using ModelViewerFrameSpinTest = FrameCaseTest<SpinFrame>;

TEST_P(ModelViewerFrameSpinTest, TurnIsTheSummedFrameTimeSinceThePlacing) {
    runFrames([](const SpinFrame &expected, const Graphics::ModelInstance &instance) {
        EXPECT_TRUE(glm::mat3_cast(instance.rotation) == turnAfter(expected.turnSeconds))
            << "turned by " << turnOf(instance.rotation) << " radians, not " << expected.turnSeconds;
        EXPECT_EQ(instance.position, glm::vec3(0.0f));
    });
}

INSTANTIATE_TEST_SUITE_P(Frames, ModelViewerFrameSpinTest,
    testing::Values(FrameCase<SpinFrame>{"OneRadianASecondFromTheFirstFrame", SampleData::STATIC_MODEL,
                        {{{{}, 0.0}, 0, 0.0f}, {{{}, 0.25}, 0, 0.25f}, {{{}, 0.25}, 0, 0.5f}, {{{}, 0.5}, 0, 1.0f},
                            {{{}, 1.0}, 0, 2.0f}, {{{}, 2.5}, 0, 4.5f}}},
        // Round the models, each of its own renderer, and to the first again.
        FrameCase<SpinFrame>{"EveryStepPlacesTheNextModelAtRest", SampleData::STATIC_MODEL,
            {{{{}, 0.5}, 0, 0.5f}, {{{"J"}, 0.25}, 1, 0.0f}, {{{}, 0.25}, 1, 0.25f}, {{{"J"}, 0.5}, 2, 0.0f},
                {{{}, 0.75}, 2, 0.75f}, {{{"J"}, 0.25}, 0, 0.0f}, {{{}, 1.5}, 0, 1.5f}}},
        // A release that waits for the cooldown does not stop the turn.
        FrameCase<SpinFrame>{"ReleaseDuringTheCooldownKeepsTurning", SampleData::STATIC_MODEL,
            {{{{"J"}, 0.25}, 1, 0.0f}, {{{"J"}, 0.125}, 1, 0.125f}, {{{}, 0.125}, 1, 0.25f}, {{{}, 0.5}, 2, 0.0f}}}),
    rowName<FrameCase<SpinFrame>>);

// Stepping: any key's release requests the next model, which comes once the
// half-second cooldown after the step before has gone below 0, wrapping to
// model 0 past the last one. Each frame's expected model is both the index
// line's number and the model type of the one instance on screen.
struct StepFrame {
    FrameInput input;
    unsigned model;
};

using ModelViewerFrameStepTest = FrameCaseTest<StepFrame>;

TEST_P(ModelViewerFrameStepTest, IndexLineAndInstanceShowTheModelReached) {
    runFrames([this](const StepFrame &expected, const Graphics::ModelInstance &) {
        EXPECT_EQ(overlayLines(), std::vector<std::string>{indexLine(std::to_string(expected.model))});
    });
}

INSTANTIATE_TEST_SUITE_P(Frames, ModelViewerFrameStepTest,
    testing::Values(
        // Each release more than the cooldown after the step before.
        FrameCase<StepFrame>{"ReleasesOfAnyBoundKeyStepAndWrapPastTheLast", SampleData::STATIC_MODEL,
            {{{{}, 0.25}, 0}, {{{"J"}, 0.75}, 1}, {{{"Q"}, 0.75}, 2}, {{{"Up"}, 0.75}, 0}, {{{"M"}, 0.75}, 1}}},
        FrameCase<StepFrame>{"PressWithoutReleaseStepsNothing", SampleData::STATIC_MODEL,
            {{{{}, 0.75, {"J"}}, 0}, {{{}, 0.75}, 0}, {{{"J"}, 0.75}, 1}}},
        // X is bound to no input of the keyboard set.
        FrameCase<StepFrame>{
            "UnboundKeyStepsNothing", SampleData::STATIC_MODEL, {{{{"X"}, 0.75}, 0}, {{{}, 0.75}, 0}, {{{"J"}, 0.75}, 1}}},
        FrameCase<StepFrame>{
            "ReleasesInOneFrameGiveOneStep", SampleData::STATIC_MODEL, {{{{"J", "Q", "E"}, 0.75}, 1}, {{{}, 0.75}, 1}}},
        // After the step in the first frame, releases 0.2 and 0.3 seconds
        // later wait and give one step, in the first frame after the
        // cooldown; one more release after that steps at once.
        FrameCase<StepFrame>{"ReleasesDuringTheCooldownGiveOneStepOnceItRunsOut", SampleData::STATIC_MODEL,
            {{{{"J"}, 0.1}, 1}, {{{}, 0.1}, 1}, {{{"J"}, 0.1}, 1}, {{{"J"}, 0.1}, 1}, {{{}, 0.1}, 1}, {{{}, 0.2}, 2},
                {{{}, 0.5}, 2}, {{{}, 0.5}, 2}, {{{"J"}, 0.1}, 0}}},
        // Half a second after a step the cooldown is exactly 0: the step
        // waits for the frame that takes it below 0.
        FrameCase<StepFrame>{"CooldownMustGoBelowZero", SampleData::STATIC_MODEL,
            {{{{"J"}, 0.25}, 1}, {{{"J"}, 0.25}, 1}, {{{}, 0.25}, 1}, {{{}, 0.25}, 2}, {{{"J"}, 0.5}, 2}, {{{}, 0.125}, 0}}},
        // The cooldown starts at 0, so a release in a first frame of no
        // length waits for the next frame.
        FrameCase<StepFrame>{"FirstFrameOfNoLengthDoesNotStep", SampleData::STATIC_MODEL, {{{{"J"}, 0.0}, 0}, {{{}, 0.125}, 1}}}),
    rowName<FrameCase<StepFrame>>);

// The animation clocks: ten frames a second, wrapping at the morphing
// model's eight frames (its base frame and seven morph frames) and at the
// boned model's sixteen; the static model's clock stays at 0. A step's new
// instance is drawn at time 0 and then advanced by its frame, as every
// instance is after drawing.
struct ClockFrame {
    FrameInput input;
    unsigned model;
    float time;
};

using ModelViewerFrameClockTest = FrameCaseTest<ClockFrame>;

TEST_P(ModelViewerFrameClockTest, InstanceTimeAdvancesByTheFrameTime) {
    runFrames(
        [](const ClockFrame &expected, const Graphics::ModelInstance &instance) { EXPECT_EQ(instance.time, expected.time); });
}

INSTANTIATE_TEST_SUITE_P(Frames, ModelViewerFrameClockTest,
    testing::Values(
        FrameCase<ClockFrame>{"MorphingModelWrapsAtEightFrames", SampleData::MORPH_MODEL,
            {{{{}, 0.25}, 1, 2.5f}, {{{}, 0.25}, 1, 5.0f}, {{{}, 0.25}, 1, 7.5f}, {{{}, 0.25}, 1, 2.0f}, {{{}, 1.5}, 1, 1.0f}}},
        FrameCase<ClockFrame>{"BonedModelWrapsAtSixteenFrames", SampleData::BONED_MODEL,
            {{{{}, 0.5}, 2, 5.0f}, {{{}, 0.5}, 2, 10.0f}, {{{}, 0.5}, 2, 15.0f}, {{{}, 0.5}, 2, 4.0f}, {{{}, 0.125}, 2, 5.25f}}},
        FrameCase<ClockFrame>{"StaticModelHasNoClock", SampleData::STATIC_MODEL, {{{{}, 0.5}, 0, 0.0f}, {{{}, 1.25}, 0, 0.0f}}},
        FrameCase<ClockFrame>{"StepStartsTheNextClockInItsFrame", SampleData::STATIC_MODEL,
            {{{{}, 0.5}, 0, 0.0f}, {{{"J"}, 0.25}, 1, 2.5f}, {{{}, 0.5}, 1, 7.5f}, {{{"J"}, 0.75}, 2, 7.5f},
                {{{}, 0.5}, 2, 12.5f}}}),
    rowName<FrameCase<ClockFrame>>);

// Without an export folder the overlay has only the index line.
TEST_F(ModelViewerFrameTest, ShowsTheFirstModelInTheMiddleOfTheDefaultWindow) {
    // A size below 1 keeps the default.
    ASSERT_NO_FATAL_FAILURE(open({"--width", "0", "--height", "-5"}));
    EXPECT_EQ(session->environment().getWindow()->getDimensions(), glm::u32vec2(640, 480));
    const std::vector<std::string> output = startOutputLines(4);
    ASSERT_EQ(output.size(), 4u) << startOutput;
    EXPECT_EQ(output[0], "\"Data/Platform/Windows/missions/GlblData\" is a valid little endian mission file");
    EXPECT_EQ(output[1], "\"Data/Platform/Windows/missions/ConFt\" is a valid little endian mission file");
    EXPECT_EQ(output[2], "Graphics::Environment::initSystem() loaded!");
    EXPECT_EQ(output[3].rfind("OpenGL version is ", 0), 0u) << output[3];
    EXPECT_EQ(startErrors, "");

    ASSERT_NO_FATAL_FAILURE(frame(0.25));
    EXPECT_EQ(overlayLines(), std::vector<std::string>{indexLine("0")});
    const ScreenImage shown = picture();
    ASSERT_EQ(shown.width, 640u);
    ASSERT_EQ(shown.height, 480u);
    // The model in the middle, nothing at the corners.
    EXPECT_GT(countLitInMiddle(shown), 640u * 480u / 40);
    EXPECT_GE(countLitInMiddle(shown) * 10, countLit(shown) * 9) << "not mostly in the middle";
    for(const auto &[x, y] :
        {std::make_pair(0u, 0u), std::make_pair(639u, 0u), std::make_pair(0u, 479u), std::make_pair(639u, 479u)})
        EXPECT_TRUE(ScreenImage::isDark(shown.at(x, y))) << x << ", " << y;
}

// The export line names the input, not the key bound to it: here ACTION
// answers to Backspace. The lines stay as the models are stepped through.
TEST_F(ModelViewerFrameTest, OverlayShowsTheIndexAndTheExportLineNamesTheActionInput) {
    {
        std::ofstream bindings(workFile("controls.json"), std::ios::trunc);
        bindings << R"({"ZarnockControl":{"subsystem":{"name":"Simple Direct Media Layer 2","major":1,"minor":0},)"
                    R"("InputSets":{"Player 1":{"ACTION":{"key":"Backspace"},"JUMP":{"key":"J"}}}}})";
    }
    // A number option reads the digits it begins with.
    ASSERT_NO_FATAL_FAILURE(open({"--model-path", "out", "--width", "320px", "--height", "240"}));
    EXPECT_EQ(session->environment().getWindow()->getDimensions(), glm::u32vec2(320, 240));
    ASSERT_NO_FATAL_FAILURE(frame(0.25));
    EXPECT_EQ(overlayLines(), (std::vector<std::string>{indexLine("0"), exportLine("ACTION")}));
    for(const char *shown : {"1", "2", "0"}) {
        ASSERT_NO_FATAL_FAILURE(frame(0.75, {"J"}));
        EXPECT_EQ(overlayLines(), (std::vector<std::string>{indexLine(shown), exportLine("ACTION")}));
    }
    // A key of no input, A here, neither steps nor exports.
    ASSERT_NO_FATAL_FAILURE(frame(0.75, {"A"}));
    EXPECT_EQ(overlayLines(), (std::vector<std::string>{indexLine("0"), exportLine("ACTION")}));
    EXPECT_TRUE(filesIn(workFile("out")).empty());

    ASSERT_NO_FATAL_FAILURE(frame(0.75, {"Backspace"}));
    EXPECT_TRUE(std::filesystem::exists(workFile("out/" + modelFile(0) + ".gltf")));
    EXPECT_EQ(overlayLines(), (std::vector<std::string>{indexLine("1"), exportLine("ACTION")}));
}

// Each release of ACTION exports the model on screen, then steps to the
// next one; the first also writes every texture, and only the first.
TEST_F(ModelViewerFrameTest, ActionExportsTexturesOnceAndTheModelOnScreen) {
    ASSERT_NO_FATAL_FAILURE(open({"--model-path", "out"}));
    ASSERT_NO_FATAL_FAILURE(frame(0.25));
    EXPECT_TRUE(filesIn(workFile("out")).empty());
    ASSERT_NO_FATAL_FAILURE(frame(0.25, {"A"}));
    EXPECT_EQ(lines->lineStarting("index = "), "index = 1");

    const std::vector<std::string> textures = textureFiles();
    ASSERT_EQ(textures.size(), SampleData::TEXTURE_COUNT);
    std::vector<std::string> expected = textures;
    for(const std::string &name : modelFiles(0))
        expected.push_back(name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filesIn(workFile("out")), expected);
    for(const std::string &name : textures) {
        const Support::PngPixels png = Support::readPng(workFile("out/" + name));
        EXPECT_TRUE(png.read) << name;
        EXPECT_EQ(png.width, 256u) << name;
        EXPECT_EQ(png.height, 256u) << name;
    }
    EXPECT_VALID_GLTF(workFile("out/" + modelFile(0) + ".gltf"));

    // The textures go aside, so that the next exports show what they write;
    // they come back for the validator, which loads the textures a model names.
    Support::ScratchFolder aside;
    for(unsigned step = 1; step <= SampleData::MODEL_COUNT; step++) {
        const unsigned model = step % SampleData::MODEL_COUNT;
        SCOPED_TRACE("model " + std::to_string(model));
        for(const std::string &name : filesIn(workFile("out")))
            std::filesystem::rename(workFile("out/" + name), aside.file(name));
        ASSERT_NO_FATAL_FAILURE(frame(0.75, {"A"}));
        EXPECT_EQ(lines->lineStarting("index = "), "index = " + std::to_string((model + 1) % SampleData::MODEL_COUNT));
        EXPECT_EQ(filesIn(workFile("out")), modelFiles(model));
        for(const std::string &name : textures)
            std::filesystem::copy_file(aside.file(name), workFile("out/" + name));
        EXPECT_VALID_GLTF(workFile("out/" + modelFile(model) + ".gltf"));
    }
}

TEST_F(ModelViewerFrameTest, WithoutExportFolderExportsGoToTheWorkingFolder) {
    ASSERT_NO_FATAL_FAILURE(open({}));
    ASSERT_NO_FATAL_FAILURE(frame(0.25, {"A"}));
    std::vector<std::string> expected = textureFiles();
    for(const std::string &name : modelFiles(0))
        expected.push_back(name);
    expected.push_back("controls.json");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filesIn(workFile("")), expected);
    EXPECT_TRUE(filesIn(workFile("out")).empty());
    EXPECT_VALID_GLTF(workFile(modelFile(0) + ".gltf"));
}

// The export's folder swapped for another once the first texture is in
// place: every file of that export, the textures and the model, lands in
// the folder the export began in.
TEST_F(ModelViewerFrameTest, ExportFolderSwappedDuringAnExportKeepsEveryFileInIt) {
    ASSERT_NO_FATAL_FAILURE(open({"--model-path", "out"}));
    bool swapped = false;
    {
        const Support::StepHookInUse hook([&](Utilities::Writing::WriteStep::Point point, const std::string &) {
            if(point != Utilities::Writing::WriteStep::PLACED || swapped)
                return;
            std::error_code failed;
            std::filesystem::rename(workFile("out"), workFile("out.away"), failed);
            swapped = !failed && std::filesystem::create_directory(workFile("out"), failed);
        });
        ASSERT_NO_FATAL_FAILURE(frame(0.25, {"A"}));
    }
    EXPECT_TRUE(swapped);
    std::vector<std::string> expected = textureFiles();
    for(const std::string &name : modelFiles(0))
        expected.push_back(name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filesIn(workFile("out.away")), expected);
    EXPECT_TRUE(filesIn(workFile("out")).empty());
}

// The loop run against a clock the test sets, as main runs it against the
// real one. The first frame comes 1.5 seconds after the start-up's time
// stamp, with the window closed: the model turns and animates for all of
// that time, the frame is drawn, pauses for what is left of 17 ms and is the last.
TEST_F(ModelViewerFrameTest, LoopThroughTheClockDrawsTheFrameThatSeesTheCloseAndEnds) {
    ASSERT_NO_FATAL_FAILURE(open({"--start", std::to_string(SampleData::MORPH_MODEL)}));
    EXPECT_EQ(session->lastFrame(), Support::TestClock::START);
    clock.advance(lasting(1.5));
    ASSERT_TRUE(SdlEvents::quit());
    const unsigned long swaps = Support::SwappedFrames::count();
    loop->run(timer, session->lastFrame());
    EXPECT_EQ(Support::SwappedFrames::count() - swaps, 1u) << "frames drawn";
    EXPECT_EQ(overlayLines(), std::vector<std::string>{indexLine(std::to_string(SampleData::MORPH_MODEL))});
    const Graphics::ModelInstance *instance = onScreen(SampleData::MORPH_MODEL);
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(glm::mat3_cast(instance->rotation) == turnAfter(1.5f)) << "turned by " << turnOf(instance->rotation);
    // Ten animation frames a second, wrapping at eight.
    EXPECT_EQ(instance->time, 7.0f);
    EXPECT_EQ(clock.pauses(), std::vector<std::chrono::nanoseconds>{std::chrono::milliseconds(17)});
}

// Closing the window during the key prompts ends the start-up without the
// frame loop, and the key-binding file is written with the keys given so
// far, none. The first model is placed all the same, at its index. The first
// frame's time would have run from before the prompts.
TEST_F(ModelViewerFrameTest, ClosedDuringTheKeyPromptsTheStartUpEndsWithoutTheLoop) {
    ASSERT_TRUE(std::filesystem::remove(workFile(Support::ViewerWorkFolder::BINDING_FILE)));
    unsigned prompts = 0;
    {
        const Support::SwappedFrames::Watch closeAtThePrompt([&prompts](const ScreenImage &) {
            prompts++;
            SdlEvents::quit();
        });
        ASSERT_NO_FATAL_FAILURE(start({"--start", std::to_string(SampleData::BONED_MODEL)}, Apps::Common::ViewerMain::DONE));
    }
    EXPECT_NE(onScreen(SampleData::BONED_MODEL), nullptr);
    EXPECT_NE(work.folder().readText(Support::ViewerWorkFolder::BINDING_FILE).find("\"Player 1\" : null"), std::string::npos);
    // The first question drawn was closed at once: nothing was waited for.
    EXPECT_EQ(prompts, 1u) << "no key prompt, or more than one";
    EXPECT_TRUE(clock.waits().empty());
    EXPECT_TRUE(clock.pauses().empty());
    EXPECT_EQ(session->lastFrame(), Support::TestClock::START) << "the time stamp taken after the key prompts";
}

// A mission without models shows its notice, and nothing below it, each
// pass drawn and then paused for 40 ms, until the pass that sees the window
// closed; the start-up then ends without the frame loop.
TEST_F(ModelViewerFrameTest, MissionWithoutModelsShowsTheNoticeUntilTheWindowIsClosed) {
    std::vector<ScreenImage> passes;
    {
        const Support::SwappedFrames::Watch closeAtTheThird([&passes](const ScreenImage &picture) {
            passes.push_back(picture);
            if(passes.size() == 3)
                SdlEvents::quit();
        });
        ASSERT_NO_FATAL_FAILURE(
            start({"--id", SampleData::PLAIN_MISSION, "--width", "1280", "--height", "240"}, Apps::Common::ViewerMain::DONE));
    }
    const std::string notice = "In the IFF for " + SampleData::PLAIN_MISSION +
        " there are no models detected. Thus this model viewer has no 3D model to show.";
    ASSERT_EQ(passes.size(), 4u);
    for(size_t pass = 0; pass < passes.size(); pass++) {
        EXPECT_EQ(ModelViewerOverlay::NOTICE.mismatch(passes[pass], notice), "") << "pass " << pass + 1;
        EXPECT_EQ(passes[pass].countLit(0, 32, passes[pass].width, passes[pass].height), 0u) << "pass " << pass + 1;
    }
    EXPECT_EQ(clock.pauses(), std::vector<std::chrono::nanoseconds>(4, std::chrono::milliseconds(40)));
}

// A first model index that names no model places nothing, and ACTION then
// exports only the textures; the first step goes to the next index, or
// wraps to model 0 when that names no model either. A negative index shows
// as its unsigned 32-bit form.
struct StartCase {
    const char *name;
    const char *start;
    const char *shownIndex;
    bool firstPlaced;
    unsigned stepped;
};

void PrintTo(const StartCase &row, std::ostream *out) {
    *out << row.name;
}

class ModelViewerFrameStartTest : public ModelViewerFrameTest, public testing::WithParamInterface<StartCase> {};

TEST_P(ModelViewerFrameStartTest, StartIndexShowsItsModelOrNothingUntilTheFirstStep) {
    const StartCase &row = GetParam();
    ASSERT_NO_FATAL_FAILURE(open({"--model-path", "out", "--start", row.start}));
    ASSERT_NO_FATAL_FAILURE(frame(0.25));
    EXPECT_EQ(overlayLines(), (std::vector<std::string>{indexLine(row.shownIndex), exportLine("ACTION")}));
    const ScreenImage first = picture();
    if(row.firstPlaced) {
        EXPECT_NE(onScreen(static_cast<unsigned>(std::stoi(row.start))), nullptr);
        EXPECT_GT(countLitInMiddle(first), 1000u);
    } else {
        EXPECT_TRUE(placedInstances().empty()) << "an instance is registered";
        EXPECT_EQ(countLit(first), 0u) << "something is drawn";
    }

    ASSERT_NO_FATAL_FAILURE(frame(0.25, {"A"}));
    std::vector<std::string> expected = textureFiles();
    if(row.firstPlaced) {
        for(const std::string &name : modelFiles(static_cast<unsigned>(std::stoi(row.start))))
            expected.push_back(name);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filesIn(workFile("out")), expected);
    EXPECT_EQ(overlayLines(), (std::vector<std::string>{indexLine(std::to_string(row.stepped)), exportLine("ACTION")}));
    EXPECT_NE(onScreen(row.stepped), nullptr);
    EXPECT_GT(countLitInMiddle(picture()), 1000u);

    ASSERT_NO_FATAL_FAILURE(frame(0.75, {"A"}));
    for(const std::string &name : modelFiles(row.stepped))
        EXPECT_TRUE(std::filesystem::exists(workFile("out/" + name))) << name;
}

INSTANTIATE_TEST_SUITE_P(Indexes, ModelViewerFrameStartTest,
    testing::Values(StartCase{"ModelOneStepsToTwo", "1", "1", true, 2}, StartCase{"OnePastTheLastWraps", "3", "3", false, 0},
        StartCase{"FivePastTheLastWraps", "5", "5", false, 0},
        StartCase{"NegativeShowsItsUnsignedForm", "-1", "4294967295", false, 0},
        // The index after the largest int is negative, past the models as well.
        StartCase{"LargestIntWraps", "2147483647", "2147483647", false, 0}),
    rowName<StartCase>);

// The generated static model is a cube with a colour of its own on each
// side face. At rest its cyan face looks at the camera; a positive turn
// about the vertical axis brings the face on the left to the front, so the
// faces take the front in this order, a quarter turn each.
const Hue CUBE_FACES_IN_TURN_ORDER[] = {Hue::CYAN, Hue::GREEN, Hue::PURPLE, Hue::RED};

// The cube's side face that shows the most.
Hue frontFace(const ScreenImage &image) {
    const std::array<unsigned, 7> counts = Support::countHues(image);
    Hue front = Hue::NONE;
    unsigned most = 0;
    for(Hue face : CUBE_FACES_IN_TURN_ORDER) {
        if(counts[static_cast<size_t>(face)] > most) {
            most = counts[static_cast<size_t>(face)];
            front = face;
        }
    }
    return front;
}

// Each quarter turn at one radian a second takes a quarter of 2π seconds;
// the cube is placed anew at rest after a round of steps.
TEST_F(ModelViewerFrameTest, CubeShowsItsFacesInTurnOrderFromRestAtEveryStep) {
    ASSERT_NO_FATAL_FAILURE(open({"--width", "320", "--height", "240"}));
    ASSERT_NO_FATAL_FAILURE(frame(0.0));
    EXPECT_EQ(nameOf(frontFace(picture())), nameOf(Hue::CYAN)) << "at rest";
    for(unsigned quarter = 1; quarter < 4; quarter++) {
        ASSERT_NO_FATAL_FAILURE(frame(PI / 2));
        EXPECT_EQ(nameOf(frontFace(picture())), nameOf(CUBE_FACES_IN_TURN_ORDER[quarter])) << quarter << "/4 of a turn";
    }
    // Steps a second apart: a turn carried on from before would show the
    // green face once the next frame turns the new instance.
    for(unsigned step = 0; step < SampleData::MODEL_COUNT; step++)
        ASSERT_NO_FATAL_FAILURE(frame(1.0, {"J"}));
    ASSERT_NE(onScreen(SampleData::STATIC_MODEL), nullptr);
    EXPECT_EQ(nameOf(frontFace(picture())), nameOf(Hue::CYAN)) << "placed again";
    ASSERT_NO_FATAL_FAILURE(frame(0.0));
    EXPECT_EQ(nameOf(frontFace(picture())), nameOf(Hue::CYAN)) << "a frame after the placing";
}

// The highest row with something drawn in the columns [left, right); the
// height when there is none.
unsigned topLitRow(const ScreenImage &image, unsigned left, unsigned right) {
    for(unsigned y = 0; y < image.height; y++) {
        if(image.countLit(left, y, right, y + 1) > 0)
            return y;
    }
    return image.height;
}

// The morphing model's top tip lies on the vertical axis, so the turn leaves
// it in place and only the morph frames move it up and down the window.
TEST_F(ModelViewerFrameTest, MorphingModelsTipMovesWithItsClock) {
    ASSERT_NO_FATAL_FAILURE(open({"--start", std::to_string(SampleData::MORPH_MODEL)}));
    unsigned highest = 480, lowest = 0;
    // Eight frames of an eighth of a second: seven of the clock's eight
    // frames, the base frame among them.
    for(unsigned index = 0; index < 8; index++) {
        ASSERT_NO_FATAL_FAILURE(frame(0.125));
        const ScreenImage image = picture();
        const unsigned tip = topLitRow(image, image.width / 2 - 20, image.width / 2 + 20);
        highest = std::min(highest, tip);
        lowest = std::max(lowest, tip);
    }
    EXPECT_GE(lowest, highest + 24) << "the tip stays between rows " << highest << " and " << lowest;
}

// The direction, in radians from the rows and taken modulo π, of the
// longest extent of the pixels of hue; false when there are too few.
bool longestDirection(const ScreenImage &image, Hue hue, double &angle) {
    double count = 0, sumX = 0, sumY = 0, sumXX = 0, sumYY = 0, sumXY = 0;
    for(unsigned y = 0; y < image.height; y++) {
        for(unsigned x = 0; x < image.width; x++) {
            if(Support::hueOf(image.at(x, y)) != hue)
                continue;
            count++;
            sumX += x;
            sumY += y;
            sumXX += double(x) * x;
            sumYY += double(y) * y;
            sumXY += double(x) * y;
        }
    }
    if(count < 100)
        return false;
    const double meanX = sumX / count, meanY = sumY / count;
    const double xx = sumXX / count - meanX * meanX, yy = sumYY / count - meanY * meanY, xy = sumXY / count - meanX * meanY;
    angle = 0.5 * std::atan2(2 * xy, xx - yy);
    return true;
}

double turnBetween(double a, double b) {
    const double difference = std::fmod(std::fabs(a - b), PI);
    return std::min(difference, PI - difference);
}

// The boned model's blade, a long yellow bar on a bone at the front of its
// post, turns by a sixteenth of a turn each animation frame. The spin alone
// turns the blade's picture by at most twice its own turn in a frame, so a
// jump well beyond that between two frames is the bone's.
TEST_F(ModelViewerFrameTest, BonedModelsBladeTurnsBeyondTheSpin) {
    ASSERT_NO_FATAL_FAILURE(open({"--start", std::to_string(SampleData::BONED_MODEL)}));
    constexpr double FRAME_SECONDS = 0.0625;
    ASSERT_NO_FATAL_FAILURE(frame(FRAME_SECONDS));
    double blade = 0;
    ASSERT_TRUE(longestDirection(picture(), Hue::YELLOW, blade)) << "no blade";
    double mostBeyondSpin = 0;
    // Frames over a whole round of the bone's clock.
    for(unsigned index = 0; index < 26; index++) {
        ASSERT_NO_FATAL_FAILURE(frame(FRAME_SECONDS));
        double angle = 0;
        ASSERT_TRUE(longestDirection(picture(), Hue::YELLOW, angle)) << "no blade after frame " << index + 2;
        mostBeyondSpin = std::max(mostBeyondSpin, turnBetween(angle, blade) - 2 * FRAME_SECONDS);
        blade = angle;
    }
    EXPECT_GT(mostBeyondSpin, 0.2) << "the blade turns at most " << mostBeyondSpin << " radians more than the spin allows";
}

// For failure messages: a matrix row by row.
std::string matrixText(const glm::mat4 &matrix) {
    std::ostringstream text;
    for(int row = 0; row < 4; row++) {
        text << (row == 0 ? "(" : " (");
        for(int column = 0; column < 4; column++)
            text << matrix[column][row] << (column < 3 ? ", " : ")");
    }
    return text.str();
}

// The eye looks down on the origin at 45 degrees from above and in front of
// it; the terrain type, far larger than the others, puts it nearly five
// times as far away, which leaves its picture a twenty-fifth of the area,
// give or take the turn.
TEST_F(ModelViewerFrameTest, TerrainTypeStandsTheCameraBack) {
    struct Run {
        std::vector<std::string> arguments;
        glm::vec3 eye;
        unsigned drawn = 0;
    };
    // An option matches by its first letters.
    Run runs[] = {{{"--type", "cobj"}, glm::vec3(0.0f, 4.0f, 5.0f)}, {{"--types", "til"}, glm::vec3(0.0f, 18.0f, 24.0f)}};
    const glm::mat4 tilt = glm::rotate(glm::mat4(1.0f), glm::quarter_pi<float>(), glm::vec3(1.0f, 0.0f, 0.0f));
    for(Run &run : runs) {
        SCOPED_TRACE(run.arguments[1]);
        ASSERT_NO_FATAL_FAILURE(open(run.arguments));
        const std::vector<Graphics::Camera *> &cameras = session->environment().getWindow()->getCameras();
        ASSERT_EQ(cameras.size(), 1u);
        const glm::mat4 &view = cameras[0]->getView3D();
        const glm::mat4 expected = tilt * glm::translate(glm::mat4(1.0f), -run.eye);
        EXPECT_TRUE(view == expected) << matrixText(view) << " is not " << matrixText(expected);
        const glm::vec3 eye = glm::vec3(glm::inverse(view)[3]);
        EXPECT_NEAR(glm::distance(eye, run.eye), 0.0f, 1e-4f) << "the eye at " << eye.x << ", " << eye.y << ", " << eye.z;
        ASSERT_NO_FATAL_FAILURE(frame(0.0));
        run.drawn = countLit(picture());
        close();
    }
    EXPECT_GT(runs[1].drawn, 0u);
    EXPECT_LT(runs[1].drawn * 8, runs[0].drawn) << runs[0].drawn << " against " << runs[1].drawn;
}

// The mission a command line chooses is the one loaded: every other
// platform's default mission, and the chosen platform's for a path, are
// replaced by the mission without models, which the viewer would show its
// notice for.
struct MissionCase {
    const char *name;
    std::vector<std::string> arguments;
    std::string global;
    std::string mission;
};

void PrintTo(const MissionCase &row, std::ostream *out) {
    *out << row.name;
}

class ModelViewerFrameMissionTest : public ModelViewerFrameTest, public testing::WithParamInterface<MissionCase> {};

TEST_P(ModelViewerFrameMissionTest, CommandLineChoosesTheMissionShown) {
    const MissionCase &row = GetParam();
    const std::string defaults[] = {"Data/Platform/Macintosh/missions/ConFt", "Data/Platform/Playstation/pa/conft.mis",
        "Data/Platform/Windows/missions/ConFt"};
    const std::string withModels = workFile("with-models");
    std::filesystem::copy_file(workFile(defaults[2]), withModels);
    for(const std::string &mission : defaults) {
        std::filesystem::copy_file(
            workFile("Data/Platform/Windows/missions/M2C"), workFile(mission), std::filesystem::copy_options::overwrite_existing);
    }
    std::filesystem::create_directories(std::filesystem::path(workFile(row.mission)).parent_path());
    std::filesystem::copy_file(withModels, workFile(row.mission), std::filesystem::copy_options::overwrite_existing);

    ASSERT_NO_FATAL_FAILURE(open(row.arguments));
    EXPECT_EQ(startOutputLines(2),
        (std::vector<std::string>{"\"" + row.global + "\" is a valid little endian mission file",
            "\"" + row.mission + "\" is a valid little endian mission file"}));
    ASSERT_NO_FATAL_FAILURE(frame(0.25));
    EXPECT_NE(onScreen(SampleData::STATIC_MODEL), nullptr);
    EXPECT_GT(countLitInMiddle(picture()), 640u * 480u / 40);
}

INSTANTIATE_TEST_SUITE_P(Choices, ModelViewerFrameMissionTest,
    testing::Values(
        MissionCase{"Macintosh", {"-m"}, "Data/Platform/Macintosh/missions/GlblData", "Data/Platform/Macintosh/missions/ConFt"},
        MissionCase{"PlayStation", {"-p"}, "Data/Platform/Playstation/cw/fe.mis", "Data/Platform/Playstation/pa/conft.mis"},
        MissionCase{"Windows", {"-w"}, "Data/Platform/Windows/missions/GlblData", "Data/Platform/Windows/missions/ConFt"},
        MissionCase{"PathWhateverTheId", {"--id", "nowhere", "--path", "custom/ConFt"}, "Data/Platform/Windows/missions/GlblData",
            "custom/ConFt"}),
    rowName<MissionCase>);

}

namespace {

std::vector<std::string> sortedLines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for(std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// An export that cannot be written is named on standard error, file by
// file, and the viewer goes on to the next model. The first export writes
// the textures and the model's buffer; its document is not written when
// the buffer could not be.
TEST_F(ModelViewerFrameTest, ExportThatCannotBeWrittenIsNamedAndTheViewerGoesOn) {
    struct Place {
        const char *name;
        const char *folder;
        int reason;
    };
    for(const Place place : {Place{"missing folder", "nothere", ENOENT}, Place{"full disk", "out", EFBIG}}) {
        SCOPED_TRACE(place.name);
        ASSERT_NO_FATAL_FAILURE(open({"--model-path", place.folder}));
        std::vector<std::string> expected;
        for(const std::string &name : textureFiles())
            expected.push_back(name);
        expected.push_back(modelFile(0) + ".bin");
        // Earlier files of every name the export writes, which must stay.
        const bool full = place.reason == EFBIG;
        if(full) {
            for(const std::string &name : expected)
                ASSERT_TRUE(work.folder().writeText(std::string("out/") + name, "earlier"));
            ASSERT_TRUE(work.folder().writeText("out/" + modelFile(0) + ".gltf", "earlier"));
        }
        const std::vector<std::string> before = filesIn(workFile("out"));
        std::string errors;
        {
            Support::OutputCapture caught(std::cerr);
            std::unique_ptr<Support::HeldFileSizeLimit> limit;
            if(full) {
                limit = std::make_unique<Support::HeldFileSizeLimit>(1);
                ASSERT_TRUE(limit->isSet());
            }
            ASSERT_NO_FATAL_FAILURE(frame(0.25, {"A"}));
            errors = caught.text();
        }
        for(std::string &name : expected)
            name = "Cannot write \"" + std::string(place.folder) + "/" + name + "\": " + std::strerror(place.reason);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(sortedLines(errors), expected);
        EXPECT_FALSE(std::filesystem::exists(workFile("nothere")));
        EXPECT_EQ(filesIn(workFile("out")), before);
        for(const std::string &name : before)
            EXPECT_EQ(work.folder().readText("out/" + name), "earlier") << name;
        EXPECT_EQ(lines->lineStarting("index = "), "index = 1");
        close();
    }
}

}
