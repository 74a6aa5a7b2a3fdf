/*
 * Runs a detached thread that takes signals only inside sigsuspend and counts each return; a
 * signalling method reads the count, sends the signal, then spins until the count moves.
 */
#include "WaitingThread.h"

#include <csignal>
#include <sched.h>
#include <unistd.h>

namespace Support {

namespace {

// Every signal waits in the thread's mask but while it is in sigsuspend.
void *waitForSignals(void *counter) {
    auto *woken = static_cast<std::atomic<unsigned int> *>(counter);
    sigset_t none;
    sigemptyset(&none);
    for(;;) {
        // A caught signal returns from sigsuspend only after its handler ran, so the count rises
        // after it.
        sigsuspend(&none);
        (*woken)++;
    }
    return nullptr;
}

}

bool WaitingThread::start() {
    woken = new std::atomic<unsigned int>(0);
    // The thread inherits the mask of the thread that makes it.
    sigset_t every, earlier;
    sigfillset(&every);
    // With every signal blocked in the caller, the new thread starts with all of them blocked; the
    // caller's mask comes back next.
    pthread_sigmask(SIG_BLOCK, &every, &earlier);
    const bool started = pthread_create(&thread, nullptr, waitForSignals, woken) == 0;
    pthread_sigmask(SIG_SETMASK, &earlier, nullptr);
    return started && pthread_detach(thread) == 0;
}

void WaitingThread::signalThread(int signal) {
    // The count is read before the signal goes, so a wake that comes at once is still seen.
    const unsigned int before = *woken;
    pthread_kill(thread, signal);
    waitUntilWoken(before);
}

void WaitingThread::signalProcess(int signal) {
    sigset_t only, earlier;
    sigemptyset(&only);
    sigaddset(&only, signal);
    // With the signal blocked here, the system delivers it to a thread that does not block it.
    pthread_sigmask(SIG_BLOCK, &only, &earlier);
    const unsigned int before = *woken;
    ::kill(::getpid(), signal);
    waitUntilWoken(before);
    // It is unblocked only after the waiting thread took it, so it is not delivered here as well.
    pthread_sigmask(SIG_SETMASK, &earlier, nullptr);
}

void WaitingThread::waitUntilWoken(unsigned int before) const {
    while(*woken == before)
        sched_yield();
}

}
