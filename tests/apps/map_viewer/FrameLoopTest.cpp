// The map viewer's frame loop run inside the test: the viewer's own start-up
// over the generated data, input pushed into SDL's queue, and frames of
// lengths the test chooses, or the loop run against a clock the test sets,
// so that every result is exact.
#include "apps/map_viewer/FrameLoop.h"

#include "apps/common/FrameTimer.h"
#include "apps/common/ViewerMain.h"
#include "apps/map_viewer/Options.h"
#include "apps/map_viewer/Session.h"
#include "graphics/Camera.h"
#include "graphics/Environment.h"
#include "graphics/Window.h"
#include "tests/graphics/GLContextFixture.h"
#include "tests/support/process/HeldFileSizeLimit.h"
#include "tests/support/viewer/FrameInput.h"
#include "tests/support/viewer/FramePicture.h"
#include "tests/support/viewer/KeyBindings.h"
#include "tests/support/viewer/MapViewPrediction.h"
#include "tests/support/process/OutputCapture.h"
#include "tests/support/viewer/PixelHue.h"
#include "tests/support/files/PngReadBack.h"
#include "tests/support/viewer/RecordingText.h"
#include "tests/support/mission/SampleData.h"
#include "tests/support/viewer/ScreenText.h"
#include "tests/support/viewer/SdlEvents.h"
#include "tests/support/viewer/SwappedFrames.h"
#include "tests/support/viewer/TestClock.h"
#include "tests/support/viewer/ViewerOverlays.h"
#include "tests/support/viewer/ViewerStartUp.h"
#include "tests/support/viewer/ViewerWorkFolder.h"
#include "utilities/ImageFormat/PortableNetworkGraphics.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

using Apps::MapViewer::FrameLoop;
using Apps::MapViewer::Session;
using Support::Hue;
using Support::MapViewerOverlay;
using Support::SampleData;
using Support::ScreenImage;
using Support::SdlEvents;
using Event = Support::PushedEvent;
using Frame = Support::PushedFrame;
using Support::buttonDown;
using Support::buttonUp;
using Support::keyDown;
using Support::keyUp;
using Support::lasting;
using Support::motion;
using Support::wheel;
using namespace Support::MapView;

namespace {

// The keys of Support::KeyBindings.
constexpr const char *FORWARDS = "Up";
constexpr const char *BACK = "Down";
constexpr const char *LEFT = "Left";
constexpr const char *RIGHT = "Right";
constexpr const char *PREVIOUS_SECTION = "Q";
constexpr const char *NEXT_SECTION = "E";
constexpr const char *SCREENSHOT_KEY = "C";
// SDL's numbers of the mouse buttons.
constexpr Uint8 LEFT_BUTTON = 1;
constexpr Uint8 MIDDLE_BUTTON = 2;
constexpr Uint8 RIGHT_BUTTON = 3;

// The screenshot's file, in PNG, the first format that takes it.
std::string screenshotFile() {
    return Utilities::ImageFormat::PortableNetworkGraphics().appendExtension(FrameLoop::SCREENSHOT_NAME);
}

// The viewer as its start-up leaves it, with every input of the keyboard set
// bound to the keys of Support::KeyBindings, and its frame loop, which
// prints on a recording of the overlay. A fixture made for other options
// sets arguments, the command line, in its constructor.
class MapViewerFrameTest : public testing::Test {
protected:
    Support::ViewerWorkFolder work{Support::KeyBindings::fileText()};
    std::vector<std::string> arguments;
    Apps::MapViewer::Options options;
    // The clock of the start-up and of the loop run through it.
    Support::TestClock clock;
    const Apps::Common::FrameTimer timer = clock.timer();
    // What the start-up printed, on standard output and standard error.
    std::string startOutput;
    std::string startErrors;
    std::unique_ptr<Session> session;
    std::unique_ptr<Support::RecordingText> lines;
    std::unique_ptr<FrameLoop> loop;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(start(Session::READY));
        lines = std::make_unique<Support::RecordingText>(session->overlay());
        loop = std::make_unique<FrameLoop>(*session, *lines);
        SdlEvents::drain();
    }

    // The viewer's start-up as main takes it, for the command line, which
    // is to give the result.
    void start(int result) {
        ASSERT_EQ(work.error(), "");
        ASSERT_EQ(options.parse(arguments), Apps::MapViewer::Options::PARSED);
        session = std::make_unique<Session>();
        const Support::ViewerStartUp started(*session, options, timer);
        startOutput = started.output;
        startErrors = started.errors;
        ASSERT_EQ(started.result, result) << startOutput << startErrors;
    }
    void TearDown() override {
        loop.reset();
        lines.reset();
        session.reset();
    }

    void frame(double seconds) { loop->runFrame(lasting(seconds)); }

    [[nodiscard]] testing::AssertionResult run(const Frame &next) {
        for(const Event &event : next.events) {
            if(!event.push())
                return testing::AssertionFailure() << "SDL refused " << event.describe();
        }
        frame(next.seconds);
        return testing::AssertionSuccess();
    }

    [[nodiscard]] testing::AssertionResult run(const std::vector<Frame> &frames) {
        for(const Frame &next : frames) {
            if(!run(next))
                return testing::AssertionFailure() << "in " << describe(next);
        }
        return testing::AssertionSuccess();
    }

    // The window as the last frame left it (the loop clears the overlay
    // after drawing it): the terrain with its blink timers advanced.
    ScreenImage drawnAgain() const { return Support::FramePicture::of(session->environment().drawAndReadFrame()); }

    // The window as the last frame drew it: the terrain with the overlay
    // lines the frame printed, printed again.
    ScreenImage drawnAgainWithTheLines() const {
        Graphics::Text2DBuffer &overlay = session->overlay();
        for(const Support::RecordingText::Line &line : lines->lastFrame()) {
            overlay.setFont(line.font);
            overlay.setColor(line.color);
            overlay.setPosition(line.pen);
            overlay.print(line.text);
        }
        const ScreenImage picture = drawnAgain();
        overlay.reset();
        return picture;
    }

    // A frame of that length with the screenshot key pressed, and the
    // screenshot it wrote; empty when it wrote none. The key comes up in the
    // next frame.
    ScreenImage screenshot(double seconds = 0.25) {
        std::remove(work.folder().file(screenshotFile()).c_str());
        EXPECT_TRUE(run({{keyDown(SCREENSHOT_KEY)}, seconds}));
        EXPECT_TRUE(SdlEvents::key(SCREENSHOT_KEY, SdlEvents::Press::UP));
        return Support::readPngPicture(work.folder().file(screenshotFile()));
    }

    glm::vec3 shownPosition() const {
        glm::vec3 position(NAN);
        EXPECT_TRUE(readPosition(lines->lineStarting("Position"), position)) << lines->lineStarting("Position");
        return position;
    }
    glm::vec2 shownRotation() const {
        glm::vec2 rotation(NAN);
        EXPECT_TRUE(readRotation(lines->lineStarting("Rotation"), rotation)) << lines->lineStarting("Rotation");
        return rotation;
    }
};

TEST_F(MapViewerFrameTest, OverlayLinesAtTheStartInTheirFontsColoursAndPens) {
    frame(0.25);
    const std::vector<Support::RecordingText::Line> &printed = lines->lastFrame();
    ASSERT_EQ(printed.size(), 3u);
    using Line = Support::RecordingText::Line;
    const Line expected[] = {
        Line::of(MapViewerOverlay::POSITION, START_POSITION_LINE),
        Line::of(MapViewerOverlay::ROTATION, START_ROTATION_LINE),
        Line::of(MapViewerOverlay::SECTION, "TilRes = -1"),
    };
    for(size_t line = 0; line < printed.size(); line++) {
        EXPECT_EQ(printed[line].text, expected[line].text);
        EXPECT_EQ(printed[line].font, expected[line].font) << expected[line].text;
        EXPECT_EQ(printed[line].color, expected[line].color) << expected[line].text;
        EXPECT_EQ(printed[line].pen, expected[line].pen) << expected[line].text;
    }
    // The view the first frame sets.
    EXPECT_LE(largestDifference(session->camera().getView3D(), viewOf(Build::VIEWER, START_ZOOM, START_ROTATION, START_POSITION)),
        1e-6f)
        << describe(session->camera().getView3D());
}

// The loop run against a clock the test sets, as main runs it against the
// real one. The first frame comes 1.5 seconds after the start-up's time
// stamp, with a key down and the window closed: it flies for all of that
// time, is drawn, pauses for what is left of 17 ms and is the last.
TEST_F(MapViewerFrameTest, LoopThroughTheClockDrawsTheFrameThatSeesTheCloseAndEnds) {
    EXPECT_EQ(session->lastFrame(), Support::TestClock::START);
    clock.advance(lasting(1.5));
    ASSERT_TRUE(SdlEvents::key(FORWARDS, SdlEvents::Press::DOWN));
    ASSERT_TRUE(SdlEvents::quit());
    const unsigned long swaps = Support::SwappedFrames::count();
    loop->run(timer, session->lastFrame());
    EXPECT_EQ(Support::SwappedFrames::count() - swaps, 1u) << "frames drawn";
    EXPECT_EQ(lines->lineStarting("Position"), positionLine(flown(START_POSITION, 0.0f, 16.0f, 0.0f, 1.5)));
    EXPECT_EQ(clock.pauses(), std::vector<std::chrono::nanoseconds>{std::chrono::milliseconds(17)});
}

// Closing the window during the key prompts ends the start-up without the
// frame loop, and the key-binding file is written with the keys given so
// far, none. The first frame's time would have run from before the prompts.
class MapViewerFrameClosedDuringThePromptsTest : public MapViewerFrameTest {
protected:
    void SetUp() override {}
};

TEST_F(MapViewerFrameClosedDuringThePromptsTest, StartUpEndsWithoutTheLoop) {
    ASSERT_TRUE(std::filesystem::remove(work.folder().file(Support::ViewerWorkFolder::BINDING_FILE)));
    {
        const Support::SwappedFrames::Watch closeAtThePrompt([](const ScreenImage &) { SdlEvents::quit(); });
        ASSERT_NO_FATAL_FAILURE(start(Apps::Common::ViewerMain::DONE));
    }
    EXPECT_NE(work.folder().readText(Support::ViewerWorkFolder::BINDING_FILE).find("\"Player 1\" : null"), std::string::npos);
    EXPECT_TRUE(clock.waits().empty() && clock.pauses().empty()) << "the question closed at its first drawing waits for nothing";
    EXPECT_EQ(session->lastFrame(), Support::TestClock::START) << "the time stamp taken after the key prompts";
}

// A frame of a table: its events and length, and the line expected after it.
struct Step {
    Frame frame;
    std::string line;
};

struct StepsCase {
    const char *name;
    std::vector<Step> steps;
};

std::string nameOfCase(const testing::TestParamInfo<StepsCase> &info) {
    return info.param.name;
}

void PrintTo(const StepsCase &steps, std::ostream *stream) {
    *stream << steps.name;
}

// Runs the case's frames, judging the line that begins with start after each.
class MapViewerFrameStepsTest : public MapViewerFrameTest, public testing::WithParamInterface<StepsCase> {
protected:
    void expectLines(const std::string &start) {
        for(size_t step = 0; step < GetParam().steps.size(); step++) {
            const Step &next = GetParam().steps[step];
            ASSERT_TRUE(run(next.frame));
            EXPECT_EQ(lines->lineStarting(start), next.line) << "after frame " << step + 1 << ", " << describe(next.frame);
        }
    }
};

// Flight: 16 units a second along the way the camera looks (z at the start)
// or across it (x), while the key is held; releasing either key of a pair
// stops the flight along its axis, even while the other key is held.
using MapViewerFrameFlightTest = MapViewerFrameStepsTest;

TEST_P(MapViewerFrameFlightTest, PositionLineShowsTheFlight) {
    expectLines("Position");
}

// Some 91 degrees to the right, with the middle button held for a frame.
const float TURN = turned(START_ROTATION.x, 10, 0.5);
const std::vector<Step> TURNING = {
    {{{buttonDown(MIDDLE_BUTTON), motion(10, 0)}, 0.5}, START_POSITION_LINE},
    {{{buttonUp(MIDDLE_BUTTON)}, 0.25}, START_POSITION_LINE},
};

std::vector<Step> afterTheTurn(std::vector<Step> flight) {
    std::vector<Step> steps = TURNING;
    steps.insert(steps.end(), flight.begin(), flight.end());
    return steps;
}

INSTANTIATE_TEST_SUITE_P(MapViewerFrame, MapViewerFrameFlightTest,
    testing::Values(
        StepsCase{"UpFliesForwardsAlongZ", {{{{keyDown(FORWARDS)}, 1.0}, "Position = (16.000000, 0.000000, 32.000000)"}}},
        StepsCase{"DownFliesBackAlongZ", {{{{keyDown(BACK)}, 1.0}, "Position = (16.000000, 0.000000, 0.000000)"}}},
        StepsCase{"LeftFliesAlongX", {{{{keyDown(LEFT)}, 1.0}, "Position = (32.000000, 0.000000, 16.000000)"}}},
        StepsCase{"RightFliesBackAlongX", {{{{keyDown(RIGHT)}, 1.0}, "Position = (0.000000, 0.000000, 16.000000)"}}},
        StepsCase{"HeldKeyFliesOnInFramesWithoutEvents",
            {{{{keyDown(FORWARDS)}, 0.25}, "Position = (16.000000, 0.000000, 20.000000)"},
                {{{}, 0.5}, "Position = (16.000000, 0.000000, 28.000000)"},
                {{{}, 0.125}, "Position = (16.000000, 0.000000, 30.000000)"}}},
        StepsCase{"ReleaseStopsTheFlightInItsFrame",
            {{{{keyDown(LEFT)}, 0.5}, "Position = (24.000000, 0.000000, 16.000000)"},
                {{{keyUp(LEFT)}, 0.5}, "Position = (24.000000, 0.000000, 16.000000)"},
                {{{}, 0.5}, "Position = (24.000000, 0.000000, 16.000000)"}}},
        StepsCase{"ReleasingTheSecondKeyOfUpAndDownStopsWithTheFirstHeld",
            {{{{keyDown(FORWARDS)}, 0.5}, "Position = (16.000000, 0.000000, 24.000000)"},
                {{{keyDown(BACK)}, 0.25}, "Position = (16.000000, 0.000000, 20.000000)"},
                {{{keyUp(BACK)}, 0.5}, "Position = (16.000000, 0.000000, 20.000000)"},
                {{{}, 0.5}, "Position = (16.000000, 0.000000, 20.000000)"}}},
        StepsCase{"ReleasingTheFirstKeyOfUpAndDownStopsWithTheSecondHeld",
            {{{{keyDown(FORWARDS)}, 0.5}, "Position = (16.000000, 0.000000, 24.000000)"},
                {{{keyDown(BACK)}, 0.25}, "Position = (16.000000, 0.000000, 20.000000)"},
                {{{keyUp(FORWARDS)}, 0.5}, "Position = (16.000000, 0.000000, 20.000000)"},
                {{{}, 0.5}, "Position = (16.000000, 0.000000, 20.000000)"}}},
        StepsCase{"ReleasingTheSecondKeyOfRightAndLeftStopsWithTheFirstHeld",
            {{{{keyDown(RIGHT)}, 0.5}, "Position = (8.000000, 0.000000, 16.000000)"},
                {{{keyDown(LEFT)}, 0.25}, "Position = (12.000000, 0.000000, 16.000000)"},
                {{{keyUp(LEFT)}, 0.5}, "Position = (12.000000, 0.000000, 16.000000)"},
                {{{}, 0.5}, "Position = (12.000000, 0.000000, 16.000000)"}}},
        StepsCase{"ReleasingTheFirstKeyOfLeftAndRightStopsWithTheSecondHeld",
            {{{{keyDown(LEFT)}, 0.5}, "Position = (24.000000, 0.000000, 16.000000)"},
                {{{keyDown(RIGHT)}, 0.25}, "Position = (20.000000, 0.000000, 16.000000)"},
                {{{keyUp(LEFT)}, 0.5}, "Position = (20.000000, 0.000000, 16.000000)"},
                {{{}, 0.5}, "Position = (20.000000, 0.000000, 16.000000)"}}},
        // Down is read after Up, whichever event came first.
        StepsCase{"BothKeysOfAPairPressedInOneFrameFlyBack",
            {{{{keyDown(BACK), keyDown(FORWARDS)}, 0.5}, "Position = (16.000000, 0.000000, 8.000000)"}}},
        StepsCase{"ReleasingOneOfTwoHeldKeysStopsOnlyTheFlightAcross",
            {{{{keyDown(FORWARDS), keyDown(LEFT)}, 0.5}, "Position = (24.000000, 0.000000, 24.000000)"},
                {{{keyUp(LEFT)}, 0.5}, "Position = (24.000000, 0.000000, 32.000000)"},
                {{{}, 0.25}, "Position = (24.000000, 0.000000, 36.000000)"}}},
        StepsCase{"ReleasingOneOfTwoHeldKeysStopsOnlyTheFlightForwards",
            {{{{keyDown(FORWARDS), keyDown(RIGHT)}, 0.5}, "Position = (8.000000, 0.000000, 24.000000)"},
                {{{keyUp(FORWARDS)}, 0.5}, "Position = (0.000000, 0.000000, 24.000000)"},
                {{{}, 0.25}, "Position = (-4.000000, 0.000000, 24.000000)"}}},
        StepsCase{"UpAfterATurnFliesTheWayTheCameraLooks",
            afterTheTurn({{{{keyDown(FORWARDS)}, 0.5}, positionLine(flown(START_POSITION, TURN, 16.0f, 0.0f, 0.5))},
                {{{keyUp(FORWARDS)}, 0.5}, positionLine(flown(START_POSITION, TURN, 16.0f, 0.0f, 0.5))}})},
        StepsCase{"LeftAfterATurnFliesToTheCamerasLeft",
            afterTheTurn({{{{keyDown(LEFT)}, 0.25}, positionLine(flown(START_POSITION, TURN, 0.0f, 16.0f, 0.25))},
                {{{}, 0.25}, positionLine(flown(flown(START_POSITION, TURN, 0.0f, 16.0f, 0.25), TURN, 0.0f, 16.0f, 0.25))}})},
        StepsCase{"DownAndRightAfterATurnFlyBackAndToTheCamerasRight",
            afterTheTurn(
                {{{{keyDown(BACK), keyDown(RIGHT)}, 0.5}, positionLine(flown(START_POSITION, TURN, -16.0f, -16.0f, 0.5))}})}),
    nameOfCase);

// A middle-button drag's frame: motion pixels times the frame's length over 3.14, in radians.
glm::vec2 dragged(const glm::vec2 &from, int x, int y, double seconds) {
    return {turned(from.x, x, seconds), turned(from.y, y, seconds)};
}

// The middle button turns the camera by the motion of each frame that takes
// cursor events while it is held, and only then; the place stays.
using MapViewerFrameTurnTest = MapViewerFrameStepsTest;

TEST_P(MapViewerFrameTurnTest, RotationLineShowsTheTurn) {
    expectLines("Rotation");
    EXPECT_EQ(lines->lineStarting("Position"), START_POSITION_LINE);
}

const glm::vec2 DRAGGED = dragged(START_ROTATION, 10, 4, 0.5);

INSTANTIATE_TEST_SUITE_P(MapViewerFrame, MapViewerFrameTurnTest,
    testing::Values(StepsCase{"MotionWithoutTheButtonTurnsNothing", {{{{motion(10, 4)}, 0.5}, START_ROTATION_LINE}}},
        // 10 × 0.5 / 3.14 across, 4 × 0.5 / 3.14 up.
        StepsCase{"MotionWithTheMiddleButtonHeldTurns",
            {{{{buttonDown(MIDDLE_BUTTON), motion(10, 4)}, 0.5}, "Rotation = (1.592357, 1.422341)"}}},
        StepsCase{"DragGoesOnWhileMotionComes",
            {{{{buttonDown(MIDDLE_BUTTON), motion(10, 4)}, 0.5}, rotationLine(DRAGGED)},
                {{{motion(-6, 2)}, 0.25}, rotationLine(dragged(DRAGGED, -6, 2, 0.25))},
                {{{motion(3, -8)}, 1.0}, rotationLine(dragged(dragged(DRAGGED, -6, 2, 0.25), 3, -8, 1.0))}}},
        // The input system keeps the last motion, but a frame without cursor events does not read it.
        StepsCase{"HeldButtonTurnsNothingInFramesWithoutEvents",
            {{{{buttonDown(MIDDLE_BUTTON), motion(10, 4)}, 0.5}, rotationLine(DRAGGED)}, {{{}, 0.5}, rotationLine(DRAGGED)},
                {{{}, 1.0}, rotationLine(DRAGGED)}}},
        StepsCase{"ReleaseEndsTheTurn",
            {{{{buttonDown(MIDDLE_BUTTON), motion(10, 4)}, 0.5}, rotationLine(DRAGGED)},
                {{{buttonUp(MIDDLE_BUTTON), motion(10, 4)}, 0.5}, rotationLine(DRAGGED)},
                {{{motion(10, 4)}, 0.5}, rotationLine(DRAGGED)}}},
        StepsCase{"ButtonPressAloneTurnsByTheLastMotion",
            {{{{motion(10, 4)}, 0.5}, START_ROTATION_LINE},
                {{{buttonDown(MIDDLE_BUTTON)}, 0.25}, rotationLine(dragged(START_ROTATION, 10, 4, 0.25))}}},
        StepsCase{"OtherButtonsTurnNothing",
            {{{{buttonDown(LEFT_BUTTON), motion(10, 4)}, 0.5}, START_ROTATION_LINE},
                {{{buttonUp(LEFT_BUTTON), buttonDown(RIGHT_BUTTON), motion(10, 4)}, 0.5}, START_ROTATION_LINE}}}),
    nameOfCase);

// A view the frames bring the camera to: the zoom the wheel left, the section
// at the window's centre (the look point, 10 units ahead at the start's zoom;
// NO_SECTION where none lies there) and the wrong builds whose views the
// place and turn tell apart, in the matrix and in the picture.
struct ViewCase {
    const char *name;
    std::vector<Frame> frames;
    double zoom;
    int centre;
    std::vector<Build> toldApart;
};

std::string nameOfView(const testing::TestParamInfo<ViewCase> &info) {
    return info.param.name;
}

void PrintTo(const ViewCase &view, std::ostream *stream) {
    *stream << view.name;
}

class MapViewerFrameViewTest : public MapViewerFrameTest, public testing::WithParamInterface<ViewCase> {};

// The camera's view is the one its lines and the zoom give, and the picture
// shows the terrain where that view puts it.
TEST_P(MapViewerFrameViewTest, PictureShowsTheViewTheLinesGive) {
    const ViewCase &view = GetParam();
    ASSERT_TRUE(run(view.frames));
    const glm::vec3 position = shownPosition();
    const glm::vec2 rotation = shownRotation();
    const glm::mat4 expected = viewOf(Build::VIEWER, view.zoom, rotation, position);
    EXPECT_LE(largestDifference(session->camera().getView3D(), expected), LINE_PRECISION)
        << "the camera's view:" << describe(session->camera().getView3D()) << "\nthe view of the lines:" << describe(expected);

    const ScreenImage picture = drawnAgain();
    ASSERT_FALSE(picture.empty());
    const std::vector<int> seen = predictView(expected, picture.width, picture.height);
    const Agreement agreement = agreementOf(picture, seen);
    EXPECT_GE(agreement.sure, seen.size() / 2) << "too few points are sure to judge";
    EXPECT_LE(agreement.wrong, allowedWrong(agreement))
        << agreement.wrong << " of " << agreement.sure << " points differ, first " << agreement.first;
    for(Build build : view.toldApart) {
        const std::vector<int> other = predictView(viewOf(build, view.zoom, rotation, position), picture.width, picture.height);
        EXPECT_GE(surelyDiffer(seen, other), LEAST_TELLING) << "the picture cannot tell " << nameOf(build);
    }

    EXPECT_EQ(centreMismatch(picture, view.centre), "");
}

const std::vector<Build> UNTURNED = {Build::POSITION_AFTER_ROTATIONS};
const std::vector<Build> TURNED = {Build::TURN_REVERSED, Build::ROTATIONS_SWAPPED, Build::POSITION_AFTER_ROTATIONS};
const std::vector<Build> ZOOMED = {Build::POSITION_AFTER_ROTATIONS, Build::ZOOM_REVERSED};

std::vector<Frame> joined(std::vector<Frame> first, const std::vector<Frame> &then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// Some 55 degrees to the right at the start's place.
const std::vector<Frame> TURNED_OVER_THE_MAP = {
    {{buttonDown(MIDDLE_BUTTON), motion(3, 0)}, 1.0},
    {{buttonUp(MIDDLE_BUTTON)}, 0.25},
};
// To (12, 0, 12), where the look point lies 3.5 and 4.5 units from the edges of section 0's cell.
const std::vector<Frame> BACK_AND_RIGHT = {
    {{keyDown(BACK), keyDown(RIGHT)}, 0.25},
    {{keyUp(BACK), keyUp(RIGHT)}, 0.25},
};

INSTANTIATE_TEST_SUITE_P(MapViewerFrame, MapViewerFrameViewTest,
    testing::Values(ViewCase{"AtTheStart", {{{}, 0.25}}, START_ZOOM, 0, UNTURNED},
        ViewCase{"FlownRightTheLastSectionAhead", {{{keyDown(RIGHT)}, 2.0}, {{keyUp(RIGHT)}, 0.25}}, START_ZOOM, 4, UNTURNED},
        // At the origin, where the wrong builds' views are the viewer's own.
        ViewCase{"FlownBackAndRightTheEmptyCellAtTheCentre",
            {{{keyDown(BACK)}, 1.0}, {{keyUp(BACK), keyDown(RIGHT)}, 1.0}, {{keyUp(RIGHT)}, 0.25}}, START_ZOOM, NO_SECTION, {}},
        ViewCase{"TurnedOverTheMap", TURNED_OVER_THE_MAP, START_ZOOM, 0, TURNED},
        ViewCase{"TurnedAndFlownForwards", joined(TURNED_OVER_THE_MAP, {{{keyDown(FORWARDS)}, 0.25}, {{keyUp(FORWARDS)}, 0.25}}),
            START_ZOOM, 0, TURNED},
        // Tilted up to look over the map, with two sections behind the
        // camera: the top of the view shows nothing.
        ViewCase{"TiltedUpTheMapBehindTheCameraNotDrawn",
            {{{buttonDown(MIDDLE_BUTTON), motion(0, -2)}, 1.0}, {{buttonUp(MIDDLE_BUTTON)}, 0.25}}, START_ZOOM, 0, {}},
        ViewCase{"WheelUpZoomsIn", joined(BACK_AND_RIGHT, {{{wheel(0, 1)}, 0.5}}), -2.0, 0, ZOOMED},
        ViewCase{"WheelDownZoomsOut", joined(BACK_AND_RIGHT, {{{wheel(0, -1)}, 0.5}}), -18.0, 0, ZOOMED},
        ViewCase{"WheelNotchesAddUp", joined(BACK_AND_RIGHT, {{{wheel(0, -2)}, 0.25}}), -18.0, 0, ZOOMED},
        // Past the look point the view is below the ground, looking down.
        ViewCase{
            "ZoomPassesTheLookPoint", joined(BACK_AND_RIGHT, {{{wheel(0, 1)}, 1.0}}), 6.0, NO_SECTION, {Build::ZOOM_REVERSED}},
        ViewCase{"WheelEventZoomsOnlyInItsFrame",
            joined(BACK_AND_RIGHT, {{{wheel(0, 1)}, 0.5}, {{}, 0.5}, {{motion(1, 0)}, 0.5}}), -2.0, 0, ZOOMED},
        ViewCase{"SidewaysWheelZoomsNothing", {{{wheel(1, 0)}, 0.5}}, START_ZOOM, 0, UNTURNED}),
    nameOfView);

// The frames of key presses, each down in a frame and up in the next, with
// the section line expected after each press.
std::vector<Step> presses(const std::vector<std::pair<const char *, int>> &keys) {
    std::vector<Step> steps;
    for(const auto &key : keys) {
        const std::string line = "TilRes = " + std::to_string(key.second);
        steps.push_back({{{keyDown(key.first)}, 0.25}, line});
        steps.push_back({{{keyUp(key.first)}, 0.25}, line});
    }
    return steps;
}

// "ROTATE_LEFT" steps to the previous section and "ROTATE_RIGHT" to the next
// when pressed, round the world's five sections either way; the section line
// shows the index.
using MapViewerFrameSectionTest = MapViewerFrameStepsTest;

TEST_P(MapViewerFrameSectionTest, SectionLineShowsTheSectionSteppedTo) {
    expectLines("TilRes");
}

INSTANTIATE_TEST_SUITE_P(MapViewerFrame, MapViewerFrameSectionTest,
    testing::Values(StepsCase{"ForwardsFromNoneLandsOnTheFirst", presses({{NEXT_SECTION, 0}})},
        StepsCase{"BackFromNoneLandsOnTheLast", presses({{PREVIOUS_SECTION, 4}})},
        StepsCase{"BackFromTheFirstLandsOnTheLast", presses({{NEXT_SECTION, 0}, {PREVIOUS_SECTION, 4}})},
        StepsCase{"ForwardsFromTheLastLandsOnTheFirst", presses({{PREVIOUS_SECTION, 4}, {NEXT_SECTION, 0}})},
        StepsCase{"ForwardsThroughEverySection",
            presses({{NEXT_SECTION, 0}, {NEXT_SECTION, 1}, {NEXT_SECTION, 2}, {NEXT_SECTION, 3}, {NEXT_SECTION, 4},
                {NEXT_SECTION, 0}})},
        StepsCase{"BackThroughEverySection",
            presses({{PREVIOUS_SECTION, 4}, {PREVIOUS_SECTION, 3}, {PREVIOUS_SECTION, 2}, {PREVIOUS_SECTION, 1},
                {PREVIOUS_SECTION, 0}, {PREVIOUS_SECTION, 4}})},
        StepsCase{"HeldKeyStepsOnce",
            {{{{keyDown(NEXT_SECTION)}, 0.25}, "TilRes = 0"}, {{{}, 0.5}, "TilRes = 0"}, {{{}, 1.0}, "TilRes = 0"}}},
        // Back is read before forwards.
        StepsCase{"BothKeysInOneFrameStepBackThenForwards",
            {{{{keyDown(NEXT_SECTION), keyDown(PREVIOUS_SECTION)}, 0.25}, "TilRes = 0"}}}),
    nameOfCase);

// A highlighted section is drawn while its blink timer, 0 at the step and
// advanced by each frame's length after the frame is drawn, is at least 0;
// past the period of 1 second it is set back by two periods. So after frames
// of 0.25 seconds the section shows for four frames, hides for three and
// shows for five. The section stepped away from no longer blinks.
struct BlinkCase {
    const char *name;
    // The step keys, each pressed in a frame and released in the next; the
    // last one's release comes in the second judged frame.
    std::vector<const char *> steps;
    double seconds;
    unsigned blinking;
    // The picture after each frame from the last step's on: 'S' where the
    // blinking section shows, 'H' where it is hidden.
    std::string shown;
    unsigned steady;
};

std::string nameOfBlink(const testing::TestParamInfo<BlinkCase> &info) {
    return info.param.name;
}

void PrintTo(const BlinkCase &blink, std::ostream *stream) {
    *stream << blink.name;
}

class MapViewerFrameBlinkTest : public MapViewerFrameTest, public testing::WithParamInterface<BlinkCase> {};

// At (-16, 0, 8) the last section lies at the centre, with the first section in the cell nearer the camera.
const std::vector<Frame> TO_THE_FIRST_AND_THE_LAST = {
    {{keyDown(RIGHT), keyDown(BACK)}, 0.5},
    {{keyUp(BACK)}, 1.5},
    {{keyUp(RIGHT)}, 0.25},
};

TEST_P(MapViewerFrameBlinkTest, SteppedSectionBlinksAndTheOneLeftBehindShowsSteadily) {
    const BlinkCase &blink = GetParam();
    ASSERT_TRUE(run(TO_THE_FIRST_AND_THE_LAST));
    ASSERT_EQ(lines->lineStarting("Position"), "Position = (-16.000000, 0.000000, 8.000000)");
    const ScreenImage still = drawnAgain();
    const unsigned blinkingShown = sectionPixels(still, blink.blinking), steadyShown = sectionPixels(still, blink.steady);
    ASSERT_GT(blinkingShown, 10000u) << "the blinking section is not in view";
    ASSERT_GT(steadyShown, 10000u) << "the steady section is not in view";

    for(size_t step = 0; step + 1 < blink.steps.size(); step++) {
        ASSERT_TRUE(run({{keyDown(blink.steps[step])}, blink.seconds}));
        ASSERT_TRUE(run({{keyUp(blink.steps[step])}, blink.seconds}));
    }
    std::string seen;
    for(size_t frame = 0; frame < blink.shown.size(); frame++) {
        Frame next{{}, blink.seconds};
        if(frame < 2)
            next.events.push_back(frame == 0 ? keyDown(blink.steps.back()) : keyUp(blink.steps.back()));
        ASSERT_TRUE(run(next));
        const ScreenImage picture = drawnAgain();
        const unsigned blinking = sectionPixels(picture, blink.blinking), steady = sectionPixels(picture, blink.steady);
        seen += blinking == blinkingShown ? 'S' : blinking == 0 ? 'H' : '?';
        EXPECT_GE(steady, steadyShown) << "the " << nameOf(SampleData::SECTION_HUES[blink.steady]) << " section after frame "
                                       << frame + 1 << ": " << steady << " of " << steadyShown << " pixels shown";
    }
    EXPECT_EQ(seen, blink.shown) << "the " << nameOf(SampleData::SECTION_HUES[blink.blinking]) << " section, frame by frame";
    EXPECT_EQ(lines->lineStarting("TilRes"), "TilRes = " + std::to_string(blink.blinking));
}

INSTANTIATE_TEST_SUITE_P(MapViewerFrame, MapViewerFrameBlinkTest,
    testing::Values(BlinkCase{"ForwardsFromNone", {NEXT_SECTION}, 0.25, 0, "SSSSHHHSSSSSH", 4},
        BlinkCase{"BackFromNone", {PREVIOUS_SECTION}, 0.25, 4, "SSSSHHHSSSSSH", 0},
        BlinkCase{"ForwardsPastTheLast", {PREVIOUS_SECTION, NEXT_SECTION}, 0.5, 0, "SSHSSSHS", 4},
        BlinkCase{"BackFromTheFirst", {NEXT_SECTION, PREVIOUS_SECTION}, 0.5, 4, "SSHSSSHS", 0},
        BlinkCase{"InFramesOfThreeQuarters", {NEXT_SECTION}, 0.75, 0, "SHSSHSHS", 4}),
    nameOfBlink);

// After a turn the flights go along the view's axes: forwards and back
// along the way the camera looks, sideways across it. Flown by some
// displacement in the world, the terrain moves by that displacement through
// the view's rotations; it has to move towards the camera (and down the
// window, as the camera looks down) and not sideways for the flight
// forwards, and straight across the window for the flights sideways.
struct FlightAfterATurnCase {
    const char *name;
    const char *key;
    // The way the terrain moves in the view's axes for a tilt (rotation y) of the camera.
    glm::vec3 (*terrainMoves)(float tilt);
};

std::string nameOfFlight(const testing::TestParamInfo<FlightAfterATurnCase> &info) {
    return info.param.name;
}

void PrintTo(const FlightAfterATurnCase &flight, std::ostream *stream) {
    *stream << flight.name;
}

class MapViewerFrameFlightAfterATurnTest : public MapViewerFrameTest, public testing::WithParamInterface<FlightAfterATurnCase> {};

TEST_P(MapViewerFrameFlightAfterATurnTest, TerrainMovesAlongTheViewsAxes) {
    ASSERT_TRUE(run(TURNED_OVER_THE_MAP));
    const glm::vec2 rotation = shownRotation();
    ASSERT_GT(rotation.x, 0.9f) << "no turn";
    const glm::vec4 before = session->camera().getView3D() * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    ASSERT_TRUE(run({{{keyDown(GetParam().key)}, 0.5}, {{keyUp(GetParam().key)}, 0.25}}));
    EXPECT_EQ(shownRotation(), rotation);
    const glm::vec4 after = session->camera().getView3D() * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    // Eight units of flight, and the terrain's point at the world's origin moves as all of it does.
    const glm::vec3 moved = glm::vec3(after - before) / 8.0f;
    const glm::vec3 expected = GetParam().terrainMoves(rotation.y);
    EXPECT_NEAR(moved.x, expected.x, 1e-4f) << "moved (" << moved.x << ", " << moved.y << ", " << moved.z << ") per unit";
    EXPECT_NEAR(moved.y, expected.y, 1e-4f) << "moved (" << moved.x << ", " << moved.y << ", " << moved.z << ") per unit";
    EXPECT_NEAR(moved.z, expected.z, 1e-4f) << "moved (" << moved.x << ", " << moved.y << ", " << moved.z << ") per unit";
}

INSTANTIATE_TEST_SUITE_P(MapViewerFrame, MapViewerFrameFlightAfterATurnTest,
    testing::Values(
        FlightAfterATurnCase{"Forwards", FORWARDS, [](float tilt) { return glm::vec3(0.0f, -std::sin(tilt), std::cos(tilt)); }},
        FlightAfterATurnCase{"Back", BACK, [](float tilt) { return glm::vec3(0.0f, std::sin(tilt), -std::cos(tilt)); }},
        FlightAfterATurnCase{"Left", LEFT, [](float) { return glm::vec3(1.0f, 0.0f, 0.0f); }},
        FlightAfterATurnCase{"Right", RIGHT, [](float) { return glm::vec3(-1.0f, 0.0f, 0.0f); }}),
    nameOfFlight);

// The viewer wide enough for the position line, 44 characters of 16 pixels.
class MapViewerFrameWideTest : public MapViewerFrameTest {
protected:
    MapViewerFrameWideTest() { arguments = {"--width", "800"}; }
};

// Past the far edge at z = 38 the lines stand on black, with terrain from
// the middle of the window down.
TEST_F(MapViewerFrameWideTest, ScreenshotIsTheFrameDrawnTheRightWayUp) {
    ASSERT_TRUE(run({{{keyDown(FORWARDS)}, 1.25}, {{}, 0.125}, {{keyUp(FORWARDS)}, 0.25}}));
    const std::string position = "Position = (16.000000, 0.000000, 38.000000)";
    ASSERT_EQ(lines->lineStarting("Position"), position);
    ASSERT_FALSE(work.folder().exists(screenshotFile()));
    const ScreenImage shot = screenshot();
    ASSERT_EQ(shot.width, 800u) << "no screenshot";
    ASSERT_EQ(shot.height, 480u);

    // The frame as drawn, and read back the way up OpenGL gives it: the
    // screenshot has every pixel of it, and would not if flipped.
    const ScreenImage drawn = drawnAgainWithTheLines();
    ASSERT_EQ(drawn.width, shot.width);
    ASSERT_EQ(drawn.height, shot.height);
    unsigned differing = 0, flippedDiffering = 0;
    for(unsigned y = 0; y < drawn.height; y++) {
        for(unsigned x = 0; x < drawn.width; x++) {
            const ScreenImage::Pixel a = shot.at(x, y), b = drawn.at(x, y), c = drawn.at(x, drawn.height - 1 - y);
            differing += a.red != b.red || a.green != b.green || a.blue != b.blue ? 1 : 0;
            flippedDiffering += c.red != b.red || c.green != b.green || c.blue != b.blue ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0u) << "pixels of the screenshot that differ from the frame";
    ASSERT_GT(flippedDiffering, drawn.width * drawn.height / 4) << "the frame is nearly the same upside down";
    // The lines at the top, on black, and terrain along the bottom.
    EXPECT_EQ(darkPixels(shot, shot.height - 60, shot.height), 0u);
    EXPECT_EQ(MapViewerOverlay::POSITION.mismatch(shot, position), "");
    EXPECT_EQ(MapViewerOverlay::ROTATION.mismatch(shot, START_ROTATION_LINE), "");
    EXPECT_EQ(MapViewerOverlay::SECTION.mismatch(shot, "TilRes = -1"), "");

    // One press, one screenshot.
    std::remove(work.folder().file(screenshotFile()).c_str());
    ASSERT_TRUE(run({{}, 0.25}));
    EXPECT_FALSE(work.folder().exists(screenshotFile())) << "written again after the press";
}

// Flown past the far edge, where the lines stand on black: flying forwards
// at the start moves only z; the section line shows each section stepped to.
TEST_F(MapViewerFrameWideTest, OverlayLinesTellThePositionAndTheSectionSteppedTo) {
    ASSERT_TRUE(run({{{keyDown(FORWARDS)}, 2.0}, {{keyUp(FORWARDS)}, 0.25}}));
    const std::string position = "Position = (16.000000, 0.000000, 48.000000)";
    const std::pair<const char *, int> steps[] = {
        {PREVIOUS_SECTION, 4}, {NEXT_SECTION, 0}, {NEXT_SECTION, 1}, {PREVIOUS_SECTION, 0}};
    for(const auto &step : steps) {
        const std::string section = "TilRes = " + std::to_string(step.second);
        // Stepped and shot in one frame.
        ASSERT_TRUE(SdlEvents::key(step.first, SdlEvents::Press::DOWN));
        const ScreenImage picture = screenshot();
        ASSERT_FALSE(picture.empty()) << "no screenshot";
        EXPECT_EQ(MapViewerOverlay::SECTION.mismatch(picture, section), "") << step.first;
        EXPECT_EQ(MapViewerOverlay::POSITION.mismatch(picture, position), "") << step.first;
        EXPECT_EQ(MapViewerOverlay::ROTATION.mismatch(picture, START_ROTATION_LINE), "") << step.first;
        EXPECT_EQ(darkPixels(picture, MapViewerOverlay::BOTTOM, picture.height),
            picture.width * (picture.height - MapViewerOverlay::BOTTOM))
            << "terrain in view";
        ASSERT_TRUE(run({{{keyUp(step.first)}, 0.25}}));
    }
}

// The viewer on a mission that shows no terrain, with the global file's
// fonts, wide enough for the lines: the command line of each case.
struct EmptyWorldCase {
    const char *name;
    std::vector<std::string> arguments;
    // What the start-up writes on standard error.
    std::string errors;
};

void PrintTo(const EmptyWorldCase &empty, std::ostream *stream) {
    *stream << empty.name;
}

class MapViewerFrameEmptyWorldTest : public MapViewerFrameTest, public testing::WithParamInterface<EmptyWorldCase> {
protected:
    MapViewerFrameEmptyWorldTest() { arguments = GetParam().arguments; }
};

unsigned countLinesStarting(const std::string &text, const std::string &start) {
    std::istringstream stream(text);
    unsigned count = 0;
    for(std::string line; std::getline(stream, line);)
        count += line.rfind(start, 0) == 0 ? 1 : 0;
    return count;
}

// The overlay's lines read in their fonts and colours from the first frame
// on, on black; stepping through no sections keeps the index at -1 and
// changes nothing shown.
TEST_P(MapViewerFrameEmptyWorldTest, OverlayLinesReadOnBlackAndNoSectionIsStepped) {
    EXPECT_EQ(startErrors, GetParam().errors);
    EXPECT_EQ(countLinesStarting(startOutput, "Pointer "), SampleData::FONT_COUNT) << startOutput;
    const ScreenImage first = screenshot();
    ASSERT_EQ(first.width, 800u) << "no screenshot";
    EXPECT_EQ(MapViewerOverlay::POSITION.mismatch(first, START_POSITION_LINE), "");
    EXPECT_EQ(MapViewerOverlay::ROTATION.mismatch(first, START_ROTATION_LINE), "");
    EXPECT_EQ(MapViewerOverlay::SECTION.mismatch(first, "TilRes = -1"), "");
    EXPECT_EQ(darkPixels(first, MapViewerOverlay::BOTTOM, first.height), first.width * (first.height - MapViewerOverlay::BOTTOM));

    ASSERT_TRUE(run({{{keyDown(NEXT_SECTION)}, 0.25}, {{keyUp(NEXT_SECTION), keyDown(PREVIOUS_SECTION)}, 0.25},
        {{keyUp(PREVIOUS_SECTION), keyDown(NEXT_SECTION)}, 0.25}}));
    EXPECT_EQ(lines->lineStarting("TilRes"), "TilRes = -1");
    const ScreenImage stepped = screenshot();
    ASSERT_EQ(stepped.width, first.width) << "no screenshot";
    EXPECT_TRUE(stepped.rgb == first.rgb) << "the picture changed";
}

INSTANTIATE_TEST_SUITE_P(MapViewerFrame, MapViewerFrameEmptyWorldTest,
    testing::Values(EmptyWorldCase{"MissionWithoutMapGrid", {"--id", SampleData::PLAIN_MISSION, "--width", "800"}, ""},
        EmptyWorldCase{"MissionFileMissing", {"--path", "no such file", "--width", "800"},
            "Cannot open \"no such file\": No such file or directory\n"}),
    [](const testing::TestParamInfo<EmptyWorldCase> &info) { return std::string(info.param.name); });

class MapViewerFrameNoFontsTest : public MapViewerFrameTest {
protected:
    MapViewerFrameNoFontsTest() { arguments = {"--path", "no such file", "--global", "nor this"}; }
};

// Neither file holds a font: the start-up says so, and the frames go on
// with nothing to show.
TEST_F(MapViewerFrameNoFontsTest, NoFontsAnywhereIsSaidAndTheViewerGoesOn) {
    EXPECT_EQ(startErrors,
        "Cannot open \"nor this\": No such file or directory\n"
        "Cannot open \"no such file\": No such file or directory\n");
    EXPECT_NE(startOutput.find(" general fonts had failed to load out of 0\n"), std::string::npos) << startOutput;
    EXPECT_EQ(countLinesStarting(startOutput, "Pointer "), 0u) << startOutput;
    ASSERT_TRUE(run({{{keyDown(FORWARDS), keyDown(NEXT_SECTION), buttonDown(MIDDLE_BUTTON), motion(4, 0)}, 0.5},
        {{keyUp(FORWARDS), keyUp(NEXT_SECTION), buttonUp(MIDDLE_BUTTON)}, 0.25}}));
    const ScreenImage picture = screenshot();
    ASSERT_EQ(picture.width, 640u) << "no screenshot";
    EXPECT_EQ(darkPixels(picture, 0, picture.height), picture.width * picture.height);
    EXPECT_EQ(lines->lineStarting("Position"), positionLine(flown(START_POSITION, turned(0.0f, 4, 0.5), 16.0f, 0.0f, 0.5)));
    EXPECT_EQ(lines->lineStarting("TilRes"), "TilRes = -1");
}

}

namespace {

// A screenshot that cannot be written is named on standard error, and the
// viewer goes on: the next one, with room for it, is written.
TEST_F(MapViewerFrameTest, ScreenshotThatCannotBeWrittenIsNamedAndTheViewerGoesOn) {
    const std::string earlier = "earlier";
    ASSERT_TRUE(work.folder().writeText(screenshotFile(), earlier));
    const std::vector<std::string> files = work.folder().listFiles();
    const auto shoot = [this](const std::function<void()> &around) {
        Support::OutputCapture errors(std::cerr);
        EXPECT_TRUE(SdlEvents::key(SCREENSHOT_KEY, SdlEvents::Press::DOWN));
        around();
        EXPECT_TRUE(SdlEvents::key(SCREENSHOT_KEY, SdlEvents::Press::UP));
        frame(0.25);
        return errors.text();
    };
    // Onto a full disk: the earlier file stays, and no temporary file is left.
    const std::string full = shoot([this] {
        Support::HeldFileSizeLimit limit(1);
        ASSERT_TRUE(limit.isSet());
        frame(0.25);
    });
    EXPECT_EQ(full, "Cannot write \"" + screenshotFile() + "\": " + std::strerror(EFBIG) + "\n");
    EXPECT_EQ(work.folder().readText(screenshotFile()), earlier);
    EXPECT_EQ(work.folder().listFiles(), files);
    // Into a working folder that is gone.
    const std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::create_directory("gone");
    std::filesystem::current_path("gone");
    std::filesystem::remove(home / "gone");
    const std::string missing = shoot([this] { frame(0.25); });
    std::filesystem::current_path(home);
    EXPECT_EQ(missing, "Cannot write \"" + screenshotFile() + "\": " + std::strerror(ENOENT) + "\n");
    EXPECT_EQ(work.folder().listFiles(), files);

    EXPECT_EQ(shoot([this] { frame(0.25); }), "");
    EXPECT_EQ(Support::readPngPicture(work.folder().file(screenshotFile())).width, 640u);
}

}
