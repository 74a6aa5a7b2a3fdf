#ifndef UTILITIES_GRID_2D_PLACEMENT_NORMAL_H
#define UTILITIES_GRID_2D_PLACEMENT_NORMAL_H

#include "utilities/Grid2DPlacement.h"

namespace Utilities {

// Row-major order: offset y × width + x.
class Grid2DPlacementNormal final : public Grid2DPlacement {
public:
    explicit Grid2DPlacementNormal(const unsigned short *width) : Grid2DPlacement(width) {}

    // With width 0 every index lies on row 0.
    void getCoordinates(unsigned int index, unsigned short &x, unsigned short &y) const override;
    unsigned int getOffset(unsigned short x, unsigned short y) const override;
};

}

#endif // UTILITIES_GRID_2D_PLACEMENT_NORMAL_H
