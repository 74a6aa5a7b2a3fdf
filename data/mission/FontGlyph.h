#ifndef DATA_MISSION_FONT_GLYPH_H
#define DATA_MISSION_FONT_GLYPH_H

#include <cstdint>

namespace Data::Mission {

// One glyph of a font: its rectangle on the glyph sheet and where to draw it
// from the pen. Right and bottom edges are (x + width) and (y + height) taken
// in 8 bits, as the game's own text drawing takes them.
struct FontGlyph {
    uint8_t character = 0;
    uint8_t unknownAt1 = 0;
    uint8_t width = 0;
    uint8_t height = 0;
    uint8_t x = 0;
    uint8_t unknownAt5 = 0;
    // Row 0 of the sheet is the top.
    uint8_t y = 0;
    uint8_t unknownAt7 = 0;
    uint8_t xAdvance = 0;
    // Stored as one unsigned byte each: 0 to 255, never negative.
    int16_t xOffset = 0;
    int16_t yOffset = 0;
};

}

#endif // DATA_MISSION_FONT_GLYPH_H
