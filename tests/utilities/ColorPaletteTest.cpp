/*
 * Tests ColorPalette. setAmount sizes the palette, capped at 256 entries, and keeps the leading
 * entries while zeroing new ones. setIndex silently ignores indexes past the end, while getIndex
 * throws BufferOutOfBounds for them. Copying gives an independent palette with its own colour
 * format. makeRamp builds palettes whose entries can be told apart by their red value.
 */
#include "utilities/ColorPalette.h"
#include "utilities/PixelFormatColor_R5G5B5A1.h"
#include "utilities/PixelFormatColor_R8G8B8A8.h"

#include <gtest/gtest.h>

using Utilities::Buffer;
using Utilities::ColorPalette;
using Color = Utilities::PixelFormatColor::GenericColor;

namespace {

// Entry i holds grey i / 255 with full alpha.
ColorPalette makeRamp(unsigned short count) {
    ColorPalette palette{Utilities::PixelFormatColor_R8G8B8A8()};
    palette.setAmount(count);
    for(unsigned short i = 0; i < count; i++)
        palette.setIndex(i, {i / 255.0f, i / 255.0f, i / 255.0f, 1});
    return palette;
}

// Reads one entry's red, which throws BufferOutOfBounds past the end like getIndex.
float redOf(const ColorPalette &palette, unsigned short index) {
    return palette.getIndex(index).red;
}

// An empty palette still reports a last index of 0, but holds nothing: the write to 0 is dropped
// and the read throws. An R5G5B5A1 colour takes 2 bytes.
TEST(ColorPaletteTest, StartsEmpty) {
    ColorPalette palette{Utilities::PixelFormatColor_R5G5B5A1()};
    EXPECT_EQ(palette.getLastIndex(), 0);
    EXPECT_EQ(palette.getEndian(), Buffer::NO_SWAP);
    EXPECT_EQ(palette.getColorFormat()->byteSize(), 2u);
    palette.setIndex(0, {1, 1, 1, 1});
    EXPECT_THROW(palette.getIndex(0), Buffer::BufferOutOfBounds);
}

// 300 entries are cut to 256 (last index 255), and the write to 256 has no effect.
TEST(ColorPaletteTest, AmountIsCappedAndIndexesPastTheEndAreIgnored) {
    ColorPalette palette{Utilities::PixelFormatColor_R8G8B8A8()};
    palette.setAmount(300);
    EXPECT_EQ(palette.getLastIndex(), 255);
    palette.setIndex(255, {1, 0, 0, 1});
    palette.setIndex(256, {0, 1, 0, 1});
    EXPECT_FLOAT_EQ(redOf(palette, 255), 1.0f);
    EXPECT_FLOAT_EQ(palette.getIndex(255).green, 0.0f);
    EXPECT_THROW(palette.getIndex(256), Buffer::BufferOutOfBounds);
}

// Growing from 16 to 256 keeps entry 15's 15 / 255 and fills entry 16 with all four channels zero.
// Shrinking keeps the first 16 and drops the rest.
TEST(ColorPaletteTest, ResizingKeepsLeadingEntriesAndAddsZeroes) {
    ColorPalette palette = makeRamp(16);
    palette.setAmount(16);
    EXPECT_EQ(palette.getLastIndex(), 15);
    palette.setAmount(256);
    EXPECT_EQ(palette.getLastIndex(), 255);
    EXPECT_FLOAT_EQ(redOf(palette, 15), 15 / 255.0f);
    Color added = palette.getIndex(16);
    EXPECT_EQ(added.red + added.green + added.blue + added.alpha, 0.0f);

    ColorPalette shrunk = makeRamp(256);
    shrunk.setAmount(16);
    EXPECT_EQ(shrunk.getLastIndex(), 15);
    EXPECT_FLOAT_EQ(redOf(shrunk, 15), 15 / 255.0f);
    EXPECT_THROW(shrunk.getIndex(16), Buffer::BufferOutOfBounds);
}

// Both the copy constructor and assignment give their own entries and their own colour format
// object, so changes to either never reach the original.
TEST(ColorPaletteTest, CopiesAreIndependent) {
    ColorPalette original = makeRamp(4);
    ColorPalette copy(original);
    ColorPalette assigned = makeRamp(1);
    assigned = original;
    copy.setIndex(1, {1, 1, 1, 1});
    assigned.setIndex(2, {1, 1, 1, 1});
    EXPECT_FLOAT_EQ(redOf(original, 1), 1 / 255.0f);
    EXPECT_FLOAT_EQ(redOf(original, 2), 2 / 255.0f);
    EXPECT_FLOAT_EQ(redOf(copy, 1), 1.0f);
    EXPECT_FLOAT_EQ(redOf(assigned, 2), 1.0f);
    EXPECT_NE(copy.getColorFormat(), original.getColorFormat());
}

}
