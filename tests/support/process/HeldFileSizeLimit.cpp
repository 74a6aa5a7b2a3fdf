#include "HeldFileSizeLimit.h"

namespace Support {

HeldFileSizeLimit::HeldFileSizeLimit(rlim_t bytes) {
    if(getrlimit(RLIMIT_FSIZE, &earlier) != 0)
        return;
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    if(sigaction(SIGXFSZ, &ignore, &earlierSignal) != 0)
        return;
    const rlimit limit = {bytes, earlier.rlim_max};
    set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    if(!set)
        sigaction(SIGXFSZ, &earlierSignal, nullptr);
}

HeldFileSizeLimit::~HeldFileSizeLimit() {
    if(!set)
        return;
    setrlimit(RLIMIT_FSIZE, &earlier);
    sigaction(SIGXFSZ, &earlierSignal, nullptr);
}

}
