#ifndef UTILITIES_IMAGE_PALETTE_2D_H
#define UTILITIES_IMAGE_PALETTE_2D_H

#include "utilities/Grid2DPlacementNormal.h"
#include "utilities/Image2D.h"
#include "utilities/ImageMorbin2D.h"
#include "utilities/ImagePaletteBase2D.h"

namespace Utilities {

// Row-major palette image, the form in which textures, video frames, particle
// atlases and font sheets are decoded.
class ImagePalette2D : public ImagePaletteBase2D<Grid2DPlacementNormal, unsigned char> {
public:
    ImagePalette2D(unsigned short width, unsigned short height, const ColorPalette &palette);
    // The palette strip: 1 pixel wide, one row per entry holding that
    // entry's index (1 × 1 holding 0 for an empty palette).
    explicit ImagePalette2D(const ColorPalette &palette);

    // False when destination is no ImagePalette2D, is this image, or the
    // rectangle leaves this image; indexes are clamped to the destination's palette.
    bool subImage(unsigned short x, unsigned short y, unsigned short width, unsigned short height,
        ImagePaletteBase2D &destination) const override;
    Image2D toColorImage() const override;
    ImageMorbin2D toColorMorbinImage() const override;
};

}

#endif // UTILITIES_IMAGE_PALETTE_2D_H
