/*
 * Writes images to files through ImageFile and reads the results back, with a scratch folder for
 * each test. getResult reports the encoding before any write. write then adds the chosen writer's
 * extension and reports file errors on their own. A refused encoding must create no file and leave
 * an older file of the same name as it was.
 */
#include "utilities/ImageFormat/ImageFile.h"

#include "utilities/ColorPalette.h"
#include "utilities/Image2D.h"
#include "utilities/ImageFormat/QuiteOkImage.h"
#include "utilities/ImagePalette2D.h"
#include "utilities/PixelFormatColor_R8G8B8.h"
#include "utilities/PixelFormatColor_R8G8B8A8.h"

#include "tests/support/files/PngReadBack.h"
#include "tests/support/files/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using Utilities::Buffer;
using Utilities::Image2D;
using Utilities::ImageFormat::ImageFile;
using Utilities::ImageFormat::QuiteOkImage;

namespace {

// A grey byte per pixel in a format PNG does not know, so that the chooser
// hands it to its second writer.
class CustomGrey : public Utilities::PixelFormatColor {
public:
    Utilities::PixelFormat *duplicate() const override { return new CustomGrey(); }
    std::string getName() const override { return "custom grey"; }
    unsigned byteSize() const override { return 1; }
    // Keeps only the red channel, as one linear byte.
    void writePixel(Buffer::Writer &writer, Buffer::Endian, const GenericColor &color) const override {
        writer.writeU8(static_cast<uint8_t>(encodeLinear(color.red, 255)));
    }
    // Gives the byte back as equal red, green and blue, fully opaque.
    GenericColor readPixel(Buffer::Reader &reader, Buffer::Endian) const override {
        float grey = decodeLinear(reader.readU8(), 255);
        return {grey, grey, grey, 1.0f};
    }
};

// Fills a NO_SWAP image from bytes in storage order.
Image2D imageFrom(
    unsigned short width, unsigned short height, const Utilities::PixelFormatColor &format, std::vector<uint8_t> bytes) {
    Image2D image(width, height, format, Buffer::NO_SWAP);
    Buffer::Reader reader(bytes.data(), bytes.size());
    EXPECT_TRUE(image.fromReader(reader, Buffer::NO_SWAP));
    return image;
}

class ImageFileTest : public testing::Test {
protected:
    // Built for each test; the tests expect it to start empty.
    Support::ScratchFolder folder;
};

TEST_F(ImageFileTest, WrittenWithTheExtensionOfTheWriterChosenForItsPixelFormat) {
    const Image2D rgb = imageFrom(2, 1, Utilities::PixelFormatColor_R8G8B8(), {255, 0, 0, 0, 0, 255});
    const ImageFile file(rgb);
    EXPECT_EQ(file.getResult(), ImageFile::WRITE_DONE);
    // getPath adds the chosen writer's extension, here png for RGB.
    EXPECT_EQ(file.getPath(folder.file("map")), folder.file("map.png"));
    ASSERT_EQ(file.write(folder.file("map")), ImageFile::WRITE_DONE);
    Support::PngPixels back = Support::readPng(folder.file("map.png"));
    ASSERT_TRUE(back.read);
    EXPECT_EQ(back.width, 2u);
    EXPECT_EQ(back.height, 1u);
    // The read-back pixels come as four bytes each, with alpha 255 added to the RGB input.
    EXPECT_EQ(back.pixels, (std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 255}));

    // A palette image is chosen for by its palette's format.
    Utilities::ColorPalette palette{Utilities::PixelFormatColor_R8G8B8A8()};
    palette.setAmount(2);
    palette.setIndex(1, {0.0f, 1.0f, 0.0f, 1.0f});
    Utilities::ImagePalette2D indexes(1, 1, palette);
    const uint8_t index = 1;
    Buffer::Reader reader(&index, 1);
    ASSERT_TRUE(indexes.fromReader(reader));
    // Index 1 is opaque green, so the single pixel is written as 0, 255, 0, 255.
    ASSERT_EQ(ImageFile(indexes).write(folder.file("strip")), ImageFile::WRITE_DONE);
    EXPECT_EQ(Support::readPng(folder.file("strip.png")).pixels, (std::vector<uint8_t>{0, 255, 0, 255}));

    // A format PNG does not take goes to QOI, under its own extension.
    const Image2D custom = imageFrom(2, 1, CustomGrey(), {0, 255});
    ASSERT_EQ(ImageFile(custom).write(folder.file("grey")), ImageFile::WRITE_DONE);
    std::vector<uint8_t> bytes = folder.read("grey.qoi");
    Image2D decoded(1, 1, Utilities::PixelFormatColor_R8G8B8(), Buffer::NO_SWAP);
    // Decoded into RGB, the grey bytes 0 and 255 come back as black and white.
    ASSERT_EQ(QuiteOkImage().read(Buffer(bytes.data(), bytes.size()), decoded), QuiteOkImage::READ_DONE);
    EXPECT_EQ(std::vector<uint8_t>(decoded.getDirectGridData(), decoded.getDirectGridData() + decoded.getDirectGridSize()),
        (std::vector<uint8_t>{0, 0, 0, 255, 255, 255}));
}

// libpng refuses an image without pixels: no file, not even an empty one,
// and an older file of that name is left as it was.
TEST_F(ImageFileTest, RefusedEncodingWritesNothing) {
    const Utilities::PixelFormatColor_R8G8B8A8 rgba;
    for(const Image2D &empty : {Image2D(0, 0, rgba, Buffer::NO_SWAP), Image2D(0, 4, rgba, Buffer::NO_SWAP)}) {
        const ImageFile file(empty);
        // Encoding already fails when the ImageFile is built, so write repeats that result and
        // creates nothing.
        EXPECT_EQ(file.getResult(), ImageFile::WRITE_ENCODE_FAILED);
        EXPECT_EQ(file.write(folder.file("empty")), ImageFile::WRITE_ENCODE_FAILED);
        EXPECT_TRUE(folder.listFiles().empty());

        ASSERT_TRUE(Buffer(reinterpret_cast<const uint8_t *>("old"), 3).write(folder.file("older.png")));
        EXPECT_EQ(file.write(folder.file("older")), ImageFile::WRITE_ENCODE_FAILED);
        EXPECT_EQ(folder.read("older.png"), (std::vector<uint8_t>{'o', 'l', 'd'}));
        // Removed so that the next image in the loop starts from an empty folder again.
        std::filesystem::remove(folder.file("older.png"));
    }
}

TEST_F(ImageFileTest, FileThatCannotBeOpenedIsReported) {
    const ImageFile file(imageFrom(1, 1, Utilities::PixelFormatColor_R8G8B8(), {1, 2, 3}));
    // The folder does not exist, so opening the file fails.
    EXPECT_EQ(file.write(folder.file("no/such/folder/map")), ImageFile::WRITE_FILE_FAILED);
    // Encoding succeeded, so getResult stays WRITE_DONE; only write reports the file error.
    EXPECT_EQ(file.getResult(), ImageFile::WRITE_DONE);
    EXPECT_TRUE(folder.listFiles().empty());
}

}
