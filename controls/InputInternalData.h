#ifndef CONTROLS_INPUT_INTERNAL_DATA_H
#define CONTROLS_INPUT_INTERNAL_DATA_H

#include <SDL.h>

#include <cstdint>

namespace Controls {

// The binding and the latest value of one input. The input system writes the
// value while it polls; the key-binding file and the key prompts write the
// binding.
struct InputInternalData {
    // The event type of a template that binds to nothing.
    static constexpr Uint32 UNBOUND = SDL_USEREVENT;

    // Unbound, unchanged, state 0 and belonging to no set yet.
    InputInternalData();

    // The changed flag of the set that holds the input; not owned, shared by
    // every input of that set.
    bool *setChanged;
    // True when an event for this input arrived during the latest poll.
    bool changed;
    // 1 or 0 for keys and buttons (pressed or not), the amount for an axis.
    float state;
    // What the input answers to: SDL_KEYUP with the key in keysym,
    // SDL_MOUSEBUTTONDOWN with the button, SDL_MOUSEMOTION or SDL_MOUSEWHEEL
    // for an axis, or UNBOUND.
    SDL_Event eventTemplate;
    // 0 for an x axis, 1 for a y axis; used by the motion and wheel inputs.
    int32_t axis;
};

}

#endif // CONTROLS_INPUT_INTERNAL_DATA_H
