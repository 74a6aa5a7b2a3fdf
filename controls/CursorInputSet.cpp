/*
 * Implements the seven-input mouse set. The constructor names each input and points it at the
 * set's one shared changed flag. Lookups answer by index with a bounds check, or by name through
 * the base class's linear search.
 */
#include "controls/CursorInputSet.h"

#include <utility>

namespace Controls {

// The names must follow the index constants: "LEFT_BUTTON" at 0 through "WHEEL_Y" at 6. The system
// reaches the buttons and axes by index only, so a shuffled list would route the wrong events to
// them.
CursorInputSet::CursorInputSet(std::string name)
    : InputSetInternal(std::move(name)), inputs{
                                             {"LEFT_BUTTON", getChangedFlag()},
                                             {"MIDDLE_BUTTON", getChangedFlag()},
                                             {"RIGHT_BUTTON", getChangedFlag()},
                                             {"MOTION_X", getChangedFlag()},
                                             {"MOTION_Y", getChangedFlag()},
                                             {"WHEEL_X", getChangedFlag()},
                                             {"WHEEL_Y", getChangedFlag()},
                                         } {}

CursorInputSet::~CursorInputSet() = default;

Input *CursorInputSet::getInput(unsigned int index) {
    // Index 7 or above gives null, which ends a caller's walk over the set.
    return index < INPUT_COUNT ? &inputs[index] : nullptr;
}

const Input *CursorInputSet::getInput(unsigned int index) const {
    return index < INPUT_COUNT ? &inputs[index] : nullptr;
}

Input *CursorInputSet::getInput(std::string name) {
    // The match is exact, so "left_button" finds nothing and gives null.
    return InputSetInternal::getInput(std::move(name), INPUT_COUNT, inputs);
}

const Input *CursorInputSet::getInput(std::string name) const {
    return InputSetInternal::getInput(std::move(name), INPUT_COUNT, inputs);
}

}
