#ifndef TESTS_GRAPHICS_GL_CONTEXT_FIXTURE_H
#define TESTS_GRAPHICS_GL_CONTEXT_FIXTURE_H

#include "graphics/Environment.h"
#include "graphics/sdl2/gles2/Window.h"
#include "tests/support/process/OutputCapture.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <GLES2/gl2.h>

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <iostream>
#include <string>

namespace Support {

// Mesa unloads its driver at exit before LeakSanitizer looks; the driver's
// own pointers then vanish with it and its allocations show up as leaks in
// an unknown module. Keeping it mapped avoids that. Call after a context exists.
inline void keepGLDriversLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *) {
            if(std::strstr(info->dlpi_name, "_dri.so") != nullptr || std::strstr(info->dlpi_name, "libgallium") != nullptr)
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

// SDL video with one attached 64 by 64 GLES2 window whose context stays
// current for the whole suite; needs an X display (xvfb-run).
class GLContextFixture : public testing::Test {
protected:
    static constexpr int SIZE = 64;

    // A fatal failure here would only show the suite's tests as skipped, so
    // the outcome is kept and checked in SetUp, where it fails each test.
    static void SetUpTestSuite() { setUpError = openWindow(); }
    // Empty when the window and its context are up, else what went wrong.
    static std::string openWindow() {
        if(SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return std::string("SDL video did not start: ") + SDL_GetError();
        environment = new Graphics::Environment();
        auto *window = new Graphics::SDL2::GLES2::Window(*environment);
        window->setDimensions(glm::u32vec2(SIZE, SIZE));
        int result;
        std::string printed;
        {
            OutputCapture quiet(std::cout);
            result = window->attach();
            printed = quiet.text();
        }
        if(result != Graphics::Window::DONE) {
            delete window;
            return "attach gave " + std::to_string(result) + ": " + SDL_GetError() + "\n" + printed;
        }
        keepGLDriversLoaded();
        return "";
    }
    static void TearDownTestSuite() {
        delete environment;
        environment = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    void SetUp() override {
        ASSERT_EQ(setUpError, "");
        ASSERT_NE(environment, nullptr);
        ASSERT_NE(environment->getWindow(), nullptr);
        // Start each test without errors left by an earlier one.
        while(glGetError() != GL_NO_ERROR) {
        }
    }

    static inline Graphics::Environment *environment = nullptr;
    static inline std::string setUpError;
};

}

#endif // TESTS_GRAPHICS_GL_CONTEXT_FIXTURE_H
