#ifndef UTILITIES_GRID_2D_PLACEMENT_H
#define UTILITIES_GRID_2D_PLACEMENT_H

namespace Utilities {

// Maps a cell's (x, y) to its offset in a grid's storage and back. It reads
// the grid's width through a pointer, so it follows later width changes; the
// grid that embeds it gives it that pointer and never copies it elsewhere.
class Grid2DPlacement {
public:
    explicit Grid2DPlacement(const unsigned short *width) : width(width) {}
    Grid2DPlacement(const Grid2DPlacement &) = delete;
    Grid2DPlacement &operator=(const Grid2DPlacement &) = delete;
    virtual ~Grid2DPlacement();

    virtual void updatePlacement();
    virtual void getCoordinates(unsigned int index, unsigned short &x, unsigned short &y) const = 0;
    virtual unsigned int getOffset(unsigned short x, unsigned short y) const = 0;

protected:
    const unsigned short *width;
};

}

#endif // UTILITIES_GRID_2D_PLACEMENT_H
