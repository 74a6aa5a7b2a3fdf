/*
 * Checks that TilResource decodes terrain section payloads built by SectionFixture, in both byte
 * orders, and that everything later derived from the parsed section comes out right: the height
 * grid, the tile tables, collision triangles, partial and merged models, images, height maps, glTF
 * and PNG exports, and damage notes. decode() wraps the payload in a Buffer, attaches it with
 * setMemory and calls parse with the chosen byte order, output level and stream. Later calls such
 * as createModel, createPartial, getHeightMap and write all act on the section that parse filled.
 * TilDamageTest runs every DAMAGE_CASES row once per byte order.
 */
#include "data/mission/IFF.h"
#include "data/mission/TagID.h"
#include "data/mission/TilResource.h"
#include "utilities/ModelBuilder.h"

#include "tests/support/mission/ByteOrderTest.h"
#include "tests/support/files/ExportComparison.h"
#include "tests/support/files/GltfValidator.h"
#include "tests/support/mission/MissionFileBuilder.h"
#include "tests/support/process/OutputCapture.h"
#include "tests/support/files/PngReadBack.h"
#include "tests/support/files/ScratchFolder.h"
#include "tests/support/mission/SectionFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>

using Data::Mission::Resource;
using Data::Mission::tagID;
using Data::Mission::TilResource;
using Support::Bytes;
using Support::SectionFixture;
using Utilities::Buffer;
using Utilities::ModelBuilder;

namespace {

// Keeps the section alive past decode() through the unique_ptr, together with the value parse
// returned.
struct Decoded {
    std::unique_ptr<TilResource> section;
    bool result = false;
};

// The output level defaults to 0 and the stream to std::cout; tests that inspect printed text pass
// their own level and stream.
Decoded decode(const Bytes &payload, Buffer::Endian endian, int outputLevel = 0, std::ostream *output = &std::cout) {
    Decoded decoded;
    decoded.section = std::make_unique<TilResource>();
    Buffer data(payload.data(), payload.size());
    decoded.section->setMemory(nullptr, &data);
    Resource::ParseSettings settings;
    settings.endian = endian;
    settings.outputLevel = outputLevel;
    settings.output = output;
    // Any BufferOutOfBounds thrown by parse leaves this function uncaught, so the tests that
    // expect a throw wrap decode() itself.
    decoded.result = decoded.section->parse(settings);
    return decoded;
}

// Reads three floats for one vertex of one component from the builder's packed 32-bit words. The
// vertex starts at the component's wordOffset plus stride times the vertex index, and stride
// counts words because it is added to a uint32_t pointer; with a stride of 11, vertex 2 starts at
// wordOffset + 22. memcpy copies the bits into a glm::vec3, so the word array is never read
// through a float pointer.
glm::vec3 vec3At(const ModelBuilder &model, uint32_t component, uint32_t vertex) {
    const ModelBuilder::VertexComponent &c = model.getVertexComponents()[component];
    const uint32_t *words = model.getVertexWords().data() + c.wordOffset + c.stride * vertex;
    glm::vec3 value;
    std::memcpy(&value, words, sizeof(value));
    return value;
}

// The parameter is the byte order used both to build each payload and to parse it.
class TilResourceTest : public testing::TestWithParam<Buffer::Endian> {
protected:
    Buffer::Endian endian() const { return GetParam(); }
};

TEST_P(TilResourceTest, DecodesEveryTable) {
    SectionFixture fixture = Support::flatSection();
    // heights is indexed [row][column][layer], so this sets row 5, column 3, which getValue(3, 5)
    // reads back below.
    fixture.heights[5][3][0] = -128;
    fixture.heights[5][3][2] = 127;
    for(uint16_t i = 0; i < 21; i++)
        fixture.headerValues[i] = static_cast<uint16_t>(100 + i);
    fixture.lastValue = 121;
    // Judging by the checks below, the arguments are texture coordinate index 2, mesh type 60 and
    // graphics index 1; push_back makes this the second library entry.
    fixture.tiles.push_back(Support::tileWord(2, 60, 1));
    fixture.colors = {0x7C00, 0x001F};
    // Reads back as texture slot 3 and type 2; the first argument is the shade, which the model
    // tests show as shade / 128.
    fixture.graphics.push_back(Support::graphicsWord(1, 3, 2));
    // cellWord takes a library start index and a tile count; every other cell of the flat section
    // holds cellWord(0, 1), as the check of cell (0, 0) shows.
    fixture.cells[2][7] = Support::cellWord(1, 1);
    Decoded decoded = decode(fixture.payload(endian()), endian());
    ASSERT_TRUE(decoded.result);
    const TilResource &section = *decoded.section;

    EXPECT_EQ(section.getHeightGrid().getWidth(), 17);
    EXPECT_EQ(section.getHeightGrid().getValue(3, 5).channel[0], -128);
    EXPECT_EQ(section.getHeightGrid().getValue(3, 5).channel[2], 127);
    // File order V0, H1..H4, A1..A4 lands grouped as V0; H1, A1; ...; V21.
    const std::array<uint16_t, 22> expected = {
        100, 101, 105, 106, 107, 108, 102, 109, 110, 111, 112, 103, 113, 114, 115, 116, 104, 117, 118, 119, 120, 121};
    // Worked through: file values 101..104 land at indices 1, 6, 11 and 16, and 105..108 fill
    // indices 2..5 right after V0.
    EXPECT_EQ(section.getHeaderValues(), expected);
    EXPECT_EQ(section.getCell(2, 7), Support::cellWord(1, 1));
    EXPECT_EQ(section.getCell(0, 0), Support::cellWord(0, 1));
    // 128 is 2 tile words times 64, the same scale as the 0x1c0 that
    // ZeroPaddingIsSkippedAndReported prints for 7 words.
    EXPECT_EQ(section.getMeshLibrarySize(), 128);
    ASSERT_EQ(section.getMeshLibrary().size(), 2u);
    EXPECT_EQ(section.getMeshLibrary()[1].meshType(), 60u);
    EXPECT_EQ(section.getMeshLibrary()[1].textureCoordIndex(), 2u);
    EXPECT_EQ(section.getMeshLibrary()[1].graphicsIndex(), 1u);
    ASSERT_EQ(section.getTextureCoordinates().size(), 4u);
    EXPECT_EQ(section.getTextureCoordinates()[1].u, 255);
    EXPECT_EQ(section.getColors(), (std::vector<uint16_t>{0x7C00, 0x001F}));
    ASSERT_EQ(section.getGraphics().size(), 2u);
    EXPECT_EQ(section.getGraphics()[1].textureSlot(), 3u);
    EXPECT_EQ(section.getGraphics()[1].type(), 2u);
    // Every cell holds one quad: two triangles each.
    EXPECT_EQ(section.getCollisionTriangles().size(), 512u);
}

TEST_P(TilResourceTest, OtherFirstChunkDecodesNothing) {
    // A section whose first chunk is not Sect still parses as success, but every table stays empty
    // and createModel has nothing to build.
    Bytes payload = Support::ByteWriter(endian()).chunk(tagID("Sext"), Bytes(12, 1)).take();
    Decoded decoded = decode(payload, endian());
    EXPECT_TRUE(decoded.result);
    EXPECT_TRUE(decoded.section->getMeshLibrary().empty());
    EXPECT_EQ(decoded.section->createModel(nullptr), nullptr);

    // A size that reaches past the data cannot be skipped.
    Bytes tooLong = Support::ByteWriter(endian()).tag(tagID("Sext")).u32(64).zeros(4).take();
    // The size claims 64 bytes when only 4 follow the header, so the throw happens while parsing,
    // inside decode().
    EXPECT_THROW(decode(tooLong, endian()), Buffer::BufferOutOfBounds);
}

// The 64 zero bytes after the header mean the throw comes from the size of 4 itself, not from
// running out of data; the message must name getReader.
TEST_P(TilResourceTest, SectSizeBelowEightThrowsFromGetReader) {
    Bytes payload = Support::ByteWriter(endian()).tag(tagID("Sect")).u32(4).zeros(64).take();
    try {
        decode(payload, endian());
        FAIL() << "no exception";
    } catch(const Buffer::BufferOutOfBounds &error) {
        EXPECT_NE(std::string(error.what()).find("getReader"), std::string::npos) << error.what();
    }
}

TEST_P(TilResourceTest, OnlyTheSectChunkIsRead) {
    SectionFixture fixture = Support::flatSection();
    // The flat section holds one graphics word, and this single trailing byte must not become a
    // second one.
    fixture.trailing = {0x55}; // odd last byte: no graphics word
    Bytes payload = fixture.payload(endian());
    // This second Sect chunk of 40 bytes must not be read; had its bytes been taken as graphics
    // words, the count would no longer be 1.
    Bytes after = Support::ByteWriter(endian()).chunk(tagID("Sect"), Bytes(40, 9)).take();
    payload.insert(payload.end(), after.begin(), after.end());
    Decoded decoded = decode(payload, endian());
    ASSERT_TRUE(decoded.result);
    EXPECT_EQ(decoded.section->getGraphics().size(), 1u);
}

TEST_P(TilResourceTest, ZeroPaddingIsSkippedAndReported) {
    SectionFixture fixture = Support::flatSection();
    // Seven tile words, so the printed size reads 0x1c0, 0x1c and 7; zero padding words then
    // follow the tables.
    fixture.tiles.resize(7, Support::tileWord(0, 68, 0));
    fixture.paddingWords = 3;
    std::ostringstream out;
    Decoded decoded = decode(fixture.payload(endian()), endian(), 3, &out);
    ASSERT_TRUE(decoded.result);
    EXPECT_EQ(decoded.section->getMeshLibrary().size(), 7u);
    // After skipping the padding, the coordinate table must still start where it should, so
    // coordinate 1 keeps its u of 255.
    EXPECT_EQ(decoded.section->getTextureCoordinates().size(), 4u);
    EXPECT_EQ(decoded.section->getTextureCoordinates()[1].u, 255);
    EXPECT_NE(
        out.str().find("\nThe resource number -1 has 1 skipped.\nmesh_library_size is 0x1c0 or 0x1c or 7\n"), std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find("Color amount = 0\ntexture_cordinates_amount = 4\n"), std::string::npos);

    // With no padding at the same output level, nothing is reported as skipped.
    fixture.paddingWords = 0;
    std::ostringstream quiet;
    decode(fixture.payload(endian()), endian(), 3, &quiet);
    EXPECT_EQ(quiet.str().find("skipped"), std::string::npos);
}

TEST_P(TilResourceTest, CheckValueErrorFromLevelOne) {
    SectionFixture fixture = Support::flatSection();
    // A non-zero check value does not make parse fail; it only prints an error, and only from
    // output level 1 upward.
    fixture.check = 0x0001;
    for(int level : {0, 1}) {
        std::ostringstream out;
        EXPECT_TRUE(decode(fixture.payload(endian()), endian(), level, &out).result);
        EXPECT_EQ(out.str().find("Error expected zero in the Til resource.\n") != std::string::npos, level == 1);
    }
}

// Cells and tile words are not checked when read; a tile that names entries
// past the library or the graphics words is left out rather than read.
TEST_P(TilResourceTest, TilesPastTheirTablesAreLeftOut) {
    // Cell (0, 0) asks for 63 tiles starting at library index 1000, well past the one-entry
    // library.
    SectionFixture fixture = Support::flatSection();
    fixture.cells[0][0] = Support::cellWord(1000, 63);
    // Cell (0, 1) then points at library entry 1, whose graphics index 900 lies past the one
    // graphics word.
    fixture.tiles.push_back(Support::tileWord(0, 68, 900));
    fixture.cells[0][1] = Support::cellWord(1, 1);
    Decoded decoded = decode(fixture.payload(endian()), endian());
    ASSERT_TRUE(decoded.result);
    // Cell (0, 0) has no valid tile; the bad graphics index still collides.
    EXPECT_EQ(decoded.section->getCollisionTriangles().size(), 510u);
    std::unique_ptr<ModelBuilder> model(decoded.section->createModel(nullptr));
    ASSERT_NE(model, nullptr);
    // Both bad cells are left out of the model: 256 - 2 = 254 cells, six vertices each.
    EXPECT_EQ(model->getCurrentVertex(), 254u * 6);
}

// For every prefix of the payload, decoding either returns or throws BufferOutOfBounds, and
// createModel runs on whatever did parse. Any other exception, or a crash, fails the test.
TEST_P(TilResourceTest, EveryTruncationEndsCleanly) {
    SectionFixture fixture = Support::flatSection();
    fixture.colors = {0x7C00};
    fixture.paddingWords = 1;
    const Bytes payload = fixture.payload(endian());
    for(size_t length = 0; length < payload.size(); length++) {
        Bytes cut(payload.begin(), payload.begin() + length);
        try {
            Decoded decoded = decode(cut, endian());
            std::unique_ptr<ModelBuilder> model(decoded.section->createModel(nullptr));
        } catch(const Buffer::BufferOutOfBounds &) {
        }
    }
}

TEST_P(TilResourceTest, PartialModelsPlaceAndShadeTiles) {
    SectionFixture fixture;
    // Tile 0 is mesh type 60 with graphics word 0; tile 1 is mesh type 68 with graphics word 1.
    // Each sits in its own cell.
    fixture.tiles = {Support::tileWord(0, 60, 0), Support::tileWord(0, 68, 1)};
    fixture.coords = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    fixture.colors = {0x7C00};
    // Word 0 gives shade 64 (64 / 128 = 0.5) and texture slot 2; word 1 gives texture slot 5 and
    // type 2, which takes its colour from the colour table.
    fixture.graphics = {Support::graphicsWord(64, 2, 0), Support::graphicsWord(0, 5, 2)};
    fixture.cells[0][0] = Support::cellWord(0, 1);
    fixture.cells[3][4] = Support::cellWord(1, 1);
    Decoded decoded = decode(fixture.payload(endian()), endian());
    ASSERT_TRUE(decoded.result);
    const TilResource &section = *decoded.section;

    // Slots 10 and 9, and slot 0, which no graphics word names, yield no model.
    EXPECT_EQ(section.createPartial(10, 0, 0), nullptr);
    EXPECT_EQ(section.createPartial(9, 0, 0), nullptr);
    EXPECT_EQ(section.createPartial(0, 0, 0), nullptr);

    std::unique_ptr<ModelBuilder> slot2(section.createPartial(2, 0, 0));
    ASSERT_NE(slot2, nullptr);
    ASSERT_EQ(slot2->getCurrentVertex(), 6u);
    ASSERT_EQ(slot2->getMaterials().size(), 1u);
    // A partial for texture slot 2 gets material id 3, one more than the slot.
    EXPECT_EQ(slot2->getMaterials()[0].id, 3u);
    // Vertex 0 is corner 0 of cell (0, 0): height point (0, 0).
    const glm::vec3 corner = vec3At(*slot2, 0, 0);
    // Height point (0, 0) lands at X = 0 - 8.5 and Z = 8.5 - 0.
    EXPECT_FLOAT_EQ(corner.x, -8.5f);
    EXPECT_FLOAT_EQ(corner.z, 8.5f);
    const glm::vec3 shade = vec3At(*slot2, 2, 0);
    EXPECT_FLOAT_EQ(shade.x, 0.5f);
    EXPECT_FLOAT_EQ(shade.z, 0.5f);
    const glm::vec3 normal = vec3At(*slot2, 1, 0);
    EXPECT_FLOAT_EQ(glm::length(normal), 1.0f);

    // Shifting by (16, -32) moves X from -8.5 to -24.5 (by -16) and Z from 8.5 to -23.5 (by -32).
    std::unique_ptr<ModelBuilder> moved(section.createPartial(2, 16, -32));
    ASSERT_NE(moved, nullptr);
    EXPECT_FLOAT_EQ(vec3At(*moved, 0, 0).x, -24.5f);
    EXPECT_FLOAT_EQ(vec3At(*moved, 0, 0).z, -23.5f);

    std::unique_ptr<ModelBuilder> slot5(section.createPartial(5, 0, 0));
    ASSERT_NE(slot5, nullptr);
    // Tile 1 is type 2, so its colour comes from colour table entry 0x7C00, which reads back as
    // pure red.
    const glm::vec3 red = vec3At(*slot5, 2, 0);
    EXPECT_FLOAT_EQ(red.x, 1.0f);
    EXPECT_FLOAT_EQ(red.y, 0.0f);
    EXPECT_FLOAT_EQ(red.z, 0.0f);

    // Slot 8 takes every tile.
    std::unique_ptr<ModelBuilder> all(section.createPartial(8, 0, 0));
    ASSERT_NE(all, nullptr);
    // Both tiles, at six vertices each, give 12.
    EXPECT_EQ(all->getCurrentVertex(), 12u);
}

TEST_P(TilResourceTest, ModelMergesTheSlotsInOrder) {
    SectionFixture fixture = Support::flatSection();
    // Shade 128 with texture slot 2 for every tile; the name set for slot 2 has to be in place
    // before createModel to reach the material.
    fixture.graphics = {Support::graphicsWord(128, 2, 0)};
    Decoded decoded = decode(fixture.payload(endian()), endian());
    decoded.section->setTextureName(2, "cbmp_2.png");
    std::unique_ptr<ModelBuilder> model(decoded.section->createModel(nullptr));
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->getMaterials().size(), 1u);
    EXPECT_EQ(model->getMaterials()[0].id, 3u);
    EXPECT_EQ(model->getMaterials()[0].textureName, "cbmp_2.png");
    // The 256 cells of the flat section each give one quad of six vertices.
    EXPECT_EQ(model->getCurrentVertex(), 256u * 6);
    EXPECT_EQ(model->getVertexComponents().back().name, "_TileType");
}

TEST_P(TilResourceTest, SectionWithoutVerticesReportsTheMerge) {
    SectionFixture fixture = Support::flatSection();
    // Mesh type 88 gives no vertices, so the merge fails: createModel prints to std::cout, which
    // OutputCapture collects, and returns nullptr. No collision triangles are made either.
    fixture.tiles = {Support::tileWord(0, 88, 0)};
    Decoded decoded = decode(fixture.payload(endian()), endian());
    Support::OutputCapture capture(std::cout);
    EXPECT_EQ(decoded.section->createModel(nullptr), nullptr);
    EXPECT_EQ(capture.text(), "Data::Mission::TilResource::createModel has a problem\n  combine has resulted in status 0\n");
    EXPECT_TRUE(decoded.section->getCollisionTriangles().empty());
}

TEST_P(TilResourceTest, CollisionCellsAndImages) {
    SectionFixture fixture;
    // This fixture starts empty; only cell row 4, column 9 holds tiles, two of them, which between
    // them make 3 collision triangles.
    fixture.tiles = {Support::tileWord(0, 60, 0), Support::tileWord(0, 7, 0)};
    fixture.coords = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    fixture.graphics = {0};
    fixture.cells[4][9] = Support::cellWord(0, 2);
    fixture.heights[5][3][0] = -128;
    fixture.heights[5][3][1] = 0;
    fixture.heights[5][3][2] = 127;
    Decoded decoded = decode(fixture.payload(endian()), endian());
    TilResource &section = *decoded.section;
    EXPECT_EQ(section.getCollisionTriangles().size(), 3u);
    // Coordinates of 16 fall outside the 16 by 16 cells, and the count stays at 3.
    section.createPhysicsCell(16, 0);
    section.createPhysicsCell(0, 16);
    EXPECT_EQ(section.getCollisionTriangles().size(), 3u);
    // Height point (9, 4), corner 0 of the cell, sits at X = 4 - 8, Z = 9 - 8.
    const glm::vec3 first = section.getCollisionTriangles()[0].getPoint(0);
    EXPECT_FLOAT_EQ(first.x, -4.0f);
    EXPECT_FLOAT_EQ(first.z, 1.0f);

    const Utilities::Image2D image = section.getImage();
    EXPECT_EQ(image.getWidth(), 17);
    const auto pixel = image.readPixel(3, 5);
    EXPECT_NEAR(pixel.red, 0.0f, 1e-6);
    EXPECT_NEAR(pixel.green, 128 / 255.0f, 1e-6);
    // The three layers -128, 0 and 127 map to 0, 128/255 and 254/255.
    EXPECT_NEAR(pixel.blue, 254 / 255.0f, 1e-6);
}

TEST_P(TilResourceTest, HeightMaps) {
    Decoded flat = decode(Support::flatSection().payload(endian()), endian());
    // A factor of 8 per cell across 16 cells gives 128 pixels a side; a flat section is mid grey
    // everywhere.
    const Utilities::Image2D grey = flat.section->getHeightMap(8);
    ASSERT_EQ(grey.getWidth(), 128);
    ASSERT_EQ(grey.getHeight(), 128);
    for(unsigned short x = 0; x < 128; x++) {
        for(unsigned short y = 0; y < 128; y++) {
            const auto color = grey.readPixel(x, y);
            ASSERT_NEAR(color.red, 128 / 255.0f, 1e-6) << x << "," << y;
            ASSERT_NEAR(color.blue, 128 / 255.0f, 1e-6) << x << "," << y;
        }
    }

    // A slope along the columns: pixel (i, j) shows height point ((i + 0.5) / n, (j + 0.5) / n).
    SectionFixture slope = Support::flatSection();
    for(int y = 0; y < 17; y++)
        for(int x = 0; x < 17; x++)
            slope.heights[y][x][0] = static_cast<int8_t>(x * 6);
    Decoded sloped = decode(slope.payload(endian()), endian());
    const Utilities::Image2D small = sloped.section->getHeightMap(1);
    ASSERT_EQ(small.getWidth(), 16);
    for(unsigned short i = 0; i < 16; i++) {
        // Heights scale by 0.046875, and the red channel maps heights -6..6 onto 0..1. For i = 0:
        // 0.5 * 6 * 0.046875 = 0.140625, so red is 6.140625 / 12, about 0.512.
        const float height = (i + 0.5f) * 6 * 0.046875f;
        EXPECT_NEAR(small.readPixel(i, 3).red, (height + 6.0f) / 12.0f, 1.0f / 255) << i;
    }

    // With the tile library cleared, the height map comes out red with no green, as the diagonal
    // check shows.
    SectionFixture bare = Support::flatSection();
    bare.tiles.clear();
    const Utilities::Image2D red = decode(bare.payload(endian()), endian()).section->getHeightMap(1);
    for(unsigned short x = 0; x < 16; x++) {
        const auto color = red.readPixel(x, x);
        EXPECT_EQ(color.red, 1.0f);
        EXPECT_EQ(color.green, 0.0f);
    }
}

TEST_P(TilResourceTest, WriteExportsModelAndImages) {
    Support::ScratchFolder folder;
    Decoded decoded = decode(Support::flatSection().payload(endian()), endian());
    decoded.section->setTextureName(0, "cbmp_0.png");
    Support::writeTinyPng(folder.file("cbmp_0.png"));

    // --dry returns 0 and writes nothing, so only the PNG placed beforehand is left.
    EXPECT_EQ(decoded.section->write(folder.file("dry").c_str(), {"--TIL_EXPORT_HEIGHT_MAP", "--dry"}), 0);
    EXPECT_EQ(folder.listFiles(), (std::vector<std::string>{"cbmp_0.png"}));

    // A real write returns 1 and adds the .bin buffer, the .gltf document and the _height PNG
    // named after the path.
    EXPECT_EQ(decoded.section->write(folder.file("til_0").c_str(), {"--TIL_EXPORT_HEIGHT_MAP"}), 1);
    EXPECT_EQ(folder.listFiles(), (std::vector<std::string>{"cbmp_0.png", "til_0.bin", "til_0.gltf", "til_0_height.png"}));
    EXPECT_VALID_GLTF(folder.file("til_0.gltf"));
    const Support::PngPixels heights = Support::readPng(folder.file("til_0_height.png"), Support::PngLayout::RGB);
    ASSERT_TRUE(heights.read);
    EXPECT_EQ(heights.width, 128u);
    EXPECT_EQ(heights.height, 128u);
    EXPECT_EQ(heights.pixels[0], 128);

    // The point cloud map has one pixel per height point, matching the 17 by 17 grid; a flat point
    // reads 128.
    EXPECT_EQ(decoded.section->write(folder.file("points").c_str(), {"--TIL_EXPORT_POINT_CLOUD_MAP"}), 1);
    const Support::PngPixels points = Support::readPng(folder.file("points.png"), Support::PngLayout::RGB);
    ASSERT_TRUE(points.read);
    EXPECT_EQ(points.width, 17u);
    EXPECT_EQ(points.height, 17u);
    EXPECT_EQ(points.pixels[0], 128);
}

// The one tile's triangles (A, B, C) and (C, D, A) are corners 1, 0, 2 and
// 2, 3, 1; height point (x, y) lands at X = y - 8.5, Z = 8.5 - x.
TEST_P(TilResourceTest, SectionModelDocument) {
    SectionFixture fixture = Support::oneTileSection();
    // 64 * 0.046875 = 3, the height checked in corner 3 below.
    fixture.heights[1][1][0] = 64; // corner 3, point (1, 1): height 3
    Decoded decoded = decode(fixture.payload(endian()), endian());
    // Resource ID 9 names the scene and node til_9, while the files keep the path name til_0.
    decoded.section->setResourceID(9);
    decoded.section->setTextureName(0, "cbmp_0.png");
    Support::ScratchFolder folder;
    Support::writeTinyPng(folder.file("cbmp_0.png"));
    // The buffer holds 6 vertices of 44 bytes each, 264 in all; a view's byteLength ends at its
    // own field in the last vertex: 5 * 44 + 12 = 232 for the 12-byte vectors and 5 * 44 + 4 = 224
    // for the 4-byte fields.
    ASSERT_EQ(decoded.section->write(folder.file("til_0").c_str(), {}), 1);
    EXPECT_VALID_GLTF(folder.file("til_0.gltf"));

    // glTF has no 32-bit integer attribute: the tile shapes, which all fit
    // in 16 bits, are declared as the low halves of their words.
    EXPECT_TRUE(Support::sameJson(Support::parseJson(R"({
        "asset": {"version": "2.0"},
        "scenes": [{"nodes": [0], "name": "til_9"}],
        "nodes": [{"mesh": 0, "name": "til_9"}],
        "buffers": [{"uri": "til_0.bin", "byteLength": 264}],
        "bufferViews": [
            {"buffer": 0, "byteLength": 232, "byteOffset": 0, "byteStride": 44, "target": 34962, "name": "POSITION"},
            {"buffer": 0, "byteLength": 232, "byteOffset": 12, "byteStride": 44, "target": 34962, "name": "NORMAL"},
            {"buffer": 0, "byteLength": 232, "byteOffset": 24, "byteStride": 44, "target": 34962, "name": "COLOR_0"},
            {"buffer": 0, "byteLength": 224, "byteOffset": 36, "byteStride": 44, "target": 34962, "name": "TEXCOORD_0"},
            {"buffer": 0, "byteLength": 224, "byteOffset": 40, "byteStride": 44, "target": 34962, "name": "_TileType"}
        ],
        "accessors": [
            {"bufferView": 0, "byteOffset": 0, "componentType": 5126, "count": 6, "type": "VEC3",
                "min": [-8.5, 0.0, 7.5], "max": [-7.5, 3.0, 8.5]},
            {"bufferView": 1, "byteOffset": 0, "componentType": 5126, "count": 6, "type": "VEC3"},
            {"bufferView": 2, "byteOffset": 0, "componentType": 5126, "count": 6, "type": "VEC3"},
            {"bufferView": 3, "byteOffset": 0, "componentType": 5121, "count": 6, "type": "VEC2", "normalized": true},
            {"bufferView": 4, "byteOffset": 0, "componentType": 5123, "count": 6, "type": "SCALAR", "normalized": false}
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
        Support::readJson(folder.file("til_0.gltf"))));

    const glm::vec3 corners[4] = {{-8.5f, 0, 8.5f}, {-7.5f, 0, 8.5f}, {-8.5f, 0, 7.5f}, {-7.5f, 3, 7.5f}};
    const std::pair<uint8_t, uint8_t> a(70, 80), b(10, 20), c(30, 40), d(50, 60);
    // The first triangle lies flat; the second rises to corner 3: the normal
    // of the cross product (1, 3, 0) x (1, 0, 1).
    const glm::vec3 flat(0, -1, 0), raised = glm::vec3(3, -1, -3) / std::sqrt(19.0f);
    // The expected buffer is built little-endian whichever byte order the section was parsed in.
    Support::ByteWriter expected(Buffer::LITTLE);
    Support::sectionModelVertex(expected, corners[1], flat, 0.75f, a, 68);
    Support::sectionModelVertex(expected, corners[0], flat, 0.75f, b, 68);
    Support::sectionModelVertex(expected, corners[2], flat, 0.75f, c, 68);
    Support::sectionModelVertex(expected, corners[2], raised, 0.75f, c, 68);
    Support::sectionModelVertex(expected, corners[3], raised, 0.75f, d, 68);
    Support::sectionModelVertex(expected, corners[1], raised, 0.75f, a, 68);
    EXPECT_TRUE(Support::sameBytes(expected.get(), folder.read("til_0.bin"), {{12, 3, 6, 44}}));
}

// Shades above 128 brighten beyond full for drawing, but glTF colours end at
// 1; and a tile shape whose corners meet has no normal of its own.
TEST_P(TilResourceTest, ExportOfBrightAndDegenerateTilesStaysValid) {
    SectionFixture fixture = Support::flatSection();
    // A shade of 255 gives 255 / 128, nearly 2, in the model's colour component.
    fixture.graphics = {Support::graphicsWord(255, 0, 0)};
    fixture.tiles = {Support::tileWord(0, 71, 0)}; // corner 0 twice, layers 0 and 1, both at height 0
    Decoded decoded = decode(fixture.payload(endian()), endian());
    std::unique_ptr<ModelBuilder> model(decoded.section->createModel(nullptr));
    ASSERT_NE(model, nullptr);
    EXPECT_FLOAT_EQ(vec3At(*model, 2, 0).x, 255 / 128.0f);
    // This degenerate shape still gets a normal with y of 1.
    EXPECT_FLOAT_EQ(vec3At(*model, 1, 0).y, 1.0f);

    Support::ScratchFolder folder;
    // The export has to stay valid even though its model carries that shade above 1.
    EXPECT_EQ(decoded.section->write(folder.file("til_0").c_str(), {}), 1);
    EXPECT_VALID_GLTF(folder.file("til_0.gltf"));
}

TEST_P(TilResourceTest, WriteOfAnEmptySectionLeavesNoFile) {
    Support::ScratchFolder folder;
    // A section without a Sect chunk has nothing to export: write returns 0 and creates no file,
    // even when the point cloud map is asked for.
    Decoded decoded = decode(Support::ByteWriter(endian()).chunk(tagID("Sext"), Bytes(4)).take(), endian());
    Support::OutputCapture quiet(std::cout);
    EXPECT_EQ(decoded.section->write(folder.file("til_0").c_str(), {"--TIL_EXPORT_POINT_CLOUD_MAP"}), 0);
    EXPECT_TRUE(folder.listFiles().empty());
}

TEST_P(TilResourceTest, OpensFromAMissionFile) {
    Support::ScratchFolder folder;
    Support::MissionFileBuilder file(endian());
    // The Ctil resource gets ID 7 and the flat section's payload, built in the file's own byte
    // order.
    file.ctrl().resource(
        tagID("Ctil"), 7, Support::flatSection().payload(endian()), Support::MissionFileBuilder::defaultResourceHeader(), 300);
    ASSERT_TRUE(file.save(folder.file("terrain.mis")));
    Data::Mission::IFF container;
    {
        // Both std::cout and std::cerr are captured only while the file opens.
        Support::OutputCapture quiet(std::cout), errors(std::cerr);
        container.open(folder.file("terrain.mis").c_str());
    }
    std::vector<TilResource *> sections = TilResource::getVector(container);
    ASSERT_EQ(sections.size(), 1u);
    ASSERT_NE(sections[0], nullptr);
    EXPECT_EQ(sections[0]->getResourceID(), 7u);
    // The name comes from the index within the tag, not from the resource ID.
    EXPECT_EQ(sections[0]->getFullName(sections[0]->getIndexWithinTag()), "til_0");
    EXPECT_EQ(sections[0]->getCollisionTriangles().size(), 512u);
    EXPECT_EQ(sections[0]->getDamage(), "");
    EXPECT_TRUE(sections[0]->hasExportFiles());

    // The duplicate keeps the height grid but not the mesh library, as these checks show.
    std::unique_ptr<Resource> copy(sections[0]->duplicate());
    auto *copied = dynamic_cast<TilResource *>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->getHeightGrid().getWidth(), 17);
    EXPECT_TRUE(copied->getMeshLibrary().empty());

    Data::Mission::IFF empty;
    // A container that holds no Ctil resources gives an empty vector.
    EXPECT_TRUE(TilResource::getVector(empty).empty());
}

INSTANTIATE_TEST_SUITE_P(BothByteOrders, TilResourceTest, testing::Values(Buffer::LITTLE, Buffer::BIG), Support::byteOrderName);

// A section given no memory fails to parse and has nothing to export.
TEST(TilResourceDataTest, NoDataIsNoSection) {
    TilResource section;
    EXPECT_FALSE(section.parse(Resource::ParseSettings()));
    EXPECT_EQ(section.getDamage(), "it has no data, so no section was decoded");
    EXPECT_FALSE(section.hasExportFiles());
}

// One payload per row: damage is noted with what it cost, a form the section
// accepts whole stays silent; a write makes the model's files exactly when a
// tile gives it a triangle.
struct DamageCase {
    // The name is what PrintTo shows for each row in test names and failures.
    const char *name;
    // Builds the payload in the given byte order; lambdas that capture nothing convert to this
    // pointer.
    Bytes (*build)(Buffer::Endian);
    // A part of the damage text; empty for a payload taken whole.
    const char *damage;
    // Whether the section reports export files, and whether a write then leaves any file behind.
    bool exportFiles;
};

// gtest finds this through argument lookup, so failing rows print their name rather than raw
// bytes.
void PrintTo(const DamageCase &row, std::ostream *out) {
    *out << row.name;
}

// The flat section changed by change.
template <typename Change>
Bytes flatWith(Buffer::Endian endian, Change change) {
    SectionFixture fixture = Support::flatSection();
    change(fixture);
    return fixture.payload(endian);
}

const DamageCase DAMAGE_CASES[] = {
    {"OtherFirstChunk", [](Buffer::Endian e) { return Support::ByteWriter(e).chunk(tagID("Sext"), Bytes(12, 1)).take(); },
        "its first chunk is not Sect, so no section was decoded", false},
    {"SectTagChanged",
        [](Buffer::Endian e) {
            Bytes payload = Support::flatSection().payload(e);
            // Flipping one bit of the tag's second byte spoils the Sect tag in either byte order.
            payload[1] ^= 1;
            return payload;
        },
        "its first chunk is not Sect", false},
    {"TilesPastTheLibrary",
        [](Buffer::Endian e) { return flatWith(e, [](SectionFixture &f) { f.cells[0][0] = Support::cellWord(1000, 63); }); },
        "63 of its tiles lie past its tile library, so they were left out", true},
    {"TilesPastTheGraphics",
        [](Buffer::Endian e) {
            return flatWith(e, [](SectionFixture &f) {
                // One library entry with graphics index 900, which cell (0, 1) points at.
                f.tiles.push_back(Support::tileWord(0, 68, 900));
                f.cells[0][1] = Support::cellWord(1, 1);
            });
        },
        "1 of its tiles name a graphics word past its table, so they were left out", true},
    {"ColourFromAnEmptyTable",
        [](Buffer::Endian e) { return flatWith(e, [](SectionFixture &f) { f.graphics = {Support::graphicsWord(0, 0, 2)}; }); },
        "256 of its tiles take a colour from an empty colour table, so they were not coloured", true},
    // Two graphics words, so that the padding scan finds a non-zero word.
    {"NoTextureCoordinates",
        [](Buffer::Endian e) {
            return flatWith(e, [](SectionFixture &f) {
                f.coords.clear();
                f.graphics.push_back(f.graphics[0]);
            });
        },
        "its texture coordinate table is empty, so its tiles got no texture coordinates", true},

    {"FlatSection", [](Buffer::Endian e) { return Support::flatSection().payload(e); }, "", true},
    {"ChunksAfterSect",
        [](Buffer::Endian e) {
            Bytes payload = Support::flatSection().payload(e);
            const Bytes after = Support::ByteWriter(e).chunk(tagID("Sect"), Bytes(40, 9)).take();
            payload.insert(payload.end(), after.begin(), after.end());
            return payload;
        },
        "", true},
    {"OddLastByte", [](Buffer::Endian e) { return flatWith(e, [](SectionFixture &f) { f.trailing = {0x55}; }); }, "", true},
    {"ZeroPadding",
        [](Buffer::Endian e) {
            return flatWith(e, [](SectionFixture &f) {
                f.tiles.resize(7, Support::tileWord(0, 68, 0));
                f.paddingWords = 3;
            });
        },
        "", true},
    {"CheckValueNotZero", [](Buffer::Endian e) { return flatWith(e, [](SectionFixture &f) { f.check = 0x0001; }); }, "", true},
    {"CoordinateIndexWraps",
        [](Buffer::Endian e) { return flatWith(e, [](SectionFixture &f) { f.tiles = {Support::tileWord(10, 68, 0)}; }); }, "",
        true},
    {"NoTiles",
        [](Buffer::Endian e) {
            // With every cell zeroed, no tile is placed, so nothing gets exported.
            return flatWith(e, [](SectionFixture &f) {
                for(auto &row : f.cells)
                    std::fill(std::begin(row), std::end(row), 0);
            });
        },
        "", false},
    {"EmptyTileShapes",
        [](Buffer::Endian e) { return flatWith(e, [](SectionFixture &f) { f.tiles = {Support::tileWord(0, 88, 0)}; }); }, "",
        false},
};

// Every row is run once in each byte order.
class TilDamageTest : public testing::TestWithParam<std::tuple<DamageCase, Buffer::Endian>> {};

// The section parses in every row, damaged or not.
TEST_P(TilDamageTest, NamesWhatItDidNotDecode) {
    const DamageCase &row = std::get<0>(GetParam());
    // The row builds its payload in the same byte order used to parse it.
    Decoded decoded = decode(row.build(std::get<1>(GetParam())), std::get<1>(GetParam()));
    EXPECT_TRUE(decoded.result);
    Support::expectDamage(*decoded.section, row.damage);
    EXPECT_EQ(decoded.section->hasExportFiles(), row.exportFiles);
    Support::ScratchFolder folder;
    {
        // The write's own messages go to the capture, keeping the test output quiet.
        Support::OutputCapture quiet(std::cout);
        decoded.section->write(folder.file("til_0").c_str(), {});
    }
    // Files appear exactly when the row says the section has something to export.
    EXPECT_EQ(!folder.listFiles().empty(), row.exportFiles);
}

// The name generator joins the row name with the byte order.
INSTANTIATE_TEST_SUITE_P(Cases, TilDamageTest,
    testing::Combine(testing::ValuesIn(DAMAGE_CASES), testing::Values(Buffer::LITTLE, Buffer::BIG)),
    Support::rowAndByteOrderName<DamageCase>);

}
