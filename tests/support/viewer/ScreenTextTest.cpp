#include "tests/support/viewer/ScreenText.h"

#include "tests/support/mission/PixelFont.h"
#include "tests/support/mission/SampleData.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using Support::SampleData;
using Support::ScreenImage;
using Support::ScreenText;

namespace {

using Font = ScreenText::Font;

constexpr ScreenImage::Pixel RED = {255, 0, 0};
constexpr ScreenImage::Pixel GREEN = {0, 255, 0};

ScreenImage blackPicture(unsigned width, unsigned height) {
    ScreenImage picture;
    picture.width = width;
    picture.height = height;
    picture.rgb.assign(static_cast<size_t>(width) * height * 3, 0);
    return picture;
}

// Outside the picture nothing is set.
void setPixel(ScreenImage &picture, unsigned x, unsigned y, ScreenImage::Pixel colour) {
    if(x >= picture.width || y >= picture.height)
        return;
    uint8_t *pixel = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
    pixel[0] = colour.red;
    pixel[1] = colour.green;
    pixel[2] = colour.blue;
}

// Draws text as the viewers' overlay does: each glyph's drawn sheet pixels
// at the pen moved by the glyph's offsets, then the pen moved by its advance.
void paint(ScreenImage &picture, const Font &font, const std::string &text, ScreenText::Pen pen, ScreenImage::Pixel colour) {
    for(char character : text) {
        const Font::Glyph *glyph = font.find(static_cast<uint8_t>(character));
        ASSERT_NE(glyph, nullptr) << character;
        for(unsigned y = 0; y < glyph->height; y++) {
            for(unsigned x = 0; x < glyph->width; x++) {
                if(font.isDrawn(glyph->x + x, glyph->y + y))
                    setPixel(picture, pen.x + glyph->xOffset + x, pen.y + glyph->yOffset + y, colour);
            }
        }
        pen.x += glyph->advance;
    }
}

Font sampleFont(unsigned index) {
    return Font::fromPayload(SampleData::makeFont(index, Utilities::Buffer::LITTLE), Utilities::Buffer::LITTLE);
}

TEST(ScreenTextFontTest, ReadsTheGlyphsAndTheSheetInBothByteOrders) {
    for(Utilities::Buffer::Endian endian : {Utilities::Buffer::LITTLE, Utilities::Buffer::BIG}) {
        SCOPED_TRACE(endian);
        // Font 2: bold, twice the pixel font's size, two columns of spacing.
        const Font font = Font::fromPayload(SampleData::makeFont(2, endian), endian);
        ASSERT_EQ(font.getGlyphs().size(), 95u);
        const Font::Glyph *glyph = font.find('%');
        ASSERT_NE(glyph, nullptr);
        EXPECT_EQ(glyph->width, 12u);
        EXPECT_EQ(glyph->height, 14u);
        EXPECT_EQ(glyph->advance, 14u);
        EXPECT_EQ(glyph->xOffset, 0u);
        EXPECT_EQ(glyph->yOffset, 2u);
        // Every sheet pixel of the glyph is its pixel font dot, drawn twice and
        // widened to the right; the column after the glyph is blank.
        for(unsigned y = 0; y < 14; y++) {
            for(unsigned x = 0; x <= 12; x++) {
                const unsigned column = x / 2, row = y / 2;
                const bool dot = Support::PixelFont::isSet('%', column, row) ||
                    (column > 0 && Support::PixelFont::isSet('%', column - 1, row));
                EXPECT_EQ(font.isDrawn(glyph->x + x, glyph->y + y), dot) << x << ", " << y;
            }
        }
    }
}

TEST(ScreenTextFontTest, PayloadThatIsNoWholeFontGivesAnEmptyFont) {
    const Support::Bytes whole = SampleData::makeFont(0, Utilities::Buffer::LITTLE);
    ASSERT_FALSE(Font::fromPayload(whole, Utilities::Buffer::LITTLE).empty());
    Support::Bytes noMagic = whole;
    noMagic[0] ^= 1;
    const Support::Bytes cases[] = {
        {}, Support::Bytes(whole.begin(), whole.begin() + 40), Support::Bytes(whole.begin(), whole.end() - 1), noMagic};
    for(const Support::Bytes &payload : cases)
        EXPECT_TRUE(Font::fromPayload(payload, Utilities::Buffer::LITTLE).empty()) << payload.size() << " bytes";
    // In the other byte order the magic does not match.
    EXPECT_TRUE(Font::fromPayload(whole, Utilities::Buffer::BIG).empty());
}

// Every printable character reads back as itself in every font: no two
// glyphs of a font look the same.
TEST(ScreenTextTest, EveryCharacterOfEveryFontReadsBack) {
    std::string all;
    for(unsigned character = Support::PixelFont::FIRST + 1; character <= Support::PixelFont::LAST; character++)
        all += static_cast<char>(character);
    for(unsigned index = 0; index < SampleData::FONT_COUNT; index++) {
        const Font font = sampleFont(index);
        ScreenImage picture = blackPicture(1600, 40);
        paint(picture, font, all, {3, 5}, RED);
        const ScreenText text(picture, font);
        EXPECT_EQ(text.read({3, 5}, RED), all) << "font " << index;
        EXPECT_EQ(text.mismatch(all, {3, 5}, RED), "") << "font " << index;
    }
}

// One line drawn in red with font 2 at (10, 20), then one thing changed.
struct Fault {
    const char *name;
    std::function<void(ScreenImage &, const Font &)> change;
    // Where and how the line is read.
    ScreenText::Pen pen;
    ScreenImage::Pixel colour;
    unsigned fontIndex;
    // What reading gives and what the line's check says.
    std::string read;
    std::string mismatch;
};

void PrintTo(const Fault &fault, std::ostream *stream) {
    *stream << fault.name;
}

const std::string LINE = "TilRes = -1";
constexpr ScreenText::Pen PEN = {10, 20};

class ScreenTextFaultTest : public testing::TestWithParam<Fault> {};

TEST_P(ScreenTextFaultTest, IsSeenWhereItIs) {
    const Fault &fault = GetParam();
    const Font drawn = sampleFont(2);
    ScreenImage picture = blackPicture(200, 60);
    paint(picture, drawn, LINE, PEN, RED);
    fault.change(picture, drawn);
    const Font font = sampleFont(fault.fontIndex);
    const ScreenText text(picture, font);
    EXPECT_EQ(text.read(fault.pen, fault.colour), fault.read);
    EXPECT_EQ(text.mismatch(LINE, fault.pen, fault.colour), fault.mismatch);
}

void nothing(ScreenImage &, const Font &) {}

INSTANTIATE_TEST_SUITE_P(Faults, ScreenTextFaultTest,
    testing::Values(Fault{"None", nothing, PEN, RED, 2, LINE, ""},
        // The cell's top two rows lie above the glyph.
        Fault{"DotAboveTheGlyph", [](ScreenImage &picture, const Font &) { setPixel(picture, 11, 21, GREEN); }, PEN, RED, 2, "",
            "character 0 'T' at (10, 20): pixel (11, 21) is (0, 255, 0), not dark"},
        // The 'R' (character 3, cell from x 52) loses the top-left dot of its stem.
        Fault{"MissingDot", [](ScreenImage &picture, const Font &) { setPixel(picture, 52, 22, {}); }, PEN, RED, 2, "Til",
            "character 3 'R' at (52, 20): pixel (52, 22) is (0, 0, 0), not (255, 0, 0)"},
        Fault{"DotInTheSpacing", [](ScreenImage &picture, const Font &) { setPixel(picture, 23, 30, RED); }, PEN, RED, 2, "",
            "character 0 'T' at (10, 20): pixel (23, 30) is (255, 0, 0), not dark"},
        Fault{"CharacterAfterTheLine",
            [](ScreenImage &picture, const Font &font) {
                paint(picture, font, "0", {static_cast<unsigned>(PEN.x + 14 * LINE.size()), PEN.y}, RED);
            },
            PEN, RED, 2, LINE + "0", "after the text: pixel (166, 22) is (255, 0, 0), not dark"},
        Fault{"OtherColour", nothing, PEN, GREEN, 2, "",
            "character 0 'T' at (10, 20): pixel (10, 22) is (255, 0, 0), not (0, 255, 0)"},
        // Font 0 is not bold: its 'T' is two columns narrower.
        Fault{"OtherFont", nothing, PEN, RED, 0, "", "character 0 'T' at (10, 20): pixel (20, 22) is (255, 0, 0), not dark"},
        Fault{"PenOneRowLower", nothing, {PEN.x, PEN.y + 1}, RED, 2, "",
            "character 0 'T' at (10, 21): pixel (10, 22) is (255, 0, 0), not dark"},
        Fault{"PenOneColumnLeft", nothing, {PEN.x - 1, PEN.y}, RED, 2, "",
            "character 0 'T' at (9, 20): pixel (9, 22) is (0, 0, 0), not (255, 0, 0)"},
        // Drawn from x 102 on, the line's cells from the '=' on pass the edge at 200.
        Fault{"PastTheEdge",
            [](ScreenImage &picture, const Font &font) {
                picture = blackPicture(200, 60);
                paint(picture, font, LINE, {102, PEN.y}, RED);
            },
            {102, PEN.y}, RED, 2, "TilRes", "character 7 '=' at (200, 20): past the picture's edge"}),
    [](const testing::TestParamInfo<Fault> &info) { return std::string(info.param.name); });

}
