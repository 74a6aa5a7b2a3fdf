/*
 * Tests the graphics back end: which identifiers it offers, how it behaves without a window, how
 * setupTextures files textures and picks the shine, and how frames and cameras are drawn. Texture
 * payloads are built as banded direct-colour bytes, decoded into resources that the fixture's
 * textures vector owns, and handed to setupTextures as raw pointers. sampleUnit then draws a quad
 * sampling one texture unit with the fixture's shader program and reads back five pixels, which
 * are compared against the colour the decoded resource itself reports. Most tests share the
 * suite-wide environment and window of GLContextFixture; the scene tests also load a saved sample
 * mission.
 */
#include "graphics/Environment.h"

#include "data/mission/BMPResource.h"
#include "data/mission/IFF.h"
#include "data/mission/ObjResource.h"
#include "data/mission/PTCResource.h"
#include "data/mission/TilResource.h"
#include "graphics/Camera.h"
#include "graphics/EnvironmentInternalData.h"
#include "graphics/ModelInstance.h"
#include "graphics/Text2DBuffer.h"
#include "graphics/Window.h"
#include "graphics/sdl2/gles2/Internal/Program.h"
#include "graphics/sdl2/gles2/Internal/Shader.h"
#include "tests/graphics/FontFixture.h"
#include "tests/graphics/GLContextFixture.h"
#include "tests/graphics/OverlayCamera.h"
#include "tests/graphics/TestShaders.h"
#include "tests/graphics/TexturedQuad.h"
#include "tests/graphics/WindowlessDraw.h"
#include "tests/support/mission/ByteWriter.h"
#include "tests/support/mission/MissionFileBuilder.h"
#include "tests/support/mission/SampleMission.h"
#include "tests/support/files/ScratchFolder.h"
#include "data/mission/TagID.h"

#include <glm/gtc/matrix_transform.hpp>

#include <array>
#include <memory>
#include <vector>

using Data::Mission::BMPResource;
using Graphics::Environment;
using Graphics::ModelInstance;
using Support::Bytes;
using Support::ByteWriter;
using Utilities::Buffer;
using namespace Graphics::SDL2::GLES2::Internal;

namespace {

using Rgb = std::array<int, 3>;

// The identifier list has one entry, so both an unknown name and the empty string make alloc
// return null; the window and text buffer are then allocated against the newly allocated
// environment, not the fixture's.
TEST(EnvironmentBackEnd, OffersOnlyOpenGLES2) {
    EXPECT_EQ(Environment::getAvailableIdentifiers(), std::vector<std::string>{"OpenGL ES 2"});
    EXPECT_EQ(Environment::alloc("OpenGL ES 3"), nullptr);
    EXPECT_EQ(Environment::alloc(""), nullptr);

    std::unique_ptr<Environment> environment(Environment::alloc("OpenGL ES 2"));
    ASSERT_NE(environment, nullptr);
    EXPECT_EQ(environment->getEnvironmentIdentifier(), "OpenGL ES 2");
    std::unique_ptr<Graphics::Window> window(Graphics::Window::alloc(*environment));
    EXPECT_NE(window, nullptr);
    std::unique_ptr<Graphics::Text2DBuffer> text(Graphics::Text2DBuffer::alloc(*environment));
    EXPECT_NE(text, nullptr);
}

// A default-constructed Environment has no window: drawAndReadFrame gives a 0 by 0 image, there
// are no terrain sections, and setTilBlink reports BLINK_NO_WORLD rather than touching a map.
TEST(EnvironmentBackEnd, NothingIsDrawnWithoutAWindow) {
    Environment environment;
    environment.drawFrame();
    Utilities::Image2D frame = environment.drawAndReadFrame();
    EXPECT_EQ(frame.getWidth(), 0);
    EXPECT_EQ(frame.getHeight(), 0);
    EXPECT_EQ(environment.getTilAmount(), 0u);
    EXPECT_EQ(environment.setTilBlink(0, 1.0f), Environment::BLINK_NO_WORLD);
}

// A 256 x 256 direct-colour texture ("PX16"): rows above the shine block in
// one colour word, the block's rows 124 to 251 in another, the rows below it
// in a third, so a block cut from the wrong rows shows.
Bytes bandedTexture(uint16_t above, uint16_t block, uint16_t below) {
    ByteWriter pixels(Buffer::LITTLE);
    for(unsigned y = 0; y < 256; y++) {
        // Rows 0 to 123 get above, rows 124 to 251 (128 rows, the shine block) get block, rows 252
        // to 255 get below.
        const uint16_t word = y < 124 ? above : (y < 252 ? block : below);
        for(unsigned x = 0; x < 256; x++)
            pixels.u16(word);
    }
    // The pixels go into one PX16 chunk, little-endian to match the endian decodeTexture parses
    // with.
    return ByteWriter(Buffer::LITTLE).chunk(Data::Mission::tagID("PX16"), pixels.take()).take();
}

// Wraps the payload bytes in a buffer and parses them as a little-endian texture record; the
// resource id is set before parsing, so duplicate ids can be built on purpose.
std::unique_ptr<BMPResource> decodeTexture(uint32_t id, const Bytes &payload) {
    auto texture = std::make_unique<BMPResource>();
    texture->setResourceID(id);
    Buffer buffer(payload.data(), payload.size());
    texture->setMemory(nullptr, &buffer);
    Data::Mission::Resource::ParseSettings settings;
    settings.endian = Buffer::LITTLE;
    texture->parse(settings);
    return texture;
}

// Rounds each 0 to 1 channel to 0 to 255 by adding 0.5 before truncating, so 0.5 becomes 128.
Rgb toRgb(const Utilities::PixelFormatColor::GenericColor &color) {
    return {static_cast<int>(color.red * 255.0f + 0.5f), static_cast<int>(color.green * 255.0f + 0.5f),
        static_cast<int>(color.blue * 255.0f + 0.5f)};
}

// Links the quad shader program once per test; SetUp asserts on the link, so a broken shader fails
// each test with the program's log.
class EnvironmentTexturesTest : public Support::GLContextFixture {
protected:
    void SetUp() override {
        Support::GLContextFixture::SetUp();
        vertex.setShader(GL_VERTEX_SHADER, Support::QUAD_VERTEX_SHADER);
        fragment.setShader(GL_FRAGMENT_SHADER, Support::QUAD_FRAGMENT_SHADER);
        ASSERT_TRUE(program.link(vertex, fragment)) << program.getInfoLog();
    }

    // Texture id k: above-block colour k, block colour 100 + k, below-block 200 + k.
    void addTextures(std::initializer_list<uint32_t> ids) {
        // Every id gets three distinct bands, so a shine or texture cut from the wrong rows or the
        // wrong id shows up as the wrong colour.
        for(uint32_t id : ids)
            textures.push_back(decodeTexture(id, bandedTexture(word(id), word(100 + id), word(200 + id))));
    }
    static uint16_t word(uint32_t seed) {
        // Packs seed * 7, seed * 13 and seed * 3, each mod 32, into bits 0-4, 5-9 and 10-14; for
        // seed 10 that is 6 | 2 << 5 | 30 << 10 = 30790.
        return static_cast<uint16_t>((seed * 7) % 32 | ((seed * 13) % 32) << 5 | ((seed * 3) % 32) << 10);
    }
    std::vector<BMPResource *> list() const {
        std::vector<BMPResource *> pointers;
        for(const auto &texture : textures)
            pointers.push_back(texture.get());
        return pointers;
    }
    // The colour of a texture resource's decoded image at (0, y).
    Rgb colourOf(uint32_t id, unsigned short y) const {
        // Searches from the back, so with two resources of one id the later one answers, matching
        // the rule that the later of two wins; -1 channels mean no decoded image has that id.
        for(auto it = textures.rbegin(); it != textures.rend(); ++it) {
            if((*it)->getResourceID() == id && (*it)->getImage() != nullptr)
                return toRgb((*it)->getImage()->readPixel(0, y));
        }
        return {-1, -1, -1};
    }

    // Fills the window with the texture bound on unit; returns the colours
    // at the corners and the middle.
    std::vector<Rgb> sampleUnit(GLuint unit) {
        Support::drawTexturedQuad(program, static_cast<GLint>(unit), SIZE);

        std::vector<Rgb> colours;
        // The four corners and the middle, in that order; index 4 is the middle texel read by the
        // duplicate-id test.
        for(auto point : {std::array<int, 2>{0, 0}, {SIZE - 1, 0}, {0, SIZE - 1}, {SIZE - 1, SIZE - 1}, {32, 32}}) {
            std::array<unsigned char, 4> pixel{};
            glReadPixels(point[0], point[1], 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
            colours.push_back({pixel[0], pixel[1], pixel[2]});
        }
        return colours;
    }

    static void expectAll(const std::vector<Rgb> &colours, const Rgb &expected) {
        for(const Rgb &colour : colours) {
            // A tolerance of 2 absorbs rounding between the 5-bit colour words and 8-bit reads.
            for(int channel = 0; channel < 3; channel++)
                EXPECT_NEAR(colour[channel], expected[channel], 2) << "channel " << channel;
        }
    }

    Shader vertex, fragment;
    Program program;
    std::vector<std::unique_ptr<BMPResource>> textures;
};

// Twelve textures give twelve entries, and the shine is expected to be texture 10's block, whose
// first row is 124.
TEST_F(EnvironmentTexturesTest, ShineComesFromTheBlockOfTextureTen) {
    addTextures({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    Environment scene;
    EXPECT_EQ(scene.setupTextures(list()), 12);
    EXPECT_EQ(scene.getInternalData().textures.size(), 12u);
    ASSERT_TRUE(scene.getInternalData().hasShineTexture);
    expectAll(sampleUnit(1), colourOf(10, 124));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// With no id 10 the expected shine is the block of texture 5, the last one in the list.
TEST_F(EnvironmentTexturesTest, ShineComesFromTheLastTextureWithoutTen) {
    addTextures({3, 1, 12, 5});
    Environment scene;
    scene.setupTextures(list());
    expectAll(sampleUnit(1), colourOf(5, 124));
}

// Three resources reach setupTextures but only two ids, so the second texture 4 replaces the
// first.
TEST_F(EnvironmentTexturesTest, TexturesAreFiledByIdAndTheLaterOfTwoWins) {
    addTextures({4, 7});
    textures.push_back(decodeTexture(4, bandedTexture(word(50), word(150), word(250))));
    Environment scene;
    EXPECT_EQ(scene.setupTextures(list()), 3);
    ASSERT_EQ(scene.getInternalData().textures.size(), 2u);

    // The middle of the window samples texel row 128, inside the block.
    Texture2D *texture = scene.getInternalData().textures.at(4);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture->getID());
    const std::vector<Rgb> colours = sampleUnit(0);
    for(int channel = 0; channel < 3; channel++) {
        // colourOf finds the later texture 4, so the middle of the quad must show its block
        // colour.
        EXPECT_NEAR(colours[4][channel], colourOf(4, 128)[channel], 2);
        // Checks the two textures 4 differ at row 128, without which the comparison above could
        // not tell them apart.
        EXPECT_NE(colourOf(4, 128), toRgb(textures.front()->getImage()->readPixel(0, 128)));
    }
}

TEST_F(EnvironmentTexturesTest, RawAndImagelessTexturesAreSkippedAndNeverShine) {
    addTextures({2, 10});
    // A texture record without a colour image, with the shine's own id, last in the list.
    textures.push_back(decodeTexture(10, ByteWriter(Buffer::LITTLE).chunk(Data::Mission::tagID("LkUp"), Bytes(1024, 7)).take()));
    // The LkUp chunk decodes to a record without a colour image; it must not count and must not
    // displace the earlier texture 10 as shine.
    ASSERT_EQ(textures.back()->getImage(), nullptr);
    std::vector<BMPResource *> withNull = list();
    withNull.insert(withNull.begin(), nullptr);
    withNull.push_back(nullptr);

    Environment scene;
    // The leading and trailing nulls and the imageless record are all skipped, leaving textures 2
    // and 10.
    EXPECT_EQ(scene.setupTextures(withNull), 2);
    EXPECT_EQ(scene.getInternalData().textures.size(), 2u);
    expectAll(sampleUnit(1), colourOf(10, 124));
}

// Both an empty list and a list holding only null leave no texture filed and no shine.
TEST_F(EnvironmentTexturesTest, AnEmptyListMakesNoShine) {
    Environment scene;
    EXPECT_EQ(scene.setupTextures({}), 0);
    EXPECT_FALSE(scene.getInternalData().hasShineTexture);
    EXPECT_EQ(scene.setupTextures({nullptr}), 0);
    EXPECT_FALSE(scene.getInternalData().hasShineTexture);
}

// The fixture's window with one camera: a frame is the clear colour, read
// the right way up and of the window's size.
TEST_F(EnvironmentTexturesTest, AFrameWithACameraIsClearedToBlack) {
    auto *camera = new Graphics::Camera();
    camera->setViewport(0, 0, SIZE, SIZE);
    Graphics::Window *window = environment->getWindow();
    ASSERT_EQ(window->attachCamera(*camera), Graphics::Window::DONE);
    // The framebuffer is cleared to white first, so black pixels prove that drawAndReadFrame
    // clears itself.
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    Utilities::Image2D frame = environment->drawAndReadFrame();
    // The camera is removed before any assertion, so a failing check cannot leave it attached to
    // the shared window for later tests.
    window->removeCamera(camera);

    ASSERT_EQ(frame.getWidth(), SIZE);
    ASSERT_EQ(frame.getHeight(), SIZE);
    for(auto point : {std::array<int, 2>{0, 0}, {SIZE - 1, SIZE - 1}, {10, 50}})
        EXPECT_EQ(toRgb(frame.readPixel(point[0], point[1])), (Rgb{0, 0, 0}));
}

// Two cameras on the two halves of the window, each with a line of blocks
// in its own colour: each half shows its own camera's pass, the second drawn
// without a new clear.
TEST_F(EnvironmentTexturesTest, TwoCamerasDrawTheirOwnHalves) {
    // Blocks 4 wide and 64 high with an advance of 5, so each line is a row of blocks separated by
    // one-pixel gaps.
    auto font = Support::makeBlockFont(4, 64, 0);
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(Graphics::Text2DBuffer::loadFonts(*environment, {font.get()}), 1);
    std::unique_ptr<Graphics::Text2DBuffer> left(Graphics::Text2DBuffer::alloc(*environment));
    std::unique_ptr<Graphics::Text2DBuffer> right(Graphics::Text2DBuffer::alloc(*environment));

    Graphics::Window *window = environment->getWindow();
    std::vector<Graphics::Camera *> cameras;
    for(int half = 0; half < 2; half++) {
        auto *camera = new Graphics::Camera();
        camera->setViewport(half * SIZE / 2, 0, SIZE / 2, SIZE);
        // Each projection maps 32 by 64 units onto its 32 by 64 pixel viewport, so one unit is one
        // pixel.
        camera->setProjection2D(glm::ortho(0.0f, SIZE / 2.0f, -static_cast<float>(SIZE), 0.0f));
        Graphics::Text2DBuffer &text = half == 0 ? *left : *right;
        camera->attachText2DBuffer(text);
        text.setFont(0);
        text.setPosition(glm::vec2(0.0f, 0.0f));
        text.setColor(half == 0 ? glm::vec4(1.0f, 0.0f, 0.0f, 1.0f) : glm::vec4(0.0f, 1.0f, 0.0f, 1.0f));
        text.print("0123456789");
        window->attachCamera(*camera);
        cameras.push_back(camera);
    }
    Utilities::Image2D frame = environment->drawAndReadFrame();
    for(Graphics::Camera *camera : cameras)
        window->removeCamera(camera);
    // Loading an empty font list removes the block font from the shared environment.
    Graphics::Text2DBuffer::loadFonts(*environment, {});

    // x = 1 lies in the first block of each half, and x = SIZE / 2 + 4 is column 4 of the right
    // half, the gap after its first block.
    for(unsigned short y : {2, 32, 61}) {
        EXPECT_TRUE(Support::near(Support::pixelAt(frame, 1, y), {255, 0, 0})) << y;
        EXPECT_TRUE(Support::near(Support::pixelAt(frame, SIZE / 2 + 1, y), {0, 255, 0})) << y;
        // The gap after the first block of each line stays cleared.
        EXPECT_TRUE(Support::near(Support::pixelAt(frame, SIZE / 2 + 4, y), {0, 0, 0})) << y;
    }
}

// The sample mission's two models and its map (one terrain section in three
// cells of a 2 x 2 grid), all drawn with textures 1 and 2.
class EnvironmentSceneTest : public EnvironmentTexturesTest {
protected:
    // Builds and saves the mission, then reopens it; the size checks make every test stop early if
    // the sample content changes.
    void SetUp() override {
        EnvironmentTexturesTest::SetUp();
        Support::MissionFileBuilder file;
        file.ctrl();
        Support::addSampleModels(file);
        Support::addSampleTerrainSection(file);
        Support::addSampleMapTileGrid(file);
        ASSERT_TRUE(file.save(scratch.file("scene.mission")));
        Support::openQuietly(container, scratch.file("scene.mission"));
        models = Data::Mission::ObjResource::getVector(container);
        sections = Data::Mission::TilResource::getVector(container);
        ASSERT_EQ(models.size(), 2u);
        ASSERT_EQ(sections.size(), 1u);
        ASSERT_EQ(Data::Mission::PTCResource::getVector(container).size(), 1u);
    }

    // Textures 1 and 2, each of one colour word throughout.
    std::vector<BMPResource *> solidTextures(uint16_t first, uint16_t second) {
        // Each call appends two new resources, which the fixture keeps alive, and returns pointers
        // to just these two.
        textures.push_back(decodeTexture(1, bandedTexture(first, first, first)));
        textures.push_back(decodeTexture(2, bandedTexture(second, second, second)));
        return {textures[textures.size() - 2].get(), textures.back().get()};
    }

    // The models, one instance each side of the origin, and the map.
    void setUpModelsAndMap(Environment &scene, ModelInstance (&instances)[2]) {
        // Output printed while models and the map are set up is captured so it stays out of the
        // test log.
        Support::OutputCapture quiet(std::cout);
        ASSERT_EQ(scene.setModelTypes(models), 2);
        ASSERT_EQ(scene.setMap(*Data::Mission::PTCResource::getVector(container).front(), sections), 1);
        for(int type = 0; type < 2; type++) {
            // Type 0 sits at x = -0.5 and type 1 at x = 0.5, so the two models land in different
            // parts of the frame.
            instances[type].position = glm::vec3(type == 0 ? -0.5f : 0.5f, 0.0f, 0.0f);
            ASSERT_EQ(scene.attachInstanceObj(type, instances[type]), 1);
        }
    }

    Support::ScratchFolder scratch;
    Data::Mission::IFF container;
    std::vector<Data::Mission::ObjResource *> models;
    std::vector<Data::Mission::TilResource *> sections;
};

// Meshes made before a second upload draw the textures now filed under
// their ids: the frame is the one of a scene given those textures from the start.
TEST_F(EnvironmentSceneTest, MeshesDrawTheTexturesOfALaterUpload) {
    constexpr uint16_t RED = 0x001F, GREEN = 0x03E0, BLUE = 0x7C00, YELLOW = 0x03FF;
    Environment reuploaded, direct;
    ModelInstance reuploadedInstances[2], directInstances[2];
    // The reuploaded scene builds its meshes while textures 1 and 2 hold the first colours, then
    // gets new ones; direct gets only the new ones before its meshes exist.
    reuploaded.setupTextures(solidTextures(RED, GREEN));
    setUpModelsAndMap(reuploaded, reuploadedInstances);
    EXPECT_EQ(reuploaded.setupTextures(solidTextures(BLUE, YELLOW)), 2);
    // The second upload replaces the entries under ids 1 and 2 rather than adding more.
    EXPECT_EQ(reuploaded.getInternalData().textures.size(), 2u);
    direct.setupTextures(solidTextures(BLUE, YELLOW));
    setUpModelsAndMap(direct, directInstances);

    const struct {
        const char *name;
        glm::mat4 projection;
        glm::mat4 view;
    } views[] = {
        {"models", glm::scale(glm::mat4(1.0f), glm::vec3(0.5f)), glm::mat4(1.0f)},
        {"map from above", glm::ortho(-20.0f, 20.0f, -20.0f, 20.0f, 1.0f, 400.0f),
            glm::lookAt(glm::vec3(0.0f, 200.0f, 0.0f), glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 1.0f))},
    };
    for(const auto &view : views) {
        const Utilities::Image2D expected = Support::drawWithoutWindow(direct, SIZE, view.projection, view.view);
        const Utilities::Image2D found = Support::drawWithoutWindow(reuploaded, SIZE, view.projection, view.view);
        int lit = 0, differing = 0;
        for(unsigned short y = 0; y < SIZE; y++) {
            for(unsigned short x = 0; x < SIZE; x++) {
                const Rgb shown = Support::pixelAt(expected, x, y);
                lit += shown != Rgb{0, 0, 0} ? 1 : 0;
                differing += Support::near(Support::pixelAt(found, x, y), shown, 2) ? 0 : 1;
            }
        }
        // At least 64 * 64 / 16 = 256 lit pixels are required, so two empty frames cannot pass as
        // equal.
        EXPECT_GT(lit, SIZE * SIZE / 16) << view.name;
        // Every pixel must match within 2 per channel, so any part still drawn with the first
        // upload's colours fails.
        EXPECT_EQ(differing, 0) << view.name;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}
