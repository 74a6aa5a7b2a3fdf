/*
 * Replaces a write step's hook, moving the new one in.
 */
#include "WriteStep.h"

#include <utility>

namespace Utilities {

void WriteStep::setHook(Hook newHook) {
    hook = std::move(newHook);
}

}
