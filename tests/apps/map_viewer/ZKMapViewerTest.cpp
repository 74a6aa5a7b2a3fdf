// ZKMapViewer run as a user runs it: in a fresh working folder holding a
// generated data folder, on a virtual display, driven with real key presses,
// releases and mouse moves, and ended by closing its window or by SIGTERM.
#include "tests/support/PixelHue.h"
#include "tests/support/SampleData.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/OverlayLine.h"
#include "tests/support/TestDeadline.h"
#include "tests/support/ViewerDriver.h"
#include "tests/support/ViewerTexts.h"
#include "tests/support/VirtualDisplay.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using Support::SampleData;
using Support::ScreenImage;
using Support::TestDeadline;
using Support::ViewerDriver;
using Support::VirtualDisplay;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

const std::string TITLE = "Zarnock Map Viewer";
constexpr unsigned WIDTH = 640;
constexpr unsigned HEIGHT = 480;
const std::string MISSION_FILE = "Data/Platform/Windows/missions/ConFt";
const std::string SCREENSHOT = "dialog.png";

// The keyboard set's inputs in index order, with the key each test binds:
// its name in the key-binding file (SDL's) and for xdotool (X's).
struct Key {
    const char *input;
    const char *sdlName;
    const char *xName;
};
const Key KEYS[] = {
    {"TOGGLE_COMMAND_LINE", "Z", "z"},
    {"UP", "Up", "Up"},
    {"DOWN", "Down", "Down"},
    {"LEFT", "Left", "Left"},
    {"RIGHT", "Right", "Right"},
    {"ROTATE_LEFT", "Q", "q"},
    {"ROTATE_RIGHT", "E", "e"},
    {"WEAPON_LIGHT", "1", "1"},
    {"WEAPON_MEDIUM", "2", "2"},
    {"WEAPON_HEAVY", "3", "3"},
    {"ACTION", "A", "a"},
    {"JUMP", "J", "j"},
    {"CAMERA", "C", "c"},
    {"CHANGE_TARGET", "T", "t"},
    {"MAP", "M", "m"},
};
constexpr const char *FORWARD = "Up";
constexpr const char *FLY_BACK = "Down";
constexpr const char *FLY_RIGHT = "Right";
constexpr const char *PREVIOUS_SECTION = "q";
constexpr const char *NEXT_SECTION = "e";
constexpr const char *SCREENSHOT_KEY = "c";

// The key-binding file the viewer writes for KEYS, members sorted as jsoncpp sorts them.
std::string bindingFile(size_t keyCount = std::size(KEYS)) {
    std::vector<const Key *> bound;
    for(size_t index = 0; index < keyCount; index++)
        bound.push_back(&KEYS[index]);
    std::sort(bound.begin(), bound.end(), [](const Key *a, const Key *b) { return std::string(a->input) < b->input; });
    std::string text = "{\n\t\"ZarnockControl\" : \n\t{\n\t\t\"InputSets\" : \n\t\t{\n\t\t\t\"Player 1\" : \n\t\t\t{\n";
    for(const Key *key : bound) {
        text +=
            std::string("\t\t\t\t\"") + key->input + "\" : \n\t\t\t\t{\n\t\t\t\t\t\"key\" : \"" + key->sdlName + "\"\n\t\t\t\t}";
        text += key == bound.back() ? "\n" : ",\n";
    }
    text += "\t\t\t}\n\t\t},\n\t\t\"subsystem\" : \n\t\t{\n\t\t\t\"major\" : 1,\n\t\t\t\"minor\" : 0,\n"
            "\t\t\t\"name\" : \"Simple Direct Media Layer 2\"\n\t\t}\n\t}\n}";
    return text;
}

std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool spit(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out);
}

std::string joined(const std::vector<std::string> &lines) {
    std::string text;
    for(const std::string &line : lines)
        text += line + "\n";
    return text;
}

bool contains(const std::vector<std::string> &lines, const std::string &text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string &line) { return line.find(text) != std::string::npos; });
}

size_t countStarting(const std::vector<std::string> &lines, const std::string &start) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string &line) { return line.rfind(start, 0) == 0; });
}

ScreenImage readPng(const std::string &path) {
    ScreenImage picture;
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if(!png_image_begin_read_from_file(&image, path.c_str()))
        return picture;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if(!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return picture;
    picture.width = image.width;
    picture.height = image.height;
    picture.rgb = std::move(pixels);
    return picture;
}

bool isBlack(const ScreenImage::Pixel &pixel) {
    return pixel.red < 8 && pixel.green < 8 && pixel.blue < 8;
}

bool near(const ScreenImage::Pixel &a, const ScreenImage::Pixel &b) {
    constexpr int TOLERANCE = 4;
    return std::abs(a.red - b.red) <= TOLERANCE && std::abs(a.green - b.green) <= TOLERANCE &&
        std::abs(a.blue - b.blue) <= TOLERANCE;
}

// The rows [top, bottom) of two pictures of one size differ somewhere.
bool rowsDiffer(const ScreenImage &a, const ScreenImage &b, unsigned top, unsigned bottom) {
    for(unsigned y = top; y < bottom; y++) {
        for(unsigned x = 0; x < a.width; x++) {
            if(!near(a.at(x, y), b.at(x, y)))
                return true;
        }
    }
    return false;
}

// Pixels of the rows [top, bottom) from column left on that are not black.
unsigned litPixels(const ScreenImage &picture, unsigned top, unsigned bottom, unsigned left = 0) {
    unsigned lit = 0;
    for(unsigned y = top; y < bottom; y++) {
        for(unsigned x = left; x < picture.width; x++)
            lit += isBlack(picture.at(x, y)) ? 0 : 1;
    }
    return lit;
}

// The overlay's three lines take the top 60 rows: pens at 0, 20 and 40.
constexpr unsigned OVERLAY_BOTTOM = 60;
constexpr unsigned SECTION_LINE_TOP = 40;

// A picture of the whole window with the overlay's first line drawn.
bool showsOverlay(const ScreenImage &picture) {
    return picture.width == WIDTH && picture.height == HEIGHT && litPixels(picture, 0, 20) > 0;
}

// The first line is 44 characters of 16 pixels: wider than the default window.
constexpr unsigned WIDE_WIDTH = 800;
const std::vector<std::string> WIDE = {"--width", std::to_string(WIDE_WIDTH)};

class ZKMapViewerTest : public testing::Test {
protected:
    static std::unique_ptr<VirtualDisplay> display;
    static int displayStarted;
    Support::ScratchFolder work;
    std::unique_ptr<ViewerDriver> viewer;

    // A fatal failure here would only show the suite's tests as skipped, so
    // the outcome is checked in SetUp, where it fails each test.
    static void SetUpTestSuite() {
        display = std::make_unique<VirtualDisplay>();
        displayStarted = display->start();
    }
    static void TearDownTestSuite() { display.reset(); }

    void SetUp() override {
        TestDeadline::start(TestDeadline::VIEWER_TEST);
        ASSERT_EQ(displayStarted, VirtualDisplay::STARTED) << "the suite's Xvfb did not start";
        ASSERT_TRUE(display->isRunning()) << "the suite's Xvfb has ended";
        const std::string command = std::string(ZK_MAKE_SAMPLE_DATA) + " " + work.path();
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    void writeBindings(size_t keyCount = std::size(KEYS)) {
        ASSERT_TRUE(spit(work.file("controls.json"), bindingFile(keyCount)));
    }

    // Starts the viewer in the working folder; true once its window shows.
    [[nodiscard]] bool start(
        std::vector<std::string> arguments = {}, std::vector<std::pair<std::string, std::string>> environment = {}) {
        ViewerDriver::Options options(ZK_MAP_VIEWER, std::move(arguments), work.path());
        options.environment = std::move(environment);
        options.timeout = 120s;
        viewer = std::make_unique<ViewerDriver>(*display, options);
        return viewer->start() && viewer->waitForWindow(TITLE, 30s);
    }

    // The viewer, wide enough for the overlay's first line, over the mission
    // without terrain: the overlay is on black there and reads in every picture.
    [[nodiscard]] bool startOnThePlainMission() {
        writeBindings();
        std::vector<std::string> arguments = WIDE;
        arguments.insert(arguments.end(), {"--id", SampleData::PLAIN_MISSION});
        return start(arguments);
    }

    // The window's picture once condition holds for it; the last picture when the time runs out.
    [[nodiscard]] ScreenImage waitForPicture(
        const std::function<bool(const ScreenImage &)> &condition, std::chrono::milliseconds timeout = 30s) const {
        ScreenImage picture;
        // The caller tests the picture itself, so that its message can tell what was shown instead.
        [[maybe_unused]] const bool held = ViewerDriver::waitFor(
            [&] {
                picture = viewer->captureWindow();
                return picture.width == WIDTH && picture.height == HEIGHT && condition(picture);
            },
            timeout);
        return picture;
    }

    // The frame loop draws the overlay; the key prompts and the loading do not reach it.
    [[nodiscard]] ScreenImage waitForOverlay() const { return waitForPicture(showsOverlay); }

    // Holds key down until the window shows a picture for which condition
    // holds; the picture then, empty when none came within 20 seconds.
    [[nodiscard]] ScreenImage holdUntil(const char *key, const std::function<bool(const ScreenImage &)> &condition) const {
        ViewerDriver::Hold hold = viewer->holdKey(key);
        if(!hold.pressed())
            return {};
        const ScreenImage picture = waitForPicture(condition, 20s);
        const bool held = condition(picture);
        return hold.release() && held ? picture : ScreenImage();
    }

    // The picture once the loop has handled the keys sent so far. A
    // screenshot asked for after them is taken in the frame that handles its
    // key or a later one, so it shows their effect; the window is waited on
    // until it shows the same. Empty when no screenshot comes.
    [[nodiscard]] ScreenImage waitForSteadyPicture() const {
        if(!takeScreenshot()) {
            ADD_FAILURE() << "no screenshot";
            return {};
        }
        const ScreenImage screenshot = readPng(work.file(SCREENSHOT));
        const ScreenImage picture =
            waitForPicture([&](const ScreenImage &shown) { return !rowsDiffer(shown, screenshot, 0, HEIGHT); });
        EXPECT_FALSE(rowsDiffer(picture, screenshot, 0, HEIGHT)) << "the window never showed the screenshot's picture";
        return picture;
    }

    // A screenshot that shows the effect of every key sent before the call:
    // the frame that takes a screenshot has handled the keys sent before it,
    // and the next screenshot shows that frame or a later one. Empty when a
    // screenshot does not come.
    [[nodiscard]] ScreenImage screenshotAfterTheKeys() const {
        return takeScreenshot() && takeScreenshot() ? readPng(work.file(SCREENSHOT)) : ScreenImage();
    }

    // Asks for a screenshot and waits until it is written whole; false when
    // none comes. CAMERA acts when it goes down, and only when the release
    // comes in a later frame, so the key is held until then; the display has
    // no key autorepeat, so holding it is one press and one screenshot.
    [[nodiscard]] bool takeScreenshot() const {
        std::remove(work.file(SCREENSHOT).c_str());
        ViewerDriver::Hold camera = viewer->holdKey(SCREENSHOT_KEY);
        if(!camera.pressed())
            return false;
        const bool written = ViewerDriver::waitFor(
            [&] { return !readPng(work.file(SCREENSHOT)).empty() || viewer->poll().ending != ViewerDriver::Ending::RUNNING; },
            30s);
        const bool released = camera.release();
        return written && released && !readPng(work.file(SCREENSHOT)).empty();
    }

    // A step of the highlight happens when the key goes down, and only when
    // the release comes in a later frame: the key is held until the section
    // line shows the new index. False when it does not change.
    [[nodiscard]] bool pressUntilSectionLineChanges(const char *key) const {
        const ScreenImage before = viewer->captureWindow();
        if(before.empty())
            return false;
        ViewerDriver::Hold step = viewer->holdKey(key);
        if(!step.pressed())
            return false;
        const ScreenImage after = waitForPicture(
            [&](const ScreenImage &picture) { return rowsDiffer(before, picture, SECTION_LINE_TOP, OVERLAY_BOTTOM); }, 30s);
        return step.release() && rowsDiffer(before, after, SECTION_LINE_TOP, OVERLAY_BOTTOM);
    }

    // Flies forward past the far edge of the map, until the window shows
    // nothing but the overlay; the picture then.
    [[nodiscard]] ScreenImage flyPastTheFarEdge() const {
        ViewerDriver::Hold forward = viewer->holdKey(FORWARD);
        EXPECT_TRUE(forward.pressed());
        // Seen twice in a row: a capture read while the server was writing a
        // frame to the screen could miss the last strip of terrain.
        unsigned seen = 0;
        const ScreenImage past = waitForPicture(
            [&](const ScreenImage &picture) {
                seen = showsOverlay(picture) && litPixels(picture, OVERLAY_BOTTOM, HEIGHT) == 0 ? seen + 1 : 0;
                return seen >= 2;
            },
            30s);
        EXPECT_TRUE(forward.release());
        EXPECT_EQ(litPixels(past, OVERLAY_BOTTOM, HEIGHT), 0u) << "the terrain stayed in view";
        const ScreenImage picture = waitForSteadyPicture();
        EXPECT_EQ(litPixels(picture, OVERLAY_BOTTOM, HEIGHT), 0u) << "terrain in view";
        return picture;
    }

    void expectCleanEnd(int status = 0) {
        const ViewerDriver::Exit exit = viewer->wait();
        EXPECT_TRUE(exit.exitedWith(status)) << exit.describe() << "\n" << joined(viewer->errorLines());
    }
};

std::unique_ptr<VirtualDisplay> ZKMapViewerTest::display;
int ZKMapViewerTest::displayStarted = 0;

TEST_F(ZKMapViewerTest, FirstRunAsksForEveryKeyAndWritesTheBindingFile) {
    ASSERT_TRUE(start());
    for(const Key &key : KEYS) {
        // Pressing alone binds nothing; the release does. A key taken already is refused.
        ViewerDriver::Hold hold = viewer->holdKey(key.xName);
        ASSERT_TRUE(hold.pressed());
        ASSERT_TRUE(hold.release());
        ASSERT_TRUE(viewer->keyTap(KEYS[0].xName));
    }
    EXPECT_TRUE(ViewerDriver::waitFor([&] { return slurp(work.file("controls.json")) == bindingFile(); }, 20s))
        << slurp(work.file("controls.json"));

    // The keys now drive the frame loop.
    EXPECT_TRUE(takeScreenshot());
    ASSERT_TRUE(viewer->closeWindow());
    expectCleanEnd();
}

TEST_F(ZKMapViewerTest, ClosingTheWindowDuringThePromptsSavesTheKeysSoFarAndEnds) {
    ASSERT_TRUE(start());
    for(size_t index = 0; index < 3; index++)
        ASSERT_TRUE(viewer->keyTap(KEYS[index].xName));
    ASSERT_TRUE(viewer->closeWindow());
    expectCleanEnd();
    EXPECT_EQ(slurp(work.file("controls.json")), bindingFile(3));
    EXPECT_FALSE(work.exists(SCREENSHOT));
}

TEST_F(ZKMapViewerTest, CompleteBindingFileIsReadAndKeptAsItWas) {
    // Written by hand, in an order and spacing of its own, so a rewrite would show.
    std::string compact =
        "{\"ZarnockControl\":{\"subsystem\":{\"name\":\"Simple Direct Media Layer 2\"},\"InputSets\":{\"Player 1\":{";
    for(const Key &key : KEYS)
        compact += std::string(key.input == KEYS[0].input ? "" : ",") + "\"" + key.input + "\":{\"key\":\"" + key.sdlName + "\"}";
    compact += "}}}}";
    ASSERT_TRUE(spit(work.file("controls.json"), compact));

    ASSERT_TRUE(start());
    EXPECT_TRUE(showsOverlay(waitForOverlay()));
    EXPECT_TRUE(takeScreenshot());
    ASSERT_TRUE(viewer->terminate());
    expectCleanEnd();
    EXPECT_EQ(slurp(work.file("controls.json")), compact);

    // The mission and the global file load on the Windows platform, global first.
    const std::vector<std::string> lines = viewer->outputLines();
    std::vector<std::string> loaded;
    for(const std::string &line : lines) {
        if(line.find("mission file") != std::string::npos)
            loaded.push_back(line);
    }
    EXPECT_EQ(loaded,
        (std::vector<std::string>{"\"Data/Platform/Windows/missions/GlblData\" is a valid little endian mission file",
            "\"Data/Platform/Windows/missions/ConFt\" is a valid little endian mission file"}));
    // The mission's fonts cover every character of the overlay.
    EXPECT_EQ(countStarting(lines, "invalid = "), 0u);
    EXPECT_EQ(countStarting(lines, "Pointer "), 0u);
    EXPECT_EQ(viewer->errorLines(), std::vector<std::string>());
}

TEST_F(ZKMapViewerTest, ScreenshotIsTheWindowTheRightWayUp) {
    writeBindings();
    ASSERT_TRUE(start());
    const ScreenImage shown = waitForOverlay();
    ASSERT_TRUE(showsOverlay(shown));
    ASSERT_TRUE(takeScreenshot());
    const ScreenImage screenshot = readPng(work.file(SCREENSHOT));
    ASSERT_EQ(screenshot.width, WIDTH);
    ASSERT_EQ(screenshot.height, HEIGHT);
    // Nothing moves or blinks before a key is pressed, so every frame is the
    // same picture: the screenshot is what the window shows, neither flipped nor mirrored.
    EXPECT_FALSE(rowsDiffer(screenshot, shown, 0, HEIGHT));
    EXPECT_FALSE(isBlack(screenshot.at(WIDTH / 2, HEIGHT / 2))) << "no terrain in the middle";

    // Past the map's edge only the overlay is left, at the top.
    EXPECT_TRUE(showsOverlay(flyPastTheFarEdge()));
    ASSERT_TRUE(takeScreenshot());
    const ScreenImage overlay = readPng(work.file(SCREENSHOT));
    EXPECT_GT(litPixels(overlay, 0, 20), 500u);
    EXPECT_GT(litPixels(overlay, 20, SECTION_LINE_TOP), 500u);
    EXPECT_GT(litPixels(overlay, SECTION_LINE_TOP, OVERLAY_BOTTOM), 200u);
    EXPECT_EQ(litPixels(overlay, OVERLAY_BOTTOM, HEIGHT), 0u);
    // The first line starts at the left edge.
    EXPECT_GT(litPixels(overlay, 0, 20) - litPixels(overlay, 0, 20, 10), 0u);
    ASSERT_TRUE(viewer->terminate());
    expectCleanEnd();
}

TEST_F(ZKMapViewerTest, SectionSteppingWrapsAroundBothWays) {
    writeBindings();
    ASSERT_TRUE(start());
    ASSERT_TRUE(showsOverlay(waitForOverlay()));
    const ScreenImage none = flyPastTheFarEdge();
    ASSERT_TRUE(showsOverlay(none));
    auto stepAndLook = [&](const char *key, int times) {
        for(int step = 0; step < times; step++) {
            if(TestDeadline::passed()) {
                ADD_FAILURE() << key << " is not pressed " << times << " times: " << TestDeadline::note();
                return ScreenImage();
            }
            EXPECT_TRUE(pressUntilSectionLineChanges(key)) << key << " press " << step + 1 << " of " << times;
        }
        return waitForSteadyPicture();
    };
    // Only the section line tells the index.
    const ScreenImage first = stepAndLook(NEXT_SECTION, 1);
    EXPECT_TRUE(rowsDiffer(none, first, SECTION_LINE_TOP, OVERLAY_BOTTOM));
    EXPECT_FALSE(rowsDiffer(none, first, 0, SECTION_LINE_TOP));
    const ScreenImage second = stepAndLook(NEXT_SECTION, 1);
    EXPECT_TRUE(rowsDiffer(first, second, SECTION_LINE_TOP, OVERLAY_BOTTOM));
    // Past the last section comes the first again, and before the first the last.
    const ScreenImage wrapped = stepAndLook(NEXT_SECTION, SampleData::SECTION_COUNT - 1);
    EXPECT_FALSE(rowsDiffer(first, wrapped, SECTION_LINE_TOP, OVERLAY_BOTTOM));
    const ScreenImage last = stepAndLook(PREVIOUS_SECTION, 1);
    EXPECT_TRUE(rowsDiffer(first, last, SECTION_LINE_TOP, OVERLAY_BOTTOM));
    const ScreenImage lastAgain = stepAndLook(NEXT_SECTION, SampleData::SECTION_COUNT);
    EXPECT_FALSE(rowsDiffer(last, lastAgain, SECTION_LINE_TOP, OVERLAY_BOTTOM));
    ASSERT_TRUE(viewer->closeWindow());
    expectCleanEnd();
}

TEST_F(ZKMapViewerTest, HighlightedSectionBlinks) {
    writeBindings();
    ASSERT_TRUE(start());
    const ScreenImage still = waitForOverlay();
    ASSERT_TRUE(showsOverlay(still));
    ASSERT_FALSE(isBlack(still.at(WIDTH / 2, HEIGHT / 2)));
    // The section in the middle of the view is section 0, the first one stepped to.
    ASSERT_TRUE(pressUntilSectionLineChanges(NEXT_SECTION));
    // Shown for a second, then hidden for a second, leaving the sky behind it.
    const ScreenImage hidden =
        waitForPicture([&](const ScreenImage &picture) { return isBlack(picture.at(WIDTH / 2, HEIGHT / 2)); }, 20s);
    EXPECT_TRUE(isBlack(hidden.at(WIDTH / 2, HEIGHT / 2)));
    const ScreenImage shown = waitForPicture(
        [&](const ScreenImage &picture) { return near(picture.at(WIDTH / 2, HEIGHT / 2), still.at(WIDTH / 2, HEIGHT / 2)); },
        20s);
    EXPECT_TRUE(near(shown.at(WIDTH / 2, HEIGHT / 2), still.at(WIDTH / 2, HEIGHT / 2)));
    ASSERT_TRUE(viewer->terminate());
    expectCleanEnd();
}

TEST_F(ZKMapViewerTest, MissionWithoutMapGridShowsAnEmptyWorldWithTheGlobalFonts) {
    writeBindings();
    struct Case {
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {{"--id", SampleData::PLAIN_MISSION}},
        {{"--path", "no such file"}},
    };
    for(const Case &c : cases) {
        ASSERT_FALSE(TestDeadline::passed()) << c.arguments[1] << " is not run: " << TestDeadline::note();
        ASSERT_TRUE(start(c.arguments));
        const ScreenImage picture = waitForOverlay();
        ASSERT_TRUE(showsOverlay(picture)) << c.arguments[1];
        EXPECT_TRUE(isBlack(picture.at(WIDTH / 2, HEIGHT / 2))) << c.arguments[1];
        EXPECT_EQ(litPixels(picture, OVERLAY_BOTTOM, HEIGHT), 0u) << c.arguments[1];
        // Stepping through no sections keeps the index at -1. The key is held
        // until a frame has handled it, as the screenshot taken after it shows.
        ViewerDriver::Hold step = viewer->holdKey(NEXT_SECTION);
        ASSERT_TRUE(step.pressed());
        const ScreenImage stepped = waitForSteadyPicture();
        ASSERT_TRUE(step.release());
        EXPECT_FALSE(rowsDiffer(picture, stepped, 0, HEIGHT)) << c.arguments[1];
        ASSERT_TRUE(viewer->terminate());
        expectCleanEnd();
        EXPECT_EQ(countStarting(viewer->outputLines(), "Pointer "), SampleData::FONT_COUNT) << c.arguments[1];
    }
}

TEST_F(ZKMapViewerTest, NoFontsAnywhereIsSaidAndTheViewerGoesOn) {
    writeBindings();
    ASSERT_TRUE(start({"--path", "no such file", "--global", "nor this"}));
    ASSERT_TRUE(takeScreenshot());
    const ScreenImage picture = readPng(work.file(SCREENSHOT));
    ASSERT_TRUE(viewer->terminate());
    expectCleanEnd();
    const std::vector<std::string> lines = viewer->outputLines();
    EXPECT_TRUE(contains(lines, " general fonts had failed to load out of 0"));
    EXPECT_EQ(countStarting(lines, "Pointer "), 0u);
    EXPECT_EQ(litPixels(picture, 0, HEIGHT), 0u);
}

// The last lines of lines, as many as tail has.
std::vector<std::string> lastLines(const std::vector<std::string> &lines, size_t count) {
    return std::vector<std::string>(lines.end() - std::min(count, lines.size()), lines.end());
}

TEST_F(ZKMapViewerTest, CommandLinesThatEndTheViewerAtOnce) {
    struct Case {
        const char *name;
        std::vector<std::string> arguments;
        std::vector<std::pair<std::string, std::string>> environment;
        int status;
        std::vector<std::string> lastOutput;
        std::vector<std::string> errors;
    };
    const std::vector<std::pair<std::string, std::string>> x11;
    const Case cases[] = {
        {"help", {"--help"}, x11, 0, Support::VIEWER_USAGE, {}},
        {"unknown argument after a platform prefix", {"-width", "800"}, x11, 0, Support::VIEWER_USAGE, {}},
        {"unknown id", {"--id", "nowhere"}, x11, -1, Support::MAP_ID_LISTING, {}},
        {"id that is taken as a value", {"--id", "-w"}, x11, -1, Support::MAP_ID_LISTING, {}},
        {"one file on one platform", {"--id", SampleData::GLOBAL}, x11, -3, {"The number IFF 1 is not enough."}, {}},
        {"size that is no number", {"--height", "tall"}, x11, 1, {},
            {"ZKMapViewer: stopped by an error: --height takes a number of pixels, not \"tall\""}},
    };
    for(const Case &c : cases) {
        ASSERT_FALSE(TestDeadline::passed()) << c.name << " is not run: " << TestDeadline::note();
        ViewerDriver::Options options(ZK_MAP_VIEWER, c.arguments, work.path());
        options.environment = c.environment;
        options.timeout = 30s;
        ViewerDriver run(*display, options);
        ASSERT_TRUE(run.start()) << c.name;
        const ViewerDriver::Exit exit = run.wait();
        EXPECT_TRUE(exit.exitedWith(c.status)) << c.name << ": " << exit.describe();
        const std::vector<std::string> lines = run.outputLines();
        if(c.status == 0)
            EXPECT_EQ(lines, c.lastOutput) << c.name;
        else
            EXPECT_EQ(lastLines(lines, c.lastOutput.size()), c.lastOutput) << c.name;
        EXPECT_EQ(run.errorLines(), c.errors) << c.name;
    }
}

TEST_F(ZKMapViewerTest, WindowThatCannotBeMadeEndsWithMinus40) {
    ViewerDriver::Options options(ZK_MAP_VIEWER, {}, work.path());
    options.environment = {{"SDL_VIDEODRIVER", "dummy"}};
    options.timeout = 30s;
    ViewerDriver run(*display, options);
    ASSERT_TRUE(run.start());
    const ViewerDriver::Exit exit = run.wait();
    EXPECT_TRUE(exit.exitedWith(-40)) << exit.describe();
    const std::vector<std::string> lines = run.outputLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("SDL_CreateWindow ERROR: ", 0), 0u) << lines.back();
    // The viewer ends before it reads any mission file.
    EXPECT_FALSE(contains(lines, "mission file"));
}

// One damaged copy of the default mission: cut to a fraction of its length,
// or one bit flipped at a position drawn from a seed.
struct Damage {
    enum Kind {
        TRUNCATE,
        FLIP_BIT
    } kind;
    unsigned parameter;
};

std::string describe(const Damage &damage) {
    return (damage.kind == Damage::TRUNCATE ? "Truncated" : "BitFlip") + std::to_string(damage.parameter);
}

void PrintTo(const Damage &damage, std::ostream *stream) {
    *stream << describe(damage);
}

constexpr unsigned TRUNCATIONS = 16;
constexpr unsigned FLIPS = 16;

std::string damaged(std::string bytes, const Damage &damage) {
    if(damage.kind == Damage::TRUNCATE) {
        bytes.resize(bytes.size() * damage.parameter / (TRUNCATIONS + 1));
        return bytes;
    }
    // The first flips hit the container's header and first chunks, where
    // sizes and tags lie; the rest fall anywhere.
    uint32_t state = damage.parameter * 2654435761u + 12345u;
    state ^= state >> 13;
    state *= 0x5bd1e995u;
    state ^= state >> 15;
    const size_t span = damage.parameter < FLIPS / 2 ? std::min<size_t>(bytes.size(), 256) : bytes.size();
    const size_t position = state % span;
    bytes[position] = static_cast<char>(bytes[position] ^ (1u << (state >> 24) % 8));
    return bytes;
}

std::vector<Damage> allDamage() {
    std::vector<Damage> list;
    for(unsigned part = 1; part <= TRUNCATIONS; part++)
        list.push_back({Damage::TRUNCATE, part});
    for(unsigned seed = 0; seed < FLIPS; seed++)
        list.push_back({Damage::FLIP_BIT, seed});
    return list;
}

class ZKMapViewerDamagedMission : public ZKMapViewerTest, public testing::WithParamInterface<Damage> {};

// Each run starts, draws frames (a screenshot is saved) and ends cleanly on
// SIGTERM, or stops by itself with a message; none crashes or hangs.
TEST_P(ZKMapViewerDamagedMission, DrawsAndEndsOrStopsWithAMessage) {
    writeBindings();
    ASSERT_TRUE(spit(work.file(MISSION_FILE), damaged(slurp(work.file(MISSION_FILE)), GetParam())));
    ASSERT_TRUE(start());
    const bool drew = takeScreenshot();
    if(viewer->poll().ending == ViewerDriver::Ending::RUNNING) {
        RecordProperty("outcome", "drew and ended");
        EXPECT_TRUE(drew);
        ASSERT_TRUE(viewer->terminate());
        expectCleanEnd();
    } else {
        const ViewerDriver::Exit exit = viewer->wait();
        RecordProperty("outcome", "stopped: " + joined(viewer->errorLines()));
        EXPECT_EQ(exit.ending, ViewerDriver::Ending::EXITED) << exit.describe();
        EXPECT_TRUE(contains(viewer->errorLines(), "ZKMapViewer: stopped by an error")) << joined(viewer->errorLines());
    }
    for(const char *report : {"Sanitizer", "runtime error"})
        EXPECT_FALSE(contains(viewer->errorLines(), report)) << joined(viewer->errorLines());
}

INSTANTIATE_TEST_SUITE_P(Copies, ZKMapViewerDamagedMission, testing::ValuesIn(allDamage()),
    [](const testing::TestParamInfo<Damage> &info) { return describe(info.param); });

// The overlay's lines: the font each is printed with, its colour and its pen.
const Support::OverlayLine POSITION_LINE(5, {255, 0, 0}, {0, 0});
const Support::OverlayLine ROTATION_LINE(4, {0, 255, 0}, {0, 20});
const Support::OverlayLine SECTION_LINE(2, {0, 255, 255}, {0, 40});

// A mission without terrain (drawn with the global file's fonts, the same
// six) leaves the overlay on black, where every line reads in full from the
// first frame on.
TEST_F(ZKMapViewerTest, OverlayLinesAtTheStartReadInTheirFontsAndColours) {
    ASSERT_TRUE(startOnThePlainMission());
    EXPECT_EQ(POSITION_LINE.waitFor(*viewer, "Position = (16.000000, 0.000000, 16.000000)"),
        "Position = (16.000000, 0.000000, 16.000000)");
    EXPECT_EQ(ROTATION_LINE.waitFor(*viewer, "Rotation = (0.000000, 0.785398)"), "Rotation = (0.000000, 0.785398)");
    EXPECT_EQ(SECTION_LINE.waitFor(*viewer, "TilRes = -1"), "TilRes = -1");
    ASSERT_TRUE(viewer->closeWindow());
    expectCleanEnd();
}

// Over the map, flown past its far edge so that the lines stand on black:
// flying forward at the start turns nothing and moves only z; the section
// line shows the index of the section stepped to.
TEST_F(ZKMapViewerTest, OverlayLinesTellThePositionAndTheSectionSteppedTo) {
    writeBindings();
    ASSERT_TRUE(start(WIDE));
    // The frame loop runs once its section line is drawn.
    ASSERT_TRUE(ViewerDriver::waitFor(
        [&] {
            const ScreenImage picture = viewer->captureWindow();
            for(unsigned x = 0; x < picture.width; x++) {
                const ScreenImage::Pixel pixel = picture.at(x, SECTION_LINE_TOP + 8);
                if(pixel.red == 0 && pixel.green == 255 && pixel.blue == 255)
                    return true;
            }
            return false;
        },
        30s))
        << "no section line in cyan";

    // Forward until no terrain shows below the overlay, twice in a row (a
    // capture read while a frame was being written could miss the last strip):
    // the far edge has then passed the overlay's rows too.
    ViewerDriver::Hold forward = viewer->holdKey(FORWARD);
    ASSERT_TRUE(forward.pressed());
    unsigned seen = 0;
    const bool past = ViewerDriver::waitFor(
        [&] {
            const ScreenImage picture = viewer->captureWindow();
            const bool clear =
                picture.height == HEIGHT && litPixels(picture, 0, 20) > 0 && litPixels(picture, OVERLAY_BOTTOM, HEIGHT) == 0;
            seen = clear ? seen + 1 : 0;
            return seen >= 2;
        },
        30s);
    ASSERT_TRUE(forward.release());
    ASSERT_TRUE(past) << "the terrain stayed in view";
    EXPECT_EQ(ROTATION_LINE.waitFor(*viewer, "Rotation = (0.000000, 0.785398)"), "Rotation = (0.000000, 0.785398)");
    const ScreenImage stopped = screenshotAfterTheKeys();
    ASSERT_FALSE(stopped.empty()) << "no screenshot";
    const std::string position = POSITION_LINE.read(stopped);
    const std::string unmoved = "Position = (16.000000, 0.000000, ";
    ASSERT_EQ(position.rfind(unmoved, 0), 0u) << position;
    const std::string z = position.substr(unmoved.size());
    ASSERT_NE(z.find('.'), std::string::npos) << position;
    EXPECT_EQ(z.size() - z.find('.'), 8u) << "six decimals and the closing parenthesis: " << position;
    EXPECT_EQ(z.back(), ')') << position;
    EXPECT_GT(std::atof(z.c_str()), 16.0) << position;
    EXPECT_EQ(SECTION_LINE.waitFor(*viewer, "TilRes = -1"), "TilRes = -1");

    // Before the first section comes the last, after the last the first.
    const std::string last = "TilRes = " + std::to_string(SampleData::SECTION_COUNT - 1);
    const std::pair<const char *, std::string> steps[] = {
        {PREVIOUS_SECTION, last}, {NEXT_SECTION, "TilRes = 0"}, {NEXT_SECTION, "TilRes = 1"}, {PREVIOUS_SECTION, "TilRes = 0"}};
    for(const auto &step : steps) {
        // A step happens when the key goes down; it is held until the line shows it.
        ViewerDriver::Hold hold = viewer->holdKey(step.first);
        ASSERT_TRUE(hold.pressed());
        EXPECT_EQ(SECTION_LINE.waitFor(*viewer, step.second), step.second);
        ASSERT_TRUE(hold.release());
    }
    EXPECT_EQ(POSITION_LINE.read(viewer->captureWindow()), position);
    ASSERT_TRUE(viewer->closeWindow());
    expectCleanEnd();
}

// The x, y and z of a position line; false when the line does not read so
// to its end: a line read only up to terrain behind it would cut a number short.
bool readPosition(const std::string &line, double (&position)[3]) {
    int end = 0;
    return std::sscanf(line.c_str(), "Position = (%lf, %lf, %lf)%n", &position[0], &position[1], &position[2], &end) == 3 &&
        end == static_cast<int>(line.size());
}

// The turn and the tilt of a rotation line; false when the line does not read so to its end.
bool readRotation(const std::string &line, double (&rotation)[2]) {
    int end = 0;
    return std::sscanf(line.c_str(), "Rotation = (%lf, %lf)%n", &rotation[0], &rotation[1], &end) == 2 &&
        end == static_cast<int>(line.size());
}

// Waits until the viewer's rotation line reads as a rotation other than the
// line from; false when it does not within 20 seconds. shown is the line
// read last, and rotation what it read as.
bool waitForRotationOtherThan(const ViewerDriver &viewer, const std::string &from, std::string &shown, double (&rotation)[2]) {
    return ViewerDriver::waitFor(
        [&] {
            shown = ROTATION_LINE.read(viewer.captureWindow(OVERLAY_BOTTOM));
            return shown != from && readRotation(shown, rotation);
        },
        20s);
}

// The middle button turns the camera with the pointer while it is held,
// and only then; the place does not change. Over the mission without
// terrain the overlay reads in every picture however far the camera turns
// (a frame turns it by the last motion times the frame's length, which can
// be long on a busy machine, and a turn over the map would bring terrain
// behind the lines). Each step waits for what it shows: a screenshot after
// the events, or the rotation line itself.
TEST_F(ZKMapViewerTest, MouseTurnsTheCameraOnlyWhileTheMiddleButtonIsHeld) {
    ASSERT_TRUE(startOnThePlainMission());
    const std::string place = "Position = (16.000000, 0.000000, 16.000000)";
    const std::string unturned = "Rotation = (0.000000, 0.785398)";
    ASSERT_EQ(POSITION_LINE.waitFor(*viewer, place), place);
    ASSERT_EQ(ROTATION_LINE.waitFor(*viewer, unturned), unturned);
    // Motion alone turns nothing. The button's own event turns the camera
    // by the last motion seen, so the last move is one pixel to the right.
    constexpr int ACROSS = 100 + 30 * 9 + 1;
    auto moveAcross = [&](int y) {
        for(int step = 0; step < 10; step++) {
            if(!viewer->moveMouse(100 + 30 * step, y))
                return false;
        }
        return viewer->moveMouse(ACROSS, y);
    };
    ASSERT_TRUE(moveAcross(200));
    const ScreenImage moved = screenshotAfterTheKeys();
    ASSERT_FALSE(moved.empty()) << "no screenshot";
    EXPECT_EQ(ROTATION_LINE.read(moved), unturned) << "motion without the button turned the camera";

    // Held, a move to the right turns the camera to the right and leaves the tilt.
    ViewerDriver::Hold button = viewer->holdButton(2);
    ASSERT_TRUE(button.pressed());
    ASSERT_TRUE(viewer->moveMouse(ACROSS + 1, 200));
    std::string shown;
    double turn[2] = {};
    ASSERT_TRUE(waitForRotationOtherThan(*viewer, unturned, shown, turn)) << "no turn while the button was held: " << shown;
    EXPECT_GT(turn[0], 0.0) << shown;
    EXPECT_EQ(turn[1], 0.785398) << shown;

    // Released, motion turns nothing again.
    ASSERT_TRUE(button.release());
    const ScreenImage released = screenshotAfterTheKeys();
    ASSERT_FALSE(released.empty()) << "no screenshot";
    const std::string turned = ROTATION_LINE.read(released);
    ASSERT_TRUE(readRotation(turned, turn)) << turned;
    ASSERT_TRUE(moveAcross(300));
    const ScreenImage after = screenshotAfterTheKeys();
    ASSERT_FALSE(after.empty()) << "no screenshot";
    EXPECT_EQ(ROTATION_LINE.read(after), turned) << "motion after the release turned the camera";
    EXPECT_EQ(POSITION_LINE.read(after), place) << "the turn moved the camera";
    ASSERT_TRUE(viewer->terminate());
    expectCleanEnd();
}

// Releasing one key of a pair stops the flight along its axis even while
// the other key of the pair is still held. Over a mission without terrain
// the position line reads in every picture.
TEST_F(ZKMapViewerTest, ReleasingTheSecondKeyOfAPairStopsTheFlightWithTheFirstStillHeld) {
    ASSERT_TRUE(startOnThePlainMission());
    const std::string startLine = "Position = (16.000000, 0.000000, 16.000000)";
    ASSERT_EQ(POSITION_LINE.waitFor(*viewer, startLine), startLine);
    struct Pair {
        const char *held;
        const char *other;
        // The position's axis the pair flies along; the held key flies towards larger values.
        unsigned axis;
    };
    for(const Pair &pair : {Pair{FORWARD, FLY_BACK, 2}, Pair{"Left", FLY_RIGHT, 0}}) {
        SCOPED_TRACE(std::string(pair.held) + " held, " + pair.other + " pressed and released");
        double position[3] = {};
        auto axisValueOf = [&](const ScreenImage &picture, double &value) {
            const bool read = readPosition(POSITION_LINE.read(picture), position);
            value = position[pair.axis];
            return read;
        };
        double value = 0, highest = 0;
        ViewerDriver::Hold held = viewer->holdKey(pair.held);
        ASSERT_TRUE(held.pressed());
        ASSERT_TRUE(ViewerDriver::waitFor([&] { return axisValueOf(viewer->captureWindow(), highest) && highest > 20; }, 20s))
            << "no flight with the first key held";
        ViewerDriver::Hold other = viewer->holdKey(pair.other);
        ASSERT_TRUE(other.pressed());
        ASSERT_TRUE(ViewerDriver::waitFor(
            [&] {
                if(!axisValueOf(viewer->captureWindow(), value))
                    return false;
                highest = std::max(highest, value);
                return value < highest - 2;
            },
            20s))
            << "the second key does not turn the flight back";
        ASSERT_TRUE(other.release());

        const ScreenImage screenshot = screenshotAfterTheKeys();
        ASSERT_FALSE(screenshot.empty()) << "no screenshot";
        const std::string stopped = POSITION_LINE.read(screenshot);
        ASSERT_TRUE(readPosition(stopped, position)) << stopped;
        // Half a second of frames, all showing that place, and a screenshot
        // after them: a flight still going would have moved eight units.
        const Clock::time_point watched = Clock::now();
        std::string shown = stopped;
        while(shown == stopped && Clock::now() - watched < 500ms && !TestDeadline::passed())
            shown = POSITION_LINE.read(viewer->captureWindow(OVERLAY_BOTTOM));
        ASSERT_FALSE(TestDeadline::passed()) << "the frames after the release were not watched: " << TestDeadline::note();
        EXPECT_EQ(shown, stopped) << "the flight goes on after the release";
        ASSERT_TRUE(takeScreenshot());
        EXPECT_EQ(POSITION_LINE.read(readPng(work.file(SCREENSHOT))), stopped) << "the flight goes on after the release";
        ASSERT_TRUE(held.release());
    }
    ASSERT_TRUE(viewer->closeWindow());
    expectCleanEnd();
}
}

namespace {

using Support::Hue;

// Terrain section s is drawn with the texture of id s + 1, so each section
// shows in a colour of its own.
const Hue SECTION_HUES[SampleData::SECTION_COUNT] = {Hue::RED, Hue::GREEN, Hue::BLUE, Hue::YELLOW, Hue::PURPLE};
constexpr unsigned LAST_SECTION = SampleData::SECTION_COUNT - 1;
// The overlay's section line is printed in cyan, which no section has.
constexpr Hue SECTION_LINE_HUE = Hue::CYAN;

// The hue most pixels of the 21 by 21 patch around (x, y) have; NONE when
// most are black, white or grey.
Hue patchHue(const ScreenImage &picture, unsigned x, unsigned y) {
    unsigned counts[7] = {};
    for(unsigned row = y - 10; row <= y + 10; row++) {
        for(unsigned column = x - 10; column <= x + 10; column++)
            counts[static_cast<int>(Support::hueOf(picture.at(column, row)))]++;
    }
    return static_cast<Hue>(std::max_element(std::begin(counts), std::end(counts)) - std::begin(counts));
}

Hue centreHue(const ScreenImage &picture) {
    return patchHue(picture, WIDTH / 2, HEIGHT / 2);
}

// Pixels of a section's colour in the 3D view below the overlay.
unsigned sectionPixels(const ScreenImage &picture, unsigned section) {
    return Support::countHue(picture, SECTION_HUES[section], 0, OVERLAY_BOTTOM, WIDTH, HEIGHT);
}

// The black pixels that row begins with: beyond the map's edge, when it is in view.
unsigned blackFromTheLeft(const ScreenImage &picture, unsigned row) {
    unsigned black = 0;
    while(black < picture.width && isBlack(picture.at(black, row)))
        black++;
    return black;
}

// The rows, from the bottom of the picture up, in which the middle twenty
// columns show nothing.
unsigned blackFromTheBottom(const ScreenImage &picture) {
    unsigned black = 0;
    for(; black < picture.height; black++) {
        const unsigned row = picture.height - 1 - black;
        for(unsigned x = WIDTH / 2 - 10; x < WIDTH / 2 + 10; x++) {
            if(!isBlack(picture.at(x, row)))
                return black;
        }
    }
    return black;
}

// The empty grid cell is drawn as nothing, with the terrain beyond it. The
// view starts on section 0. Section 1 lies to its right, and the empty cell
// lies nearer the camera than section 1: flying right and then back brings
// the empty cell into view from the bottom, with section 1 beyond it.
// Each flight is held until the window shows it has gone far enough, and
// what is judged allows for half a section more sideways and some six units
// more back, which a late release can add; a flight back that went further
// than that is taken back forwards.
TEST_F(ZKMapViewerTest, FlyingBackShowsTheEmptyCellBlack) {
    writeBindings();
    ASSERT_TRUE(start());
    const ScreenImage before = waitForOverlay();
    ASSERT_TRUE(showsOverlay(before));
    ASSERT_EQ(blackFromTheBottom(before), 0u);
    constexpr unsigned NEAR_ROW = HEIGHT - 10;
    // Rows of nothing from the bottom up that show the empty cell with the
    // terrain beyond it still below the overlay.
    constexpr unsigned LEAST_BLACK = 60, MOST_BLACK = HEIGHT - OVERLAY_BOTTOM - 20;
    // Right until the near row's left half has left section 0: the middle
    // of the view is then a third into section 1.
    ASSERT_FALSE(holdUntil(FLY_RIGHT,
        [&](const ScreenImage &picture) {
            return Support::countHue(picture, SECTION_HUES[0], 0, NEAR_ROW, WIDTH / 2, NEAR_ROW + 1) == 0 &&
                Support::countHue(picture, SECTION_HUES[1], 0, NEAR_ROW, WIDTH / 2, NEAR_ROW + 1) > WIDTH / 4;
        }).empty())
        << "section 1 does not come into view on the right";
    // Back until the empty cell fills the bottom of the middle of the view.
    ASSERT_FALSE(
        holdUntil(FLY_BACK, [](const ScreenImage &picture) { return blackFromTheBottom(picture) >= LEAST_BLACK; }).empty())
        << "the bottom of the view never shows nothing";
    ScreenImage after = waitForSteadyPicture();
    for(unsigned flight = 0; flight < 5 && blackFromTheBottom(after) >= MOST_BLACK; flight++) {
        ASSERT_FALSE(TestDeadline::passed()) << "the view is still flown back and forth: " << TestDeadline::note();
        ASSERT_FALSE(
            holdUntil(FORWARD, [](const ScreenImage &picture) { return blackFromTheBottom(picture) < MOST_BLACK / 2; }).empty())
            << "flying forward does not bring the terrain beyond the empty cell back " << TestDeadline::note();
        after = waitForSteadyPicture();
        if(blackFromTheBottom(after) < LEAST_BLACK) {
            ASSERT_FALSE(holdUntil(FLY_BACK,
                [](const ScreenImage &picture) {
                    return blackFromTheBottom(picture) >= LEAST_BLACK;
                }).empty())
                << "flying back again does not show the empty cell " << TestDeadline::note();
            after = waitForSteadyPicture();
        }
    }

    ASSERT_TRUE(showsOverlay(after));
    ASSERT_TRUE(takeScreenshot());
    const ScreenImage screenshot = readPng(work.file(SCREENSHOT));
    const ScreenImage *const pictures[] = {&after, &screenshot};
    for(const ScreenImage *picture : pictures) {
        SCOPED_TRACE(picture == &after ? "window" : "screenshot");
        // Nothing from the bottom up, and section 1 beyond it below the overlay.
        const unsigned black = blackFromTheBottom(*picture);
        EXPECT_GE(black, LEAST_BLACK);
        ASSERT_LT(black, MOST_BLACK) << "nothing in view beyond the empty cell";
        const unsigned edge = HEIGHT - black;
        EXPECT_GT(Support::countHue(*picture, SECTION_HUES[1], WIDTH / 2 - 10, OVERLAY_BOTTOM, WIDTH / 2 + 10, edge),
            (edge - OVERLAY_BOTTOM) * 20 / 3)
            << "section 1 is not beyond the empty cell";
    }
    ASSERT_TRUE(viewer->terminate());
    expectCleanEnd();
}

// The map viewer's window asked of the server many times a second; every
// key is held only until the window shows what it did.
class ZKMapViewerBehaviourTest : public ZKMapViewerTest {
protected:
    ViewerDriver::Geometry geometry;

    // The viewer on the generated data with every key bound, its frame loop drawing.
    void startFlying() {
        writeBindings();
        ASSERT_TRUE(start());
        ASSERT_FALSE(waitForOverlay().empty());
        ASSERT_TRUE(viewer->getGeometry(geometry));
    }

    ScreenImage look() const { return display->capture(geometry.x, geometry.y, geometry.width, geometry.height); }

    // Turns the camera to the right with the middle button until the
    // rotation line, which has to read in every picture, shows a turn of
    // at least least radians; the pointer moves across the middle row of a
    // window of that width, grabbing again at its left when it nears the
    // right. Move by move, each waited on until the rotation line shows it.
    // A move turns the camera by its pixels times the length of the frame
    // that takes it, so each move is sized from the turn per pixel of the
    // one before, to cover half of what is left to goal: the turn ends near
    // its goal however long the frames. A frame can last many times the one
    // before on a busy machine, so where the turn must stay below most, a
    // move is also kept small enough that neither a frame FRAME_SPREAD times
    // as long as the longest so far nor one of LONG_FRAME can carry it past.
    ::testing::AssertionResult turnRight(
        double least, double goal, unsigned width, double most = std::numeric_limits<double>::infinity()) const {
        constexpr double FRAME_SPREAD = 4, LONG_FRAME = 0.6, TURN_PER_PIXEL_AND_SECOND = 1 / 3.14;
        double turn[2] = {}, perPixel = 0, mostPerPixel = 0;
        std::string shown = ROTATION_LINE.read(viewer->captureWindow(OVERLAY_BOTTOM));
        if(!readRotation(shown, turn))
            return ::testing::AssertionFailure() << "the rotation line does not read: " << shown;
        for(unsigned moves = 0; turn[0] < least;) {
            // The button's own event turns the camera by the last motion
            // seen, so the pointer comes to the starting place with a last
            // step of one pixel to the right, with the button up.
            int x = 100;
            if(!viewer->moveMouse(x - 1, HEIGHT / 2) || !viewer->moveMouse(x, HEIGHT / 2))
                return ::testing::AssertionFailure() << "the pointer does not move";
            ViewerDriver::Hold button = viewer->holdButton(2);
            if(!button.pressed())
                return ::testing::AssertionFailure() << "the middle button does not go down";
            for(; turn[0] < least; moves++) {
                if(moves >= 1500 || TestDeadline::passed())
                    return ::testing::AssertionFailure() << "the camera does not turn to the right: " << shown << " after "
                                                         << moves << " moves " << TestDeadline::note();
                // Where the turn has a most, the first move, which tells
                // nothing yet of the frames, is one pixel.
                const double first = std::isfinite(most) ? 1.0 : 5.0;
                const double safe = mostPerPixel > 0
                    ? (most - turn[0]) / std::max(FRAME_SPREAD * mostPerPixel, LONG_FRAME * TURN_PER_PIXEL_AND_SECOND)
                    : first;
                const int step =
                    std::clamp(static_cast<int>(std::min(perPixel > 0 ? (goal - turn[0]) / 2 / perPixel : first, safe)), 1, 60);
                if(x + step >= static_cast<int>(width) - 100)
                    break;
                x += step;
                if(!viewer->moveMouse(x, HEIGHT / 2))
                    return ::testing::AssertionFailure() << "the pointer does not move";
                const std::string before = shown;
                const double turnedBefore = turn[0];
                if(!waitForRotationOtherThan(*viewer, before, shown, turn))
                    return ::testing::AssertionFailure() << "a move of the pointer does not turn the camera: " << before
                                                         << ", then read \"" << shown << "\" " << TestDeadline::note();
                perPixel = (turn[0] - turnedBefore) / step;
                mostPerPixel = std::max(mostPerPixel, perPixel);
            }
            if(!button.release())
                return ::testing::AssertionFailure() << "the middle button does not come up";
        }
        return ::testing::AssertionSuccess();
    }

    // The first picture for which condition holds; empty when none comes in time.
    ScreenImage lookUntil(const std::function<bool(const ScreenImage &)> &condition) const {
        ScreenImage picture;
        if(!ViewerDriver::waitFor(
               [&] {
                   picture = look();
                   return picture.width == WIDTH && picture.height == HEIGHT && condition(picture);
               },
               20s))
            return {};
        return picture;
    }

    // A step of the highlight happens when the key goes down, and only when
    // the release comes in a later frame: the key is held until the section
    // line shows the new index. Only its own colour is compared, since the
    // terrain behind it may blink. False when it does not change.
    bool stepSection(const char *key) const {
        const ScreenImage before = look();
        return !holdUntil(key, [&](const ScreenImage &picture) { return sectionLineDiffers(before, picture); }).empty();
    }

    static bool sectionLineDiffers(const ScreenImage &a, const ScreenImage &b) {
        for(unsigned y = SECTION_LINE_TOP; y < OVERLAY_BOTTOM; y++) {
            for(unsigned x = 0; x < WIDTH; x++) {
                if((Support::hueOf(a.at(x, y)) == SECTION_LINE_HUE) != (Support::hueOf(b.at(x, y)) == SECTION_LINE_HUE))
                    return true;
            }
        }
        return false;
    }

    // Watches the view for a blink period and more, until the highlighted
    // section has been seen hidden: true when it was, and no other section
    // of those in view was ever hidden meanwhile.
    ::testing::AssertionResult onlyThisSectionBlinks(unsigned blinking, unsigned steady, unsigned steadyShown) const {
        const Clock::time_point start = Clock::now();
        bool hidden = false;
        unsigned fewestSteady = steadyShown;
        lookUntil([&](const ScreenImage &picture) {
            hidden = hidden || sectionPixels(picture, blinking) == 0;
            fewestSteady = std::min(fewestSteady, sectionPixels(picture, steady));
            // Shown for a second and hidden for a second, from the step on.
            return hidden && Clock::now() - start > 2500ms;
        });
        if(!hidden)
            return ::testing::AssertionFailure() << "the " << nameOf(SECTION_HUES[blinking]) << " section does not blink";
        if(fewestSteady < steadyShown / 2)
            return ::testing::AssertionFailure()
                << "the " << nameOf(SECTION_HUES[steady]) << " section blinks too: " << fewestSteady << " of " << steadyShown
                << " pixels shown";
        return ::testing::AssertionSuccess();
    }
};

// Stepping backwards from the start and from the first section lands on the
// last section; the section stepped away from is drawn steadily again.
TEST_F(ZKMapViewerBehaviourTest, SteppingBackLandsOnTheLastSectionAndTheSectionLeftBehindStopsBlinking) {
    startFlying();
    // Thirty-two units to the right the last section lies ahead, with the
    // first one in the cell nearer the camera.
    ASSERT_FALSE(
        holdUntil("Right", [](const ScreenImage &picture) { return centreHue(picture) == SECTION_HUES[LAST_SECTION]; }).empty())
        << "the last section is not ahead";
    ASSERT_FALSE(holdUntil("Down",
        [](const ScreenImage &picture) {
            return patchHue(picture, WIDTH / 2, HEIGHT - 40) == SECTION_HUES[0];
        }).empty())
        << "the first section does not come into view";
    // Held until the first section comes in at the bottom, the flight back
    // can go on for half a second before the last one leaves at the top; a
    // later release than that is taken back forwards.
    ScreenImage view = waitForSteadyPicture();
    for(unsigned flight = 0; flight < 5 && sectionPixels(view, LAST_SECTION) <= 10000; flight++) {
        ASSERT_FALSE(TestDeadline::passed()) << "the view is still flown back and forth: " << TestDeadline::note();
        ASSERT_FALSE(
            holdUntil(FORWARD, [](const ScreenImage &picture) { return sectionPixels(picture, LAST_SECTION) > 40000; }).empty())
            << "flying forward does not bring the last section back " << TestDeadline::note();
        view = waitForSteadyPicture();
        if(sectionPixels(view, 0) <= 10000) {
            ASSERT_FALSE(holdUntil("Down",
                [](const ScreenImage &picture) {
                    return patchHue(picture, WIDTH / 2, HEIGHT - 40) == SECTION_HUES[0];
                }).empty())
                << "flying back again does not bring the first section in " << TestDeadline::note();
            view = waitForSteadyPicture();
        }
    }
    const unsigned lastShown = sectionPixels(view, LAST_SECTION), firstShown = sectionPixels(view, 0);
    ASSERT_GT(lastShown, 10000u);
    ASSERT_GT(firstShown, 10000u);

    ASSERT_TRUE(stepSection(PREVIOUS_SECTION));
    EXPECT_TRUE(onlyThisSectionBlinks(LAST_SECTION, 0, firstShown)) << "backwards from the start";
    ASSERT_TRUE(stepSection(NEXT_SECTION));
    EXPECT_TRUE(onlyThisSectionBlinks(0, LAST_SECTION, lastShown)) << "forwards past the last section";
    ASSERT_TRUE(stepSection(PREVIOUS_SECTION));
    EXPECT_TRUE(onlyThisSectionBlinks(LAST_SECTION, 0, firstShown)) << "backwards from the first section";
    ASSERT_TRUE(viewer->terminate());
    expectCleanEnd();
}

// A wheel step up brings the view closer: the far section at the top of the
// view moves out of it; steps down take the view back and beyond.
TEST_F(ZKMapViewerBehaviourTest, WheelUpZoomsInAndWheelDownZoomsOut) {
    startFlying();
    const unsigned far = 3;
    ASSERT_TRUE(viewer->moveMouse(WIDTH / 2, HEIGHT / 2));
    const unsigned before = Support::countHue(look(), SECTION_HUES[far], 0, 0, WIDTH, HEIGHT / 2);
    ASSERT_GT(before, 2000u) << "the far section is not at the top";
    // Wheel steps, a few at a time, until the far section's share of the
    // view has shrunk by a third or grown by a quarter past what it was at
    // first. Each step moves the view by the length of its frame; the next
    // few wait until the view has moved, so that the zoom stops within a
    // few steps of its goal.
    unsigned shown = before;
    auto zoom = [&](unsigned button) {
        const unsigned from = shown;
        ScreenImage picture = look();
        for(unsigned batch = 0; !picture.empty() && batch < 200 && !TestDeadline::passed(); batch++) {
            shown = Support::countHue(picture, SECTION_HUES[far], 0, 0, WIDTH, HEIGHT / 2);
            if(shown < from * 2 / 3 || shown > std::max(from, before) * 5 / 4)
                break;
            for(int step = 0; step < 5; step++)
                EXPECT_TRUE(viewer->click(button));
            const ScreenImage previous = picture;
            picture = lookUntil([&](const ScreenImage &next) { return rowsDiffer(previous, next, OVERLAY_BOTTOM, HEIGHT); });
        }
        return shown;
    };
    EXPECT_LT(zoom(4), before * 2 / 3) << "wheel up " << TestDeadline::note();
    EXPECT_GT(zoom(5), before) << "wheel down " << TestDeadline::note();
    ASSERT_TRUE(viewer->terminate());
    expectCleanEnd();
}

// After the camera turned to the right with the middle button held, "UP"
// flies the way it looks and "LEFT" to its left: the position moves along
// (-sin x, cos x) and (cos x, sin x) of the rotation x shown. Over a mission
// without terrain the overlay reads in every picture, so the turn is
// stepped by the rotation line itself and each flight is measured by the
// position line, whatever the pictures lag.
TEST_F(ZKMapViewerBehaviourTest, FlightAfterATurnGoesTheWayTheCameraLooks) {
    ASSERT_TRUE(startOnThePlainMission());
    const std::string startLine = "Rotation = (0.000000, 0.785398)";
    ASSERT_EQ(ROTATION_LINE.waitFor(*viewer, startLine), startLine);
    // Some 83 degrees.
    ASSERT_TRUE(turnRight(1.45, 1.55, WIDTH));

    // Each flight from where the last one stopped.
    auto stoppedAt = [&](double(&position)[3], double(&rotation)[2]) {
        const ScreenImage screenshot = screenshotAfterTheKeys();
        return readPosition(POSITION_LINE.read(screenshot), position) && readRotation(ROTATION_LINE.read(screenshot), rotation);
    };
    double from[3], rotation[2];
    ASSERT_TRUE(stoppedAt(from, rotation));
    const double c = std::cos(rotation[0]), s = std::sin(rotation[0]);
    struct Flight {
        const char *key;
        const char *name;
        double x;
        double z;
    };
    for(const Flight &flight : {Flight{FORWARD, "forwards", -s, c}, Flight{"Left", "to the left", c, s}}) {
        double position[3] = {};
        ViewerDriver::Hold hold = viewer->holdKey(flight.key);
        ASSERT_TRUE(hold.pressed());
        const bool flown = ViewerDriver::waitFor(
            [&] {
                return readPosition(POSITION_LINE.read(viewer->captureWindow(OVERLAY_BOTTOM)), position) &&
                    std::hypot(position[0] - from[0], position[2] - from[2]) > 3;
            },
            20s);
        ASSERT_TRUE(hold.release());
        ASSERT_TRUE(flown) << "no flight " << flight.name;
        double to[3], still[2];
        ASSERT_TRUE(stoppedAt(to, still)) << flight.name;
        EXPECT_EQ(still[0], rotation[0]) << flight.name;
        const double dx = to[0] - from[0], dz = to[2] - from[2], length = std::hypot(dx, dz);
        EXPECT_NEAR(dx / length, flight.x, 0.01) << flight.name << ": from (" << from[0] << ", " << from[2] << ") to (" << to[0]
                                                 << ", " << to[2] << ") at a turn of " << rotation[0];
        EXPECT_NEAR(dz / length, flight.z, 0.01) << flight.name << ": from (" << from[0] << ", " << from[2] << ") to (" << to[0]
                                                 << ", " << to[2] << ") at a turn of " << rotation[0];
        EXPECT_EQ(to[1], 0.0) << flight.name;
        std::copy(std::begin(to), std::end(to), std::begin(from));
    }
    ASSERT_TRUE(viewer->closeWindow());
    expectCleanEnd();
}

// With "UP" and "LEFT" held, releasing "LEFT" stops the flight sideways
// only. The map's left edge runs along the way forward, so once the
// sideways flight has stopped it stays where it is in the view while the
// forward flight goes on.
TEST_F(ZKMapViewerBehaviourTest, ReleasingOneOfTwoHeldKeysStopsOnlyItsFlight) {
    startFlying();
    constexpr unsigned ROW = 300;
    ASSERT_EQ(blackFromTheLeft(look(), ROW), 0u);
    ViewerDriver::Hold forward = viewer->holdKey(FORWARD);
    ASSERT_TRUE(forward.pressed());
    ViewerDriver::Hold left = viewer->holdKey("Left");
    ASSERT_TRUE(left.pressed());
    const bool edgeInView = !lookUntil([](const ScreenImage &picture) { return blackFromTheLeft(picture, ROW) >= 20; }).empty();
    ASSERT_TRUE(left.release());
    EXPECT_TRUE(edgeInView) << "the map's left edge does not come into view";

    // Two pictures of the flight in a row with the edge in one place.
    ScreenImage previous = look(), steady;
    lookUntil([&](const ScreenImage &picture) {
        const bool moved = rowsDiffer(previous, picture, OVERLAY_BOTTOM, HEIGHT);
        const bool edgeKept = blackFromTheLeft(previous, ROW) == blackFromTheLeft(picture, ROW);
        previous = picture;
        if(moved && edgeKept)
            steady = picture;
        return !steady.empty();
    });
    ASSERT_FALSE(steady.empty()) << "the flight stopped, or the sideways flight goes on";
    // However far the sideways flight went on before its release was seen,
    // terrain is left to the right of the edge on that row.
    const unsigned edge = blackFromTheLeft(steady, ROW);
    EXPECT_LT(edge, WIDTH - 40);
    // A third of a second on, some five units further.
    const Clock::time_point steadySeen = Clock::now();
    const ScreenImage later = lookUntil([&](const ScreenImage &picture) {
        return Clock::now() - steadySeen > 300ms && rowsDiffer(steady, picture, ROW + 40, HEIGHT);
    });
    ASSERT_TRUE(forward.release());
    ASSERT_FALSE(later.empty()) << "the forward flight stopped";
    EXPECT_NEAR(blackFromTheLeft(later, ROW), edge, 3);
    ASSERT_TRUE(viewer->terminate());
    expectCleanEnd();
}

// Where the generated map lies in the world. A section is drawn about its
// place, from 8.5 units below it to 7.5 above along x and from 7.5 below
// to 8.5 above along z. Grid row y is placed at x = 16 (y - 1) and grid
// column x at z = 16 (1 - x): the halves of the grid's sizes, rounded
// down, are taken off, and the columns are counted from the far side.
constexpr float CELL = 16.0f;
// The low x of row 0 and the high z of column 0.
constexpr float MAP_LOW_X = -CELL - 8.5f;
constexpr float MAP_HIGH_Z = CELL + 8.5f;
// What a point of a view shows when it shows none of the sections, the
// grid's value for its empty cell; and when the terrain's heights leave
// open what it shows.
constexpr int NO_SECTION = -1;
constexpr int UNSURE = -2;

// The section drawn over the world's point (x, z).
int sectionAt(float x, float z) {
    const float row = std::floor((x - MAP_LOW_X) / CELL), column = std::floor((MAP_HIGH_Z - z) / CELL);
    if(row < 0 || row >= SampleData::GRID_HEIGHT || column < 0 || column >= SampleData::GRID_WIDTH)
        return NO_SECTION;
    return SampleData::GRID_SECTIONS[static_cast<int>(row)][static_cast<int>(column)];
}

// The sample sections rise or fall by at most 3 units (64 height steps of
// 3/64) and come down to 0 along their edges as sines of at most two humps
// across a section, so within d units of an edge by at most 3 pi d / 8. A
// tile runs straight between its corners, which may lie a unit further in.
constexpr float MOST_HEIGHT = 3.0f;

float heightBound(float x, float z) {
    auto fromEdges = [](float along, float edge) {
        const float offset = std::fmod(std::fmod(along - edge, CELL) + CELL, CELL);
        return std::min(1.0f, glm::pi<float>() / 8 * (std::min(offset, CELL - offset) + 1));
    };
    return MOST_HEIGHT * fromEdges(x, MAP_LOW_X) * fromEdges(z, MAP_HIGH_Z);
}

// How a view is built from the rotation (a turn x and a tilt y) and the
// position: the viewer's way, back along the view's axis by the zoom,
// tilted about the x axis, turned about the y axis and moved by the
// position; and two ways a wrong build would show, the turn the other way
// round and the two rotations in the other order.
enum class Build {
    VIEWER,
    TURN_REVERSED,
    ROTATIONS_SWAPPED
};

glm::mat4 viewOf(Build build, const double (&rotation)[2], const double (&position)[3]) {
    // The start's zoom, which no test here changes.
    constexpr float ZOOM = -10.0f;
    const float turn = static_cast<float>(rotation[0]), tilt = static_cast<float>(rotation[1]);
    const glm::vec3 across(1.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    const glm::mat4 back = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, ZOOM));
    glm::mat4 view = glm::rotate(glm::rotate(back, tilt, across), turn, up);
    if(build == Build::TURN_REVERSED)
        view = glm::rotate(glm::rotate(back, tilt, across), -turn, up);
    else if(build == Build::ROTATIONS_SWAPPED)
        view = glm::rotate(glm::rotate(back, turn, up), tilt, across);
    return glm::translate(view, glm::vec3(position[0], position[1], position[2]));
}

// The section whose terrain the ray from start first meets, at most one
// ray's length on: NO_SECTION when it meets none, UNSURE when the heights
// the terrain may have leave that open.
int firstMet(const glm::vec3 &start, const glm::vec3 &ray) {
    if(std::abs(ray.y) < 1e-6f)
        return std::abs(start.y) > MOST_HEIGHT ? NO_SECTION : UNSURE;
    // Only between the highest and the lowest the terrain can be can the ray meet it.
    const float high = (MOST_HEIGHT - start.y) / ray.y, low = (-MOST_HEIGHT - start.y) / ray.y;
    const float from = std::max(0.0f, std::min(high, low)), to = std::min(1.0f, std::max(high, low));
    int met = NO_SECTION;
    bool overTerrain = false;
    for(float along = from; along <= to; along += 0.05f / glm::length(ray)) {
        const glm::vec3 point = start + ray * along;
        const int section = sectionAt(point.x, point.z);
        const float bound = heightBound(point.x, point.z);
        // Come in from beside the map or from the empty cell below the
        // edges' height of 0, the ray is under the terrain, which it would
        // show from below if at all.
        if(section != NO_SECTION && !overTerrain && point.y < 0)
            return UNSURE;
        overTerrain = section != NO_SECTION;
        // Where the ray may have met the terrain and then passes over none, or another section, it is open.
        if(section == NO_SECTION || point.y > bound) {
            if(met != NO_SECTION)
                return UNSURE;
            continue;
        }
        if(met != NO_SECTION && met != section)
            return UNSURE;
        met = section;
        // Below the lowest the terrain can be, it has met it.
        if(point.y < -bound)
            return section;
    }
    return met == NO_SECTION ? NO_SECTION : UNSURE;
}

// What the pixel (column, row) of a window of that size shows through the
// view, with the viewer's projection (a field of view of 45 degrees upright,
// near and far planes at 0.1 and 200): what the ray through the pixel's
// middle meets first.
int seenAt(const glm::mat4 &view, unsigned width, unsigned height, unsigned column, unsigned row) {
    const glm::mat4 projection =
        glm::perspective(glm::pi<float>() / 4, static_cast<float>(width) / static_cast<float>(height), 0.1f, 200.0f);
    const glm::vec4 viewport(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    // OpenGL counts the rows from the bottom.
    const float x = static_cast<float>(column) + 0.5f, y = static_cast<float>(height - row) - 0.5f;
    const glm::vec3 start = glm::unProject(glm::vec3(x, y, 0.0f), view, projection, viewport);
    return firstMet(start, glm::unProject(glm::vec3(x, y, 1.0f), view, projection, viewport) - start);
}

// The points judged in a picture: every eighth pixel of every eighth row below the overlay.
constexpr unsigned SPACING = 8;

// What the view shows at the judged points of a window of that size, row by row.
std::vector<int> predictView(const glm::mat4 &view, unsigned width, unsigned height) {
    std::vector<int> seen;
    for(unsigned row = OVERLAY_BOTTOM; row < height; row += SPACING) {
        for(unsigned column = 0; column < width; column += SPACING)
            seen.push_back(seenAt(view, width, height, column, row));
    }
    return seen;
}

// The judged points at which both predictions are sure and differ.
unsigned surelyDiffer(const std::vector<int> &a, const std::vector<int> &b) {
    unsigned differing = 0;
    for(size_t point = 0; point < a.size(); point++)
        differing += a[point] != UNSURE && b[point] != UNSURE && a[point] != b[point] ? 1 : 0;
    return differing;
}

// Whether a pixel shows what a sure prediction says: black for no section;
// else not black, and the section's hue or none (its digits in white, its
// darkened borders).
bool showsPrediction(const ScreenImage::Pixel &pixel, int seen) {
    if(seen == NO_SECTION)
        return isBlack(pixel);
    const Hue hue = Support::hueOf(pixel);
    return !isBlack(pixel) && (hue == SECTION_HUES[seen] || hue == Hue::NONE);
}

std::string nameOfSeen(int seen) {
    return seen == NO_SECTION ? "nothing" : nameOf(SECTION_HUES[seen]);
}

std::string describe(const ScreenImage::Pixel &pixel) {
    return isBlack(pixel) ? "black" : nameOf(Support::hueOf(pixel));
}

// How a picture agrees with a prediction at the points where it is sure.
struct Agreement {
    unsigned sure = 0;
    unsigned wrong = 0;
    // The first point that differs, for the message.
    std::string first;
};

Agreement agreementOf(const ScreenImage &picture, const std::vector<int> &seen) {
    Agreement agreement;
    size_t point = 0;
    for(unsigned row = OVERLAY_BOTTOM; row < picture.height; row += SPACING) {
        for(unsigned column = 0; column < picture.width; column += SPACING, point++) {
            if(seen[point] == UNSURE)
                continue;
            agreement.sure++;
            if(showsPrediction(picture.at(column, row), seen[point]))
                continue;
            if(agreement.wrong++ == 0)
                agreement.first = "at (" + std::to_string(column) + ", " + std::to_string(row) + ") " + nameOfSeen(seen[point]) +
                    " expected, " + describe(picture.at(column, row)) + " shown";
        }
    }
    return agreement;
}

// Points of a picture that may differ from a sure prediction, one in 500,
// for the odd pixel at an edge of what the view shows, where rounding may
// fall either way: well below the points a wrong build has to differ by.
unsigned allowedWrong(const Agreement &agreement) {
    return agreement.sure / 500;
}

// Judges a picture against the viewer's view for the rotation and the
// position its lines show. The message on a difference also tells how the
// picture agrees with each wrong build's view.
::testing::AssertionResult showsTheView(const ScreenImage &picture, const double (&rotation)[2], const double (&position)[3]) {
    const Agreement viewer =
        agreementOf(picture, predictView(viewOf(Build::VIEWER, rotation, position), picture.width, picture.height));
    if(viewer.sure > 0 && viewer.wrong <= allowedWrong(viewer))
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    failure << "the picture differs from the view at a rotation of (" << rotation[0] << ", " << rotation[1] << ") from ("
            << position[0] << ", " << position[1] << ", " << position[2] << ") at " << viewer.wrong << " of " << viewer.sure
            << " points, first " << viewer.first << ";";
    const std::pair<Build, const char *> wrongBuilds[] = {
        {Build::TURN_REVERSED, "turned the other way"}, {Build::ROTATIONS_SWAPPED, "with the rotations in the other order"}};
    for(const auto &build : wrongBuilds) {
        const Agreement other =
            agreementOf(picture, predictView(viewOf(build.first, rotation, position), picture.width, picture.height));
        failure << " from the view " << build.second << " at " << other.wrong << " of " << other.sure << ";";
    }
    return failure;
}

// The judged points at which the viewer's view and each wrong build's
// surely differ, fewer than which would leave the test unable to tell them
// apart.
constexpr unsigned LEAST_TELLING = 50;

// The viewer's view of the rotation and the position can be told from the views the wrong builds make of them.
::testing::AssertionResult tellsTheBuildsApart(
    unsigned width, unsigned height, const double (&rotation)[2], const double (&position)[3]) {
    const std::vector<int> viewer = predictView(viewOf(Build::VIEWER, rotation, position), width, height);
    const unsigned reversed = surelyDiffer(viewer, predictView(viewOf(Build::TURN_REVERSED, rotation, position), width, height));
    const unsigned swapped =
        surelyDiffer(viewer, predictView(viewOf(Build::ROTATIONS_SWAPPED, rotation, position), width, height));
    if(reversed >= LEAST_TELLING && swapped >= LEAST_TELLING)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at a rotation of (" << rotation[0] << ", " << rotation[1] << ") from ("
                                         << position[0] << ", " << position[1] << ", " << position[2]
                                         << ") the view differs at only " << reversed
                                         << " points from the view turned the other way and at " << swapped
                                         << " from the view with the rotations in the other order";
}

// A state of the view read from a screenshot's lines.
struct ViewState {
    ScreenImage picture;
    double position[3] = {};
    double rotation[2] = {};
};

// The terrain shows where the view built from the rotation and the
// position that the overlay's lines show puts it. The camera looks at the
// map's far edge from just beyond it, so that the lines stand on black in
// the top rows however it turns to the right by up to some 0.85 radians
// there; turned by some 0.65 radians the terrain lies at the bottom right
// of the view, where a view turned the other way would show it at the
// bottom left and one with the rotations in the other order only along the
// bottom. A flight forwards then takes the terrain where the position line
// says. Each flight is held until the window's lines show it far enough,
// and whatever place and turn the view stops at is judged, so long as its
// lines read and it tells the builds apart. Frames long enough to carry the
// view past that in one go leave nothing to judge: the viewer is started
// again, and the test is skipped when that keeps happening.
class ZKMapViewerTurnedViewTest : public ZKMapViewerBehaviourTest {
protected:
    // Past the far edge, at z = 39.5, where the lines read and terrain
    // comes into sight as the camera turns.
    static constexpr double NEAREST = 42.0, FARTHEST = 44.0;
    // Beyond this turn terrain comes behind the lines.
    static constexpr double MOST_TURN = 0.8;
    // The least a flight after the turn goes.
    static constexpr double FLIGHT = 1.5;

    // The lines of a screenshot after the keys; false when they do not read.
    [[nodiscard]] bool stoppedAt(ViewState &state) const {
        state.picture = screenshotAfterTheKeys();
        return readPosition(POSITION_LINE.read(state.picture), state.position) &&
            readRotation(ROTATION_LINE.read(state.picture), state.rotation);
    }

    // Holds key, over the display's connection so that the release comes at
    // once, until the window's position line reads as a place for which
    // reached holds, or, with untilUnread, until it no longer reads; false
    // when neither comes.
    [[nodiscard]] bool flyUntil(
        const char *key, const std::function<bool(const double (&)[3])> &reached, bool untilUnread = false) const {
        ViewerDriver::Hold hold = viewer->holdKeyAtOnce(key);
        double position[3] = {};
        const bool flown = hold.pressed() &&
            ViewerDriver::waitFor(
                [&] {
                    const bool read = readPosition(POSITION_LINE.read(viewer->captureWindow(OVERLAY_BOTTOM)), position);
                    return read ? reached(position) : untilUnread;
                },
                20s);
        return hold.release() && flown;
    }

    // Flies to between NEAREST and FARTHEST, forwards until the lines read
    // there and back when a late release carried the view beyond; false
    // when a dozen flights do not end there. A flight goes on after the
    // window shows its aim for as long as the release takes to act, some
    // frames, which on a busy machine fly further than the two units
    // between NEAREST and FARTHEST. So each flight aims short of the middle
    // by how far the last one the same way went on past the place its
    // release followed, and goes at least until the window shows it moved.
    [[nodiscard]] bool flyPastTheFarEdgeInSight(ViewState &state, std::string &unmet) const {
        constexpr double MIDDLE = (NEAREST + FARTHEST) / 2;
        // How far the last flight forwards and the last one back went on past where their releases were sent.
        double onPast[2] = {};
        bool read = false;
        for(unsigned flight = 0; flight < 12 && !TestDeadline::passed(); flight++) {
            const bool back = read && state.position[2] > FARTHEST;
            const double way = back ? -1 : 1;
            const double aim = MIDDLE - way * onPast[back];
            const double from = read ? state.position[2] : std::numeric_limits<double>::quiet_NaN();
            // Where the window showed the view when the release was sent;
            // NaN when it was sent because the lines no longer read.
            double releasedAt = std::numeric_limits<double>::quiet_NaN();
            if(!flyUntil(
                   back ? FLY_BACK : FORWARD,
                   [&](const double(&position)[3]) {
                       // At the aim or past it, and moved on from where the flight began, when that read.
                       const bool there = way * (position[2] - aim) >= 0 && !(way * (position[2] - from) <= 0);
                       releasedAt = there ? position[2] : std::numeric_limits<double>::quiet_NaN();
                       return there;
                   },
                   back))
                break;
            read = stoppedAt(state);
            if(read && state.position[2] >= NEAREST && state.position[2] <= FARTHEST)
                return true;
            if(read && !std::isnan(releasedAt))
                onPast[back] = std::max(0.0, way * (state.position[2] - releasedAt));
        }
        unmet = read ? "the flights past the far edge stopped at z = " + std::to_string(state.position[2])
                     : "the lines did not read past the far edge";
        return false;
    }

    // One try: true once the views were judged (failures are the test's
    // own); false with unmet telling why when the view came to no state that
    // could be judged.
    bool judgeTheTurnAndTheFlight(std::string &unmet) {
        ViewState state;
        if(!flyPastTheFarEdgeInSight(state, unmet))
            return false;
        // Unturned, the three builds agree.
        EXPECT_TRUE(showsTheView(state.picture, state.rotation, state.position)) << "before the turn";

        const ::testing::AssertionResult turned = turnRight(0.6, 0.7, WIDE_WIDTH, MOST_TURN);
        if(!turned || !stoppedAt(state)) {
            unmet = std::string("the lines did not read after the turn: ") +
                (turned ? POSITION_LINE.read(state.picture) + " / " + ROTATION_LINE.read(state.picture) : turned.message());
            return false;
        }
        const ::testing::AssertionResult apart =
            tellsTheBuildsApart(state.picture.width, state.picture.height, state.rotation, state.position);
        if(!apart) {
            unmet = apart.message();
            return false;
        }
        EXPECT_TRUE(showsTheView(state.picture, state.rotation, state.position)) << "after the turn";

        // Forwards, away from the edge: the terrain at the bottom right shrinks.
        const double from[3] = {state.position[0], state.position[1], state.position[2]};
        if(!flyUntil(FORWARD,
               [&](const double(&position)[3]) { return std::hypot(position[0] - from[0], position[2] - from[2]) >= FLIGHT; }) ||
            !stoppedAt(state)) {
            unmet = "the lines did not read after the flight";
            return false;
        }
        const unsigned moved =
            surelyDiffer(predictView(viewOf(Build::VIEWER, state.rotation, from), state.picture.width, state.picture.height),
                predictView(viewOf(Build::VIEWER, state.rotation, state.position), state.picture.width, state.picture.height));
        if(moved < LEAST_TELLING) {
            unmet = "the flight from (" + std::to_string(from[0]) + ", " + std::to_string(from[2]) + ") to (" +
                std::to_string(state.position[0]) + ", " + std::to_string(state.position[2]) +
                ") changes too little of the view to tell";
            return false;
        }
        EXPECT_TRUE(showsTheView(state.picture, state.rotation, state.position)) << "after the flight";
        return true;
    }
};

TEST_F(ZKMapViewerTurnedViewTest, TerrainShowsWhereTheRotationAndThePositionShownPutIt) {
    writeBindings();
    std::string unmet;
    unsigned tries = 0;
    bool judged = false;
    for(; tries < 3 && !judged && !HasFailure() && !TestDeadline::passed(); tries++) {
        if(viewer != nullptr) {
            ASSERT_TRUE(viewer->terminate());
            expectCleanEnd();
        }
        // At the start the lines stand on terrain and do not read; the
        // first flight starts once the frame loop runs.
        ASSERT_TRUE(start(WIDE));
        ASSERT_FALSE(screenshotAfterTheKeys().empty()) << "no screenshot";
        judged = judgeTheTurnAndTheFlight(unmet);
        ASSERT_EQ(viewer->poll().ending, ViewerDriver::Ending::RUNNING) << viewer->poll().describe() << "\n"
                                                                        << joined(viewer->errorLines());
        if(!judged)
            std::printf("Try %u could not judge: %s\n", tries + 1, unmet.c_str());
    }
    ASSERT_TRUE(viewer->terminate());
    expectCleanEnd();
    if(!judged && !HasFailure()) {
        ASSERT_FALSE(TestDeadline::passed()) << "after " << tries << " tries (" << unmet << "), " << TestDeadline::note();
        GTEST_SKIP() << "Frames too long here to bring the view to a place and turn that can be judged: in " << tries
                     << " tries; the last: " << unmet;
    }
}
}
