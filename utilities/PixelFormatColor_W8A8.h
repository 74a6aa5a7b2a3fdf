#ifndef UTILITIES_PIXEL_FORMAT_COLOR_W8A8_H
#define UTILITIES_PIXEL_FORMAT_COLOR_W8A8_H

#include "utilities/PixelFormatColor.h"

namespace Utilities {

// Grey then alpha, one byte each. Nothing makes one yet, so it defines no
// operation; the image file formats still recognise it.
class PixelFormatColor_W8A8 : public PixelFormatColor {
public:
    explicit PixelFormatColor_W8A8(int32_t gamma = LINEAR) : PixelFormatColor(gamma) {}
};

}

#endif // UTILITIES_PIXEL_FORMAT_COLOR_W8A8_H
