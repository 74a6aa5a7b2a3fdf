#include "tests/support/viewer/ViewerDriver.h"

#include "tests/support/files/ScratchFolder.h"
#include "tests/support/process/TestDeadline.h"
#include "tests/support/viewer/VirtualDisplay.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <thread>

using Support::joined;
using Support::ScreenImage;
using Support::ViewerDriver;
using Support::VirtualDisplay;
using namespace std::chrono_literals;

namespace {

// The test window of TestWindow.cpp.
constexpr const char *TITLE = "Driver Test Window";
constexpr int WINDOW_X = 100, WINDOW_Y = 50;
constexpr unsigned WINDOW_WIDTH = 200, WINDOW_HEIGHT = 150;

class ViewerDriverTest : public testing::Test {
protected:
    static std::unique_ptr<VirtualDisplay> display;
    static int startResult;

    // A fatal failure here would only show the suite's tests as skipped, so
    // the outcome is checked in SetUp, where it fails each test.
    static void SetUpTestSuite() {
        display = std::make_unique<VirtualDisplay>();
        startResult = display->start();
    }
    static void TearDownTestSuite() { display.reset(); }
    void SetUp() override {
        Support::TestDeadline::start(Support::TestDeadline::VIEWER_TEST);
        ASSERT_EQ(startResult, VirtualDisplay::STARTED) << "the suite's Xvfb did not start";
        ASSERT_TRUE(display->isRunning()) << "the suite's Xvfb has ended";
    }

    // The test window, started and shown, ending with status on SDL_QUIT.
    std::unique_ptr<ViewerDriver> showWindow(
        int status, std::vector<std::string> extra = {}, std::chrono::milliseconds timeout = 30s) {
        std::vector<std::string> arguments = {TITLE, std::to_string(status)};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        ViewerDriver::Options options(ZK_TEST_WINDOW, arguments);
        options.timeout = timeout;
        auto window = std::make_unique<ViewerDriver>(*display, options);
        EXPECT_TRUE(window->start());
        EXPECT_TRUE(window->waitForWindow(TITLE, 30s)) << joined(window->errorLines());
        EXPECT_TRUE(window->waitForOutput("ready", 10s));
        return window;
    }

    // Output lines of a shell command run through the driver, after it ended.
    std::vector<std::string> shellLines(const std::string &script, ViewerDriver::Options options = {}) {
        options.program = "/bin/sh";
        options.arguments = {"-c", script};
        ViewerDriver shell(*display, options);
        EXPECT_TRUE(shell.start());
        EXPECT_TRUE(shell.wait().exitedWith(0));
        return shell.outputLines();
    }
};

std::unique_ptr<VirtualDisplay> ViewerDriverTest::display;
int ViewerDriverTest::startResult = 0;

// The key lines of the test window's output, in order.
std::vector<std::string> keyLines(const std::vector<std::string> &lines) {
    std::vector<std::string> keys;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(keys), [](const std::string &line) {
        return line.rfind("down ", 0) == 0 || line.rfind("repeat ", 0) == 0 || line.rfind("up ", 0) == 0;
    });
    return keys;
}

TEST_F(ViewerDriverTest, DisplayIsItsOwn) {
    EXPECT_TRUE(display->isRunning());
    EXPECT_EQ(display->getName()[0], ':');
    EXPECT_EQ(display->start(), VirtualDisplay::ALREADY_STARTED);
    ScreenImage screen = display->capture(0, 0, 5000, 5000);
    EXPECT_EQ(screen.width, VirtualDisplay::SCREEN_WIDTH);
    EXPECT_EQ(screen.height, VirtualDisplay::SCREEN_HEIGHT);
}

// Each step waits until its lines have come: a release followed within the
// same millisecond by another press, which no keyboard sends, can reach an
// SDL program as a key still held.
TEST_F(ViewerDriverTest, KeyPressesAndReleasesArriveInOrder) {
    auto window = showWindow(0);
    std::vector<std::string> expected;
    auto arrived = [&](std::initializer_list<const char *> lines) {
        expected.insert(expected.end(), lines.begin(), lines.end());
        return window->waitForOutput(
            [&](const std::vector<std::string> &output) { return keyLines(output).size() >= expected.size(); }, 10s);
    };
    ViewerDriver::Hold a = window->holdKey("a");
    EXPECT_TRUE(a.pressed());
    EXPECT_TRUE(a.release());
    EXPECT_TRUE(a.release()) << "a second release tells what the first did";
    EXPECT_TRUE(arrived({"down A", "up A"}));
    EXPECT_TRUE(window->keyTap("Up"));
    EXPECT_TRUE(arrived({"down Up", "up Up"}));
    EXPECT_TRUE(window->keyTap("7"));
    EXPECT_TRUE(arrived({"down 7", "up 7"}));
    // Shifted characters go with shift, never as the key's plain character.
    EXPECT_TRUE(window->keyTap("J"));
    EXPECT_TRUE(arrived({"down Left Shift", "down J", "up J", "up Left Shift"}));
    EXPECT_TRUE(window->keyTap("%"));
    EXPECT_TRUE(arrived({"down Left Shift", "down 5", "up 5", "up Left Shift"}));
    EXPECT_FALSE(window->keyTap("\t")) << "not a printable character";
    EXPECT_FALSE(window->holdKey("Return").pressed()) << "neither an arrow key nor a character";
    ViewerDriver::Hold down = window->holdKey("Down");
    EXPECT_TRUE(down.pressed());
    EXPECT_TRUE(arrived({"down Down"}));
    EXPECT_EQ(keyLines(window->outputLines()), expected);
}

// A hold that goes out of scope unreleased, as when an assertion returns
// from the test, releases its key or button; a hold moved from releases nothing.
TEST_F(ViewerDriverTest, HoldsReleaseWhenTheyGoOutOfScope) {
    auto window = showWindow(0);
    ASSERT_TRUE(window->moveMouse(20, 30));
    {
        ViewerDriver::Hold key = window->holdKey("b");
        ViewerDriver::Hold moved = std::move(key);
        ViewerDriver::Hold button = window->holdButton(2);
        EXPECT_TRUE(moved.pressed());
        EXPECT_TRUE(button.pressed());
        ASSERT_TRUE(window->waitForOutput("press 2", 10s)) << joined(window->outputLines());
    }
    ASSERT_TRUE(window->waitForOutput("release 2", 10s)) << joined(window->outputLines());
    ASSERT_TRUE(window->waitForOutput("up B", 10s)) << joined(window->outputLines());
    EXPECT_EQ(keyLines(window->outputLines()), (std::vector<std::string>{"down B", "up B"}));
}

// The X server's autorepeat would send a key-down 25 times a second once a
// key is held for 660 ms; a viewer takes each as a press.
TEST_F(ViewerDriverTest, KeysHeldPastTheAutorepeatDelayArriveAsOnePressAndOneRelease) {
    auto window = showWindow(0);
    ViewerDriver::Hold a = window->holdKey("a");
    ViewerDriver::Hold b = window->holdKey("b");
    ASSERT_TRUE(a.pressed());
    ASSERT_TRUE(b.pressed());
    ASSERT_TRUE(window->waitForOutput("down B", 10s)) << joined(window->outputLines());
    EXPECT_FALSE(window->waitForOutput("repeat", 1500ms)) << joined(window->outputLines());
    ASSERT_TRUE(b.release());
    ASSERT_TRUE(a.release());
    ASSERT_TRUE(window->waitForOutput("up A", 10s)) << joined(window->outputLines());
    EXPECT_EQ(keyLines(window->outputLines()), (std::vector<std::string>{"down A", "down B", "up B", "up A"}));
}

// The pointer's moves and the buttons go through XTEST too, so they reach
// the window under the pointer in the order sent.
TEST_F(ViewerDriverTest, MouseMovesAndButtonsArrive) {
    auto window = showWindow(0);
    EXPECT_TRUE(window->moveMouse(20, 30));
    ASSERT_TRUE(window->waitForOutput("motion 20 30", 10s)) << joined(window->outputLines());
    ViewerDriver::Hold drag = window->holdButton(2);
    EXPECT_TRUE(drag.pressed());
    EXPECT_TRUE(window->moveMouse(25, 40));
    EXPECT_TRUE(drag.release());
    ASSERT_TRUE(window->waitForOutput("release 2", 10s)) << joined(window->outputLines());
    std::string text = joined(window->outputLines());
    // In this order; a loaded X server may report the pointer more often in between.
    const size_t press = text.find("press 2\n");
    const size_t motion = text.find("motion 25 40\n", press == std::string::npos ? 0 : press);
    const size_t release = text.find("release 2\n", motion == std::string::npos ? 0 : motion);
    EXPECT_NE(press, std::string::npos) << text;
    EXPECT_NE(motion, std::string::npos) << text;
    EXPECT_NE(release, std::string::npos) << text;
}

// A key press gives the window the keyboard's focus when another took it,
// and a click that follows at once still reaches the window, which SDL
// would otherwise take for the click that gave the focus.
TEST_F(ViewerDriverTest, ClickRightAfterTheWindowTookTheFocusArrives) {
    auto window = showWindow(0);
    ASSERT_TRUE(window->moveMouse(20, 30));
    xcb_connection_t *other = xcb_connect(display->getName().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(other), 0);
    xcb_generic_error_t *error = xcb_request_check(
        other, xcb_set_input_focus_checked(other, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME));
    EXPECT_EQ(error, nullptr);
    std::free(error);
    xcb_disconnect(other);
    EXPECT_TRUE(window->keyTap("a"));
    ViewerDriver::Hold click = window->holdButton(1);
    EXPECT_TRUE(click.pressed());
    EXPECT_TRUE(click.release());
    EXPECT_TRUE(window->waitForOutput("release 1", 10s)) << joined(window->outputLines());
    EXPECT_TRUE(window->waitForOutput("up A", 10s)) << joined(window->outputLines());
}

TEST_F(ViewerDriverTest, CaptureReadsTheWindowWhereItIs) {
    auto window = showWindow(0);
    // Orange with a blue top-left quarter, once the first frame is shown.
    const std::pair<unsigned, unsigned> orange[] = {{WINDOW_WIDTH - 1, WINDOW_HEIGHT - 1}, {WINDOW_WIDTH - 1, 0},
        {0, WINDOW_HEIGHT - 1}, {WINDOW_WIDTH / 2, WINDOW_HEIGHT / 2}};
    const ScreenImage image = window->waitForPicture([&](const ScreenImage &picture) {
        return std::all_of(std::begin(orange), std::end(orange),
                   [&](const auto &place) { return picture.at(place.first, place.second).red > 250; }) &&
            picture.at(0, 0).blue > 250;
    });
    ASSERT_EQ(image.width, WINDOW_WIDTH);
    ASSERT_EQ(image.height, WINDOW_HEIGHT);
    for(const auto &place : orange) {
        ScreenImage::Pixel pixel = image.at(place.first, place.second);
        EXPECT_GE(pixel.red, 252) << place.first << ", " << place.second;
        EXPECT_NEAR(pixel.green, 128, 3) << place.first << ", " << place.second;
        EXPECT_LE(pixel.blue, 3) << place.first << ", " << place.second;
    }
    for(const auto &place : {std::make_pair(0u, 0u), std::make_pair(WINDOW_WIDTH / 2 - 1, WINDOW_HEIGHT / 2 - 1)}) {
        ScreenImage::Pixel pixel = image.at(place.first, place.second);
        EXPECT_LE(pixel.red, 3) << place.first << ", " << place.second;
        EXPECT_GE(pixel.blue, 252) << place.first << ", " << place.second;
    }
    // The window is where it placed itself: the screen shows it there, and
    // stays black around it.
    const ScreenImage there = display->capture(WINDOW_X, WINDOW_Y, WINDOW_WIDTH, WINDOW_HEIGHT);
    EXPECT_EQ(there.rgb, image.rgb);
    ScreenImage around = display->capture(WINDOW_X - 2, WINDOW_Y - 2, 1, 1);
    ASSERT_FALSE(around.empty());
    EXPECT_EQ(around.at(0, 0).red, 0);
}

// The colour every pixel of a picture has: red, green, or neither when the
// picture holds both or anything else.
enum class Fill {
    RED,
    GREEN,
    MIXED
};

// Read off the bytes directly: a test build is unoptimised, and the
// viewers' size has 300 000 pixels a picture.
Fill fillOf(const ScreenImage &image) {
    if(image.empty())
        return Fill::MIXED;
    const uint8_t *pixel = image.rgb.data(), *end = pixel + image.rgb.size();
    const bool red = pixel[0] > 250 && pixel[1] < 5;
    for(; pixel != end; pixel += 3) {
        const bool isRed = pixel[0] > 250 && pixel[1] < 5 && pixel[2] < 5;
        const bool isGreen = pixel[1] > 250 && pixel[0] < 5 && pixel[2] < 5;
        if(!(red ? isRed : isGreen))
            return Fill::MIXED;
    }
    return red ? Fill::RED : Fill::GREEN;
}

// A window that turns red and green in turn as fast as it can: however a
// capture falls against its frames, it shows one of them whole. The small
// window's frames come quickly; the viewers' size takes longest to put on
// the screen.
struct FlashSize {
    const char *name;
    unsigned width;
    unsigned height;
};

void PrintTo(const FlashSize &size, std::ostream *out) {
    *out << size.name;
}

class ViewerDriverFlashTest : public ViewerDriverTest, public testing::WithParamInterface<FlashSize> {};

TEST_P(ViewerDriverFlashTest, EveryCaptureIsOneWholeFrame) {
    const std::string size = std::to_string(GetParam().width) + "x" + std::to_string(GetParam().height);
    auto window = showWindow(0, {"--flash", "--size", size});
    const ScreenImage first = window->waitForPicture([](const ScreenImage &picture) { return fillOf(picture) != Fill::MIXED; });
    ASSERT_FALSE(first.empty()) << "the window never shows a whole colour";
    ASSERT_EQ(first.width, GetParam().width);
    ASSERT_EQ(first.height, GetParam().height);
    // At the window's place, asked for without looking the window up each time.
    unsigned counts[3] = {};
    for(int capture = 0; capture < 400; capture++)
        counts[static_cast<int>(fillOf(display->capture(WINDOW_X, WINDOW_Y, first.width, first.height)))]++;
    EXPECT_EQ(counts[static_cast<int>(Fill::MIXED)], 0u) << "of 400 captures";
    EXPECT_GT(counts[static_cast<int>(Fill::RED)], 0u);
    EXPECT_GT(counts[static_cast<int>(Fill::GREEN)], 0u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ViewerDriverFlashTest,
    testing::Values(FlashSize{"Small", WINDOW_WIDTH, WINDOW_HEIGHT}, FlashSize{"ViewerSize", 640, 480}),
    [](const testing::TestParamInfo<FlashSize> &info) { return std::string(info.param.name); });

// The server sends a client events it never asked for: when any client
// changes the keyboard map, every client gets a MappingNotify, the display's
// own connection too. The requests after it still get their own replies,
// and a key is still found on the keyboard read anew.
TEST_F(ViewerDriverTest, EventsSentUnaskedLeaveTheNextRepliesRight) {
    auto window = showWindow(0);
    ASSERT_FALSE(window->waitForPicture([](const ScreenImage &picture) { return picture.at(0, 0).blue > 250; }).empty());

    // Another client writes one keycode's keysyms back unchanged; the server
    // has sent the events once that client's request is answered.
    xcb_connection_t *other = xcb_connect(display->getName().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(other), 0);
    const xcb_keycode_t keycode = xcb_get_setup(other)->max_keycode;
    xcb_get_keyboard_mapping_reply_t *mapping =
        xcb_get_keyboard_mapping_reply(other, xcb_get_keyboard_mapping(other, keycode, 1), nullptr);
    ASSERT_NE(mapping, nullptr);
    for(int change = 0; change < 2; change++) {
        xcb_generic_error_t *error = xcb_request_check(other,
            xcb_change_keyboard_mapping_checked(
                other, 1, keycode, mapping->keysyms_per_keycode, xcb_get_keyboard_mapping_keysyms(mapping)));
        EXPECT_EQ(error, nullptr);
        std::free(error);
    }
    std::free(mapping);
    xcb_disconnect(other);

    const ScreenImage image = window->captureWindow();
    ASSERT_EQ(image.width, WINDOW_WIDTH) << "the capture asked for after the events";
    EXPECT_GE(image.at(0, 0).blue, 252);
    EXPECT_GE(image.at(WINDOW_WIDTH - 1, WINDOW_HEIGHT - 1).red, 252);
    EXPECT_TRUE(window->keyTap("k"));
    EXPECT_TRUE(window->waitForOutput("up K", 10s)) << joined(window->outputLines());
}

// Both ways of ending a viewer from outside reach it as SDL_QUIT, and its
// status comes back as the system passes it on.
struct EndingCase {
    const char *name;
    bool (*end)(ViewerDriver &);
    int status;
};

void PrintTo(const EndingCase &c, std::ostream *out) {
    *out << c.name;
}

class ViewerDriverEndingTest : public ViewerDriverTest, public testing::WithParamInterface<EndingCase> {};

TEST_P(ViewerDriverEndingTest, EndsCleanlyWithTheProgramsStatus) {
    auto window = showWindow(GetParam().status);
    ASSERT_TRUE(GetParam().end(*window));
    ViewerDriver::Exit exit = window->wait();
    EXPECT_TRUE(exit.exitedWith(GetParam().status)) << exit.describe();
    EXPECT_EQ(exit.value, ViewerDriver::exitCodeOf(GetParam().status));
    const std::vector<std::string> lines = window->outputLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "quit");
}

INSTANTIATE_TEST_SUITE_P(Endings, ViewerDriverEndingTest,
    testing::Values(EndingCase{"WindowClosed", [](ViewerDriver &window) { return window.closeWindow(); }, 0},
        EndingCase{"WindowClosedStatusMinus40", [](ViewerDriver &window) { return window.closeWindow(); }, -40},
        EndingCase{"Terminated", [](ViewerDriver &window) { return window.terminate(); }, 3}),
    [](const testing::TestParamInfo<EndingCase> &info) { return std::string(info.param.name); });

TEST_F(ViewerDriverTest, HungProgramIsKilledAtTheTimeout) {
    const auto started = std::chrono::steady_clock::now();
    // Room for a loaded machine to show the window before the deadline.
    constexpr auto timeout = 8s;
    auto window = showWindow(0, {"--ignore-quit"}, timeout);
    EXPECT_TRUE(window->closeWindow());
    EXPECT_TRUE(window->terminate());
    EXPECT_TRUE(window->waitForOutput("quit", 10s));
    EXPECT_EQ(window->poll().ending, ViewerDriver::Ending::RUNNING);
    // The watchdog kills it.
    const ViewerDriver::Exit exit = window->wait();
    EXPECT_EQ(exit.ending, ViewerDriver::Ending::TIMED_OUT) << exit.describe();
    EXPECT_EQ(exit.value, SIGKILL);
    EXPECT_LT(std::chrono::steady_clock::now() - started, timeout + 3s);
}

// Once the test's deadline has passed, waits end at once and a program
// still running is killed, far sooner than their own times.
TEST_F(ViewerDriverTest, WaitsEndAtTheTestsDeadline) {
    auto window = showWindow(0, {"--ignore-quit"}, 120s);
    const auto started = std::chrono::steady_clock::now();
    Support::TestDeadline::start(3s);
    EXPECT_TRUE(window->waitForPicture([](const ScreenImage &) { return false; }, 60s).empty());
    EXPECT_TRUE(Support::TestDeadline::passed());
    EXPECT_EQ(Support::TestDeadline::note(), "the test's deadline of 3 s passed");
    const ViewerDriver::Exit exit = window->wait();
    EXPECT_EQ(exit.ending, ViewerDriver::Ending::TIMED_OUT) << exit.describe();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
}

TEST_F(ViewerDriverTest, ExitCodesAndSignalsAreTold) {
    ViewerDriver exits(*display, {"/bin/sh", {"-c", "exit 216"}});
    ASSERT_TRUE(exits.start());
    EXPECT_TRUE(exits.wait().exitedWith(-40));
    ViewerDriver crashes(*display, {"/bin/sh", {"-c", "kill -SEGV $$"}});
    ASSERT_TRUE(crashes.start());
    ViewerDriver::Exit exit = crashes.wait();
    EXPECT_EQ(exit.ending, ViewerDriver::Ending::SIGNALLED) << exit.describe();
    EXPECT_EQ(exit.value, SIGSEGV);
    EXPECT_FALSE(exit.exitedWith(SIGSEGV));
}

TEST_F(ViewerDriverTest, ProgramThatCannotRunIsNotStarted) {
    ViewerDriver missing(*display, {"/nonexistent/program"});
    EXPECT_FALSE(missing.start());
    EXPECT_EQ(missing.wait().ending, ViewerDriver::Ending::NOT_STARTED);
    EXPECT_FALSE(missing.waitForWindow(TITLE, 100ms));
    EXPECT_FALSE(missing.keyTap("a"));
    EXPECT_TRUE(missing.captureWindow().empty());
}

// No window comes from a program that has ended: the wait for one ends with it.
TEST_F(ViewerDriverTest, WaitForAWindowEndsWithTheProgram) {
    ViewerDriver quick(*display, {"/bin/sh", {"-c", "exit 0"}});
    ASSERT_TRUE(quick.start());
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(quick.waitForWindow(TITLE, 60s));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
    EXPECT_TRUE(quick.wait().exitedWith(0));
}

TEST_F(ViewerDriverTest, ProgramGetsItsFolderEnvironmentAndOutputFiles) {
    Support::ScratchFolder folder;
    ViewerDriver::Options options;
    options.workingDirectory = folder.path();
    options.environment = {{"ZK_EXTRA", "extra"}, {"SDL_VIDEODRIVER", "offscreen"}};
    std::vector<std::string> lines =
        shellLines("pwd; echo $DISPLAY $SDL_VIDEODRIVER $MESA_SHADER_CACHE_DISABLE $ZK_EXTRA; echo error >&2", options);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0] + "/", folder.path());
    EXPECT_EQ(lines[1], display->getName() + " offscreen true extra");

    ViewerDriver both(*display, {"/bin/sh", {"-c", "echo one; echo two >&2; echo three"}});
    ASSERT_TRUE(both.start());
    EXPECT_TRUE(both.wait().exitedWith(0));
    EXPECT_EQ(both.outputLines(), (std::vector<std::string>{"one", "three"}));
    EXPECT_EQ(both.errorLines(), std::vector<std::string>{"two"});
}

// Pixels as an X server sends them: 32 bits each, rows padded to the pad's
// bytes, in either byte order.
std::vector<uint8_t> zPixmap(unsigned width, const std::vector<uint32_t> &pixels, bool mostSignificantFirst, unsigned padBytes) {
    std::vector<uint8_t> bytes;
    for(size_t i = 0; i < pixels.size(); i++) {
        for(int b = 0; b < 4; b++)
            bytes.push_back(static_cast<uint8_t>(pixels[i] >> (mostSignificantFirst ? 24 - 8 * b : 8 * b)));
        if((i + 1) % width == 0)
            bytes.resize((bytes.size() + padBytes - 1) / padBytes * padBytes, 0);
    }
    return bytes;
}

TEST(VirtualDisplayPixelsTest, PixelsReadInEitherByteOrderAndChannelMasks) {
    const std::vector<uint32_t> pixels = {0x102030, 0x405060, 0x708090, 0xA0B0C0};
    for(bool mostSignificantFirst : {false, true}) {
        VirtualDisplay::PixelLayout layout = {32, 32, mostSignificantFirst, 0xFF0000, 0xFF00, 0xFF};
        ScreenImage image = VirtualDisplay::fromZPixmap(zPixmap(2, pixels, mostSignificantFirst, 4), layout, 2, 2);
        ASSERT_EQ(image.width, 2u);
        ASSERT_EQ(image.height, 2u);
        EXPECT_EQ(image.at(1, 0).red, 0x40);
        EXPECT_EQ(image.at(1, 0).green, 0x50);
        EXPECT_EQ(image.at(1, 0).blue, 0x60);
        EXPECT_EQ(image.at(0, 1).red, 0x70);
        EXPECT_EQ(image.at(1, 1).blue, 0xC0);
    }
    // Blue and red swapped, and 5-bit channels stretched to 8 bits.
    const VirtualDisplay::PixelLayout swapped = {32, 32, false, 0xFF, 0xFF00, 0xFF0000};
    EXPECT_EQ(VirtualDisplay::fromZPixmap(zPixmap(1, {0x102030}, false, 4), swapped, 1, 1).at(0, 0).red, 0x30);
    const VirtualDisplay::PixelLayout fiveBits = {32, 32, false, 0x7C00, 0x3E0, 0x1F};
    EXPECT_EQ(VirtualDisplay::fromZPixmap(zPixmap(1, {0x7C1F}, false, 4), fiveBits, 1, 1).at(0, 0).blue, 255);
    // Rows padded to 64 bits: a row of one pixel takes 8 bytes.
    const VirtualDisplay::PixelLayout padded = {32, 64, false, 0xFF0000, 0xFF00, 0xFF};
    EXPECT_EQ(VirtualDisplay::fromZPixmap(zPixmap(1, {0x10, 0x20}, false, 8), padded, 1, 2).at(0, 1).blue, 0x20);
}

TEST(VirtualDisplayPixelsTest, TooFewPixelsOrAnotherDepthGiveNothing) {
    const VirtualDisplay::PixelLayout layout = {32, 32, false, 0xFF0000, 0xFF00, 0xFF};
    std::vector<uint8_t> bytes = zPixmap(2, {1, 2, 3, 4}, false, 4);
    ASSERT_FALSE(VirtualDisplay::fromZPixmap(bytes, layout, 2, 2).empty());
    EXPECT_TRUE(VirtualDisplay::fromZPixmap(bytes, layout, 2, 3).empty());
    bytes.pop_back();
    EXPECT_TRUE(VirtualDisplay::fromZPixmap(bytes, layout, 2, 2).empty());
    VirtualDisplay::PixelLayout sixteen = layout;
    sixteen.bitsPerPixel = 16;
    EXPECT_TRUE(VirtualDisplay::fromZPixmap(zPixmap(2, {1, 2, 3, 4}, false, 4), sixteen, 2, 2).empty());
}

}
