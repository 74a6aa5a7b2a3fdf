#include "Grid2DPlacementMorbin.h"

namespace Utilities {

namespace {

// Moves bit i of value to bit 2i.
unsigned int spreadBits(unsigned int value) {
    value &= 0xFFFF;
    value = (value | (value << 8)) & 0x00FF00FF;
    value = (value | (value << 4)) & 0x0F0F0F0F;
    value = (value | (value << 2)) & 0x33333333;
    value = (value | (value << 1)) & 0x55555555;
    return value;
}

// Moves bit 2i of value to bit i, dropping the odd bits.
unsigned int gatherBits(unsigned int value) {
    value &= 0x55555555;
    value = (value | (value >> 1)) & 0x33333333;
    value = (value | (value >> 2)) & 0x0F0F0F0F;
    value = (value | (value >> 4)) & 0x00FF00FF;
    value = (value | (value >> 8)) & 0x0000FFFF;
    return value;
}

}

void Grid2DPlacementMorbin::getCoordinates(unsigned int index, unsigned short &x, unsigned short &y) const {
    x = static_cast<unsigned short>(gatherBits(index));
    y = static_cast<unsigned short>(gatherBits(index >> 1));
}

unsigned int Grid2DPlacementMorbin::getOffset(unsigned short x, unsigned short y) const {
    return spreadBits(x) | spreadBits(y) << 1;
}

}
