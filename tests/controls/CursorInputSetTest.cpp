/*
 * Checks that a new cursor input set keeps its given name, starts unchanged, and holds seven
 * inputs in a fixed order, each with an event template of type 0x8000.
 */
#include "controls/CursorInputSet.h"

#include <gtest/gtest.h>

namespace {

TEST(CursorInputSetTest, NewSetHasSevenInputsInOrder) {
    const Controls::CursorInputSet set("The Cursor");
    const char *const names[] = {"LEFT_BUTTON", "MIDDLE_BUTTON", "RIGHT_BUTTON", "MOTION_X", "MOTION_Y", "WHEEL_X", "WHEEL_Y"};
    EXPECT_EQ(set.getName(), "The Cursor");
    EXPECT_FALSE(set.isChanged());
    for(unsigned int index = 0; index < 7; index++) {
        const Controls::Input *input = set.getInput(index);
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->getName(), names[index]);
        // Each input points at the same change flag as input 0.
        EXPECT_EQ(input->getInternalData().setChanged, set.getInput(0u)->getInternalData().setChanged);
        EXPECT_EQ(input->getInternalData().eventTemplate.type, 0x8000u);
    }
}

}
