/*
 * Checks the QOI reader and writer against hand-built golden files, against the reference
 * single-header implementation compiled in here, and against each other. The helpers build the
 * 14-byte header and the closing eight-byte marker, and generate pixels that call for every kind
 * of chunk. Refused reads must leave the target image's size and bytes unchanged, while a read
 * that runs out of chunks keeps the pixels it decoded. Subclasses of the RGBA format must encode
 * like the format itself, and grey and palette images go through their colours.
 */
#include "utilities/ImageFormat/QuiteOkImage.h"

#include "utilities/Image2D.h"
#include "utilities/ImagePalette2D.h"
#include "utilities/PixelFormatColor_R5G5B5A1.h"
#include "utilities/PixelFormatColor_R8G8B8.h"
#include "utilities/PixelFormatColor_R8G8B8A8.h"
#include "utilities/PixelFormatColor_W8.h"

#include <gtest/gtest.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#define QOI_IMPLEMENTATION
#include <qoi.h>
#pragma GCC diagnostic pop

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using Utilities::Buffer;
using Utilities::Image2D;
using Utilities::ImageFormat::QuiteOkImage;

namespace {

const Utilities::PixelFormatColor_R8G8B8 RGB;
const Utilities::PixelFormatColor_R8G8B8A8 RGBA;

std::vector<uint8_t> bytesOf(const Image2D &image) {
    return std::vector<uint8_t>(image.getDirectGridData(), image.getDirectGridData() + image.getDirectGridSize());
}

Image2D imageFrom(
    unsigned short width, unsigned short height, const Utilities::PixelFormatColor &format, const std::vector<uint8_t> &bytes) {
    Image2D image(width, height, format, Buffer::NO_SWAP);
    Buffer::Reader reader(bytes.data(), bytes.size());
    EXPECT_TRUE(image.fromReader(reader, Buffer::NO_SWAP));
    return image;
}

// Each encode also checks that getSpace predicts the exact size written.
std::vector<uint8_t> encode(const QuiteOkImage::Image &image) {
    QuiteOkImage qoi;
    Buffer out;
    EXPECT_EQ(qoi.write(image, out), QuiteOkImage::WRITE_DONE);
    EXPECT_EQ(qoi.getSpace(image), out.getByteAmount());
    return out.getVector();
}

// Magic, then width and height big-endian, then the channel count and colour-space byte 1: 4 + 4 +
// 4 + 2 = 14 bytes.
std::vector<uint8_t> header(uint32_t width, uint32_t height, uint8_t channels) {
    Buffer bytes;
    bytes.add(reinterpret_cast<const uint8_t *>("qoif"), 4);
    bytes.addU32(width, Buffer::BIG);
    bytes.addU32(height, Buffer::BIG);
    const uint8_t tail[2] = {channels, 1};
    bytes.add(tail, 2);
    return bytes.getVector();
}

std::vector<uint8_t> file(std::vector<uint8_t> head, std::vector<uint8_t> chunks) {
    head.insert(head.end(), chunks.begin(), chunks.end());
    // Seven zero bytes and a 1 close every file, so a file with one chunk byte is 14 + 1 + 8 = 23
    // bytes.
    head.insert(head.end(), {0, 0, 0, 0, 0, 0, 0, 1});
    return head;
}

// Pixels that exercise every chunk: runs, index hits, small and medium
// differences, alpha changes and random colours.
std::vector<uint8_t> mixedPixels(size_t count, unsigned channels, uint32_t seed) {
    std::vector<uint8_t> pixels;
    uint8_t pixel[4] = {10, 20, 30, 255};
    std::vector<std::vector<uint8_t>> seen;
    for(size_t i = 0; i < count; i++) {
        // The kind comes from the top eight bits and the noise from bits 8 to 31. Kinds 0 and 5,
        // and kind 4 before any pixel is seen, repeat the previous pixel and so make runs.
        seed = seed * 1664525u + 1013904223u;
        unsigned kind = (seed >> 24) % 6;
        unsigned noise = seed >> 8;
        if(kind == 1) {
            for(unsigned c = 0; c < 3; c++)
                pixel[c] = static_cast<uint8_t>(pixel[c] + (noise >> (c * 2) & 3) - 2);
        } else if(kind == 2) {
            // Kind 2: green moves by -32 to 31, and red and blue by that plus -8 to 7, the range
            // of a LUMA chunk.
            int green = static_cast<int>(noise % 64) - 32;
            pixel[0] = static_cast<uint8_t>(pixel[0] + green + static_cast<int>(noise >> 6 & 15) - 8);
            pixel[1] = static_cast<uint8_t>(pixel[1] + green);
            pixel[2] = static_cast<uint8_t>(pixel[2] + green + static_cast<int>(noise >> 10 & 15) - 8);
        } else if(kind == 3) {
            // Kind 3: all four channels are random, which needs a full chunk when alpha changes.
            for(unsigned c = 0; c < 4; c++)
                pixel[c] = static_cast<uint8_t>(noise >> (c * 4));
        } else if(kind == 4 && !seen.empty()) {
            // Kind 4: an earlier pixel again, which may hit the index.
            std::memcpy(pixel, seen[noise % seen.size()].data(), 4);
        }
        // Three-channel pixels are recorded with alpha 255.
        if(channels == 3)
            pixel[3] = 255;
        seen.push_back(std::vector<uint8_t>(pixel, pixel + 4));
        pixels.insert(pixels.end(), pixel, pixel + channels);
    }
    return pixels;
}

TEST(QuiteOkImageTest, GoldenFiles) {
    std::vector<uint8_t> white = encode(imageFrom(1, 1, RGBA, {255, 255, 255, 255}));
    // 0x55 is a DIFF of -1 in each colour from the starting opaque black, wrapping to 255.
    EXPECT_EQ(white, file(header(1, 1, 4), {0x55}));
    EXPECT_EQ(white.size(), 23u);
    EXPECT_EQ(
        encode(imageFrom(2, 2, RGBA, {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255})), file(header(2, 2, 4), {0xC3}));
    std::vector<uint8_t> row;
    for(int i = 0; i < 64; i++)
        row.insert(row.end(), {200, 100, 50});
    // One RGB chunk (0xFE) with the colour, then runs of 62 (0xFD) and 1 (0xC0): 1 + 62 + 1 = 64
    // pixels.
    EXPECT_EQ(encode(imageFrom(64, 1, RGB, row)), file(header(64, 1, 3), {0xFE, 200, 100, 50, 0xFD, 0xC0}));
}

TEST(QuiteOkImageTest, PixelsAreWrittenRowByRow) {
    // (0, 0) is 10 above the start in every channel (LUMA), (1, 0) one more
    // in red (DIFF); (0, 1) would be neither.
    std::vector<uint8_t> pixels = {10, 10, 10, 11, 10, 10, 0, 0, 0, 200, 0, 0, 90, 90, 90, 7, 7, 7};
    std::vector<uint8_t> encoded = encode(imageFrom(3, 2, RGB, pixels));
    // Bytes 14 to 16 are the first chunks after the header; LUMA's second byte holds red and blue
    // less green, each plus 8, so equal steps give 0x88.
    EXPECT_EQ(encoded[14], 0x80 | (10 + 32));
    EXPECT_EQ(encoded[15], 0x88);
    // DIFF for red +1 and green and blue 0, each plus the bias 2.
    EXPECT_EQ(encoded[16], 0x40 | 3 << 4 | 2 << 2 | 2);
    Image2D back(1, 1, RGB, Buffer::NO_SWAP);
    QuiteOkImage qoi;
    ASSERT_EQ(qoi.read(Buffer(encoded.data(), encoded.size()), back), QuiteOkImage::READ_DONE);
    EXPECT_EQ(back.getWidth(), 3);
    // The reader resizes the 1 × 1 image to 3 × 2 and restores every byte.
    EXPECT_EQ(bytesOf(back), pixels);
}

TEST(QuiteOkImageTest, WordImagesLoseTheirAlpha) {
    Image2D words(2, 1, Utilities::PixelFormatColor_R5G5B5A1(), Buffer::NO_SWAP);
    words.writePixel(0, 0, {1, 0, 0, 0});
    words.writePixel(1, 0, {0, 1, 0, 1});
    std::vector<uint8_t> encoded = encode(words);
    // Byte 12 is the channel count: 5-5-5-1 words are written with three channels.
    EXPECT_EQ(encoded[12], 3);
    Image2D back(1, 1, RGBA, Buffer::NO_SWAP);
    QuiteOkImage qoi;
    ASSERT_EQ(qoi.read(Buffer(encoded.data(), encoded.size()), back), QuiteOkImage::READ_DONE);
    // The red pixel was written with alpha 0 but reads back opaque.
    EXPECT_EQ(bytesOf(back), (std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 255}));
}

struct ReadCase {
    const char *name;
    std::vector<uint8_t> bytes;
    int result;
};

void PrintTo(const ReadCase &c, std::ostream *out) {
    *out << c.name;
}

class QoiReadFailureTest : public testing::TestWithParam<ReadCase> {};

TEST_P(QoiReadFailureTest, RefusesWithoutTouchingTheImage) {
    const ReadCase &c = GetParam();
    // A 1 × 2 image with known bytes, so that any write by a refused read would show.
    Image2D image = imageFrom(1, 2, RGBA, {1, 2, 3, 4, 5, 6, 7, 8});
    QuiteOkImage qoi;
    EXPECT_EQ(qoi.read(Buffer(c.bytes.data(), c.bytes.size()), image), c.result);
    EXPECT_EQ(image.getWidth(), 1);
    EXPECT_EQ(image.getHeight(), 2);
    EXPECT_EQ(bytesOf(image), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

std::vector<uint8_t> withByte(std::vector<uint8_t> bytes, size_t offset, uint8_t value) {
    bytes[offset] = value;
    return bytes;
}

// The smallest valid file: one white pixel in 23 bytes.
const std::vector<uint8_t> ONE_PIXEL = file(header(1, 1, 4), {0x55});

// The cases are a file cut to 22 bytes, a changed magic byte, a zero side, a changed last marker
// byte, and headers asking for more pixels than the chunks can give. In WiderThanAnImage the 1200
// runs give 74 400 pixels, enough for the width, but 70000 does not fit the image's unsigned short
// sides.
INSTANTIATE_TEST_SUITE_P(Headers, QoiReadFailureTest,
    testing::Values(
        ReadCase{"TooShort", std::vector<uint8_t>(ONE_PIXEL.begin(), ONE_PIXEL.end() - 1), QuiteOkImage::READ_TOO_SHORT},
        ReadCase{"BadMagic", withByte(ONE_PIXEL, 3, 'g'), QuiteOkImage::READ_BAD_MAGIC},
        ReadCase{"ZeroWidth", file(header(0, 1, 4), {0x55}), QuiteOkImage::READ_ZERO_SIZE},
        ReadCase{"ZeroHeight", file(header(1, 0, 4), {0x55}), QuiteOkImage::READ_ZERO_SIZE},
        ReadCase{"NoEndMarker", withByte(ONE_PIXEL, 22, 2), QuiteOkImage::READ_NO_END_MARKER},
        // 23 bytes asking for 4 billion pixels.
        ReadCase{"MorePixelsThanTheDataCanHold", file(header(65535, 65535, 4), {0xFD}), QuiteOkImage::READ_TOO_MANY_PIXELS},
        // One chunk byte gives at most 62 pixels.
        ReadCase{"SixtyThreePixelsFromOneByte", file(header(63, 1, 4), {0xFD}), QuiteOkImage::READ_TOO_MANY_PIXELS},
        ReadCase{
            "WiderThanAnImage", file(header(70000, 1, 4), std::vector<uint8_t>(1200, 0xFD)), QuiteOkImage::READ_SIDE_TOO_LONG}),
    [](const testing::TestParamInfo<ReadCase> &info) { return std::string(info.param.name); });

TEST(QuiteOkImageTest, RefusesMoreThanTheReferenceLimit) {
    // Enough run chunks for the 400 020 000 pixels the header asks for.
    std::vector<uint8_t> bytes = file(header(20001, 20000, 4), std::vector<uint8_t>(6500000, 0xFD));
    Image2D image(1, 1, RGBA, Buffer::NO_SWAP);
    QuiteOkImage qoi;
    EXPECT_EQ(qoi.read(Buffer(bytes.data(), bytes.size()), image), QuiteOkImage::READ_TOO_MANY_PIXELS);
    EXPECT_EQ(image.getWidth(), 1);
}

TEST(QuiteOkImageTest, ChunksThatEndEarlyLeaveTheRestAsItWas) {
    Image2D image(1, 1, RGBA, Buffer::NO_SWAP);
    QuiteOkImage qoi;
    // An RGBA chunk for the first pixel, then a DIFF of -1 in red, green and blue from it with
    // alpha kept; there is nothing for the other two pixels.
    std::vector<uint8_t> bytes = file(header(2, 2, 4), {0xFF, 9, 8, 7, 6, 0x55});
    EXPECT_EQ(qoi.read(Buffer(bytes.data(), bytes.size()), image), QuiteOkImage::READ_INCOMPLETE);
    // The image takes the 2 × 2 size, and the undecoded pixels are zero.
    EXPECT_EQ(bytesOf(image), (std::vector<uint8_t>{9, 8, 7, 6, 8, 7, 6, 6, 0, 0, 0, 0, 0, 0, 0, 0}));
    // A run never runs past the last pixel.
    bytes = file(header(2, 1, 4), {0xFD});
    EXPECT_EQ(qoi.read(Buffer(bytes.data(), bytes.size()), image), QuiteOkImage::READ_DONE);
    // Both pixels repeat the starting opaque black.
    EXPECT_EQ(bytesOf(image), (std::vector<uint8_t>{0, 0, 0, 255, 0, 0, 0, 255}));
}

TEST(QuiteOkImageTest, Recognition) {
    QuiteOkImage qoi;
    EXPECT_TRUE(qoi.isFormat(Buffer(ONE_PIXEL.data(), 23)));
    EXPECT_FALSE(qoi.isFormat(Buffer(ONE_PIXEL.data(), 22)));
    // A file whose first magic byte is changed is not QOI.
    EXPECT_FALSE(qoi.isFormat(Buffer(withByte(ONE_PIXEL, 0, 'Q').data(), 23)));
    EXPECT_TRUE(qoi.canRead());
    EXPECT_TRUE(qoi.supports(Utilities::PixelFormatColor_W8()));
    EXPECT_EQ(qoi.appendExtension("sheet"), "sheet.qoi");
}

// An image size and a channel count; the name labels the generated test.
struct ReferenceCase {
    const char *name;
    unsigned short width, height;
    unsigned channels;
};

void PrintTo(const ReferenceCase &c, std::ostream *out) {
    *out << c.name;
}

class QoiReferenceTest : public testing::TestWithParam<ReferenceCase> {};

TEST_P(QoiReferenceTest, OurFilesDecodeWithTheReference) {
    const ReferenceCase &c = GetParam();
    // The seed depends on the size, so each case gets its own pixels.
    std::vector<uint8_t> pixels = mixedPixels(static_cast<size_t>(c.width) * c.height, c.channels, c.width * 31 + c.height);
    std::vector<uint8_t> encoded = encode(
        imageFrom(c.width, c.height, c.channels == 4 ? static_cast<const Utilities::PixelFormatColor &>(RGBA) : RGB, pixels));
    qoi_desc desc;
    // The reference allocates its result for the caller to free with std::free, which the
    // unique_ptr does on any exit; a channel argument of 0 keeps the file's own count.
    std::unique_ptr<void, decltype(&std::free)> decoded(
        qoi_decode(encoded.data(), static_cast<int>(encoded.size()), &desc, 0), &std::free);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(desc.width, c.width);
    EXPECT_EQ(desc.height, c.height);
    EXPECT_EQ(desc.channels, c.channels);
    const uint8_t *bytes = static_cast<const uint8_t *>(decoded.get());
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + pixels.size()), pixels);
}

TEST_P(QoiReferenceTest, ReferenceFilesDecodeWithOurs) {
    const ReferenceCase &c = GetParam();
    std::vector<uint8_t> pixels = mixedPixels(static_cast<size_t>(c.width) * c.height, c.channels, c.width + c.height * 7);
    qoi_desc desc{c.width, c.height, static_cast<unsigned char>(c.channels), QOI_SRGB};
    int length = 0;
    std::unique_ptr<void, decltype(&std::free)> encoded(qoi_encode(pixels.data(), &desc, &length), &std::free);
    ASSERT_NE(encoded, nullptr);
    // Each reference file is read into both an RGBA image and an RGB image.
    for(const Utilities::PixelFormatColor *format :
        {static_cast<const Utilities::PixelFormatColor *>(&RGBA), static_cast<const Utilities::PixelFormatColor *>(&RGB)}) {
        Image2D image(1, 1, *format, Buffer::NO_SWAP);
        QuiteOkImage qoi;
        ASSERT_EQ(qoi.read(Buffer(static_cast<const uint8_t *>(encoded.get()), static_cast<size_t>(length)), image),
            QuiteOkImage::READ_DONE);
        ASSERT_EQ(image.getWidth(), c.width);
        ASSERT_EQ(image.getHeight(), c.height);
        std::vector<uint8_t> expected;
        // RGB targets keep the first three bytes of each pixel; RGBA targets take alpha from the
        // file, or 255 for a three-channel file.
        for(size_t i = 0; i < pixels.size(); i += c.channels) {
            expected.insert(expected.end(), pixels.begin() + i, pixels.begin() + i + 3);
            if(format->byteSize() == 4)
                expected.push_back(c.channels == 4 ? pixels[i + 3] : 255);
        }
        EXPECT_EQ(bytesOf(image), expected) << format->getName();
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, QoiReferenceTest,
    testing::Values(ReferenceCase{"OnePixelRgba", 1, 1, 4}, ReferenceCase{"RowRgb", 64, 1, 3},
        ReferenceCase{"OddRgba", 37, 23, 4}, ReferenceCase{"OddRgb", 23, 37, 3}, ReferenceCase{"LargeRgba", 256, 256, 4}),
    [](const testing::TestParamInfo<ReferenceCase> &info) { return std::string(info.param.name); });

// Formats outside the byte-per-channel fast path go pixel by pixel, and must
// agree with it; a derived class takes the slow path with the same bytes.
class DerivedRgba : public Utilities::PixelFormatColor_R8G8B8A8 {
public:
    using PixelFormatColor_R8G8B8A8::PixelFormatColor_R8G8B8A8;
    // Keeps the gamma of the format it copies.
    Utilities::PixelFormat *duplicate() const override { return new DerivedRgba(gamma); }
};

TEST(QuiteOkImageTest, PixelByPixelPathAgreesWithTheFastOne) {
    std::vector<uint8_t> pixels = mixedPixels(40 * 30, 4, 99);
    for(int32_t gamma : {Utilities::PixelFormatColor::LINEAR, Utilities::PixelFormatColor::GAMMA_2_2}) {
        // The same pixels go through the byte-per-channel path and through the subclass's
        // pixel-by-pixel path, for both gammas.
        std::vector<uint8_t> fast = encode(imageFrom(40, 30, Utilities::PixelFormatColor_R8G8B8A8(gamma), pixels));
        std::vector<uint8_t> slow = encode(imageFrom(40, 30, DerivedRgba(gamma), pixels));
        EXPECT_EQ(fast, slow) << "gamma " << gamma;
        Image2D fastImage(1, 1, Utilities::PixelFormatColor_R8G8B8A8(gamma), Buffer::NO_SWAP);
        Image2D slowImage(1, 1, DerivedRgba(gamma), Buffer::NO_SWAP);
        QuiteOkImage qoi;
        ASSERT_EQ(qoi.read(Buffer(fast.data(), fast.size()), fastImage), QuiteOkImage::READ_DONE);
        // The same file read into both formats must give the same bytes.
        ASSERT_EQ(qoi.read(Buffer(fast.data(), fast.size()), slowImage), QuiteOkImage::READ_DONE);
        EXPECT_EQ(bytesOf(fastImage), bytesOf(slowImage));
    }
}

TEST(QuiteOkImageTest, GreyAndPaletteImagesGoThroughTheirColours) {
    Image2D grey = imageFrom(3, 1, Utilities::PixelFormatColor_W8(), {0, 128, 255});
    std::vector<uint8_t> encoded = encode(grey);
    qoi_desc desc;
    std::unique_ptr<void, decltype(&std::free)> decoded(
        qoi_decode(encoded.data(), static_cast<int>(encoded.size()), &desc, 3), &std::free);
    ASSERT_NE(decoded, nullptr);
    const uint8_t *bytes = static_cast<const uint8_t *>(decoded.get());
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 9), (std::vector<uint8_t>{0, 0, 0, 128, 128, 128, 255, 255, 255}));
    Image2D back(1, 1, Utilities::PixelFormatColor_W8(), Buffer::NO_SWAP);
    QuiteOkImage qoi;
    ASSERT_EQ(qoi.read(Buffer(encoded.data(), encoded.size()), back), QuiteOkImage::READ_DONE);
    // Read back into grey, the three levels come back unchanged.
    EXPECT_EQ(bytesOf(back), (std::vector<uint8_t>{0, 128, 255}));

    Utilities::ColorPalette palette{RGBA};
    palette.setAmount(2);
    palette.setIndex(1, {1, 0, 0, 0.5f});
    // A palette image built from the palette alone holds one pixel for each of its two entries.
    Utilities::ImagePalette2D strip(palette);
    encoded = encode(strip);
    decoded.reset(qoi_decode(encoded.data(), static_cast<int>(encoded.size()), &desc, 4));
    ASSERT_NE(decoded, nullptr);
    bytes = static_cast<const uint8_t *>(decoded.get());
    // Entry 0 was never set and gives 0, 0, 0, 0; the alpha of 0.5 in entry 1 rounds to 128.
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 8), (std::vector<uint8_t>{0, 0, 0, 0, 255, 0, 0, 128}));
}

}
