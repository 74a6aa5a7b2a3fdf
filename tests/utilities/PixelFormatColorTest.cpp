/*
 * Checks that the grey, 5-5-5-1 word, RGB and RGBA pixel formats turn GenericColor values into
 * bytes and back, both linear and with gamma 2.2. The parameterized write and read suites build a
 * fresh format from a FormatMaker for each case. Each runs one pixel through a Buffer writer or
 * reader, compares the bytes or the four channels, and checks that exactly one pixel's worth of
 * buffer was used. Separate tests cover round trips of every field value, names, sizes and
 * duplicates, and the exception raised when a buffer is shorter than one pixel.
 */
#include "utilities/PixelFormatColor.h"
#include "utilities/PixelFormatColor_R5G5B5A1.h"
#include "utilities/PixelFormatColor_R8G8B8.h"
#include "utilities/PixelFormatColor_R8G8B8A8.h"
#include "utilities/PixelFormatColor_W8.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using Utilities::Buffer;
using Utilities::PixelFormatColor;
using Color = PixelFormatColor::GenericColor;

namespace {

using FormatMaker = std::function<std::unique_ptr<PixelFormatColor>()>;

// Returns a factory rather than an instance, so each run of a case builds its own format; gamma is
// captured by value and passed to F's constructor.
template <class F>
FormatMaker make(int32_t gamma = PixelFormatColor::LINEAR) {
    return [gamma] { return std::unique_ptr<PixelFormatColor>(new F(gamma)); };
}

struct WriteCase {
    const char *name;
    FormatMaker format;
    Buffer::Endian endian;
    Color color;
    std::vector<uint8_t> bytes;
};

// Lets gtest name a failing case by its label instead of dumping the struct's raw bytes.
void PrintTo(const WriteCase &c, std::ostream *out) {
    *out << c.name;
}

class PixelWriteTest : public testing::TestWithParam<WriteCase> {};

TEST_P(PixelWriteTest, StoresTheExpectedBytes) {
    const WriteCase &c = GetParam();
    std::unique_ptr<PixelFormatColor> format = c.format();
    // The buffer starts filled with 0xAA, which no expected byte list contains, so any byte the
    // format leaves unwritten shows up as a mismatch.
    std::vector<uint8_t> bytes(format->byteSize(), 0xAA);
    Buffer::Writer writer(bytes.data(), bytes.size());
    format->writePixel(writer, c.endian, c.color);
    EXPECT_EQ(bytes, c.bytes);
    // The writer must end exactly at byteSize, so a format that writes too few or too many bytes
    // fails even if the bytes compare equal.
    EXPECT_EQ(writer.getPosition(), format->byteSize());
}

// Used by the grey case that expects NaN to be stored as zero.
const float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();

// Worked word values: red 1 gives 31 << 10 = 0x7C00, and alpha 1 sets bit 15, giving 0xFC00,
// stored little-endian as 00 FC. Green 0.5 gives 15.5, which rounds to 16, so 16 << 5 = 0x0200;
// with alpha 0.51 set, the word is 0x8200. Alpha 0.5 is expected to clear the bit. Grey 0.5 gives
// 127.5, which rounds to 128, while 1.002 gives 255.51, which rounds to 256 and is expected to
// wrap to 0.
INSTANTIATE_TEST_SUITE_P(Formats, PixelWriteTest,
    testing::Values(
        WriteCase{"GreyRoundsHalfUp", make<Utilities::PixelFormatColor_W8>(), Buffer::NO_SWAP, {0.5f, 0, 0, 1}, {128}},
        WriteCase{"GreyStoresRedAlone", make<Utilities::PixelFormatColor_W8>(), Buffer::NO_SWAP, {0, 1, 1, 1}, {0}},
        WriteCase{"OutOfRangeWraps", make<Utilities::PixelFormatColor_W8>(), Buffer::NO_SWAP, {1.002f, 0, 0, 1}, {0}},
        WriteCase{"NotANumberStoresZero", make<Utilities::PixelFormatColor_W8>(), Buffer::NO_SWAP, {NOT_A_NUMBER, 0, 0, 1}, {0}},
        WriteCase{"HugeValueStoresZero", make<Utilities::PixelFormatColor_W8>(), Buffer::NO_SWAP, {1e30f, 0, 0, 1}, {0}},
        WriteCase{"WordLittle", make<Utilities::PixelFormatColor_R5G5B5A1>(), Buffer::LITTLE, {1, 0, 0, 1}, {0x00, 0xFC}},
        WriteCase{"WordBig", make<Utilities::PixelFormatColor_R5G5B5A1>(), Buffer::BIG, {1, 0, 0, 1}, {0xFC, 0x00}},
        WriteCase{
            "WordHalfAlphaIsClear", make<Utilities::PixelFormatColor_R5G5B5A1>(), Buffer::LITTLE, {0, 0, 1, 0.5f}, {0x1F, 0x00}},
        WriteCase{
            "WordHalfGreen", make<Utilities::PixelFormatColor_R5G5B5A1>(), Buffer::LITTLE, {0, 0.5f, 0, 0.51f}, {0x00, 0x82}},
        WriteCase{
            "RgbDropsAlpha", make<Utilities::PixelFormatColor_R8G8B8>(), Buffer::NO_SWAP, {1, 0.5f, 0, 0.2f}, {255, 128, 0}},
        WriteCase{"RgbaLinear", make<Utilities::PixelFormatColor_R8G8B8A8>(), Buffer::NO_SWAP, {0.2f, 0.4f, 0.6f, 0.8f},
            {51, 102, 153, 204}},
        WriteCase{"RgbaGammaKeepsAlphaLinear", make<Utilities::PixelFormatColor_R8G8B8A8>(PixelFormatColor::GAMMA_2_2),
            Buffer::NO_SWAP, {0.5f, 1, 0, 0.5f}, {186, 255, 0, 128}},
        WriteCase{"WordGamma", make<Utilities::PixelFormatColor_R5G5B5A1>(PixelFormatColor::GAMMA_2_2), Buffer::BIG,
            {0.5f, 0, 0, 0}, {0x5C, 0x00}}),
    [](const testing::TestParamInfo<WriteCase> &info) { return std::string(info.param.name); });

struct ReadCase {
    const char *name;
    FormatMaker format;
    Buffer::Endian endian;
    std::vector<uint8_t> bytes;
    Color color;
};

void PrintTo(const ReadCase &c, std::ostream *out) {
    *out << c.name;
}

class PixelReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(PixelReadTest, DecodesTheExpectedColor) {
    const ReadCase &c = GetParam();
    Buffer::Reader reader(c.bytes.data(), c.bytes.size());
    Color color = c.format()->readPixel(reader, c.endian);
    EXPECT_FLOAT_EQ(color.red, c.color.red);
    EXPECT_FLOAT_EQ(color.green, c.color.green);
    EXPECT_FLOAT_EQ(color.blue, c.color.blue);
    EXPECT_FLOAT_EQ(color.alpha, c.color.alpha);
    EXPECT_TRUE(reader.ended());
}

// Worked decode of "WordChannels": 0x0841 gives red (0x0841 >> 10) & 31 = 2, green (0x0841 >> 5) &
// 31 = 2 and blue 1, each divided by 31.
INSTANTIATE_TEST_SUITE_P(Formats, PixelReadTest,
    testing::Values(
        ReadCase{"GreyFillsEveryChannel", make<Utilities::PixelFormatColor_W8>(), Buffer::NO_SWAP, {255}, {1, 1, 1, 1}},
        ReadCase{"WordAlphaBitOnly", make<Utilities::PixelFormatColor_R5G5B5A1>(), Buffer::LITTLE, {0x00, 0x80}, {0, 0, 0, 1}},
        ReadCase{"WordBigRed", make<Utilities::PixelFormatColor_R5G5B5A1>(), Buffer::BIG, {0x7C, 0x00}, {1, 0, 0, 0}},
        ReadCase{"WordChannels", make<Utilities::PixelFormatColor_R5G5B5A1>(), Buffer::LITTLE, {0x41, 0x08},
            {2 / 31.0f, 2 / 31.0f, 1 / 31.0f, 0}},
        ReadCase{"RgbIsOpaque", make<Utilities::PixelFormatColor_R8G8B8>(), Buffer::NO_SWAP, {0, 51, 255}, {0, 0.2f, 1, 1}},
        ReadCase{"RgbaGammaKeepsAlphaLinear", make<Utilities::PixelFormatColor_R8G8B8A8>(PixelFormatColor::GAMMA_2_2),
            Buffer::NO_SWAP, {255, 128, 0, 128},
            {1, static_cast<float>(std::pow(128.0, 2.200000047683716) / 196964.703125), 0, 128 / 255.0f}},
        ReadCase{"WordGamma", make<Utilities::PixelFormatColor_R5G5B5A1>(PixelFormatColor::GAMMA_2_2), Buffer::LITTLE,
            {0x1F, 0x00}, {0, 0, 1, 0}}),
    [](const testing::TestParamInfo<ReadCase> &info) { return std::string(info.param.name); });

// Reading then writing must give back every stored field value under both gammas, so the gamma
// curve and its inverse must round to the same integer.
TEST(PixelFormatColorTest, EveryFieldValueSurvivesARoundTrip) {
    for(int32_t gamma : {PixelFormatColor::LINEAR, PixelFormatColor::GAMMA_2_2}) {
        Utilities::PixelFormatColor_R8G8B8 rgb(gamma);
        Utilities::PixelFormatColor_R5G5B5A1 word(gamma);
        for(unsigned value = 0; value < 256; value++) {
            // Only the first byte varies; the other two channels stay zero.
            uint8_t in[3] = {static_cast<uint8_t>(value), 0, 0}, out[3];
            Buffer::Reader reader(in, 3);
            Buffer::Writer writer(out, 3);
            rgb.writePixel(writer, Buffer::NO_SWAP, rgb.readPixel(reader, Buffer::NO_SWAP));
            EXPECT_EQ(out[0], value) << "gamma " << gamma;
        }
        for(unsigned value = 0; value < 32; value++) {
            // The low byte holds the word's lowest bits, which are the blue field in the layout
            // the worked values above show, so values 0 to 31 cover it. 0x80 in the high byte
            // keeps the alpha bit set, and the test expects that byte back unchanged.
            uint8_t in[2] = {static_cast<uint8_t>(value), 0x80}, out[2];
            Buffer::Reader reader(in, 2);
            Buffer::Writer writer(out, 2);
            word.writePixel(writer, Buffer::LITTLE, word.readPixel(reader, Buffer::LITTLE));
            EXPECT_EQ(out[0], in[0]) << "gamma " << gamma;
            EXPECT_EQ(out[1], in[1]);
        }
    }
}

TEST(PixelFormatColorTest, NamesSizesAndDuplicates) {
    struct Case {
        FormatMaker format;
        const char *name;
        unsigned size;
    };
    // Every format is built with gamma value 1, and the test expects each duplicate to report
    // GAMMA_2_2 and keep the original's dynamic type.
    const Case cases[] = {
        {make<Utilities::PixelFormatColor_W8>(1), "Black & White 8-bit", 1},
        {make<Utilities::PixelFormatColor_R5G5B5A1>(1), "Red 5-bit, Green 5-bit, Blue 5-bit, Alpha 1-bit", 2},
        {make<Utilities::PixelFormatColor_R8G8B8>(1), "Red 8-bit, Green 8-bit, Blue 8-bit", 3},
        {make<Utilities::PixelFormatColor_R8G8B8A8>(1), "Red 8-bit, Green 8-bit, Blue 8-bit, Alpha 8-bit", 4},
    };
    for(const Case &c : cases) {
        std::unique_ptr<PixelFormatColor> format = c.format();
        std::unique_ptr<PixelFormatColor> copy = format->duplicateColor();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getName(), c.name);
        EXPECT_EQ(copy->byteSize(), c.size);
        EXPECT_EQ(copy->getGamma(), PixelFormatColor::GAMMA_2_2);
        EXPECT_EQ(typeid(*copy), typeid(*format));
    }
}

// After a failed read the reader must still be at 0, so a short buffer is detected before any byte
// is consumed. The writer has one byte for a two-byte pixel.
TEST(PixelFormatColorTest, ShortPixelsThrowAndLeaveTheReaderWhereItWas) {
    const uint8_t bytes[3] = {1, 2, 3};
    Buffer::Reader reader(bytes, sizeof(bytes));
    EXPECT_THROW(Utilities::PixelFormatColor_R8G8B8A8().readPixel(reader, Buffer::NO_SWAP), Buffer::BufferOutOfBounds);
    EXPECT_EQ(reader.getPosition(), 0u);
    uint8_t out[1];
    Buffer::Writer writer(out, sizeof(out));
    EXPECT_THROW(
        Utilities::PixelFormatColor_R5G5B5A1().writePixel(writer, Buffer::LITTLE, {1, 1, 1, 1}), Buffer::BufferOutOfBounds);
}

}
