#ifndef UTILITIES_IMAGE_PALETTE_BASE_2D_H
#define UTILITIES_IMAGE_PALETTE_BASE_2D_H

#include "utilities/ColorPalette.h"
#include "utilities/ImageBase2D.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Utilities {

class Image2D;
class ImageMorbin2D;

// A palette image: one index byte per pixel into a palette copy of its own.
// Every index the image operations store is clamped to the palette's last
// entry, so pixels never point past the palette.
template <class P, class T>
class ImagePaletteBase2D : public ImageBase2D<P, T> {
public:
    using GenericColor = PixelFormatColor::GenericColor;

    // Every index 0; the image keeps a copy of palette.
    ImagePaletteBase2D(unsigned short width, unsigned short height, const ColorPalette &palette)
        : ImageBase2D<P, T>(width, height, static_cast<size_t>(width) * height), palette(palette) {}
    virtual ~ImagePaletteBase2D() {}

    Buffer::Endian getEndian() const override { return palette.getEndian(); }
    const PixelFormatColor *getPixelFormat() const override { return palette.getColorFormat(); }

    // The palette entry of the pixel's index (outside the image, of the first
    // stored index); throws Buffer::BufferOutOfBounds when the palette is empty.
    GenericColor readPixel(unsigned short x, unsigned short y) const override { return palette.getIndex(this->getValue(x, y)); }

    // One index byte per pixel, row by row. False, with nothing read, when the
    // reader holds fewer bytes in all than the image has pixels.
    virtual bool fromReader(Buffer::Reader &reader) {
        size_t count = this->cells.size();
        if(reader.totalSize() < count)
            return false;
        // The indexes come in one piece when they all fit; otherwise byte by
        // byte, so that the read throws where they run out.
        if(reader.totalSize() - reader.getPosition() >= count && sizeof(T) == 1) {
            reader.readBytes(reinterpret_cast<uint8_t *>(this->cells.data()), count);
            const unsigned int last = palette.getLastIndex();
            for(T &index : this->cells)
                index = static_cast<T>(std::min<unsigned int>(index, last));
            return true;
        }
        for(size_t i = 0; i < count; i++)
            this->cells[i] = clamp(reader.readU8());
        return true;
    }

    // False, with nothing written, when fewer bytes than pixels remain in writer.
    virtual bool toWriter(Buffer::Writer &writer) const {
        if(writer.totalSize() - writer.getPosition() < this->cells.size())
            return false;
        for(T index : this->cells)
            writer.writeU8(index);
        return true;
    }

    // Appends the index bytes after those already in buffer.
    virtual bool addToBuffer(Buffer &buffer) const {
        size_t start = buffer.getByteAmount();
        buffer.allocate(this->cells.size());
        Buffer::Writer writer = buffer.getWriter(start, 0);
        return toWriter(writer);
    }

    const ColorPalette *getColorPalette() const { return &palette; }

    // Copies other's indexes (not colours) to (x + i, y + j); false, with
    // nothing changed, when other does not fit.
    virtual bool inscribeSubImage(unsigned short x, unsigned short y, const ImagePaletteBase2D &other) {
        if(static_cast<uint32_t>(x) + other.getWidth() > this->width ||
            static_cast<uint32_t>(y) + other.getHeight() > this->height)
            return false;
        for(unsigned short i = 0; i < other.getWidth(); i++) {
            for(unsigned short j = 0; j < other.getHeight(); j++)
                this->setValue(x + i, y + j, clamp(other.getValue(i, j)));
        }
        return true;
    }

    virtual bool subImage(unsigned short x, unsigned short y, unsigned short width, unsigned short height,
        ImagePaletteBase2D &destination) const = 0;

    // Indexes packed bits per pixel, the first bit of each the most
    // significant. False, with nothing changed, for a bit count outside 1 to 8
    // or a vector too short for every pixel.
    virtual bool fromBitfield(const std::vector<bool> &packed, unsigned int bits) {
        if(bits < 1 || bits > 8)
            return false;
        // 64 bits, so that no size of image can wrap the count.
        uint64_t needed = static_cast<uint64_t>(bits) * this->cells.size();
        if(needed == 0)
            return true;
        if(packed.size() < needed)
            return false;
        for(size_t i = 0; i < this->cells.size(); i++) {
            unsigned int index = 0;
            for(size_t bit = i * bits; bit < (i + 1) * bits; bit++)
                index = index << 1 | (packed[bit] ? 1 : 0);
            this->cells[i] = clamp(index);
        }
        return true;
    }

    // The image in the palette's colour format and byte order.
    virtual Image2D toColorImage() const = 0;
    // As toColorImage; the size must keep to the Morton limits.
    virtual ImageMorbin2D toColorMorbinImage() const = 0;

protected:
    T clamp(unsigned int index) const { return static_cast<T>(std::min<unsigned int>(index, palette.getLastIndex())); }

    ColorPalette palette;
};

}

#endif // UTILITIES_IMAGE_PALETTE_BASE_2D_H
