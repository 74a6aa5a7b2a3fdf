/*
 * Decodes a font payload into glyph records and a one-bit sheet, then matches glyph images against
 * the cells of a screen picture. fromPayload checks the header fields and sizes before reading any
 * record or sheet byte. read and mismatch both walk cells from a pen, moving it right by each
 * glyph's advance. cellMismatch judges each cell, wanting the glyph's drawn pixels in the colour
 * and every other pixel dark. fits keeps cells inside the picture.
 */
#include "ScreenText.h"

#include <algorithm>
#include <cstdlib>

namespace Support {

namespace {

// Compared with the first four bytes read in the given byte order, so a payload read in the other
// order fails.
constexpr uint32_t FONT_MAGIC = 0x50544E46;
constexpr size_t HEADER_SIZE = 32;
constexpr size_t RECORD_SIZE = 11;
constexpr size_t SHEET_HEADER_SIZE = 16;

// An unsigned number of size bytes at offset; false when it passes the end.
bool readNumber(const Bytes &bytes, size_t offset, size_t size, Utilities::Buffer::Endian endian, uint32_t &value) {
    // offset is checked alone first so that bytes.size() - offset cannot wrap.
    if(offset > bytes.size() || size > bytes.size() - offset)
        return false;
    // With LITTLE the bytes 0x34 0x12 give 0x1234; BIG and SWAP read the most significant byte
    // first.
    const bool big = endian == Utilities::Buffer::BIG || endian == Utilities::Buffer::SWAP;
    value = 0;
    for(size_t i = 0; i < size; i++)
        value = value << 8 | bytes[offset + (big ? i : size - 1 - i)];
    return true;
}

// A record: character, unused, width, height, x, unused, y, unused, advance,
// x offset, y offset, one byte each.
ScreenText::Font::Glyph glyphAt(const Bytes &payload, size_t offset) {
    ScreenText::Font::Glyph glyph;
    glyph.character = payload[offset];
    glyph.width = payload[offset + 2];
    glyph.height = payload[offset + 3];
    glyph.x = payload[offset + 4];
    glyph.y = payload[offset + 6];
    glyph.advance = payload[offset + 8];
    glyph.xOffset = payload[offset + 9];
    glyph.yOffset = payload[offset + 10];
    return glyph;
}

bool isNear(int channel, int expected) {
    // With TOLERANCE 8, 247 is near 255 and 246 is not.
    return std::abs(channel - expected) <= ScreenText::TOLERANCE;
}

// The advance, or the glyph's right edge where it reaches further.
unsigned cellWidth(const ScreenText::Font::Glyph &glyph) {
    // A glyph of width 12 at x offset 3 with advance 14 gives 15.
    return std::max(glyph.advance, glyph.xOffset + glyph.width);
}

std::string describe(const ScreenImage::Pixel &pixel) {
    return "(" + std::to_string(pixel.red) + ", " + std::to_string(pixel.green) + ", " + std::to_string(pixel.blue) + ")";
}

std::string describe(unsigned x, unsigned y) {
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

std::string describeCharacter(size_t index, char character) {
    return "character " + std::to_string(index) + " '" + std::string(1, character) + "'";
}

}

ScreenText::Font ScreenText::Font::fromPayload(const Bytes &payload, Utilities::Buffer::Endian endian) {
    uint32_t magic = 0, count = 0, table = 0, image = 0, widthByte = 0, height = 0;
    // The whole glyph table must fit before any record is read.
    if(!readNumber(payload, 0, 4, endian, magic) || magic != FONT_MAGIC || !readNumber(payload, 10, 2, endian, count) ||
        !readNumber(payload, 20, 4, endian, table) || !readNumber(payload, 28, 4, endian, image) || table < HEADER_SIZE ||
        table + RECORD_SIZE * count > payload.size() || !readNumber(payload, image, 1, endian, widthByte) ||
        !readNumber(payload, image + 6, 2, endian, height))
        return {};
    Font font;
    // The sheet's first header byte counts the width in fours, so the pixel count is even and
    // pixels / 2 bytes hold it exactly.
    font.sheetWidth = widthByte * 4;
    font.sheetHeight = height;
    const size_t pixels = static_cast<size_t>(font.sheetWidth) * font.sheetHeight;
    if(image + SHEET_HEADER_SIZE + pixels / 2 > payload.size())
        return {};
    for(size_t i = 0; i < count; i++)
        font.glyphs.push_back(glyphAt(payload, table + RECORD_SIZE * i));
    font.sheet.resize(pixels);
    for(size_t pixel = 0; pixel < pixels; pixel++) {
        const uint8_t pair = payload[image + SHEET_HEADER_SIZE + pixel / 2];
        // Two pixels a byte, high nibble first; 0x8F gives two drawn pixels and 0x70 none.
        font.sheet[pixel] = ((pixel % 2 == 0 ? pair >> 4 : pair) & 0x8) != 0;
    }
    return font;
}

const ScreenText::Font::Glyph *ScreenText::Font::find(uint8_t character) const {
    // Searching from the back makes the last record of a repeated character win.
    for(auto glyph = glyphs.rbegin(); glyph != glyphs.rend(); ++glyph) {
        if(glyph->character == character)
            return &*glyph;
    }
    return nullptr;
}

bool ScreenText::Font::isDrawn(unsigned x, unsigned y) const {
    return x < sheetWidth && y < sheetHeight && sheet[static_cast<size_t>(y) * sheetWidth + x];
}

bool ScreenText::isColour(const ScreenImage::Pixel &pixel, const ScreenImage::Pixel &colour) {
    return isNear(pixel.red, colour.red) && isNear(pixel.green, colour.green) && isNear(pixel.blue, colour.blue);
}

ScreenText::ScreenText(const ScreenImage &picture, const Font &font) : picture(picture), font(font) {}

std::string ScreenText::read(Pen pen, ScreenImage::Pixel colour) const {
    std::string text;
    for(;;) {
        const Font::Glyph *shown = nullptr;
        for(const Font::Glyph &glyph : font.getGlyphs()) {
            // The first glyph in record order whose cell matches is taken. A zero advance would
            // never move the pen, so those glyphs are skipped.
            if(fits(glyph, pen) && glyph.advance > 0 && cellMismatch(glyph, pen, colour).empty()) {
                shown = &glyph;
                break;
            }
        }
        if(shown == nullptr)
            break;
        text += static_cast<char>(shown->character);
        pen.x += shown->advance;
    }
    // A glyph with no drawn pixels matches any dark cell, so reading runs on in spaces to the
    // edge. The trim drops them, and an all-space result gives npos + 1 = 0, which is empty.
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::string ScreenText::mismatch(const std::string &text, Pen pen, ScreenImage::Pixel colour) const {
    if(picture.empty())
        return "no picture";
    unsigned lastAdvance = 0, cellHeight = 0;
    for(size_t index = 0; index < text.size(); index++) {
        const Font::Glyph *glyph = font.find(static_cast<uint8_t>(text[index]));
        if(glyph == nullptr)
            return describeCharacter(index, text[index]) + ": the font has no glyph";
        if(!fits(*glyph, pen))
            return describeCharacter(index, text[index]) + " at " + describe(pen.x, pen.y) + ": past the picture's edge";
        const std::string cell = cellMismatch(*glyph, pen, colour);
        if(!cell.empty())
            return describeCharacter(index, text[index]) + " at " + describe(pen.x, pen.y) + ": " + cell;
        pen.x += glyph->advance;
        lastAdvance = glyph->advance;
        cellHeight = glyph->yOffset + glyph->height;
    }
    // Eleven glyphs of advance 14 from x 10 put this cell at x 164. With empty text its width is
    // 0, so nothing is checked.
    const std::string after = litPixel(pen.x, pen.y, lastAdvance, cellHeight);
    return after.empty() ? "" : "after the text: " + after;
}

std::string ScreenText::cellMismatch(const Font::Glyph &glyph, Pen pen, ScreenImage::Pixel colour) const {
    const unsigned right = cellWidth(glyph), bottom = glyph.yOffset + glyph.height;
    for(unsigned y = 0; y < bottom; y++) {
        for(unsigned x = 0; x < right; x++) {
            // x is tested against xOffset before the unsigned subtraction. The rows above yOffset
            // lie outside the glyph and must be dark.
            const bool inGlyph = x >= glyph.xOffset && x - glyph.xOffset < glyph.width && y >= glyph.yOffset;
            const bool drawn = inGlyph && font.isDrawn(glyph.x + x - glyph.xOffset, glyph.y + y - glyph.yOffset);
            const ScreenImage::Pixel pixel = picture.at(pen.x + x, pen.y + y);
            if(drawn ? !isColour(pixel, colour) : !ScreenImage::isDark(pixel))
                return "pixel " + describe(pen.x + x, pen.y + y) + " is " + describe(pixel) + ", not " +
                    (drawn ? describe(colour) : "dark");
        }
    }
    return "";
}

std::string ScreenText::litPixel(unsigned left, unsigned top, unsigned width, unsigned height) const {
    // The rectangle is cut at the picture's edge, so a cell that reaches past the edge can still
    // pass.
    for(unsigned y = top; y < top + height && y < picture.height; y++) {
        for(unsigned x = left; x < left + width && x < picture.width; x++) {
            if(!ScreenImage::isDark(picture.at(x, y)))
                return "pixel " + describe(x, y) + " is " + describe(picture.at(x, y)) + ", not dark";
        }
    }
    return "";
}

bool ScreenText::fits(const Font::Glyph &glyph, Pen pen) const {
    return pen.x + cellWidth(glyph) <= picture.width && pen.y + glyph.yOffset + glyph.height <= picture.height;
}

}
