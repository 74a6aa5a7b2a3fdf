/*
 * Tests World's placement of terrain sections from a map grid, its blink timers, and drawing
 * through the environment. makeGrid writes a little-endian GRDB chunk and parses it into a
 * PTCResource whose cell values pick from a section list. Sections owns TilResources numbered by
 * their index within tag, parsed from a SectionFixture when given one. Placement and blink tests
 * use sections without tiles and need no GL. WorldDrawTest has a GL context, installs a red
 * texture as resource 1, and samples thirds of a frame looking down on a 3 by 1 grid.
 */
#include "graphics/sdl2/gles2/Internal/World.h"

#include "data/mission/PTCResource.h"
#include "data/mission/TagID.h"
#include "data/mission/TilResource.h"
#include "graphics/EnvironmentInternalData.h"
#include "tests/graphics/GLContextFixture.h"
#include "tests/graphics/ModelFixture.h"
#include "tests/support/mission/ByteWriter.h"
#include "tests/support/mission/SectionFixture.h"

#include <glm/gtc/matrix_transform.hpp>

#include <memory>
#include <vector>

using namespace Graphics::SDL2::GLES2::Internal;
using Data::Mission::PTCResource;
using Data::Mission::TilResource;
using Graphics::Environment;
using Support::Bytes;
using Support::ByteWriter;
using Utilities::Buffer;

namespace {

// The cell value that selects section index i of the grid's list.
constexpr uint32_t cellFor(uint32_t index) {
    // For example, cellFor(0) is 4 and cellFor(1) is 8, while a cell of 0 selects nothing.
    return (index + 1) << 2;
}

// A map tile grid of cells given row by row, x fastest, selecting from sections.
std::unique_ptr<PTCResource> makeGrid(
    uint32_t width, uint32_t height, const std::vector<uint32_t> &cells, const std::vector<TilResource *> &sections) {
    ByteWriter payload(Buffer::LITTLE);
    // Writes two zero words, the width, the height and 20 zero bytes, then one little-endian word
    // per cell.
    payload.u32(0).u32(0).u32(width).u32(height).zeros(20);
    for(uint32_t cell : cells)
        payload.u32(cell);
    const Bytes chunk = ByteWriter(Buffer::LITTLE).chunk(Data::Mission::tagID("GRDB"), payload.take()).take();
    auto grid = std::make_unique<PTCResource>();
    Buffer data(chunk.data(), chunk.size());
    grid->setMemory(nullptr, &data);
    Data::Mission::Resource::ParseSettings settings;
    settings.endian = Buffer::LITTLE;
    grid->parse(settings);
    // The list is given after parsing; cell values index into it, and a null entry places nothing.
    grid->setSections(sections);
    return grid;
}

// Terrain sections as the container files them: each knows its index within
// its tag. Without a payload a section has no tiles, so no model.
class Sections {
public:
    TilResource *add(const Support::SectionFixture *fixture = nullptr) {
        auto section = std::make_unique<TilResource>();
        // The nth section added gets index n, matching its place in list.
        section->setIndexWithinTag(static_cast<int32_t>(owned.size()));
        if(fixture != nullptr) {
            const Bytes payload = fixture->payload(Buffer::LITTLE);
            Buffer data(payload.data(), payload.size());
            section->setMemory(nullptr, &data);
            Data::Mission::Resource::ParseSettings settings;
            settings.endian = Buffer::LITTLE;
            section->parse(settings);
        }
        owned.push_back(std::move(section));
        // owned keeps each section alive, while list hands the same objects out as raw pointers
        // for the grid and world calls.
        list.push_back(owned.back().get());
        return list.back();
    }

    std::vector<TilResource *> list;

private:
    std::vector<std::unique_ptr<TilResource>> owned;
};

// No section below has tiles, so the world needs no GL for them.
TEST(WorldPlacementTest, ThreeByTwoCellsOfOneSectionListSixCopiesColumnsBackwards) {
    Sections sections;
    sections.add();
    sections.add();
    const auto grid = makeGrid(3, 2, std::vector<uint32_t>(6, cellFor(1)), sections.list);
    World world;
    // One mesh draw is made per section, whether or not any cell uses it.
    EXPECT_EQ(world.setSections(sections.list, {}), 0);
    world.placeSections(*grid);

    ASSERT_EQ(world.getMeshDraws().size(), 2u);
    // No cell selects section 0, so its list of positions stays empty.
    EXPECT_TRUE(world.getMeshDraws()[0].positions.empty());
    // Columns x = 2, 1, 0 come in turn, each listing rows y = 0 then 1, which appear as first
    // components -1 then 0.
    const std::vector<glm::i32vec2> expected = {{-1, -1}, {0, -1}, {-1, 0}, {0, 0}, {-1, 1}, {0, 1}};
    EXPECT_EQ(world.getMeshDraws()[1].positions, expected);
    EXPECT_EQ(world.getMeshDraws()[1].section, sections.list[1]);
    // A section without tiles gets no mesh.
    EXPECT_EQ(world.getMeshDraws()[1].mesh, nullptr);
}

TEST(WorldPlacementTest, TheFirstPairComesFromTheLastColumn) {
    Sections sections;
    for(int i = 0; i < 3; i++)
        sections.add();
    // Row 0: sections 0, 1, 2 from left to right.
    const auto grid = makeGrid(3, 1, {cellFor(0), cellFor(1), cellFor(2)}, sections.list);
    World world;
    world.setSections(sections.list, {});
    world.placeSections(*grid);
    // Columns x = 0, 1, 2 land at second components 1, 0 and -1.
    EXPECT_EQ(world.getMeshDraws()[2].positions, (std::vector<glm::i32vec2>{{0, -1}}));
    EXPECT_EQ(world.getMeshDraws()[1].positions, (std::vector<glm::i32vec2>{{0, 0}}));
    EXPECT_EQ(world.getMeshDraws()[0].positions, (std::vector<glm::i32vec2>{{0, 1}}));
}

TEST(WorldPlacementTest, ZeroCellsAndValuesWithoutASectionPlaceNothing) {
    Sections sections;
    sections.add();
    std::vector<TilResource *> gridList = sections.list;
    gridList.push_back(nullptr); // a section kept raw by the container
    // Cell (1, 0) picks list entry 1, which is null, so it places nothing, and the zero cells
    // place nothing either.
    const auto grid = makeGrid(2, 2, {0, cellFor(1), cellFor(0), 0}, gridList);
    World world;
    world.setSections(sections.list, {});
    world.placeSections(*grid);
    // Only cell (0, 1) places section 0: a = 1, y = 1.
    EXPECT_EQ(world.getMeshDraws()[0].positions, (std::vector<glm::i32vec2>{{0, 0}}));
}

TEST(WorldPlacementTest, ASectionPastTheMeshDrawsIsOutOfRange) {
    Sections sections;
    sections.add();
    sections.add();
    const auto grid = makeGrid(1, 1, {cellFor(1)}, sections.list);
    World world;
    world.setSections({sections.list[0]}, {});
    // The grid asks for section 1 while the world knows only one section, so placement throws.
    EXPECT_THROW(world.placeSections(*grid), std::out_of_range);
}

TEST(WorldPlacementTest, ANullSectionKeepsItsMeshDraw) {
    Sections sections;
    sections.add();
    World world;
    // A null entry still takes a mesh-draw slot, which keeps the indexes of later sections in
    // line.
    EXPECT_EQ(world.setSections({nullptr, sections.list[0]}, {}), 0);
    ASSERT_EQ(world.getMeshDraws().size(), 2u);
    EXPECT_EQ(world.getMeshDraws()[0].section, nullptr);
    EXPECT_EQ(world.getMeshDraws()[0].mesh, nullptr);
}

TEST(WorldBlinkTest, ATimerRunsFromMinusThePeriodToThePeriod) {
    Sections sections;
    sections.add();
    sections.add();
    World world;
    world.setSections(sections.list, {});
    EXPECT_TRUE(world.setBlinkPeriod(1, 1.0f));
    // Only indexes 0 and 1 exist, so index 2 is refused.
    EXPECT_FALSE(world.setBlinkPeriod(2, 1.0f));

    const auto &blinking = world.getMeshDraws()[1];
    const auto &still = world.getMeshDraws()[0];
    world.advanceTime(0.6f);
    EXPECT_FLOAT_EQ(blinking.blinkTimer, 0.6f);
    EXPECT_TRUE(blinking.isShown());
    world.advanceTime(0.6f);
    // 0.6 + 0.6 = 1.2 passes the period of 1 and wraps by twice the period to -0.8, and a negative
    // timer hides the section.
    EXPECT_FLOAT_EQ(blinking.blinkTimer, -0.8f);
    EXPECT_FALSE(blinking.isShown());
    world.advanceTime(0.8f);
    EXPECT_NEAR(blinking.blinkTimer, 0.0f, 1e-6f);
    // A section never given a period keeps period -1 and timer 0 and stays shown.
    EXPECT_EQ(still.blinkTimer, 0.0f);
    EXPECT_EQ(still.blinkPeriod, -1.0f);
    EXPECT_TRUE(still.isShown());

    // Switching the blinking off restarts its timer, so it shows again.
    world.advanceTime(0.6f);
    world.advanceTime(0.6f);
    EXPECT_FALSE(blinking.isShown());
    // The timer has wrapped to -0.8 again, and switching off resets it to 0; with no period,
    // further time leaves it there.
    world.setBlinkPeriod(1, -1.0f);
    EXPECT_TRUE(blinking.isShown());
    world.advanceTime(5.0f);
    EXPECT_EQ(blinking.blinkTimer, 0.0f);
}

TEST(WorldBlinkTest, TheStepAddsTheTimeAndWrapsPastThePeriod) {
    EXPECT_FLOAT_EQ(World::advanceBlinkTimer(0.5f, 1.0f, 0.25f), 0.75f);
    // A timer exactly at the period does not wrap.
    EXPECT_FLOAT_EQ(World::advanceBlinkTimer(1.0f, 1.0f, 0.0f), 1.0f);
    // 0.9 + 0.2 = 1.1 passes the period, and 1.1 - 2 = -0.9.
    EXPECT_FLOAT_EQ(World::advanceBlinkTimer(0.9f, 1.0f, 0.2f), -0.9f);
    // A negative or zero period leaves the timer unchanged.
    EXPECT_FLOAT_EQ(World::advanceBlinkTimer(0.3f, -1.0f, 0.2f), 0.3f);
    EXPECT_FLOAT_EQ(World::advanceBlinkTimer(0.3f, 0.0f, 0.2f), 0.3f);
}

// A 3 × 1 grid seen from above: the top third of the frame shows cell
// (0, 0), which holds a section without tiles; the middle shows cell (1, 0)
// with a flat red section; the bottom shows cell (2, 0), which is empty.
class WorldDrawTest : public Support::GLContextFixture {
protected:
    void SetUp() override {
        Support::GLContextFixture::SetUp();
        // Texture slot 0 of a section is texture resource 1; the environment owns it.
        environment->getInternalData().textures[1] = Support::solidTexture(255, 0, 0).release();
        flat = Support::flatSection();
        sections.add();
        sections.add(&flat);
        // The cells pick section 0 (no tiles), then section 1 (the flat one), then nothing.
        grid = makeGrid(3, 1, {cellFor(0), cellFor(1), 0}, sections.list);
    }
    void TearDown() override {
        // Frees the world held in the internal data and the texture SetUp installed, clearing both
        // the pointer and the map entry so nothing frees them twice.
        auto &data = environment->getInternalData();
        delete data.world;
        data.world = nullptr;
        delete data.textures[1];
        data.textures.erase(1);
    }

    // Looking down the y axis with +z up the frame and x across it, 16 units
    // wide and 48 high, so each third of the frame is one grid cell.
    Utilities::Image2D drawFromAbove() {
        const glm::mat4 view = glm::lookAt(glm::vec3(0.0f, 50.0f, 0.0f), glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 1.0f));
        return Support::drawWithCamera(*environment, glm::ortho(-8.0f, 8.0f, -24.0f, 24.0f, 1.0f, 100.0f), view);
    }
    void expectThirds(const Support::Rgb &middle) {
        const Utilities::Image2D frame = drawFromAbove();
        for(float x : {-0.5f, 0.0f, 0.5f}) {
            // Samples at ±0.67 fall in the outer thirds, which hold the section without tiles and
            // the empty cell, while 0 falls in the middle third.
            EXPECT_PRED2(Support::closeTo, Support::colourAt(frame, x, 0.67f), Support::BLACK) << x;
            EXPECT_PRED2(Support::closeTo, Support::colourAt(frame, x, 0.0f), middle) << x;
            EXPECT_PRED2(Support::closeTo, Support::colourAt(frame, x, -0.67f), Support::BLACK) << x;
        }
    }

    Support::SectionFixture flat;
    Sections sections;
    std::unique_ptr<PTCResource> grid;
};

TEST_F(WorldDrawTest, ASectionIsDrawnInItsCellAndEmptyCellsStayBlack) {
    // setMap is expected to return 1, and the map keeps both sections in its count.
    EXPECT_EQ(environment->setMap(*grid, sections.list), 1);
    EXPECT_EQ(environment->getTilAmount(), 2u);
    expectThirds({255, 0, 0});
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(WorldDrawTest, ABlinkingSectionHidesForItsPeriodAndShowsAgain) {
    environment->setMap(*grid, sections.list);
    EXPECT_EQ(environment->setTilBlink(1, 1.0f), Environment::BLINK_SET);
    environment->advanceTime(0.6f);
    expectThirds({255, 0, 0});
    environment->advanceTime(0.6f);
    // Timer at 1.2 wraps to -0.8, so the middle cell is hidden.
    expectThirds(Support::BLACK);
    environment->advanceTime(0.8f);
    // -0.8 + 0.8 brings the timer to about 0, and the section shows again.
    expectThirds({255, 0, 0});
    environment->advanceTime(1.2f);
    // After another 1.2 the timer is at -0.8 again; switching the blink off must show the section
    // at once.
    EXPECT_EQ(environment->setTilBlink(1, -1.0f), Environment::BLINK_SET);
    expectThirds({255, 0, 0});
}

// A colour tile shades its texture by its vertex colour, channel by channel:
// (200, 160, 80) under the colour (16, 31, 8) of 31 shows as (103, 160, 21).
TEST_F(WorldDrawTest, TheVertexColourShadesTheTexture) {
    auto &textures = environment->getInternalData().textures;
    // Replaces the red texture in slot 1; TearDown deletes whichever texture is in that slot.
    delete textures[1];
    textures[1] = Support::solidTexture(200, 160, 80).release();
    Support::SectionFixture coloured = Support::flatSection();
    // Packs red, green and blue as five-bit fields at bits 10, 5 and 0.
    coloured.colors = {16 << 10 | 31 << 5 | 8};
    coloured.graphics = {Support::graphicsWord(0, 0, 2)};
    Sections tinted;
    tinted.add();
    tinted.add(&coloured);
    const auto tintedGrid = makeGrid(3, 1, {cellFor(0), cellFor(1), 0}, tinted.list);

    EXPECT_EQ(environment->setMap(*tintedGrid, tinted.list), 1);
    expectThirds({103, 160, 21});
}

TEST_F(WorldDrawTest, BlinkIndexesOutsideTheSectionsChangeNothing) {
    environment->setMap(*grid, sections.list);
    // Both -1 and 2 lie outside the two sections, and every section's period must stay at -1.
    EXPECT_EQ(environment->setTilBlink(-1, 1.0f), Environment::BLINK_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(environment->setTilBlink(2, 1.0f), Environment::BLINK_INDEX_OUT_OF_RANGE);
    for(const auto &meshDraw : environment->getInternalData().world->getMeshDraws())
        EXPECT_EQ(meshDraw.blinkPeriod, -1.0f);
}

TEST_F(WorldDrawTest, TheWorldProgramLinks) {
    environment->setMap(*grid, sections.list);
    GLint linked = GL_FALSE;
    // The world program exists only after setMap, so it is queried through the world setMap
    // installed.
    glGetProgramiv(environment->getInternalData().world->getProgram().getID(), GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE) << environment->getInternalData().world->getProgram().getInfoLog();
}

}
