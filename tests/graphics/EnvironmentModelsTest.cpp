/*
 * Loads the sample mission's two models into a Graphics::Environment and checks how setModelTypes
 * shares them among the static, morph and skeletal renderers. It also checks how attachInstanceObj
 * files instances by model type, and that the boned and morphing models draw and animate without
 * GL errors. The fixture builds a mission file in a scratch folder, opens it and takes its
 * ObjResources, so each test starts from the same two models. The first two tests use a windowless
 * scene and the last the fixture's own environment.
 */
#include "graphics/Environment.h"

#include "data/mission/IFF.h"
#include "data/mission/ObjResource.h"
#include "graphics/EnvironmentInternalData.h"
#include "graphics/ModelInstance.h"
#include "tests/graphics/GLContextFixture.h"
#include "tests/graphics/ModelFixture.h"
#include "tests/support/mission/MissionFileBuilder.h"
#include "tests/support/mission/SampleMission.h"
#include "tests/support/files/ScratchFolder.h"

#include <memory>
#include <vector>

using Data::Mission::ObjResource;
using Graphics::Environment;
using Graphics::ModelInstance;

namespace {

// The sample mission's two models, in container order: a boned pyramid of
// two bones and eight frames, then a pyramid with two morph frames.
class EnvironmentModelsTest : public Support::GLContextFixture {
protected:
    void SetUp() override {
        Support::GLContextFixture::SetUp();
        Support::MissionFileBuilder file;
        file.ctrl();
        Support::addSampleModels(file);
        ASSERT_TRUE(file.save(scratch.file("models.mission")));
        Support::openQuietly(container, scratch.file("models.mission"));
        models = ObjResource::getVector(container);
        ASSERT_EQ(models.size(), 2u);
    }

    // Internal data of the windowless scene, not of the fixture's environment; the last test reads
    // the environment's own instead.
    Graphics::EnvironmentInternalData &data() { return scene.getInternalData(); }

    Support::ScratchFolder scratch;
    Data::Mission::IFF container;
    std::vector<ObjResource *> models;
    // No window: the models are only set up, not drawn.
    Environment scene;
};

TEST_F(EnvironmentModelsTest, EveryModelGoesToTheRendererThatSuitsIt) {
    models.push_back(nullptr); // a model kept raw by the container
    {
        Support::OutputCapture quiet(std::cout);
        // Two of the three entries are models. The null one is not counted, but it still takes a
        // type slot, so every renderer is sized to three types below.
        EXPECT_EQ(scene.setModelTypes(models), 2);
    }
    // The morph and skeletal renderers are cast to StaticModelDraw so one loop can query all
    // three.
    for(auto *renderer :
        {&data().staticModelDraw, static_cast<Graphics::SDL2::GLES2::Internal::StaticModelDraw *>(&data().morphModelDraw),
            static_cast<Graphics::SDL2::GLES2::Internal::StaticModelDraw *>(&data().skeletalModelDraw)})
        EXPECT_EQ(renderer->getNumModelTypes(), 3u);

    EXPECT_TRUE(data().skeletalModelDraw.hasModel(0));
    EXPECT_TRUE(data().morphModelDraw.hasModel(1));
    EXPECT_FALSE(data().staticModelDraw.hasModel(0));
    EXPECT_FALSE(data().staticModelDraw.hasModel(1));
    // The null entry, type 2, gets no skeletal model.
    EXPECT_FALSE(data().skeletalModelDraw.hasModel(2));

    const auto *animation = data().skeletalModelDraw.getAnimation(0);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->boneCount, 2);
    EXPECT_EQ(animation->getFrameCount(), 8u);
    EXPECT_EQ(data().skeletalModelDraw.getModel(0)->getFrameCount(), 8u);
    EXPECT_EQ(data().morphModelDraw.getModel(1)->getMorphFrameCount(), 2u);
    EXPECT_EQ(data().morphModelDraw.getModel(1)->getFrameCount(), 2u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(EnvironmentModelsTest, AnInstanceIsRegisteredWithTheRendererOfItsMesh) {
    models.push_back(nullptr);
    {
        Support::OutputCapture quiet(std::cout);
        scene.setModelTypes(models);
        // A rigid mesh of the morph model's type as well: the morph renderer still wins.
        const auto rigid = Support::buildModel({Support::rectangle(0, 0, 1, 1)});
        // Gives type 1 a rigid mesh as well, so the checks below show the morph renderer is picked
        // over the static one.
        data().staticModelDraw.inputModel(rigid.get(), 1, data().textures);
    }

    ModelInstance boned, morphing, secondMorphing, meshless, past, negative;
    EXPECT_EQ(scene.attachInstanceObj(0, boned), 1);
    EXPECT_EQ(scene.attachInstanceObj(1, morphing), 1);
    EXPECT_EQ(scene.attachInstanceObj(1, secondMorphing), 1);
    // A model without a mesh is registered with the static renderer and draws nothing.
    EXPECT_EQ(scene.attachInstanceObj(2, meshless), 1);
    // Type 3 is one past the three slots and -1 is below them. Both are refused and leave the
    // instance without a place.
    EXPECT_EQ(scene.attachInstanceObj(3, past), Environment::ATTACH_TYPE_OUT_OF_RANGE);
    EXPECT_EQ(scene.attachInstanceObj(-1, negative), Environment::ATTACH_TYPE_OUT_OF_RANGE);

    EXPECT_EQ(boned.getPlace()->array, data().skeletalModelDraw.getModelArrays().at(0).get());
    EXPECT_EQ(morphing.getPlace()->array, data().morphModelDraw.getModelArrays().at(0).get());
    EXPECT_EQ(secondMorphing.getPlace()->array, morphing.getPlace()->array);
    // Instances of one type share one array and are added in attach order, so this second morphing
    // instance sits at index 1.
    EXPECT_EQ(secondMorphing.getPlace()->index, 1);
    ASSERT_EQ(data().staticModelDraw.getModelArrays().size(), 1u);
    // Only the meshless type 2 has an array in the static renderer. The rigid mesh given to type 1
    // got none, because type 1's instances went to the morph renderer.
    EXPECT_EQ(data().staticModelDraw.getModelArrays()[0]->modelType, 2u);
    EXPECT_EQ(past.getPlace(), nullptr);
    EXPECT_EQ(negative.getPlace(), nullptr);
}

TEST_F(EnvironmentModelsTest, TheSampleModelsDrawAndAnimateWithoutGLErrors) {
    Support::OutputCapture output(std::cout);
    environment->setModelTypes(models);
    ModelInstance boned, morphing;
    boned.position = glm::vec3(-0.5f, 0.0f, 0.0f);
    morphing.position = glm::vec3(0.5f, 0.0f, 0.0f);
    environment->attachInstanceObj(0, boned);
    environment->attachInstanceObj(1, morphing);
    for(int frame = 0; frame < 12; frame++) {
        // Each frame is drawn with the view scaled by 0.1, then time moves on by 0.1, so the
        // twelve frames cover 1.2 units of animation.
        Support::drawWithCamera(*environment, glm::scale(glm::mat4(1.0f), glm::vec3(0.1f)));
        environment->advanceTime(0.1f);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(output.text().find("problem"), std::string::npos) << output.text();
    auto &data = environment->getInternalData();
    // Clears every renderer's model types at the end, while the container that holds the models
    // still exists.
    for(auto *renderer :
        {&data.staticModelDraw, static_cast<Graphics::SDL2::GLES2::Internal::StaticModelDraw *>(&data.morphModelDraw),
            static_cast<Graphics::SDL2::GLES2::Internal::StaticModelDraw *>(&data.skeletalModelDraw)})
        renderer->setNumModelTypes(0);
}

}
