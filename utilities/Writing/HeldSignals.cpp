#include "HeldSignals.h"

#include <cerrno>
#include <initializer_list>
#include <pthread.h>

namespace Utilities::Writing {

namespace {

sigset_t endingSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for(const int ending : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&signals, ending);
    return signals;
}

}

HeldSignals::HeldSignals() {
    static const sigset_t ENDING = endingSignals();
    held = pthread_sigmask(SIG_BLOCK, &ENDING, &earlier) == 0;
}

HeldSignals::~HeldSignals() {
    if(!held)
        return;
    const int reason = errno;
    pthread_sigmask(SIG_SETMASK, &earlier, nullptr);
    errno = reason;
}

}
