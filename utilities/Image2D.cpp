/*
 * Builds Image2D images: plain construction, a copy of another image in a new pixel format, and
 * region copies into Image2D destinations only.
 */
#include "Image2D.h"

namespace Utilities {

Image2D::Image2D(unsigned short width, unsigned short height, const PixelFormatColor &format, Buffer::Endian endian)
    : ImageColor2D(width, height, format, endian) {}

Image2D::Image2D(const Image2D &other, const PixelFormatColor &format)
    : ImageColor2D(other.getWidth(), other.getHeight(), format, other.getEndian()) {
    // Copies pixel by pixel through readPixel and writePixel, because the two images' formats may
    // differ.
    for(unsigned short y = 0; y < height; y++) {
        for(unsigned short x = 0; x < width; x++)
            writePixel(x, y, other.readPixel(x, y));
    }
}

bool Image2D::subImage(unsigned short x, unsigned short y, unsigned short width, unsigned short height,
    ImageColor2D<Grid2DPlacementNormal, unsigned char> &destination) const {
    // Any other destination gives false with nothing copied.
    if(dynamic_cast<Image2D *>(&destination) == nullptr)
        return false;
    return copyRegion(x, y, width, height, destination);
}

}
