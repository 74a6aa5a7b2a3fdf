/*
 * Tests for PTCResource, a grid of cells that the tests decode from a GRDB chunk and that picks
 * terrain sections (TilResource) by cell value. The helpers build chunk payloads with ByteWriter,
 * parse them through a Buffer, and catch the reader's out-of-bounds errors. Table-driven suites
 * check which payloads leave a damage note and which make the reader throw, and which reader
 * operation throws. Other tests cover the map image, the height image, the merged glTF model,
 * duplication and loading from a saved mission file. Every suite runs in both little- and
 * big-endian byte order.
 */
#include "data/mission/IFF.h"
#include "data/mission/PTCResource.h"
#include "data/mission/TagID.h"
#include "data/mission/TilResource.h"
#include "utilities/PixelFormatColor_R8G8B8.h"

#include "tests/support/mission/ByteOrderTest.h"
#include "tests/support/files/ExportComparison.h"
#include "tests/support/files/GltfValidator.h"
#include "tests/support/mission/MissionFileBuilder.h"
#include "tests/support/process/OutputCapture.h"
#include "tests/support/files/PngReadBack.h"
#include "tests/support/files/ScratchFolder.h"
#include "tests/support/mission/SectionFixture.h"

#include <gtest/gtest.h>

#include <memory>

using Data::Mission::PTCResource;
using Data::Mission::Resource;
using Data::Mission::tagID;
using Data::Mission::TilResource;
using Support::Bytes;
using Support::ByteWriter;
using Utilities::Buffer;

namespace {

// A GRDB chunk: 4 unread bytes, 4 ignored, width, height, 20 unread, cells.
Bytes grdb(Buffer::Endian endian, uint32_t width, uint32_t height, const std::vector<uint32_t> &cells) {
    // The two leading fields hold nonzero fill patterns, so a parse that took them for width or
    // height would fail these tests. Width and height sit at payload offsets 8 and 12, and the 20
    // zero bytes follow, so cells start at byte 36.
    ByteWriter payload(endian);
    payload.u32(0xAAAAAAAA).u32(0xBBBBBBBB).u32(width).u32(height).zeros(20);
    for(uint32_t cell : cells)
        payload.u32(cell);
    // The finished payload is wrapped under the GRDB tag in the same byte order as its fields.
    return ByteWriter(endian).chunk(tagID("GRDB"), payload.take()).take();
}

// Concatenates the parts in order, so tests can place several chunks one after another in a single
// payload.
Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for(const Bytes &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Parses the payload with the given byte order and returns the grid whatever the outcome. The
// parse result is written only when a pointer is given, because most tests check the grid rather
// than the flag.
std::unique_ptr<PTCResource> decode(const Bytes &payload, Buffer::Endian endian, bool *result = nullptr) {
    auto grid = std::make_unique<PTCResource>();
    Buffer data(payload.data(), payload.size());
    grid->setMemory(nullptr, &data);
    Resource::ParseSettings settings;
    settings.endian = endian;
    const bool parsed = grid->parse(settings);
    if(result != nullptr)
        *result = parsed;
    return grid;
}

// Returns the message of a BufferOutOfBounds thrown while decoding. Any other exception passes
// through to the test.
std::string thrownBy(const Bytes &payload, Buffer::Endian endian) {
    try {
        decode(payload, endian);
    } catch(const Buffer::BufferOutOfBounds &error) {
        return error.what();
    }
    // An empty string means nothing was thrown.
    return "";
}

// The section with every point's layer 0 at the height.
std::unique_ptr<TilResource> section(
    Buffer::Endian endian, int8_t height, Support::SectionFixture fixture = Support::flatSection()) {
    // Overwrites layer 0 of every height point, so the whole section stands at one level. The
    // height and image tests use this to tell sections apart.
    for(auto &row : fixture.heights)
        for(auto &point : row)
            point[0] = height;
    auto tile = std::make_unique<TilResource>();
    Bytes payload = fixture.payload(endian);
    Buffer data(payload.data(), payload.size());
    tile->setMemory(nullptr, &data);
    Resource::ParseSettings settings;
    settings.endian = endian;
    // The parse result is not checked here.
    tile->parse(settings);
    return tile;
}

// Each test of this fixture reads its byte order from the suite parameter.
class PTCResourceTest : public testing::TestWithParam<Buffer::Endian> {
protected:
    Buffer::Endian endian() const { return GetParam(); }
};

// Cells {0, 4, 8, 5, 1, 12} fill a 3 × 2 grid row by row. The expectations fit index = cell / 4 −
// 1 in unsigned arithmetic, taken modulo the list size.
TEST_P(PTCResourceTest, CellsSelectSectionsByTheirValue) {
    std::unique_ptr<PTCResource> grid = decode(grdb(endian(), 3, 2, {0, 4, 8, 5, 1, 12}), endian());
    ASSERT_EQ(grid->getWidth(), 3);
    ASSERT_EQ(grid->getHeight(), 2);
    EXPECT_EQ(grid->getCell(2, 1), 12u);
    // Without a section list every cell gives null, whatever its value.
    EXPECT_EQ(grid->getSection(1, 0), nullptr); // no list yet

    TilResource a, b, c;
    grid->setSections({&a, &b, &c});
    // Cell 0 gives null even when a list is set.
    EXPECT_EQ(grid->getSection(0, 0), nullptr);
    // Worked values: 4 → 0 → a, 8 → 1 → b, 12 → 2 → c. Cell 5 → 1 − 1 = 0 → a, and cell 1 → 0 − 1,
    // which wraps.
    EXPECT_EQ(grid->getSection(1, 0), &a);
    EXPECT_EQ(grid->getSection(2, 0), &b);
    EXPECT_EQ(grid->getSection(0, 1), &a);
    EXPECT_EQ(grid->getSection(1, 1), &a); // 4294967295 mod 3
    EXPECT_EQ(grid->getSection(2, 1), &c);
    // Cell 8 selects index 1, which now holds null, so a null entry gives null rather than a
    // neighbour.
    grid->setSections({&a, nullptr});
    EXPECT_EQ(grid->getSection(2, 0), nullptr);
}

// Checks how parsing walks the chunks: which GRDB wins, how a short chunk is skipped, and what
// happens with no data at all.
TEST_P(PTCResourceTest, GridChunkScan) {
    bool result = false;
    // Only the low 16 bits of the width count.
    EXPECT_EQ(decode(grdb(endian(), 65536 + 4, 1, {1, 2, 3, 4}), endian())->getWidth(), 4);

    // A payload with no GRDB chunk still parses, leaving a 0-wide grid. The missing grid is noted
    // as damage, not as failure.
    std::unique_ptr<PTCResource> none = decode(ByteWriter(endian()).chunk(tagID("ABCD"), Bytes(8)).take(), endian(), &result);
    EXPECT_TRUE(result);
    EXPECT_EQ(none->getWidth(), 0);

    // With two GRDB chunks the later one replaces the earlier. Width 2 and cell 12 come only from
    // the second.
    std::unique_ptr<PTCResource> twice = decode(join({grdb(endian(), 1, 1, {8}), grdb(endian(), 2, 1, {4, 12})}), endian());
    EXPECT_EQ(twice->getWidth(), 2);
    EXPECT_EQ(twice->getCell(1, 0), 12u);

    // A chunk whose size is below 8 is empty: the scan goes on after its header.
    Bytes shortChunk = ByteWriter(endian()).tag(tagID("ABCD")).u32(3).take();
    EXPECT_EQ(decode(join({shortChunk, grdb(endian(), 1, 1, {4})}), endian())->getWidth(), 1);

    // A resource that was never given memory is the one case here where parse returns false.
    PTCResource empty;
    EXPECT_FALSE(empty.parse(Resource::ParseSettings()));
    EXPECT_EQ(empty.getDamage(), "it has no data, so no grid was decoded");
}

// One payload per row: a grid without its GRDB chunk is noted; the forms the
// scan accepts stay silent.
struct DamageCase {
    const char *name;
    // Builds the row's payload in the byte order under test.
    Bytes (*make)(Buffer::Endian);
    // A part of the damage text; empty for a payload the grid takes whole.
    const char *damage;
};

// Lets gtest print a row by its name instead of its raw bytes.
void PrintTo(const DamageCase &row, std::ostream *out) {
    *out << row.name;
}

// Three rows must leave a damage note, and the rest must leave none.
const DamageCase DAMAGE_CASES[] = {
    {"EmptyData", [](Buffer::Endian) { return Bytes(); }, "its GRDB chunk is missing, so no grid was decoded"},
    {"OtherChunkOnly", [](Buffer::Endian e) { return ByteWriter(e).chunk(tagID("ABCD"), Bytes(8)).take(); },
        "its GRDB chunk is missing, so no grid was decoded"},
    {"GridTagOverwritten",
        [](Buffer::Endian e) {
            Bytes payload = grdb(e, 2, 2, {4, 0, 0, 4});
            // Overwriting the four tag bytes hides the grid from the scan, though its size and
            // body stay intact.
            std::fill_n(payload.begin(), 4, 0xFF);
            return payload;
        },
        "its GRDB chunk is missing"},

    {"WholeGrid",
        [](Buffer::Endian e) {
            return grdb(e, 2, 2, {4, 0, 0, 4});
        },
        ""},
    {"GridAfterOtherChunks",
        [](Buffer::Endian e) {
            // A chunk with an odd 5-byte body and a chunk whose size is below 8 come before the
            // grid. The scan must pass both and still find it.
            return join({ByteWriter(e).chunk(tagID("ABCD"), Bytes(5)).take(), ByteWriter(e).tag(tagID("ABCD")).u32(3).take(),
                grdb(e, 1, 1, {4})});
        },
        ""},
    {"TwoGrids",
        [](Buffer::Endian e) {
            return join({grdb(e, 1, 1, {8}), grdb(e, 2, 1, {4, 12})});
        },
        ""},
    {"WidthPastSixteenBits",
        [](Buffer::Endian e) {
            // 65540 keeps only its low 16 bits, giving width 4, which matches the four cells
            // given.
            return grdb(e, 65536 + 4, 1, {1, 2, 3, 4});
        },
        ""},
    {"GridWithoutCells", [](Buffer::Endian e) { return grdb(e, 0, 3, {}); }, ""},
};

// Crosses every damage row with both byte orders.
class PTCDamageTest : public testing::TestWithParam<std::tuple<DamageCase, Buffer::Endian>> {};

// The grid parses in every row, damaged or not.
TEST_P(PTCDamageTest, NamesWhatItDidNotDecode) {
    const DamageCase &row = std::get<0>(GetParam());
    bool result = false;
    // The same byte order both builds the payload and drives the parse.
    std::unique_ptr<PTCResource> grid = decode(row.make(std::get<1>(GetParam())), std::get<1>(GetParam()), &result);
    EXPECT_TRUE(result);
    // An empty damage text in the row expects no damage note at all.
    Support::expectDamage(*grid, row.damage);
}

INSTANTIATE_TEST_SUITE_P(Cases, PTCDamageTest,
    testing::Combine(testing::ValuesIn(DAMAGE_CASES), testing::Values(Buffer::LITTLE, Buffer::BIG)),
    Support::rowAndByteOrderName<DamageCase>);

// Only a map image with pixels makes a file without switches: the first grid
// of a file with sections gets one, every other grid none.
TEST_P(PTCResourceTest, ExportFilesFollowTheMapImage) {
    // The 2 × 1 grid has no export files until sections are linked.
    std::unique_ptr<PTCResource> grid = decode(grdb(endian(), 2, 1, {4, 0}), endian());
    EXPECT_FALSE(grid->hasExportFiles());
    std::unique_ptr<TilResource> placed = section(endian(), 0);
    // Linking a placed section is what gives the grid a map image, and with it export files.
    grid->linkSections({placed.get()});
    EXPECT_TRUE(grid->hasExportFiles());
    std::unique_ptr<PTCResource> empty = decode(grdb(endian(), 0, 0, {}), endian());
    empty->linkSections({placed.get()});
    // A 0 × 0 grid also gets a map image from linking, but one without pixels, so it still exports
    // nothing.
    ASSERT_NE(empty->getMapImage(), nullptr);
    EXPECT_FALSE(empty->hasExportFiles());
    Support::ScratchFolder folder;
    empty->write(folder.file("ptc_1").c_str(), {});
    EXPECT_TRUE(folder.listFiles().empty());
    // Only the map image is written, as a PNG named after the path given.
    grid->write(folder.file("ptc_0").c_str(), {});
    EXPECT_EQ(folder.listFiles(), std::vector<std::string>{"ptc_0.png"});
}

struct BrokenCase {
    const char *name;
    Bytes (*make)(Buffer::Endian);
    // The reader operation whose name must appear in the thrown message.
    const char *operation;
};

void PrintTo(const BrokenCase &broken, std::ostream *out) {
    *out << broken.name;
}

// Each row must make the reader throw, not yield a damaged grid.
const BrokenCase BROKEN_CASES[] = {
    {"GridSizeBelowEight", [](Buffer::Endian e) { return ByteWriter(e).tag(tagID("GRDB")).u32(4).zeros(48).take(); },
        "getReader"},
    {"GridPastTheData", [](Buffer::Endian e) { return ByteWriter(e).tag(tagID("GRDB")).u32(100).zeros(48).take(); }, "getReader"},
    {"GridShorterThanItsHeader", [](Buffer::Endian e) { return ByteWriter(e).chunk(tagID("GRDB"), Bytes(20)).take(); },
        "setPosition"},
    {"CellsCutShort",
        [](Buffer::Endian e) {
            // A 2 × 2 grid needs four cells, 16 bytes, but only three are present, so reading the
            // last cell runs off the end.
            return grdb(e, 2, 2, {1, 2, 3});
        },
        "getReader"},
    // A count far beyond the payload must not size the grid.
    {"HugeGridInTinyPayload", [](Buffer::Endian e) { return grdb(e, 0xFFFF, 0xFFFF, {1}); }, "getReader"},
    {"ChunkPastTheData", [](Buffer::Endian e) { return ByteWriter(e).tag(tagID("ABCD")).u32(64).zeros(8).take(); },
        "setPosition"},
    // A size that would wrap back to an earlier chunk.
    {"SizeWrapsBack",
        [](Buffer::Endian e) {
            // 0xFFFFFFF8 is 8 short of 2^32, so adding it to a 32-bit offset moves that offset
            // back 8 bytes.
            return join(
                {ByteWriter(e).chunk(tagID("ABCD"), Bytes(8)).take(), ByteWriter(e).tag(tagID("ABCD")).u32(0xFFFFFFF8u).take()});
        },
        "setPosition"},
};

class PTCBrokenTest : public testing::TestWithParam<std::tuple<BrokenCase, Buffer::Endian>> {};

// Every operation in the table is nonempty, so an empty message, meaning nothing was thrown, fails
// the check.
TEST_P(PTCBrokenTest, ThrowsFromTheReader) {
    const BrokenCase &broken = std::get<0>(GetParam());
    const std::string message = thrownBy(broken.make(std::get<1>(GetParam())), std::get<1>(GetParam()));
    EXPECT_NE(message.find(broken.operation), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(Cases, PTCBrokenTest,
    testing::Combine(testing::ValuesIn(BROKEN_CASES), testing::Values(Buffer::LITTLE, Buffer::BIG)),
    [](const testing::TestParamInfo<std::tuple<BrokenCase, Buffer::Endian>> &info) {
        // Builds test names such as CellsCutShortLittle from the row name and the byte order.
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) == Buffer::LITTLE ? "Little" : "Big");
    });

// Parses every strict prefix of a valid two-chunk payload. Each must either parse or throw
// BufferOutOfBounds; any other exception or a crash fails the test.
TEST_P(PTCResourceTest, EveryTruncationEndsCleanly) {
    const Bytes payload = join({ByteWriter(endian()).chunk(tagID("ABCD"), Bytes(5)).take(), grdb(endian(), 2, 2, {4, 0, 8, 1})});
    // Length 0 is included, so an empty payload is covered too.
    for(size_t length = 0; length < payload.size(); length++) {
        try {
            decode(Bytes(payload.begin(), payload.begin() + length), endian());
        } catch(const Buffer::BufferOutOfBounds &) {
        }
    }
}

// Checks write's return values and output for a grid with no sections and no image.
TEST_P(PTCResourceTest, WriteWithoutSectionsOrImage) {
    Support::ScratchFolder folder;
    std::unique_ptr<PTCResource> grid = decode(grdb(endian(), 2, 2, {4, 4, 4, 4}), endian());
    // Without options the grid has nothing to write, yet the call still returns 1.
    EXPECT_EQ(grid->write(folder.file("ptc_0").c_str(), {}), 1);
    EXPECT_TRUE(folder.listFiles().empty());
    // Asking for the whole-map model with no sections returns -1. Adding --dry turns that into 0,
    // and no files appear either way.
    EXPECT_EQ(grid->write(folder.file("ptc_0").c_str(), {"--PTC_ENTIRE_MAP"}), -1);
    EXPECT_EQ(grid->write(folder.file("ptc_0").c_str(), {"--PTC_ENTIRE_MAP", "--dry"}), 0);
    EXPECT_TRUE(folder.listFiles().empty());

    // The height image is written even without sections; every cell then reads as empty, which is
    // black.
    EXPECT_EQ(grid->write(folder.file("ptc_0").c_str(), {"--PTC_ENTIRE_HEIGHT_MAP"}), 1);
    const Support::PngPixels heights = Support::readPng(folder.file("ptc_0_height.png"), Support::PngLayout::RGB);
    ASSERT_TRUE(heights.read);
    // 2 cells × 16 pixels per cell = 32 pixels along each side.
    EXPECT_EQ(heights.width, 32u);
    EXPECT_EQ(heights.height, 32u);
    EXPECT_TRUE(std::all_of(heights.pixels.begin(), heights.pixels.end(), [](uint8_t v) { return v == 0; }));

    // A grid without cells has a 0 × 0 height image: no file rather than an empty one.
    Support::ScratchFolder other;
    // A grid with no GRDB chunk is 0 × 0, so the height image would be empty.
    std::unique_ptr<PTCResource> none = decode(ByteWriter(endian()).chunk(tagID("ABCD"), Bytes(8)).take(), endian());
    EXPECT_EQ(none->write(other.file("ptc_1").c_str(), {"--PTC_ENTIRE_HEIGHT_MAP"}), 1);
    EXPECT_TRUE(other.listFiles().empty());
}

TEST_P(PTCResourceTest, WriteImagesOfPlacedSections) {
    Support::ScratchFolder folder;
    // Cells {0, 4, 8, 0}: (1, 0) selects low, (0, 1) selects high, and the other two cells select
    // nothing.
    std::unique_ptr<PTCResource> grid = decode(grdb(endian(), 2, 2, {0, 4, 8, 0}), endian());
    std::unique_ptr<TilResource> low = section(endian(), 0), high = section(endian(), 64);
    grid->setSections({low.get(), high.get()});
    // The map image is set directly; it is not made by linking sections.
    grid->setMapImage(std::make_unique<Utilities::Image2D>(34, 34, Utilities::PixelFormatColor_R8G8B8(), Buffer::NO_SWAP));

    EXPECT_EQ(grid->write(folder.file("ptc_0").c_str(), {"--PTC_ENTIRE_HEIGHT_MAP"}), 1);
    const Support::PngPixels map = Support::readPng(folder.file("ptc_0.png"), Support::PngLayout::RGB);
    ASSERT_TRUE(map.read);
    EXPECT_EQ(map.width, 34u);
    const Support::PngPixels heights = Support::readPng(folder.file("ptc_0_height.png"), Support::PngLayout::RGB);
    ASSERT_TRUE(heights.read);
    ASSERT_EQ(heights.width, 32u);
    ASSERT_EQ(heights.height, 32u);
    // Each cell covers 16 × 16 pixels, so a coordinate of 5 falls in cell 0 and one of 20 in cell
    // 1. The lambda reads the red byte of an RGB pixel.
    auto at = [&](uint32_t x, uint32_t y) { return heights.pixels[(y * heights.width + x) * 3]; };
    EXPECT_EQ(at(5, 5), 0); // cell (0, 0): none
    // A section at height 0 maps to the middle grey 128, not to 0, so it stays distinct from an
    // empty cell.
    EXPECT_EQ(at(20, 5), 128); // cell (1, 0): height 0
    EXPECT_EQ(at(5, 20), 191); // cell (0, 1): height 3, (3 + 6) / 12
    EXPECT_EQ(at(20, 20), 0);
}

// Two one-tile sections side by side: the map's middle is the origin, so
// the section of column 0 is placed with offsets (8, 16) and the one of
// column 1 with (8, 0). Their tiles share texture slot 0 and its texture, so
// the merged model has one material.
TEST_P(PTCResourceTest, WriteTheWholeMapModel) {
    Support::ScratchFolder folder;
    // Cell 4 selects low in column 0 and cell 8 selects high in column 1.
    std::unique_ptr<PTCResource> grid = decode(grdb(endian(), 2, 1, {4, 8}), endian());
    std::unique_ptr<TilResource> low = section(endian(), 0, Support::oneTileSection());
    std::unique_ptr<TilResource> high = section(endian(), 20, Support::oneTileSection());
    low->setTextureName(0, "cbmp_0.png");
    high->setTextureName(0, "cbmp_0.png");
    // The texture file has to exist in the folder. The file list below shows it as the only PNG,
    // because these options write neither a map nor a height image.
    Support::writeTinyPng(folder.file("cbmp_0.png"));
    grid->setSections({low.get(), high.get()});
    grid->setMapImage(std::make_unique<Utilities::Image2D>(34, 17, Utilities::PixelFormatColor_R8G8B8(), Buffer::NO_SWAP));

    // Both model options are passed together; the write returns 1 and produces only map.gltf and
    // map.bin.
    EXPECT_EQ(grid->write(folder.file("map").c_str(), {"--PTC_ENTIRE_MAP", "--PTC_ENTIRE_HEIGHT_MAP"}), 1);
    EXPECT_EQ(folder.listFiles(), (std::vector<std::string>{"cbmp_0.png", "map.bin", "map.gltf"}));
    EXPECT_VALID_GLTF(folder.file("map.gltf"));

    // 12 vertices (6 per section) × a 44-byte stride = 528 bytes. The position view ends 12 bytes
    // into the last stride: 11 × 44 + 12 = 496.
    EXPECT_TRUE(Support::sameJson(Support::parseJson(R"({
        "asset": {"version": "2.0"},
        "scenes": [{"nodes": [0]}],
        "nodes": [{"mesh": 0}],
        "buffers": [{"uri": "map.bin", "byteLength": 528}],
        "bufferViews": [
            {"buffer": 0, "byteLength": 496, "byteOffset": 0, "byteStride": 44, "target": 34962, "name": "POSITION"},
            {"buffer": 0, "byteLength": 496, "byteOffset": 12, "byteStride": 44, "target": 34962, "name": "NORMAL"},
            {"buffer": 0, "byteLength": 496, "byteOffset": 24, "byteStride": 44, "target": 34962, "name": "COLOR_0"},
            {"buffer": 0, "byteLength": 488, "byteOffset": 36, "byteStride": 44, "target": 34962, "name": "TEXCOORD_0"},
            {"buffer": 0, "byteLength": 488, "byteOffset": 40, "byteStride": 44, "target": 34962, "name": "_TileType"}
        ],
        "accessors": [
            {"bufferView": 0, "byteOffset": 0, "componentType": 5126, "count": 12, "type": "VEC3",
                "min": [-16.5, 0.0, 7.5], "max": [-15.5, 0.9375, 24.5]},
            {"bufferView": 1, "byteOffset": 0, "componentType": 5126, "count": 12, "type": "VEC3"},
            {"bufferView": 2, "byteOffset": 0, "componentType": 5126, "count": 12, "type": "VEC3"},
            {"bufferView": 3, "byteOffset": 0, "componentType": 5121, "count": 12, "type": "VEC2", "normalized": true},
            {"bufferView": 4, "byteOffset": 0, "componentType": 5123, "count": 12, "type": "SCALAR", "normalized": false}
        ],
        "meshes": [{"primitives": [
            {"attributes": {"POSITION": 0, "NORMAL": 1, "COLOR_0": 2, "TEXCOORD_0": 3, "_TileType": 4}, "material": 0}
        ]}],
        "materials": [{"doubleSided": true, "pbrMetallicRoughness":
            {"baseColorTexture": {"index": 0}, "metallicFactor": 0.125, "roughnessFactor": 0.8125}}],
        "textures": [{"source": 0, "sampler": 0}],
        "images": [{"uri": "cbmp_0.png"}],
        "samplers": [{"magFilter": 9728, "minFilter": 9728, "wrapS": 10497, "wrapT": 10497}]
    })"),
        Support::readJson(folder.file("map.gltf"))));

    // Per section the shape's vertices A, B, C, C, D, A: the corner and
    // texture coordinate of each; the high section stands at 20 x 3 / 64.
    const std::pair<int, std::pair<uint8_t, uint8_t>> shape[6] = {
        {1, {70, 80}}, {0, {10, 20}}, {2, {30, 40}}, {2, {30, 40}}, {3, {50, 60}}, {1, {70, 80}}};
    // 20 × 3 / 64 = 0.9375, the Y maximum in the accessor above.
    const std::pair<float, float> placed[2] = {{0.0f, 24.0f}, {0.9375f, 8.0f}}; // height, Z of the cell's middle
    Support::ByteWriter expected(Buffer::LITTLE);
    for(const auto &section : placed) {
        const float y = section.first, z = section.second;
        // Each tile spans one unit, with corners at X ± 0.5 and Z ± 0.5 around its middle. Z
        // values 24 ± 0.5 and 8 ± 0.5 give the accessor's Z range of 7.5 to 24.5.
        const glm::vec3 corners[4] = {{-16.5f, y, z + 0.5f}, {-15.5f, y, z + 0.5f}, {-16.5f, y, z - 0.5f}, {-15.5f, y, z - 0.5f}};
        for(const auto &vertex : shape)
            Support::sectionModelVertex(expected, corners[vertex.first], glm::vec3(0, -1, 0), 0.75f, vertex.second, 68);
    }
    EXPECT_TRUE(Support::sameBytes(expected.get(), folder.read("map.bin"), {{12, 3, 12, 44}}));
}

// Checks what duplicate copies and what it shares.
TEST_P(PTCResourceTest, DuplicateCopiesCellsSectionsAndImage) {
    std::unique_ptr<PTCResource> grid = decode(grdb(endian(), 2, 1, {4, 8}), endian());
    TilResource a;
    grid->setSections({&a});
    grid->setMapImage(std::make_unique<Utilities::Image2D>(34, 17, Utilities::PixelFormatColor_R8G8B8(), Buffer::NO_SWAP));
    // duplicate returns a Resource, so the cast both checks the type and gives access to grid
    // getters.
    std::unique_ptr<Resource> copy(grid->duplicate());
    auto *copied = dynamic_cast<PTCResource *>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->getCell(1, 0), 8u);
    // The copy holds the same section pointers as the original.
    EXPECT_EQ(copied->getSections(), grid->getSections());
    ASSERT_NE(copied->getMapImage(), nullptr);
    // The map image is a separate object with the same width.
    EXPECT_NE(copied->getMapImage(), grid->getMapImage());
    EXPECT_EQ(copied->getMapImage()->getWidth(), 34);
}

// Checks that a grid saved into a mission file loads back through the container.
TEST_P(PTCResourceTest, OpensFromAMissionFile) {
    Support::ScratchFolder folder;
    Support::MissionFileBuilder file(endian());
    // One Cptc resource with id 1 holds a 2 × 2 grid.
    file.ctrl().resource(tagID("Cptc"), 1, grdb(endian(), 2, 2, {4, 0, 0, 4}));
    ASSERT_TRUE(file.save(folder.file("grid.mis")));
    Data::Mission::IFF container;
    {
        // Captures the container's console output while it opens, keeping it out of the test log.
        Support::OutputCapture quiet(std::cout), errors(std::cerr);
        container.open(folder.file("grid.mis").c_str());
    }
    // Collects the PTC resources the container found.
    std::vector<PTCResource *> grids = PTCResource::getVector(container);
    ASSERT_EQ(grids.size(), 1u);
    ASSERT_NE(grids[0], nullptr);
    EXPECT_EQ(grids[0]->getWidth(), 2);
    EXPECT_EQ(grids[0]->getCell(1, 1), 4u);
    // A complete GRDB chunk leaves no damage note.
    EXPECT_EQ(grids[0]->getDamage(), "");
    // A file without terrain sections gives its grid no map image, so no file.
    EXPECT_FALSE(grids[0]->hasExportFiles());
}

// Runs every PTCResourceTest in both byte orders.
INSTANTIATE_TEST_SUITE_P(BothByteOrders, PTCResourceTest, testing::Values(Buffer::LITTLE, Buffer::BIG), Support::byteOrderName);

}
