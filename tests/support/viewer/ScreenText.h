#ifndef TESTS_SUPPORT_SCREEN_TEXT_H
#define TESTS_SUPPORT_SCREEN_TEXT_H

#include "tests/support/mission/ByteWriter.h"
#include "tests/support/viewer/ScreenImage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Support {

// Reads the overlay text in a picture of a viewer's window. The viewers draw
// each character as its glyph's rectangle of the font sheet, in one colour:
// the rectangle's top-left corner at pen x + x offset and pen y + y offset
// from the window's top-left corner, its drawn sheet pixels in the text's
// colour and the rest showing the background; the pen then moves right by
// the glyph's advance. Knowing the font, the reader compares the cells from a
// pen position on with the glyph images.
//
// A glyph's cell spans its advance from the pen (or its right edge, where
// that is further) and the rows from the pen to the bottom of the glyph. A cell shows a glyph when every drawn pixel of the
// glyph is the colour and every other pixel of the cell is dark: the text has
// to be read off a dark background.
//
//   ScreenText text(viewer.captureWindow(), font);
//   EXPECT_EQ(text.read({0, 40}, {0, 255, 255}), "TilRes = -1");
class ScreenText {
public:
    // A font as its "Cfnt" payload holds it: the glyph records and the
    // sheet, of whose 4-bit pixels only the top bit counts.
    class Font {
    public:
        struct Glyph {
            uint8_t character = 0;
            unsigned x = 0;
            unsigned y = 0;
            unsigned width = 0;
            unsigned height = 0;
            unsigned advance = 0;
            unsigned xOffset = 0;
            unsigned yOffset = 0;
        };

        // The font of a payload in that byte order; empty when the payload
        // is no font or is cut short.
        static Font fromPayload(const Bytes &payload, Utilities::Buffer::Endian endian);

        bool empty() const { return glyphs.empty(); }
        const std::vector<Glyph> &getGlyphs() const { return glyphs; }
        // The glyph the viewers draw for the character, the last of its
        // records; null when the font has none.
        const Glyph *find(uint8_t character) const;
        // Whether the sheet pixel is drawn; false outside the sheet.
        bool isDrawn(unsigned x, unsigned y) const;

    private:
        std::vector<Glyph> glyphs;
        unsigned sheetWidth = 0;
        unsigned sheetHeight = 0;
        std::vector<bool> sheet;
    };

    struct Pen {
        unsigned x = 0;
        unsigned y = 0;
    };

    // Channels may be this far from the colour; dark is as ScreenImage::isDark has it.
    static constexpr int TOLERANCE = 8;
    // Whether each channel of the pixel is within TOLERANCE of the colour's.
    static bool isColour(const ScreenImage::Pixel &pixel, const ScreenImage::Pixel &colour);

    // Keeps references: the picture and the font have to outlive the reader.
    ScreenText(const ScreenImage &picture, const Font &font);

    // The characters shown in colour from pen on, up to the first cell that
    // shows no glyph of the font or would pass the picture's right or bottom
    // edge; trailing spaces are dropped.
    std::string read(Pen pen, ScreenImage::Pixel colour) const;

    // Empty when text is shown in colour from pen on, and the cell after it,
    // as wide as the last glyph's advance, is dark up to the picture's edge;
    // otherwise what differs first: the character and its cell, the pixel
    // and what it shows ("no picture" for an empty one).
    std::string mismatch(const std::string &text, Pen pen, ScreenImage::Pixel colour) const;

private:
    const ScreenImage &picture;
    const Font &font;

    // Empty when the cell at pen shows the glyph; otherwise the first pixel
    // that does not fit.
    std::string cellMismatch(const Font::Glyph &glyph, Pen pen, ScreenImage::Pixel colour) const;
    // Empty when the rectangle is dark within the picture; otherwise its first lit pixel.
    std::string litPixel(unsigned left, unsigned top, unsigned width, unsigned height) const;
    bool fits(const Font::Glyph &glyph, Pen pen) const;
};

}

#endif // TESTS_SUPPORT_SCREEN_TEXT_H
