/*
 * Builds keyboard, mouse and quit events and pushes them onto SDL's queue. Each keyboard or mouse
 * event carries the PUSHED marker in its window or device field, and the filter that
 * keepOnlyPushedInput installs keeps only the keyboard and mouse events that carry it. drain pumps
 * what the display already sent and then flushes the whole queue, so it belongs before the pushes,
 * not after them.
 */
#include "SdlEvents.h"

namespace Support {

namespace {

// Marks the test's own input events, in fields the input system never reads.
constexpr Uint32 PUSHED = 0x5A4B7E57;

bool push(SDL_Event &event) {
    // SDL_PushEvent gives 1 when the event was queued, 0 when a filter dropped it and a negative
    // value on error, so only 1 counts as pushed.
    return SDL_PushEvent(&event) == 1;
}

// SDL runs this filter on SDL_PushEvent too, so a pushed keyboard or mouse event without the
// marker would be dropped; quit and any other type pass through the default case.
int onlyPushedInput(void *, SDL_Event *event) {
    switch(event->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return event->key.windowID == PUSHED;
    case SDL_MOUSEMOTION:
        return event->motion.which == PUSHED;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return event->button.which == PUSHED;
    case SDL_MOUSEWHEEL:
        return event->wheel.which == PUSHED;
    default:
        return 1;
    }
}

}

bool SdlEvents::key(const std::string &name, Press press) {
    SDL_Event event{};
    event.type = press == Press::DOWN ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = press == Press::DOWN ? SDL_PRESSED : SDL_RELEASED;
    // An unknown name gives SDLK_UNKNOWN, and the check on the return line then pushes nothing.
    event.key.keysym.sym = SDL_GetKeyFromName(name.c_str());
    // The scancode is derived from the keycode so that a reader of either field sees the same key.
    event.key.keysym.scancode = SDL_GetScancodeFromKey(event.key.keysym.sym);
    event.key.windowID = PUSHED;
    return event.key.keysym.sym != SDLK_UNKNOWN && push(event);
}

bool SdlEvents::button(Uint8 button, Press press) {
    SDL_Event event{};
    event.type = press == Press::DOWN ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.which = PUSHED;
    event.button.button = button;
    event.button.state = press == Press::DOWN ? SDL_PRESSED : SDL_RELEASED;
    return push(event);
}

bool SdlEvents::motion(Sint32 xrel, Sint32 yrel) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.which = PUSHED;
    event.motion.xrel = xrel;
    event.motion.yrel = yrel;
    return push(event);
}

bool SdlEvents::wheel(Sint32 x, Sint32 y) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.which = PUSHED;
    event.wheel.x = x;
    event.wheel.y = y;
    return push(event);
}

bool SdlEvents::quit() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    return push(event);
}

void SdlEvents::keepOnlyPushedInput() {
    SDL_SetEventFilter(onlyPushedInput, nullptr);
}

void SdlEvents::drain() {
    SDL_PumpEvents();
    // Pumping first moves what the display has already sent into the queue, so the flush also
    // removes it instead of leaving it to arrive later.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

}
