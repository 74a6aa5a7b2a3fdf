#include "SampleMission.h"

#include "MissionFileBuilder.h"
#include "SectionFixture.h"
#include "data/mission/TagID.h"

namespace Support {

using Data::Mission::tagID;

namespace {

// Recognisable payload bytes: start, start + step, ...
Bytes counting(size_t count, uint8_t start, uint8_t step) {
    Bytes bytes(count);
    for(size_t i = 0; i < count; i++)
        bytes[i] = static_cast<uint8_t>(start + step * i);
    return bytes;
}

void addGenericResources(MissionFileBuilder &file) {
    file.resource(tagID("Cshd"), 1, counting(40, 1, 3), MissionFileBuilder::defaultResourceHeader(), 24);
    file.resource(tagID("Csfx"), 2, counting(12, 200, 1));
    file.bareFill();
    file.resource(tagID("Ctos"), 3, counting(16, 0, 7));
    file.resource(tagID("RPNS"), 4, counting(8, 9, 9));
    file.resource(tagID("Cctr"), 5, counting(20, 50, 2));
    // A type the toolkit has no entry for is kept under its own tag.
    file.resource(tagID("Czzz"), 6, counting(6, 70, 1));
}

// Images: textures, palette videos, particle sprites.

// Fonts, sounds and music.

// Actors, navigation node maps, element lists.

// 3D models.

// Terrain sections and the map tile grid.

// One terrain section of low hills, drawn in a checkerboard of two tiles:
// a grey one with texture slot 0 and a coloured one with slot 1.
void addTerrainSection(MissionFileBuilder &file) {
    SectionFixture section = flatSection();
    for(int y = 0; y < 17; y++) {
        for(int x = 0; x < 17; x++) {
            const int height = (x - 8) * (y - 8) / 2;
            section.heights[y][x][0] = static_cast<int8_t>(height);
            section.heights[y][x][1] = static_cast<int8_t>(height + 16);
            section.heights[y][x][2] = static_cast<int8_t>(height + 32);
        }
    }
    section.tiles = {tileWord(0, 68, 0), tileWord(0, 69, 1)};
    section.colors = {0x03E0, 0x7C1F};
    section.graphics = {graphicsWord(112, 0, 0), graphicsWord(1, 1, 2)};
    for(int row = 0; row < 16; row++) {
        for(int column = 0; column < 16; column++)
            section.cells[row][column] = cellWord((row + column) % 2, 1);
    }
    file.resource(tagID("Ctil"), 40, section.payload(file.endian()));
}

// A 2 × 2 map tile grid placing the section in three of its cells.
void addMapTileGrid(MissionFileBuilder &file) {
    ByteWriter grid = file.payload();
    grid.zeros(8).u32(2).u32(2).zeros(20).u32(4).u32(4).u32(0).u32(4);
    file.resource(tagID("Cptc"), 41, file.payload().chunk(tagID("GRDB"), grid.take()).take());
}

}

Bytes makeSampleMission(Utilities::Buffer::Endian endian) {
    MissionFileBuilder file(endian);
    file.ctrl();
    addGenericResources(file);
    // Images: textures, palette videos, particle sprites.

    // Fonts, sounds and music.

    // Actors, navigation node maps, element lists.

    // 3D models.

    // Terrain sections and the map tile grid.
    addTerrainSection(file);
    addMapTileGrid(file);

    file.music(counting(64, 128, 5));
    file.swvr(counting(8, 0, 1));
    file.music(counting(32, 3, 11));
    file.fill(32);
    return file.bytes();
}

}
