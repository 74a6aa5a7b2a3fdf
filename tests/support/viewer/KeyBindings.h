#ifndef TESTS_SUPPORT_KEY_BINDINGS_H
#define TESTS_SUPPORT_KEY_BINDINGS_H

#include <cstddef>
#include <string>

namespace Support {

// The keys the viewer tests bind to the keyboard set's inputs, and the
// key-binding file that binds them.
class KeyBindings {
public:
    // An input with its key: the key's name in the key-binding file (SDL's)
    // and on the X keyboard (X's).
    struct Key {
        const char *input;
        const char *sdlName;
        const char *xName;
    };

    // Every input of the keyboard set, in index order.
    static constexpr std::size_t KEY_COUNT = 15;
    static const Key KEYS[KEY_COUNT];

    // The key-binding file the viewers write once the first keyCount inputs
    // of KEYS were asked for, byte for byte: members sorted as jsoncpp sorts
    // them, indented with tabs.
    static std::string fileText(std::size_t keyCount = KEY_COUNT);
};

}

#endif // TESTS_SUPPORT_KEY_BINDINGS_H
