/*
 * Checks that the element-list resource decodes a 12-byte header (mark, a filler word, record
 * count) followed by 8-byte records, in both byte orders. Each test builds a payload with
 * dcsPayload and hands it either to decode or to a saved mission container. It then inspects
 * parse's result, the elements, the copy made by duplicate, what export writes and the damage
 * text. decode stores its result in the fixture's parsed field, so each call overwrites the
 * previous one.
 */
#include "data/mission/DCSResource.h"
#include "data/mission/IFF.h"
#include "data/mission/TagID.h"

#include "tests/support/mission/ByteOrderTest.h"
#include "tests/support/mission/DamageRow.h"
#include "tests/support/mission/MissionFileBuilder.h"
#include "tests/support/mission/SampleMission.h"
#include "tests/support/files/ScratchFolder.h"

#include <gtest/gtest.h>

using Data::Mission::DCSResource;
using Data::Mission::IFF;
using Data::Mission::Resource;
using Data::Mission::tagID;
using Support::Bytes;
using Support::ByteWriter;
using Support::MissionFileBuilder;
using Utilities::Buffer;

namespace {

// The "Cdcs" header with a count, then recordBytes as they are.
Bytes dcsPayload(Buffer::Endian endian, uint32_t count, const Bytes &recordBytes, uint32_t mark = tagID("Cdcs")) {
    // Twelve header bytes come first: the mark, the filler 0x12345678, then count. With 8 bytes
    // per record, count 2 and 16 record bytes make a 28-byte payload.
    return ByteWriter(endian).u32(mark).u32(0x12345678).u32(count).bytes(recordBytes).take();
}

// Runs every TEST_P below once per byte order. GetParam gives the Endian that both the payload
// writer and the parse settings use.
class DCSResourceTest : public testing::TestWithParam<Buffer::Endian> {
protected:
    // Returns the list even when parsing fails, so tests can check that a refused payload leaves
    // no elements.
    std::unique_ptr<DCSResource> decode(const Bytes &data) {
        auto list = std::make_unique<DCSResource>();
        // The Buffer is destroyed when decode returns; tests read the elements only after that.
        Buffer buffer(data.data(), data.size());
        list->setMemory(nullptr, &buffer);
        parsed = list->parse(Support::settingsFor(GetParam()));
        return list;
    }
    // Result of the latest decode call; each call overwrites it.
    bool parsed = false;
};

// Each 8-byte record becomes an element of its bytes 0 to 4 and byte 7. Record 1..8 gives {1, 2,
// 3, 4, 5, 8}, so bytes 5 and 6 are dropped.
TEST_P(DCSResourceTest, RecordsKeepBytesZeroToFourAndSeven) {
    std::unique_ptr<DCSResource> list =
        decode(dcsPayload(GetParam(), 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    EXPECT_TRUE(parsed);
    ASSERT_EQ(list->getElements().size(), 2u);
    EXPECT_EQ(list->getElements()[0], (DCSResource::Element{1, 2, 3, 4, 5, 8}));
    EXPECT_EQ(list->getElements()[1], (DCSResource::Element{9, 10, 11, 12, 13, 16}));
}

TEST_P(DCSResourceTest, Sizes) {
    Bytes record(8, 0xAA);
    struct Case {
        const char *name;
        Bytes data;
        bool parsed;
        size_t elements;
    };
    // 12 header bytes plus one 8-byte record is 20; dropping the last byte leaves 19, one short of
    // the record the count promises.
    Bytes nineteen = dcsPayload(GetParam(), 1, record);
    nineteen.pop_back();
    for(const Case &c : {
            // 0x20000000 records of 8 bytes is 2^32, which wraps to 0 in 32-bit arithmetic, so
            // refusing it means the size is not checked with a wrapped product. CountZero with a
            // spare record still parses, to an empty list.
            Case{"NineteenBytes", nineteen, false, 0},
            Case{"TwentyBytesOneRecord", dcsPayload(GetParam(), 1, record), true, 1},
            Case{"CountZero", dcsPayload(GetParam(), 0, record), true, 0},
            Case{"CountBeyondData", dcsPayload(GetParam(), 3, Bytes(20, 1)), false, 0},
            Case{"CountOverflowingTheProduct", dcsPayload(GetParam(), 0x20000000, record), false, 0},
            Case{"CountMaximum", dcsPayload(GetParam(), 0xFFFFFFFF, record), false, 0},
            Case{"WrongMark", dcsPayload(GetParam(), 1, record, tagID("sdcC")), false, 0},
            Case{"Empty", {}, false, 0},
        }) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<DCSResource> list = decode(c.data);
        // parsed was set by the decode call just above, not carried over from the previous case.
        EXPECT_EQ(parsed, c.parsed);
        EXPECT_EQ(list->getElements().size(), c.elements);
    }
    // A resource never given memory refuses to parse.
    DCSResource withoutData;
    EXPECT_FALSE(withoutData.parse(Support::settingsFor(GetParam())));
}

TEST_P(DCSResourceTest, EveryTruncationIsRejected) {
    // 36 bytes in all. Every shorter prefix, 0 to 35, must be refused with no elements kept,
    // including those holding whole records while the count still promises three.
    Bytes data = dcsPayload(GetParam(), 3, Bytes(24, 7));
    for(size_t length = 0; length < data.size(); length++) {
        std::unique_ptr<DCSResource> list = decode(Bytes(data.begin(), data.begin() + length));
        EXPECT_FALSE(parsed) << length;
        EXPECT_TRUE(list->getElements().empty()) << length;
    }
}

// The copy keeps the decoded elements but has no data pointer and an index of -1, even though the
// source was given index 3 and resource ID 8.
TEST_P(DCSResourceTest, DuplicateKeepsElementsButStartsAFreshResource) {
    std::unique_ptr<DCSResource> list = decode(dcsPayload(GetParam(), 1, {1, 2, 3, 4, 5, 6, 7, 8}));
    list->setIndex(3);
    list->setResourceID(8);
    std::unique_ptr<Resource> copy(list->duplicate());
    auto *copied = dynamic_cast<DCSResource *>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->getElements(), list->getElements());
    EXPECT_EQ(copied->getData(), nullptr);
    EXPECT_EQ(copied->getIndex(), -1);
}

TEST_P(DCSResourceTest, DecodedThroughTheContainerAndExportsNothing) {
    Support::ScratchFolder scratch, out;
    MissionFileBuilder file(GetParam());
    // A mission with one Cdcs resource of ID 1 whose payload holds one record.
    file.ctrl().resource(tagID("Cdcs"), 1, dcsPayload(GetParam(), 1, {1, 2, 3, 4, 5, 6, 7, 8})).fill();
    std::string path = scratch.file("dcs.mis");
    ASSERT_TRUE(file.save(path));
    IFF container;
    Support::openQuietly(container, path);
    std::vector<DCSResource *> lists = DCSResource::getVector(container);
    ASSERT_EQ(lists.size(), 1u);
    ASSERT_NE(lists[0], nullptr);
    EXPECT_EQ(lists[0]->getElements().size(), 1u);
    // Writing the list directly returns 0, and exporting with true leaves the folder empty. Only
    // the export with false produces a file, dcs_0.dcs.
    EXPECT_EQ(lists[0]->write(out.file("dcs_0").c_str(), {}), 0);
    container.exportAllResources(out.path().c_str(), true, {});
    EXPECT_TRUE(out.listFiles().empty());
    container.exportAllResources(out.path().c_str(), false, {});
    EXPECT_EQ(out.listFiles(), (std::vector<std::string>{"dcs_0.dcs"}));
}

TEST_P(DCSResourceTest, SampleMissionHoldsAnElementList) {
    Support::ScratchFolder scratch;
    std::string path = scratch.file("sample.mis");
    ASSERT_TRUE(Support::saveBytes(path, Support::makeSampleMission(GetParam())));
    IFF container;
    Support::openQuietly(container, path);
    std::vector<DCSResource *> lists = DCSResource::getVector(container);
    ASSERT_EQ(lists.size(), 1u);
    ASSERT_NE(lists[0], nullptr);
    EXPECT_EQ(lists[0]->getElements().size(), 2u);
    // A whole sample list notes no damage, shown as an empty string.
    EXPECT_EQ(lists[0]->getDamage(), "");
}

// Each instance is named by its byte order through byteOrderName.
INSTANTIATE_TEST_SUITE_P(BothOrders, DCSResourceTest, testing::Values(Buffer::LITTLE, Buffer::BIG), Support::byteOrderName);

// Damage says what kept the elements from being read. A payload too short
// for one record is refused, but a header that counts none is a whole empty list.
using DamageCase = Support::DamageRow;

// Each row gives a name, a payload maker for the byte order, the expected parse result and the
// damage text. The overrun is computed without wrapping. 0xFFFFFFFF records need 34359738360 bytes
// against the 8 present, so 34359738352 past. Three records need 24 against 20, so 4 past.
const DamageCase DAMAGE_CASES[] = {
    {"Whole", [](Buffer::Endian e) { return dcsPayload(e, 2, Bytes(16, 1)); }, true, ""},
    {"BytesAfterTheRecords", [](Buffer::Endian e) { return dcsPayload(e, 1, Bytes(13, 1)); }, true, ""},
    {"HeaderCountingNoRecords", [](Buffer::Endian e) { return dcsPayload(e, 0, {}); }, false, ""},
    {"Empty", [](Buffer::Endian) { return Bytes(); }, false,
        "its data holds 0 bytes, fewer than the 12 of its header, so no elements were decoded"},
    {"HeaderCut",
        [](Buffer::Endian e) {
            Bytes data = dcsPayload(e, 0, {});
            data.pop_back();
            return data;
        },
        false, "its data holds 11 bytes, fewer than the 12"},
    {"ShortWithWrongMark", [](Buffer::Endian e) { return dcsPayload(e, 0, {}, tagID("sdcC")); }, false,
        "its mark is not Cdcs, so no elements were decoded"},
    {"WrongMark", [](Buffer::Endian e) { return dcsPayload(e, 1, Bytes(8, 1), tagID("sdcC")); }, false,
        "its mark is not Cdcs, so no elements were decoded"},
    {"ShortRecord", [](Buffer::Endian e) { return dcsPayload(e, 1, Bytes(7, 1)); }, false,
        "its record count 1 runs 1 byte past the data, so no elements were decoded"},
    {"CountPastTheData", [](Buffer::Endian e) { return dcsPayload(e, 3, Bytes(20, 1)); }, false,
        "its record count 3 runs 4 bytes past the data, so no elements were decoded"},
    {"CountMaximum", [](Buffer::Endian e) { return dcsPayload(e, 0xFFFFFFFF, Bytes(8, 1)); }, false,
        "its record count 4294967295 runs 34359738352 bytes past the data"},
};

// Crosses every damage row with both byte orders.
class DCSDamageTest : public testing::TestWithParam<std::tuple<DamageCase, Buffer::Endian>> {};

TEST_P(DCSDamageTest, DamageIsNoted) {
    const DamageCase &row = std::get<0>(GetParam());
    DCSResource list;
    // parsePayload feeds the row's bytes to parse in that byte order and returns its result.
    // HeaderCountingNoRecords is refused yet notes no damage.
    EXPECT_EQ(Support::parsePayload(list, row.make(std::get<1>(GetParam())), std::get<1>(GetParam())), row.parsed);
    Support::expectDamage(list, row.damage);
    // An element list has no decoded export.
    EXPECT_FALSE(list.hasExportFiles());
}

INSTANTIATE_TEST_SUITE_P(Cases, DCSDamageTest,
    testing::Combine(testing::ValuesIn(DAMAGE_CASES), testing::Values(Buffer::LITTLE, Buffer::BIG)),
    Support::rowAndByteOrderName<DamageCase>);
}
