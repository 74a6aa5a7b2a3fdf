/*
 * Builds the viewers' input system from the controls singleton. It adds a keyboard set and, for a
 * viewer that reads the mouse, a cursor set whose inputs bindCursor ties to SDL mouse events. Each
 * input's event template and axis say which SDL event drives it, so binding writes into the set's
 * own input data in place.
 */
#include "apps/common/ViewerControls.h"

#include "controls/CursorInputSet.h"
#include "controls/StandardInputSet.h"
#include "controls/System.h"

#include <SDL.h>

#include <string>

namespace Apps::Common {

namespace {

const std::string KEYBOARD_SET_NAME = "Player 1";
const std::string CURSOR_SET_NAME = "The Cursor";

// The mouse set's bindings are fixed: the three buttons, then the wheel and
// the motion axes.
void bindCursor(Controls::CursorInputSet &cursor) {
    using Controls::CursorInputSet;
    // The index + 1 mapping gives SDL's button number only while these three indices stay 0, 1 and
    // 2, in this order.
    const unsigned int buttons[] = {CursorInputSet::LEFT_BUTTON, CursorInputSet::MIDDLE_BUTTON, CursorInputSet::RIGHT_BUTTON};
    for(unsigned int index : buttons) {
        SDL_Event &bound = cursor.getInput(index)->getInternalData().eventTemplate;
        bound.type = SDL_MOUSEBUTTONDOWN;
        // SDL numbers the left, middle and right buttons 1, 2 and 3.
        bound.button.button = static_cast<Uint8>(index + 1);
    }
    const struct {
        unsigned int index;
        Uint32 type;
        // 0 picks the x part of an event and 1 its y part.
        int32_t axis;
    } axes[] = {
        {CursorInputSet::WHEEL_X, SDL_MOUSEWHEEL, 0},
        {CursorInputSet::WHEEL_Y, SDL_MOUSEWHEEL, 1},
        {CursorInputSet::MOTION_X, SDL_MOUSEMOTION, 0},
        {CursorInputSet::MOTION_Y, SDL_MOUSEMOTION, 1},
    };
    for(const auto &axis : axes) {
        Controls::InputInternalData &data = cursor.getInput(axis.index)->getInternalData();
        data.eventTemplate.type = axis.type;
        data.axis = axis.axis;
    }
}

}

std::unique_ptr<Controls::System> ViewerControls::start(Cursor cursor) {
    std::unique_ptr<Controls::System> system(Controls::System::getSingleton());
    if(system == nullptr)
        return nullptr;
    system->addInputSet(std::make_unique<Controls::StandardInputSet>(KEYBOARD_SET_NAME));
    // A cursor set that is already present is kept with its bindings, but the keyboard set is
    // added on every call.
    if(cursor == Cursor::MOUSE && system->getCursorInputSet() == nullptr) {
        system->setCursorInputSet(std::make_unique<Controls::CursorInputSet>(CURSOR_SET_NAME));
        bindCursor(*system->getCursorInputSet());
    }
    return system;
}

}
