#include "ModelViewerFixture.h"

#include "tests/support/PngReadBack.h"
#include "tests/support/GltfValidator.h"
#include "tests/support/OverlayLine.h"
#include "tests/support/PixelHue.h"
#include "tests/support/SampleData.h"
#include "tests/support/TestDeadline.h"
#include "tests/support/ViewerTexts.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>

using Support::ScreenImage;
using Support::TestDeadline;
using Support::ViewerDriver;
using namespace ModelViewerTest;

namespace {

// What the generated default mission holds, and so what an export writes.
constexpr unsigned TEXTURE_COUNT = 9;
constexpr unsigned MODEL_COUNT = 3;

// Longer than a step's cooldown of half a second.
constexpr auto LONGER_THAN_THE_COOLDOWN = 1000ms;

// Seconds to the hundredth, for messages.
std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f", seconds);
    return text;
}

bool isBackground(const ScreenImage::Pixel &pixel) {
    return pixel.red < 16 && pixel.green < 16 && pixel.blue < 16;
}

// The pixels of the rectangle that something was drawn on.
unsigned countDrawn(const ScreenImage &image, unsigned left, unsigned top, unsigned right, unsigned bottom) {
    unsigned drawn = 0;
    for(unsigned y = top; y < bottom; y++) {
        for(unsigned x = left; x < right; x++)
            drawn += isBackground(image.at(x, y)) ? 0 : 1;
    }
    return drawn;
}

bool isMagenta(const ScreenImage::Pixel &pixel) {
    return pixel.red > 128 && pixel.green < 64 && pixel.blue > 128;
}

unsigned countMagenta(const ScreenImage &image, unsigned top, unsigned bottom) {
    unsigned magenta = 0;
    for(unsigned y = top; y < bottom; y++) {
        for(unsigned x = 0; x < image.width; x++)
            magenta += isMagenta(image.at(x, y)) ? 1 : 0;
    }
    return magenta;
}

// The middle of the window, where the models stand, away from the overlay lines.
unsigned countDrawnInMiddle(const ScreenImage &image) {
    return countDrawn(image, image.width / 4, image.height / 4, image.width * 3 / 4, image.height * 3 / 4);
}

// The overlay's first line, "index = " and the model index in font 2 (12
// pixels a glyph and 2 between) from the top-left corner, with room for ten
// digits; the models stand below it.
constexpr unsigned INDEX_LINE_WIDTH = 256;
constexpr unsigned INDEX_LINE_HEIGHT = 16;

// Whether two captures show the same index line: text drawn at the same pixels.
bool sameIndexLine(const ScreenImage &a, const ScreenImage &b) {
    if(a.empty() || a.width != b.width || a.height != b.height)
        return false;
    for(unsigned y = 0; y < INDEX_LINE_HEIGHT; y++) {
        for(unsigned x = 0; x < std::min(INDEX_LINE_WIDTH, a.width); x++) {
            if(isBackground(a.at(x, y)) != isBackground(b.at(x, y)))
                return false;
        }
    }
    return true;
}

// A glTF document is written in one piece after its buffer: it is whole,
// and its buffer too, once it reads as JSON.
bool isWholeDocument(const std::string &path) {
    std::ifstream file(path);
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    return file && Json::parseFromStream(builder, file, &root, &errors) && root.isObject();
}

// The key name the key-binding file gives an input of "Player 1"; empty
// when the file or the input is missing, "null" when the set is null.
std::string boundKey(const std::string &path, const std::string &input) {
    std::ifstream file(path);
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    if(!Json::parseFromStream(builder, file, &root, &errors))
        return "";
    const Json::Value &set = root["ZarnockControl"]["InputSets"]["Player 1"];
    if(set.isNull())
        return "null";
    return set[input]["key"].asString();
}

std::string modelFile(unsigned model, const char *extension) {
    return "cobj_" + std::to_string(model) + extension;
}

class ZKModelViewerTest : public ModelViewerFixture {
protected:
    // Runs the viewer to its end without a window in between.
    ViewerDriver::Exit runToEnd(const std::vector<std::string> &arguments, std::vector<std::string> &out,
        std::vector<std::string> &err, std::vector<std::pair<std::string, std::string>> environment = {}) {
        auto viewer = launch(arguments, std::move(environment), 30s);
        const ViewerDriver::Exit exit = viewer->wait();
        out = viewer->outputLines();
        err = viewer->errorLines();
        return exit;
    }

    // A capture of the window once the viewer draws into it. A new window
    // first shows whatever the screen held there, such as the last frame of
    // an earlier run; the viewer's own frames change as the model turns, so
    // the third of three captures that each differ from the one before is its own.
    [[nodiscard]] static ScreenImage captureDrawn(ViewerDriver &viewer) {
        std::vector<ScreenImage> captures;
        const bool drawn = ViewerDriver::waitFor(
            [&] {
                ScreenImage image = viewer.captureWindow();
                if(image.empty() || countDrawnInMiddle(image) == 0 || (!captures.empty() && image.rgb == captures.back().rgb))
                    return false;
                captures.push_back(std::move(image));
                return captures.size() >= 3;
            },
            30s);
        return drawn ? captures.back() : ScreenImage();
    }

    // Waits for a frame with the overlay's top line and nothing else drawn
    // below it: a viewer with no model on screen, or its notice.
    [[nodiscard]] static bool waitForTextOnly(ViewerDriver &viewer) {
        return ViewerDriver::waitFor(
            [&] {
                const ScreenImage image = viewer.captureWindow();
                return !image.empty() && countDrawn(image, 0, 0, image.width, 16) > 10 &&
                    countDrawn(image, 0, 32, image.width, image.height) == 0;
            },
            30s);
    }

    // The window once its index line differs from the one before showed and
    // two captures in a row agree on it: a step was taken and its frame is on
    // screen. The step comes after the export in the frame that handles a
    // release, so the export of that release is whole by then. Empty when no
    // step shows.
    [[nodiscard]] static ScreenImage waitForStep(ViewerDriver &viewer, const ScreenImage &before) {
        ScreenImage last, stepped;
        const bool shown = !before.empty() &&
            ViewerDriver::waitFor(
                [&] {
                    ScreenImage image = viewer.captureWindow();
                    if(image.empty() || sameIndexLine(image, before)) {
                        last = ScreenImage();
                        return false;
                    }
                    if(sameIndexLine(image, last))
                        stepped = image;
                    last = std::move(image);
                    return !stepped.empty();
                },
                30s);
        return shown ? stepped : ScreenImage();
    }

    // The window once its index line is the one shown showed; empty when it never is.
    [[nodiscard]] static ScreenImage waitForIndexLine(ViewerDriver &viewer, const ScreenImage &shown) {
        ScreenImage image;
        const bool found = ViewerDriver::waitFor(
            [&] {
                image = viewer.captureWindow();
                return sameIndexLine(image, shown);
            },
            30s);
        return found ? image : ScreenImage();
    }

    // A capture of a frame that began after the call. The frame after the one
    // on screen at the first capture may have begun before the call, so it is
    // the second change of picture after that capture; frames differ as the
    // model turns. Empty when the picture stops changing.
    [[nodiscard]] static ScreenImage waitForFrameBegunNow(ViewerDriver &viewer) {
        ScreenImage last;
        unsigned changes = 0;
        const bool seen = ViewerDriver::waitFor(
            [&] {
                ScreenImage image = viewer.captureWindow();
                if(image.empty() || image.rgb == last.rgb)
                    return false;
                if(!last.empty())
                    changes++;
                last = std::move(image);
                return changes == 2;
            },
            30s);
        return seen ? last : ScreenImage();
    }

    // The model whose index line the window shows once it has stayed for
    // twice the time a step's cooldown is watched for, which leaves room for
    // slow frames to show a step still to come; MODEL_COUNT when it settles
    // on none of them.
    [[nodiscard]] static unsigned settledModel(ViewerDriver &viewer, const ScreenImage (&lines)[MODEL_COUNT]) {
        for(unsigned look = 0; look < 20 && !TestDeadline::passed(); look++) {
            const ScreenImage image = viewer.captureWindow();
            for(unsigned model = 0; model < MODEL_COUNT; model++) {
                if(sameIndexLine(image, lines[model]))
                    if(indexLineStays(viewer, lines[model], 2 * LONGER_THAN_THE_COOLDOWN))
                        return model;
            }
        }
        return MODEL_COUNT;
    }

    // Whether every capture for the time given shows the index line that
    // shown showed; false when the test's deadline ends the watch early.
    [[nodiscard]] static bool indexLineStays(ViewerDriver &viewer, const ScreenImage &shown, std::chrono::milliseconds time) {
        const auto end = std::chrono::steady_clock::now() + time;
        bool stayed = true;
        unsigned captures = 0;
        while(stayed && (std::chrono::steady_clock::now() < end || captures < 2)) {
            if(TestDeadline::passed())
                return false;
            stayed = sameIndexLine(viewer.captureWindow(), shown);
            captures++;
        }
        return stayed;
    }

    std::vector<std::string> exportedFiles() const {
        std::vector<std::string> files;
        for(const std::string &name : listFolder(work.file("out")))
            files.push_back(name);
        return files;
    }

    static std::vector<std::string> listFolder(const std::string &folder) {
        std::vector<std::string> names;
        FILE *pipe = popen(("ls -1 " + folder).c_str(), "r");
        if(pipe == nullptr)
            return names;
        char line[512];
        while(std::fgets(line, sizeof(line), pipe) != nullptr) {
            std::string name = line;
            if(!name.empty() && name.back() == '\n')
                name.pop_back();
            names.push_back(name);
        }
        pclose(pipe);
        return names;
    }

    // Releases "a" and waits until the model export of that release is there, whole.
    [[nodiscard]] bool exportAndWaitFor(ViewerDriver &viewer, const std::string &file) {
        if(!viewer.keyTap("a"))
            return false;
        return ViewerDriver::waitFor([&] { return isWholeDocument(work.file("out/" + file)); }, 30s);
    }

    void emptyExportFolder() { ASSERT_EQ(std::system(("rm -f " + work.file("out") + "/*").c_str()), 0); }
};

TEST_F(ZKModelViewerTest, UsageTextForHelpAndForEveryUnknownArgument) {
    const std::vector<std::vector<std::string>> cases = {
        {"--help"},
        {"-h"},
        {"--helpme"},
        {"--load-all"},
        {"--platform-all"},
        {"-x"},
        {"stray"},
        // "-width" begins with "-w" (the Windows platform); "800" then matches nothing.
        {"-width", "800"},
        {"--width", "800", "-z"},
    };
    for(const std::vector<std::string> &arguments : cases) {
        std::vector<std::string> out, err;
        const ViewerDriver::Exit exit = runToEnd(arguments, out, err);
        EXPECT_TRUE(exit.exitedWith(0)) << arguments[0] << ": " << exit.describe();
        EXPECT_EQ(out, Support::VIEWER_USAGE) << arguments[0];
        EXPECT_TRUE(err.empty()) << arguments[0] << ": " << joined(err);
    }
}

TEST_F(ZKModelViewerTest, UnknownMissionIdListsTheMapIds) {
    // A value option takes the next argument whatever it looks like.
    const std::vector<std::vector<std::string>> cases = {{"--id", "nowhere"}, {"--id", "-h"}, {"-m", "--id", "GLOBAL"}};
    for(const std::vector<std::string> &arguments : cases) {
        std::vector<std::string> out, err;
        const ViewerDriver::Exit exit = runToEnd(arguments, out, err);
        EXPECT_TRUE(exit.exitedWith(-1)) << arguments[1] << ": " << exit.describe();
        EXPECT_EQ(out, Support::MAP_ID_LISTING) << arguments[1];
    }
}

TEST_F(ZKModelViewerTest, GlobalAsTheMissionGivesTooFewContainers) {
    std::vector<std::string> out, err;
    const ViewerDriver::Exit exit = runToEnd({"--id", "global"}, out, err);
    EXPECT_TRUE(exit.exitedWith(-3)) << exit.describe();
    // Only the container's own line about the file it read; no window was started.
    ASSERT_EQ(out.size(), 1u) << joined(out);
    EXPECT_NE(out[0].find("GlblData"), std::string::npos) << out[0];
    EXPECT_TRUE(err.empty()) << joined(err);
}

TEST_F(ZKModelViewerTest, NumberOptionThatIsNoNumberStopsWithOneLine) {
    struct Case {
        std::vector<std::string> arguments;
        std::string named;
    };
    const Case cases[] = {
        {{"--width", "wide"}, "--width"},
        {{"--height", "99999999999"}, "--height"},
        {{"--start", "first"}, "--start"},
        {{"--start", "-3000000000"}, "--start"},
    };
    for(const Case &c : cases) {
        std::vector<std::string> out, err;
        const ViewerDriver::Exit exit = runToEnd(c.arguments, out, err);
        EXPECT_TRUE(exit.exitedWith(1)) << c.arguments[1] << ": " << exit.describe();
        EXPECT_TRUE(out.empty()) << joined(out);
        ASSERT_EQ(err.size(), 1u) << joined(err);
        EXPECT_EQ(err[0],
            "ZKModelViewer: stopped by an error: the value \"" + c.arguments[1] + "\" of " + c.named +
                " is not a number that fits an int");
    }
}

TEST_F(ZKModelViewerTest, WindowThatCannotBeAttachedEndsWithMinus40) {
    std::vector<std::string> out, err;
    // The dummy video driver has no GL: the window cannot be made.
    const ViewerDriver::Exit exit = runToEnd({}, out, err, {{"SDL_VIDEODRIVER", "dummy"}});
    EXPECT_TRUE(exit.exitedWith(-40)) << exit.describe() << "\n" << joined(err);
    ASSERT_GE(out.size(), 3u) << joined(out);
    EXPECT_EQ(out[2], "Graphics::Environment::initSystem() loaded!");
    EXPECT_NE(joined(out).find("SDL_CreateWindow ERROR: "), std::string::npos) << joined(out);
}

TEST_F(ZKModelViewerTest, StartsWithTheDefaultsAndShowsTheFirstModelTurning) {
    // A size below 1 keeps the default.
    auto viewer = show({"--width", "0", "--height", "-5"});
    ViewerDriver::Geometry geometry;
    ASSERT_TRUE(viewer->getGeometry(geometry));
    EXPECT_EQ(geometry.width, 640u);
    EXPECT_EQ(geometry.height, 480u);

    const ScreenImage first = captureDrawn(*viewer);
    ASSERT_EQ(first.width, 640u);
    // The model in the middle, the background at the corners but the top-left
    // one, where the overlay prints the index.
    EXPECT_GT(countDrawnInMiddle(first), 640u * 480u / 40) << "too little of the model in the middle";
    for(const auto &corner : {std::make_pair(639u, 0u), std::make_pair(0u, 479u), std::make_pair(639u, 479u)})
        EXPECT_TRUE(isBackground(first.at(corner.first, corner.second))) << corner.first << ", " << corner.second;
    EXPECT_GT(countDrawn(first, 0, 0, 120, 16), 10u) << "no \"index = 0\" line";
    // Without an export folder there is no line about the export key.
    EXPECT_EQ(countMagenta(first, 16, 32), 0u);

    // Later the model has turned.
    ScreenImage later;
    EXPECT_TRUE(ViewerDriver::waitFor(
        [&] {
            later = viewer->captureWindow();
            return !later.empty() && later.rgb != first.rgb;
        },
        30s));
    EXPECT_NE(first.rgb, later.rgb);
    closeAndExpectCleanEnd(*viewer);

    const std::vector<std::string> out = viewer->outputLines();
    ASSERT_GE(out.size(), 4u) << joined(out);
    EXPECT_NE(out[0].find("GlblData"), std::string::npos) << out[0];
    EXPECT_NE(out[1].find("ConFt"), std::string::npos) << out[1];
    EXPECT_EQ(out[2], "Graphics::Environment::initSystem() loaded!");
    EXPECT_EQ(out[3].rfind("OpenGL version is ", 0), 0u) << out[3];
    EXPECT_TRUE(viewer->errorLines().empty()) << joined(viewer->errorLines());
}

TEST_F(ZKModelViewerTest, ExportFolderShowsTheExportLine) {
    // A number option reads the digits it begins with.
    auto viewer = show({"--model-path", "out", "--width", "320px", "--height", "240"});
    const ScreenImage image = captureDrawn(*viewer);
    ASSERT_EQ(image.width, 320u);
    EXPECT_GT(countMagenta(image, 16, 32), 10u) << "no line about the export key";
    closeAndExpectCleanEnd(*viewer);
}

// Each release of "a" exports the model on screen and then steps to the next
// one, wrapping to 0; the first export also writes every texture.
TEST_F(ZKModelViewerTest, ActionExportsTexturesOnceAndTheModelOnScreen) {
    auto viewer = show({"--model-path", "out"});
    ScreenImage shown = captureDrawn(*viewer);
    ASSERT_FALSE(shown.empty());

    // Each release is sent once the step of the one before shows, so that
    // it finds the next model on screen.
    ASSERT_TRUE(exportAndWaitFor(*viewer, modelFile(0, ".gltf")));
    shown = waitForStep(*viewer, shown);
    ASSERT_FALSE(shown.empty()) << "no step after the export of model 0";
    for(unsigned texture = 0; texture < TEXTURE_COUNT; texture++) {
        const std::string name = "cbmp_" + std::to_string(texture) + ".png";
        const Support::PngPixels png = Support::readPng(work.file("out/" + name));
        EXPECT_TRUE(png.read) << name;
        EXPECT_EQ(png.width, 256u) << name;
        EXPECT_EQ(png.height, 256u) << name;
    }
    EXPECT_VALID_GLTF(work.file("out/" + modelFile(0, ".gltf")));
    // The textures go aside, so that the next exports show what they write.
    Support::ScratchFolder textures;
    ASSERT_EQ(std::system(("mv " + work.file("out") + "/cbmp_* " + textures.path()).c_str()), 0);

    for(unsigned step = 1; step <= MODEL_COUNT; step++) {
        const unsigned model = step % MODEL_COUNT;
        emptyExportFolder();
        ASSERT_TRUE(exportAndWaitFor(*viewer, modelFile(model, ".gltf"))) << "model " << model;
        shown = waitForStep(*viewer, shown);
        ASSERT_FALSE(shown.empty()) << "no step after the export of model " << model;
        EXPECT_EQ(exportedFiles(), (std::vector<std::string>{modelFile(model, ".bin"), modelFile(model, ".gltf")}));
        ASSERT_EQ(std::system(("cp " + textures.path() + "* " + work.file("out")).c_str()), 0);
        EXPECT_VALID_GLTF(work.file("out/" + modelFile(model, ".gltf")));
    }
    closeAndExpectCleanEnd(*viewer);
}

TEST_F(ZKModelViewerTest, WithoutExportFolderExportsGoToTheWorkingFolder) {
    auto viewer = show({});
    ASSERT_TRUE(viewer->keyTap("a"));
    EXPECT_TRUE(ViewerDriver::waitFor([&] { return isWholeDocument(work.file(modelFile(0, ".gltf"))); }, 30s));
    closeAndExpectCleanEnd(*viewer);
    EXPECT_TRUE(work.exists("cbmp_0.png"));
    EXPECT_TRUE(work.exists("cbmp_" + std::to_string(TEXTURE_COUNT - 1) + ".png"));
    EXPECT_TRUE(work.exists(modelFile(0, ".bin")));
    EXPECT_TRUE(exportedFiles().empty());
}

// An unbound key steps nothing; releases of a bound key during the cooldown
// give one step once it has run out.
TEST_F(ZKModelViewerTest, ReleasesDuringTheCooldownGiveOneStep) {
    auto viewer = show({"--model-path", "out"});
    // The index lines of the models, stepped to one release at a time and
    // round to model 0 again.
    ScreenImage lines[MODEL_COUNT];
    lines[0] = captureDrawn(*viewer);
    ASSERT_FALSE(lines[0].empty());
    for(unsigned step = 1; step <= MODEL_COUNT; step++) {
        ASSERT_TRUE(viewer->keyTap("j"));
        const ScreenImage stepped = waitForStep(*viewer, lines[step - 1]);
        ASSERT_FALSE(stepped.empty()) << "step " << step;
        if(step < MODEL_COUNT)
            lines[step] = stepped;
    }
    ASSERT_FALSE(waitForIndexLine(*viewer, lines[0]).empty()) << "no wrap to model 0";

    // An unbound key steps nothing. The index line is watched for longer
    // than a step's cooldown, which lets the one of the step to model 0 run out.
    ASSERT_TRUE(viewer->keyTap("z"));
    EXPECT_TRUE(indexLineStays(*viewer, lines[0], LONGER_THAN_THE_COOLDOWN)) << "an unbound key stepped" << deadlineNote();

    // Three releases: the first steps at once, the other two come during its
    // cooldown and give one step once it has run out. Releases handled in one
    // frame count once, so each is sent once the viewer is surely in a later
    // frame than the one that handled the release before: the second once the
    // step shows, the third once a frame begun after the second is on screen.
    //
    // The cooldown runs on the viewer's own clock from the frame that handled
    // the first release, which began no earlier than just before it was sent:
    // a second step on screen in a picture that came within 0.35 s of that is
    // a step during the cooldown, however busy the machine. Whether the second
    // and third releases both came during the cooldown is seen from the frame
    // that handled the third still showing the first step; only then does the
    // number of steps they gave tell anything. A machine whose frames are too
    // slow for that is tried again from the model reached, and the test is
    // skipped when no attempt could tell: a viewer without a cooldown then
    // looks the same as frames too slow, since each release steps.
    using Clock = std::chrono::steady_clock;
    const auto soonerThanTheCooldown = [](Clock::time_point sent) { return Clock::now() - sent < 350ms; };
    unsigned model = 0, attempts = 0;
    bool bothDuringTheCooldown = false;
    // For each attempt that could not tell, the seconds from the first
    // release to the picture after the third.
    std::string thirdSeenAfter;
    for(; attempts < 8 && !bothDuringTheCooldown && !TestDeadline::passed(); attempts++) {
        const unsigned stepped = (model + 1) % MODEL_COUNT;
        const Clock::time_point sent = Clock::now();
        ASSERT_TRUE(viewer->keyTapAtOnce('j'));
        ASSERT_FALSE(waitForIndexLine(*viewer, lines[stepped]).empty()) << "no step to model " << stepped << deadlineNote();
        ASSERT_TRUE(viewer->keyTapAtOnce('j'));
        const ScreenImage afterSecond = waitForFrameBegunNow(*viewer);
        ASSERT_FALSE(afterSecond.empty()) << "the picture stopped changing" << deadlineNote();
        if(soonerThanTheCooldown(sent)) {
            ASSERT_TRUE(sameIndexLine(afterSecond, lines[stepped])) << "the second release stepped during the cooldown";
        }
        ASSERT_TRUE(viewer->keyTapAtOnce('j'));
        const ScreenImage afterThird = waitForFrameBegunNow(*viewer);
        ASSERT_FALSE(afterThird.empty()) << "the picture stopped changing" << deadlineNote();
        if(soonerThanTheCooldown(sent)) {
            ASSERT_TRUE(sameIndexLine(afterThird, lines[stepped])) << "the third release stepped during the cooldown";
        }
        const double thirdSeconds = std::chrono::duration<double>(Clock::now() - sent).count();
        bothDuringTheCooldown = sameIndexLine(afterThird, lines[stepped]);
        if(bothDuringTheCooldown) {
            // One step once the cooldown has run out, however late it shows,
            // and no other after it.
            model = (stepped + 1) % MODEL_COUNT;
            ASSERT_FALSE(waitForIndexLine(*viewer, lines[model]).empty())
                << "no step after the cooldown from model " << stepped << deadlineNote();
            EXPECT_TRUE(indexLineStays(*viewer, lines[model], LONGER_THAN_THE_COOLDOWN))
                << "more than one step after the cooldown from model " << stepped << deadlineNote();
        } else {
            thirdSeenAfter += (thirdSeenAfter.empty() ? "" : ", ") + secondsText(thirdSeconds);
            model = settledModel(*viewer, lines);
            ASSERT_LT(model, MODEL_COUNT) << "the index line settled on no model" << deadlineNote();
        }
    }
    if(!bothDuringTheCooldown) {
        ASSERT_FALSE(TestDeadline::passed())
            << "in " << attempts << " attempts no two releases came in one cooldown, and then " << TestDeadline::note();
        closeAndExpectCleanEnd(*viewer);
        if(!HasFailure()) {
            GTEST_SKIP() << "Frames too slow here for two releases in one cooldown: in " << attempts
                         << " attempts the frame after the third release showed a later step than the first; it came "
                         << thirdSeenAfter << " s after the first release";
        }
        return;
    }
    EXPECT_TRUE(exportAndWaitFor(*viewer, modelFile(model, ".gltf")));
    closeAndExpectCleanEnd(*viewer);
    for(unsigned other = 0; other < MODEL_COUNT; other++) {
        if(other != model) {
            EXPECT_FALSE(work.exists("out/" + modelFile(other, ".gltf"))) << other;
        }
    }
}

// A first model index that names no model shows nothing and exports only the
// textures; the first step goes to the next index or wraps to model 0.
TEST_F(ZKModelViewerTest, StartIndexPastTheModelsShowsNothingUntilTheFirstStep) {
    struct Case {
        const char *start;
        bool firstShown;
        unsigned secondModel;
    };
    const Case cases[] = {
        {"1", true, 2},
        {"3", false, 0},
        {"-1", false, 0},
        // One past the largest index wraps to 0 like any index past the models.
        {"2147483647", false, 0},
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(c.start);
        emptyExportFolder();
        auto viewer = show({"--model-path", "out", "--start", c.start, "--width", "320", "--height", "240"});
        ScreenImage before;
        if(c.firstShown) {
            before = captureDrawn(*viewer);
            EXPECT_FALSE(before.empty()) << "no model shown";
        } else {
            EXPECT_TRUE(waitForTextOnly(*viewer)) << "a model is shown";
            before = viewer->captureWindow();
        }
        ASSERT_FALSE(before.empty());

        // The export is whole once the step after it shows.
        ASSERT_TRUE(viewer->keyTap("a"));
        ASSERT_FALSE(waitForStep(*viewer, before).empty()) << "no step";
        EXPECT_TRUE(work.exists("out/cbmp_0.png"));
        const std::vector<std::string> files = exportedFiles();
        const bool modelWritten =
            std::any_of(files.begin(), files.end(), [](const std::string &name) { return name.rfind("cobj_", 0) == 0; });
        EXPECT_EQ(modelWritten, c.firstShown) << joined(files);
        EXPECT_TRUE(ViewerDriver::waitFor([&] { return countDrawnInMiddle(viewer->captureWindow()) > 0; }, 30s));

        EXPECT_TRUE(exportAndWaitFor(*viewer, modelFile(c.secondModel, ".gltf")));
        closeAndExpectCleanEnd(*viewer);
    }
}

TEST_F(ZKModelViewerTest, TerrainTypeStandsTheCameraBack) {
    unsigned drawn[2];
    const char *types[] = {"cobj", "til"};
    for(int run = 0; run < 2; run++) {
        // An option matches by its first letters.
        auto viewer = show({"--types", types[run], "--width", "320", "--height", "240"});
        const ScreenImage image = captureDrawn(*viewer);
        drawn[run] = countDrawn(image, 0, 32, image.width, image.height);
        closeAndExpectCleanEnd(*viewer);
    }
    EXPECT_GT(drawn[1], 0u);
    // Five times as far away: a twenty-fifth of the area, give or take the turn.
    EXPECT_LT(drawn[1] * 8, drawn[0]) << drawn[0] << " against " << drawn[1];
}

TEST_F(ZKModelViewerTest, PathGivesTheCustomMissionWhateverTheId) {
    auto viewer = show({"--id", "nowhere", "--path", DEFAULT_MISSION_FILE, "--width", "320", "--height", "240"});
    EXPECT_GT(countDrawnInMiddle(captureDrawn(*viewer)), 0u);
    closeAndExpectCleanEnd(*viewer);
}

// A mission without models shows its notice until the window is closed; a
// missing key-binding file is written then without asking for keys.
TEST_F(ZKModelViewerTest, MissionWithoutModelsShowsTheNotice) {
    ASSERT_EQ(std::remove(work.file("controls.json").c_str()), 0);
    auto viewer = show({"--id", "griffith_park", "--width", "320", "--height", "240"});
    EXPECT_TRUE(waitForTextOnly(*viewer)) << "no notice, or more than the notice";
    EXPECT_FALSE(work.exists("controls.json"));
    closeAndExpectCleanEnd(*viewer);

    EXPECT_EQ(boundKey(work.file("controls.json"), "ACTION"), "null");
}

// Without a key-binding file the viewer asks for every key in turn; the key
// given for ACTION then exports.
TEST_F(ZKModelViewerTest, KeysAskedForAreSavedAndUsed) {
    ASSERT_EQ(std::remove(work.file("controls.json").c_str()), 0);
    auto viewer = show({"--model-path", "out", "--width", "320", "--height", "240"});
    // One key per input, in input order; "k" is the eleventh, for ACTION.
    for(const char *key : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o"})
        ASSERT_TRUE(viewer->keyTap(key));
    EXPECT_TRUE(ViewerDriver::waitFor([&] { return work.exists("controls.json"); }, 30s));
    ASSERT_TRUE(viewer->keyTap("k"));
    EXPECT_TRUE(ViewerDriver::waitFor([&] { return isWholeDocument(work.file("out/" + modelFile(0, ".gltf"))); }, 30s));
    closeAndExpectCleanEnd(*viewer);

    EXPECT_EQ(boundKey(work.file("controls.json"), "TOGGLE_COMMAND_LINE"), "A");
    EXPECT_EQ(boundKey(work.file("controls.json"), "ACTION"), "K");
    EXPECT_EQ(boundKey(work.file("controls.json"), "MAP"), "O");
}

TEST_F(ZKModelViewerTest, ClosingDuringTheKeyPromptsEnds) {
    ASSERT_EQ(std::remove(work.file("controls.json").c_str()), 0);
    auto viewer = show({"--model-path", "out", "--width", "320", "--height", "240"});
    // The close request reaches the window after the key, as it was sent.
    ASSERT_TRUE(viewer->keyTap("a"));
    closeAndExpectCleanEnd(*viewer);
    // The file keeps the one key given; the frame loop never ran, so nothing was exported.
    EXPECT_EQ(boundKey(work.file("controls.json"), "TOGGLE_COMMAND_LINE"), "A");
    EXPECT_EQ(boundKey(work.file("controls.json"), "UP"), "");
    EXPECT_TRUE(exportedFiles().empty());
}

// The overlay's lines, both in font 2: the index in white, the export line in magenta below it.
const Support::OverlayLine INDEX_LINE(2, {255, 255, 255}, {0, 0});
const Support::OverlayLine EXPORT_LINE(2, {255, 0, 255}, {0, 16});

// The index line shows the model on screen, and the export line names the
// input, not the key bound to it: here ACTION answers to Backspace.
TEST_F(ZKModelViewerTest, OverlayShowsTheIndexAndTheExportLineNamesTheActionInput) {
    ASSERT_TRUE(writeText(work.file("controls.json"),
        R"({"ZarnockControl":{"subsystem":{"name":"Simple Direct Media Layer 2","major":1,"minor":0},)"
        R"("InputSets":{"Player 1":{"ACTION":{"key":"Backspace"},"JUMP":{"key":"J"}}}}})"));
    auto viewer = show({"--model-path", "out"});
    const std::string exportLine = "PRESS the \"ACTION\" button to export model.";
    EXPECT_EQ(INDEX_LINE.waitFor(*viewer, "index = 0", 20s), "index = 0");
    EXPECT_EQ(EXPORT_LINE.waitFor(*viewer, exportLine, 20s), exportLine);

    // Releases during a step's cooldown wait for it, so each is seen before the next.
    for(const char *shown : {"index = 1", "index = 2", "index = 0"}) {
        ASSERT_TRUE(viewer->keyTap("j"));
        EXPECT_EQ(INDEX_LINE.waitFor(*viewer, shown, 20s), shown);
    }
    ASSERT_TRUE(viewer->keyTap("BackSpace"));
    EXPECT_TRUE(ViewerDriver::waitFor([&] { return work.exists("out/" + modelFile(0, ".gltf")); }, 20s));
    EXPECT_EQ(INDEX_LINE.waitFor(*viewer, "index = 1", 20s), "index = 1");
    EXPECT_EQ(EXPORT_LINE.waitFor(*viewer, exportLine, 20s), exportLine);
    closeAndExpectCleanEnd(*viewer);
}

// A negative first index shows as an unsigned 32-bit number; the first step goes to index 0.
TEST_F(ZKModelViewerTest, NegativeStartIndexShowsItsUnsignedForm) {
    auto viewer = show({"--start", "-1"});
    EXPECT_EQ(INDEX_LINE.waitFor(*viewer, "index = 4294967295", 20s), "index = 4294967295");
    ASSERT_TRUE(viewer->keyTap("j"));
    EXPECT_EQ(INDEX_LINE.waitFor(*viewer, "index = 0", 20s), "index = 0");
    closeAndExpectCleanEnd(*viewer);
}

}

namespace {

using Support::Hue;
using Support::SampleData;
using Clock = std::chrono::steady_clock;

// The generated static model is a cube with a colour of its own on each
// side face. At rest its cyan face looks at the camera; a positive turn
// about the vertical axis brings the face on the left to the front, so the
// faces take the front in this order.
const Hue CUBE_FACES_IN_TURN_ORDER[] = {Hue::CYAN, Hue::GREEN, Hue::PURPLE, Hue::RED};
// The boned model's post; neither other model has this colour.
constexpr Hue WINDMILL_POST = Hue::BLUE;
// Its blade, a long bar on a bone at the front of the post.
constexpr Hue WINDMILL_BLADE = Hue::YELLOW;
constexpr double PI = 3.14159265358979323846;

unsigned countCubeSides(const ScreenImage &image) {
    unsigned sides = 0;
    for(Hue face : CUBE_FACES_IN_TURN_ORDER)
        sides += Support::countHue(image, face);
    return sides;
}

// The cube's side face that shows the most, which is the one within 45
// degrees of looking at the camera; NONE when no cube is shown (the boned
// model's vane has the colour of the cube's back).
Hue frontFace(const ScreenImage &image) {
    const std::array<unsigned, 7> counts = Support::countHues(image);
    auto count = [&counts](Hue hue) { return counts[static_cast<size_t>(hue)]; };
    unsigned sides = 0, most = 0;
    Hue front = Hue::NONE;
    for(Hue face : CUBE_FACES_IN_TURN_ORDER) {
        sides += count(face);
        if(count(face) > most) {
            most = count(face);
            front = face;
        }
    }
    return sides < 500 || count(WINDMILL_POST) > 50 ? Hue::NONE : front;
}

// The highest row below the overlay's first line with something drawn in
// the columns [left, right); the height when there is none.
unsigned topDrawnRow(const ScreenImage &image, unsigned left, unsigned right) {
    for(unsigned y = 16; y < image.height; y++) {
        for(unsigned x = left; x < right; x++) {
            if(!isBackground(image.at(x, y)))
                return y;
        }
    }
    return image.height;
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

// A picture of the window with the times just before it was asked for and
// just after it came: the server held it at a moment between the two.
struct TimedPicture {
    ScreenImage image;
    Clock::time_point asked;
    Clock::time_point came;
};

// The viewer's window asked of the server many times a second: its place is
// looked up once, not at every picture.
class ZKModelViewerMotionTest : public ZKModelViewerTest {
protected:
    ViewerDriver::Geometry geometry;

    TimedPicture lookTimed() const {
        TimedPicture picture;
        picture.asked = Clock::now();
        picture.image = look();
        picture.came = Clock::now();
        return picture;
    }

    // The viewer with the default window, drawing its own frames.
    std::unique_ptr<ViewerDriver> watch(const std::vector<std::string> &arguments) {
        auto viewer = show(arguments);
        EXPECT_FALSE(captureDrawn(*viewer).empty()) << "no model shown" << deadlineNote();
        EXPECT_TRUE(viewer->getGeometry(geometry));
        return viewer;
    }

    ScreenImage look() const { return display->capture(geometry.x, geometry.y, geometry.width, geometry.height); }

    // The first picture for which condition holds; empty when none comes.
    ScreenImage lookUntil(const std::function<bool(const ScreenImage &)> &condition) const {
        ScreenImage image;
        if(!ViewerDriver::waitFor(
               [&] {
                   image = look();
                   return !image.empty() && condition(image);
               },
               20s))
            return {};
        return image;
    }
};

// What turns a model is the spin about the vertical axis; what animates it
// changes it beyond that. The morphing model's top tip lies on the axis, so
// only the morph frames (ten a second) move it up and down the window, by
// some 45 rows. The boned model's blade turns on its bone by a sixteenth of
// a turn ten times a second, where the spin turns its picture by well under
// two radians a second.
TEST_F(ZKModelViewerMotionTest, MorphAndBoneAnimationsAdvanceBeyondTheSpin) {
    auto viewer = watch({"--start", std::to_string(SampleData::MORPH_MODEL)});
    const unsigned middle = geometry.width / 2;
    unsigned highest = geometry.height, lowest = 0;
    lookUntil([&](const ScreenImage &image) {
        const unsigned tip = topDrawnRow(image, middle - 20, middle + 20);
        highest = std::min(highest, tip);
        lowest = std::max(lowest, tip);
        return lowest >= highest + 24;
    });
    EXPECT_GE(lowest, highest + 24) << "the tip stays between rows " << highest << " and " << lowest;

    ASSERT_TRUE(viewer->keyTap("j"));
    ASSERT_FALSE(lookUntil([](const ScreenImage &image) { return Support::countHue(image, WINDMILL_POST) > 200; }).empty())
        << "no boned model";
    // A jump of the blade between two pictures close in time that the spin
    // cannot make, timed from just before the first was asked for to just
    // after the second came.
    double blade = 0, mostBeyondSpin = 0;
    Clock::time_point seen;
    bool found = false, jumped = false;
    for(const Clock::time_point end = Clock::now() + 20s; !jumped && Clock::now() < end && !TestDeadline::passed();) {
        const TimedPicture picture = lookTimed();
        double angle;
        if(picture.image.empty() || !longestDirection(picture.image, WINDMILL_BLADE, angle))
            continue;
        const double seconds = std::chrono::duration<double>(picture.came - seen).count();
        jumped = found && seconds < 0.15 && turnBetween(angle, blade) > 0.2 + 2 * seconds;
        if(found && seconds < 0.15)
            mostBeyondSpin = std::max(mostBeyondSpin, turnBetween(angle, blade) - 2 * seconds);
        blade = angle;
        seen = picture.asked;
        found = true;
    }
    EXPECT_TRUE(jumped) << "the blade turns at most " << mostBeyondSpin << " radians more than the spin allows" << deadlineNote();
    closeAndExpectCleanEnd(*viewer);
}

// The cube is watched as its faces come to the front: left side first (a
// positive turn about y), a quarter turn in a quarter of 2π seconds, and
// facing the camera again when it is placed anew after a step.
TEST_F(ZKModelViewerMotionTest, ModelTurnsAboutTheVerticalAxisFromRestAtEveryStep) {
    auto viewer = watch({});
    // Turned a quarter, so that the turn would carry on from far off rest.
    ASSERT_FALSE(lookUntil([](const ScreenImage &image) { return frontFace(image) == Hue::GREEN; }).empty());
    // Round the models to the cube again; a release during a step's
    // cooldown waits for it to run out.
    ASSERT_TRUE(viewer->keyTap("j"));
    ASSERT_FALSE(
        lookUntil([](const ScreenImage &image) { return countCubeSides(image) < 50 && countDrawnInMiddle(image) > 0; }).empty())
        << "no morphing model";
    ASSERT_TRUE(viewer->keyTap("j"));
    ASSERT_FALSE(lookUntil([](const ScreenImage &image) { return Support::countHue(image, WINDMILL_POST) > 200; }).empty())
        << "no boned model";
    ASSERT_TRUE(viewer->keyTap("j"));
    const ScreenImage placed = lookUntil([](const ScreenImage &image) { return frontFace(image) != Hue::NONE; });
    ASSERT_FALSE(placed.empty()) << "no cube";
    EXPECT_EQ(nameOf(frontFace(placed)), nameOf(Hue::CYAN)) << "the cube does not start from rest";

    // Each face's coming to the front happened between the last picture
    // before it and the first after it. The spinning cube changes every
    // frame, so the longest a picture can have stayed on screen bounds the
    // frame time: a frame shows a face change up to two frames late (the
    // frame's own time and its drawing).
    //
    // From the first face change (at 45 degrees) to each later one, n quarter
    // turns take n π/2 seconds at one radian a second: the bracket of the two
    // changes must hold that. It tells the rate only once it also leaves out
    // twice and half that time, by a margin for where between two faces the
    // count of their pixels tips over. Slow frames widen the bracket but not
    // the span, so the watch goes on over more quarter turns until it does,
    // and the test is skipped when even the longest span leaves them in.
    constexpr int MOST_QUARTER_TURNS = 8;
    constexpr double MARGIN = 0.05;
    auto seconds = [](Clock::duration duration) { return std::chrono::duration<double>(duration).count(); };
    TimedPicture last = lookTimed();
    Clock::time_point shownSince = last.asked, firstEarliest, firstLatest;
    Clock::duration longestFrame{};
    double shortest = 0, longest = 0;
    bool judged = false;
    for(int change = 1; change <= MOST_QUARTER_TURNS + 1 && !judged; change++) {
        const Hue from = CUBE_FACES_IN_TURN_ORDER[(change - 1) % 4], to = CUBE_FACES_IN_TURN_ORDER[change % 4];
        Clock::time_point earliest = frontFace(last.image) == from ? last.asked : Clock::time_point(), latest;
        bool changed = false;
        const Clock::time_point end = Clock::now() + 20s;
        while(!changed && Clock::now() < end && !TestDeadline::passed()) {
            TimedPicture next = lookTimed();
            if(next.image.empty())
                continue;
            if(next.image.rgb != last.image.rgb) {
                longestFrame = std::max(longestFrame, next.came - shownSince);
                shownSince = last.asked;
            }
            const Hue front = frontFace(next.image);
            if(front == from)
                earliest = next.asked;
            changed = front != Hue::NONE && front != from;
            latest = next.came;
            last = std::move(next);
            ASSERT_TRUE(!changed || earliest != Clock::time_point()) << nameOf(from) << " never seen in front";
            ASSERT_EQ(nameOf(changed ? front : to), nameOf(to)) << "after " << nameOf(from);
        }
        ASSERT_TRUE(changed) << nameOf(from) << " stays in front" << deadlineNote();
        if(change == 1) {
            firstEarliest = earliest;
            firstLatest = latest;
            continue;
        }
        const int quarterTurns = change - 1;
        const double expected = quarterTurns * PI / 2, frames = 2 * seconds(longestFrame);
        shortest = seconds(earliest - firstLatest) - frames;
        longest = seconds(latest - firstEarliest) + frames;
        const std::string took = "a turn of " + std::to_string(quarterTurns) + "/4 took between " + secondsText(shortest) +
            " and " + secondsText(longest) + " s";
        ASSERT_LE(shortest, expected) << took;
        ASSERT_GE(longest, expected) << took;
        judged = shortest > expected / 2 + MARGIN && longest < 2 * expected - MARGIN;
    }
    closeAndExpectCleanEnd(*viewer);
    if(!judged && !HasFailure()) {
        GTEST_SKIP() << "Frames too slow here to tell the spin from twice or half its rate: a turn of " << MOST_QUARTER_TURNS
                     << "/4 took between " << secondsText(shortest) << " and " << secondsText(longest)
                     << " s, with frames of up to " << secondsText(seconds(longestFrame)) << " s";
    }
}

// Each platform switch loads that platform's files: the other two platforms
// hold the mission without models in place of the default one.
TEST_F(ZKModelViewerMotionTest, EachPlatformSwitchLoadsItsOwnFiles) {
    struct Platform {
        const char *option;
        std::string global;
        std::string mission;
    };
    const Platform platforms[] = {
        {"-m", "Data/Platform/Macintosh/missions/GlblData", "Data/Platform/Macintosh/missions/ConFt"},
        {"-p", "Data/Platform/Playstation/cw/fe.mis", "Data/Platform/Playstation/pa/conft.mis"},
        {"-w", "Data/Platform/Windows/missions/GlblData", "Data/Platform/Windows/missions/ConFt"},
    };
    const std::string withModels = work.file(DEFAULT_MISSION_FILE);
    const std::string withoutModels = work.file("Data/Platform/Windows/missions/M2C");
    const std::string kept = work.file("with-models");
    ASSERT_EQ(std::system(("cp " + withModels + " " + kept).c_str()), 0);
    for(const Platform &chosen : platforms) {
        SCOPED_TRACE(chosen.option);
        for(const Platform &platform : platforms) {
            const std::string source = &platform == &chosen ? kept : withoutModels;
            ASSERT_EQ(std::system(("cp " + source + " " + work.file(platform.mission)).c_str()), 0);
        }
        auto viewer = show({chosen.option, "--width", "320", "--height", "240"});
        EXPECT_FALSE(captureDrawn(*viewer).empty()) << "no model shown";
        closeAndExpectCleanEnd(*viewer);
        const std::vector<std::string> out = viewer->outputLines();
        ASSERT_GE(out.size(), 2u) << joined(out);
        EXPECT_EQ(out[0], "\"" + chosen.global + "\" is a valid little endian mission file");
        EXPECT_EQ(out[1], "\"" + chosen.mission + "\" is a valid little endian mission file");
    }
}

}
