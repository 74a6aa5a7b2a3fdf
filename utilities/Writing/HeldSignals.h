#ifndef UTILITIES_WRITING_HELD_SIGNALS_H
#define UTILITIES_WRITING_HELD_SIGNALS_H

#include <csignal>

namespace Utilities::Writing {

// While it lives, SIGINT, SIGTERM and SIGHUP wait: a file made meanwhile is
// on the list of pending names (PendingNames) before any of them can end
// the process, so that no file is made and left unlisted. They come when
// it goes.
class HeldSignals {
public:
    HeldSignals();
    ~HeldSignals();
    HeldSignals(const HeldSignals &) = delete;
    HeldSignals &operator=(const HeldSignals &) = delete;

private:
    sigset_t earlier;
    bool held = false;
};

}

#endif // UTILITIES_WRITING_HELD_SIGNALS_H
