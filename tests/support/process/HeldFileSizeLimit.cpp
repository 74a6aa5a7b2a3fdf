/*
 * Lowers only the soft file-size limit, keeping the earlier hard one, so the destructor can put
 * the earlier soft limit back.
 */
#include "HeldFileSizeLimit.h"

namespace Support {

HeldFileSizeLimit::HeldFileSizeLimit(rlim_t bytes) {
    if(getrlimit(RLIMIT_FSIZE, &earlier) != 0)
        return;
    const rlimit limit = {bytes, earlier.rlim_max};
    set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

HeldFileSizeLimit::~HeldFileSizeLimit() {
    if(set)
        setrlimit(RLIMIT_FSIZE, &earlier);
}

}
