#include "FileSizeSignal.h"

#include "utilities/Writing/EndingSignals.h"

#include <csignal>
#include <mutex>

namespace Utilities::Writing {

// The handler that removes the pending files stands for the default action:
// it ends the process too.
void FileSizeSignal::ignore() {
    static std::once_flag ignoring;
    std::call_once(ignoring, [] {
        struct sigaction earlier = {};
        if(::sigaction(SIGXFSZ, nullptr, &earlier) != 0)
            return;
        const bool byDefault = (earlier.sa_flags & SA_SIGINFO) == 0 && earlier.sa_handler == SIG_DFL;
        if(!byDefault && !EndingSignals::isWatched(SIGXFSZ))
            return;
        struct sigaction ignored = {};
        ignored.sa_handler = SIG_IGN;
        sigemptyset(&ignored.sa_mask);
        ::sigaction(SIGXFSZ, &ignored, nullptr);
    });
}

}
