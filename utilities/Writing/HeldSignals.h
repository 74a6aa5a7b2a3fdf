#ifndef UTILITIES_WRITING_HELD_SIGNALS_H
#define UTILITIES_WRITING_HELD_SIGNALS_H

namespace Utilities::Writing {

// While one lives, on any thread, the ending signals (EndingSignals) wait,
// on every thread: a signal goes to whichever thread does not block it (a
// helper thread, SDL's), so the hold is a count for the whole process,
// which the handler reads. A handler that comes meanwhile records its
// signal and returns; the last section to end raises it again, and the
// process then ends by it after all (by the first, when several came). So
// a file made meanwhile is listed as pending (PendingNames) before a signal
// can end the process, and a group renamed into place is whole or put back
// before the pending files are removed. Sections nest, and may overlap
// between threads; one that begins while the process is ending by a signal
// waits for that end. A crash does not wait.
class HeldSignals {
public:
    HeldSignals();
    ~HeldSignals();
    HeldSignals(const HeldSignals &) = delete;
    HeldSignals &operator=(const HeldSignals &) = delete;

    // For the handler of an ending signal: 0 when signal is recorded for
    // the last section to end; else the signal to end the process by at
    // once, no section being held (and none can begin any more).
    // Async-signal-safe.
    static int defer(int signal);
    // For a crash, which ends the process at once: no section can begin any
    // more (those held go on until the end). Async-signal-safe.
    static void stopSections();
};

}

#endif // UTILITIES_WRITING_HELD_SIGNALS_H
