#include "PendingNames.h"

namespace Utilities {

// FIXME: nothing is removed on a signal yet.
int PendingNames::remember(int, const char *) {
    return 0;
}

void PendingNames::forget(int) {}

}
