#include "SampleMission.h"

#include "tests/support/mission/MissionFileBuilder.h"
#include "tests/support/mission/SectionFixture.h"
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

// A palette texture: 256 colour words (stored least significant byte first
// with red in the low bits, as in textures whose indexes come last) and a
// pattern of 256 × 256 indexes.
Bytes sampleTexture(const MissionFileBuilder &file) {
    ByteWriter palette(Utilities::Buffer::LITTLE);
    palette.zeros(12);
    for(unsigned i = 0; i < 256; i++)
        palette.u16(static_cast<uint16_t>((i >> 3) | (((255 - i) >> 3) << 5) | ((i % 32) << 10)));
    Bytes indexes(256 * 256);
    for(size_t y = 0; y < 256; y++) {
        for(size_t x = 0; x < 256; x++)
            indexes[y * 256 + x] = static_cast<uint8_t>(((x / 32 + y / 32) % 2) != 0 ? x : 255 - y);
    }
    return file.payload().chunk(tagID("PLUT"), palette.take()).chunk(tagID("PDAT"), indexes).take();
}

// Two 64 × 48 frames; block k of a frame holds rows k, k + 12, k + 24, k + 36.
Bytes sampleVideo(const MissionFileBuilder &file) {
    ByteWriter video = file.payload();
    video.u32(2);
    for(unsigned i = 0; i < 256; i++)
        video.u16(static_cast<uint16_t>(((i >> 3) << 10) | ((i % 32) << 5) | ((255 - i) >> 3)));
    for(unsigned frame = 0; frame < 2; frame++) {
        for(unsigned block = 0; block < 12; block++) {
            for(unsigned segment = 0; segment < 4; segment++) {
                for(unsigned x = 0; x < 64; x++)
                    video.u8(static_cast<uint8_t>(x * 4 + (block + 12 * segment) * 5 + frame * 40));
            }
        }
    }
    return video.take();
}

// A 4-bit atlas with two particles: one sprite on page 0, two on page 1,
// each with 16 colours.
Bytes sampleParticles(const MissionFileBuilder &file) {
    ByteWriter particles = file.payload();
    particles.u32(2);
    particles.u16(1).u8(1).u8(0).u8(0).u8(0).u16(0).u8(16).u8(16).u8(0).u8(0);
    particles.u16(2).u8(2).u8(0);
    particles.u8(32).u8(0).u16(0).u8(8).u8(8).u8(1).u8(0);
    particles.u8(40).u8(8).u16(0).u8(8).u8(8).u8(1).u8(0);
    Bytes atlas(256 * 512 / 2);
    for(size_t i = 0; i < atlas.size(); i++) {
        size_t x = (2 * i) % 256, y = (2 * i) / 256;
        // The first pixel of each byte in its low nibble.
        atlas[i] = static_cast<uint8_t>(((x ^ y) & 15) | (((x + 1) ^ y) & 15) << 4);
    }
    ByteWriter palettes = file.payload();
    for(unsigned sprite = 0; sprite < 3; sprite++) {
        for(unsigned k = 0; k < 16; k++)
            palettes.u16(static_cast<uint16_t>(0x8000 | (k * 2) | ((sprite * 10) << 5) | ((31 - k * 2) << 10)));
    }
    return file.payload()
        .chunk(tagID("PYDT"), particles.take())
        .chunk(tagID("PIX4"), atlas)
        .chunk(tagID("PYPL"), palettes.take())
        .take();
}

void addImageResources(MissionFileBuilder &file) {
    // Id 1: the first texture slot of terrain and texture number 0 of models.
    file.resource(tagID("Cbmp"), 1, sampleTexture(file));
    file.resource(tagID("canm"), 20, sampleVideo(file));
    file.resource(tagID("Cpyr"), 21, sampleParticles(file));
}

// Fonts, sounds and music.

// 8 × 8 pictures of the glyphs of the sample font, '#' drawn.
const char *const SAMPLE_GLYPH_ROWS[2][8] = {
    {"########", "......#.", ".....#..", "....#...", "...#....", "..#.....", ".#......", "########"},
    {"#.....#.", "#....#..", "#...#...", "###.....", "#.#.....", "#..#....", "#...#...", "#....#.."},
};

// A font of "Z", "K" and a space on a 16 × 8 sheet of 4-bit pixels.
Bytes sampleFont(Utilities::Buffer::Endian endian) {
    const uint8_t records[3][11] = {
        {'Z', 0, 8, 8, 0, 0, 0, 0, 9, 0, 0},
        {'K', 0, 8, 8, 8, 0, 0, 0, 9, 0, 0},
        {' ', 0, 0, 0, 0, 0, 0, 0, 5, 0, 0},
    };
    ByteWriter font(endian);
    font.u32(0x50544E46).zeros(6).u16(3).zeros(8).u32(32).zeros(4).u32(32 + 3 * 11);
    for(const auto &record : records)
        font.bytes(Bytes(record, record + 11));
    font.u8(16 / 4).zeros(5).u16(8).zeros(8);
    for(int row = 0; row < 8; row++) {
        for(int glyph = 0; glyph < 2; glyph++) {
            const char *pixels = SAMPLE_GLYPH_ROWS[glyph][row];
            for(int x = 0; x < 8; x += 2)
                font.u8(static_cast<uint8_t>((pixels[x] == '#' ? 0xF0 : 0) | (pixels[x + 1] == '#' ? 0x0F : 0)));
        }
    }
    return font.take();
}

// A short triangle wave, 8-bit unsigned samples around 128.
Bytes sampleTone(size_t count, unsigned period) {
    Bytes samples(count);
    for(size_t i = 0; i < count; i++) {
        unsigned phase = static_cast<unsigned>(i % period);
        unsigned rise = phase < period / 2 ? phase : period - phase;
        samples[i] = static_cast<uint8_t>(64 + rise * 256 / period);
    }
    return samples;
}

// A canonical RIFF WAVE file, 8-bit mono at 22050 Hz; little-endian in either file.
Bytes sampleWave() {
    Bytes samples = sampleTone(400, 50);
    ByteWriter wave(Utilities::Buffer::LITTLE);
    wave.text("RIFF").u32(static_cast<uint32_t>(36 + samples.size())).text("WAVE");
    wave.text("fmt ").u32(16).u16(1).u16(1).u32(22050).u32(22050).u16(1).u16(8);
    wave.text("data").u32(static_cast<uint32_t>(samples.size())).bytes(samples);
    return wave.take();
}

// A 4-byte prefix, then raw 8-bit samples.
Bytes sampleSoundEffect(Utilities::Buffer::Endian endian) {
    return ByteWriter(endian).u32(0).bytes(sampleTone(300, 20)).take();
}

// One music block: a 20-byte header counting sample pairs at offset 16, then the samples.
Bytes sampleMusicBlock(Utilities::Buffer::Endian endian, const Bytes &samples) {
    return ByteWriter(endian).zeros(16).u16(static_cast<uint16_t>(samples.size() / 2)).u16(0).bytes(samples).take();
}

void addSoundResources(MissionFileBuilder &file) {
    file.resource(tagID("Cfnt"), 1, sampleFont(file.endian()));
    file.resource(tagID("Cwav"), 2, sampleWave());
    file.resource(tagID("snds"), 3, sampleSoundEffect(file.endian()));
}

// Actors, navigation node maps, element lists.

// A Prop actor (type 96) placed at (0x1800, 0x2400) that names one model, with a SAC block.
Bytes sampleProp(const MissionFileBuilder &file) {
    return file.payload()
        .tag(tagID("tACT"))
        .u32(44)
        .u32(1001)
        .u8(96)
        .zeros(3)
        .u32(0x1800)
        .u32(0)
        .u32(0x2400)
        .u16(1)
        .u16(2)
        .u16(3)
        .u16(1024)
        .bytes({0, 1, 0, 0, 0, 0, 4, 0})
        .tag(tagID("aRSL"))
        .u32(20)
        .u32(0)
        .tag(tagID("Cobj"))
        .u32(1)
        .tag(tagID("tSAC"))
        .u32(20)
        .u32(0)
        .u16(5)
        .u16(6)
        .u16(7)
        .u16(8)
        .take();
}

// An actor of a type without a decoder: only its type and payload size are kept.
Bytes sampleUnknownActor(const MissionFileBuilder &file) {
    return file.payload()
        .tag(tagID("tACT"))
        .u32(28)
        .u32(1002)
        .u8(7)
        .zeros(3)
        .bytes(counting(12, 1, 1))
        .tag(tagID("aRSL"))
        .u32(28)
        .u32(0)
        .tag(tagID("NULL"))
        .u32(0)
        .tag(tagID("Cbmp"))
        .u32(2)
        .take();
}

// A square of four nodes, each linked to its two neighbours.
Bytes sampleNet(const MissionFileBuilder &file) {
    constexpr uint32_t NONE = 1023;
    auto links = [](uint32_t first, uint32_t second, uint32_t third) { return (first << 22) | (second << 12) | (third << 2); };
    ByteWriter out = file.payload();
    out.u16(0x744E).u16(0x4F44).zeros(10).u16(4);
    out.u32(links(1, 3, NONE)).u16(0).i16(0).i16(0).u16(0);
    out.u32(links(0, 2, NONE)).u16(0).i16(2048).i16(0).u16(1);
    out.u32(links(1, 3, NONE)).u16(0).i16(2048).i16(2048).u16(0);
    out.u32(links(2, 0, NONE)).u16(0).i16(0).i16(2048).u16(1);
    return out.take();
}

// Two eight-byte records.
Bytes sampleElementList(const MissionFileBuilder &file) {
    return file.payload().tag(tagID("Cdcs")).u32(0).u32(2).bytes(counting(16, 1, 1)).take();
}

void addActorResources(MissionFileBuilder &file) {
    file.resource(tagID("Csac"), 30, sampleProp(file));
    file.resource(tagID("Cact"), 31, sampleUnknownActor(file));
    file.resource(tagID("Cnet"), 32, sampleNet(file));
    file.resource(tagID("Cdcs"), 33, sampleElementList(file));
}

// 3D models.

const int16_t PYRAMID_CORNERS[5][3] = {{-256, 0, -256}, {256, 0, -256}, {256, 0, 256}, {-256, 0, 256}, {0, 384, 0}};

// A "Cobj" payload: a square pyramid of five vertices, its base a quad and
// its sides triangles, with two texture records on texture numbers 0 and 1.
// The caller adds the chunks that make it boned or morphing.
ByteWriter pyramidModel(const MissionFileBuilder &file, uint16_t frames) {
    ByteWriter model = file.payload();
    model.chunk(tagID("4DGI"), file.payload().u32(0).u16(frames).u8(0x10).u8(0x10).zeros(44).take());
    ByteWriter textures = file.payload();
    textures.u32(1);
    for(uint32_t record = 0; record < 2; record++)
        textures.u32(0).bytes({0, 0, 255, 0, 255, 255, 0, 255}).u32(record);
    model.chunk(tagID("3DTL"), textures.take());
    ByteWriter faces = file.payload();
    faces.u32(1).u32(5);
    faces.u8(4).u8(0).u16(0x00).bytes({0, 1, 2, 3}).bytes({0, 0, 0, 0});
    const uint8_t sides[4][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
    for(int side = 0; side < 4; side++)
        faces.u8(3)
            .u8(side == 0 ? 0x80 : 0)
            .u16(0x10)
            .bytes({sides[side][1], sides[side][0], 4, 0})
            .bytes({uint8_t(side + 1), uint8_t(side + 1), uint8_t(side + 1), 0});
    model.chunk(tagID("3DQL"), faces.take());
    ByteWriter positions = file.payload();
    positions.u32(0).u32(5);
    for(const auto &corner : PYRAMID_CORNERS)
        positions.i16(corner[0]).i16(corner[1]).i16(corner[2]).i16(0);
    model.chunk(tagID("4DVL"), positions.take());
    const int16_t normals[5][3] = {{0, -64, 0}, {0, 32, -64}, {64, 32, 0}, {0, 32, 64}, {-64, 32, 0}};
    ByteWriter normalChunk = file.payload();
    normalChunk.u32(0).u32(5);
    for(const auto &normal : normals)
        normalChunk.i16(normal[0]).i16(normal[1]).i16(normal[2]).i16(0);
    model.chunk(tagID("4DNL"), normalChunk.take());
    return model;
}

// Bounding boxes: one per frame.
Bytes boxChunk(const MissionFileBuilder &file, uint32_t frames) {
    ByteWriter boxes = file.payload();
    boxes.u32(1).u32(frames);
    for(uint32_t frame = 0; frame < frames; frame++)
        boxes.i16(0).i16(192).i16(0).u16(256).u16(192).u16(256).u16(0).u16(0);
    return boxes.take();
}

void addModels(MissionFileBuilder &file) {
    // Boned: the base rides a constant root bone, the apex a child bone
    // that turns about y through eight frames of the animation value table.
    const uint32_t frames = 8;
    ByteWriter boned = pyramidModel(file, frames);
    boned.chunk(tagID("3DHY"),
        file.payload()
            .u32(1)
            .u8(1)
            .u8(0)
            .u8(4)
            .u8(0)
            .u8(4)
            .u16(0)
            .u8(0x3F)
            .i16(0)
            .i16(0)
            .i16(0)
            .i16(0)
            .i16(0)
            .i16(0)
            .u8(2)
            .u8(4)
            .u8(1)
            .u8(4)
            .u8(1)
            .u16(0)
            .u8(0x3D)
            .i16(0)
            .i16(0)
            .i16(0)
            .i16(0)
            .i16(0)
            .i16(0)
            .take());
    ByteWriter table = file.payload();
    table.u32(1);
    for(uint32_t frame = 0; frame < frames; frame++)
        table.u16(static_cast<uint16_t>(frame * 512));
    boned.chunk(tagID("3DMI"), table.take());
    boned.chunk(tagID("3DBB"), boxChunk(file, frames));
    file.resource(tagID("Cobj"), 30, boned.take());

    // Morphing: two more frames that raise the apex.
    ByteWriter morphing = pyramidModel(file, 3);
    for(int16_t apex : {512, 640}) {
        ByteWriter positions = file.payload();
        positions.u32(0).u32(5);
        for(int corner = 0; corner < 4; corner++)
            positions.i16(PYRAMID_CORNERS[corner][0]).i16(0).i16(PYRAMID_CORNERS[corner][2]).i16(0);
        positions.i16(0).i16(apex).i16(0).i16(0);
        morphing.chunk(tagID("4DVL"), positions.take());
    }
    morphing.chunk(tagID("3DBB"), boxChunk(file, 3));
    file.resource(tagID("Cobj"), 31, morphing.take());
}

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

Bytes samplePaletteTexture(const MissionFileBuilder &file) {
    return sampleTexture(file);
}

void addSampleModels(MissionFileBuilder &file) {
    addModels(file);
}

void addSampleRigidModel(MissionFileBuilder &file) {
    ByteWriter rigid = pyramidModel(file, 1);
    rigid.chunk(tagID("3DBB"), boxChunk(file, 1));
    file.resource(tagID("Cobj"), 32, rigid.take());
}

void addSampleTerrainSection(MissionFileBuilder &file) {
    addTerrainSection(file);
}

void addSampleMapTileGrid(MissionFileBuilder &file) {
    addMapTileGrid(file);
}

Bytes makeSampleMission(Utilities::Buffer::Endian endian) {
    MissionFileBuilder file(endian);
    file.ctrl();
    addGenericResources(file);
    addImageResources(file);
    addSoundResources(file);
    addActorResources(file);
    addModels(file);
    addTerrainSection(file);
    addMapTileGrid(file);

    file.music(sampleMusicBlock(endian, counting(44, 128, 5)));
    file.swvr(counting(8, 0, 1));
    file.music(sampleMusicBlock(endian, counting(12, 3, 11)));
    file.fill(32);
    return file.bytes();
}

}
