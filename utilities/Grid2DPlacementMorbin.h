#ifndef UTILITIES_GRID_2D_PLACEMENT_MORBIN_H
#define UTILITIES_GRID_2D_PLACEMENT_MORBIN_H

#include "utilities/Grid2DPlacement.h"

namespace Utilities {

// Morton (Z) order: the bits of x take the even bit positions of the offset
// and those of y the odd ones. The width plays no part. Every offset lies
// inside width × height cells only for powers of two whose width equals the
// height or twice the height; the grid tests offsets against its storage.
class Grid2DPlacementMorbin final : public Grid2DPlacement {
public:
    explicit Grid2DPlacementMorbin(const unsigned short *width) : Grid2DPlacement(width) {}

    void getCoordinates(unsigned int index, unsigned short &x, unsigned short &y) const override;
    unsigned int getOffset(unsigned short x, unsigned short y) const override;
};

}

#endif // UTILITIES_GRID_2D_PLACEMENT_MORBIN_H
