#include "graphics/sdl2/gles2/Window.h"

#include "graphics/Camera.h"
#include "graphics/Environment.h"
#include "graphics/sdl2/gles2/Internal/Extensions.h"
#include "tests/graphics/GLContextFixture.h"

#include <cstdlib>
#include <string>

namespace Extensions = Graphics::SDL2::GLES2::Internal::Extensions;
using Graphics::SDL2::GLES2::Window;

namespace {

bool contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// SDL video on the X display; each test makes its own environment and window.
class GLES2WindowTest : public testing::Test {
protected:
    // A fatal failure here would only show the suite's tests as skipped, so
    // the outcome is checked in SetUp, where it fails each test.
    static void SetUpTestSuite() {
        videoStarted = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if(!videoStarted)
            videoError = SDL_GetError();
    }
    void SetUp() override { ASSERT_TRUE(videoStarted) << videoError; }
    static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

    // Attaches the window, which the environment then owns.
    int attachQuietly(Window &window) {
        Support::OutputCapture quiet(std::cout);
        const int result = window.attach();
        Support::keepGLDriversLoaded();
        return result;
    }

    Graphics::Environment environment;
    static inline bool videoStarted = false;
    static inline std::string videoError;
};

TEST_F(GLES2WindowTest, AttachOpensTheWindowPrintsTheReportAndBinds) {
    auto *window = new Window(environment);
    window->setWindowTitle("Attached");
    window->setDimensions(glm::u32vec2(96, 64));
    const bool loadedBefore = Extensions::isLoaded();

    std::string text;
    int result;
    {
        Support::OutputCapture output(std::cout);
        result = window->attach();
        text = output.text();
    }
    ASSERT_EQ(result, Graphics::Window::DONE) << text << SDL_GetError();
    Support::keepGLDriversLoaded();
    EXPECT_EQ(environment.getWindow(), window);
    ASSERT_NE(window->getSDLWindow(), nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(window->getSDLWindow()), "Attached");
    EXPECT_EQ(SDL_GL_GetCurrentWindow(), window->getSDLWindow());
    EXPECT_EQ(
        text.rfind("OpenGL version is " + std::string(reinterpret_cast<const char *>(glGetString(GL_VERSION))) + "\n", 0), 0u)
        << text;

    // The extension report comes with the first window of the process only.
    const auto extensionText = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
    ASSERT_NE(extensionText, nullptr);
    const std::string report = "The available ones are \n" + std::string(extensionText) + "\n\nWhich is " +
        std::to_string(Extensions::countNames(extensionText)) + "\nVertex binding is 0x" +
        (Extensions::getVertexArrayObjectBits() != 0 ? "1" : "0") + "\n";
    EXPECT_EQ(contains(text, "Number of Extensions is "), !loadedBefore) << text;
    EXPECT_EQ(contains(text, report), !loadedBefore) << text;
    EXPECT_TRUE(Extensions::isLoaded());

    // Title changes now reach the SDL window; the size is fixed.
    window->setWindowTitle("Renamed");
    EXPECT_STREQ(SDL_GetWindowTitle(window->getSDLWindow()), "Renamed");
    EXPECT_EQ(window->setDimensions(glm::u32vec2(200, 100)), Graphics::Window::REFUSED);
    EXPECT_EQ(window->getDimensions(), glm::u32vec2(96, 64));
}

TEST_F(GLES2WindowTest, SecondWindowOfAnEnvironmentIsRefusedWithoutAnSDLWindow) {
    auto *first = new Window(environment);
    ASSERT_EQ(attachQuietly(*first), Graphics::Window::DONE);

    Window second(environment);
    Support::OutputCapture output(std::cout);
    EXPECT_EQ(second.attach(), Graphics::Window::REFUSED);
    EXPECT_EQ(output.text(), "");
    EXPECT_EQ(second.getSDLWindow(), nullptr);
    EXPECT_EQ(environment.getWindow(), first);
}

TEST_F(GLES2WindowTest, CentresOnItsDisplay) {
    auto *window = new Window(environment);
    window->setDimensions(glm::u32vec2(640, 480));
    ASSERT_EQ(attachQuietly(*window), Graphics::Window::DONE);
    SDL_Rect bounds;
    ASSERT_EQ(SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window->getSDLWindow()), &bounds), 0);
    ASSERT_GE(bounds.w, 640);
    ASSERT_GE(bounds.h, 480);

    EXPECT_EQ(window->center(), Graphics::Window::DONE);
    EXPECT_EQ(window->getPosition(), glm::u32vec2((bounds.w - 640) / 2, (bounds.h - 480) / 2));

    window->setFullScreen(true);
    window->setPosition(glm::u32vec2(3, 4));
    EXPECT_EQ(window->center(), Graphics::Window::CENTER_FULL_SCREEN_OR_NOT_ATTACHED);
    EXPECT_EQ(window->getPosition(), glm::u32vec2(3, 4));
}

// A window wider than its display starts at the display's left edge instead
// of wrapping round to a position some two billion pixels away.
TEST_F(GLES2WindowTest, WindowWiderThanTheDisplayCentresAtTheEdge) {
    SDL_Rect bounds;
    ASSERT_EQ(SDL_GetDisplayBounds(0, &bounds), 0);
    auto *window = new Window(environment);
    window->setDimensions(glm::u32vec2(bounds.w + 100, 100));
    ASSERT_EQ(attachQuietly(*window), Graphics::Window::DONE);
    ASSERT_EQ(window->center(), Graphics::Window::DONE);
    EXPECT_EQ(window->getPosition(), glm::u32vec2(0, (bounds.h - 100) / 2));
}

// The context goes with its window rather than lingering until the process ends.
TEST_F(GLES2WindowTest, EnvironmentDeletesTheWindowWithItsContextAndCameras) {
    {
        Graphics::Environment owner;
        auto *window = new Window(owner);
        ASSERT_EQ(attachQuietly(*window), Graphics::Window::DONE);
        EXPECT_NE(SDL_GL_GetCurrentContext(), nullptr);
        window->attachCamera(*new Graphics::Camera());
    }
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
    EXPECT_EQ(SDL_GL_GetCurrentWindow(), nullptr);
}

// The dummy video driver has no OpenGL, so no window can be made.
class GLES2WindowWithoutGLTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    void TearDown() override {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        unsetenv("SDL_VIDEODRIVER");
    }
};

TEST_F(GLES2WindowWithoutGLTest, AttachFailsAfterTheFallbackWithSDLsError) {
    Graphics::Environment environment;
    Window window(environment);
    Support::OutputCapture output(std::cout);
    EXPECT_EQ(window.attach(), Graphics::Window::ATTACH_NO_SDL_WINDOW);
    EXPECT_EQ(output.text(),
        "Failed to allocate OpenGLES context. Using normal context.\n"
        "SDL_CreateWindow ERROR: " +
            std::string(SDL_GetError()) + "\n");
    EXPECT_EQ(window.getSDLWindow(), nullptr);
    EXPECT_EQ(environment.getWindow(), nullptr);
}

}
