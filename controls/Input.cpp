/*
 * Builds an input from its name and its set's changed flag.
 */
#include "controls/Input.h"

#include <utility>

namespace Controls {

Input::Input(std::string name, bool *setChanged) : name(std::move(name)) {
    data.setChanged = setChanged;
}

Input::~Input() = default;

}
