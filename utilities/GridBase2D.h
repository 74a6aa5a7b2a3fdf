#ifndef UTILITIES_GRID_BASE_2D_H
#define UTILITIES_GRID_BASE_2D_H

#include "utilities/Grid2DPlacementMorbin.h"
#include "utilities/Grid2DPlacementNormal.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Utilities {

// A width × height array of cells of type T, laid out by the placement P.
// Positions outside the grid are ignored by setValue, give null from getRef
// and the first stored cell from getValue; no operation throws.
template <class T, class P>
class GridBase2D {
public:
    GridBase2D(unsigned short width, unsigned short height) : GridBase2D(width, height, static_cast<size_t>(width) * height) {}

    // Copies and moves give the new grid a placement over its own width, so
    // no placement ever reads another object's fields.
    GridBase2D(const GridBase2D &other) : width(other.width), height(other.height), cells(other.cells), placement(&this->width) {}
    GridBase2D(GridBase2D &&other) noexcept
        : width(other.width), height(other.height), cells(std::move(other.cells)), placement(&this->width) {
        other.clearCells();
    }
    GridBase2D &operator=(const GridBase2D &other) {
        if(this != &other) {
            width = other.width;
            height = other.height;
            cells = other.cells;
        }
        return *this;
    }
    GridBase2D &operator=(GridBase2D &&other) noexcept {
        if(this != &other) {
            width = other.width;
            height = other.height;
            cells = std::move(other.cells);
            other.clearCells();
        }
        return *this;
    }

    // Resizes the storage to width × height cells; kept cells stay at their
    // storage offsets, added cells are zero.
    virtual void updateCellBuffer() { cells.resize(static_cast<size_t>(width) * height); }

    virtual ~GridBase2D() {}

    // Copies other with its top-left corner at (x, y); false, with nothing
    // copied, when it does not fit.
    virtual bool inscribeSubGrid(unsigned short x, unsigned short y, const GridBase2D &other) {
        if(static_cast<uint32_t>(x) + other.width > width || static_cast<uint32_t>(y) + other.height > height)
            return false;
        for(unsigned short i = 0; i < other.width; i++) {
            for(unsigned short j = 0; j < other.height; j++)
                setValue(x + i, y + j, other.getValue(i, j));
        }
        return true;
    }

    virtual void flipHorizontally() {
        if(width < 2 || height == 0)
            return;
        for(unsigned short y = 0; y < height; y++) {
            for(unsigned short x = 0; x < width / 2; x++)
                swapValues(x, y, width - 1 - x, y);
        }
    }

    virtual void flipVertically() {
        if(height < 2)
            return;
        for(unsigned short x = 0; x < width; x++) {
            for(unsigned short y = 0; y < height / 2; y++)
                swapValues(x, y, x, height - 1 - y);
        }
    }

    virtual void setValue(unsigned short x, unsigned short y, T value) {
        size_t offset = findCell(x, y, 1);
        if(offset != NO_CELL)
            cells[offset] = value;
    }

    // Outside the grid: the first stored cell, or a default cell when there is none.
    virtual T getValue(unsigned short x, unsigned short y) const {
        size_t offset = findCell(x, y, 1);
        if(offset != NO_CELL)
            return cells[offset];
        return cells.empty() ? T() : cells[0];
    }

    virtual const T *getRef(unsigned short x, unsigned short y) const { return const_cast<GridBase2D *>(this)->getRef(x, y); }

    // Null outside the grid.
    virtual T *getRef(unsigned short x, unsigned short y) {
        size_t offset = findCell(x, y, 1);
        return offset == NO_CELL ? nullptr : &cells[offset];
    }

    unsigned short getWidth() const { return width; }
    unsigned short getHeight() const { return height; }

protected:
    static constexpr size_t NO_CELL = static_cast<size_t>(-1);

    GridBase2D(unsigned short width, unsigned short height, size_t cellCount)
        : width(width), height(height), cells(cellCount), placement(&this->width) {}

    // The storage offset of the unit cells that begin at the placement's
    // offset of (x, y) times unit, or NO_CELL when (x, y) lies outside the
    // grid or those cells outside the storage (a Morton grid of a size
    // outside its limits maps some positions past its cells).
    size_t findCell(unsigned short x, unsigned short y, size_t unit) const {
        if(x >= width || y >= height)
            return NO_CELL;
        size_t start = static_cast<size_t>(placement.getOffset(x, y)) * unit;
        if(start >= cells.size() || cells.size() - start < unit)
            return NO_CELL;
        return start;
    }

    unsigned short width;
    unsigned short height;
    std::vector<T> cells;
    P placement;

private:
    void swapValues(unsigned short x0, unsigned short y0, unsigned short x1, unsigned short y1) {
        T first = getValue(x0, y0);
        setValue(x0, y0, getValue(x1, y1));
        setValue(x1, y1, first);
    }

    void clearCells() {
        width = 0;
        height = 0;
        cells.clear();
    }
};

}

#endif // UTILITIES_GRID_BASE_2D_H
