#ifndef CONTROLS_INPUT_SET_INTERNAL_H
#define CONTROLS_INPUT_SET_INTERNAL_H

#include "controls/Input.h"

#include <string>

namespace Controls {

// A fixed, named group of inputs. Callers walk a set by asking for index 0,
// 1, 2 ... until the result is null.
class InputSetInternal {
public:
    explicit InputSetInternal(std::string name);
    InputSetInternal(const InputSetInternal &) = delete;
    InputSetInternal &operator=(const InputSetInternal &) = delete;
    virtual ~InputSetInternal();

    const std::string &getName() const { return name; }
    // True when any input of the set changed during the latest poll.
    bool isChanged() const { return changed; }

    // The input at index, or null when index is not below the input count.
    virtual Input *getInput(unsigned int index) = 0;
    virtual const Input *getInput(unsigned int index) const = 0;
    // The first input whose name equals name exactly, or null.
    virtual Input *getInput(std::string name) = 0;
    virtual const Input *getInput(std::string name) const = 0;

protected:
    // The flag that every input of the set points at.
    bool *getChangedFlag() { return &changed; }

    // The first of the count inputs whose name equals name, or null.
    Input *getInput(std::string name, unsigned int count, Input *inputs);
    const Input *getInput(std::string name, unsigned int count, const Input *inputs) const;

private:
    std::string name;
    bool changed;
};

}

#endif // CONTROLS_INPUT_SET_INTERNAL_H
