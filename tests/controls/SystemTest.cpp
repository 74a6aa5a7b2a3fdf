/*
 * Tests how Controls::System turns queued SDL events into input states. Helpers push synthetic
 * key, mouse and window events into SDL's queue, which advanceTime or pollBindingPrompt then
 * drains. advanceTime gives a key or button to the first input whose template matches it, sets the
 * changed flags of that input and its set, and clears every flag on the next poll while keeping
 * states; mouse events reach only a cursor set. pollBindingPrompt binds the next released key not
 * already in use to the prompted input, and reports whether the window must be drawn again.
 */
#include "controls/System.h"

#include "tests/controls/SystemFixture.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

using Controls::CursorInputSet;
using Controls::StandardInputSet;
using Controls::System;

namespace {

using SystemTest = Support::SystemFixture;

// Whether no input of any set of the system is marked changed.
bool nothingChanged(const System &system) {
    // Checks the set-level flag and each input's flag of every standard set, walking inputs until
    // getInput returns null, then the cursor set by its fixed INPUT_COUNT.
    for(std::size_t set = 0; set < system.amountOfInputSets(); set++) {
        if(system.getInputSet(set)->isChanged())
            return false;
        for(unsigned int index = 0; const Controls::Input *input = system.getInputSet(set)->getInput(index); index++) {
            if(input->getInternalData().changed)
                return false;
        }
    }
    // A system with no cursor set has nothing to report there.
    const CursorInputSet *cursor = system.getCursorInputSet();
    if(cursor == nullptr)
        return true;
    if(cursor->isChanged())
        return false;
    for(unsigned int index = 0; index < CursorInputSet::INPUT_COUNT; index++) {
        if(cursor->getInput(index)->getInternalData().changed)
            return false;
    }
    return true;
}

// The mouse set bound as the map viewer binds it.
std::unique_ptr<CursorInputSet> makeBoundCursor() {
    // SDL numbers mouse buttons from 1, so button n goes to input n - 1, giving the first three
    // inputs buttons 1 to 3.
    auto cursor = std::make_unique<CursorInputSet>("The Cursor");
    for(Uint8 button = 1; button <= 3; button++) {
        SDL_Event &binding = cursor->getInput(button - 1u)->getInternalData().eventTemplate;
        binding.type = SDL_MOUSEBUTTONDOWN;
        binding.button.button = button;
    }
    // Axis 0 is x and axis 1 is y; MOTION_X + axis and WHEEL_X + axis rely on each Y input
    // directly following its X input.
    for(unsigned int axis = 0; axis < 2; axis++) {
        cursor->getInput(CursorInputSet::MOTION_X + axis)->getInternalData().eventTemplate.type = SDL_MOUSEMOTION;
        cursor->getInput(CursorInputSet::MOTION_X + axis)->getInternalData().axis = axis;
        cursor->getInput(CursorInputSet::WHEEL_X + axis)->getInternalData().eventTemplate.type = SDL_MOUSEWHEEL;
        cursor->getInput(CursorInputSet::WHEEL_X + axis)->getInternalData().axis = axis;
    }
    return cursor;
}

void pushMotion(Sint32 xrel, Sint32 yrel) {
    // Value-initialising zeroes every field not set below, as the fixture's memset does.
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.xrel = xrel;
    event.motion.yrel = yrel;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

void pushWheel(Sint32 x, Sint32 y) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.x = x;
    event.wheel.y = y;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

// Returned rather than pushed, so the prompt cases can build whole queues before pushing them.
SDL_Event windowEvent(SDL_WindowEventID id) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = id;
    return event;
}

SDL_Event keyUp(SDL_Keycode key) {
    SDL_Event event{};
    event.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    return event;
}

SDL_Event ofType(Uint32 type) {
    SDL_Event event{};
    event.type = type;
    return event;
}

void pushButton(Uint32 type, Uint8 button) {
    SDL_Event event{};
    event.type = type;
    event.button.button = button;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

// After deletion, getSingleton makes a new system with no sets, no cursor set and no quit, and
// making it starts SDL's game controller subsystem.
TEST_F(SystemTest, SingletonIsKeptUntilDeleted) {
    EXPECT_EQ(System::getSingleton(), system);
    delete system;
    system = System::getSingleton();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->amountOfInputSets(), 0u);
    EXPECT_EQ(system->getCursorInputSet(), nullptr);
    EXPECT_FALSE(system->isQuit());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), static_cast<Uint32>(SDL_INIT_GAMECONTROLLER));
}

// A press sets state 1 and marks the input and its set changed; DOWN, bound to nothing, is
// untouched.
TEST_F(SystemTest, KeyPressAndReleaseSetTheBoundInput) {
    bindKey(*player->getInput("UP"), SDLK_w);
    pushKey(SDL_KEYDOWN, SDLK_w);
    system->advanceTime(0.0f);
    EXPECT_TRUE(player->isChanged());
    EXPECT_TRUE(dataOf("UP").changed);
    EXPECT_EQ(dataOf("UP").state, 1.0f);
    EXPECT_FALSE(dataOf("DOWN").changed);

    // A poll without events clears the flags and keeps the state.
    system->advanceTime(0.0f);
    EXPECT_TRUE(nothingChanged(*system));
    EXPECT_EQ(dataOf("UP").state, 1.0f);

    // The release sets the state back to 0 and marks the input changed again.
    pushKey(SDL_KEYUP, SDLK_w);
    system->advanceTime(0.0f);
    EXPECT_TRUE(dataOf("UP").changed);
    EXPECT_EQ(dataOf("UP").state, 0.0f);
}

// An unbound key, and key code 0 that unbound templates hold, must both pass by without touching
// any input.
TEST_F(SystemTest, KeysThatNoInputHoldsChangeNothing) {
    bindKey(*player->getInput("UP"), SDLK_w);
    pushKey(SDL_KEYDOWN, SDLK_w);
    system->advanceTime(0.0f);
    pushKey(SDL_KEYUP, SDLK_q);
    // Key code 0 is what every unbound template holds.
    pushKey(SDL_KEYDOWN, SDLK_UNKNOWN);
    system->advanceTime(0.0f);
    EXPECT_TRUE(nothingChanged(*system));
    EXPECT_EQ(dataOf("UP").state, 1.0f);
    EXPECT_EQ(dataOf("TOGGLE_COMMAND_LINE").state, 0.0f);
    EXPECT_EQ(dataOf("DOWN").state, 0.0f);
}

// The same key is held by JUMP and MAP of "Player 1" and by UP of "Player 2": only JUMP sees it,
// so the search stops at the first match, and later inputs and later sets are not reached.
TEST_F(SystemTest, KeyHeldByTwoInputsReachesOnlyTheFirst) {
    system->addInputSet(std::make_unique<StandardInputSet>("Player 2"));
    Controls::InputSet *second = system->getInputSet(1);
    bindKey(*second->getInput("UP"), SDLK_SPACE);
    bindKey(*player->getInput("JUMP"), SDLK_SPACE);
    bindKey(*player->getInput("MAP"), SDLK_SPACE);
    pushKey(SDL_KEYDOWN, SDLK_SPACE);
    system->advanceTime(0.0f);
    EXPECT_EQ(dataOf("JUMP").state, 1.0f);
    EXPECT_EQ(dataOf("MAP").state, 0.0f);
    EXPECT_FALSE(dataOf("MAP").changed);
    EXPECT_FALSE(second->isChanged());
    EXPECT_EQ(second->getInput("UP")->getInternalData().state, 0.0f);
}

// The relative motion and wheel steps become the axis states as they are: 3 and -2 for motion, -1
// and 4 for the wheel. The next poll clears the flags but keeps those values.
TEST_F(SystemTest, MouseMotionAndWheelSetTheAxes) {
    ASSERT_TRUE(system->setCursorInputSet(makeBoundCursor()));
    const CursorInputSet &cursor = *system->getCursorInputSet();
    auto state = [&](unsigned int index) { return cursor.getInput(index)->getInternalData().state; };
    pushMotion(3, -2);
    pushWheel(-1, 4);
    system->advanceTime(0.0f);
    EXPECT_TRUE(cursor.isChanged());
    for(unsigned int index :
        {CursorInputSet::MOTION_X, CursorInputSet::MOTION_Y, CursorInputSet::WHEEL_X, CursorInputSet::WHEEL_Y})
        EXPECT_TRUE(cursor.getInput(index)->getInternalData().changed) << index;
    EXPECT_FALSE(cursor.getInput(CursorInputSet::LEFT_BUTTON)->getInternalData().changed);
    EXPECT_EQ(state(CursorInputSet::MOTION_X), 3.0f);
    EXPECT_EQ(state(CursorInputSet::MOTION_Y), -2.0f);
    EXPECT_EQ(state(CursorInputSet::WHEEL_X), -1.0f);
    EXPECT_EQ(state(CursorInputSet::WHEEL_Y), 4.0f);
    EXPECT_FALSE(player->isChanged());

    system->advanceTime(0.0f);
    EXPECT_TRUE(nothingChanged(*system));
    EXPECT_EQ(state(CursorInputSet::MOTION_X), 3.0f);
    EXPECT_EQ(state(CursorInputSet::MOTION_Y), -2.0f);
}

TEST_F(SystemTest, MouseButtonsReachTheFirstInputOfTheirNumber) {
    std::unique_ptr<CursorInputSet> bound = makeBoundCursor();
    // Button 3 also on the middle input: only the middle one may see it.
    bound->getInput(CursorInputSet::MIDDLE_BUTTON)->getInternalData().eventTemplate.button.button = 3;
    ASSERT_TRUE(system->setCursorInputSet(std::move(bound)));
    const CursorInputSet &cursor = *system->getCursorInputSet();
    auto data = [&](unsigned int index) -> const Controls::InputInternalData & {
        return cursor.getInput(index)->getInternalData();
    };

    pushButton(SDL_MOUSEBUTTONDOWN, 3);
    pushButton(SDL_MOUSEBUTTONDOWN, 1);
    system->advanceTime(0.0f);
    EXPECT_EQ(data(CursorInputSet::LEFT_BUTTON).state, 1.0f);
    EXPECT_EQ(data(CursorInputSet::MIDDLE_BUTTON).state, 1.0f);
    EXPECT_FALSE(data(CursorInputSet::RIGHT_BUTTON).changed);
    EXPECT_EQ(data(CursorInputSet::RIGHT_BUTTON).state, 0.0f);

    // Button 1's release touches only LEFT; button 7, held by no input, changes nothing, and
    // MIDDLE keeps its state of 1.
    pushButton(SDL_MOUSEBUTTONUP, 1);
    pushButton(SDL_MOUSEBUTTONDOWN, 7);
    system->advanceTime(0.0f);
    EXPECT_TRUE(data(CursorInputSet::LEFT_BUTTON).changed);
    EXPECT_EQ(data(CursorInputSet::LEFT_BUTTON).state, 0.0f);
    EXPECT_FALSE(data(CursorInputSet::MIDDLE_BUTTON).changed);
    EXPECT_EQ(data(CursorInputSet::MIDDLE_BUTTON).state, 1.0f);
}

// With no cursor set, motion, buttons and wheel steps are dropped.
TEST_F(SystemTest, WithoutCursorSetMouseEventsChangeNothing) {
    pushMotion(5, 5);
    pushButton(SDL_MOUSEBUTTONDOWN, 1);
    pushWheel(0, 1);
    system->advanceTime(0.0f);
    EXPECT_TRUE(nothingChanged(*system));
}

// A second cursor set, and a null one, are both refused with false and leave the first in place; a
// null standard set is not added at all.
TEST_F(SystemTest, CursorSetIsStoredOnce) {
    ASSERT_TRUE(system->setCursorInputSet(makeBoundCursor()));
    const CursorInputSet *first = system->getCursorInputSet();
    EXPECT_FALSE(system->setCursorInputSet(std::make_unique<CursorInputSet>("Another")));
    EXPECT_FALSE(system->setCursorInputSet(nullptr));
    EXPECT_EQ(system->getCursorInputSet(), first);
    system->addInputSet(nullptr);
    EXPECT_EQ(system->amountOfInputSets(), 1u);
    EXPECT_EQ(system->getInputSet(1), nullptr);
}

// Once a quit event is seen, isQuit stays true over later polls with no events.
TEST_F(SystemTest, QuitEventSetsTheFlagForGood) {
    system->advanceTime(0.0f);
    EXPECT_FALSE(system->isQuit());
    pushType(SDL_QUIT);
    system->advanceTime(0.0f);
    EXPECT_TRUE(system->isQuit());
    system->advanceTime(0.0f);
    EXPECT_TRUE(system->isQuit());
}

// A key press alone does not bind; the prompt keeps waiting, and the input stays unbound, until
// the key is released.
TEST_F(SystemTest, PromptBindsAKeyWhenItIsReleased) {
    Controls::Input &up = *player->getInput("UP");
    pushKey(SDL_KEYDOWN, SDLK_w);
    EXPECT_EQ(system->pollBindingPrompt(up), System::PROMPT_WAITING);
    EXPECT_EQ(bindingOf("UP").type, 0x8000u);
    EXPECT_EQ(system->pollBindingPrompt(up), System::PROMPT_WAITING);

    pushKey(SDL_KEYUP, SDLK_w);
    EXPECT_EQ(system->pollBindingPrompt(up), System::PROMPT_BOUND);
    EXPECT_EQ(bindingOf("UP").type, static_cast<Uint32>(SDL_KEYUP));
    EXPECT_EQ(bindingOf("UP").key.keysym.sym, SDLK_w);
    EXPECT_EQ(bindingOf("UP").key.keysym.scancode, SDL_SCANCODE_W);
}

// A key already held by UP is refused for DOWN, but the pass still delivers it to UP, which is
// marked changed with state 0.
TEST_F(SystemTest, PromptRefusesAKeyInUse) {
    bindKey(*player->getInput("UP"), SDLK_w);
    Controls::Input &down = *player->getInput("DOWN");
    pushKey(SDL_KEYUP, SDLK_w);
    EXPECT_EQ(system->pollBindingPrompt(down), System::PROMPT_WAITING);
    EXPECT_EQ(bindingOf("DOWN").type, 0x8000u);
    EXPECT_TRUE(dataOf("UP").changed);
    EXPECT_TRUE(player->isChanged());
    EXPECT_EQ(dataOf("UP").state, 0.0f);

    // A key SDL cannot name matches the unbound inputs and is refused too.
    pushKey(SDL_KEYUP, SDLK_UNKNOWN);
    EXPECT_EQ(system->pollBindingPrompt(down), System::PROMPT_WAITING);
    // The second pass cleared UP's flag, so prompt passes also reset the changed flags, as
    // advanceTime does.
    EXPECT_FALSE(dataOf("UP").changed);
    EXPECT_EQ(bindingOf("DOWN").type, 0x8000u);
}

// One pass takes the queued events up to the one that binds, whatever came
// before it, and leaves the rest to the next input's pass.
TEST_F(SystemTest, PromptTakesTheQueueUpToTheKeyThatBinds) {
    bindKey(*player->getInput("UP"), SDLK_x);
    for(int i = 0; i < 100; i++)
        pushType(SDL_MOUSEMOTION);
    pushKey(SDL_KEYDOWN, SDLK_w);
    pushKey(SDL_KEYUP, SDLK_x);
    pushKey(SDL_KEYUP, SDLK_w);
    pushKey(SDL_KEYUP, SDLK_y);

    // The first pass takes the 100 motions, w pressed, x released (refused and delivered to UP)
    // and w released, which binds DOWN. y's release is left in the queue for LEFT, and RIGHT then
    // finds nothing.
    EXPECT_EQ(system->pollBindingPrompt(*player->getInput("DOWN")), System::PROMPT_BOUND);
    EXPECT_EQ(bindingOf("DOWN").key.keysym.sym, SDLK_w);
    EXPECT_TRUE(dataOf("UP").changed) << "the key in use was refused in the same pass";
    EXPECT_EQ(system->pollBindingPrompt(*player->getInput("LEFT")), System::PROMPT_BOUND);
    EXPECT_EQ(bindingOf("LEFT").key.keysym.sym, SDLK_y);
    EXPECT_EQ(system->pollBindingPrompt(*player->getInput("RIGHT")), System::PROMPT_WAITING);
}

// A close ends the pass at once: what was queued after it is left.
TEST_F(SystemTest, PromptStopsAtQuit) {
    Controls::Input &up = *player->getInput("UP");
    pushType(SDL_MOUSEMOTION);
    pushType(SDL_QUIT);
    pushKey(SDL_KEYUP, SDLK_w);
    // The pass ends at the quit and sets isQuit; the w release behind it stays queued, so the next
    // pass binds it.
    EXPECT_EQ(system->pollBindingPrompt(up), System::PROMPT_WAITING);
    EXPECT_TRUE(system->isQuit());
    EXPECT_EQ(bindingOf("UP").type, 0x8000u);
    EXPECT_EQ(system->pollBindingPrompt(up), System::PROMPT_BOUND);
}

// A pass tells the prompts to draw the window again when it took an event
// after which the window's picture is lost or out of shape, wherever that
// event stood in the queue; a key that binds or a close tells more.
TEST_F(SystemTest, PromptTellsWhenTheWindowIsToBeDrawnAgain) {
    // One case: the events to queue and the result pollBindingPrompt must give for them.
    struct Case {
        const char *name;
        std::vector<SDL_Event> queue;
        int result;
    };
    const Case cases[] = {
        {"nothing queued", {}, System::PROMPT_WAITING},
        {"exposed", {windowEvent(SDL_WINDOWEVENT_EXPOSED)}, System::PROMPT_SHOW_AGAIN},
        {"shown", {windowEvent(SDL_WINDOWEVENT_SHOWN)}, System::PROMPT_SHOW_AGAIN},
        {"resized", {windowEvent(SDL_WINDOWEVENT_RESIZED)}, System::PROMPT_SHOW_AGAIN},
        {"size changed", {windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED)}, System::PROMPT_SHOW_AGAIN},
        {"restored", {windowEvent(SDL_WINDOWEVENT_RESTORED)}, System::PROMPT_SHOW_AGAIN},
        {"exposed, then motion and a refused key", {windowEvent(SDL_WINDOWEVENT_EXPOSED), ofType(SDL_MOUSEMOTION), keyUp(SDLK_x)},
            System::PROMPT_SHOW_AGAIN},
        {"window events that leave the picture as it is",
            {windowEvent(SDL_WINDOWEVENT_MOVED), windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED),
                windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), windowEvent(SDL_WINDOWEVENT_ENTER), windowEvent(SDL_WINDOWEVENT_LEAVE),
                windowEvent(SDL_WINDOWEVENT_HIDDEN), windowEvent(SDL_WINDOWEVENT_MINIMIZED)},
            System::PROMPT_WAITING},
        {"motion, a wheel step, a key pressed and a refused key",
            {ofType(SDL_MOUSEMOTION), ofType(SDL_MOUSEWHEEL), ofType(SDL_KEYDOWN), keyUp(SDLK_x)}, System::PROMPT_WAITING},
        {"exposed, then a key that binds", {windowEvent(SDL_WINDOWEVENT_EXPOSED), keyUp(SDLK_y)}, System::PROMPT_BOUND},
        // Last: the close is for good.
        {"exposed, then the window closed", {windowEvent(SDL_WINDOWEVENT_EXPOSED), ofType(SDL_QUIT)}, System::PROMPT_WAITING},
    };
    bindKey(*player->getInput("UP"), SDLK_x);
    // Starts at DOWN, since UP holds x; each case moves to the next input in index order, so the
    // set must have an input for every case from DOWN onward.
    unsigned prompted = StandardInputSet::DOWN;
    for(const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // A pass that binds leaves the mark SDL puts at the end of the events
        // of one poll; the next pass stops there and takes what came after
        // it in a pass of its own. Each case starts from an empty queue.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        for(SDL_Event event : test.queue)
            ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        // Each case prompts an input of its own, as a bound one is done with.
        EXPECT_EQ(system->pollBindingPrompt(*player->getInput(prompted++)), test.result);
        SDL_Event left;
        // Peeking one event without removing it returns the count that matched, so 0 means the
        // pass took every pushed event.
        EXPECT_EQ(SDL_PeepEvents(&left, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 0) << "the pass left events";
    }
    // The last case's quit stays set after the loop.
    EXPECT_TRUE(system->isQuit());
}

}
