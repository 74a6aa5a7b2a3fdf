#ifndef TESTS_SUPPORT_PIXEL_HUE_H
#define TESTS_SUPPORT_PIXEL_HUE_H

#include "tests/support/viewer/ScreenImage.h"

#include <algorithm>
#include <array>
#include <string>

namespace Support {

// The hue family of a pixel, for telling apart what the generated data
// draws in bright colours (the sample textures' red, green, blue, yellow,
// purple and cyan) whatever their brightness: a texel drawn darker, or
// blended with black at an edge, keeps the ratios of its channels. Grey,
// white, black and in-between shades such as orange are NONE.
enum class Hue {
    NONE,
    RED,
    GREEN,
    BLUE,
    YELLOW,
    PURPLE,
    CYAN
};

inline Hue hueOf(const ScreenImage::Pixel &pixel) {
    const int top = std::max({pixel.red, pixel.green, pixel.blue});
    if(top < 64)
        return Hue::NONE;
    // 2 for a channel near the brightest one, 0 for one well below it.
    auto level = [top](int channel) { return channel * 100 >= top * 60 ? 2 : channel * 100 <= top * 45 ? 0 : 1; };
    const int red = level(pixel.red), green = level(pixel.green), blue = level(pixel.blue);
    if(red == 1 || green == 1 || blue == 1)
        return Hue::NONE;
    switch(red * 9 + green * 3 + blue) {
    case 18:
        return Hue::RED;
    case 6:
        return Hue::GREEN;
    case 2:
        return Hue::BLUE;
    case 24:
        return Hue::YELLOW;
    case 20:
        return Hue::PURPLE;
    case 8:
        return Hue::CYAN;
    default:
        return Hue::NONE;
    }
}

// The hue's name, for failure messages.
inline std::string nameOf(Hue hue) {
    switch(hue) {
    case Hue::RED:
        return "red";
    case Hue::GREEN:
        return "green";
    case Hue::BLUE:
        return "blue";
    case Hue::YELLOW:
        return "yellow";
    case Hue::PURPLE:
        return "purple";
    case Hue::CYAN:
        return "cyan";
    case Hue::NONE:
        break;
    }
    return "none";
}

// The pixels of hue in the rectangle [left, right) x [top, bottom).
inline unsigned countHue(const ScreenImage &image, Hue hue, unsigned left, unsigned top, unsigned right, unsigned bottom) {
    unsigned count = 0;
    for(unsigned y = top; y < bottom; y++) {
        for(unsigned x = left; x < right; x++)
            count += hueOf(image.at(x, y)) == hue ? 1 : 0;
    }
    return count;
}

inline unsigned countHue(const ScreenImage &image, Hue hue) {
    return countHue(image, hue, 0, 0, image.width, image.height);
}

// The pixels of every hue in the picture, indexed by the hue's value: one
// pass, for pictures judged while the program runs on.
inline std::array<unsigned, 7> countHues(const ScreenImage &image) {
    std::array<unsigned, 7> counts = {};
    for(unsigned y = 0; y < image.height; y++) {
        for(unsigned x = 0; x < image.width; x++)
            counts[static_cast<size_t>(hueOf(image.at(x, y)))]++;
    }
    return counts;
}

}

#endif // TESTS_SUPPORT_PIXEL_HUE_H
