#include "graphics/Environment.h"

#include "data/mission/BMPResource.h"
#include "data/mission/IFF.h"
#include "data/mission/ObjResource.h"
#include "data/mission/TagID.h"
#include "graphics/ModelInstance.h"
#include "graphics/sdl2/gles2/Internal/MorphModelDraw.h"
#include "graphics/sdl2/gles2/Internal/SkeletalModelDraw.h"
#include "tests/graphics/sdl2/gles2/Internal/ModelDrawFixture.h"
#include "tests/support/mission/MissionFileBuilder.h"
#include "tests/support/mission/SampleMission.h"
#include "tests/support/files/ScratchFolder.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using Graphics::ModelInstance;
using Graphics::SDL2::GLES2::Internal::StaticModelDraw;
using Graphics::SDL2::GLES2::Internal::Texture2D;
using Support::colourAt;

namespace {

enum class ModelKind {
    RIGID,
    MORPH,
    BONED
};

struct KindCase {
    const char *name;
    ModelKind kind;

    friend void PrintTo(const KindCase &row, std::ostream *out) { *out << row.name; }
};

std::string nameOf(const testing::TestParamInfo<KindCase> &info) {
    return info.param.name;
}

const auto EVERY_KIND = testing::Values(
    KindCase{"Rigid", ModelKind::RIGID}, KindCase{"Morph", ModelKind::MORPH}, KindCase{"Boned", ModelKind::BONED});

constexpr int SHINE_SIZE = 128;

// A shine texture whose colour tells where it was sampled: red grows with
// the first coordinate, green with the second, two levels a texel.
std::unique_ptr<Texture2D> gradientShine() {
    std::vector<uint8_t> pixels;
    for(int row = 0; row < SHINE_SIZE; row++) {
        for(int column = 0; column < SHINE_SIZE; column++)
            pixels.insert(pixels.end(), {static_cast<uint8_t>(2 * column), static_cast<uint8_t>(2 * row), 0, 255});
    }
    auto texture = std::make_unique<Texture2D>();
    texture->setFilters(1);
    texture->setImage(1, GL_RGBA, SHINE_SIZE, SHINE_SIZE, pixels.data());
    return texture;
}

// The shine coordinates of a vertex: the eye ray to it reflected about its
// normal, both in eye space, turned back by ModelViewInv and scaled from
// -1 to 1 into 0 to 1; the lookup takes x and z.
glm::vec2 shineCoordinates(const glm::mat4 &modelView, const glm::vec3 &position, const glm::vec3 &normal) {
    const glm::vec3 eyePosition(modelView * glm::vec4(position, 1.0f));
    const glm::vec3 eyeNormal = glm::normalize(glm::vec3(modelView * glm::vec4(normal, 0.0f)));
    const glm::vec3 eyeReflection = glm::reflect(eyePosition, eyeNormal);
    const glm::vec3 reflection =
        glm::normalize(glm::vec3(glm::inverse(modelView) * glm::vec4(eyeReflection, 0.0f))) * 0.5f + glm::vec3(0.5f);
    return {reflection.x, reflection.z};
}

// One shiny triangle of each kind, turned away from the viewer and seen
// through a turned camera, so the reflection depends on ModelView, its
// inverse and the lookup's choice of coordinates. The triangle's middle
// shows the gradient at the mean of its corners' coordinates (the camera
// has no perspective, so the corners' values are mixed linearly), added
// to the face's own dark blue.
class ShineLookupTest : public Support::ModelDrawFixture, public testing::WithParamInterface<KindCase> {
protected:
    void SetUp() override {
        ModelDrawFixture::SetUp();
        shine = gradientShine();
        // Alpha 255: the shine is added at full weight.
        faceTexture = Support::solidTexture(0, 0, 8, 255);
        textures[3] = faceTexture.get();
    }
    void TearDown() override {
        for(auto *renderer : renderers())
            renderer->setShineTexture(nullptr);
        ModelDrawFixture::TearDown();
    }

    StaticModelDraw &rendererOf(ModelKind kind) {
        if(kind == ModelKind::MORPH)
            return data().morphModelDraw;
        if(kind == ModelKind::BONED)
            return data().skeletalModelDraw;
        return data().staticModelDraw;
    }

    std::unique_ptr<Texture2D> shine;
    std::unique_ptr<Texture2D> faceTexture;
};

TEST_P(ShineLookupTest, TheShineIsSampledWhereTheEyeRayReflects) {
    const std::vector<glm::vec3> corners = {{-3.0f, -3.0f, 0.0f}, {3.0f, -3.0f, 0.0f}, {0.0f, 3.0f, 0.0f}};
    Support::ModelSpec spec(corners, 3);
    spec.specular = 1.0f;
    // At time 0 a morph model shows its base frame and a bone its rest pose.
    if(GetParam().kind == ModelKind::MORPH)
        spec.morphedPositions = {corners};
    if(GetParam().kind == ModelKind::BONED) {
        spec.joints.assign(corners.size(), 0);
        spec.jointCount = 1;
        spec.jointFrames = 1;
    }
    const auto builder = Support::buildModel(spec);
    StaticModelDraw &renderer = rendererOf(GetParam().kind);
    renderer.setShineTexture(shine.get());
    {
        // The shaders do not read the bone weights, which the mesh reports.
        Support::OutputCapture quiet(std::cout);
        ASSERT_EQ(renderer.inputModel(builder.get(), 0, textures), StaticModelDraw::DONE);
    }
    ModelInstance instance;
    instance.rotation = glm::angleAxis(glm::radians(40.0f), glm::vec3(1.0f, 0.0f, 0.0f));
    ASSERT_EQ(environment->attachInstanceObj(0, instance), 1);

    const glm::mat4 projection = glm::scale(glm::mat4(1.0f), glm::vec3(0.1f, 0.1f, 0.02f));
    const glm::mat4 view = glm::rotate(
        glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -40.0f)), glm::radians(30.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::mat4 modelView = view * glm::mat4_cast(instance.rotation);
    glm::vec2 middle(0.0f), coordinates(0.0f);
    for(const glm::vec3 &corner : corners) {
        middle += glm::vec2(projection * modelView * glm::vec4(corner, 1.0f)) / 3.0f;
        coordinates += shineCoordinates(modelView, corner, glm::vec3(0.0f, 0.0f, 1.0f)) / 3.0f;
    }
    // About (190, 211, 8).
    const Support::Rgb expected = {static_cast<int>(std::lround(256.0f * coordinates.x - 1.0f)),
        static_cast<int>(std::lround(256.0f * coordinates.y - 1.0f)), 8};

    const Utilities::Image2D frame = Support::drawWithCamera(*environment, projection, view);
    EXPECT_PRED2(Support::closeTo, colourAt(frame, middle.x, middle.y), expected);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ShineLookupTest, EVERY_KIND, nameOf);

// A mission as the model viewer loads it: textures 1 and 2, two textures
// with id 10 and one with id 11, each of one colour, and the three sample
// pyramids (boned, morph, rigid, so model types 0, 1 and 2), whose -z sides
// are shiny and drawn with texture 2. Seen from -z, the middle of the frame
// shows that side: texture 2's grey plus the shine, which is the later
// texture 10.
class ShinyModelsTest : public Support::GLContextFixture {
protected:
    static constexpr Support::Rgb LATER_TEN_SHINE = {66, 231, 66};

    void SetUp() override {
        GLContextFixture::SetUp();
        Support::MissionFileBuilder file;
        file.ctrl();
        const std::pair<uint32_t, uint16_t> textures[] = {
            {1, colourWord(31, 31, 31)},
            // The alpha bit set: shiny faces add the shine at full weight.
            {2, colourWord(8, 8, 8) | 0x8000},
            {10, colourWord(0, 0, 20)},
            {10, colourWord(0, 20, 0)},
            {11, colourWord(20, 0, 0)},
        };
        for(const auto &[id, word] : textures)
            file.resource(Data::Mission::tagID("Cbmp"), id, uniformTexture(file, word));
        Support::addSampleModels(file);
        Support::addSampleRigidModel(file);
        ASSERT_TRUE(file.save(scratch.file("shiny.mission")));
        Support::openQuietly(container, scratch.file("shiny.mission"));

        Support::OutputCapture quiet(std::cout);
        ASSERT_EQ(environment->setupTextures(Data::Mission::BMPResource::getVector(container)), 5);
        ASSERT_EQ(environment->setModelTypes(Data::Mission::ObjResource::getVector(container)), 3);
    }
    void TearDown() override {
        auto &data = environment->getInternalData();
        for(StaticModelDraw *renderer : {&data.staticModelDraw, static_cast<StaticModelDraw *>(&data.morphModelDraw),
                static_cast<StaticModelDraw *>(&data.skeletalModelDraw)}) {
            renderer->setShineTexture(nullptr);
            renderer->setNumModelTypes(0);
        }
        for(auto &entry : data.textures)
            delete entry.second;
        data.textures.clear();
        data.hasShineTexture = false;
    }

    static uint16_t colourWord(uint16_t red, uint16_t green, uint16_t blue) {
        return static_cast<uint16_t>(red << 10 | green << 5 | blue);
    }
    // A 256 × 256 direct-colour texture of one colour word.
    static Support::Bytes uniformTexture(const Support::MissionFileBuilder &file, uint16_t word) {
        Support::ByteWriter pixels = file.payload();
        for(int pixel = 0; pixel < 256 * 256; pixel++)
            pixels.u16(word);
        return file.payload().chunk(Data::Mission::tagID("PX16"), pixels.take()).take();
    }

    // Looking at the pyramids' -z side from in front of it, without perspective.
    Utilities::Image2D drawFromTheFront() {
        const glm::mat4 projection = glm::ortho(-2.0f, 2.0f, -2.0f, 2.0f, 0.1f, 20.0f);
        const glm::mat4 view =
            glm::lookAt(glm::vec3(0.0f, 0.5f, -5.0f), glm::vec3(0.0f, 0.5f, 0.0f), glm::vec3(0.0f, 1.0f, 0.0f));
        return Support::drawWithCamera(*environment, projection, view);
    }

    Support::ScratchFolder scratch;
    Data::Mission::IFF container;
};

// Each model is drawn alone in a frame that starts with nothing bound on
// unit 1, so only its own renderer can have bound the shine. A renderer that
// once had instances binds its shine in every later frame, and the passes
// run static, morph, skeletal: so the models are tried in the opposite
// order, and those tried before are drawn only by passes after the one
// under test.
TEST_F(ShinyModelsTest, EveryRendererShowsTheShineOfTheLaterTextureTen) {
    const std::pair<const char *, int> models[] = {{"boned", 0}, {"morph", 1}, {"rigid", 2}};
    for(const auto &[name, modelType] : models) {
        ModelInstance instance;
        ASSERT_EQ(environment->attachInstanceObj(modelType, instance), 1) << name;
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);

        const Utilities::Image2D frame = drawFromTheFront();
        for(const glm::vec2 &point : {glm::vec2(0.0f, 0.0f), glm::vec2(-0.2f, -0.15f), glm::vec2(0.2f, -0.15f)})
            EXPECT_PRED2(Support::closeTo, colourAt(frame, point.x, point.y), LATER_TEN_SHINE) << name;
        EXPECT_PRED2(Support::closeTo, colourAt(frame, 0.0f, 0.75f), Support::BLACK) << name;
    }
}

}
