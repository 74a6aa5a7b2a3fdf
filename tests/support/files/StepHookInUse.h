#ifndef TESTS_SUPPORT_STEP_HOOK_IN_USE_H
#define TESTS_SUPPORT_STEP_HOOK_IN_USE_H

#include "utilities/Writing/WriteStep.h"

#include <utility>

namespace Support {

// The writer's step hook, set while it lives: what a test does there, another
// process could do between two steps of a write.
class StepHookInUse {
public:
    explicit StepHookInUse(Utilities::Writing::WriteStep::Hook hook) { Utilities::Writing::WriteStep::setHook(std::move(hook)); }
    ~StepHookInUse() { Utilities::Writing::WriteStep::setHook({}); }
    StepHookInUse(const StepHookInUse &) = delete;
    StepHookInUse &operator=(const StepHookInUse &) = delete;
};

}

#endif // TESTS_SUPPORT_STEP_HOOK_IN_USE_H
