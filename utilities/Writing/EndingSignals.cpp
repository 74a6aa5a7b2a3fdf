#include "EndingSignals.h"

#include "utilities/Writing/HeldSignals.h"
#include "utilities/Writing/PendingNames.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace Utilities::Writing {

namespace {

enum Kind {
    // Waits for the held sections.
    HELD,
    // Cannot wait.
    CRASH
};

struct EndingSignal {
    int number;
    Kind kind;
};

// Beside these, the real-time signals, whose numbers are known only at run
// time (the C library keeps the first few for itself); each is held.
constexpr EndingSignal FIXED_SIGNALS[] = {{SIGHUP, HELD}, {SIGINT, HELD}, {SIGQUIT, HELD}, {SIGILL, CRASH}, {SIGTRAP, CRASH},
    {SIGABRT, CRASH}, {SIGBUS, CRASH}, {SIGFPE, CRASH}, {SIGUSR1, HELD}, {SIGSEGV, CRASH}, {SIGUSR2, HELD}, {SIGPIPE, HELD},
    {SIGALRM, HELD}, {SIGTERM, HELD}, {SIGSTKFLT, HELD}, {SIGXCPU, HELD}, {SIGXFSZ, HELD}, {SIGVTALRM, HELD}, {SIGPROF, HELD},
    {SIGIO, HELD}, {SIGPWR, HELD}, {SIGSYS, CRASH}};

// Calls visit(number, kind) for every ending signal.
template <typename Visit>
void forEachEndingSignal(Visit visit) {
    for(const EndingSignal &signal : FIXED_SIGNALS)
        visit(signal.number, signal.kind);
    for(int number = SIGRTMIN; number <= SIGRTMAX; number++)
        visit(number, HELD);
}

// The signal at its default action, no longer blocked on this thread,
// raised: the process ends as the signal ends it. Should the system still
// return, the process must not go on with its files removed.
[[noreturn]] void endByDefault(int signal) {
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

// On whichever thread the system gives it to: recorded while a section is
// held, else the files go and the process ends (by the first signal
// recorded, which may have come before this one).
void onHeldSignal(int signal) {
    const int reason = errno;
    if(const int ending = HeldSignals::defer(signal); ending != 0)
        EndingSignals::endBy(ending);
    errno = reason;
}

// No section may begin any more, and the files that hold only new bytes go.
void onCrash(int signal) {
    HeldSignals::stopSections();
    PendingNames::removeListed(PendingNames::NEW_FILES_ONLY);
    endByDefault(signal);
}

bool hasHandler(const struct sigaction &action, void (*handler)(int)) {
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == handler;
}

// Another ending signal does not run its handler in the middle of a held
// one's (a crash may: it does not wait for it); nothing runs in the middle
// of a crash's. A crash runs on the alternate stack where the thread has
// one, as after a stack overflow.
struct sigaction handlerFor(Kind kind) {
    struct sigaction handler = {};
    sigemptyset(&handler.sa_mask);
    forEachEndingSignal([&](int other, Kind otherKind) {
        if(kind == CRASH || otherKind == HELD)
            sigaddset(&handler.sa_mask, other);
    });
    handler.sa_handler = kind == CRASH ? onCrash : onHeldSignal;
    handler.sa_flags = kind == CRASH ? SA_ONSTACK : SA_RESTART;
    return handler;
}

// Only a signal at its default action gets a handler; one ignored, or
// handled by anyone (this handler included), keeps what it has.
int installHandlers() {
    const struct sigaction held = handlerFor(HELD), crash = handlerFor(CRASH);
    int failure = 0;
    forEachEndingSignal([&](int signal, Kind kind) {
        struct sigaction earlier = {};
        if(failure != 0 || ::sigaction(signal, nullptr, &earlier) != 0) {
            failure = failure != 0 ? failure : errno;
            return;
        }
        if((earlier.sa_flags & SA_SIGINFO) != 0 || earlier.sa_handler != SIG_DFL)
            return;
        if(::sigaction(signal, kind == CRASH ? &crash : &held, nullptr) != 0)
            failure = errno;
    });
    return failure;
}

enum Judging : int {
    NOT_JUDGED,
    JUDGING,
    JUDGED
};

std::atomic<int> judging{NOT_JUDGED};
int installFailure = 0;

// A forked child has only the thread that forked: what another thread was
// judging is judged again, and the child's own signals with it.
void judgeAgainInChild() {
    judging.store(NOT_JUDGED);
}

}

int EndingSignals::watch() {
    if(judging.load(std::memory_order_acquire) == JUDGED)
        return installFailure;
    static std::once_flag registering;
    std::call_once(registering, [] { pthread_atfork(nullptr, nullptr, judgeAgainInChild); });
    int state = NOT_JUDGED;
    if(judging.compare_exchange_strong(state, JUDGING, std::memory_order_acquire)) {
        installFailure = installHandlers();
        judging.store(JUDGED, std::memory_order_release);
        return installFailure;
    }
    // Another thread is judging; it takes a few system calls.
    while(judging.load(std::memory_order_acquire) != JUDGED)
        sched_yield();
    return installFailure;
}

bool EndingSignals::isWatched(int signal) {
    struct sigaction action = {};
    return ::sigaction(signal, nullptr, &action) == 0 && (hasHandler(action, onHeldSignal) || hasHandler(action, onCrash));
}

void EndingSignals::endBy(int signal) {
    PendingNames::removeListed(PendingNames::EVERY_FILE);
    endByDefault(signal);
}

}
