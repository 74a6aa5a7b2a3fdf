#ifndef TESTS_SUPPORT_WAITING_THREAD_H
#define TESTS_SUPPORT_WAITING_THREAD_H

#include <atomic>
#include <pthread.h>

namespace Support {

// A thread that does nothing but wait, as a helper thread of a program (an
// SDL or driver thread) does: a signal meant for the whole process may go
// to it. It takes signals only while it waits for them (sigsuspend), so
// that a test knows when a handler has run there and returned. It is never
// joined: it ends with its process, which is a test's child.
class WaitingThread {
public:
    // Starts the thread; false when it could not.
    bool start();
    // Sends signal to the waiting thread (pthread_kill) and returns once its
    // handler has run there.
    void signalThread(int signal);
    // Sends signal to the whole process (kill) while the calling thread
    // blocks it, as a thread does that holds signals back, so that the system
    // gives it to the waiting thread; returns once its handler has run there.
    void signalProcess(int signal);

private:
    void waitUntilWoken(unsigned int before) const;

    pthread_t thread = {};
    // How many times a handler has run on the thread; it outlives the
    // object, as the thread does.
    std::atomic<unsigned int> *woken = nullptr;
};

}

#endif // TESTS_SUPPORT_WAITING_THREAD_H
