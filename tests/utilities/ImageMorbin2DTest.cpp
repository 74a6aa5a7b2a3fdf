/*
 * Checks ImageMorbin2D, an image whose pixels sit in Morton order rather than row by row, here
 * with a one-byte grey format. The tests load raw bytes with fromReader and read single pixels to
 * see where each coordinate lands. They then check that addToBuffer returns the same bytes, that a
 * size whose Morton offsets pass its storage refuses writes and loads, and that subImage fills a
 * Morton destination.
 */
#include "utilities/ImageMorbin2D.h"
#include "utilities/PixelFormatColor_W8.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using Utilities::Buffer;
using Utilities::ImageMorbin2D;

namespace {

const Utilities::PixelFormatColor_W8 GREY;

TEST(ImageMorbin2DTest, PixelsLieInMortonOrder) {
    ImageMorbin2D image(4, 4, GREY, Buffer::NO_SWAP);
    std::vector<uint8_t> bytes(16);
    for(size_t i = 0; i < bytes.size(); i++)
        bytes[i] = static_cast<uint8_t>(i);
    Buffer::Reader reader(bytes.data(), bytes.size());
    ASSERT_TRUE(image.fromReader(reader, Buffer::NO_SWAP));
    // Offsets interleave the coordinate bits with x in the lowest bit: (1, 0) is 01 = 1, (0, 1) is
    // 10 = 2, (2, 0) is 0100 = 4 and (3, 3) is 1111 = 15; byte i holds i, so red reads i / 255.
    EXPECT_FLOAT_EQ(image.readPixel(1, 0).red, 1 / 255.0f);
    EXPECT_FLOAT_EQ(image.readPixel(0, 1).red, 2 / 255.0f);
    EXPECT_FLOAT_EQ(image.readPixel(2, 0).red, 4 / 255.0f);
    EXPECT_FLOAT_EQ(image.readPixel(3, 3).red, 15 / 255.0f);
    Buffer out;
    ASSERT_TRUE(image.addToBuffer(out, Buffer::NO_SWAP));
    EXPECT_EQ(out.getVector(), bytes);
}

TEST(ImageMorbin2DTest, SizesOutsideTheLimitsNeverLeaveTheStorage) {
    // 3 × 1: pixel (2, 0) would lie at offset 4 of three.
    ImageMorbin2D image(3, 1, GREY, Buffer::NO_SWAP);
    EXPECT_TRUE(image.writePixel(1, 0, {1, 0, 0, 1}));
    // The refused write leaves pixel (2, 0) reading as zero instead of touching memory past the
    // three stored bytes.
    EXPECT_FALSE(image.writePixel(2, 0, {1, 0, 0, 1}));
    EXPECT_EQ(image.readPixel(2, 0).red, 0.0f);
    const uint8_t bytes[3] = {1, 2, 3};
    Buffer::Reader reader(bytes, sizeof(bytes));
    try {
        // A load that cannot fit is reported here by throwing, not by returning false as the
        // palette image does.
        image.fromReader(reader, Buffer::NO_SWAP);
        FAIL() << "expected an overflow error";
    } catch(const std::overflow_error &error) {
        EXPECT_EQ(std::string(error.what()), "There is a problem with the fromReader command!");
    }
}

TEST(ImageMorbin2DTest, SubImageNeedsAMortonDestination) {
    ImageMorbin2D image(4, 4, GREY, Buffer::NO_SWAP);
    image.writePixel(3, 2, {1, 0, 0, 1});
    // The 1×1 destination is resized to the 2×2 rectangle; source pixel (3, 2) lands at (1, 0)
    // because the rectangle starts at (2, 2).
    ImageMorbin2D destination(1, 1, GREY, Buffer::NO_SWAP);
    ASSERT_TRUE(image.subImage(2, 2, 2, 2, destination));
    EXPECT_EQ(destination.getWidth(), 2);
    EXPECT_EQ(destination.readPixel(1, 0).red, 1.0f);
}

}
