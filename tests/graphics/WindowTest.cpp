/*
 * Checks Window before any SDL window exists: default values, setters, the window-mode rules
 * driven by setFullScreen and setBoarder, and camera ownership. Cameras are handed over with
 * attachCamera; removeCamera deletes one and keeps the order of the rest, and the window's
 * destructor deletes those still listed. NotingCamera writes its name into a shared list when
 * destroyed, so each test can see which cameras were deleted and in what order.
 */
#include "graphics/Window.h"

#include "graphics/Camera.h"
#include "graphics/Environment.h"
#include "graphics/sdl2/gles2/Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A camera that notes its deletion, so ownership can be watched.
class NotingCamera : public Graphics::Camera {
public:
    // Holds a reference to the test's list, which must outlive the camera.
    NotingCamera(std::vector<std::string> &deleted, std::string name) : deleted(deleted), name(std::move(name)) {}
    ~NotingCamera() override { deleted.push_back(name); }

private:
    std::vector<std::string> &deleted;
    std::string name;
};

// The window is never attached here, so no SDL call is made.
class WindowTest : public testing::Test {
protected:
    Graphics::Environment environment;
    // Declared after environment, so it is built after it and destroyed before it.
    Graphics::SDL2::GLES2::Window window{environment};
};

TEST_F(WindowTest, NewWindowHasTheDefaultsAndCannotCentre) {
    EXPECT_EQ(window.getWindowTitle(), "WINDOW TITLE NOT SET");
    EXPECT_EQ(window.getPosition(), glm::u32vec2(0, 0));
    EXPECT_EQ(window.getDimensions(), glm::u32vec2(320, 200));
    EXPECT_EQ(window.getWindowMode(), Graphics::Window::WITHOUT_BORDER);
    EXPECT_TRUE(window.getCameras().empty());
    // No SDL window exists until attach, which is why center is refused here.
    EXPECT_EQ(window.getSDLWindow(), nullptr);
    EXPECT_EQ(window.center(), Graphics::Window::CENTER_FULL_SCREEN_OR_NOT_ATTACHED);
}

TEST_F(WindowTest, SettersBeforeAttachStoreTheirValues) {
    window.setWindowTitle("Map");
    window.setPosition(glm::u32vec2(5, 7));
    EXPECT_EQ(window.setDimensions(glm::u32vec2(640, 480)), Graphics::Window::DONE);
    EXPECT_EQ(window.getWindowTitle(), "Map");
    EXPECT_EQ(window.getPosition(), glm::u32vec2(5, 7));
    EXPECT_EQ(window.getDimensions(), glm::u32vec2(640, 480));
}

// One sequence of mode calls and the mode it must end in; steps runs on the fixture's window.
struct ModeCase {
    const char *name;
    std::function<void(Graphics::Window &)> steps;
    unsigned expected;
};

// Lets gtest print the case name for a failing parameter.
void PrintTo(const ModeCase &c, std::ostream *out) {
    *out << c.name;
}

class WindowModeTest : public WindowTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(WindowModeTest, FullScreenAndBorderSwitches) {
    GetParam().steps(window);
    EXPECT_EQ(window.getWindowMode(), GetParam().expected);
}

// The cases fix the rules: a border request in full screen is ignored, setFullScreen(false) drops
// the border even when the window was not in full screen, and full screen overrides an earlier
// border.
INSTANTIATE_TEST_SUITE_P(Sequences, WindowModeTest,
    testing::Values(ModeCase{"BorderInFullScreenChangesNothing",
                        [](Graphics::Window &w) {
                            w.setFullScreen(true);
                            w.setBoarder(true);
                        },
                        Graphics::Window::FULL_SCREEN},
        ModeCase{"BorderAfterLeavingFullScreen",
            [](Graphics::Window &w) {
                w.setFullScreen(true);
                w.setFullScreen(false);
                w.setBoarder(true);
            },
            Graphics::Window::WITH_BORDER},
        ModeCase{"LeavingFullScreenDropsTheBorder",
            [](Graphics::Window &w) {
                w.setBoarder(true);
                w.setFullScreen(false);
            },
            Graphics::Window::WITHOUT_BORDER},
        ModeCase{"BorderOff",
            [](Graphics::Window &w) {
                w.setBoarder(true);
                w.setBoarder(false);
            },
            Graphics::Window::WITHOUT_BORDER},
        ModeCase{"FullScreenOverBorder",
            [](Graphics::Window &w) {
                w.setBoarder(true);
                w.setFullScreen(true);
            },
            Graphics::Window::FULL_SCREEN}),
    [](const testing::TestParamInfo<ModeCase> &info) { return std::string(info.param.name); });

TEST_F(WindowTest, FullScreenWindowCannotCentre) {
    window.setFullScreen(true);
    EXPECT_EQ(window.center(), Graphics::Window::CENTER_FULL_SCREEN_OR_NOT_ATTACHED);
}

TEST(WindowCameraTest, RemovingDeletesOnlyThatCameraAndKeepsTheOrder) {
    std::vector<std::string> deleted;
    {
        Graphics::Environment environment;
        Graphics::SDL2::GLES2::Window window(environment);
        // Made with new because attachCamera takes ownership; the test never deletes these.
        auto *first = new NotingCamera(deleted, "first");
        auto *second = new NotingCamera(deleted, "second");
        auto *third = new NotingCamera(deleted, "third");
        EXPECT_EQ(window.attachCamera(*first), Graphics::Window::DONE);
        EXPECT_EQ(window.attachCamera(*second), Graphics::Window::DONE);
        EXPECT_EQ(window.attachCamera(*third), Graphics::Window::DONE);

        // Removal deletes the camera at once and closes the gap, leaving second and third in their
        // order.
        EXPECT_EQ(window.removeCamera(first), Graphics::Window::DONE);
        EXPECT_EQ(deleted, std::vector<std::string>{"first"});
        EXPECT_EQ(window.getCameras(), (std::vector<Graphics::Camera *>{second, third}));

        // first is no longer listed, so removing it again is refused and deletes nothing.
        EXPECT_EQ(window.removeCamera(first), Graphics::Window::REFUSED);
        EXPECT_EQ(window.removeCamera(nullptr), Graphics::Window::REFUSED);
        // A stack camera never attached; declared after the window, it is destroyed before the
        // window deletes the rest.
        NotingCamera stranger(deleted, "stranger");
        EXPECT_EQ(window.removeCamera(&stranger), Graphics::Window::REFUSED);
        EXPECT_EQ(deleted, std::vector<std::string>{"first"});
    }
    // The window deleted the rest in list order; the stranger went last, on its own.
    EXPECT_EQ(deleted, (std::vector<std::string>{"first", "stranger", "second", "third"}));
}

TEST(WindowCameraTest, RemovingFromAnEmptyListIsRefused) {
    Graphics::Environment environment;
    Graphics::SDL2::GLES2::Window window(environment);
    Graphics::Camera camera;
    // Refused, so the window never deletes this stack camera.
    EXPECT_EQ(window.removeCamera(&camera), Graphics::Window::REFUSED);
}

// Listing a camera twice would delete it twice.
TEST(WindowCameraTest, SameCameraIsAttachedOnce) {
    std::vector<std::string> deleted;
    {
        Graphics::Environment environment;
        Graphics::SDL2::GLES2::Window window(environment);
        auto *camera = new NotingCamera(deleted, "only");
        EXPECT_EQ(window.attachCamera(*camera), Graphics::Window::DONE);
        // Attaching the same object again is refused, so the window's destructor deletes it
        // exactly once.
        EXPECT_EQ(window.attachCamera(*camera), Graphics::Window::REFUSED);
        EXPECT_EQ(window.getCameras().size(), 1u);
    }
    EXPECT_EQ(deleted, std::vector<std::string>{"only"});
}

}
