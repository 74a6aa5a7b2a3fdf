// ZKMapViewer run as a user runs it: in a fresh working folder holding a
// generated data folder, on a virtual display, driven with real key presses,
// releases and mouse moves, and ended by closing its window or by SIGTERM.
#include "tests/support/SampleData.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ViewerDriver.h"
#include "tests/support/ViewerTexts.h"
#include "tests/support/VirtualDisplay.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using Support::SampleData;
using Support::ScreenImage;
using Support::ViewerDriver;
using Support::VirtualDisplay;
using namespace std::chrono_literals;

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
// Rows of the view above and below its middle.
constexpr unsigned UPPER_ROW = 150;
constexpr unsigned LOWER_ROW = 400;

// A picture of the whole window with the overlay's first line drawn.
bool showsOverlay(const ScreenImage &picture) {
    return picture.width == WIDTH && picture.height == HEIGHT && litPixels(picture, 0, 20) > 0;
}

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

    // Asks for a screenshot and waits until it is written whole; false when
    // none comes. CAMERA acts when it goes down, and only when the release
    // comes in a later frame, so the key is held until then; the display has
    // no key autorepeat, so holding it is one press and one screenshot.
    [[nodiscard]] bool takeScreenshot() const {
        std::remove(work.file(SCREENSHOT).c_str());
        if(!viewer->keyDown(SCREENSHOT_KEY))
            return false;
        const bool written = ViewerDriver::waitFor(
            [&] { return !readPng(work.file(SCREENSHOT)).empty() || viewer->poll().ending != ViewerDriver::Ending::RUNNING; },
            30s);
        const bool released = viewer->keyUp(SCREENSHOT_KEY);
        return written && released && !readPng(work.file(SCREENSHOT)).empty();
    }

    // Holds the keys down together, each released after its time.
    [[nodiscard]] bool fly(const std::vector<std::pair<const char *, std::chrono::milliseconds>> &keys) const {
        std::vector<std::pair<std::string, std::chrono::milliseconds>> held(keys.begin(), keys.end());
        return viewer->holdKeys(held);
    }

    // A step of the highlight happens when the key goes down, and only when
    // the release comes in a later frame: the key is held until the section
    // line shows the new index. False when it does not change.
    [[nodiscard]] bool pressUntilSectionLineChanges(const char *key) const {
        const ScreenImage before = viewer->captureWindow();
        if(before.empty() || !viewer->keyDown(key))
            return false;
        const ScreenImage after = waitForPicture(
            [&](const ScreenImage &picture) { return rowsDiffer(before, picture, SECTION_LINE_TOP, OVERLAY_BOTTOM); }, 30s);
        return viewer->keyUp(key) && rowsDiffer(before, after, SECTION_LINE_TOP, OVERLAY_BOTTOM);
    }

    // Flies forward past the far edge of the map, until the window shows
    // nothing but the overlay; the picture then.
    [[nodiscard]] ScreenImage flyPastTheFarEdge() const {
        EXPECT_TRUE(viewer->keyDown(FORWARD));
        // Seen twice in a row: a capture read while the server was writing a
        // frame to the screen could miss the last strip of terrain.
        unsigned seen = 0;
        const ScreenImage past = waitForPicture(
            [&](const ScreenImage &picture) {
                seen = showsOverlay(picture) && litPixels(picture, OVERLAY_BOTTOM, HEIGHT) == 0 ? seen + 1 : 0;
                return seen >= 2;
            },
            30s);
        EXPECT_TRUE(viewer->keyUp(FORWARD));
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
        ASSERT_TRUE(viewer->keyDown(key.xName));
        ASSERT_TRUE(viewer->keyUp(key.xName));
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

TEST_F(ZKMapViewerTest, FlyingBackShowsTheEmptyCellBlack) {
    writeBindings();
    ASSERT_TRUE(start());
    const ScreenImage before = waitForOverlay();
    ASSERT_TRUE(showsOverlay(before));
    ASSERT_FALSE(isBlack(before.at(WIDTH / 2, LOWER_ROW)));

    // The camera looks at (-16, 0, -16) at first. Eight units back and
    // sixteen to the right bring the empty cell, which spans x from -8.5 to
    // 7.5 and z from -7.5 to 8.5, into the lower half of the view, with the
    // section beyond it in the upper half.
    ASSERT_TRUE(fly({{FLY_BACK, 500ms}, {FLY_RIGHT, 1000ms}}));
    const ScreenImage after = waitForSteadyPicture();
    ASSERT_TRUE(showsOverlay(after));
    EXPECT_TRUE(isBlack(after.at(WIDTH / 2, LOWER_ROW)));
    EXPECT_FALSE(isBlack(after.at(WIDTH / 2, UPPER_ROW)));
    ASSERT_TRUE(takeScreenshot());
    const ScreenImage screenshot = readPng(work.file(SCREENSHOT));
    EXPECT_TRUE(isBlack(screenshot.at(WIDTH / 2, LOWER_ROW)));
    EXPECT_FALSE(isBlack(screenshot.at(WIDTH / 2, UPPER_ROW)));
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
        for(int step = 0; step < times; step++)
            EXPECT_TRUE(pressUntilSectionLineChanges(key)) << key << " press " << step + 1 << " of " << times;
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

TEST_F(ZKMapViewerTest, MouseTurnsTheCameraOnlyWhileTheMiddleButtonIsHeld) {
    writeBindings();
    ASSERT_TRUE(start());
    ASSERT_TRUE(showsOverlay(waitForOverlay()));
    const ScreenImage still = flyPastTheFarEdge();
    ASSERT_TRUE(showsOverlay(still));
    // Motion alone turns nothing.
    for(int step = 0; step < 10; step++)
        ASSERT_TRUE(viewer->moveMouse(100 + 30 * step, 200));
    EXPECT_FALSE(rowsDiffer(still, waitForSteadyPicture(), 0, HEIGHT));

    // A frame turns the camera when it gets motion while the button is held,
    // so the pointer keeps moving until the rotation line shows a turn.
    ASSERT_TRUE(viewer->mouseDown(2));
    int step = 0;
    bool moved = true;
    const ScreenImage turning = waitForPicture(
        [&](const ScreenImage &picture) {
            moved = moved && viewer->moveMouse(400 - 15 * (step % 20), 200 + 5 * (step % 20));
            step++;
            return !moved || rowsDiffer(still, picture, 20, SECTION_LINE_TOP);
        },
        30s);
    EXPECT_TRUE(moved);
    EXPECT_TRUE(rowsDiffer(still, turning, 20, SECTION_LINE_TOP)) << "no turn while the button was held";
    ASSERT_TRUE(viewer->mouseUp(2));
    const ScreenImage turned = waitForSteadyPicture();
    EXPECT_TRUE(rowsDiffer(still, turned, 20, SECTION_LINE_TOP)) << "the rotation line did not change";
    EXPECT_FALSE(rowsDiffer(still, turned, 0, 20)) << "the position line changed";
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
        ASSERT_TRUE(start(c.arguments));
        const ScreenImage picture = waitForOverlay();
        ASSERT_TRUE(showsOverlay(picture)) << c.arguments[1];
        EXPECT_TRUE(isBlack(picture.at(WIDTH / 2, HEIGHT / 2))) << c.arguments[1];
        EXPECT_EQ(litPixels(picture, OVERLAY_BOTTOM, HEIGHT), 0u) << c.arguments[1];
        // Stepping through no sections keeps the index at -1. The key is held
        // until a frame has handled it, as the screenshot taken after it shows.
        ASSERT_TRUE(viewer->keyDown(NEXT_SECTION));
        const ScreenImage stepped = waitForSteadyPicture();
        ASSERT_TRUE(viewer->keyUp(NEXT_SECTION));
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

}
