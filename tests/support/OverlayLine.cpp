#include "OverlayLine.h"

#include "SampleData.h"

#include <algorithm>
#include <cstddef>

namespace Support {

namespace {

// The rows of the picture that a line's cells can reach, with every pixel
// that is not of the colour made black.
ScreenImage onlyTheColour(const ScreenImage &picture, const ScreenImage::Pixel &colour, unsigned rows) {
    ScreenImage kept;
    kept.width = picture.width;
    kept.height = std::min(picture.height, rows);
    kept.rgb.assign(picture.rgb.begin(), picture.rgb.begin() + static_cast<std::ptrdiff_t>(kept.width) * kept.height * 3);
    for(size_t pixel = 0; pixel < kept.rgb.size(); pixel += 3) {
        uint8_t *channels = &kept.rgb[pixel];
        if(!ScreenText::isColour({channels[0], channels[1], channels[2]}, colour))
            channels[0] = channels[1] = channels[2] = 0;
    }
    return kept;
}

}

OverlayLine::OverlayLine(unsigned font, ScreenImage::Pixel colour, ScreenText::Pen pen)
    : font(ScreenText::Font::fromPayload(SampleData::makeFont(font, Utilities::Buffer::LITTLE), Utilities::Buffer::LITTLE)),
      colour(colour), pen(pen) {}

std::string OverlayLine::read(const ScreenImage &picture) const {
    // The cells of the line reach no further than its tallest glyph.
    unsigned rows = pen.y;
    for(const ScreenText::Font::Glyph &glyph : font.getGlyphs())
        rows = std::max(rows, pen.y + glyph.yOffset + glyph.height);
    const ScreenImage kept = onlyTheColour(picture, colour, rows);
    return ScreenText(kept, font).read(pen, colour);
}

}
