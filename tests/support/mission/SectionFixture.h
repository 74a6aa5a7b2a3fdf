#ifndef TESTS_SUPPORT_SECTION_FIXTURE_H
#define TESTS_SUPPORT_SECTION_FIXTURE_H

#include "tests/support/mission/ByteWriter.h"
#include "data/mission/TagID.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <utility>
#include <vector>

namespace Support {

// A tile word: first texture coordinate, tile shape and graphics word.
inline uint32_t tileWord(uint32_t coordIndex, uint32_t meshType, uint32_t graphicsIndex) {
    return (coordIndex & 0x3FF) << 1 | (meshType & 0x7F) << 15 | graphicsIndex << 22;
}

// A graphics word: shade or colour index, texture slot, graphics type.
inline uint16_t graphicsWord(uint32_t shade, uint32_t slot, uint32_t type) {
    return static_cast<uint16_t>((shade & 0xFF) | (slot & 7) << 8 | (type & 3) << 14);
}

// A cell: count tiles from library index first.
inline uint16_t cellWord(uint32_t first, uint32_t count) {
    return static_cast<uint16_t>(first << 6 | (count & 0x3F));
}

// The payload of a terrain section ("Sect" chunk), field by field.
struct SectionFixture {
    int8_t heights[17][17][3] = {}; // [y][x][layer]
    uint16_t headerValues[21] = {}; // in file order: V0, H1..H4, A1[4]..A4[4]
    uint16_t check = 0;
    uint16_t lastValue = 0; // V21
    uint16_t cells[16][16] = {}; // [row][column]
    std::vector<uint32_t> tiles;
    // The stored mesh library size; by default 64 per tile word.
    int32_t librarySize = -1;
    uint32_t paddingWords = 0;
    std::vector<std::pair<uint8_t, uint8_t>> coords;
    std::vector<uint16_t> colors;
    std::vector<uint16_t> graphics;
    Bytes trailing; // bytes after the graphics words, inside the chunk

    Bytes body(Utilities::Buffer::Endian endian) const {
        ByteWriter out(endian);
        out.u16(static_cast<uint16_t>(colors.size())).u16(static_cast<uint16_t>(coords.size()));
        for(const auto &row : heights)
            for(const auto &point : row)
                for(int8_t layer : point)
                    out.u8(static_cast<uint8_t>(layer));
        out.u32(0).u8(0);
        for(uint16_t value : headerValues)
            out.u16(value).u16(0);
        out.u16(check).u16(lastValue);
        for(const auto &row : cells)
            for(uint16_t cell : row)
                out.u16(cell);
        out.u16(static_cast<uint16_t>(librarySize >= 0 ? librarySize : tiles.size() << 6)).u16(0);
        for(uint32_t tile : tiles)
            out.u32(tile);
        out.zeros(4 * paddingWords);
        for(const auto &coord : coords)
            out.u8(coord.first).u8(coord.second);
        for(uint16_t color : colors)
            out.u16(color);
        for(uint16_t word : graphics)
            out.u16(word);
        out.bytes(trailing);
        return out.take();
    }

    // The whole resource payload: the "Sect" chunk.
    Bytes payload(Utilities::Buffer::Endian endian) const {
        return ByteWriter(endian).chunk(Data::Mission::tagID("Sect"), body(endian)).take();
    }
};

// A flat section at height zero covered by one quad per cell (shape 68,
// layer 0 only), drawn with texture slot 0 at full brightness.
inline SectionFixture flatSection() {
    SectionFixture section;
    section.tiles = {tileWord(0, 68, 0)};
    section.coords = {{0, 0}, {255, 0}, {255, 255}, {0, 255}};
    section.graphics = {graphicsWord(128, 0, 0)};
    for(auto &row : section.cells)
        for(uint16_t &cell : row)
            cell = cellWord(0, 1);
    return section;
}

// A section of one quad tile (shape 68, layer 0 only) in cell (0, 0), drawn
// with texture slot 0 at shade 96, three quarters of full brightness. The
// shape's corners A, B, C, D are corners 1, 0, 2, 3 of the cell and take
// texture coordinates 3, 0, 1, 2: (70, 80), (10, 20), (30, 40), (50, 60).
inline SectionFixture oneTileSection() {
    SectionFixture section;
    section.tiles = {tileWord(0, 68, 0)};
    section.coords = {{10, 20}, {30, 40}, {50, 60}, {70, 80}};
    section.graphics = {graphicsWord(96, 0, 0)};
    section.cells[0][0] = cellWord(0, 1);
    return section;
}

// One vertex of a section model as the glTF buffer holds it (little-endian):
// position, normal and grey shade as floats, the texture coordinate bytes and
// two bytes of padding, the tile shape as a 32-bit word.
inline void sectionModelVertex(ByteWriter &out, const glm::vec3 &position, const glm::vec3 &normal, float shade,
    const std::pair<uint8_t, uint8_t> &coord, uint32_t shape) {
    out.f32(position.x).f32(position.y).f32(position.z).f32(normal.x).f32(normal.y).f32(normal.z);
    out.f32(shade).f32(shade).f32(shade).u8(coord.first).u8(coord.second).u16(0).u32(shape);
}

}

#endif // TESTS_SUPPORT_SECTION_FIXTURE_H
