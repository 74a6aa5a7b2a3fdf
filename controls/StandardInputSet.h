/*
 * Declares the fifteen-input keyboard set, with index constants that reach an input without a name
 * search.
 */
#ifndef CONTROLS_STANDARD_INPUT_SET_H
#define CONTROLS_STANDARD_INPUT_SET_H

#include "controls/InputSet.h"

namespace Controls {

// The keyboard set of both viewers: fifteen inputs, all unbound at first.
class StandardInputSet : public InputSet {
public:
    // This must equal the number of names the constructor lists, since the array is sized by it
    // and the lookups bound their index by it.
    static constexpr unsigned int INPUT_COUNT = 15;
    // The inputs' indexes; the input at each has the constant's name.
    static constexpr unsigned int TOGGLE_COMMAND_LINE = 0;
    // The indexes run from 0 without gaps, matching the order of the constructor's names.
    static constexpr unsigned int UP = 1;
    static constexpr unsigned int DOWN = 2;
    static constexpr unsigned int LEFT = 3;
    static constexpr unsigned int RIGHT = 4;
    static constexpr unsigned int ROTATE_LEFT = 5;
    static constexpr unsigned int ROTATE_RIGHT = 6;
    static constexpr unsigned int WEAPON_LIGHT = 7;
    static constexpr unsigned int WEAPON_MEDIUM = 8;
    static constexpr unsigned int WEAPON_HEAVY = 9;
    static constexpr unsigned int ACTION = 10;
    static constexpr unsigned int JUMP = 11;
    static constexpr unsigned int CAMERA = 12;
    static constexpr unsigned int CHANGE_TARGET = 13;
    static constexpr unsigned int MAP = 14;

    explicit StandardInputSet(std::string name);
    ~StandardInputSet() override;

    Input *getInput(unsigned int index) override;
    const Input *getInput(unsigned int index) const override;
    Input *getInput(std::string name) override;
    const Input *getInput(std::string name) const override;

private:
    // The inputs live inside the set, so each input's pointer to the set's changed flag stays
    // valid for as long as the set does.
    Input inputs[INPUT_COUNT];
};

}

#endif // CONTROLS_STANDARD_INPUT_SET_H
