/*
 * Tests ImagePalette2D, which stores one index byte per pixel and owns a ColorPalette that turns
 * indexes into colours. The helpers build grey palettes whose entry i has red i / 255, so a read
 * colour reveals its index, and they read the stored index bytes back through addToBuffer.
 * Parameterised suites check that fromReader, inscribeSubImage, subImage and fromBitfield all
 * clamp indexes to the palette's last entry, and how fromBitfield unpacks packed indexes. Single
 * tests cover the palette strip constructor, colour conversion, wrongly sized readers and writers,
 * rectangle checks, empty palettes and copies.
 */
#include "utilities/ImagePalette2D.h"
#include "utilities/PixelFormatColor_R5G5B5A1.h"
#include "utilities/PixelFormatColor_R8G8B8A8.h"
#include "utilities/PixelFormatColor_W8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Utilities::Buffer;
using Utilities::ColorPalette;
using Utilities::ImagePalette2D;

namespace {

// With count 0 the palette has no entries at all, which the Empty case and
// ReadingWithAnEmptyPaletteThrows rely on.
ColorPalette greyPalette(unsigned short count) {
    ColorPalette palette{Utilities::PixelFormatColor_W8()};
    palette.setAmount(count);
    for(unsigned short i = 0; i < count; i++)
        palette.setIndex(i, {i / 255.0f, 0, 0, 1});
    return palette;
}

// A failed addToBuffer is recorded as a test failure, but the bytes are still returned so the
// comparison that follows also reports.
std::vector<uint8_t> indexesOf(const ImagePalette2D &image) {
    Buffer buffer;
    EXPECT_TRUE(image.addToBuffer(buffer));
    return buffer.getVector();
}

ImagePalette2D imageWith(unsigned short width, unsigned short height, unsigned short paletteSize, std::vector<uint8_t> indexes) {
    ImagePalette2D image(width, height, greyPalette(paletteSize));
    Buffer::Reader reader(indexes.data(), indexes.size());
    EXPECT_TRUE(image.fromReader(reader));
    return image;
}

struct ClampCase {
    const char *name;
    unsigned short paletteSize;
    std::vector<uint8_t> indexes;
    std::vector<uint8_t> stored;
};

void PrintTo(const ClampCase &c, std::ostream *out) {
    *out << c.name;
}

class PaletteClampTest : public testing::TestWithParam<ClampCase> {};

// Every way indexes enter an image clamps them to its own palette's last entry.
TEST_P(PaletteClampTest, IndexesNeverPassThePalette) {
    const ClampCase &c = GetParam();
    EXPECT_EQ(indexesOf(imageWith(2, 2, c.paletteSize, c.indexes)), c.stored) << "fromReader";

    // The source has a full 256-entry palette and keeps every index unchanged, so any clamping
    // seen in the inscribed and cut images comes from their own palettes.
    ImagePalette2D source = imageWith(2, 2, 256, c.indexes);
    ImagePalette2D inscribed(2, 2, greyPalette(c.paletteSize));
    ASSERT_TRUE(inscribed.inscribeSubImage(0, 0, source));
    EXPECT_EQ(indexesOf(inscribed), c.stored) << "inscribeSubImage";

    // Starting at 1×1 shows that subImage resizes the destination to the 2×2 rectangle before
    // copying.
    ImagePalette2D cut(1, 1, greyPalette(c.paletteSize));
    ASSERT_TRUE(source.subImage(0, 0, 2, 2, cut));
    EXPECT_EQ(indexesOf(cut), c.stored) << "subImage";

    // Each index becomes eight bits, most significant first, so index 3 is 00000011 and
    // fromBitfield at 8 bits per index must rebuild the same bytes.
    std::vector<bool> bits;
    for(uint8_t index : c.indexes) {
        for(int bit = 7; bit >= 0; bit--)
            bits.push_back((index >> bit) & 1);
    }
    ImagePalette2D packed(2, 2, greyPalette(c.paletteSize));
    ASSERT_TRUE(packed.fromBitfield(bits, 8));
    EXPECT_EQ(indexesOf(packed), c.stored) << "fromBitfield";
}

// Sixteen: 16 and 200 both become 15, the last entry of a 16-entry palette. With one entry every
// index becomes 0, and an empty palette also stores 0 rather than wrapping.
INSTANTIATE_TEST_SUITE_P(Palettes, PaletteClampTest,
    testing::Values(ClampCase{"Sixteen", 16, {3, 15, 16, 200}, {3, 15, 15, 15}},
        ClampCase{"Full", 256, {3, 15, 16, 255}, {3, 15, 16, 255}}, ClampCase{"One", 1, {0, 1, 2, 255}, {0, 0, 0, 0}},
        ClampCase{"Empty", 0, {0, 1, 2, 255}, {0, 0, 0, 0}}),
    [](const testing::TestParamInfo<ClampCase> &info) { return std::string(info.param.name); });

// bits is the width of one packed index, result the expected return of fromBitfield, and stored
// the index bytes expected afterwards.
struct BitfieldCase {
    const char *name;
    unsigned short width, height, paletteSize;
    unsigned bits;
    std::vector<uint8_t> bytes;
    bool result;
    std::vector<uint8_t> stored;
};

void PrintTo(const BitfieldCase &c, std::ostream *out) {
    *out << c.name;
}

class FromBitfieldTest : public testing::TestWithParam<BitfieldCase> {};

TEST_P(FromBitfieldTest, UnpacksMostSignificantBitFirst) {
    const BitfieldCase &c = GetParam();
    ImagePalette2D image(c.width, c.height, greyPalette(c.paletteSize));
    Buffer::Reader reader(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(image.fromBitfield(reader.getBitfield(), c.bits), c.result);
    EXPECT_EQ(indexesOf(image), c.stored);
}

// Traced: 0x1F is 0001 1111, giving 4-bit indexes 1 and 15, and 15 clamps to 3 with four entries.
// 0xB9 0x80 is 10111001 1..., giving 101, 110, 011 = 5, 6, 3, the last crossing into the second
// byte. Nine or zero bits per index are refused and leave the zeros. TooShort offers 24 bits where
// four 8-bit pixels need 32, so nothing is written. A 0×0 image needs no bits and succeeds.
INSTANTIATE_TEST_SUITE_P(Packings, FromBitfieldTest,
    testing::Values(BitfieldCase{"FourBits", 2, 1, 16, 4, {0x1F}, true, {1, 15}},
        BitfieldCase{"FourBitsClamped", 2, 1, 4, 4, {0x1F}, true, {1, 3}},
        BitfieldCase{"OneBit", 8, 1, 2, 1, {0xA0}, true, {1, 0, 1, 0, 0, 0, 0, 0}},
        BitfieldCase{"ThreeBitsAcrossBytes", 3, 1, 8, 3, {0xB9, 0x80}, true, {5, 6, 3}},
        BitfieldCase{"NineBits", 2, 1, 16, 9, {0xFF, 0xFF, 0xFF}, false, {0, 0}},
        BitfieldCase{"ZeroBits", 2, 1, 16, 0, {0xFF}, false, {0, 0}},
        BitfieldCase{"TooShort", 2, 2, 256, 8, {1, 2, 3}, false, {0, 0, 0, 0}},
        BitfieldCase{"NoPixels", 0, 0, 16, 8, {}, true, {}}),
    [](const testing::TestParamInfo<BitfieldCase> &info) { return std::string(info.param.name); });

// Built from a palette alone, the image is a one-pixel-wide strip with one row per entry and index
// i in row i; an empty palette still gives one row holding index 0.
TEST(ImagePalette2DTest, PaletteStrip) {
    ImagePalette2D full{greyPalette(256)};
    EXPECT_EQ(full.getWidth(), 1);
    EXPECT_EQ(full.getHeight(), 256);
    std::vector<uint8_t> expected(256);
    for(size_t i = 0; i < expected.size(); i++)
        expected[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(indexesOf(full), expected);
    EXPECT_EQ(ImagePalette2D{greyPalette(16)}.getHeight(), 16);
    ImagePalette2D empty{greyPalette(0)};
    EXPECT_EQ(empty.getHeight(), 1);
    EXPECT_EQ(indexesOf(empty), std::vector<uint8_t>{0});
}

// The image reports the palette's two-byte format as its pixel format, and the colour images keep
// it. Entry 0 is never set, so its pixels read zero blue and zero alpha, while entry 1 reads blue
// and alpha 1.
TEST(ImagePalette2DTest, ColorConversionUsesThePaletteFormat) {
    ColorPalette words{Utilities::PixelFormatColor_R5G5B5A1()};
    words.setAmount(2);
    words.setIndex(1, {0, 0, 1, 1});
    ImagePalette2D image(2, 2, words);
    const uint8_t indexes[4] = {0, 1, 1, 0};
    Buffer::Reader reader(indexes, sizeof(indexes));
    ASSERT_TRUE(image.fromReader(reader));
    EXPECT_EQ(image.getPixelFormat()->byteSize(), 2u);
    EXPECT_EQ(image.getColorPalette()->getLastIndex(), 1);

    Utilities::Image2D colors = image.toColorImage();
    Utilities::ImageMorbin2D morton = image.toColorMorbinImage();
    EXPECT_EQ(colors.getPixelFormat()->byteSize(), 2u);
    for(unsigned short y = 0; y < 2; y++) {
        for(unsigned short x = 0; x < 2; x++) {
            float blue = indexes[y * 2 + x] == 1 ? 1.0f : 0.0f;
            EXPECT_EQ(colors.readPixel(x, y).blue, blue);
            EXPECT_EQ(colors.readPixel(x, y).alpha, blue);
            EXPECT_EQ(morton.readPixel(x, y).blue, blue);
        }
    }
}

TEST(ImagePalette2DTest, WritersAndReadersOfTheWrongSize) {
    ImagePalette2D image = imageWith(2, 2, 16, {1, 2, 3, 4});
    const uint8_t three[3] = {9, 9, 9};
    Buffer::Reader reader(three, sizeof(three));
    // Three bytes cannot fill four pixels, so the load is refused.
    EXPECT_FALSE(image.fromReader(reader));
    uint8_t out[5] = {};
    // Five bytes with two already written leave three, one short of the four this image writes;
    // the final check shows neither failure changed the stored indexes.
    Buffer::Writer writer(out, sizeof(out));
    writer.writeU8(0);
    writer.writeU8(0);
    EXPECT_FALSE(image.toWriter(writer));
    EXPECT_EQ(indexesOf(image), (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST(ImagePalette2DTest, SubImageRefusesRectanglesOutsideAndItself) {
    ImagePalette2D image = imageWith(2, 2, 16, {1, 2, 3, 4});
    ImagePalette2D destination(1, 1, greyPalette(16));
    // A 2-wide rectangle from x = 1 would pass the 2-wide image, and an image cannot be its own
    // destination.
    EXPECT_FALSE(image.subImage(1, 1, 2, 1, destination));
    EXPECT_FALSE(image.subImage(0, 0, 1, 1, image));
    ASSERT_TRUE(image.subImage(1, 0, 1, 2, destination));
    // The 1×2 column at x = 1 holds the right-hand indexes of the rows {1, 2} and {3, 4}.
    EXPECT_EQ(indexesOf(destination), (std::vector<uint8_t>{2, 4}));
}

TEST(ImagePalette2DTest, ReadingWithAnEmptyPaletteThrows) {
    ImagePalette2D image(1, 1, greyPalette(0));
    // Index 0 is stored, but there is no palette entry 0 to look it up in, so reading a pixel or
    // converting the whole image throws.
    EXPECT_THROW(image.readPixel(0, 0), Buffer::BufferOutOfBounds);
    EXPECT_THROW(image.toColorImage(), Buffer::BufferOutOfBounds);
}

TEST(ImagePalette2DTest, CopiesOwnTheirPalette) {
    ImagePalette2D original = imageWith(2, 1, 16, {1, 15});
    ImagePalette2D copy(original);
    // The copy holds its own palette object, not the original's, yet reads the same colour for
    // index 15.
    EXPECT_NE(copy.getColorPalette(), original.getColorPalette());
    EXPECT_FLOAT_EQ(copy.readPixel(1, 0).red, 15 / 255.0f);
}

}
