/*
 * Declares a format of four bytes per pixel whose byteSize is fixed. Like every colour format, it
 * carries the gamma flag given at construction, which its channel rules read.
 */
#ifndef UTILITIES_PIXEL_FORMAT_COLOR_R8G8B8A8_H
#define UTILITIES_PIXEL_FORMAT_COLOR_R8G8B8A8_H

#include "utilities/PixelFormatColor.h"

namespace Utilities {

// Red, green, blue and alpha bytes; alpha is always stored linear.
class PixelFormatColor_R8G8B8A8 : public PixelFormatColor {
public:
    // The flag goes to the base class, where duplicate can copy it.
    explicit PixelFormatColor_R8G8B8A8(int32_t gamma = LINEAR) : PixelFormatColor(gamma) {}

    PixelFormat *duplicate() const override;
    std::string getName() const override;
    unsigned byteSize() const override { return 4; }
    void writePixel(Buffer::Writer &writer, Buffer::Endian endian, const GenericColor &color) const override;
    GenericColor readPixel(Buffer::Reader &reader, Buffer::Endian endian) const override;
};

}

#endif // UTILITIES_PIXEL_FORMAT_COLOR_R8G8B8A8_H
