#ifndef UTILITIES_IMAGE_MORBIN_2D_H
#define UTILITIES_IMAGE_MORBIN_2D_H

#include "utilities/ImageColor2D.h"

namespace Utilities {

// Direct-colour image in Morton order. Keep its sizes to powers of two with
// the width equal to the height or twice it; other sizes map some positions
// outside the storage, and those positions are then ignored.
class ImageMorbin2D : public ImageColor2D<Grid2DPlacementMorbin, unsigned char> {
public:
    // All pixel bytes zero; the image keeps a duplicate of format.
    ImageMorbin2D(unsigned short width, unsigned short height, const PixelFormatColor &format, Buffer::Endian endian);

    // False when destination is no ImageMorbin2D, is this image, or the rectangle leaves this image.
    bool subImage(unsigned short x, unsigned short y, unsigned short width, unsigned short height,
        ImageColor2D<Grid2DPlacementMorbin, unsigned char> &destination) const override;
};

}

#endif // UTILITIES_IMAGE_MORBIN_2D_H
