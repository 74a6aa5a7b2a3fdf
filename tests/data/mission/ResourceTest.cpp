/*
 * Tests the shared Resource behaviour through UnkResource: file naming, copy construction,
 * setMemory, duplicate, header reading and ordering. Each test sets buffers with setMemory and
 * then checks what the resource still holds after the caller's buffers or the original resource
 * are gone. The order test runs a table of pairs through operator< in both directions. This pins a
 * strict order of tag first, then whether data is present, then data size, then the bytes.
 */
#include "data/mission/Resource.h"
#include "data/mission/TagID.h"
#include "data/mission/UnkResource.h"

#include <gtest/gtest.h>

#include <memory>

using Data::Mission::Resource;
using Data::Mission::tagID;
using Data::Mission::UnkResource;
using Utilities::Buffer;

namespace {

// Gives the resource its data from a local Buffer that dies on return, so the resource must keep
// its own copy of the bytes.
std::unique_ptr<Resource> withData(uint32_t tag, const std::vector<uint8_t> &bytes) {
    auto resource = std::make_unique<UnkResource>(tag, "unk");
    Buffer data(bytes.data(), bytes.size());
    resource->setMemory(nullptr, &data);
    return resource;
}

TEST(ResourceTest, FullNameIsExtensionUnderscoreIndex) {
    EXPECT_EQ(UnkResource(tagID("Cctr"), "ctr").getFullName(0), "ctr_0");
    EXPECT_EQ(UnkResource(tagID("ABCD"), "unk").getFullName(12), "unk_12");
}

TEST(ResourceTest, CopyHasTheNumbersAndItsOwnBuffers) {
    auto original = std::make_unique<UnkResource>(tagID("Cshd"), "shd");
    const uint8_t bytes[] = {1, 2, 3};
    Buffer header(bytes, 2), data(bytes, 3);
    original->setMemory(&header, &data);
    original->setResourceID(42);
    original->setIndex(3);
    original->setIndexWithinTag(1);
    original->setOffset(96);

    // The copy constructor copies the buffers themselves, so the copy's data still reads after the
    // original is destroyed.
    UnkResource copy(*original);
    EXPECT_NE(copy.getData(), original->getData());
    EXPECT_NE(copy.getHeader(), original->getHeader());
    original.reset();
    EXPECT_EQ(copy.getResourceID(), 42u);
    EXPECT_EQ(copy.getIndex(), 3);
    EXPECT_EQ(copy.getIndexWithinTag(), 1);
    EXPECT_EQ(copy.getOffset(), 96u);
    EXPECT_EQ(copy.getData()->getVector(), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(copy.getHeader()->getVector(), (std::vector<uint8_t>{1, 2}));
}

TEST(ResourceTest, SetMemoryCopiesAndNullClears) {
    UnkResource resource(tagID("Cshd"), "shd");
    const uint8_t bytes[] = {9, 8};
    Buffer header(bytes, 1), data(bytes, 2);
    resource.setMemory(&header, &data);
    ASSERT_NE(resource.getHeader(), nullptr);
    // setMemory stores its own copy, not the pointer it was given.
    EXPECT_NE(resource.getData(), &data);

    // A null header removes the header set before.
    resource.setMemory(nullptr, &data);
    EXPECT_EQ(resource.getHeader(), nullptr);
    EXPECT_EQ(resource.getData()->getVector(), data.getVector());

    // Handing a resource its own buffer keeps it in place.
    const Buffer *own = resource.getData();
    resource.setMemory(nullptr, own);
    EXPECT_EQ(resource.getData(), own);
}

TEST(ResourceTest, GenericDuplicateKeepsTagAndExtensionOnly) {
    UnkResource sounds(tagID("Csfx"), "sfx");
    const uint8_t bytes[] = {1};
    Buffer data(bytes, 1);
    sounds.setMemory(&data, &data);
    sounds.setIndex(4);
    // duplicate of a generic resource copies no data, no header and no indexes.
    std::unique_ptr<Resource> copy(sounds.duplicate());
    EXPECT_EQ(copy->getResourceTagID(), tagID("Csfx"));
    EXPECT_EQ(copy->getFileExtension(), "sfx");
    EXPECT_EQ(copy->getData(), nullptr);
    EXPECT_EQ(copy->getHeader(), nullptr);
    // -1 marks an index that was never set.
    EXPECT_EQ(copy->getIndex(), -1);
    EXPECT_EQ(copy->getIndexWithinTag(), -1);
    EXPECT_FALSE(copy->parse(Resource::ParseSettings()));
    // With no data, write returns -1.
    EXPECT_EQ(copy->write("unused", {}), -1);
}

TEST(ResourceTest, ProcessHeaderNeedsTwentyTwoBytes) {
    UnkResource resource(tagID("Cshd"), "shd");
    // The header needs 22 bytes; 21 bytes or no header at all throws.
    std::vector<uint8_t> bytes(22, 0);
    Buffer header(bytes.data(), bytes.size());
    resource.setMemory(&header, nullptr);
    EXPECT_NO_THROW(resource.processHeader(Resource::ParseSettings()));
    Buffer shorter(bytes.data(), 21);
    resource.setMemory(&shorter, nullptr);
    EXPECT_THROW(resource.processHeader(Resource::ParseSettings()), Buffer::BufferOutOfBounds);
    resource.setMemory(nullptr, nullptr);
    EXPECT_THROW(resource.processHeader(Resource::ParseSettings()), Buffer::BufferOutOfBounds);
}

// Two resources to order: left may have no data at all, while right always has data. leftLess and
// rightLess are the expected results of left < right and right < left.
struct OrderCase {
    const char *name;
    uint32_t leftTag;
    std::vector<uint8_t> left;
    bool leftHasData;
    uint32_t rightTag;
    std::vector<uint8_t> right;
    bool leftLess;
    bool rightLess;
};

void PrintTo(const OrderCase &c, std::ostream *out) {
    *out << c.name;
}

class ResourceOrderTest : public testing::TestWithParam<OrderCase> {};

TEST_P(ResourceOrderTest, TagThenDataPresenceSizeAndBytes) {
    const OrderCase &c = GetParam();
    std::unique_ptr<Resource> left =
        c.leftHasData ? withData(c.leftTag, c.left) : std::make_unique<UnkResource>(c.leftTag, "unk");
    std::unique_ptr<Resource> right = withData(c.rightTag, c.right);
    // Both directions are checked, so equal resources must compare false each way.
    EXPECT_EQ(*left < *right, c.leftLess);
    EXPECT_EQ(*right < *left, c.rightLess);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResourceOrderTest,
    testing::Values(OrderCase{"ShorterData", 1, {1, 2, 3}, true, 1, {1, 2, 3, 4}, true, false},
        OrderCase{"SmallerByte", 1, {1, 2, 3}, true, 1, {1, 2, 4}, true, false},
        OrderCase{"EqualBytes", 1, {1, 2, 3}, true, 1, {1, 2, 3}, false, false},
        OrderCase{"BytesAreUnsigned", 1, {0x7F}, true, 1, {0x80}, true, false},
        OrderCase{"NoDataBeforeData", 1, {}, false, 1, {}, true, false},
        OrderCase{"TagDecidesFirst", 2, {}, false, 1, {1}, false, true},
        OrderCase{"TagIsUnsigned", 0x7FFFFFFF, {1}, true, 0x80000000, {0}, true, false}),
    [](const testing::TestParamInfo<OrderCase> &info) { return std::string(info.param.name); });

}
