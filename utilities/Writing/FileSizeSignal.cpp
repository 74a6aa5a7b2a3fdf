#include "FileSizeSignal.h"

#include <csignal>
#include <mutex>

namespace Utilities::Writing {

void FileSizeSignal::ignore() {
    static std::once_flag ignoring;
    std::call_once(ignoring, [] {
        struct sigaction earlier = {};
        if(::sigaction(SIGXFSZ, nullptr, &earlier) != 0 || (earlier.sa_flags & SA_SIGINFO) != 0 || earlier.sa_handler != SIG_DFL)
            return;
        struct sigaction ignored = {};
        ignored.sa_handler = SIG_IGN;
        sigemptyset(&ignored.sa_mask);
        ::sigaction(SIGXFSZ, &ignored, nullptr);
    });
}

}
