/*
 * Implements the row-major palette image over its palette base. The palette-strip constructor
 * writes index i into row i. subImage checks the rectangle, gives the destination the rectangle's
 * size and copies indexes clamped to the destination's own palette. The two conversions read each
 * pixel's palette colour and write it into a new direct-colour image of the palette's format and
 * byte order.
 */
#include "ImagePalette2D.h"

namespace Utilities {

namespace {

template <class Target>
void copyColors(const ImagePalette2D &source, Target &target) {
    for(unsigned short y = 0; y < source.getHeight(); y++) {
        for(unsigned short x = 0; x < source.getWidth(); x++)
            target.writePixel(x, y, source.readPixel(x, y));
    }
}

}

ImagePalette2D::ImagePalette2D(unsigned short width, unsigned short height, const ColorPalette &palette)
    : ImagePaletteBase2D(width, height, palette) {}

ImagePalette2D::ImagePalette2D(const ColorPalette &palette)
    : ImagePaletteBase2D(1, static_cast<unsigned short>(palette.getLastIndex()) + 1, palette) {
    for(unsigned short i = 0; i < height; i++)
        cells[i] = static_cast<unsigned char>(i);
}

bool ImagePalette2D::subImage(
    unsigned short x, unsigned short y, unsigned short width, unsigned short height, ImagePaletteBase2D &destination) const {
    auto *target = dynamic_cast<ImagePalette2D *>(&destination);
    if(target == nullptr || target == this)
        return false;
    // Summed in 32 bits: x = 60000 with width = 10000 gives 70000, beyond any width, so the call
    // is rejected.
    if(static_cast<uint32_t>(x) + width > this->width || static_cast<uint32_t>(y) + height > this->height)
        return false;
    target->width = width;
    target->height = height;
    target->updateCellBuffer();
    for(unsigned short i = 0; i < width; i++) {
        for(unsigned short j = 0; j < height; j++)
            target->setValue(i, j, target->clamp(getValue(x + i, y + j)));
    }
    return true;
}

Image2D ImagePalette2D::toColorImage() const {
    Image2D image(width, height, *palette.getColorFormat(), palette.getEndian());
    copyColors(*this, image);
    return image;
}

ImageMorbin2D ImagePalette2D::toColorMorbinImage() const {
    ImageMorbin2D image(width, height, *palette.getColorFormat(), palette.getEndian());
    copyColors(*this, image);
    return image;
}

}
