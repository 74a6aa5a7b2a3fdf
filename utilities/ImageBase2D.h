#ifndef UTILITIES_IMAGE_BASE_2D_H
#define UTILITIES_IMAGE_BASE_2D_H

#include "utilities/Buffer.h"
#include "utilities/GridBase2D.h"
#include "utilities/PixelFormatColor.h"

namespace Utilities {

// An image over a grid of bytes. The grid's cell operations stay out of the
// public interface: images are read and written per pixel.
template <class P, class T>
class ImageBase2D : protected GridBase2D<T, P> {
public:
    using GridBase2D<T, P>::getWidth;
    using GridBase2D<T, P>::getHeight;

    ImageBase2D(const ImageBase2D &) = default;
    ImageBase2D(ImageBase2D &&) = default;
    ImageBase2D &operator=(const ImageBase2D &) = default;
    ImageBase2D &operator=(ImageBase2D &&) = default;
    virtual ~ImageBase2D() {}

    virtual Buffer::Endian getEndian() const = 0;
    // The format every pixel converts through; the image keeps ownership.
    virtual const PixelFormatColor *getPixelFormat() const = 0;
    // The colour at (x, y).
    virtual PixelFormatColor::GenericColor readPixel(unsigned short x, unsigned short y) const = 0;

    // The stored bytes in storage order (null when there are none), for
    // encoders and uploads that take the pixels as they lie.
    const T *getDirectGridData() const { return this->cells.empty() ? nullptr : this->cells.data(); }
    T *getDirectGridData() { return this->cells.empty() ? nullptr : this->cells.data(); }
    size_t getDirectGridSize() const { return this->cells.size(); }

protected:
    ImageBase2D(unsigned short width, unsigned short height, size_t cellCount) : GridBase2D<T, P>(width, height, cellCount) {}
};

}

#endif // UTILITIES_IMAGE_BASE_2D_H
