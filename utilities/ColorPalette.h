#ifndef UTILITIES_COLOR_PALETTE_H
#define UTILITIES_COLOR_PALETTE_H

#include "utilities/Buffer.h"
#include "utilities/PixelFormatColor.h"

#include <cstdint>
#include <memory>

namespace Utilities {

// Up to 256 colours stored back to back in one pixel format.
class ColorPalette {
public:
    static constexpr unsigned short MAX_ENTRIES = 256;

    // An empty palette in a duplicate of format, byte order NO_SWAP.
    explicit ColorPalette(const PixelFormatColor &format);
    ColorPalette(const ColorPalette &other);
    ColorPalette &operator=(const ColorPalette &other);
    virtual ~ColorPalette();

    // Sets the entry count, at most 256; kept entries keep their colours and
    // added entries are all zero bytes.
    void setAmount(unsigned short amount);
    // Stores color in entry index; ignored past the last entry or when empty.
    void setIndex(unsigned short index, const PixelFormatColor::GenericColor &color);
    // The last entry's index: 0 when empty, 255 for 256 entries.
    uint8_t getLastIndex() const;
    // Decodes entry index; throws Buffer::BufferOutOfBounds past the last entry.
    PixelFormatColor::GenericColor getIndex(unsigned short index) const;

    const PixelFormatColor *getColorFormat() const { return colorFormat.get(); }
    Buffer::Endian getEndian() const { return endian; }

private:
    size_t entryCount() const;

    std::unique_ptr<PixelFormatColor> colorFormat;
    Buffer colors;
    Buffer::Endian endian;
};

}

#endif // UTILITIES_COLOR_PALETTE_H
