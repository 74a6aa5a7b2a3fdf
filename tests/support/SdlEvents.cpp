/*
 * Builds synthetic SDL events (a key by its name, a mouse button, relative motion, the wheel,
 * quit) and puts them on SDL's own queue, so the code under test reads them as real input. Each
 * call reports whether the event was queued. drain empties the queue.
 */
#include "SdlEvents.h"

namespace Support {

namespace {

bool push(SDL_Event &event) {
    // SDL_PushEvent returns 1 when queued, 0 when a filter dropped the event and a negative value
    // on error, so only 1 counts as success.
    return SDL_PushEvent(&event) == 1;
}

}

bool SdlEvents::key(const std::string &name, Press press) {
    SDL_Event event{};
    event.type = press == Press::DOWN ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = press == Press::DOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = SDL_GetKeyFromName(name.c_str());
    event.key.keysym.scancode = SDL_GetScancodeFromKey(event.key.keysym.sym);
    // A name SDL does not know gives SDLK_UNKNOWN, and then nothing is pushed because of the
    // short-circuit.
    return event.key.keysym.sym != SDLK_UNKNOWN && push(event);
}

bool SdlEvents::button(Uint8 button, Press press) {
    SDL_Event event{};
    event.type = press == Press::DOWN ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = button;
    event.button.state = press == Press::DOWN ? SDL_PRESSED : SDL_RELEASED;
    return push(event);
}

bool SdlEvents::motion(Sint32 xrel, Sint32 yrel) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.xrel = xrel;
    event.motion.yrel = yrel;
    return push(event);
}

bool SdlEvents::wheel(Sint32 x, Sint32 y) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.x = x;
    event.wheel.y = y;
    return push(event);
}

bool SdlEvents::quit() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    return push(event);
}

void SdlEvents::drain() {
    // Pumping first moves pending system events into the queue, so the flush discards those too.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

}
