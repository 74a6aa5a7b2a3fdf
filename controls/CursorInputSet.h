#ifndef CONTROLS_CURSOR_INPUT_SET_H
#define CONTROLS_CURSOR_INPUT_SET_H

#include "controls/InputSetInternal.h"

namespace Controls {

// The mouse set of the map viewer: three buttons and the x and y axes of
// motion and wheel. Its bindings are fixed by the viewer and never stored.
class CursorInputSet : public InputSetInternal {
public:
    static constexpr unsigned int INPUT_COUNT = 7;
    // Indexes that the input system writes mouse events to.
    static constexpr unsigned int LEFT_BUTTON = 0;
    static constexpr unsigned int MIDDLE_BUTTON = 1;
    static constexpr unsigned int RIGHT_BUTTON = 2;
    static constexpr unsigned int MOTION_X = 3;
    static constexpr unsigned int MOTION_Y = 4;
    static constexpr unsigned int WHEEL_X = 5;
    static constexpr unsigned int WHEEL_Y = 6;

    explicit CursorInputSet(std::string name);
    ~CursorInputSet() override;

    Input *getInput(unsigned int index) override;
    const Input *getInput(unsigned int index) const override;
    Input *getInput(std::string name) override;
    const Input *getInput(std::string name) const override;

private:
    Input inputs[INPUT_COUNT];
};

}

#endif // CONTROLS_CURSOR_INPUT_SET_H
