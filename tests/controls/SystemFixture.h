#ifndef TESTS_CONTROLS_SYSTEM_FIXTURE_H
#define TESTS_CONTROLS_SYSTEM_FIXTURE_H

#include "controls/StandardInputSet.h"
#include "controls/System.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace Support {

// SDL running headless with an input system that holds one keyboard set,
// "Player 1"; the system is deleted after each test.
class SystemFixture : public testing::Test {
protected:
    // A fatal failure here would only show the suite's tests as skipped, so
    // the outcome is checked in SetUp, where it fails each test.
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        sdlStarted = SDL_Init(SDL_INIT_VIDEO) == 0;
        if(!sdlStarted)
            sdlError = SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_Quit(); }

    void SetUp() override {
        ASSERT_TRUE(sdlStarted) << sdlError;
        system = Controls::System::getSingleton();
        ASSERT_NE(system, nullptr) << SDL_GetError();
        system->addInputSet(std::make_unique<Controls::StandardInputSet>("Player 1"));
        player = system->getInputSet(0);
        // Start from an empty queue; subsystems may announce devices.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override { delete system; }

    // The template of input name of "Player 1".
    SDL_Event &bindingOf(const char *name) { return player->getInput(name)->getInternalData().eventTemplate; }
    const Controls::InputInternalData &dataOf(const char *name) { return player->getInput(name)->getInternalData(); }

    static void bindKey(Controls::Input &input, SDL_Keycode key) {
        SDL_Event &binding = input.getInternalData().eventTemplate;
        binding.type = SDL_KEYUP;
        binding.key.keysym.sym = key;
        binding.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    }
    static void pushKey(Uint32 type, SDL_Keycode key) {
        SDL_Event event;
        std::memset(&event, 0, sizeof(event));
        event.type = type;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key;
        event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    static void pushType(Uint32 type) {
        SDL_Event event;
        std::memset(&event, 0, sizeof(event));
        event.type = type;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    Controls::System *system = nullptr;
    Controls::InputSet *player = nullptr;
    static inline bool sdlStarted = false;
    static inline std::string sdlError;
};

}

#endif // TESTS_CONTROLS_SYSTEM_FIXTURE_H
