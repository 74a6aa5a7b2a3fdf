/*
 * Binds one overlay line's font index, colour and pen to a font rebuilt from the generated data,
 * and reads that line back from a picture of the window. The constructor turns the float colour
 * and pen into the byte colour and whole-pixel pen that ScreenText compares with. read hands
 * ScreenText a copy masked to the line's colour, while mismatch hands it the picture unchanged.
 */
#include "OverlayLine.h"

#include "tests/support/mission/SampleData.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace Support {

namespace {

// The rows of the picture that a line's cells can reach, with every pixel
// that is not of the colour made black.
ScreenImage onlyTheColour(const ScreenImage &picture, const ScreenImage::Pixel &colour, unsigned rows) {
    ScreenImage kept;
    kept.width = picture.width;
    // rows can pass the picture's bottom; the min keeps the copied range inside rgb.
    kept.height = std::min(picture.height, rows);
    kept.rgb.assign(picture.rgb.begin(), picture.rgb.begin() + static_cast<std::ptrdiff_t>(kept.width) * kept.height * 3);
    for(size_t pixel = 0; pixel < kept.rgb.size(); pixel += 3) {
        uint8_t *channels = &kept.rgb[pixel];
        // Pixels within ScreenText::TOLERANCE of the colour are kept as they are; all others
        // become black, so they count as dark.
        if(!ScreenText::isColour({channels[0], channels[1], channels[2]}, colour))
            channels[0] = channels[1] = channels[2] = 0;
    }
    return kept;
}

uint8_t toByte(float channel) {
    // Channels outside 0 to 1 are clamped first; 0.5 gives 127.5, which rounds to 128.
    return static_cast<uint8_t>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
}

}

OverlayLine::OverlayLine(unsigned index, const glm::vec4 &printColour, const glm::vec2 &printPen)
    : fontIndex(index), colour(printColour), pen(printPen),
      font(ScreenText::Font::fromPayload(SampleData::makeFont(index, Utilities::Buffer::LITTLE), Utilities::Buffer::LITTLE)),
      shown{toByte(printColour.r), toByte(printColour.g), toByte(printColour.b)},
      place{static_cast<unsigned>(printPen.x), static_cast<unsigned>(printPen.y)} {}

std::string OverlayLine::read(const ScreenImage &picture) const {
    // The cells of the line reach no further than its tallest glyph.
    unsigned rows = place.y;
    for(const ScreenText::Font::Glyph &glyph : font.getGlyphs())
        rows = std::max(rows, place.y + glyph.yOffset + glyph.height);
    // Other-coloured pixels behind the line would otherwise fail a cell's dark check.
    const ScreenImage kept = onlyTheColour(picture, shown, rows);
    return ScreenText(kept, font).read(place, shown);
}

std::string OverlayLine::mismatch(const ScreenImage &picture, const std::string &text) const {
    const ScreenText reader(picture, font);
    const std::string differs = reader.mismatch(text, place, shown);
    // The message leads with what reads from the unmasked picture, such as "Til", and then the
    // first difference.
    return differs.empty() ? "" : "\"" + reader.read(place, shown) + "\" shown: " + differs;
}

}
