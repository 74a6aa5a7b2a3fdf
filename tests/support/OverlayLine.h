#ifndef TESTS_SUPPORT_OVERLAY_LINE_H
#define TESTS_SUPPORT_OVERLAY_LINE_H

#include "ScreenImage.h"
#include "ScreenText.h"

#include <string>

namespace Support {

// A line of a viewer's overlay as the viewer prints it: with the generated
// data's font of an index (the viewers' font index; the fonts as
// SampleData writes them, little-endian), in a colour, from a pen. The line
// reads on whatever the viewer draws behind it: the generated data draws
// nothing in the overlay's pure colours, so only the pixels of the line's
// colour are read, and the rest is taken as background.
//
//   const OverlayLine section(2, {0, 255, 255}, {0, 40});
//   EXPECT_EQ(section.read(viewer.captureWindow()), "TilRes = -1");
class OverlayLine {
public:
    OverlayLine(unsigned font, ScreenImage::Pixel colour, ScreenText::Pen pen);

    // What the line shows in the picture; empty when the font is not one of the generated data's.
    std::string read(const ScreenImage &picture) const;

private:
    ScreenText::Font font;
    ScreenImage::Pixel colour;
    ScreenText::Pen pen;
};

}

#endif // TESTS_SUPPORT_OVERLAY_LINE_H
