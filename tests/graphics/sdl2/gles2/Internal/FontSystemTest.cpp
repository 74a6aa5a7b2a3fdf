/*
 * Tests the font system behind Text2DBuffer. makeGlyphQuad turns a glyph, pen position and texture
 * size into six vertices of pixel corners, normalised texture coordinates and a packed colour,
 * with no GL needed. The fixture tests load font resources through Text2DBuffer::loadFonts into
 * the fixture's environment and check the power-of-two texture sizes, the report for a sheet too
 * tall, the removal of the system by an empty list, and the attributes of its program.
 */
#include "graphics/sdl2/gles2/Internal/FontSystem.h"

#include "data/mission/FontGlyph.h"
#include "graphics/Text2DBuffer.h"
#include "tests/graphics/FontFixture.h"
#include "tests/graphics/GLContextFixture.h"

#include <string>
#include <vector>

using Graphics::SDL2::GLES2::Internal::FontSystem;

namespace {

struct QuadCase {
    const char *name;
    Data::Mission::FontGlyph glyph;
    glm::vec2 pen;
    glm::u32vec2 textureSize;
    // x0, y0, x1, y1 in pixels; left, top, right, bottom on the texture.
    float x0, y0, x1, y1;
    float left, top, right, bottom;
};

void PrintTo(const QuadCase &c, std::ostream *out) {
    *out << c.name;
}

// Fills the fields the quad cases vary, with one fixed character.
Data::Mission::FontGlyph glyphOf(uint8_t x, uint8_t y, uint8_t width, uint8_t height, int16_t xOffset, int16_t yOffset) {
    Data::Mission::FontGlyph glyph;
    glyph.character = 'g';
    glyph.x = x;
    glyph.y = y;
    glyph.width = width;
    glyph.height = height;
    glyph.xOffset = xOffset;
    glyph.yOffset = yOffset;
    return glyph;
}

class GlyphQuadTest : public testing::TestWithParam<QuadCase> {};

TEST_P(GlyphQuadTest, CornersAndTextureCoordinates) {
    const QuadCase &c = GetParam();
    // Packed so the bytes checked below come out 0x10, 0x40, 0xFF, 0x80: the lowest byte lands in
    // color[0].
    const uint32_t colour = 0x80FF4010;
    const auto quad = FontSystem::Text2D::makeGlyphQuad(c.glyph, c.pen, c.textureSize, colour);
    // Two triangles: top left, top right, bottom right; bottom right, bottom left, top left.
    const float expected[6][4] = {{c.x0, c.y0, c.left, c.top}, {c.x1, c.y0, c.right, c.top}, {c.x1, c.y1, c.right, c.bottom},
        {c.x1, c.y1, c.right, c.bottom}, {c.x0, c.y1, c.left, c.bottom}, {c.x0, c.y0, c.left, c.top}};
    for(std::size_t i = 0; i < 6; i++) {
        EXPECT_FLOAT_EQ(quad[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(quad[i].y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(quad[i].u, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(quad[i].v, expected[i][3]) << i;
        EXPECT_EQ(quad[i].color[0], 0x10) << i;
        EXPECT_EQ(quad[i].color[1], 0x40) << i;
        EXPECT_EQ(quad[i].color[2], 0xFF) << i;
        EXPECT_EQ(quad[i].color[3], 0x80) << i;
    }
}

// Traced: at the origin right is 4/8 = 0.5 and bottom 5/8 = 0.625, with y going to -5; in the
// second case x0 = 10 + 200 = 210, y0 = -(20 + 3) = -23 and y1 = -23 - 7 = -30; in the third 250 +
// 10 = 260 wraps to 4, so right is 4/256.
INSTANTIATE_TEST_SUITE_P(Quads, GlyphQuadTest,
    testing::Values(QuadCase{"AtTheOrigin", glyphOf(0, 0, 4, 5, 0, 0), {0, 0}, {8, 8}, 0, 0, 4, -5, 0, 0, 0.5f, 0.625f},
        // The pen's y counts downwards; the glyph hangs its y offset below it.
        QuadCase{"OffsetsMoveRightAndDown", glyphOf(8, 16, 6, 7, 200, 3), {10, 20}, {64, 32}, 210, -23, 216, -30, 8 / 64.0f,
            16 / 32.0f, 14 / 64.0f, 23 / 32.0f},
        // Right and bottom edges wrap at 256 on the sheet.
        QuadCase{"EdgesTakenInEightBits", glyphOf(250, 252, 10, 8, 0, 0), {1, 2}, {256, 512}, 1, -2, 11, -10, 250 / 256.0f,
            252 / 512.0f, 4 / 256.0f, 4 / 512.0f}),
    [](const testing::TestParamInfo<QuadCase> &info) { return std::string(info.param.name); });

class FontSystemTest : public Support::GLContextFixture {
protected:
    // Loading an empty list removes the font system, so no fonts carry into the next test.
    void TearDown() override { Graphics::Text2DBuffer::loadFonts(*environment, {}); }
};

TEST_F(FontSystemTest, TextureSidesArePowersOfTwoCoveringTheSheet) {
    struct SheetCase {
        unsigned width, height;
        uint32_t textureWidth, textureHeight;
    };
    // The last sheet gives a texture of one-byte rows, which must be read unpadded.
    const SheetCase cases[] = {{100, 40, 128, 64}, {8, 8, 8, 8}, {4, 3, 4, 4}, {0, 0, 1, 1}, {0, 2, 1, 2}};
    std::vector<std::unique_ptr<Data::Mission::FontResource>> resources;
    std::vector<Data::Mission::FontResource *> list;
    // Each side rounds up to a power of two: 100 × 40 gives 128 × 64, 4 × 3 gives 4 × 4, and a
    // zero side gives 1.
    for(const SheetCase &c : cases) {
        resources.push_back(Support::makeFont({}, Support::blankSheet(c.width, c.height)));
        ASSERT_NE(resources.back(), nullptr);
        list.push_back(resources.back().get());
    }
    // A font kept raw by the container comes as null; it keeps its index.
    list.push_back(nullptr);
    // The null entry counts too, so six fonts are reported.
    EXPECT_EQ(Graphics::Text2DBuffer::loadFonts(*environment, list), 6);

    const FontSystem *fonts = environment->getFontSystem();
    ASSERT_NE(fonts, nullptr);
    ASSERT_EQ(fonts->getFonts().size(), 6u);
    for(std::size_t i = 0; i < 5; i++) {
        EXPECT_EQ(fonts->getFonts()[i].resource, list[i]);
        EXPECT_EQ(fonts->getFonts()[i].textureWidth, cases[i].textureWidth) << i;
        EXPECT_EQ(fonts->getFonts()[i].textureHeight, cases[i].textureHeight) << i;
    }
    // The null font keeps its slot, with a texture one texel wide.
    EXPECT_EQ(fonts->getFonts()[5].resource, nullptr);
    EXPECT_EQ(fonts->getFonts()[5].textureWidth, 1u);
    // The uploads, including the one with one-byte rows, left no GL error.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(FontSystemTest, SheetTooHighForASixteenBitTextureIsReported) {
    auto tall = Support::makeFont({{'A', 4, 4, 0, 0, 5, 0, 0}}, Support::blankSheet(4, 40000));
    ASSERT_NE(tall, nullptr);
    Support::OutputCapture output(std::cout);
    // The font still loads. 40000 rounds up to 65536, which reads 0 in sixteen bits, the new
    // height the report prints, while the stored height keeps 65536.
    EXPECT_EQ(Graphics::Text2DBuffer::loadFonts(*environment, {tall.get()}), 1);
    EXPECT_EQ(output.text(), "Failed to inscribe!\nfont Width = 4\nfont height = 40000\nnew Width = 4\nnew height = 0\n");
    ASSERT_NE(environment->getFontSystem(), nullptr);
    EXPECT_EQ(environment->getFontSystem()->getFonts()[0].textureHeight, 65536u);
}

TEST_F(FontSystemTest, EmptyListLeavesNoFontSystem) {
    auto font = Support::makeFont({}, Support::blankSheet(4, 4));
    ASSERT_EQ(Graphics::Text2DBuffer::loadFonts(*environment, {font.get()}), 1);
    ASSERT_NE(environment->getFontSystem(), nullptr);
    // Loading no fonts returns 0 and drops the system the first load made.
    EXPECT_EQ(Graphics::Text2DBuffer::loadFonts(*environment, {}), 0);
    EXPECT_EQ(environment->getFontSystem(), nullptr);
}

TEST_F(FontSystemTest, ProgramFeedsAllThreeAttributes) {
    auto font = Support::makeFont({}, Support::blankSheet(4, 4));
    Support::OutputCapture output(std::cout);
    ASSERT_EQ(Graphics::Text2DBuffer::loadFonts(*environment, {font.get()}), 1);
    // Nothing culled, so nothing said.
    EXPECT_EQ(output.text(), "");
    std::vector<std::string> names;
    for(const auto &attribute : environment->getFontSystem()->getAttributes().getAttributes())
        names.push_back(attribute.name);
    // The program keeps every attribute, listed in this order.
    EXPECT_EQ(names, (std::vector<std::string>{"POSITION", "TEXCOORD_0", "COLOR_0"}));
}

}
