/*
 * Keeps palette entries packed back to back in a Buffer, encoded by a private copy of a
 * PixelFormatColor. The entry count is derived from the byte count divided by the format's byte
 * size. Each get or set hands the format a Reader or Writer spanning exactly one entry, so a
 * faulty format throws instead of touching a neighbour.
 */
#include "ColorPalette.h"

#include <algorithm>
#include <cassert>

namespace Utilities {

namespace {

std::unique_ptr<PixelFormatColor> duplicateFormat(const PixelFormatColor &format) {
    std::unique_ptr<PixelFormatColor> copy = format.duplicateColor();
    assert(copy != nullptr);
    return copy;
}

}

ColorPalette::ColorPalette(const PixelFormatColor &format) : colorFormat(duplicateFormat(format)), endian(Buffer::NO_SWAP) {}

// Each copy duplicates the format, so no two palettes share one.
ColorPalette::ColorPalette(const ColorPalette &other)
    : colorFormat(duplicateFormat(*other.colorFormat)), colors(other.colors), endian(other.endian) {}

ColorPalette &ColorPalette::operator=(const ColorPalette &other) {
    if(this != &other) {
        colorFormat = duplicateFormat(*other.colorFormat);
        colors = other.colors;
        endian = other.endian;
    }
    return *this;
}

ColorPalette::~ColorPalette() {}

size_t ColorPalette::entryCount() const {
    // A zero-size format would divide by zero, so it counts as empty.
    unsigned size = colorFormat->byteSize();
    return size == 0 ? 0 : colors.getByteAmount() / size;
}

void ColorPalette::setAmount(unsigned short amount) {
    // An amount of 300 is clamped to 256; with a 3-byte format, 16 entries take 48 bytes.
    size_t count = std::min<size_t>(amount, MAX_ENTRIES);
    // Shrinking keeps the first entries; growing appends zero bytes.
    colors.getVector().resize(count * colorFormat->byteSize());
}

void ColorPalette::setIndex(unsigned short index, const PixelFormatColor::GenericColor &color) {
    if(entryCount() == 0 || index > getLastIndex())
        return;
    size_t size = colorFormat->byteSize();
    // Any write past this one entry throws BufferOutOfBounds.
    Buffer::Writer writer = colors.getWriter(index * size, size);
    colorFormat->writePixel(writer, endian, color);
}

uint8_t ColorPalette::getLastIndex() const {
    size_t count = entryCount();
    return count == 0 ? 0 : static_cast<uint8_t>(count - 1);
}

PixelFormatColor::GenericColor ColorPalette::getIndex(unsigned short index) const {
    size_t size = colorFormat->byteSize();
    // With 2-byte entries, index 3 starts at byte 6 and needs 8 bytes held.
    size_t start = static_cast<size_t>(index) * size;
    // Past the end the reader is empty, so the format's first read throws.
    Buffer::Reader reader(nullptr, 0);
    if(start + size <= colors.getByteAmount())
        reader = Buffer::Reader(colors.dat() + start, size);
    return colorFormat->readPixel(reader, endian);
}

}
