#ifndef TESTS_SUPPORT_OVERLAY_LINE_H
#define TESTS_SUPPORT_OVERLAY_LINE_H

#include "tests/support/viewer/ScreenImage.h"
#include "tests/support/viewer/ScreenText.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <string>

namespace Support {

// A line of a viewer's overlay as the viewer prints it: with a font index
// (the generated data's font of that index, the fonts as SampleData writes
// them, little-endian), a colour and a pen, the values a frame test compares
// with the printed lines; and read back from a picture of the window.
//
//   const OverlayLine section(2, {0.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 40.0f});
//   EXPECT_EQ(section.read(viewer.captureWindow()), "TilRes = -1");
class OverlayLine {
public:
    // The colour's channels from 0 to 1, the pen in pixels from the top-left corner.
    OverlayLine(unsigned font, const glm::vec4 &colour, const glm::vec2 &pen);

    unsigned getFont() const { return fontIndex; }
    const glm::vec4 &getColour() const { return colour; }
    const glm::vec2 &getPen() const { return pen; }

    // What the line shows in the picture, on whatever the viewer draws
    // behind it: the generated data draws nothing in the overlay's pure
    // colours, so only the pixels of the line's colour are read, and the
    // rest is taken as background. Empty when the font is not one of the
    // generated data's.
    std::string read(const ScreenImage &picture) const;
    // Empty when the picture shows text on the line, on a dark background up
    // to the right of its last character; otherwise what it shows and where
    // it first differs.
    std::string mismatch(const ScreenImage &picture, const std::string &text) const;

private:
    unsigned fontIndex;
    glm::vec4 colour;
    glm::vec2 pen;
    ScreenText::Font font;
    // The colour and the pen as a picture shows them.
    ScreenImage::Pixel shown;
    ScreenText::Pen place;
};

}

#endif // TESTS_SUPPORT_OVERLAY_LINE_H
