#ifndef UTILITIES_PIXEL_FORMAT_COLOR_W8_H
#define UTILITIES_PIXEL_FORMAT_COLOR_W8_H

#include "utilities/PixelFormatColor.h"

namespace Utilities {

// One grey byte per pixel; red alone is stored, and it reads back as grey with full alpha.
class PixelFormatColor_W8 : public PixelFormatColor {
public:
    explicit PixelFormatColor_W8(int32_t gamma = LINEAR) : PixelFormatColor(gamma) {}

    PixelFormat *duplicate() const override;
    std::string getName() const override;
    unsigned byteSize() const override { return 1; }
    void writePixel(Buffer::Writer &writer, Buffer::Endian endian, const GenericColor &color) const override;
    GenericColor readPixel(Buffer::Reader &reader, Buffer::Endian endian) const override;
};

}

#endif // UTILITIES_PIXEL_FORMAT_COLOR_W8_H
