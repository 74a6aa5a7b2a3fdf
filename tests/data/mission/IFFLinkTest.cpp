/*
 * Tests, in both byte orders, the links an IFF container makes after reading a mission file: the
 * tile grid gets its terrain sections and a map image, and models and sections get the names of
 * the textures they use. Each test fills the fixture's builder with a control chunk and sample
 * resources, then calls open, which saves and opens the file and keeps what was printed on
 * standard error. Resources are then fetched per type with getVector and checked by pointer, name
 * or pixel.
 */
#include "data/mission/BMPResource.h"
#include "data/mission/IFF.h"
#include "data/mission/ObjResource.h"
#include "data/mission/PTCResource.h"
#include "data/mission/TagID.h"
#include "data/mission/TilResource.h"

#include "tests/support/mission/ByteOrderTest.h"
#include "tests/support/mission/MissionFileBuilder.h"
#include "tests/support/process/OutputCapture.h"
#include "tests/support/mission/SampleMission.h"
#include "tests/support/files/ScratchFolder.h"

#include <gtest/gtest.h>

using namespace Data::Mission;
using Support::MissionFileBuilder;
using Utilities::Buffer;

namespace {

// Opens a built file, keeping what the links print on standard error.
class IFFLinkTest : public testing::TestWithParam<Buffer::Endian> {
protected:
    // The builder takes the test's byte order, so every test runs once little-endian and once
    // big-endian.
    MissionFileBuilder file{GetParam()};
    IFF container;
    // Empty until open runs; then holds exactly what that open printed on standard error.
    std::string errors;
    Support::ScratchFolder scratch;

    // Call only after every resource is added: it saves the builder's bytes as they stand, so a
    // resource added later is not in the opened file.
    void open() {
        ASSERT_TRUE(file.save(scratch.file("links.mis")));
        Support::OutputCapture quiet(std::cout), errorLines(std::cerr);
        container.open(scratch.file("links.mis").c_str());
        // Read while the capture is still alive, before errorLines goes out of scope.
        errors = errorLines.text();
    }
    // Each call adds another Cbmp texture; the file names it by its position among textures, not
    // by id, as the tests below show.
    void addTexture(uint32_t id) { file.resource(tagID("Cbmp"), id, Support::samplePaletteTexture(file)); }
};

// Only red, green and blue are compared; any other channel is ignored.
bool samePixel(const Utilities::Image2D &a, unsigned short ax, unsigned short ay, const Utilities::Image2D &b, unsigned short bx,
    unsigned short by) {
    auto p = a.readPixel(ax, ay), q = b.readPixel(bx, by);
    return p.red == q.red && p.green == q.green && p.blue == q.blue;
}

TEST_P(IFFLinkTest, GridGetsItsSectionsAndTheMapImage) {
    file.ctrl();
    addTexture(1);
    Support::addSampleTerrainSection(file);
    Support::addSampleMapTileGrid(file);
    open();
    EXPECT_EQ(errors, "");
    std::vector<PTCResource *> grids = PTCResource::getVector(container);
    std::vector<TilResource *> sections = TilResource::getVector(container);
    ASSERT_EQ(grids.size(), 1u);
    ASSERT_EQ(sections.size(), 1u);
    ASSERT_NE(grids[0], nullptr);
    ASSERT_NE(sections[0], nullptr);
    // The grid holds the same pointers the container holds, in the same order.
    EXPECT_EQ(grids[0]->getSections(), sections);

    const Utilities::Image2D *map = grids[0]->getMapImage();
    ASSERT_NE(map, nullptr);
    // 34 is two cells of 17 pixels, the section's point image width, in each direction.
    EXPECT_EQ(map->getWidth(), 34);
    EXPECT_EQ(map->getHeight(), 34);
    Utilities::Image2D points = sections[0]->getImage();
    ASSERT_EQ(points.getWidth(), 17);
    bool placed = true, black = true;
    for(unsigned short x = 0; x < 17; x++) {
        for(unsigned short y = 0; y < 17; y++) {
            // Cells (1, 0) and (1, 1) start at x 17 and y 0 or 17; point (3, 4) of the section is
            // read at (20, 4) and (20, 21).
            placed = placed && samePixel(*map, 17 + x, y, points, x, y) && samePixel(*map, 17 + x, 17 + y, points, x, y);
            // Cell (0, 1) covers x 0 to 16 and y 17 to 33.
            auto empty = map->readPixel(x, 17 + y);
            black = black && empty.red == 0 && empty.green == 0 && empty.blue == 0;
        }
    }
    EXPECT_TRUE(placed) << "cells (1, 0) and (1, 1) carry the section's point image";
    EXPECT_TRUE(black) << "cell (0, 1) places no section";
}

TEST_P(IFFLinkTest, ModelsAndSectionsNameTheTexturesTheyUse) {
    file.ctrl();
    addTexture(9);
    addTexture(1);
    Support::addSampleModels(file);
    Support::addSampleTerrainSection(file);
    open();
    // Without a grid the sections are still named, after the error line.
    EXPECT_EQ(errors, "Error: PYR resource is not found, but the Til resources are in the file.\n");

    std::vector<ObjResource *> models = ObjResource::getVector(container);
    ASSERT_EQ(models.size(), 2u);
    ASSERT_NE(models[0], nullptr);
    const std::vector<ObjResource::TextureReference> &references = models[0]->getTextureReferences();
    ASSERT_EQ(references.size(), 2u);
    // The texture with id 1 is the second texture added, so its name is cbmp_1.png.
    EXPECT_EQ(references[0].resourceID, 1u);
    EXPECT_EQ(references[0].name, "cbmp_1.png");
    EXPECT_EQ(references[1].resourceID, 2u);
    // No texture in the file has id 2, so this reference keeps an empty name.
    EXPECT_EQ(references[1].name, "");

    TilResource *section = TilResource::getVector(container).at(0);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->getTextureName(0), "cbmp_1.png");
    for(uint32_t slot = 1; slot < 8; slot++)
        EXPECT_EQ(section->getTextureName(slot), "") << "slot " << slot;
}

TEST_P(IFFLinkTest, LaterTextureWithTheSameIdWins) {
    file.ctrl();
    addTexture(2);
    addTexture(2);
    Support::addSampleModels(file);
    Support::addSampleTerrainSection(file);
    Support::addSampleMapTileGrid(file);
    open();
    EXPECT_EQ(errors, "");
    // Both textures have id 2; the name is that of the second, cbmp_1.png, so the later one
    // replaces the first.
    EXPECT_EQ(TilResource::getVector(container).at(0)->getTextureName(1), "cbmp_1.png");
    const auto &references = ObjResource::getVector(container).at(0)->getTextureReferences();
    ASSERT_EQ(references.size(), 2u);
    EXPECT_EQ(references[1].name, "cbmp_1.png");
}

TEST_P(IFFLinkTest, ModelsInAFileWithoutTexturesGetNoReferences) {
    file.ctrl();
    Support::addSampleModels(file);
    open();
    for(ObjResource *model : ObjResource::getVector(container)) {
        ASSERT_NE(model, nullptr);
        EXPECT_TRUE(model->getTextureReferences().empty());
    }
}

TEST_P(IFFLinkTest, GridWithoutSectionsKeepsNoMapImage) {
    file.ctrl();
    Support::addSampleMapTileGrid(file);
    open();
    EXPECT_EQ(errors, "Error: PYR resource is found, but there are no Til resources.\n");
    PTCResource *grid = PTCResource::getVector(container).at(0);
    ASSERT_NE(grid, nullptr);
    // With no sections the grid makes no map image and keeps an empty section list.
    EXPECT_EQ(grid->getMapImage(), nullptr);
    EXPECT_TRUE(grid->getSections().empty());
}

TEST_P(IFFLinkTest, OnlyTheFirstGridIsLinked) {
    file.ctrl();
    Support::addSampleTerrainSection(file);
    Support::addSampleMapTileGrid(file);
    Support::addSampleMapTileGrid(file);
    open();
    std::vector<PTCResource *> grids = PTCResource::getVector(container);
    ASSERT_EQ(grids.size(), 2u);
    EXPECT_NE(grids[0]->getMapImage(), nullptr);
    // The second grid gets neither a map image nor sections.
    EXPECT_EQ(grids[1]->getMapImage(), nullptr);
    EXPECT_TRUE(grids[1]->getSections().empty());
}

INSTANTIATE_TEST_SUITE_P(BothOrders, IFFLinkTest, testing::Values(Buffer::LITTLE, Buffer::BIG), Support::byteOrderName);

}
