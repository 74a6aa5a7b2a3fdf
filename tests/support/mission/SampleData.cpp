#include "SampleData.h"

#include "tests/support/mission/MissionFileBuilder.h"
#include "tests/support/mission/PixelFont.h"
#include "tests/support/mission/SampleMission.h"
#include "tests/support/mission/SectionFixture.h"

#include "data/Manager.h"
#include "data/mission/TagID.h"
#include "utilities/Writing/FileWriter.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace Support {

using Data::Mission::tagID;

const std::string SampleData::DEFAULT_MISSION = "pa_urban_jungle";
const std::string SampleData::GLOBAL = "global";
const std::string SampleData::PLAIN_MISSION = "griffith_park";

namespace {

constexpr double PI = 3.14159265358979323846;

// Fonts.

// Glyphs are drawn scale times their pixel size, bold ones one pixel column
// wider with every column doubled to the right; spacing is the gap after a glyph.
struct FontStyle {
    unsigned scale;
    bool bold;
    unsigned spacing;
};

// Fonts 0, 2, 4 and 5 are the overlay's; they stay within the 16 pixels
// between its lines. Fonts 1 and 3 are small.
const FontStyle FONT_STYLES[SampleData::FONT_COUNT] = {
    {2, false, 2},
    {1, false, 1},
    {2, true, 2},
    {1, true, 1},
    {2, false, 4},
    {2, true, 4},
};

constexpr unsigned GLYPH_COUNT = PixelFont::LAST - PixelFont::FIRST + 1;
constexpr unsigned SHEET_WIDTH = 256;
constexpr size_t FONT_TABLE_OFFSET = 32;
constexpr size_t GLYPH_RECORD_SIZE = 11;

struct SheetLayout {
    unsigned glyphWidth, glyphHeight, cellWidth, cellHeight, perRow, height;
};

SheetLayout sheetLayout(const FontStyle &style) {
    SheetLayout layout;
    layout.glyphWidth = (PixelFont::WIDTH + (style.bold ? 1 : 0)) * style.scale;
    layout.glyphHeight = PixelFont::HEIGHT * style.scale;
    layout.cellWidth = layout.glyphWidth + 1;
    layout.cellHeight = layout.glyphHeight + 1;
    layout.perRow = SHEET_WIDTH / layout.cellWidth;
    layout.height = (GLYPH_COUNT + layout.perRow - 1) / layout.perRow * layout.cellHeight;
    return layout;
}

bool glyphPixel(uint8_t character, const FontStyle &style, unsigned x, unsigned y) {
    unsigned column = x / style.scale, row = y / style.scale;
    if(PixelFont::isSet(character, column, row))
        return true;
    return style.bold && column > 0 && PixelFont::isSet(character, column - 1, row);
}

// The 11-byte records: character, unused, width, height, x, unused, y,
// unused, x advance, x offset, y offset (the glyph's top below the pen).
void writeGlyphRecords(ByteWriter &font, const FontStyle &style, const SheetLayout &layout) {
    for(unsigned i = 0; i < GLYPH_COUNT; i++) {
        unsigned x = i % layout.perRow * layout.cellWidth, y = i / layout.perRow * layout.cellHeight;
        font.u8(static_cast<uint8_t>(PixelFont::FIRST + i)).u8(0);
        font.u8(static_cast<uint8_t>(layout.glyphWidth)).u8(static_cast<uint8_t>(layout.glyphHeight));
        font.u8(static_cast<uint8_t>(x)).u8(0).u8(static_cast<uint8_t>(y)).u8(0);
        font.u8(static_cast<uint8_t>(layout.glyphWidth + style.spacing)).u8(0).u8(static_cast<uint8_t>(style.scale));
    }
}

// The sheet's 4-bit pixels, two to a byte with the first in the high nibble;
// only the top bit counts, so a drawn pixel is 0xF.
void writeSheet(ByteWriter &font, const FontStyle &style, const SheetLayout &layout) {
    font.u8(SHEET_WIDTH / 4).zeros(5).u16(static_cast<uint16_t>(layout.height)).zeros(8);
    for(unsigned y = 0; y < layout.height; y++) {
        uint8_t pair = 0;
        for(unsigned x = 0; x < SHEET_WIDTH; x++) {
            unsigned cellX = x % layout.cellWidth, cellY = y % layout.cellHeight;
            unsigned glyph = y / layout.cellHeight * layout.perRow + x / layout.cellWidth;
            bool drawn = x / layout.cellWidth < layout.perRow && glyph < GLYPH_COUNT &&
                glyphPixel(static_cast<uint8_t>(PixelFont::FIRST + glyph), style, cellX, cellY);
            pair = static_cast<uint8_t>(pair << 4 | (drawn ? 0xF : 0));
            if(x % 2 == 1) {
                font.u8(pair);
                pair = 0;
            }
        }
    }
}

// A "Cfnt" payload: the 32-byte header (magic, glyph count at 10, table
// offset at 20, image offset at 28), the glyph table, the sheet.
Bytes fontPayload(Utilities::Buffer::Endian endian, const FontStyle &style) {
    SheetLayout layout = sheetLayout(style);
    ByteWriter font(endian);
    font.u32(0x50544E46).zeros(6).u16(GLYPH_COUNT).zeros(8).u32(FONT_TABLE_OFFSET).zeros(4);
    font.u32(static_cast<uint32_t>(FONT_TABLE_OFFSET + GLYPH_RECORD_SIZE * GLYPH_COUNT));
    writeGlyphRecords(font, style, layout);
    writeSheet(font, style, layout);
    return font.take();
}

void addFonts(MissionFileBuilder &file) {
    for(unsigned i = 0; i < SampleData::FONT_COUNT; i++)
        file.resource(tagID("Cfnt"), i + 1, fontPayload(file.endian(), FONT_STYLES[i]));
}

// Textures: 256 × 256 direct colour ("PX16"), 5 bits a channel with red in
// bits 10-14 and the alpha bit 15 clear, which the viewers draw opaque. No
// pixel is black, since the viewers' shaders drop black texels.

struct Color5 {
    unsigned red, green, blue;
};

uint16_t colorWord(const Color5 &color) {
    return static_cast<uint16_t>(color.red << 10 | color.green << 5 | color.blue);
}

Color5 darker(const Color5 &color, unsigned numerator, unsigned denominator) {
    return {color.red * numerator / denominator, color.green * numerator / denominator, color.blue * numerator / denominator};
}

// The colours of the textures with ids 1 to 8.
const Color5 TEXTURE_COLORS[8] = {
    {28, 6, 6},
    {6, 24, 6},
    {6, 10, 28},
    {28, 26, 4},
    {22, 6, 26},
    {4, 24, 26},
    {30, 16, 4},
    {22, 22, 22},
};

constexpr unsigned TEXTURE_SIZE = 256;
constexpr unsigned DIGIT_SCALE = 16;

// A tile of the colour with a darker border, a checkerboard of 32-pixel
// squares and the id's digit in white in the middle.
Color5 numberedPixel(const Color5 &color, char digit, unsigned x, unsigned y) {
    const unsigned left = (TEXTURE_SIZE - PixelFont::WIDTH * DIGIT_SCALE) / 2;
    const unsigned top = (TEXTURE_SIZE - PixelFont::HEIGHT * DIGIT_SCALE) / 2;
    if(x < 8 || y < 8 || x >= TEXTURE_SIZE - 8 || y >= TEXTURE_SIZE - 8)
        return darker(color, 1, 2);
    if(x >= left && y >= top && PixelFont::isSet(static_cast<uint8_t>(digit), (x - left) / DIGIT_SCALE, (y - top) / DIGIT_SCALE))
        return {30, 30, 30};
    return (x / 32 + y / 32) % 2 == 0 ? color : darker(color, 3, 4);
}

// Light blue at the top to white at the bottom.
Color5 skyPixel(unsigned x, unsigned y) {
    return {12 + y * 18 / TEXTURE_SIZE, 18 + y * 12 / TEXTURE_SIZE, 31 - x * 4 / TEXTURE_SIZE};
}

Bytes texturePayload(const MissionFileBuilder &file, unsigned id) {
    ByteWriter pixels = file.payload();
    for(unsigned y = 0; y < TEXTURE_SIZE; y++) {
        for(unsigned x = 0; x < TEXTURE_SIZE; x++) {
            Color5 color = id == SampleData::SHINE_TEXTURE_ID
                ? skyPixel(x, y)
                : numberedPixel(TEXTURE_COLORS[(id - 1) % 8], static_cast<char>('0' + id % 10), x, y);
            pixels.u16(colorWord(color));
        }
    }
    return file.payload().chunk(tagID("PX16"), pixels.take()).take();
}

void addTextures(MissionFileBuilder &file) {
    for(unsigned id = 1; id <= 8; id++)
        file.resource(tagID("Cbmp"), id, texturePayload(file, id));
    file.resource(tagID("Cbmp"), SampleData::SHINE_TEXTURE_ID, texturePayload(file, SampleData::SHINE_TEXTURE_ID));
}

// Terrain: five sections of 16 × 16 one-quad tiles, section s drawn with
// texture slot s in a checkerboard of full and three-quarter brightness.
// Heights are 0 along every edge, so neighbouring sections meet.

int sectionHeight(unsigned section, int x, int y) {
    double across = std::sin(PI * x / 16), down = std::sin(PI * y / 16);
    switch(section) {
    case 0:
        return 0;
    case 1: // a hill
        return static_cast<int>(std::lround(64 * across * down));
    case 2: // a hollow
        return static_cast<int>(std::lround(-56 * across * down));
    case 3: // a ridge and a furrow
        return static_cast<int>(std::lround(40 * std::sin(2 * PI * x / 16) * down));
    default: // four bumps
        return static_cast<int>(std::lround(32 * std::sin(2 * PI * x / 16) * std::sin(2 * PI * y / 16)));
    }
}

Bytes sectionPayload(Utilities::Buffer::Endian endian, unsigned section) {
    SectionFixture fixture = flatSection();
    for(int y = 0; y < 17; y++) {
        for(int x = 0; x < 17; x++) {
            for(int layer = 0; layer < 3; layer++)
                fixture.heights[y][x][layer] = static_cast<int8_t>(sectionHeight(section, x, y));
        }
    }
    fixture.tiles = {tileWord(0, 68, 0), tileWord(0, 68, 1)};
    fixture.graphics = {graphicsWord(128, section, 0), graphicsWord(96, section, 0)};
    for(int row = 0; row < 16; row++) {
        for(int column = 0; column < 16; column++)
            fixture.cells[row][column] = cellWord((row + column) % 2, 1);
    }
    return fixture.payload(endian);
}

// A cell value v selects section (v >> 2) - 1; 0 selects none.
uint32_t cellValue(int section) {
    return section < 0 ? 0 : static_cast<uint32_t>(section + 1) << 2;
}

// "GRDB": 8 bytes not read, width, height, 20 bytes not read, the cells row by row.
Bytes gridPayload(const MissionFileBuilder &file) {
    ByteWriter grid = file.payload();
    grid.zeros(8).u32(SampleData::GRID_WIDTH).u32(SampleData::GRID_HEIGHT).zeros(20);
    for(const auto &row : SampleData::GRID_SECTIONS) {
        for(int section : row)
            grid.u32(cellValue(section));
    }
    return file.payload().chunk(tagID("GRDB"), grid.take()).take();
}

void addTerrain(MissionFileBuilder &file) {
    for(unsigned section = 0; section < SampleData::SECTION_COUNT; section++)
        file.resource(tagID("Ctil"), 40 + section, sectionPayload(file.endian(), section));
    file.resource(tagID("Cptc"), 50, gridPayload(file));
}

// Models. Positions are 8.8 fixed point; the model viewer's camera looks at
// the origin from (0, 4, 5), where a model about 2 units across, reaching
// from y -1.75 to 0.25, fills the middle of the window. Shown positions have
// x mirrored while normals do not, so normals are stored with x negated.

using Point = std::array<int16_t, 3>;

struct Face {
    std::vector<uint8_t> vertices; // 3 or 4
    uint8_t normal;
    uint16_t textureRecord;
    bool reflective;
};

struct ModelParts {
    std::vector<Point> positions;
    std::vector<Point> normals;
    std::vector<uint32_t> textureNumbers; // one texture record each
    std::vector<Face> faces;
};

int16_t fixed(double units) {
    return static_cast<int16_t>(std::lround(units * 256));
}

Point shownNormal(double x, double y, double z) {
    return {static_cast<int16_t>(std::lround(-x * 4096)), static_cast<int16_t>(std::lround(y * 4096)),
        static_cast<int16_t>(std::lround(z * 4096))};
}

// Eight corners (bit 0 high x, bit 1 high y, bit 2 high z), six faces, each
// face with its own normal and texture record records[face] in the order
// -x, +x, -y, +y, -z, +z.
void addBox(ModelParts &parts, const std::array<double, 3> &low, const std::array<double, 3> &high,
    const std::array<uint16_t, 6> &records, uint8_t reflectiveFaces) {
    const uint8_t first = static_cast<uint8_t>(parts.positions.size());
    for(unsigned corner = 0; corner < 8; corner++)
        parts.positions.push_back(
            {fixed(corner & 1 ? high[0] : low[0]), fixed(corner & 2 ? high[1] : low[1]), fixed(corner & 4 ? high[2] : low[2])});
    const uint8_t corners[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    const double normals[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    for(unsigned face = 0; face < 6; face++) {
        const uint8_t normal = static_cast<uint8_t>(parts.normals.size());
        parts.normals.push_back(shownNormal(normals[face][0], normals[face][1], normals[face][2]));
        Face quad{{}, normal, records[face], (reflectiveFaces >> face & 1) != 0};
        for(uint8_t corner : corners[face])
            quad.vertices.push_back(static_cast<uint8_t>(first + corner));
        parts.faces.push_back(quad);
    }
}

// "4DGI": frame count at 4, kind 0x10 and bit field 0x10 at 6 and 7.
Bytes infoChunk(const MissionFileBuilder &file, uint16_t frames) {
    return file.payload().u32(0).u16(frames).u8(0x10).u8(0x10).zeros(44).take();
}

// "3DTL": 1, then 16-byte records: 4 bytes, the (u, v) of four corners, the texture number.
Bytes textureRecordChunk(const MissionFileBuilder &file, const ModelParts &parts) {
    ByteWriter records = file.payload();
    records.u32(1);
    for(uint32_t number : parts.textureNumbers)
        records.u32(0).bytes({0, 0, 255, 0, 255, 255, 0, 255}).u32(number);
    return records.take();
}

// "3DQL": 1, the face count, then 12-byte faces: opcode (4 a quad, 3 a
// triangle), flags (0x80 reflective), texture record offset, four vertex and
// four normal indexes.
Bytes faceChunk(const MissionFileBuilder &file, const ModelParts &parts) {
    ByteWriter faces = file.payload();
    faces.u32(1).u32(static_cast<uint32_t>(parts.faces.size()));
    for(const Face &face : parts.faces) {
        Bytes vertices = face.vertices;
        vertices.resize(4, 0);
        faces.u8(static_cast<uint8_t>(face.vertices.size() == 4 ? 4 : 3)).u8(face.reflective ? 0x80 : 0);
        faces.u16(static_cast<uint16_t>(face.textureRecord * 16)).bytes(vertices);
        faces.bytes({face.normal, face.normal, face.normal, face.normal});
    }
    return faces.take();
}

// "4DVL" and "4DNL": a value, the count, then x, y, z and a dropped value per point.
Bytes pointChunk(const MissionFileBuilder &file, const std::vector<Point> &points) {
    ByteWriter chunk = file.payload();
    chunk.u32(0).u32(static_cast<uint32_t>(points.size()));
    for(const Point &point : points)
        chunk.i16(point[0]).i16(point[1]).i16(point[2]).i16(0);
    return chunk.take();
}

// "3DBB": one box a frame.
Bytes boxChunk(const MissionFileBuilder &file, uint32_t frames) {
    ByteWriter boxes = file.payload();
    boxes.u32(1).u32(frames);
    for(uint32_t frame = 0; frame < frames; frame++)
        boxes.i16(0).i16(fixed(-0.75)).i16(0).u16(256).u16(256).u16(256).u16(0).u16(0);
    return boxes.take();
}

// The chunks every model has, in file order, up to its base points.
ByteWriter modelStart(const MissionFileBuilder &file, const ModelParts &parts, uint16_t frames) {
    ByteWriter model = file.payload();
    model.chunk(tagID("4DGI"), infoChunk(file, frames));
    model.chunk(tagID("3DTL"), textureRecordChunk(file, parts));
    model.chunk(tagID("3DQL"), faceChunk(file, parts));
    model.chunk(tagID("4DVL"), pointChunk(file, parts.positions));
    model.chunk(tagID("4DNL"), pointChunk(file, parts.normals));
    return model;
}

// Static: a cube with a different texture on every face (texture numbers 0
// to 5) and a reflective top.
Bytes staticModel(const MissionFileBuilder &file) {
    ModelParts parts;
    parts.textureNumbers = {0, 1, 2, 3, 4, 5};
    addBox(parts, {-1, -1.75, -1}, {1, 0.25, 1}, {0, 1, 2, 3, 4, 5}, 1 << 3);
    ByteWriter model = modelStart(file, parts, 1);
    model.chunk(tagID("3DBB"), boxChunk(file, 1));
    return model.take();
}

// Morphing: a double pyramid of eight triangles in texture numbers 6 and 7,
// whose tips stretch while its waist narrows over the frames.
ModelParts diamond(double phase) {
    const double middle = -0.75, reach = 1.2 * (1 + 0.25 * std::sin(phase)), waist = 1.1 * (1 - 0.2 * std::sin(phase));
    ModelParts parts;
    parts.textureNumbers = {6, 7};
    parts.positions = {{0, fixed(middle + reach), 0}, {0, fixed(middle - reach), 0}, {fixed(waist), fixed(middle), 0},
        {0, fixed(middle), fixed(waist)}, {fixed(-waist), fixed(middle), 0}, {0, fixed(middle), fixed(-waist)}};
    for(uint8_t side = 0; side < 4; side++) {
        const double x = side % 2 == 0 ? 1 : -1, z = side < 2 ? 1 : -1;
        for(uint8_t tip = 0; tip < 2; tip++) {
            // The outward normal of the face between the tip and two neighbouring waist corners.
            const double y = (tip == 0 ? 1 : -1) * waist / reach, length = std::sqrt(2 + y * y);
            parts.normals.push_back(shownNormal(x / length, y / length, z / length));
        }
    }
    const uint8_t quarters[4][2] = {{2, 3}, {4, 3}, {2, 5}, {4, 5}};
    for(uint8_t side = 0; side < 4; side++) {
        for(uint8_t tip = 0; tip < 2; tip++)
            parts.faces.push_back({{tip, quarters[side][0], quarters[side][1]}, static_cast<uint8_t>(side * 2 + tip),
                static_cast<uint16_t>((side + tip) % 2), false});
    }
    return parts;
}

Bytes morphModel(const MissionFileBuilder &file) {
    ModelParts base = diamond(0);
    ByteWriter model = modelStart(file, base, SampleData::MORPH_FRAMES + 1);
    for(unsigned frame = 1; frame <= SampleData::MORPH_FRAMES; frame++) {
        ModelParts shape = diamond(2 * PI * frame / (SampleData::MORPH_FRAMES + 1));
        model.chunk(tagID("4DVL"), pointChunk(file, shape.positions));
        model.chunk(tagID("4DNL"), pointChunk(file, shape.normals));
    }
    model.chunk(tagID("3DBB"), boxChunk(file, SampleData::MORPH_FRAMES + 1));
    return model.take();
}

// Boned: a windmill. A post on a fixed root bone, a blade on a child bone
// at the post's front that spins about z, and a vane on a child bone on top
// that swings about y. The child bones' vertices are stored relative to their joints.
ModelParts windmill() {
    ModelParts parts;
    parts.textureNumbers = {2, 3, 4};
    addBox(parts, {-0.3, -1.75, -0.3}, {0.3, 0, 0.3}, {0, 0, 0, 0, 0, 0}, 0);
    addBox(parts, {-1.3, -0.15, -0.08}, {1.3, 0.15, 0.08}, {1, 1, 1, 1, 1, 1}, 1 << 5);
    addBox(parts, {0, 0, -0.03}, {0.7, 0.3, 0.03}, {2, 2, 2, 2, 2, 2}, 0);
    return parts;
}

// A 20-byte bone: depth, normal start and count, vertex start and count,
// 2 bytes, flags (bits 5-3 position x-z constant, bits 2-0 rotation x-z
// constant), position and rotation; a clear flag makes the value an offset
// into the animation value table.
void writeBone(ByteWriter &bones, uint8_t depth, uint8_t part, uint8_t flags, const Point &position, const Point &rotation) {
    bones.u8(depth).u8(static_cast<uint8_t>(part * 6)).u8(6).u8(static_cast<uint8_t>(part * 8)).u8(8).u16(0).u8(flags);
    bones.i16(position[0]).i16(position[1]).i16(position[2]).i16(rotation[0]).i16(rotation[1]).i16(rotation[2]);
}

// Rotation x turns about y, rotation z about z, 4096 units to the turn.
Bytes bonedModel(const MissionFileBuilder &file) {
    const uint16_t frames = SampleData::BONE_FRAMES;
    ByteWriter model = modelStart(file, windmill(), frames);
    ByteWriter bones = file.payload();
    bones.u32(1);
    writeBone(bones, 1, 0, 0x3F, {0, 0, 0}, {0, 0, 0});
    writeBone(bones, 2, 1, 0x3E, {0, fixed(-0.2), fixed(0.45)}, {0, 0, 0});
    writeBone(bones, 2, 2, 0x3B, {0, fixed(0.05), 0}, {static_cast<int16_t>(frames), 0, 0});
    model.chunk(tagID("3DHY"), bones.take());
    ByteWriter table = file.payload();
    table.u32(1);
    for(unsigned frame = 0; frame < frames; frame++)
        table.u16(static_cast<uint16_t>(frame * 4096 / frames));
    for(unsigned frame = 0; frame < frames; frame++)
        table.i16(static_cast<int16_t>(std::lround(512 * std::sin(2 * PI * frame / frames))));
    model.chunk(tagID("3DMI"), table.take());
    model.chunk(tagID("3DBB"), boxChunk(file, frames));
    return model.take();
}

void addModels(MissionFileBuilder &file) {
    file.resource(tagID("Cobj"), 20, staticModel(file));
    file.resource(tagID("Cobj"), 21, morphModel(file));
    file.resource(tagID("Cobj"), 22, bonedModel(file));
}

// Each failure gives the file writer's line: the folder's when it cannot be made.
bool writeFile(const std::string &path, const Bytes &bytes) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if(error) {
        Utilities::Writing::FileWriter::reportFailure(folder.string(), error.value());
        return false;
    }
    return saveBytes(path, bytes);
}

}

Bytes SampleData::makeFont(unsigned index, Utilities::Buffer::Endian endian) {
    return index < FONT_COUNT ? fontPayload(endian, FONT_STYLES[index]) : Bytes();
}

Bytes SampleData::makeDefaultMission(Utilities::Buffer::Endian endian) {
    MissionFileBuilder file(endian);
    file.ctrl();
    addTextures(file);
    addFonts(file);
    addTerrain(file);
    addModels(file);
    return file.bytes();
}

Bytes SampleData::makeGlobal(Utilities::Buffer::Endian endian) {
    MissionFileBuilder file(endian);
    file.ctrl();
    addFonts(file);
    return file.bytes();
}

Bytes SampleData::makePlainMission(Utilities::Buffer::Endian endian) {
    MissionFileBuilder file(endian);
    file.ctrl();
    file.resource(tagID("Cbmp"), 1, samplePaletteTexture(file));
    file.resource(tagID("Cbmp"), 2, texturePayload(file, 2));
    return file.bytes();
}

int SampleData::write(const std::string &folder, Utilities::Buffer::Endian endian) {
    Data::Manager catalogue;
    catalogue.autoSetEntries((std::filesystem::path(folder) / "Data" / "Platform" / "").string());
    const std::pair<const std::string *, Bytes> missions[] = {{&DEFAULT_MISSION, makeDefaultMission(endian)},
        {&GLOBAL, makeGlobal(endian)}, {&PLAIN_MISSION, makePlainMission(endian)}};
    int written = 0;
    for(const auto &mission : missions) {
        Data::Manager::IFFEntry entry = catalogue.getIFFEntry(*mission.first);
        for(const std::string &path : entry.paths) {
            if(!writeFile(path, mission.second))
                return WRITE_FAILED;
            written++;
        }
    }
    return written;
}

}
