/*
 * Lists the inputs the viewer tests bind, with each key's SDL and X names, and writes the JSON
 * key-binding file the viewers produce for the first inputs of that list. Members are sorted by
 * input name and indented with tabs, so the text matches the viewers' file byte for byte.
 */
#include "KeyBindings.h"

#include <algorithm>
#include <vector>

namespace Support {

// Index order matters: fileText takes a prefix of this table, so reordering changes which inputs a
// count covers.
const KeyBindings::Key KeyBindings::KEYS[KEY_COUNT] = {
    {"TOGGLE_COMMAND_LINE", "Z", "z"},
    {"UP", "Up", "Up"},
    {"DOWN", "Down", "Down"},
    {"LEFT", "Left", "Left"},
    {"RIGHT", "Right", "Right"},
    {"ROTATE_LEFT", "Q", "q"},
    {"ROTATE_RIGHT", "E", "e"},
    {"WEAPON_LIGHT", "1", "1"},
    {"WEAPON_MEDIUM", "2", "2"},
    {"WEAPON_HEAVY", "3", "3"},
    {"ACTION", "A", "a"},
    {"JUMP", "J", "j"},
    {"CAMERA", "C", "c"},
    {"CHANGE_TARGET", "T", "t"},
    {"MAP", "M", "m"},
};

std::string KeyBindings::fileText(std::size_t keyCount) {
    std::vector<const Key *> bound;
    // A keyCount above KEY_COUNT is clamped to it; zero gives an input set with no members.
    for(std::size_t index = 0; index < keyCount && index < KEY_COUNT; index++)
        bound.push_back(&KEYS[index]);
    std::sort(bound.begin(), bound.end(), [](const Key *a, const Key *b) { return std::string(a->input) < b->input; });
    std::string text = "{\n\t\"ZarnockControl\" : \n\t{\n\t\t\"InputSets\" : \n\t\t{\n\t\t\t\"Player 1\" : \n\t\t\t{\n";
    for(const Key *key : bound) {
        text +=
            std::string("\t\t\t\t\"") + key->input + "\" : \n\t\t\t\t{\n\t\t\t\t\t\"key\" : \"" + key->sdlName + "\"\n\t\t\t\t}";
        // Only the last member goes without a comma; comparing pointers works because each entry
        // of KEYS is taken once.
        text += key == bound.back() ? "\n" : ",\n";
    }
    text += "\t\t\t}\n\t\t},\n\t\t\"subsystem\" : \n\t\t{\n\t\t\t\"major\" : 1,\n\t\t\t\"minor\" : 0,\n"
            "\t\t\t\"name\" : \"Simple Direct Media Layer 2\"\n\t\t}\n\t}\n}";
    return text;
}

}
