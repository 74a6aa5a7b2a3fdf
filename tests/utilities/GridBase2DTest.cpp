/*
 * Tests the row-major and bit-interleaved grids through a subclass that exposes the cell vector,
 * so each check can compare storage directly. Reads, writes and references outside the grid, or on
 * a grid with no cells, must leave storage alone. Flips, sub-grid inscription and shrinking are
 * checked by where numbered cells end up. Placements read their width through a pointer, and the
 * copy and move tests check that each grid keeps its own.
 */
#include "utilities/GridBase2D.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Utilities::Grid2DPlacementMorbin;
using Utilities::Grid2DPlacementNormal;

namespace {

// Exposes the storage and the size fields, as a derived grid may use them.
template <class P>
class TestGrid : public Utilities::GridBase2D<unsigned int, P> {
public:
    TestGrid(unsigned short width, unsigned short height) : Utilities::GridBase2D<unsigned int, P>(width, height) {}
    const std::vector<unsigned int> &storage() const { return this->cells; }
    // Sets the sizes first, then updateCellBuffer resizes the vector from them.
    void resize(unsigned short width, unsigned short height) {
        this->width = width;
        this->height = height;
        this->updateCellBuffer();
    }
    // Numbers cells by storage index, so a value shows where a cell sits in memory under either
    // placement.
    void fillInStorageOrder() {
        for(size_t i = 0; i < this->cells.size(); i++)
            this->cells[i] = static_cast<unsigned int>(i + 1);
    }
};

using Grid = TestGrid<Grid2DPlacementNormal>;

TEST(GridBase2DTest, CellsOutsideTheGrid) {
    Grid grid(3, 2);
    grid.setValue(2, 1, 7);
    // Row-major: (2, 1) in width 3 is 1 × 3 + 2 = 5.
    EXPECT_EQ(grid.storage()[5], 7u);
    grid.setValue(0, 0, 4);
    // x = 3 is past the width: the read gives the value at (0, 0), not storage cell 3, which
    // row-major would put at (0, 1).
    EXPECT_EQ(grid.getValue(3, 0), 4u);
    EXPECT_EQ(grid.getRef(0, 2), nullptr);
    EXPECT_EQ(grid.getRef(2, 1), &grid.storage()[5]);
    // The write past the right edge must not wrap into the next row.
    grid.setValue(3, 0, 9);
    EXPECT_EQ(grid.storage(), (std::vector<unsigned int>{4, 0, 0, 0, 0, 7}));
}

TEST(GridBase2DTest, AGridWithoutCellsGivesADefaultCell) {
    Utilities::GridBase2D<std::string, Grid2DPlacementNormal> empty(0, 0);
    EXPECT_EQ(empty.getValue(0, 0), "");
    EXPECT_EQ(empty.getRef(0, 0), nullptr);
    empty.setValue(0, 0, "x");
    Grid wide(5, 0);
    EXPECT_EQ(wide.getValue(1, 0), 0u);
}

TEST(GridBase2DTest, Flips) {
    Grid row(3, 1);
    row.fillInStorageOrder();
    row.flipHorizontally();
    EXPECT_EQ(row.storage(), (std::vector<unsigned int>{3, 2, 1}));
    row.flipVertically();
    EXPECT_EQ(row.storage(), (std::vector<unsigned int>{3, 2, 1}));

    Grid column(1, 3);
    column.fillInStorageOrder();
    column.flipHorizontally();
    EXPECT_EQ(column.storage(), (std::vector<unsigned int>{1, 2, 3}));
    column.flipVertically();
    EXPECT_EQ(column.storage(), (std::vector<unsigned int>{3, 2, 1}));

    Grid square(2, 2);
    square.fillInStorageOrder();
    square.flipVertically();
    // Whole rows swap: {1, 2 | 3, 4} becomes {3, 4 | 1, 2}.
    EXPECT_EQ(square.storage(), (std::vector<unsigned int>{3, 4, 1, 2}));
}

TEST(GridBase2DTest, InscribeSubGridOnlyWhenItFits) {
    Grid small(2, 2);
    small.fillInStorageOrder();
    Grid big(3, 3);
    ASSERT_TRUE(big.inscribeSubGrid(1, 1, small));
    // Offsets 4, 5, 7 and 8 are (1, 1), (2, 1), (1, 2) and (2, 2).
    EXPECT_EQ(big.storage(), (std::vector<unsigned int>{0, 0, 0, 0, 1, 2, 0, 3, 4}));
    Grid narrow(2, 3);
    EXPECT_FALSE(narrow.inscribeSubGrid(1, 1, small));
    EXPECT_EQ(narrow.storage(), std::vector<unsigned int>(6, 0));
    // 65535 + 2 overflows an unsigned short; the fit test must refuse rather than wrap round to a
    // small x.
    EXPECT_FALSE(big.inscribeSubGrid(65535, 0, small));
    EXPECT_TRUE(big.inscribeSubGrid(3, 3, Grid(0, 0)));
}

TEST(GridBase2DTest, ShrinkingKeepsTheFirstCellsInStorageOrder) {
    Grid grid(4, 4);
    grid.fillInStorageOrder();
    grid.resize(3, 2);
    // Not the top-left 3 × 2 block of the old 4-wide layout, which would be 1, 2, 3, 5, 6, 7.
    EXPECT_EQ(grid.storage(), (std::vector<unsigned int>{1, 2, 3, 4, 5, 6}));
    // The placement follows the new width.
    EXPECT_EQ(grid.getValue(0, 1), 4u);
}

TEST(GridBase2DTest, NormalPlacement) {
    unsigned short width = 5;
    Grid2DPlacementNormal placement(&width);
    unsigned short x, y;
    placement.getCoordinates(12, x, y);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 2);
    EXPECT_EQ(placement.getOffset(4, 1), 9u);
    // Width zero: there is no division, x is 70000 cut to 16 bits, 70000 − 65536 = 4464, and y is
    // 0.
    width = 0;
    placement.getCoordinates(70000, x, y);
    EXPECT_EQ(x, 70000 & 0xFFFF);
    EXPECT_EQ(y, 0);
}

struct MortonCase {
    const char *name;
    unsigned short x, y;
    unsigned int offset;
};

void PrintTo(const MortonCase &c, std::ostream *out) {
    *out << c.name;
}

class MortonTest : public testing::TestWithParam<MortonCase> {};

TEST_P(MortonTest, InterleavesXInEvenAndYInOddBits) {
    const MortonCase &c = GetParam();
    unsigned short width = 1;
    Grid2DPlacementMorbin placement(&width);
    EXPECT_EQ(placement.getOffset(c.x, c.y), c.offset);
    unsigned short x, y;
    placement.getCoordinates(c.offset, x, y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
}

// X3Y5: x 011 fills bits 0, 2, 4 and y 101 fills bits 1, 3, 5, so 1 + 2 + 4 + 32 = 39.
INSTANTIATE_TEST_SUITE_P(Offsets, MortonTest,
    testing::Values(MortonCase{"Origin", 0, 0, 0}, MortonCase{"X1", 1, 0, 1}, MortonCase{"Y1", 0, 1, 2},
        MortonCase{"Both1", 1, 1, 3}, MortonCase{"X2", 2, 0, 4}, MortonCase{"X3Y5", 3, 5, 39},
        MortonCase{"AllX", 0xFFFF, 0, 0x55555555u}, MortonCase{"AllY", 0, 0xFFFF, 0xAAAAAAAAu},
        MortonCase{"AllBits", 0xFFFF, 0xFFFF, 0xFFFFFFFFu}),
    [](const testing::TestParamInfo<MortonCase> &info) { return std::string(info.param.name); });

TEST(GridBase2DTest, MortonGridOutsideItsLimitsStaysInsideItsStorage) {
    // 3 × 1: (2, 0) has offset 4, past the three cells.
    TestGrid<Grid2DPlacementMorbin> grid(3, 1);
    grid.setValue(1, 0, 5);
    grid.setValue(2, 0, 9);
    EXPECT_EQ(grid.storage(), (std::vector<unsigned int>{0, 5, 0}));
    EXPECT_EQ(grid.getRef(2, 0), nullptr);
    EXPECT_EQ(grid.getValue(2, 0), 0u);

    TestGrid<Grid2DPlacementMorbin> square(4, 4);
    square.setValue(3, 3, 1);
    // (3, 3) sets bits 0 to 3: offset 15, the last of sixteen cells.
    EXPECT_EQ(square.storage()[15], 1u);
}

TEST(GridBase2DTest, CopiesAndMovesUseTheirOwnWidth) {
    auto original = std::make_unique<Grid>(3, 2);
    original->fillInStorageOrder();
    Grid copy(*original);
    Grid assigned(1, 1);
    assigned = *original;
    Grid moved(std::move(*original));
    EXPECT_EQ(original->getWidth(), 0);
    EXPECT_EQ(original->getValue(0, 0), 0u);
    // Were a placement still reading the original's width, this would read freed memory.
    original.reset();
    for(Grid *grid : {&copy, &assigned, &moved}) {
        // In width 3, (2, 1) is offset 5, holding 6, and (0, 1) is offset 3.
        EXPECT_EQ(grid->getValue(2, 1), 6u);
        grid->setValue(0, 1, 40);
        EXPECT_EQ(grid->storage()[3], 40u);
    }
    Grid target(7, 7);
    // Move assignment must take the source's width 3 in place of the 7 × 7 sizes.
    target = std::move(copy);
    EXPECT_EQ(target.getValue(2, 1), 6u);
    EXPECT_EQ(target.getWidth(), 3);
}

}
