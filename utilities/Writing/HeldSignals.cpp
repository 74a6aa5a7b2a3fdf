#include "HeldSignals.h"

#include "utilities/Writing/EndingSignals.h"

#include <atomic>
#include <cerrno>
#include <mutex>
#include <pthread.h>
#include <sched.h>

namespace Utilities::Writing {

namespace {

// The sections held in the whole process, with ENDING set once it is ending.
constexpr unsigned int ENDING = 1u << 31;
std::atomic<unsigned int> sections{0};
// The first signal that came while a section was held; 0 for none.
std::atomic<int> deferred{0};
// The sections held by this thread, for a child that it forks.
thread_local unsigned int depth = 0;

static_assert(std::atomic<unsigned int>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
    "a signal handler may only use lock-free atomics");

// The signal to end the process by now: the one recorded, once no section
// is held. ENDING is then set, so that none begins. 0 while a section is
// held (its end comes here again) or once the process is ending already.
// A signal recorded just after the last section ended finds no section
// either and comes here on its own.
int takeDeferred() {
    while(deferred.load() != 0) {
        unsigned int none = 0;
        if(!sections.compare_exchange_strong(none, ENDING))
            return 0;
        if(const int signal = deferred.exchange(0); signal != 0)
            return signal;
        sections.store(0);
    }
    return 0;
}

// A forked child has only the thread that forked, with its own sections;
// the signals recorded were the parent's, and end the parent.
void restartInChild() {
    sections.store(depth);
    deferred.store(0);
}

}

HeldSignals::HeldSignals() {
    static std::once_flag registering;
    std::call_once(registering, [] { pthread_atfork(nullptr, nullptr, restartInChild); });
    // The handlers are set before the first section, so that a signal
    // meanwhile is recorded rather than left to its default action.
    EndingSignals::watch();
    for(unsigned int held = sections.load();;) {
        if((held & ENDING) != 0) {
            sched_yield();
            held = sections.load();
        } else if(sections.compare_exchange_weak(held, held + 1)) {
            break;
        }
    }
    depth++;
}

HeldSignals::~HeldSignals() {
    const int reason = errno;
    depth--;
    if(sections.fetch_sub(1) == 1) {
        if(const int signal = takeDeferred(); signal != 0)
            EndingSignals::endBy(signal);
    }
    errno = reason;
}

int HeldSignals::defer(int signal) {
    int none = 0;
    deferred.compare_exchange_strong(none, signal);
    return takeDeferred();
}

void HeldSignals::stopSections() {
    sections.fetch_or(ENDING);
}

}
