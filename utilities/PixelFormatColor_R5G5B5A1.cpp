/*
 * Packs a colour into one 16-bit word and unpacks it the same way: the colour channels go through
 * the base class's channel rules at 31, and alpha is a single bit. The word's byte order is the
 * caller's endian.
 */
#include "PixelFormatColor_R5G5B5A1.h"

namespace Utilities {

namespace {

constexpr uint16_t ALPHA_BIT = 0x8000;

}

PixelFormat *PixelFormatColor_R5G5B5A1::duplicate() const {
    return new PixelFormatColor_R5G5B5A1(gamma);
}

std::string PixelFormatColor_R5G5B5A1::getName() const {
    return "Red 5-bit, Green 5-bit, Blue 5-bit, Alpha 1-bit";
}

void PixelFormatColor_R5G5B5A1::writePixel(Buffer::Writer &writer, Buffer::Endian endian, const GenericColor &color) const {
    // encodeChannel masks each field to 0-31, so the shifted fields never overlap; white gives 31
    // << 10 | 31 << 5 | 31 = 0x7FFF before alpha.
    uint32_t word = encodeChannel(color.red, 31) << 10 | encodeChannel(color.green, 31) << 5 | encodeChannel(color.blue, 31);
    // Exactly half leaves the pixel transparent.
    if(color.alpha > 0.5f)
        word |= ALPHA_BIT;
    writer.writeU16(static_cast<uint16_t>(word), endian);
}

PixelFormatColor::GenericColor PixelFormatColor_R5G5B5A1::readPixel(Buffer::Reader &reader, Buffer::Endian endian) const {
    uint16_t word = reader.readU16(endian);
    // Alpha reads back only as 0 or 1.
    return {decodeChannel((word >> 10) & 31, 31), decodeChannel((word >> 5) & 31, 31), decodeChannel(word & 31, 31),
        (word & ALPHA_BIT) != 0 ? 1.0f : 0.0f};
}

}
