#ifndef TESTS_GRAPHICS_FONT_FIXTURE_H
#define TESTS_GRAPHICS_FONT_FIXTURE_H

#include "data/mission/FontResource.h"
#include "tests/support/mission/ByteWriter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Support {

// One glyph record of a font payload.
struct GlyphRecord {
    uint8_t character;
    uint8_t width;
    uint8_t height;
    uint8_t x;
    uint8_t y;
    uint8_t xAdvance;
    uint8_t xOffset;
    uint8_t yOffset;
};

// A glyph sheet drawn as rows of text, '#' for a set pixel; the rows are all
// as long as the sheet is wide, a multiple of 4.
using SheetRows = std::vector<std::string>;

inline SheetRows blankSheet(unsigned width, unsigned height) {
    return SheetRows(height, std::string(width, '.'));
}

// A little-endian font payload: header, glyph table, image header, 4-bit pixels.
inline Bytes fontPayload(const std::vector<GlyphRecord> &glyphs, const SheetRows &sheet) {
    const unsigned width = sheet.empty() ? 0 : static_cast<unsigned>(sheet[0].size());
    const auto tableOffset = 32u;
    const auto imageOffset = tableOffset + 11 * static_cast<uint32_t>(glyphs.size());
    ByteWriter out(Utilities::Buffer::LITTLE);
    out.u32(0x50544E46).zeros(6).u16(static_cast<uint16_t>(glyphs.size())).zeros(8).u32(tableOffset).zeros(4).u32(imageOffset);
    for(const GlyphRecord &glyph : glyphs) {
        out.u8(glyph.character).u8(0).u8(glyph.width).u8(glyph.height).u8(glyph.x).u8(0).u8(glyph.y).u8(0);
        out.u8(glyph.xAdvance).u8(glyph.xOffset).u8(glyph.yOffset);
    }
    out.u8(static_cast<uint8_t>(width / 4)).zeros(5).u16(static_cast<uint16_t>(sheet.size())).zeros(8);
    for(const std::string &row : sheet) {
        for(unsigned x = 0; x + 1 < width; x += 2)
            out.u8(static_cast<uint8_t>((row[x] == '#' ? 0xF0 : 0) | (row[x + 1] == '#' ? 0x0F : 0)));
    }
    return out.take();
}

// The font resource those glyphs and that sheet decode to; null when the
// payload does not decode.
inline std::unique_ptr<Data::Mission::FontResource> makeFont(const std::vector<GlyphRecord> &glyphs, const SheetRows &sheet) {
    const Bytes payload = fontPayload(glyphs, sheet);
    const Utilities::Buffer data(payload.data(), payload.size());
    auto font = std::make_unique<Data::Mission::FontResource>();
    font->setMemory(nullptr, &data);
    Data::Mission::Resource::ParseSettings settings;
    settings.endian = Utilities::Buffer::LITTLE;
    if(!font->parse(settings))
        return nullptr;
    return font;
}

// Every printable ASCII character as the same solid block of width (up to 4) by
// height at the sheet's corner, drawn xOffset right of the pen and advancing
// width + 1: a font in which any line shows as a row of blocks.
inline std::unique_ptr<Data::Mission::FontResource> makeBlockFont(uint8_t width, uint8_t height, uint8_t xOffset) {
    std::vector<GlyphRecord> glyphs;
    for(int character = ' '; character <= '~'; character++)
        glyphs.push_back({static_cast<uint8_t>(character), width, height, 0, 0, static_cast<uint8_t>(width + 1), xOffset, 0});
    SheetRows sheet = blankSheet(4, height);
    for(std::string &row : sheet)
        row.replace(0, width, std::string(width, '#'));
    return makeFont(glyphs, sheet);
}

}

#endif // TESTS_GRAPHICS_FONT_FIXTURE_H
