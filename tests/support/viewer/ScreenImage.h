#ifndef TESTS_SUPPORT_SCREEN_IMAGE_H
#define TESTS_SUPPORT_SCREEN_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Support {

// A picture read from the screen: rows top first, three bytes a pixel.
struct ScreenImage {
    struct Pixel {
        uint8_t red = 0;
        uint8_t green = 0;
        uint8_t blue = 0;
    };

    unsigned width = 0;
    unsigned height = 0;
    std::vector<uint8_t> rgb;

    // Each channel at most this far above black counts as dark: the
    // background, or text and terrain drawn in none of their colours.
    static constexpr int DARK_LEVEL = 8;
    static bool isDark(const Pixel &pixel) {
        return pixel.red <= DARK_LEVEL && pixel.green <= DARK_LEVEL && pixel.blue <= DARK_LEVEL;
    }

    bool empty() const { return width == 0 || height == 0; }
    // The pixels that are not dark in the columns [left, right) of the rows
    // [top, bottom), cut to the picture.
    unsigned countLit(unsigned left, unsigned top, unsigned right, unsigned bottom) const {
        unsigned lit = 0;
        for(unsigned y = top; y < bottom && y < height; y++) {
            for(unsigned x = left; x < right && x < width; x++)
                lit += isDark(at(x, y)) ? 0 : 1;
        }
        return lit;
    }
    // The pixel at (x, y), x to the right and y down from the top-left corner; black outside.
    Pixel at(unsigned x, unsigned y) const {
        if(x >= width || y >= height)
            return {};
        const uint8_t *pixel = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return {pixel[0], pixel[1], pixel[2]};
    }
};

}

#endif // TESTS_SUPPORT_SCREEN_IMAGE_H
