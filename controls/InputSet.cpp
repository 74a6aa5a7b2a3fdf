/*
 * The keyboard set only passes its name to the shared base.
 */
#include "controls/InputSet.h"

#include <utility>

namespace Controls {

InputSet::InputSet(std::string name) : InputSetInternal(std::move(name)) {}

InputSet::~InputSet() = default;

}
