/*
 * Checks the chooser's writer and reader lists and which writer it picks for a pixel format. The
 * formats defined by the program, including a class two levels below the grey-with-alpha format,
 * go to the PNG writer; a format derived only from the colour base goes to the QOI writer.
 */
#include "utilities/ImageFormat/Chooser.h"

#include "utilities/PixelFormatColor_R5G5B5A1.h"
#include "utilities/PixelFormatColor_R8G8B8.h"
#include "utilities/PixelFormatColor_R8G8B8A8.h"
#include "utilities/PixelFormatColor_W8.h"
#include "utilities/PixelFormatColor_W8A8.h"

#include <gtest/gtest.h>

namespace {

// Stub overrides give its own name and size, so only its class ties it to the grey-with-alpha
// format.
class GreyAlpha : public Utilities::PixelFormatColor_W8A8 {
public:
    Utilities::PixelFormat *duplicate() const override { return new GreyAlpha(); }
    std::string getName() const override { return "grey alpha"; }
    unsigned byteSize() const override { return 2; }
    void writePixel(Utilities::Buffer::Writer &, Utilities::Buffer::Endian, const GenericColor &) const override {}
    GenericColor readPixel(Utilities::Buffer::Reader &, Utilities::Buffer::Endian) const override { return {0, 0, 0, 1}; }
};

// A further subclass, which the chooser has to recognise through its base.
class Unknown : public GreyAlpha {};

// Derived straight from the colour base, like no format the chooser knows.
class Custom : public Utilities::PixelFormatColor {
public:
    Utilities::PixelFormat *duplicate() const override { return new Custom(); }
    std::string getName() const override { return "custom"; }
    unsigned byteSize() const override { return 1; }
    void writePixel(Utilities::Buffer::Writer &, Utilities::Buffer::Endian, const GenericColor &) const override {}
    GenericColor readPixel(Utilities::Buffer::Reader &, Utilities::Buffer::Endian) const override { return {0, 0, 0, 1}; }
};

TEST(ChooserTest, ListsPngThenQoi) {
    Utilities::ImageFormat::Chooser chooser;
    ASSERT_EQ(chooser.getWriters().size(), 2u);
    EXPECT_EQ(chooser.getWriters()[0]->getExtension(), "png");
    EXPECT_EQ(chooser.getWriters()[1]->getExtension(), "qoi");
    // Only QOI is listed for reading.
    ASSERT_EQ(chooser.getReaders().size(), 1u);
    EXPECT_EQ(chooser.getReaders()[0]->getExtension(), "qoi");
}

TEST(ChooserTest, EverySystemFormatIsWrittenAsPng) {
    Utilities::ImageFormat::Chooser chooser;
    const Utilities::PixelFormatColor_W8 grey;
    const Utilities::PixelFormatColor_R5G5B5A1 word;
    const Utilities::PixelFormatColor_R8G8B8 rgb;
    const Utilities::PixelFormatColor_R8G8B8A8 rgba;
    const Unknown greyAlpha;
    for(const Utilities::PixelFormatColor *format :
        std::initializer_list<const Utilities::PixelFormatColor *>{&grey, &word, &rgb, &rgba, &greyAlpha}) {
        ASSERT_NE(chooser.getWriterReference(*format), nullptr);
        EXPECT_EQ(chooser.getWriterReference(*format)->getExtension(), "png") << format->getName();
    }
    // A format outside the known classes falls back to QOI.
    EXPECT_EQ(chooser.getWriterReference(Custom())->getExtension(), "qoi");
}

}
