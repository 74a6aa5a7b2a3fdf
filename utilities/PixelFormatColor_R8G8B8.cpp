/*
 * Stores a colour as three bytes, red then green then blue, each through the base class's channel
 * rules at 255. Alpha is dropped on write and reads back as 1, and the endian goes unused since
 * every field is one byte.
 */
#include "PixelFormatColor_R8G8B8.h"

namespace Utilities {

PixelFormat *PixelFormatColor_R8G8B8::duplicate() const {
    return new PixelFormatColor_R8G8B8(gamma);
}

std::string PixelFormatColor_R8G8B8::getName() const {
    return "Red 8-bit, Green 8-bit, Blue 8-bit";
}

void PixelFormatColor_R8G8B8::writePixel(Buffer::Writer &writer, Buffer::Endian, const GenericColor &color) const {
    // encodeChannel already keeps only the low eight bits, so the cast loses nothing.
    writer.writeU8(static_cast<uint8_t>(encodeChannel(color.red, 255)));
    writer.writeU8(static_cast<uint8_t>(encodeChannel(color.green, 255)));
    writer.writeU8(static_cast<uint8_t>(encodeChannel(color.blue, 255)));
}

PixelFormatColor::GenericColor PixelFormatColor_R8G8B8::readPixel(Buffer::Reader &reader, Buffer::Endian) const {
    // One bounds test for the whole pixel, so a short read moves nothing.
    Buffer::Reader pixel = reader.getReader(3);
    float red = decodeChannel(pixel.readU8(), 255);
    float green = decodeChannel(pixel.readU8(), 255);
    float blue = decodeChannel(pixel.readU8(), 255);
    return {red, green, blue, 1.0f};
}

}
