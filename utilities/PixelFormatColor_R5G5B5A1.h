#ifndef UTILITIES_PIXEL_FORMAT_COLOR_R5G5B5A1_H
#define UTILITIES_PIXEL_FORMAT_COLOR_R5G5B5A1_H

#include "utilities/PixelFormatColor.h"

namespace Utilities {

// One 16-bit word per pixel: blue in bits 0-4, green in 5-9, red in 10-14, alpha in bit 15.
class PixelFormatColor_R5G5B5A1 : public PixelFormatColor {
public:
    explicit PixelFormatColor_R5G5B5A1(int32_t gamma = LINEAR) : PixelFormatColor(gamma) {}

    PixelFormat *duplicate() const override;
    std::string getName() const override;
    unsigned byteSize() const override { return 2; }
    void writePixel(Buffer::Writer &writer, Buffer::Endian endian, const GenericColor &color) const override;
    GenericColor readPixel(Buffer::Reader &reader, Buffer::Endian endian) const override;
};

}

#endif // UTILITIES_PIXEL_FORMAT_COLOR_R5G5B5A1_H
