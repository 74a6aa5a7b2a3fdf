#ifndef TESTS_SUPPORT_OVERLAY_LINE_H
#define TESTS_SUPPORT_OVERLAY_LINE_H

#include "ScreenImage.h"
#include "ScreenText.h"
#include "ViewerDriver.h"

#include <chrono>
#include <string>

namespace Support {

// A line of a viewer's overlay as the viewer prints it: with the generated
// data's font of an index (the viewers' font index; the fonts as
// ZKMakeSampleData writes them, little-endian), in a colour, from a pen.
//
//   const OverlayLine section(2, {0, 255, 255}, {0, 40});
//   EXPECT_EQ(section.waitFor(viewer, "TilRes = -1"), "TilRes = -1");
class OverlayLine {
public:
    OverlayLine(unsigned font, ScreenImage::Pixel colour, ScreenText::Pen pen);

    // What the line shows in the picture; empty when the font is not one of the generated data's.
    std::string read(const ScreenImage &picture) const;
    // Waits until the viewer's window shows text on the line and returns
    // text; when the time runs out, what the line read last and, in
    // parentheses, where it first differs.
    std::string waitFor(
        const ViewerDriver &viewer, const std::string &text, std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

private:
    ScreenText::Font font;
    ScreenImage::Pixel colour;
    ScreenText::Pen pen;
};

}

#endif // TESTS_SUPPORT_OVERLAY_LINE_H
