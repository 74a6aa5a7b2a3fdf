/*
 * Implements the fifteen-input keyboard set. Each input starts unbound and points at the set's
 * shared changed flag. Inputs are found by index with a bounds check, or by exact name through the
 * base class's search.
 */
#include "controls/StandardInputSet.h"

#include <utility>

namespace Controls {

// Each name sits at the index of the constant that carries it, so that "JUMP" is at 11 and "MAP"
// at 14. The key-binding file stores bindings under these names and the viewers read inputs by
// these indexes, so renaming or reordering one breaks stored files or the viewers' controls.
StandardInputSet::StandardInputSet(std::string name)
    : InputSet(std::move(name)), inputs{
                                     {"TOGGLE_COMMAND_LINE", getChangedFlag()},
                                     {"UP", getChangedFlag()},
                                     {"DOWN", getChangedFlag()},
                                     {"LEFT", getChangedFlag()},
                                     {"RIGHT", getChangedFlag()},
                                     {"ROTATE_LEFT", getChangedFlag()},
                                     {"ROTATE_RIGHT", getChangedFlag()},
                                     {"WEAPON_LIGHT", getChangedFlag()},
                                     {"WEAPON_MEDIUM", getChangedFlag()},
                                     {"WEAPON_HEAVY", getChangedFlag()},
                                     {"ACTION", getChangedFlag()},
                                     {"JUMP", getChangedFlag()},
                                     {"CAMERA", getChangedFlag()},
                                     {"CHANGE_TARGET", getChangedFlag()},
                                     {"MAP", getChangedFlag()},
                                 } {}

StandardInputSet::~StandardInputSet() = default;

Input *StandardInputSet::getInput(unsigned int index) {
    // Index 15 or above gives null; walks over the set stop there.
    return index < INPUT_COUNT ? &inputs[index] : nullptr;
}

const Input *StandardInputSet::getInput(unsigned int index) const {
    return index < INPUT_COUNT ? &inputs[index] : nullptr;
}

Input *StandardInputSet::getInput(std::string name) {
    // readBindingFile looks up each entry name here, so a name missing from the list makes the
    // whole read stop with READ_UNKNOWN_INPUT.
    return InputSetInternal::getInput(std::move(name), INPUT_COUNT, inputs);
}

const Input *StandardInputSet::getInput(std::string name) const {
    return InputSetInternal::getInput(std::move(name), INPUT_COUNT, inputs);
}

}
