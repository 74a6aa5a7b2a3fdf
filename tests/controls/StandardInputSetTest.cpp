/*
 * Checks the keyboard input set and the lookups both input sets share. A new keyboard set's
 * fifteen inputs start unbound and all point at the set's one change flag. Lookup by name must
 * match the exact name, in the keyboard set and in the cursor set alike, through their common base
 * class. Lookup by an index past the last input gives null.
 */
#include "controls/CursorInputSet.h"
#include "controls/StandardInputSet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using Controls::CursorInputSet;
using Controls::InputSetInternal;
using Controls::StandardInputSet;

namespace {

TEST(StandardInputSetTest, NewSetHasFifteenUnboundInputsSharingItsFlag) {
    const StandardInputSet set("Player 1");
    EXPECT_EQ(set.getName(), "Player 1");
    EXPECT_FALSE(set.isChanged());
    const bool *setFlag = set.getInput(0u)->getInternalData().setChanged;
    ASSERT_NE(setFlag, nullptr);
    unsigned int count = 0;
    // getInput returns null past the last input, which ends the loop; the count after it then
    // proves there are fifteen.
    while(const Controls::Input *input = set.getInput(count)) {
        const Controls::InputInternalData &data = input->getInternalData();
        EXPECT_EQ(data.setChanged, setFlag) << input->getName();
        EXPECT_FALSE(data.changed);
        EXPECT_EQ(data.state, 0.0f);
        EXPECT_EQ(data.eventTemplate.type, 0x8000u);
        EXPECT_EQ(data.eventTemplate.key.keysym.sym, 0);
        EXPECT_EQ(data.axis, 0);
        count++;
    }
    EXPECT_EQ(count, 15u);
}

// One name lookup; cursor chooses the cursor set instead of the keyboard one.
struct LookupCase {
    const char *caseName;
    bool cursor;
    std::string name;
    // The index the name or the index should find; -1 for none.
    int expected;
};

void PrintTo(const LookupCase &c, std::ostream *out) {
    *out << c.caseName;
}

class InputSetLookupTest : public testing::TestWithParam<LookupCase> {};

// Both sets are returned as their common base, so one test body runs the lookup on either kind.
std::unique_ptr<InputSetInternal> makeSet(bool cursor) {
    if(cursor)
        return std::make_unique<CursorInputSet>("The Cursor");
    return std::make_unique<StandardInputSet>("Player 1");
}

TEST_P(InputSetLookupTest, FindsByNameExactly) {
    const std::unique_ptr<InputSetInternal> set = makeSet(GetParam().cursor);
    const InputSetInternal &constSet = *set;
    const Controls::Input *found = set->getInput(GetParam().name);
    // The const overload must find the same input as the non-const one.
    EXPECT_EQ(constSet.getInput(GetParam().name), found);
    if(GetParam().expected < 0) {
        EXPECT_EQ(found, nullptr);
    } else {
        // A found name must give the same object as its index; for example "ACTION" is input 10 of
        // the keyboard set.
        EXPECT_EQ(found, set->getInput(static_cast<unsigned int>(GetParam().expected)));
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->getName(), GetParam().name);
    }
}

// Near misses find nothing: another case, a prefix, a longer name, the empty name, or a name from
// the other set.
const LookupCase LOOKUP_CASES[] = {
    {"First", false, "TOGGLE_COMMAND_LINE", 0},
    {"Action", false, "ACTION", 10},
    {"LastMap", false, "MAP", 14},
    {"LowerCase", false, "action", -1},
    {"Prefix", false, "ROTATE", -1},
    {"Longer", false, "MAPS", -1},
    {"Empty", false, "", -1},
    {"CursorNameInKeyboardSet", false, "LEFT_BUTTON", -1},
    {"CursorFirst", true, "LEFT_BUTTON", 0},
    {"CursorMotionY", true, "MOTION_Y", 4},
    {"CursorLastWheelY", true, "WHEEL_Y", 6},
    {"KeyboardNameInCursorSet", true, "UP", -1},
};

INSTANTIATE_TEST_SUITE_P(Names, InputSetLookupTest, testing::ValuesIn(LOOKUP_CASES),
    [](const testing::TestParamInfo<LookupCase> &info) { return std::string(info.param.caseName); });

TEST(InputSetLookupTest, IndexPastTheEndIsNull) {
    StandardInputSet keyboard("Player 1");
    CursorInputSet cursor("The Cursor");
    const StandardInputSet &constKeyboard = keyboard;
    EXPECT_EQ(keyboard.getInput(14u)->getName(), "MAP");
    EXPECT_EQ(keyboard.getInput(15u), nullptr);
    EXPECT_EQ(constKeyboard.getInput(15u), nullptr);
    // The largest unsigned index also gives null.
    EXPECT_EQ(keyboard.getInput(~0u), nullptr);
    EXPECT_EQ(cursor.getInput(6u)->getName(), "WHEEL_Y");
    EXPECT_EQ(cursor.getInput(7u), nullptr);
}

}
