/*
 * Converts between row-major storage offsets and (x, y), reading the grid's current width through
 * the pointer on every call.
 */
#include "Grid2DPlacementNormal.h"

namespace Utilities {

void Grid2DPlacementNormal::getCoordinates(unsigned int index, unsigned short &x, unsigned short &y) const {
    unsigned int rowLength = *width;
    if(rowLength == 0) {
        x = static_cast<unsigned short>(index);
        y = 0;
        return;
    }
    // Index 23 with width 10 gives x 3, y 2.
    x = static_cast<unsigned short>(index % rowLength);
    y = static_cast<unsigned short>(index / rowLength);
}

unsigned int Grid2DPlacementNormal::getOffset(unsigned short x, unsigned short y) const {
    // Width 10 and (3, 2) give offset 23.
    return static_cast<unsigned int>(y) * *width + x;
}

}
