/*
 * Tests the colour image over a row-major byte grid. Pixels are filled from buffers and written
 * back in a chosen byte order, read and written as floating colours through the pixel format, and
 * copied between images by subImage and inscribeSubImage. The helpers read raw grid bytes and fill
 * images from byte lists, so most checks compare exact bytes. Refused calls are expected to leave
 * both the image and the buffer as they were.
 */
#include "utilities/Image2D.h"
#include "utilities/PixelFormatColor_R5G5B5A1.h"
#include "utilities/PixelFormatColor_R8G8B8.h"
#include "utilities/PixelFormatColor_R8G8B8A8.h"
#include "utilities/PixelFormatColor_W8.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using Utilities::Buffer;
using Utilities::Image2D;
using Color = Utilities::PixelFormatColor::GenericColor;

namespace {

const Utilities::PixelFormatColor_R8G8B8 RGB;
const Utilities::PixelFormatColor_R8G8B8A8 RGBA;
const Utilities::PixelFormatColor_R5G5B5A1 WORD;

std::vector<uint8_t> bytesOf(const Image2D &image) {
    const uint8_t *data = image.getDirectGridData();
    return std::vector<uint8_t>(data, data + image.getDirectGridSize());
}

// The image always stores with NO_SWAP; endian only says how the given bytes are read.
Image2D imageFrom(unsigned short width, unsigned short height, const Utilities::PixelFormatColor &format,
    std::vector<uint8_t> bytes, Buffer::Endian endian = Buffer::NO_SWAP) {
    Image2D image(width, height, format, Buffer::NO_SWAP);
    Buffer::Reader reader(bytes.data(), bytes.size());
    EXPECT_TRUE(image.fromReader(reader, endian));
    return image;
}

// A row-major image of another class, for the class test of subImage.
class OtherImage : public Utilities::ImageColor2D<Utilities::Grid2DPlacementNormal, unsigned char> {
public:
    OtherImage() : ImageColor2D(1, 1, RGB, Buffer::NO_SWAP) {}
    bool subImage(unsigned short, unsigned short, unsigned short, unsigned short, ImageColor2D &) const override { return false; }
};

TEST(Image2DTest, FromReaderFillsRowByRow) {
    Image2D image = imageFrom(2, 2, RGB, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    // Pixel (1, 0) starts at byte 3, value 4; (0, 1) starts at byte 6, and its blue is byte 8,
    // value 9.
    EXPECT_FLOAT_EQ(image.readPixel(1, 0).red, 4 / 255.0f);
    EXPECT_FLOAT_EQ(image.readPixel(0, 1).blue, 9 / 255.0f);
    EXPECT_EQ(bytesOf(image), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST(Image2DTest, PositionsOutsideTheImage) {
    Image2D image(2, 2, RGB, Buffer::NO_SWAP);
    // Outside the image the read is opaque black.
    Color outside = image.readPixel(2, 0);
    EXPECT_EQ(outside.red + outside.green + outside.blue, 0.0f);
    EXPECT_EQ(outside.alpha, 1.0f);
    EXPECT_FALSE(image.writePixel(0, 2, {1, 1, 1, 1}));
    EXPECT_TRUE(image.writePixel(1, 1, {1, 1, 1, 1}));
    // (1, 1) is the last pixel, bytes 9 to 11.
    EXPECT_EQ(bytesOf(image), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255}));
}

TEST(Image2DTest, ConvertingConstructorChangesTheFormat) {
    // Read little-endian, the words are 0xFC00, with the alpha bit and all five red bits set, and
    // 0x001F, with all five blue bits set and alpha clear.
    Image2D words = imageFrom(2, 1, WORD, {0x00, 0xFC, 0x1F, 0x00}, Buffer::LITTLE);
    Image2D rgba(words, RGBA);
    EXPECT_EQ(rgba.getPixelFormat()->byteSize(), 4u);
    EXPECT_EQ(bytesOf(rgba), (std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 0}));
}

TEST(Image2DTest, ByteOrderConvertsThroughReaderAndWriter) {
    Image2D image = imageFrom(2, 1, WORD, {0x12, 0x34, 0x56, 0x78}, Buffer::BIG);
    Buffer little;
    // Ten bytes are already in the buffer; the image's bytes must go after them.
    little.add(nullptr, 10);
    ASSERT_TRUE(image.addToBuffer(little, Buffer::LITTLE));
    // Read big-endian the words are 0x1234 and 0x5678; written little-endian, each byte pair
    // swaps.
    EXPECT_EQ(little.getVector(), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x34, 0x12, 0x78, 0x56}));
}

TEST(Image2DTest, ShortReadersAndWritersAreRefused) {
    Image2D image = imageFrom(2, 2, RGBA, std::vector<uint8_t>(16, 7));
    std::vector<uint8_t> twelve(12, 1);
    Buffer::Reader reader(twelve.data(), twelve.size());
    // A 2 × 2 RGBA image needs 16 bytes; with 12 the read is refused before any byte is consumed.
    EXPECT_FALSE(image.fromReader(reader, Buffer::NO_SWAP));
    EXPECT_EQ(reader.getPosition(), 0u);
    EXPECT_EQ(bytesOf(image), std::vector<uint8_t>(16, 7));
    Buffer::Writer writer(twelve.data(), twelve.size());
    EXPECT_FALSE(image.toWriter(writer, Buffer::NO_SWAP));
    EXPECT_EQ(twelve, std::vector<uint8_t>(12, 1));

    // The size test counts the whole reader, so a moved reader runs out mid-way.
    std::vector<uint8_t> sixteen(16, 2);
    Buffer::Reader moved(sixteen.data(), sixteen.size());
    moved.readU8();
    // 15 bytes remain of the 16 needed.
    EXPECT_THROW(image.fromReader(moved, Buffer::NO_SWAP), Buffer::BufferOutOfBounds);
}

TEST(Image2DTest, SubImage) {
    Image2D source(256, 256, WORD, Buffer::NO_SWAP);
    source.writePixel(0, 124, {1, 0, 0, 1});
    source.writePixel(127, 251, {0, 0, 1, 1});
    Image2D destination(1, 1, RGBA, Buffer::NO_SWAP);
    // The destination keeps its own RGBA format and is resized to 128 × 128; (127, 251) maps to
    // (127, 127).
    ASSERT_TRUE(source.subImage(0, 124, 128, 128, destination));
    EXPECT_EQ(destination.getWidth(), 128);
    EXPECT_EQ(destination.getHeight(), 128);
    EXPECT_EQ(destination.getPixelFormat()->byteSize(), 4u);
    EXPECT_EQ(destination.readPixel(0, 0).red, 1.0f);
    EXPECT_EQ(destination.readPixel(127, 127).blue, 1.0f);

    // 200 + 128 passes the width of 256.
    EXPECT_FALSE(source.subImage(200, 0, 128, 128, destination));
    OtherImage other;
    // Refused for a destination of another class and for the source itself, and both sizes stay
    // unchanged.
    EXPECT_FALSE(source.subImage(0, 0, 1, 1, other));
    EXPECT_FALSE(source.subImage(0, 0, 1, 1, source));
    EXPECT_EQ(source.getWidth(), 256);
    EXPECT_EQ(destination.getWidth(), 128);
}

TEST(Image2DTest, InscribeSubImageConvertsAndTestsTheFit) {
    Image2D big(34, 17, RGB, Buffer::NO_SWAP);
    // Grey takes one byte a pixel, so inscribing has to convert each pixel into RGB.
    Image2D small(17, 17, Utilities::PixelFormatColor_W8(), Buffer::NO_SWAP);
    small.writePixel(16, 16, {1, 0, 0, 1});
    ASSERT_TRUE(big.inscribeSubImage(17, 0, small));
    Color corner = big.readPixel(33, 16);
    // The grey pixel at (16, 16) lands at (33, 16) as white.
    EXPECT_EQ(corner.red + corner.green + corner.blue, 3.0f);
    // 18 + 17 passes the width of 34.
    EXPECT_FALSE(big.inscribeSubImage(18, 0, small));
}

// Between images of one format and byte order pixels are copied as bytes:
// the result must be what converting each colour gives.
TEST(Image2DTest, InscribingTheSameFormatGivesWhatConvertingGives) {
    const Utilities::PixelFormatColor_W8 grey;
    const Utilities::PixelFormatColor_R5G5B5A1 gammaWord(Utilities::PixelFormatColor::GAMMA_2_2);
    const Utilities::PixelFormatColor *formats[] = {&RGB, &RGBA, &WORD, &grey, &gammaWord};
    for(const Utilities::PixelFormatColor *format : formats) {
        for(Buffer::Endian endian : {Buffer::NO_SWAP, Buffer::BIG}) {
            // Bytes are i × 37 + 11 cut to 8 bits, so neighbouring bytes differ and any misplaced
            // byte shows.
            std::vector<uint8_t> bytes(5 * 4 * format->byteSize());
            for(size_t i = 0; i < bytes.size(); i++)
                bytes[i] = static_cast<uint8_t>(i * 37 + 11);
            Image2D small(5, 4, *format, endian);
            Buffer::Reader reader(bytes.data(), bytes.size());
            ASSERT_TRUE(small.fromReader(reader, endian));
            Image2D copied(9, 7, *format, endian), converted(9, 7, *format, endian);
            // copied goes through inscribeSubImage; converted gets the same pixels one by one
            // through readPixel and writePixel, at x 3 to 7 and y 2 to 5.
            ASSERT_TRUE(copied.inscribeSubImage(3, 2, small));
            for(unsigned short i = 0; i < 5; i++) {
                for(unsigned short j = 0; j < 4; j++)
                    converted.writePixel(3 + i, 2 + j, small.readPixel(i, j));
            }
            EXPECT_EQ(bytesOf(copied), bytesOf(converted)) << format->getName() << " " << endian;
        }
    }
}

TEST(Image2DTest, FlipsMoveWholePixels) {
    Image2D row = imageFrom(3, 1, RGB, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    row.flipHorizontally();
    // Three-byte pixels move as a whole, and their bytes keep their order.
    EXPECT_EQ(bytesOf(row), (std::vector<uint8_t>{7, 8, 9, 4, 5, 6, 1, 2, 3}));
    Image2D column = imageFrom(1, 3, WORD, {1, 2, 3, 4, 5, 6});
    column.flipVertically();
    // Two-byte words likewise keep their byte order when the rows swap.
    EXPECT_EQ(bytesOf(column), (std::vector<uint8_t>{5, 6, 3, 4, 1, 2}));
}

TEST(Image2DTest, CopiesAndMovesAreIndependent) {
    auto original = std::make_unique<Image2D>(imageFrom(2, 2, RGB, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    Image2D copy(*original);
    Image2D assigned(1, 1, WORD, Buffer::NO_SWAP);
    assigned = *original;
    Image2D moved(std::move(*original));
    // The moved-from image has width 0 but still a pixel format.
    EXPECT_EQ(original->getWidth(), 0);
    EXPECT_TRUE(original->getPixelFormat() != nullptr);
    original.reset();
    for(Image2D *image : {&copy, &assigned, &moved}) {
        EXPECT_EQ(image->getPixelFormat()->byteSize(), 3u);
        // Pixel (1, 1) starts at byte 9, whose value is 10.
        EXPECT_FLOAT_EQ(image->readPixel(1, 1).red, 10 / 255.0f);
        image->writePixel(0, 1, {1, 1, 1, 1});
    }
    EXPECT_FLOAT_EQ(copy.readPixel(0, 1).red, 1.0f);
}

}
