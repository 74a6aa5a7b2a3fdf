#ifndef UTILITIES_WRITING_ENDING_SIGNALS_H
#define UTILITIES_WRITING_ENDING_SIGNALS_H

namespace Utilities::Writing {

// The signals whose default action ends the process: SIGHUP, SIGINT,
// SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV,
// SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ,
// SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSYS and the real-time signals
// (SIGKILL and SIGSTOP take no handler). Each one that is at its default
// action when the first write begins gets a handler that removes the
// pending temporary files (PendingNames) and then ends the process by that
// very signal, at its default action: the shell sees 128 + N, and a core
// dump comes where the signal makes one and the system enables it. A signal
// that is ignored stays ignored, and one that the program handles itself
// (SDL turns SIGINT and SIGTERM into a quit event; a sanitizer takes
// SIGSEGV) is left to it: the process goes on, and each write removes its
// own files as it ends.
//  - Most wait while a section of any thread holds them (HeldSignals), so
//    that a file made is listed before it can be lost and a group renamed
//    into place ends whole or put back; the last section to end raises the
//    signal again.
//  - A crash cannot wait: SIGSEGV, SIGBUS, SIGILL, SIGFPE (a fault of the
//    instruction the thread runs, which would only come again), SIGABRT
//    (abort, which ends the process once the handler returns), SIGTRAP (a
//    breakpoint left in the code) and SIGSYS (a system call the system
//    forbids). The files that hold only new bytes go at once; an earlier
//    file of the user swapped aside (PendingNames::markEarlierFile) stays
//    under its temporary name.
class EndingSignals {
public:
    // Sets the handlers up by what each signal does then, once in each
    // process: a child forked meanwhile judges its own signals again at its
    // first write. 0, or the error number of a handler that could not be set.
    static int watch();
    // True when signal has the handler that watch sets.
    static bool isWatched(int signal);
    // Removes every pending file of this process and ends it by signal, for
    // the end of the last held section that signal waited for.
    // Async-signal-safe.
    [[noreturn]] static void endBy(int signal);
};

}

#endif // UTILITIES_WRITING_ENDING_SIGNALS_H
