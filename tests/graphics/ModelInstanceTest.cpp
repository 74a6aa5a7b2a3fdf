/*
 * Checks how StaticModelDraw keeps ModelInstance objects in per-type arrays, with no GL needed.
 * attachInstance puts an instance in the array of its type, creating arrays on demand in type
 * order, and records that array and the index in the instance's place. Destroying an instance
 * moves the last live entry into its slot and lowers the live count, leaving a stale tail until
 * prune removes it. Destroying the renderer clears each place.
 */
#include "graphics/ModelInstance.h"

#include "graphics/sdl2/gles2/Internal/StaticModelDraw.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using Graphics::ModelInstance;
using Graphics::SDL2::GLES2::Internal::StaticModelDraw;

namespace {

// The registry needs no GL: a renderer whose tables are sized but hold no
// meshes registers instances all the same.
class ModelInstanceRegistryTest : public testing::Test {
protected:
    // Four types make 0 to 3 valid; a type of 4 or more is refused with TYPE_OUT_OF_RANGE.
    void SetUp() override { renderer.setNumModelTypes(4); }

    // The index is a position in the renderer's list of arrays, not a model type: arrays exist
    // only for types that got an instance, so type 2 can sit at index 1.
    const StaticModelDraw::ModelArray &arrayAt(std::size_t index) const { return *renderer.getModelArrays().at(index); }

    StaticModelDraw renderer;
};

TEST_F(ModelInstanceRegistryTest, InstancesJoinTheArrayOfTheirTypeAndArraysStaySortedByType) {
    ModelInstance first, second, third;
    EXPECT_EQ(renderer.attachInstance(2, first), StaticModelDraw::DONE);
    EXPECT_EQ(renderer.attachInstance(0, second), StaticModelDraw::DONE);
    EXPECT_EQ(renderer.attachInstance(2, third), StaticModelDraw::DONE);

    // Only types 0 and 2 got instances, so two arrays exist, ordered by type even though type 2
    // was attached first.
    ASSERT_EQ(renderer.getModelArrays().size(), 2u);
    EXPECT_EQ(arrayAt(0).modelType, 0u);
    EXPECT_EQ(arrayAt(1).modelType, 2u);
    EXPECT_EQ(arrayAt(1).liveCount, 2u);
    EXPECT_EQ(arrayAt(1).instances, (std::vector<ModelInstance *>{&first, &third}));
    ASSERT_NE(third.getPlace(), nullptr);
    EXPECT_EQ(third.getPlace()->array, &arrayAt(1));
    EXPECT_EQ(third.getPlace()->index, 1);
    EXPECT_EQ(second.getPlace()->array, &arrayAt(0));
    EXPECT_EQ(second.getPlace()->index, 0);
}

TEST_F(ModelInstanceRegistryTest, ATypePastTheTableLeavesTheInstanceUnregistered) {
    ModelInstance instance;
    EXPECT_EQ(renderer.attachInstance(4, instance), StaticModelDraw::TYPE_OUT_OF_RANGE);
    EXPECT_EQ(instance.getPlace(), nullptr);
    EXPECT_TRUE(renderer.getModelArrays().empty());
}

TEST_F(ModelInstanceRegistryTest, DeletingMovesTheLastLiveInstanceIntoItsSlotUntilPruned) {
    auto first = std::make_unique<ModelInstance>();
    ModelInstance second, third;
    renderer.attachInstance(1, *first);
    renderer.attachInstance(1, second);
    renderer.attachInstance(1, third);

    // Destroying the instance unregisters it: third, the last live one, moves into slot 0, while
    // the vector keeps its third slot until prune drops it.
    first.reset();
    const StaticModelDraw::ModelArray &array = arrayAt(0);
    EXPECT_EQ(array.liveCount, 2u);
    ASSERT_EQ(array.instances.size(), 3u);
    EXPECT_EQ(array.instances[0], &third);
    EXPECT_EQ(third.getPlace()->index, 0);
    EXPECT_EQ(second.getPlace()->index, 1);

    renderer.prune();
    EXPECT_EQ(array.instances, (std::vector<ModelInstance *>{&third, &second}));
}

TEST_F(ModelInstanceRegistryTest, DeletingTheLastOfAnArrayLeavesItEmpty) {
    auto only = std::make_unique<ModelInstance>();
    renderer.attachInstance(3, *only);
    only.reset();
    EXPECT_EQ(arrayAt(0).liveCount, 0u);
    renderer.prune();
    EXPECT_TRUE(arrayAt(0).instances.empty());
}

TEST_F(ModelInstanceRegistryTest, AnInstanceAttachedAfterADeletionTakesTheFreedSlot) {
    auto gone = std::make_unique<ModelInstance>();
    ModelInstance kept, added;
    renderer.attachInstance(0, kept);
    renderer.attachInstance(0, *gone);
    // gone held slot 1, so its deletion leaves a live count of 1 and a stale slot at index 1.
    gone.reset();
    // Not pruned: the stale slot is taken, so the live instances stay first.
    renderer.attachInstance(0, added);
    EXPECT_EQ(arrayAt(0).liveCount, 2u);
    EXPECT_EQ(arrayAt(0).instances, (std::vector<ModelInstance *>{&kept, &added}));
    EXPECT_EQ(added.getPlace()->index, 1);
}

TEST_F(ModelInstanceRegistryTest, DeletingAnUnregisteredInstanceChangesNothing) {
    ModelInstance registered;
    renderer.attachInstance(0, registered);
    {
        ModelInstance refused;
        EXPECT_EQ(renderer.attachInstance(9, refused), StaticModelDraw::TYPE_OUT_OF_RANGE);
    }
    { ModelInstance never; }
    // Neither the refused instance nor the one never attached touched the array when destroyed.
    EXPECT_EQ(arrayAt(0).liveCount, 1u);
    EXPECT_EQ(arrayAt(0).instances, std::vector<ModelInstance *>{&registered});
}

TEST_F(ModelInstanceRegistryTest, AnInstanceAttachedAgainMovesToItsNewArray) {
    ModelInstance instance;
    renderer.attachInstance(0, instance);
    renderer.attachInstance(2, instance);
    // Reattaching leaves the old array, whose live count drops to 0, and joins a new array for
    // type 2 at index 1.
    EXPECT_EQ(arrayAt(0).liveCount, 0u);
    EXPECT_EQ(arrayAt(1).liveCount, 1u);
    EXPECT_EQ(instance.getPlace()->array, &arrayAt(1));
}

TEST(ModelInstanceTest, AnInstanceThatOutlivesItsRendererIsUnregistered) {
    auto instance = std::make_unique<ModelInstance>();
    {
        StaticModelDraw renderer;
        renderer.setNumModelTypes(1);
        renderer.attachInstance(0, *instance);
    }
    // The renderer's destructor cleared the place, so deleting the instance afterwards does not
    // reach the destroyed renderer's arrays.
    EXPECT_EQ(instance->getPlace(), nullptr);
    instance.reset();
}

TEST(ModelInstanceTest, ANewInstanceStandsAtTheOriginUnturnedAtTimeZero) {
    const ModelInstance instance;
    EXPECT_EQ(instance.position, glm::vec3(0.0f));
    EXPECT_EQ(instance.rotation.x, 0.0f);
    EXPECT_EQ(instance.rotation.w, 0.0f);
    // With x and w at 0 the matrix is the identity only if y and z are 0 as well, so the rotation
    // is an all-zero quaternion that turns nothing.
    EXPECT_EQ(glm::mat4_cast(instance.rotation), glm::mat4(1.0f));
    EXPECT_EQ(instance.time, 0.0f);
    EXPECT_EQ(instance.getPlace(), nullptr);
}

}
