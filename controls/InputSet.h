#ifndef CONTROLS_INPUT_SET_H
#define CONTROLS_INPUT_SET_H

#include "controls/InputSetInternal.h"

namespace Controls {

// A keyboard set: the kind of set that the input system matches key events
// against and that the key-binding file stores.
class InputSet : public InputSetInternal {
public:
    explicit InputSet(std::string name);
    ~InputSet() override;
};

}

#endif // CONTROLS_INPUT_SET_H
