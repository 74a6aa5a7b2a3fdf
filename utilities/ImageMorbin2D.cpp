/*
 * Builds Morton-order colour images through the colour-image base; subImage turns away any
 * destination that is not an ImageMorbin2D and passes every other one to copyRegion.
 */
#include "ImageMorbin2D.h"

namespace Utilities {

ImageMorbin2D::ImageMorbin2D(unsigned short width, unsigned short height, const PixelFormatColor &format, Buffer::Endian endian)
    : ImageColor2D(width, height, format, endian) {}

bool ImageMorbin2D::subImage(unsigned short x, unsigned short y, unsigned short width, unsigned short height,
    ImageColor2D<Grid2DPlacementMorbin, unsigned char> &destination) const {
    if(dynamic_cast<ImageMorbin2D *>(&destination) == nullptr)
        return false;
    return copyRegion(x, y, width, height, destination);
}

}
