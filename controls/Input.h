#ifndef CONTROLS_INPUT_H
#define CONTROLS_INPUT_H

#include "controls/InputInternalData.h"

#include <string>

namespace Controls {

// One named slot of an input set, such as "UP" or "ACTION", with the binding
// it answers to and the value the latest events gave it.
class Input {
public:
    // An unbound input of that name in the set whose changed flag is given.
    Input(std::string name, bool *setChanged);
    Input(const Input &) = delete;
    Input &operator=(const Input &) = delete;
    virtual ~Input();

    const std::string &getName() const { return name; }
    InputInternalData &getInternalData() { return data; }
    const InputInternalData &getInternalData() const { return data; }

private:
    InputInternalData data;
    std::string name;
};

}

#endif // CONTROLS_INPUT_H
