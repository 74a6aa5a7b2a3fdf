#ifndef UTILITIES_IMAGE_COLOR_2D_H
#define UTILITIES_IMAGE_COLOR_2D_H

#include "utilities/ImageBase2D.h"

#include <algorithm>
#include <cassert>
#include <memory>
#include <stdexcept>
#include <typeinfo>

namespace Utilities {

// A direct-colour image: each pixel is byteSize() bytes of its own pixel
// format, starting at the placement's offset of (x, y) times byteSize().
template <class P, class T>
class ImageColor2D : public ImageBase2D<P, T> {
public:
    using GenericColor = PixelFormatColor::GenericColor;

    ImageColor2D(unsigned short width, unsigned short height, const PixelFormatColor &format, Buffer::Endian endian)
        : ImageBase2D<P, T>(width, height, static_cast<size_t>(width) * height * format.byteSize()),
          pixelFormat(copyFormat(format)), endian(endian) {}

    // A moved-from image keeps a pixel format of its own and is left 0 × 0.
    ImageColor2D(const ImageColor2D &other)
        : ImageBase2D<P, T>(other), pixelFormat(copyFormat(*other.pixelFormat)), endian(other.endian) {}
    ImageColor2D(ImageColor2D &&other)
        : ImageBase2D<P, T>(std::move(other)), pixelFormat(copyFormat(*other.pixelFormat)), endian(other.endian) {}
    ImageColor2D &operator=(const ImageColor2D &other) {
        if(this != &other) {
            ImageBase2D<P, T>::operator=(other);
            pixelFormat = copyFormat(*other.pixelFormat);
            endian = other.endian;
        }
        return *this;
    }
    ImageColor2D &operator=(ImageColor2D &&other) {
        if(this != &other) {
            ImageBase2D<P, T>::operator=(std::move(other));
            pixelFormat = copyFormat(*other.pixelFormat);
            endian = other.endian;
        }
        return *this;
    }

    virtual ~ImageColor2D() {}

    // Mirror whole pixels.
    void flipHorizontally() override {
        if(this->width < 2 || this->height == 0)
            return;
        for(unsigned short y = 0; y < this->height; y++) {
            for(unsigned short x = 0; x < this->width / 2; x++)
                swapPixels(x, y, this->width - 1 - x, y);
        }
    }

    void flipVertically() override {
        if(this->height < 2 || this->width == 0)
            return;
        for(unsigned short x = 0; x < this->width; x++) {
            for(unsigned short y = 0; y < this->height / 2; y++)
                swapPixels(x, y, x, this->height - 1 - y);
        }
    }

    Buffer::Endian getEndian() const override { return endian; }
    const PixelFormatColor *getPixelFormat() const override { return pixelFormat.get(); }

    // Opaque black outside the image.
    GenericColor readPixel(unsigned short x, unsigned short y) const override {
        size_t offset = this->findCell(x, y, pixelSize());
        if(offset == this->NO_CELL)
            return {0.0f, 0.0f, 0.0f, 1.0f};
        Buffer::Reader reader(this->cells.data() + offset, pixelSize());
        return pixelFormat->readPixel(reader, endian);
    }

    // Copies every pixel of other to (x + i, y + j), converting colours;
    // false, with nothing changed, when other does not fit.
    virtual bool inscribeSubImage(unsigned short x, unsigned short y, const ImageColor2D &other) {
        if(static_cast<uint32_t>(x) + other.getWidth() > this->width ||
            static_cast<uint32_t>(y) + other.getHeight() > this->height)
            return false;
        if(sameEncoding(other)) {
            copyPixels(x, y, other);
            return true;
        }
        for(unsigned short i = 0; i < other.getWidth(); i++) {
            for(unsigned short j = 0; j < other.getHeight(); j++)
                writePixel(x + i, y + j, other.readPixel(i, j));
        }
        return true;
    }

    // Resizes destination, which must be of this image's own class, and
    // copies the rectangle into it in the destination's pixel format; false
    // when the class differs or the rectangle leaves this image.
    virtual bool subImage(
        unsigned short x, unsigned short y, unsigned short width, unsigned short height, ImageColor2D &destination) const = 0;

    // False, with nothing changed, outside the image.
    virtual bool writePixel(unsigned short x, unsigned short y, const GenericColor &color) {
        size_t offset = this->findCell(x, y, pixelSize());
        if(offset == this->NO_CELL)
            return false;
        Buffer::Writer writer(this->cells.data() + offset, pixelSize());
        pixelFormat->writePixel(writer, endian, color);
        return true;
    }

    // Decodes every pixel, in storage order, from reader in the given byte
    // order. False, with nothing read, when the reader holds too few bytes in
    // all; throws Buffer::BufferOutOfBounds when they run out after its
    // position, and std::overflow_error when a pixel has no place to go.
    virtual bool fromReader(Buffer::Reader &reader, Buffer::Endian readEndian) {
        if(reader.totalSize() < byteCount())
            return false;
        size_t count = pixelCount();
        for(size_t i = 0; i < count; i++) {
            unsigned short x, y;
            this->placement.getCoordinates(static_cast<unsigned int>(i), x, y);
            if(!writePixel(x, y, pixelFormat->readPixel(reader, readEndian)))
                throw std::overflow_error("There is a problem with the fromReader command!");
        }
        return true;
    }

    // Encodes every pixel, in storage order, in the given byte order. False,
    // with nothing written, when the writer spans too few bytes in all.
    virtual bool toWriter(Buffer::Writer &writer, Buffer::Endian writeEndian) const {
        if(writer.totalSize() < byteCount())
            return false;
        size_t count = pixelCount();
        for(size_t i = 0; i < count; i++) {
            unsigned short x, y;
            this->placement.getCoordinates(static_cast<unsigned int>(i), x, y);
            pixelFormat->writePixel(writer, writeEndian, readPixel(x, y));
        }
        return true;
    }

    // Appends the encoded pixels after the bytes already in buffer.
    virtual bool addToBuffer(Buffer &buffer, Buffer::Endian writeEndian) const {
        size_t start = buffer.getByteAmount();
        buffer.allocate(byteCount());
        Buffer::Writer writer = buffer.getWriter(start, 0);
        return toWriter(writer, writeEndian);
    }

    // Sets the size and resizes the pixel bytes as updateCellBuffer() does.
    void setDimensions(unsigned short width, unsigned short height) {
        this->width = width;
        this->height = height;
        updateCellBuffer();
    }

protected:
    void updateCellBuffer() override { this->cells.resize(byteCount()); }

    // The grid's cell operations act on the first byte of each pixel.
    void setValue(unsigned short x, unsigned short y, T value) override {
        size_t offset = this->findCell(x, y, pixelSize());
        if(offset != this->NO_CELL)
            this->cells[offset] = value;
    }

    T getValue(unsigned short x, unsigned short y) const override {
        size_t offset = this->findCell(x, y, pixelSize());
        if(offset != this->NO_CELL)
            return this->cells[offset];
        return this->cells.empty() ? T() : this->cells[0];
    }

    T *getRef(unsigned short x, unsigned short y) override {
        size_t offset = this->findCell(x, y, pixelSize());
        return offset == this->NO_CELL ? nullptr : &this->cells[offset];
    }
    const T *getRef(unsigned short x, unsigned short y) const override { return const_cast<ImageColor2D *>(this)->getRef(x, y); }

    // The copy behind subImage, once the destination's class is known good.
    bool copyRegion(
        unsigned short x, unsigned short y, unsigned short width, unsigned short height, ImageColor2D &destination) const {
        // Resizing the destination first would lose the source when they are one image.
        if(&destination == this)
            return false;
        if(static_cast<uint32_t>(x) + width > this->width || static_cast<uint32_t>(y) + height > this->height)
            return false;
        destination.setDimensions(width, height);
        for(unsigned short i = 0; i < width; i++) {
            for(unsigned short j = 0; j < height; j++)
                destination.writePixel(i, j, readPixel(x + i, y + j));
        }
        return true;
    }

    size_t pixelSize() const { return pixelFormat->byteSize(); }
    size_t pixelCount() const { return static_cast<size_t>(this->width) * this->height; }
    size_t byteCount() const { return pixelCount() * pixelSize(); }

    std::unique_ptr<PixelFormatColor> pixelFormat;
    Buffer::Endian endian;

private:
    static std::unique_ptr<PixelFormatColor> copyFormat(const PixelFormatColor &format) {
        std::unique_ptr<PixelFormatColor> copy = format.duplicateColor();
        assert(copy != nullptr);
        return copy;
    }

    void swapPixels(unsigned short x0, unsigned short y0, unsigned short x1, unsigned short y1) {
        size_t first = this->findCell(x0, y0, pixelSize());
        size_t second = this->findCell(x1, y1, pixelSize());
        if(first == this->NO_CELL || second == this->NO_CELL)
            return;
        std::swap_ranges(this->cells.begin() + first, this->cells.begin() + first + pixelSize(), this->cells.begin() + second);
    }

    // Whether other stores colours exactly as this image does. Every format
    // decodes its stored bits into a colour that encodes back into the very
    // same bits, so between such images a colour copy is a byte copy.
    bool sameEncoding(const ImageColor2D &other) const {
        return typeid(*pixelFormat) == typeid(*other.pixelFormat) && pixelFormat->getGamma() == other.pixelFormat->getGamma() &&
            endian == other.endian;
    }

    // Copies every pixel of other, which fits, to (x + i, y + j) as bytes.
    void copyPixels(unsigned short x, unsigned short y, const ImageColor2D &other) {
        const size_t size = pixelSize();
        for(unsigned short i = 0; i < other.getWidth(); i++) {
            for(unsigned short j = 0; j < other.getHeight(); j++) {
                const size_t to = this->findCell(x + i, y + j, size), from = other.findCell(i, j, size);
                std::copy_n(other.cells.begin() + from, size, this->cells.begin() + to);
            }
        }
    }
};

}

#endif // UTILITIES_IMAGE_COLOR_2D_H
