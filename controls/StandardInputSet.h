#ifndef CONTROLS_STANDARD_INPUT_SET_H
#define CONTROLS_STANDARD_INPUT_SET_H

#include "controls/InputSet.h"

namespace Controls {

// The keyboard set of both viewers: fifteen inputs, all unbound at first.
class StandardInputSet : public InputSet {
public:
    static constexpr unsigned int INPUT_COUNT = 15;

    explicit StandardInputSet(std::string name);
    ~StandardInputSet() override;

    Input *getInput(unsigned int index) override;
    const Input *getInput(unsigned int index) const override;
    Input *getInput(std::string name) override;
    const Input *getInput(std::string name) const override;

private:
    Input inputs[INPUT_COUNT];
};

}

#endif // CONTROLS_STANDARD_INPUT_SET_H
