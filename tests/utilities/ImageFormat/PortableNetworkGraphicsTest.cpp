/*
 * Checks the PNG writer by decoding its output with libpng's simplified reader and comparing the
 * layout and pixels. Byte formats must pass through unchanged, 5-5-5-1 words and palette images
 * become RGBA, and a subclass of a known format must give the same file as the format itself. Each
 * write must append after the bytes already in the buffer and match getSpace. On failure the
 * buffer must stay as it was.
 */
#include "utilities/ImageFormat/PortableNetworkGraphics.h"

#include "utilities/Image2D.h"
#include "utilities/ImagePalette2D.h"
#include "utilities/PixelFormatColor_R5G5B5A1.h"
#include "utilities/PixelFormatColor_R8G8B8.h"
#include "utilities/PixelFormatColor_R8G8B8A8.h"
#include "utilities/PixelFormatColor_W8.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using Utilities::Buffer;
using Utilities::Image2D;
using Utilities::ImageFormat::PortableNetworkGraphics;

namespace {

// A file decoded by libpng itself, in the layout the file declares.
struct Decoded {
    // Set only when libpng decoded the whole image.
    bool ok = false;
    png_uint_32 width = 0, height = 0, format = 0;
    std::vector<uint8_t> pixels;
};

// Leaves image.format as the file declares it, so finish_read returns the file's own channel
// layout; row stride 0 means the rows are packed end to end.
Decoded decodeWithLibpng(const uint8_t *bytes, size_t size) {
    Decoded decoded;
    png_image image;
    // The simplified API needs a zeroed structure with only the version set before reading.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if(png_image_begin_read_from_memory(&image, bytes, size) == 0)
        return decoded;
    decoded.width = image.width;
    decoded.height = image.height;
    decoded.format = image.format;
    // PNG_IMAGE_SIZE gives the bytes for all rows in the declared format.
    decoded.pixels.resize(PNG_IMAGE_SIZE(image));
    decoded.ok = png_image_finish_read(&image, nullptr, decoded.pixels.data(), 0, nullptr) != 0;
    return decoded;
}

// A 5-5-5-1 field widened to a byte: field / 31, then × 255 rounded.
uint8_t widen(unsigned field) {
    // Field 16: 16 / 31 × 255 = 131.6, and adding 0.5 then truncating gives 132; 0 gives 0 and 31
    // gives 255.
    return static_cast<uint8_t>(static_cast<int>(static_cast<double>(field / 31.0f * 255.0f) + 0.5));
}

uint32_t nextRandom(uint32_t &seed) {
    // A linear congruential step on the caller's seed that returns the top 24 bits, so the same
    // seed always gives the same sequence.
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

Image2D wordImage(unsigned short width, unsigned short height, Buffer::Endian endian, const Utilities::PixelFormatColor &format,
    std::vector<uint16_t> &words) {
    uint32_t seed = 17;
    std::vector<uint8_t> bytes;
    for(size_t i = 0; i < static_cast<size_t>(width) * height; i++) {
        // Pixel (0, 0) has its alpha bit set; the rest are random.
        words.push_back(static_cast<uint16_t>(nextRandom(seed) | (i == 0 ? 0x8000 : 0)));
        uint8_t high = static_cast<uint8_t>(words.back() >> 8), low = static_cast<uint8_t>(words.back());
        // High byte first for BIG, otherwise low byte first, so the bytes match the order the
        // image reads them in.
        bytes.insert(bytes.end(), {endian == Buffer::BIG ? high : low, endian == Buffer::BIG ? low : high});
    }
    Image2D image(width, height, format, endian);
    Buffer::Reader reader(bytes.data(), bytes.size());
    EXPECT_TRUE(image.fromReader(reader, endian));
    return image;
}

// Every write is checked for the bytes it appends: getSpace agrees, and the
// file decodes with libpng to the expected layout and pixels.
void expectPng(const Utilities::ImageFormat::ImageFormat::Image &image, png_uint_32 format, const std::vector<uint8_t> &pixels) {
    PortableNetworkGraphics png;
    Buffer out;
    // The three bytes already in the buffer show that write appends rather than replaces.
    out.add(reinterpret_cast<const uint8_t *>("abc"), 3);
    ASSERT_EQ(png.write(image, out), PortableNetworkGraphics::WRITE_DONE);
    EXPECT_EQ(std::memcmp(out.dat(), "abc", 3), 0);
    // getSpace must equal exactly the bytes appended.
    EXPECT_EQ(png.getSpace(image), out.getByteAmount() - 3);
    Decoded decoded = decodeWithLibpng(out.dat() + 3, out.getByteAmount() - 3);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.width, image.getWidth());
    EXPECT_EQ(decoded.height, image.getHeight());
    EXPECT_EQ(decoded.format, format);
    EXPECT_EQ(decoded.pixels, pixels);
}

TEST(PortableNetworkGraphicsTest, ByteFormatsAreWrittenAsTheyAre) {
    struct Case {
        const Utilities::PixelFormatColor &format;
        png_uint_32 pngFormat;
        unsigned short width, height;
    };
    const Utilities::PixelFormatColor_W8 grey;
    const Utilities::PixelFormatColor_R8G8B8 rgb;
    const Utilities::PixelFormatColor_R8G8B8A8 rgba;
    // Each format maps to the libpng layout with the same channels.
    const Case cases[] = {{grey, PNG_FORMAT_GRAY, 5, 3}, {rgb, PNG_FORMAT_RGB, 3, 2}, {rgba, PNG_FORMAT_RGBA, 7, 9}};
    for(const Case &c : cases) {
        uint32_t seed = 5;
        std::vector<uint8_t> bytes(static_cast<size_t>(c.width) * c.height * c.format.byteSize());
        for(uint8_t &byte : bytes)
            byte = static_cast<uint8_t>(nextRandom(seed));
        Image2D image(c.width, c.height, c.format, Buffer::NO_SWAP);
        Buffer::Reader reader(bytes.data(), bytes.size());
        ASSERT_TRUE(image.fromReader(reader, Buffer::NO_SWAP));
        SCOPED_TRACE(c.format.getName());
        // The file must decode to the same random bytes that filled the image.
        expectPng(image, c.pngFormat, bytes);
    }
}

TEST(PortableNetworkGraphicsTest, WordTexturesBecomeRgba) {
    for(Buffer::Endian endian : {Buffer::NO_SWAP, Buffer::BIG}) {
        std::vector<uint16_t> words;
        Image2D image = wordImage(256, 256, endian, Utilities::PixelFormatColor_R5G5B5A1(), words);
        // Confirms the forced alpha bit survived, so at least one pixel has alpha 255.
        ASSERT_NE(words[0] & 0x8000, 0);
        std::vector<uint8_t> expected;
        for(uint16_t word : words) {
            expected.insert(expected.end(),
                {widen(word >> 10 & 31), widen(word >> 5 & 31), widen(word & 31), static_cast<uint8_t>(word & 0x8000 ? 255 : 0)});
        }
        SCOPED_TRACE(endian);
        // Both byte orders must give the same pixels in the file, since the words are the same.
        expectPng(image, PNG_FORMAT_RGBA, expected);
    }
}

// A class derived from a supported format counts as that format; it takes the
// pixel-by-pixel conversion, which must give the same file as the fast one.
class DerivedWord : public Utilities::PixelFormatColor_R5G5B5A1 {
public:
    using PixelFormatColor_R5G5B5A1::PixelFormatColor_R5G5B5A1;
    // Keeps the gamma of the copied format, read from the base's gamma field.
    Utilities::PixelFormat *duplicate() const override { return new DerivedWord(gamma); }
};

TEST(PortableNetworkGraphicsTest, DerivedWordFormatsGiveTheSameFile) {
    for(int32_t gamma : {Utilities::PixelFormatColor::LINEAR, Utilities::PixelFormatColor::GAMMA_2_2}) {
        std::vector<uint16_t> words, same;
        Image2D fast = wordImage(64, 32, Buffer::BIG, Utilities::PixelFormatColor_R5G5B5A1(gamma), words);
        Image2D slow = wordImage(64, 32, Buffer::BIG, DerivedWord(gamma), same);
        PortableNetworkGraphics png;
        Buffer fastFile, slowFile;
        ASSERT_EQ(png.write(fast, fastFile), 1);
        ASSERT_EQ(png.write(slow, slowFile), 1);
        // Both images hold the same words, so the files must match byte for byte.
        EXPECT_EQ(fastFile.getVector(), slowFile.getVector()) << "gamma " << gamma;
    }
}

TEST(PortableNetworkGraphicsTest, PaletteImagesAreWrittenInColour) {
    Utilities::ColorPalette palette{Utilities::PixelFormatColor_R8G8B8A8()};
    palette.setAmount(256);
    std::vector<uint8_t> expected;
    for(unsigned short i = 0; i < 256; i++) {
        // Entry i is i / 255 in red, so each channel maps back to an exact byte.
        palette.setIndex(i, {i / 255.0f, (255 - i) / 255.0f, (i * 7 % 256) / 255.0f, (i * 3 % 256) / 255.0f});
        expected.insert(expected.end(),
            {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7 % 256),
                static_cast<uint8_t>(i * 3 % 256)});
    }
    // A palette image built from the palette alone shows each of its 256 entries once, in order.
    expectPng(Utilities::ImagePalette2D(palette), PNG_FORMAT_RGBA, expected);

    Utilities::ColorPalette words{Utilities::PixelFormatColor_R5G5B5A1()};
    words.setAmount(2);
    words.setIndex(1, {0, 0, 1, 1});
    Utilities::ImagePalette2D image(2, 1, words);
    const uint8_t indexes[2] = {1, 0};
    Buffer::Reader reader(indexes, sizeof(indexes));
    ASSERT_TRUE(image.fromReader(reader));
    // Index 1 is opaque blue; entry 0 was never set and comes out as 0, 0, 0, 0.
    expectPng(image, PNG_FORMAT_RGBA, {0, 0, 255, 255, 0, 0, 0, 0});
}

// Two bytes a pixel, but none of the formats PNG knows.
class UnknownFormat : public Utilities::PixelFormatColor {
public:
    Utilities::PixelFormat *duplicate() const override { return new UnknownFormat(); }
    std::string getName() const override { return "unknown"; }
    unsigned byteSize() const override { return 2; }
    void writePixel(Buffer::Writer &writer, Buffer::Endian, const GenericColor &) const override {
        writer.writeU8(0);
        writer.writeU8(0);
    }
    GenericColor readPixel(Buffer::Reader &reader, Buffer::Endian) const override {
        reader.readU16(Buffer::LITTLE);
        return {0, 0, 0, 1};
    }
};

TEST(PortableNetworkGraphicsTest, FailuresLeaveTheBufferAsItWas) {
    PortableNetworkGraphics png;
    Buffer out;
    out.add(reinterpret_cast<const uint8_t *>("abc"), 3);
    Image2D unknown(2, 2, UnknownFormat(), Buffer::NO_SWAP);
    // The format is not one of the classes the writer knows.
    EXPECT_FALSE(png.supports(UnknownFormat()));
    EXPECT_EQ(png.write(unknown, out), PortableNetworkGraphics::WRITE_UNSUPPORTED_FORMAT);
    EXPECT_EQ(png.getSpace(unknown), 0u);
    // libpng refuses an image without pixels.
    Image2D empty(0, 0, Utilities::PixelFormatColor_R8G8B8A8(), Buffer::NO_SWAP);
    EXPECT_EQ(png.write(empty, out), PortableNetworkGraphics::WRITE_ENCODER_FAILED);
    EXPECT_EQ(png.getSpace(empty), 0u);
    // Neither failure appended anything after abc.
    EXPECT_EQ(out.getVector(), (std::vector<uint8_t>{'a', 'b', 'c'}));
}

TEST(PortableNetworkGraphicsTest, SignatureAndNames) {
    PortableNetworkGraphics png;
    const uint8_t signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    EXPECT_TRUE(png.isFormat(Buffer(signature, 8)));
    // Seven bytes cannot hold the eight-byte signature.
    EXPECT_FALSE(png.isFormat(Buffer(signature, 7)));
    // A QOI header is not taken for PNG.
    EXPECT_FALSE(png.isFormat(Buffer(reinterpret_cast<const uint8_t *>("qoif\0\0\0\1\0\0\0\1\4\1"), 14)));
    EXPECT_FALSE(png.canRead());
    EXPECT_TRUE(png.canWrite());
    Image2D image(1, 1, Utilities::PixelFormatColor_R8G8B8(), Buffer::NO_SWAP);
    // The writer cannot read, and read gives -1.
    EXPECT_EQ(png.read(Buffer(signature, 8), image), -1);
    EXPECT_EQ(png.appendExtension("texture_3"), "texture_3.png");
    // The extension is appended, not put in place of an existing one.
    EXPECT_EQ(png.appendExtension("map.v2"), "map.v2.png");
    std::unique_ptr<Utilities::ImageFormat::ImageFormat> copy(png.duplicate());
    EXPECT_EQ(copy->getExtension(), "png");
}

}
