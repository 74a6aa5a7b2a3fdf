/*
 * Writes only the red channel as one byte through the base channel rules. That byte reads back as
 * equal red, green and blue with alpha 1.
 */
#include "PixelFormatColor_W8.h"

namespace Utilities {

PixelFormat *PixelFormatColor_W8::duplicate() const {
    return new PixelFormatColor_W8(gamma);
}

std::string PixelFormatColor_W8::getName() const {
    return "Black & White 8-bit";
}

void PixelFormatColor_W8::writePixel(Buffer::Writer &writer, Buffer::Endian, const GenericColor &color) const {
    writer.writeU8(static_cast<uint8_t>(encodeChannel(color.red, 255)));
}

PixelFormatColor::GenericColor PixelFormatColor_W8::readPixel(Buffer::Reader &reader, Buffer::Endian) const {
    float grey = decodeChannel(reader.readU8(), 255);
    // Green, blue and alpha given to writePixel are lost.
    return {grey, grey, grey, 1.0f};
}

}
