/*
 * Helpers for a test whose child process is to end by a signal: the child first readies the
 * signal's action with leaveToDefault, runToEnd runs it through ChildProcess and hands back its
 * wait status, and describeEnding words that status for a message.
 */
#include "ChildSignals.h"

#include "tests/support/process/ChildProcess.h"
#include "utilities/Writing/EndingSignals.h"

#include <chrono>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>

namespace Support {

bool ChildSignals::leaveToDefault(int signal) {
    // Soft and hard limits are both zero, so the child cannot raise them again, and a signal that
    // dumps core leaves no file.
    const rlimit noCore = {0, 0};
    if(::setrlimit(RLIMIT_CORE, &noCore) != 0)
        return false;
    // When the writer's handler is already in place, it is kept; the core limit set above still
    // holds.
    if(Utilities::Writing::EndingSignals::isWatched(signal))
        return true;
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    return ::sigaction(signal, &byDefault, nullptr) == 0;
}

int ChildSignals::runToEnd(const std::function<int()> &body) {
    ChildProcess child;
    if(!child.start({}, body))
        return -1;
    if(!child.waitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(60)))
        return -1;
    return child.getWaitStatus();
}

std::string ChildSignals::describeEnding(int waitStatus) {
    if(WIFSIGNALED(waitStatus))
        return "signal " + std::to_string(WTERMSIG(waitStatus));
    // A status that is neither signalled nor exited, such as a stop, reads "exit status -1";
    // exit(3) reads "exit status 3".
    return "exit status " + std::to_string(WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1);
}

}
