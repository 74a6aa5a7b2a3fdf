#ifndef TESTS_SUPPORT_PIXEL_FONT_H
#define TESTS_SUPPORT_PIXEL_FONT_H

#include <cstdint>

namespace Support {

// A 5 × 7 pixel font of the printable ASCII characters, from which the
// generated data draws its font sheets and the digits on its textures.
class PixelFont {
public:
    static constexpr unsigned WIDTH = 5;
    static constexpr unsigned HEIGHT = 7;
    static constexpr uint8_t FIRST = 32;
    static constexpr uint8_t LAST = 126;

    // Whether pixel (x, y) of the character's glyph is drawn, row 0 at the
    // top; false outside the glyph and for characters outside FIRST to LAST.
    static bool isSet(uint8_t character, unsigned x, unsigned y);
};

}

#endif // TESTS_SUPPORT_PIXEL_FONT_H
