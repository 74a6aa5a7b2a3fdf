/*
 * Tests the GLES2 text buffer: printed glyphs land at the pen in the set colour, colours pack into
 * words, vertex storage grows in steps, and each operation returns a particular result code. The
 * fixture loads two fonts into the environment's font system before making the buffer, because the
 * buffer takes its texts from the fonts loaded at that moment. A font has to be chosen with
 * setFont before setPosition, setColor or print have a current text to write to. A table-driven
 * suite gives each result code its own starting state, and the last tests check the attribute
 * state a draw leaves behind and a buffer with no fonts at all.
 */
#include "graphics/sdl2/gles2/Text2DBuffer.h"

#include "tests/graphics/FontFixture.h"
#include "tests/graphics/GLContextFixture.h"
#include "tests/graphics/OverlayCamera.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using Graphics::SDL2::GLES2::Text2DBuffer;
using Support::Rgb;

namespace {

const Rgb BLACK = {0, 0, 0};
const Rgb RED = {255, 0, 0};

// 'A': a solid 4 × 5 block drawn 2 right of and 3 below the pen, advancing 6.
// 'B': a 4 × 4 frame drawn at the pen, advancing 5. The sheet is 8 × 6, so
// its texture is 8 × 8 and the texture coordinates divide by 8, not 6.
std::unique_ptr<Data::Mission::FontResource> makeLetterFont() {
    // On the sheet, 'A' takes columns 0 to 3 of rows 0 to 4, which are all '#'. 'B' takes columns
    // 4 to 7 of rows 2 to 5, which form the frame.
    return Support::makeFont({{'A', 4, 5, 0, 0, 6, 2, 3}, {'B', 4, 4, 4, 2, 5, 0, 0}},
        {"####....", "####....", "########", "#####..#", "#####..#", "....####"});
}

// Text buffers over two fonts, font 1 a copy of font 0; fonts are loaded afresh for each test.
class Text2DBufferTest : public Support::GLContextFixture {
protected:
    void SetUp() override {
        Support::GLContextFixture::SetUp();
        fonts[0] = makeLetterFont();
        fonts[1] = makeLetterFont();
        ASSERT_NE(fonts[0], nullptr);
        // loadFonts returns how many fonts it loaded. The buffer is made after this call so that
        // it has one text for each of the two fonts.
        ASSERT_EQ(Graphics::Text2DBuffer::loadFonts(*environment, {fonts[0].get(), fonts[1].get()}), 2);
        text = std::make_unique<Text2DBuffer>(*environment);
    }
    void TearDown() override {
        // The buffer is destroyed before the fonts are unloaded. Loading an empty list removes the
        // font system, so the next test starts without one.
        text.reset();
        Graphics::Text2DBuffer::loadFonts(*environment, {});
    }

    Utilities::Image2D drawFrame() {
        // The camera exists only for this call, so each frame draws the buffer exactly as it
        // stands at that moment.
        Support::OverlayCamera camera(*environment->getWindow(), *text);
        return environment->drawAndReadFrame();
    }

    // Expects the frame to be red exactly where picture has '#', from (left, top) on, and black elsewhere.
    static void expectPicture(const Utilities::Image2D &frame, int left, int top, const std::vector<std::string> &picture) {
        // The whole SIZE × SIZE frame is scanned, so an empty picture expects a fully black frame.
        // ASSERT_TRUE leaves this helper at the first wrong pixel, which keeps the log to one
        // message.
        for(int y = 0; y < SIZE; y++) {
            for(int x = 0; x < SIZE; x++) {
                const int row = y - top, column = x - left;
                // Rows may differ in length. A column past the end of its row counts as
                // background.
                const bool inside = row >= 0 && row < static_cast<int>(picture.size()) && column >= 0 &&
                    column < static_cast<int>(picture[row].size()) && picture[row][column] == '#';
                const Rgb found = Support::pixelAt(frame, static_cast<unsigned short>(x), static_cast<unsigned short>(y));
                ASSERT_TRUE(Support::near(found, inside ? RED : BLACK))
                    << "(" << x << ", " << y << ") is " << found[0] << " " << found[1] << " " << found[2];
            }
        }
    }

    // loadFonts receives only raw pointers, so these own the fonts for the length of the test.
    std::unique_ptr<Data::Mission::FontResource> fonts[2];
    std::unique_ptr<Text2DBuffer> text;
};

TEST_F(Text2DBufferTest, RedLineLandsAtThePen) {
    ASSERT_EQ(text->setFont(0), Text2DBuffer::DONE);
    ASSERT_EQ(text->setColor({1, 0, 0, 1}), Text2DBuffer::DONE);
    ASSERT_EQ(text->setPosition({10, 20}), Text2DBuffer::DONE);
    // The pen starts at (10, 20). A is offset by (2, 3) and covers x 12–15, y 23–27. B starts at
    // the pen moved by A's advance of 6, so it covers x 16–19, y 20–23. Their rows meet at y 23,
    // which gives the picture's full row "########".
    ASSERT_EQ(text->print("AB"), 2);
    // A at (10 + 2, 20 + 3); B at the pen moved by A's advance, (16, 20).
    expectPicture(drawFrame(), 12, 20, {"....####", "....#..#", "....#..#", "########", "####", "####", "####", "####"});
}

TEST_F(Text2DBufferTest, NextFontTakesOverPenAndColour) {
    text->setFont(0);
    text->setPosition({0, 20});
    text->setColor({1, 0, 0, 1});
    // Changing font carries the pen and packed colour over into the newly chosen text.
    ASSERT_EQ(text->setFont(1), Text2DBuffer::DONE);
    EXPECT_EQ(text->getCurrentText(), text->getText(1));
    EXPECT_EQ(text->getCurrentText()->getPen(), glm::vec2(0, 20));
    // Red is in the low byte and alpha in the high byte.
    EXPECT_EQ(text->getCurrentText()->getColor(), 0xFF0000FFu);
    // One past the last font is refused and keeps the current text.
    EXPECT_EQ(text->setFont(2), Text2DBuffer::FONT_OUT_OF_RANGE);
    EXPECT_EQ(text->getCurrentText(), text->getText(1));
}

TEST_F(Text2DBufferTest, ColourChannelsPackAsWholeBytes) {
    text->setFont(0);
    // Each channel is scaled by 255 and truncated. 0.5 gives 127 (0x7F) and 0.25 gives 63 (0x3F).
    // A value of 2 clamps to 255, while -1 and NaN both give 0.
    const struct {
        glm::vec4 colour;
        uint32_t packed;
    } cases[] = {
        {{1, 0.5f, 0, 1}, 0xFF007FFF},
        {{0, 0, 1, 0.25f}, 0x3FFF0000},
        // Outside 0 to 1 a channel stays within its byte.
        {{2, -1, std::numeric_limits<float>::quiet_NaN(), 1}, 0xFF0000FF},
    };
    for(const auto &c : cases) {
        EXPECT_EQ(text->setColor(c.colour), Text2DBuffer::DONE);
        EXPECT_EQ(text->getCurrentText()->getColor(), c.packed);
    }
}

TEST_F(Text2DBufferTest, WithoutACurrentTextNothingIsWritten) {
    // No setFont has been called, so every write is refused and no text is created.
    EXPECT_EQ(text->setPosition({1, 1}), Text2DBuffer::NO_CURRENT_TEXT);
    EXPECT_EQ(text->setColor({1, 1, 1, 1}), Text2DBuffer::NO_CURRENT_TEXT);
    EXPECT_EQ(text->print("A"), Text2DBuffer::NO_CURRENT_TEXT);
    EXPECT_EQ(text->getCurrentText(), nullptr);
}

TEST_F(Text2DBufferTest, FirstPrintGrowsByOneStepAndLaterOnesAppend) {
    text->setFont(0);
    const std::string twenty(20, 'A');
    EXPECT_EQ(text->print(twenty), 20);
    const auto *line = text->getCurrentText();
    // A fresh text has capacity 0. The first print grows it by one step of 1092 glyphs, which is
    // enough for 20.
    EXPECT_EQ(line->getCapacity(), 1092u);
    EXPECT_EQ(line->getGlyphCount(), 20u);
    EXPECT_EQ(text->print("B"), 1);
    EXPECT_EQ(line->getGlyphCount(), 21u);
    // The 21st glyph is B, at the pen 20 advances of A to the right.
    EXPECT_FLOAT_EQ(line->getVertices()[20 * 6].x, 120.0f);
    // B's sheet column is 4 and its texture is 8 wide, so u is 4 / 8.
    EXPECT_FLOAT_EQ(line->getVertices()[20 * 6].u, 0.5f);
}

TEST_F(Text2DBufferTest, LineShortOfRoomGrowsFirstAndKeepsWhatWasThere) {
    text->setFont(0);
    text->setColor({1, 0, 0, 1});
    text->setPosition({0, 0});
    ASSERT_EQ(text->print("A"), 1);
    text->setPosition({40, 40});
    // After this print there are 1 + 1090 = 1091 glyphs in a capacity of 1092, leaving room for
    // one.
    ASSERT_EQ(text->print(std::string(1090, 'B')), 1090);
    const auto *line = text->getCurrentText();
    const GLuint firstBuffer = line->getBuffer();
    ASSERT_TRUE(glIsBuffer(firstBuffer));

    // One glyph of room is left: the whole line goes in after growing by one step.
    text->setPosition({40, 50});
    EXPECT_EQ(text->print("BBBBB"), 5);
    EXPECT_EQ(line->getGlyphCount(), 1096u);
    // The new capacity is the glyph count before the print plus one step: 1091 + 1092 = 2183. It
    // is not the old capacity plus a step.
    EXPECT_EQ(line->getCapacity(), 1091u + 1092u);
    // Growing moves the glyphs into a new GL buffer and deletes the old one.
    EXPECT_NE(line->getBuffer(), firstBuffer);
    EXPECT_FALSE(glIsBuffer(firstBuffer));

    // A line of more than two steps grows by three.
    EXPECT_EQ(text->print(std::string(2185, 'B')), 2185);
    // 2185 is more than two steps (2184), so three steps are added to the 1096 glyphs, giving
    // 4372. The room still left over is not taken into account.
    EXPECT_EQ(line->getCapacity(), 1096u + 3 * 1092u);

    // The glyphs added before each growth were carried into the new buffer.
    const Utilities::Image2D frame = drawFrame();
    // (2, 3) is the top left of the first A. (40, 40) and (40, 50) are the top-left corners of the
    // first B of each later print.
    EXPECT_TRUE(Support::near(Support::pixelAt(frame, 2, 3), RED));
    EXPECT_TRUE(Support::near(Support::pixelAt(frame, 40, 40), RED));
    EXPECT_TRUE(Support::near(Support::pixelAt(frame, 40, 50), RED));
    // (41, 41) is inside the hollow of the first B's frame.
    EXPECT_TRUE(Support::near(Support::pixelAt(frame, 41, 41), BLACK));
}

TEST_F(Text2DBufferTest, EmptyLines) {
    text->setFont(0);
    // The text has no room yet, and an empty line gives it nothing to grow by, so the capacity
    // stays 0.
    EXPECT_EQ(text->print(""), Text2DBuffer::GROWTH_IMPOSSIBLE);
    EXPECT_EQ(text->getCurrentText()->getCapacity(), 0u);
    ASSERT_EQ(text->print("A"), 1);
    EXPECT_EQ(text->print(""), Text2DBuffer::NO_GLYPH_ADDED);
    // The walk ends at the first zero.
    EXPECT_EQ(text->print(std::string("B\0A", 3)), 1);
}

TEST_F(Text2DBufferTest, MissingGlyphsAreNamedAndSkipped) {
    text->setFont(0);
    {
        // The capture is scoped so that the second capture below starts empty.
        Support::OutputCapture output(std::cout);
        EXPECT_EQ(text->print("xy"), Text2DBuffer::NO_GLYPH_ADDED);
        EXPECT_EQ(output.text(), "invalid = x\ninvalid = y\n");
    }
    // On a text that has room each is named once too, and the others are added.
    Support::OutputCapture output(std::cout);
    EXPECT_EQ(text->print("AzB"), 2);
    EXPECT_EQ(text->print("z"), Text2DBuffer::NO_GLYPH_ADDED);
    EXPECT_EQ(output.text(), "invalid = z\ninvalid = z\n");
    EXPECT_EQ(text->getCurrentText()->getPen().x, 11.0f);
}

TEST_F(Text2DBufferTest, ResetEmptiesTheTextsAndCountsThoseNeverPrinted) {
    text->setFont(0);
    text->setColor({1, 0, 0, 1});
    text->print("A");
    // This counts texts that have never been printed to. Here that is font 1's text, which is
    // still without capacity.
    EXPECT_EQ(text->reset(), 1);
    EXPECT_EQ(text->getText(0)->getGlyphCount(), 0u);
    // Reset empties a text but keeps its storage.
    EXPECT_EQ(text->getText(0)->getCapacity(), 1092u);
    expectPicture(drawFrame(), 0, 0, {});

    text->setFont(1);
    text->print("A");
    // Both texts have been printed to by now, so the count is 0 even though text 0 was just
    // emptied.
    EXPECT_EQ(text->reset(), 0);
}

TEST_F(Text2DBufferTest, TextsOfReplacedFontsAreDropped) {
    text->setFont(0);
    text->print("A");
    auto other = makeLetterFont();
    // Loading a new list replaces the fonts the buffer's texts were built on.
    ASSERT_EQ(Graphics::Text2DBuffer::loadFonts(*environment, {other.get()}), 1);
    // The texts referred to the fonts just deleted: the buffer is left without texts.
    EXPECT_EQ(text->setFont(0), Text2DBuffer::FONT_OUT_OF_RANGE);
    EXPECT_EQ(text->getText(0), nullptr);
    EXPECT_EQ(text->reset(), Text2DBuffer::NO_TEXTS);
    expectPicture(drawFrame(), 0, 0, {});

    Graphics::Text2DBuffer::loadFonts(*environment, {});
    // With no font system at all, that result is reported ahead of the missing texts.
    EXPECT_EQ(text->reset(), Text2DBuffer::NO_FONT_SYSTEM);
}

// What a row of the result table starts from: the fixture's buffer over two
// fonts, which a row may replace.
struct BufferState {
    // The environment the row's own loadFonts calls act on, together with the two fonts the
    // fixture loaded.
    Graphics::Environment &environment;
    std::vector<Data::Mission::FontResource *> fonts;
    // This refers to the fixture's pointer, so a row can replace the whole buffer and the
    // fixture's TearDown still destroys it.
    std::unique_ptr<Text2DBuffer> &text;
};

struct ResultCase {
    const char *name;
    // Brings the buffer to the row's starting state.
    void (*arrange)(BufferState &);
    // The call under test. Its return value is compared with expected.
    int (*act)(Text2DBuffer &);
    int expected;
};

// Found by googletest through argument-dependent lookup, so a failing row shows its name rather
// than the struct's bytes.
void PrintTo(const ResultCase &row, std::ostream *out) {
    *out << row.name;
}

class Text2DBufferResultTest : public Text2DBufferTest, public testing::WithParamInterface<ResultCase> {};

TEST_P(Text2DBufferResultTest, EachCodeComesFromItsOwnState) {
    // Each row starts from the fixture's state: two fonts loaded and no font chosen yet.
    BufferState state{*environment, {fonts[0].get(), fonts[1].get()}, text};
    // This keeps the "invalid = " lines from rows that print unknown characters out of the test
    // log.
    Support::OutputCapture output(std::cout);
    GetParam().arrange(state);
    EXPECT_EQ(GetParam().act(*text), GetParam().expected);
}

void nothing(BufferState &) {}
void fontChosen(BufferState &state) {
    state.text->setFont(0);
}
void printedOnce(BufferState &state) {
    state.text->setFont(0);
    state.text->print("A");
}
void printedAndReset(BufferState &state) {
    // Leaves font 0's text with capacity and one glyph, and font 1's text never printed.
    printedOnce(state);
    state.text->reset();
}

// No row reaches STILL_NO_CAPACITY: a text without room always grows first.
INSTANTIATE_TEST_SUITE_P(Codes, Text2DBufferResultTest,
    testing::Values(
        ResultCase{"NoFontSystem", [](BufferState &state) { Graphics::Text2DBuffer::loadFonts(state.environment, {}); },
            [](Text2DBuffer &text) { return text.print("A"); }, Text2DBuffer::NO_FONT_SYSTEM},
        ResultCase{"NoCurrentText", nothing, [](Text2DBuffer &text) { return text.print("A"); }, Text2DBuffer::NO_CURRENT_TEXT},
        ResultCase{
            "FontPastTheFonts", nothing, [](Text2DBuffer &text) { return text.setFont(2); }, Text2DBuffer::FONT_OUT_OF_RANGE},
        ResultCase{"NoCharacterHasAGlyph", fontChosen, [](Text2DBuffer &text) { return text.print("xy"); },
            Text2DBuffer::NO_GLYPH_ADDED},
        ResultCase{"EmptyLineOnATextWithGlyphs", printedOnce, [](Text2DBuffer &text) { return text.print(""); },
            Text2DBuffer::NO_GLYPH_ADDED},
        ResultCase{"LineStartingWithAZeroOnAFreshText", fontChosen,
            [](Text2DBuffer &text) { return text.print(std::string("\0A", 2)); }, Text2DBuffer::NO_GLYPH_ADDED},
        ResultCase{"EmptyLineOnAFreshText", fontChosen, [](Text2DBuffer &text) { return text.print(""); },
            Text2DBuffer::GROWTH_IMPOSSIBLE},
        ResultCase{"EmptyLineAfterReset", printedAndReset, [](Text2DBuffer &text) { return text.print(""); },
            Text2DBuffer::GROWTH_IMPOSSIBLE},
        // A buffer made before the fonts has no texts once they are loaded.
        ResultCase{"ResetWithoutTexts",
            [](BufferState &state) {
                Graphics::Text2DBuffer::loadFonts(state.environment, {});
                // Made while no font system exists, so this buffer gets no texts. The old buffer
                // is destroyed by the assignment.
                state.text = std::make_unique<Text2DBuffer>(state.environment);
                // The fonts are loaded again so that only the missing texts remain as the cause of
                // the result.
                Graphics::Text2DBuffer::loadFonts(state.environment, state.fonts);
            },
            [](Text2DBuffer &text) { return text.reset(); }, Text2DBuffer::NO_TEXTS},
        ResultCase{"SetFont", nothing, [](Text2DBuffer &text) { return text.setFont(1); }, Text2DBuffer::DONE},
        ResultCase{"SetPosition", fontChosen,
            [](Text2DBuffer &text) {
                return text.setPosition({3, 4});
            },
            Text2DBuffer::DONE},
        ResultCase{"SetColor", fontChosen,
            [](Text2DBuffer &text) {
                return text.setColor({1, 0, 0, 1});
            },
            Text2DBuffer::DONE},
        ResultCase{"PrintOnAFreshText", fontChosen, [](Text2DBuffer &text) { return text.print("AxB"); }, 2},
        ResultCase{"PrintAfterReset", printedAndReset, [](Text2DBuffer &text) { return text.print("BA"); }, 2},
        ResultCase{"ResetWithOneTextNeverPrinted", printedOnce, [](Text2DBuffer &text) { return text.reset(); }, 1},
        ResultCase{"ResetWithEveryTextPrinted",
            [](BufferState &state) {
                // After this, both texts have been printed to, so the reset that follows has none
                // to count.
                printedOnce(state);
                // setFont takes the pen along, but the count depends only on the printing.
                state.text->setFont(1);
                state.text->print("B");
            },
            [](Text2DBuffer &text) { return text.reset(); }, 0}),
    [](const testing::TestParamInfo<ResultCase> &info) { return std::string(info.param.name); });

// A program that draws one attribute it feeds and one it does not.
constexpr const char *FED_AND_UNFED_VERTEX_SHADER = "attribute vec2 position;\n"
                                                    "attribute vec4 colour;\n"
                                                    "varying vec4 shade;\n"
                                                    "void main() {\n"
                                                    "    shade = colour;\n"
                                                    "    gl_Position = vec4(position, 0.0, 1.0);\n"
                                                    "}\n";
constexpr const char *SHADE_FRAGMENT_SHADER = "varying vec4 shade;\n"
                                              "void main() {\n"
                                              "    gl_FragColor = shade;\n"
                                              "}\n";

TEST_F(Text2DBufferTest, NextPassDoesNotReadTheTextsVertices) {
    text->setFont(0);
    text->setColor({1, 0, 0, 1});
    // Drawing this text enables the font system's vertex attributes for its pass.
    text->print("AAAA");
    drawFrame();

    // The unfed colour sits where the text's colours were read; unfed, it is the constant green.
    GLint colourLocation = -1;
    // The location the font system gave its colour attribute. The test program reads its own
    // colour from this same location.
    for(const auto &attribute : environment->getFontSystem()->getAttributes().getAttributes()) {
        if(attribute.name == "COLOR_0")
            colourLocation = attribute.location;
    }
    ASSERT_GE(colourLocation, 0);
    // The position takes any other low location, so the two attributes never share one.
    const GLint positionLocation = colourLocation == 0 ? 1 : 0;
    Graphics::SDL2::GLES2::Internal::Shader vertex, fragment;
    vertex.setShader(GL_VERTEX_SHADER, FED_AND_UNFED_VERTEX_SHADER);
    fragment.setShader(GL_FRAGMENT_SHADER, SHADE_FRAGMENT_SHADER);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex.getID());
    glAttachShader(program, fragment.getID());
    glBindAttribLocation(program, positionLocation, "position");
    glBindAttribLocation(program, colourLocation, "colour");
    glLinkProgram(program);

    // This one triangle covers the whole clip square from -1 to 1 on both axes.
    const float triangle[] = {-1, -1, 3, -1, -1, 3};
    GLuint buffer;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(triangle), triangle, GL_STATIC_DRAW);
    glUseProgram(program);
    glEnableVertexAttribArray(positionLocation);
    glVertexAttribPointer(positionLocation, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    // This constant is used only if the array at colourLocation is disabled. If the text pass had
    // left it enabled, the draw would read colours from whatever buffer the pointer refers to.
    glVertexAttrib4f(colourLocation, 0.0f, 1.0f, 0.0f, 1.0f);
    glViewport(0, 0, SIZE, SIZE);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    unsigned char pixel[4] = {};
    // The centre pixel is certain to lie inside the triangle.
    glReadPixels(SIZE / 2, SIZE / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);

    // Only state this test set up is undone. The colour location is never enabled here.
    glDisableVertexAttribArray(positionLocation);
    glUseProgram(0);
    glDeleteBuffers(1, &buffer);
    glDeleteProgram(program);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[2], 0);
}

class Text2DBufferWithoutFontsTest : public Support::GLContextFixture {};

TEST_F(Text2DBufferWithoutFontsTest, EveryOperationReportsTheMissingFonts) {
    // alloc returns the base type. It is checked for null before the result codes are compared.
    std::unique_ptr<Graphics::Text2DBuffer> text(Graphics::Text2DBuffer::alloc(*environment));
    ASSERT_NE(text, nullptr);
    // Each operation reports the missing font system before it checks anything else.
    EXPECT_EQ(text->setFont(0), Text2DBuffer::NO_FONT_SYSTEM);
    EXPECT_EQ(text->setPosition({0, 0}), Text2DBuffer::NO_FONT_SYSTEM);
    EXPECT_EQ(text->setColor({1, 1, 1, 1}), Text2DBuffer::NO_FONT_SYSTEM);
    EXPECT_EQ(text->print("A"), Text2DBuffer::NO_FONT_SYSTEM);
    EXPECT_EQ(text->reset(), Text2DBuffer::NO_FONT_SYSTEM);

    // Even with no fonts, the buffer can still be drawn. It draws nothing, and the frame stays
    // black.
    Support::OverlayCamera camera(*environment->getWindow(), *text);
    const Utilities::Image2D frame = environment->drawAndReadFrame();
    EXPECT_TRUE(Support::near(Support::pixelAt(frame, 0, 0), BLACK));
}

}
