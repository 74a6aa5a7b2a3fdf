/*
 * Gives the base placement an empty destructor and an updatePlacement that does nothing.
 */
#include "Grid2DPlacement.h"

namespace Utilities {

Grid2DPlacement::~Grid2DPlacement() {}

void Grid2DPlacement::updatePlacement() {}

}
