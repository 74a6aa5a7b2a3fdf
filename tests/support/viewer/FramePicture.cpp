/*
 * Copies an Image2D frame into a ScreenImage of packed RGB bytes, row by row from y 0, so that a
 * frame read back from the environment compares like a screenshot.
 */
#include "FramePicture.h"

#include "utilities/Image2D.h"

#include <cmath>

namespace Support {

ScreenImage FramePicture::of(const Utilities::Image2D &frame) {
    ScreenImage picture;
    picture.width = frame.getWidth();
    picture.height = frame.getHeight();
    picture.rgb.reserve(static_cast<size_t>(picture.width) * picture.height * 3);
    // Scales a channel to 0 to 255 and rounds to the nearest: 0.5 gives 127.5, rounded to 128.
    const auto toByte = [](float channel) { return static_cast<uint8_t>(std::lround(channel * 255.0f)); };
    for(unsigned y = 0; y < picture.height; y++) {
        for(unsigned x = 0; x < picture.width; x++) {
            const auto colour = frame.readPixel(x, y);
            picture.rgb.push_back(toByte(colour.red));
            picture.rgb.push_back(toByte(colour.green));
            picture.rgb.push_back(toByte(colour.blue));
        }
    }
    return picture;
}

}
