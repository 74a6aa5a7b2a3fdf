/*
 * Holds a set's name and shared changed flag, and the name search that derived sets run over their
 * own input arrays.
 */
#include "controls/InputSetInternal.h"

#include <utility>

namespace Controls {

InputSetInternal::InputSetInternal(std::string name) : name(std::move(name)), changed(false) {}

InputSetInternal::~InputSetInternal() = default;

Input *InputSetInternal::getInput(std::string name, unsigned int count, Input *inputs) {
    const InputSetInternal &constThis = *this;
    // The non-const search reuses the const one; the cast only restores the constness that inputs
    // had on entry.
    return const_cast<Input *>(constThis.getInput(std::move(name), count, inputs));
}

const Input *InputSetInternal::getInput(std::string name, unsigned int count, const Input *inputs) const {
    // This is a linear scan; when names repeat, the lower index wins.
    for(unsigned int index = 0; index < count; index++) {
        if(inputs[index].getName() == name)
            return &inputs[index];
    }
    return nullptr;
}

}
