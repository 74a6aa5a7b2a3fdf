/*
 * Checks that the generated sample data folder decodes the way the viewers expect it to, once for
 * each byte order. Each parameterised test writes the whole folder in SetUp and then opens single
 * containers through the catalogue's paths with open. The tests check fonts, textures, the tile
 * grid, sections, models and the plain mission against the constants SampleData publishes.
 * onScreen, shown and modelPoints project every frame of each model through the model viewer's
 * camera to check its size on screen. A final catalogue test loads the way the viewers do on all
 * three platforms, and a separate suite checks that write fails when its folder cannot be made.
 */
#include "tests/support/mission/SampleData.h"

#include "data/Manager.h"
#include "data/mission/BMPResource.h"
#include "data/mission/FontResource.h"
#include "data/mission/IFF.h"
#include "data/mission/ObjResource.h"
#include "data/mission/PTCResource.h"
#include "data/mission/TilResource.h"
#include "tests/support/mission/ByteOrderTest.h"
#include "tests/support/mission/MissionFileBuilder.h"
#include "tests/support/process/OutputCapture.h"
#include "tests/support/files/ScratchFolder.h"
#include "utilities/Image2D.h"
#include "utilities/ModelBuilder.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

using Data::Manager;
using Data::Mission::IFF;
using Support::SampleData;

namespace {

// A data folder written in one byte order, opened file by file.
class SampleDataTest : public testing::TestWithParam<Utilities::Buffer::Endian> {
protected:
    // Each test instance gets its own scratch folder, so each test reads a freshly written data
    // folder.
    Support::ScratchFolder folder;

    // Nine is three mission files on each of three platforms, and ASSERT stops the test before any
    // open on a half-written folder.
    void SetUp() override { ASSERT_EQ(SampleData::write(folder.path(), GetParam()), 9); }

    // The container of a mission's file on a platform, found through the catalogue's paths.
    std::unique_ptr<IFF> open(const std::string &id, int platform = Manager::WINDOWS) {
        // A new catalogue on each call, pointed at the platform root that write lays out, so the
        // test finds files by the catalogue's own paths.
        Manager catalogue;
        catalogue.autoSetEntries(folder.path() + "Data/Platform/");
        auto container = std::make_unique<IFF>();
        // paths is indexed by platform, with Windows by default, so the same id opens a different
        // file on each platform.
        Support::openQuietly(*container, catalogue.getIFFEntry(id).paths[platform]);
        return container;
    }

    // The container reports the byte order it was read in, which must match the order write was
    // given.
    int32_t expectedType() const { return GetParam() == Utilities::Buffer::BIG ? IFF::BIG_ENDIAN_FILE : IFF::LITTLE_ENDIAN_FILE; }
};

// Every printable ASCII character has its own glyph on a decoded sheet.
void expectFontsCoverAscii(IFF &container) {
    // Fonts come back in resource order, which is the viewers' font index.
    std::vector<Data::Mission::FontResource *> fonts = Data::Mission::FontResource::getVector(container);
    ASSERT_EQ(fonts.size(), SampleData::FONT_COUNT);
    for(size_t i = 0; i < fonts.size(); i++) {
        ASSERT_NE(fonts[i], nullptr);
        const Utilities::Image2D *sheet = fonts[i]->getImage();
        ASSERT_NE(sheet, nullptr) << "font " << i;
        // 32 to 126 inclusive are the 95 printable characters, and each must have a glyph record.
        for(unsigned character = 32; character <= 126; character++) {
            const Data::Mission::FontGlyph *glyph = fonts[i]->getGlyph(static_cast<uint8_t>(character));
            ASSERT_NE(glyph, nullptr) << "font " << i << " character " << character;
            EXPECT_EQ(glyph->character, character);
            // The glyph's rectangle must lie within the decoded sheet, or drawing it would read
            // past the image.
            EXPECT_LE(glyph->x + glyph->width, sheet->getWidth());
            EXPECT_LE(glyph->y + glyph->height, sheet->getHeight());
            // The overlay prints its lines 16 pixels apart.
            EXPECT_LE(glyph->yOffset + glyph->height, 16);
        }
    }
}

// The glyph sheet holds the drawn letters: white pixels inside the "A" and none inside the space.
unsigned litPixels(const Data::Mission::FontResource &font, char character) {
    const Data::Mission::FontGlyph *glyph = font.getGlyph(static_cast<uint8_t>(character));
    unsigned lit = 0;
    // Counts the pixels inside the glyph's rectangle whose red channel is above one half.
    for(unsigned y = glyph->y; y < glyph->y + glyph->height; y++) {
        for(unsigned x = glyph->x; x < glyph->x + glyph->width; x++)
            lit += font.getImage()->readPixel(static_cast<unsigned short>(x), static_cast<unsigned short>(y)).red > 0.5f;
    }
    return lit;
}

TEST_P(SampleDataTest, DefaultMissionHasSixFontsCoveringPrintableAscii) {
    std::unique_ptr<IFF> mission = open(SampleData::DEFAULT_MISSION);
    EXPECT_EQ(mission->getType(), expectedType());
    expectFontsCoverAscii(*mission);
    Data::Mission::FontResource *font = Data::Mission::FontResource::getVector(*mission)[0];
    // Font 0 must draw more than 20 lit pixels for 'A' and none for the space, so the sheet holds
    // real shapes and not a blank or filled block.
    EXPECT_GT(litPixels(*font, 'A'), 20u);
    EXPECT_EQ(litPixels(*font, ' '), 0u);
}

TEST_P(SampleDataTest, DefaultMissionHasTexturesOneToEightAndTen) {
    std::unique_ptr<IFF> mission = open(SampleData::DEFAULT_MISSION);
    std::set<uint32_t> ids;
    for(Data::Mission::BMPResource *texture : Data::Mission::BMPResource::getVector(*mission)) {
        ASSERT_NE(texture, nullptr);
        ids.insert(texture->getResourceID());
        const Utilities::Image2D *image = texture->getImage();
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->getWidth(), 256);
        ASSERT_EQ(image->getHeight(), 256);
        // The viewers' shaders drop black texels and blend those with the alpha bit set.
        for(unsigned short y = 0; y < 256; y += 3) {
            for(unsigned short x = 0; x < 256; x += 3) {
                auto pixel = image->readPixel(x, y);
                // The brightest channel must exceed 1/64 and alpha must be 0, so no sampled texel
                // is dropped as black or blended.
                ASSERT_GT(std::max({pixel.red, pixel.green, pixel.blue}), 0.015625f) << x << ", " << y;
                ASSERT_EQ(pixel.alpha, 0.0f);
            }
        }
    }
    // A set ignores order; nine textures with a duplicate id would give fewer than nine ids and
    // fail here.
    EXPECT_EQ(ids, (std::set<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, SampleData::SHINE_TEXTURE_ID}));
}

TEST_P(SampleDataTest, DefaultMissionGridPlacesEverySectionAndLeavesOneCellEmpty) {
    std::unique_ptr<IFF> mission = open(SampleData::DEFAULT_MISSION);
    std::vector<Data::Mission::TilResource *> sections = Data::Mission::TilResource::getVector(*mission);
    ASSERT_EQ(sections.size(), SampleData::SECTION_COUNT);
    std::vector<Data::Mission::PTCResource *> grids = Data::Mission::PTCResource::getVector(*mission);
    ASSERT_EQ(grids.size(), 1u);
    const Data::Mission::PTCResource &grid = *grids[0];
    ASSERT_EQ(grid.getWidth(), SampleData::GRID_WIDTH);
    ASSERT_EQ(grid.getHeight(), SampleData::GRID_HEIGHT);
    std::set<int> placed;
    unsigned emptyCells = 0;
    // Visits cells in the same [y][x] order as GRID_SECTIONS.
    for(unsigned short y = 0; y < grid.getHeight(); y++) {
        for(unsigned short x = 0; x < grid.getWidth(); x++) {
            int expected = SampleData::GRID_SECTIONS[y][x];
            // The empty cell must resolve to no section, and every other cell to the section at
            // its listed index.
            EXPECT_EQ(grid.getSection(x, y), expected < 0 ? nullptr : sections[expected]) << x << ", " << y;
            if(expected < 0)
                emptyCells += grid.getCell(x, y) == 0;
            else
                placed.insert(expected);
        }
    }
    EXPECT_EQ(emptyCells, 1u);
    // Five distinct indexes placed means every section appears at least once.
    EXPECT_EQ(placed.size(), SampleData::SECTION_COUNT);
}

TEST_P(SampleDataTest, DefaultMissionSectionsDrawWithTheirOwnTextureSlot) {
    std::unique_ptr<IFF> mission = open(SampleData::DEFAULT_MISSION);
    std::vector<Data::Mission::TilResource *> sections = Data::Mission::TilResource::getVector(*mission);
    ASSERT_EQ(sections.size(), SampleData::SECTION_COUNT);
    for(uint32_t s = 0; s < sections.size(); s++) {
        // The built model is owned here and freed at the end of each iteration.
        std::unique_ptr<Utilities::ModelBuilder> model(sections[s]->createModel(nullptr));
        ASSERT_NE(model, nullptr) << "section " << s;
        // One quad of two triangles per cell.
        EXPECT_EQ(model->getCurrentVertex(), 16u * 16u * 6u);
        ASSERT_EQ(model->getMaterials().size(), 1u);
        // Section s draws with the texture of id s + 1, so section 0 uses id 1 and section 4 uses
        // id 5.
        EXPECT_EQ(model->getMaterials()[0].id, s + 1);
        EXPECT_FALSE(sections[s]->getTextureName(s).empty());
    }
}

// The model viewer's camera (640 by 480, 45 degrees, the eye at (0, 4, 5)
// looking 45 degrees down) with the model turned by angle about y.
glm::vec2 onScreen(const glm::vec3 &point, float angle) {
    // Projection for a 640 × 480 window with a 45 degree field of view.
    glm::mat4 projection = glm::perspective(glm::radians(45.0f), 640.0f / 480.0f, 0.1f, 100.0f);
    // Moves the eye at (0, 4, 5) to the origin, then tilts the view 45 degrees about x so it looks
    // down.
    glm::mat4 view = glm::translate(glm::rotate(glm::mat4(1.0f), glm::radians(45.0f), glm::vec3(1, 0, 0)), glm::vec3(0, -4, -5));
    glm::vec4 clip = projection * view * glm::rotate(glm::mat4(1.0f), angle, glm::vec3(0, 1, 0)) * glm::vec4(point, 1.0f);
    // Maps normalised device coordinates to pixels with y flipped: a point at the centre of clip
    // space lands on (320, 240).
    return {(clip.x / clip.w + 1) * 320, (1 - clip.y / clip.w) * 240};
}

glm::vec3 shown(const Data::Mission::ObjResource::Vertex &vertex) {
    // Mirrors x and scales by 1/256, so a stored vertex (256, 0, 0) is drawn at (-1, 0, 0).
    return glm::vec3(-vertex[0], vertex[1], vertex[2]) / 256.0f;
}

// The model's points in model space in every frame: morph frames, or the
// vertices moved by their bone's joint.
std::vector<glm::vec3> modelPoints(const Data::Mission::ObjResource &model) {
    std::vector<glm::vec3> points;
    for(const auto &frame : model.getMorphPositionFrames())
        for(const auto &vertex : frame)
            points.push_back(shown(vertex));
    std::unique_ptr<Utilities::ModelBuilder> builder(model.createModel(nullptr));
    // Taking at least one frame lets models without bone animation still add their rest positions
    // once.
    for(uint32_t frame = 0; frame < std::max(1u, model.getBoneAnimationFrameCount()); frame++) {
        for(uint32_t v = 0; v < model.getPositions().size(); v++) {
            glm::vec4 point(shown(model.getPositions()[v]), 1.0f);
            const auto &bones = model.getBones();
            for(uint32_t b = 0; b < bones.size(); b++) {
                // A vertex inside a bone's range is moved by that bone's joint for the frame, and
                // the last matching bone wins; vertices outside every range stay at rest.
                if(v >= bones[b].vertexStart && v < bones[b].vertexStart + bones[b].vertexCount)
                    point = builder->getJointFrame(frame, b) * glm::vec4(shown(model.getPositions()[v]), 1.0f);
            }
            points.push_back(glm::vec3(point));
        }
    }
    return points;
}

TEST_P(SampleDataTest, DefaultMissionModelsAreStaticMorphingAndBoned) {
    std::unique_ptr<IFF> mission = open(SampleData::DEFAULT_MISSION);
    std::vector<Data::Mission::ObjResource *> models = Data::Mission::ObjResource::getVector(*mission);
    ASSERT_EQ(models.size(), SampleData::MODEL_COUNT);
    std::unique_ptr<Utilities::ModelBuilder> builders[SampleData::MODEL_COUNT];
    for(unsigned i = 0; i < models.size(); i++) {
        builders[i].reset(models[i]->createModel(nullptr));
        // At least 24 drawn vertices for each model.
        EXPECT_GE(builders[i]->getCurrentVertex(), 24u);
        // Every face is textured with a texture of the mission.
        ASSERT_FALSE(models[i]->getTextureReferences().empty());
        for(const auto &reference : models[i]->getTextureReferences())
            EXPECT_FALSE(reference.name.empty()) << "model " << i << " texture " << reference.resourceID;
    }
    EXPECT_EQ(builders[SampleData::STATIC_MODEL]->getNumMorphFrames(), 0u);
    EXPECT_EQ(builders[SampleData::STATIC_MODEL]->getJointCount(), 0u);
    EXPECT_EQ(builders[SampleData::MORPH_MODEL]->getNumMorphFrames(), SampleData::MORPH_FRAMES);
    EXPECT_EQ(models[SampleData::MORPH_MODEL]->getMorphNormalFrames().size(), SampleData::MORPH_FRAMES);
    EXPECT_EQ(builders[SampleData::MORPH_MODEL]->getJointCount(), 0u);
    EXPECT_EQ(builders[SampleData::BONED_MODEL]->getJointCount(), SampleData::BONES);
    EXPECT_EQ(models[SampleData::BONED_MODEL]->getBoneAnimationFrameCount(), SampleData::BONE_FRAMES);
    EXPECT_EQ(builders[SampleData::BONED_MODEL]->getNumMorphFrames(), 0u);
    // The joints move: the blade's tip is elsewhere a quarter of the way through.
    EXPECT_NE(builders[SampleData::BONED_MODEL]->getJointFrame(0, 1), builders[SampleData::BONED_MODEL]->getJointFrame(4, 1));
}

TEST_P(SampleDataTest, DefaultMissionModelsFillTheMiddleOfTheModelViewer) {
    std::unique_ptr<IFF> mission = open(SampleData::DEFAULT_MISSION);
    for(Data::Mission::ObjResource *model : Data::Mission::ObjResource::getVector(*mission)) {
        glm::vec2 low(640, 480), high(0, 0);
        // Turns of 0, about 45 and about 90 degrees, so a model must stay in bounds as it spins.
        for(float angle : {0.0f, 0.785f, 1.571f}) {
            for(const glm::vec3 &point : modelPoints(*model)) {
                low = glm::min(low, onScreen(point, angle));
                high = glm::max(high, onScreen(point, angle));
            }
        }
        // Keeps a margin of a tenth of the window on each side: 64 of 640 pixels and 48 of 480.
        EXPECT_GT(low.x, 64);
        EXPECT_GT(low.y, 48);
        EXPECT_LT(high.x, 640 - 64);
        EXPECT_LT(high.y, 480 - 48);
        // At least a third of the window high, across its middle.
        EXPECT_GT(high.y - low.y, 160);
        EXPECT_LT(low.y, 240);
        EXPECT_GT(high.y, 240);
    }
}

TEST_P(SampleDataTest, GlobalFileHoldsTheFonts) {
    std::unique_ptr<IFF> global = open(SampleData::GLOBAL);
    EXPECT_EQ(global->getType(), expectedType());
    expectFontsCoverAscii(*global);
}

TEST_P(SampleDataTest, PlainMissionHasNoGridModelsOrFonts) {
    std::unique_ptr<IFF> plain = open(SampleData::PLAIN_MISSION);
    EXPECT_EQ(plain->getType(), expectedType());
    EXPECT_EQ(Data::Mission::BMPResource::getVector(*plain).size(), 2u);
    EXPECT_TRUE(Data::Mission::PTCResource::getVector(*plain).empty());
    EXPECT_TRUE(Data::Mission::TilResource::getVector(*plain).empty());
    EXPECT_TRUE(Data::Mission::ObjResource::getVector(*plain).empty());
    EXPECT_TRUE(Data::Mission::FontResource::getVector(*plain).empty());
}

// As the viewers load: from the working directory, the mission and "global"
// at priority 0 on one platform. Every platform has its files.
TEST_P(SampleDataTest, CatalogueLoadsTheDefaultMissionAndTheGlobalFileOnEveryPlatform) {
    for(int platform : {Manager::MACINTOSH, Manager::PLAYSTATION, Manager::WINDOWS}) {
        Manager catalogue;
        catalogue.autoSetEntries(folder.path() + "Data/Platform/");
        Manager::IFFEntry entry = catalogue.getIFFEntry(SampleData::DEFAULT_MISSION);
        // Priority 0 puts the mission in the same load as the global file, so load(0) should open
        // exactly two containers.
        entry.loadPriority = 0;
        catalogue.setIFFEntry(SampleData::DEFAULT_MISSION, entry);
        catalogue.enablePlatform(platform);
        Support::OutputCapture quiet(std::cout);
        ASSERT_EQ(catalogue.load(0), 2) << "platform " << platform;
        // containers is indexed by platform; only the enabled platform's slot is checked.
        IFF *mission = catalogue.getIFFEntry(SampleData::DEFAULT_MISSION).containers[platform];
        IFF *global = catalogue.getIFFEntry(SampleData::GLOBAL).containers[platform];
        ASSERT_NE(mission, nullptr);
        ASSERT_NE(global, nullptr);
        EXPECT_EQ(Data::Mission::ObjResource::getVector(*mission).size(), SampleData::MODEL_COUNT) << "platform " << platform;
        EXPECT_EQ(Data::Mission::FontResource::getVector(*global).size(), SampleData::FONT_COUNT) << "platform " << platform;
    }
}

INSTANTIATE_TEST_SUITE_P(
    ByteOrders, SampleDataTest, testing::Values(Utilities::Buffer::LITTLE, Utilities::Buffer::BIG), Support::byteOrderName);

TEST(SampleDataWriteTest, FolderThatCannotBeMadeFails) {
    Support::ScratchFolder scratch;
    // A plain file sits where the data folder would go, so write cannot make its folders below it.
    ASSERT_TRUE(Support::saveBytes(scratch.file("file"), {1}));
    EXPECT_EQ(SampleData::write(scratch.file("file"), Utilities::Buffer::LITTLE), SampleData::WRITE_FAILED);
}

}
