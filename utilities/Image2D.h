#ifndef UTILITIES_IMAGE_2D_H
#define UTILITIES_IMAGE_2D_H

#include "utilities/ImageColor2D.h"

namespace Utilities {

// Row-major direct-colour image: the form in which textures, map images, font sheets, exports and screenshots pass around.
class Image2D : public ImageColor2D<Grid2DPlacementNormal, unsigned char> {
public:
    // All pixel bytes zero; the image keeps a duplicate of format.
    Image2D(unsigned short width, unsigned short height, const PixelFormatColor &format, Buffer::Endian endian);
    // other converted to format: same size and byte order, every pixel read
    // from other and written in the new format.
    Image2D(const Image2D &other, const PixelFormatColor &format);
    Image2D(const Image2D &) = default;
    Image2D(Image2D &&) = default;
    Image2D &operator=(const Image2D &) = default;
    Image2D &operator=(Image2D &&) = default;

    // False when destination is no Image2D, is this image, or the rectangle leaves this image.
    bool subImage(unsigned short x, unsigned short y, unsigned short width, unsigned short height,
        ImageColor2D<Grid2DPlacementNormal, unsigned char> &destination) const override;
};

}

#endif // UTILITIES_IMAGE_2D_H
