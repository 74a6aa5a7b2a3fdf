/*
 * Stores the hook that reach calls at each point of a write.
 */
#include "WriteStep.h"

#include <utility>

namespace Utilities::Writing {

void WriteStep::setHook(Hook newHook) {
    hook = std::move(newHook);
}

}
