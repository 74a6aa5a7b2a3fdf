#include "OverlayLine.h"

#include "SampleData.h"

namespace Support {

OverlayLine::OverlayLine(unsigned font, ScreenImage::Pixel colour, ScreenText::Pen pen)
    : font(ScreenText::Font::fromPayload(SampleData::makeFont(font, Utilities::Buffer::LITTLE), Utilities::Buffer::LITTLE)),
      colour(colour), pen(pen) {}

std::string OverlayLine::read(const ScreenImage &picture) const {
    return ScreenText(picture, font).read(pen, colour);
}

std::string OverlayLine::waitFor(const ViewerDriver &viewer, const std::string &text, std::chrono::milliseconds timeout) const {
    ScreenImage picture;
    std::string shown;
    const bool seen = ViewerDriver::waitFor(
        [&] {
            picture = viewer.captureWindow();
            shown = read(picture);
            return shown == text;
        },
        timeout);
    if(seen)
        return shown;
    return shown + " (" + ScreenText(picture, font).mismatch(text, pen, colour) + ")";
}

}
