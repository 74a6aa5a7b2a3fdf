#ifndef TESTS_SUPPORT_SAMPLE_DATA_H
#define TESTS_SUPPORT_SAMPLE_DATA_H

#include "tests/support/mission/ByteWriter.h"
#include "tests/support/viewer/PixelHue.h"

#include <string>

namespace Support {

// A generated data folder for the viewers, so they can be run without game
// files. Below a folder it writes the catalogue's layout, "Data/Platform/"
// + "Windows/missions/ConFt" and so on, for all three platforms:
//  - the default mission "pa_urban_jungle": nine textures (ids 1 to 8 and
//    10, each a bright colour with its id drawn on it, id 10 a sky gradient
//    for the shine), six fonts covering the printable ASCII characters, five
//    terrain sections placed by a 4 × 3 map tile grid with one empty cell,
//    and three textured models, static, morphing and boned, sized to fill
//    the middle of the model viewer's window;
//  - the global file "global", holding the same six fonts;
//  - "griffith_park": two textures and nothing else, so it has no map grid,
//    no terrain, no models and no fonts (the viewers take the global
//    file's).
class SampleData {
public:
    static const std::string DEFAULT_MISSION;
    static const std::string GLOBAL;
    static const std::string PLAIN_MISSION;

    // Result of write when a file or folder could not be made; the file
    // writer's line on standard error names it.
    static constexpr int WRITE_FAILED = -1;

    // What the default mission holds.
    static constexpr unsigned FONT_COUNT = 6;
    static constexpr unsigned TEXTURE_COUNT = 9;
    // The texture the viewers take the shine from.
    static constexpr unsigned SHINE_TEXTURE_ID = 10;
    static constexpr unsigned SECTION_COUNT = 5;
    static constexpr unsigned GRID_WIDTH = 4;
    static constexpr unsigned GRID_HEIGHT = 3;
    // The section index each grid cell places, [y][x]; -1 for the empty
    // cell. Section s draws with texture slot s, the texture with id s + 1.
    static constexpr int GRID_SECTIONS[GRID_HEIGHT][GRID_WIDTH] = {
        {1, 2, 0, 3},
        {4, -1, 1, 2},
        {3, 0, 4, 1},
    };
    // Where the viewers draw the terrain in the world: grid cells CELL_SIZE
    // units apart, grid row y covering x from MAP_LOW_X + CELL_SIZE y and
    // grid column x covering z down from MAP_HIGH_Z - CELL_SIZE x, each
    // CELL_SIZE units across.
    static constexpr float CELL_SIZE = 16.0f;
    static constexpr float MAP_LOW_X = -24.5f;
    static constexpr float MAP_HIGH_Z = 24.5f;
    // The lowest and the highest ground of each section, as y in the world
    // (height steps of 3/64): section 0 is flat, 1 a hill, 2 a hollow, 3 a
    // ridge and a furrow, 4 four bumps; every section is at 0 along its edges.
    static constexpr float SECTION_LOWEST[SECTION_COUNT] = {0.0f, 0.0f, -2.625f, -1.875f, -1.5f};
    static constexpr float SECTION_HIGHEST[SECTION_COUNT] = {0.0f, 3.0f, 0.0f, 1.875f, 1.5f};
    // The hue family each section shows in: its texture's colour.
    static constexpr Hue SECTION_HUES[SECTION_COUNT] = {Hue::RED, Hue::GREEN, Hue::BLUE, Hue::YELLOW, Hue::PURPLE};
    // The models in container order, which is their model type.
    static constexpr unsigned MODEL_COUNT = 3;
    static constexpr unsigned STATIC_MODEL = 0;
    static constexpr unsigned MORPH_MODEL = 1;
    static constexpr unsigned BONED_MODEL = 2;
    // Morph frames after the base frame of the morphing model.
    static constexpr unsigned MORPH_FRAMES = 7;
    // Bones and animation frames of the boned model.
    static constexpr unsigned BONES = 3;
    static constexpr unsigned BONE_FRAMES = 16;

    // The mission files, in either byte order.
    static Bytes makeDefaultMission(Utilities::Buffer::Endian endian);
    static Bytes makeGlobal(Utilities::Buffer::Endian endian);
    static Bytes makePlainMission(Utilities::Buffer::Endian endian);

    // The payload of font index (empty from FONT_COUNT on), the resource of id
    // index + 1 in the mission and the global file, whose fonts the viewers
    // take in that order: index is the viewers' font index. Fonts 0, 2, 4
    // and 5 are seven pixel rows drawn twice, two below the pen; 2 and 5 are
    // bold, one pixel column wider.
    static Bytes makeFont(unsigned index, Utilities::Buffer::Endian endian);

    // Writes the three mission files for every platform below folder at the
    // paths the catalogue gives them, making the folders on the way, each
    // file whole or not at all. Returns the number of files written, or
    // WRITE_FAILED at the first that could not be.
    static int write(const std::string &folder, Utilities::Buffer::Endian endian);
};

}

#endif // TESTS_SUPPORT_SAMPLE_DATA_H
