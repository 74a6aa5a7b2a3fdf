/*
 * Builds actor payloads byte by byte in both byte orders and checks how ACTResource decodes them.
 * It covers which kind the type byte picks, what parse returns, what the JSON export holds, how
 * duplicates and damage notes behave, and how the IFF container files actors. ActorFixture lays
 * out the tACT, aRSL and optional tSAC chunks. makeActor turns those bytes into an actor through a
 * prototype's genResourceByType and setMemory, and the fixture's decode and exported helpers then
 * run parse and write on it. The Mutation and damage tables apply single edits, at known offsets,
 * to the 84-byte Prop fixture.
 */
#include "data/mission/ACTResource.h"
#include "data/mission/ACT/Prop.h"
#include "data/mission/ACT/Unknown.h"
#include "data/mission/IFF.h"
#include "data/mission/TagID.h"

#include "tests/support/mission/ByteOrderTest.h"
#include "tests/support/mission/DamageRow.h"
#include "tests/support/files/ExportComparison.h"
#include "tests/support/mission/MissionFileBuilder.h"
#include "tests/support/process/OutputCapture.h"
#include "tests/support/mission/SampleMission.h"
#include "tests/support/files/ScratchFolder.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <array>
#include <memory>

using Data::Mission::ACTResource;
using Data::Mission::IFF;
using Data::Mission::Resource;
using Data::Mission::tagID;
using Support::Bytes;
using Support::ByteWriter;
using Support::MissionFileBuilder;
using Utilities::Buffer;

namespace {

// An actor payload built in one byte order: "tACT", "aRSL" and an optional "tSAC".
struct ActorFixture {
    // Written at offset 8 and exported as resource id, apart from the container's resource ID: the
    // container test reads 77 from act_1.json although that resource was added with ID 2.
    uint32_t actorID = 77;
    // The type byte sits at offset 12 and picks the actor's kind: 96 decodes as Prop in these
    // tests, while 95 and 5 decode as Unknown.
    uint8_t type = 96;
    Bytes typePayload;
    std::vector<ACTResource::RSLEntry> rsl;
    // False leaves the tSAC chunk out, so parse returns false and the actor's name loses its _sac
    // suffix.
    bool withSAC = false;
    std::array<uint16_t, 4> sac{10, 20, 30, 40};

    Bytes build(Buffer::Endian endian) const {
        ByteWriter out(endian);
        // Each size field counts from its chunk's own tag: tACT is 16 header bytes plus the
        // payload, so the 28-byte Prop payload gives 44.
        out.tag(tagID("tACT"))
            .u32(static_cast<uint32_t>(16 + typePayload.size()))
            .u32(actorID)
            .u8(type)
            .zeros(3)
            .bytes(typePayload);
        // aRSL holds 12 header bytes plus 8 per entry (tag, index), so one entry gives 20 and puts
        // tSAC at offset 64.
        out.tag(tagID("aRSL")).u32(static_cast<uint32_t>(12 + 8 * rsl.size())).u32(0);
        for(const ACTResource::RSLEntry &entry : rsl)
            out.tag(entry.tag).u32(entry.index);
        if(withSAC)
            out.tag(tagID("tSAC")).u32(20).u32(0).u16(sac[0]).u16(sac[1]).u16(sac[2]).u16(sac[3]);
        return out.take();
    }
};

// A Prop payload: x, a dropped value, y, four 16-bit values, eight bytes.
Bytes propPayload(Buffer::Endian endian) {
    // 28 bytes in all: three 32-bit words, four 16-bit words and eight bytes, which is the figure
    // getSize reports for a Prop.
    return ByteWriter(endian)
        .u32(0x01020304)
        .u32(0xDEADBEEF)
        .u32(4000)
        .u16(1)
        .u16(2)
        .u16(3)
        .u16(0xFFFF)
        .bytes({11, 12, 13, 14, 15, 16, 17, 18})
        .take();
}

ActorFixture propFixture(Buffer::Endian endian) {
    ActorFixture fixture;
    fixture.typePayload = propPayload(endian);
    // Exactly one Cobj entry, the only resource list that checkRSL accepts for a Prop in
    // PropRSLMustBeOneModel.
    fixture.rsl = {{tagID("Cobj"), 3}};
    fixture.withSAC = true;
    return fixture;
}

// An actor made the way the container makes one: from the registry's
// prototype, given its buffers.
std::unique_ptr<ACTResource> makeActor(const Bytes &data, const ACTResource &prototype = Data::Mission::ACT::Unknown()) {
    Buffer header;
    header.allocate(24);
    Buffer dataBuffer(data.data(), data.size());
    // The kind of the new resource follows the payload's type byte, not the prototype;
    // KindComesFromTypeNumberNotFromPrototype checks this with both prototypes.
    std::unique_ptr<Resource> made(prototype.genResourceByType(header, dataBuffer));
    made->setMemory(&header, &dataBuffer);
    return std::unique_ptr<ACTResource>(dynamic_cast<ACTResource *>(made.release()));
}

class ACTResourceTest : public testing::TestWithParam<Buffer::Endian> {
protected:
    Support::ScratchFolder scratch;

    // Checks parse's result against expected with EXPECT rather than ASSERT, so the actor is
    // returned either way and a partly decoded one can still be inspected.
    std::unique_ptr<ACTResource> decode(const Bytes &data, bool expected) {
        std::unique_ptr<ACTResource> actor = makeActor(data);
        EXPECT_EQ(actor->parse(Support::settingsFor(GetParam())), expected);
        return actor;
    }
    // Writes into the scratch folder and reads back path plus .json; a result of 0 from write is
    // what a successful export returns in these tests.
    Json::Value exported(const ACTResource &actor) {
        std::string path = scratch.file("actor");
        EXPECT_EQ(actor.write(path.c_str(), {}), 0);
        return Support::readJson(path + ".json");
    }
};

TEST_P(ACTResourceTest, PropDecodesAndExportsEveryMember) {
    std::unique_ptr<ACTResource> actor = decode(propFixture(GetParam()).build(GetParam()), true);
    ASSERT_NE(dynamic_cast<Data::Mission::ACT::Prop *>(actor.get()), nullptr);
    EXPECT_EQ(actor->getTypeID(), 96);
    // getSize counts only the type payload, the 28 bytes from propPayload, not the 44-byte tACT
    // chunk.
    EXPECT_EQ(actor->getSize(), 28u);
    EXPECT_TRUE(actor->checkRSL());
    EXPECT_EQ(actor->getResourceTagID(), tagID("Cact"));
    // The _sac suffix comes from the fixture's tSAC block; the number is the argument passed, not
    // a stored index.
    EXPECT_EQ(actor->getFullName(2), "act_2_sac");

    Json::Value root = exported(*actor);
    EXPECT_EQ(root["ZarnockAsset"]["type"].asString(), "ACT Resource");
    EXPECT_EQ(root["ZarnockAsset"]["major"].asInt(), 1);
    EXPECT_EQ(root["ZarnockAsset"]["minor"].asInt(), 0);
    EXPECT_EQ(root["resource"]["id"].asUInt(), 77u);
    ASSERT_EQ(root["RSL"].size(), 1u);
    EXPECT_EQ(root["RSL"][0]["type"].asString(), "Cobj");
    EXPECT_EQ(root["RSL"][0]["index"].asUInt(), 3u);
    // Ten members are expected: the second payload word and payload bytes 3 to 5 (values 14, 15,
    // 16) do not appear in the export.
    const Json::Value &prop = root["ACT"]["Prop"];
    EXPECT_EQ(prop["position"]["x"].asUInt(), 0x01020304u);
    EXPECT_EQ(prop["position"]["y"].asUInt(), 4000u);
    EXPECT_EQ(prop["int16_0"].asInt(), 1);
    EXPECT_EQ(prop["int16_1"].asInt(), 2);
    EXPECT_EQ(prop["int16_2"].asInt(), 3);
    // 0xFFFF comes back as 65535, so this value is exported unsigned.
    EXPECT_EQ(prop["angle?"].asInt(), 65535);
    EXPECT_EQ(prop["byte 0"].asInt(), 11);
    EXPECT_EQ(prop["layer?"].asInt(), 12);
    EXPECT_EQ(prop["byte 2"].asInt(), 13);
    EXPECT_EQ(prop["spin?"].asInt(), 17);
    EXPECT_EQ(prop["byte 3"].asInt(), 18);
    EXPECT_EQ(prop.size(), 10u);
    EXPECT_EQ(root["SAC"]["unk_0"].asInt(), 10);
    EXPECT_EQ(root["SAC"]["unk_3"].asInt(), 40);
}

TEST_P(ACTResourceTest, WithoutSACBlockDecodesButReportsFalse) {
    ActorFixture fixture = propFixture(GetParam());
    fixture.withSAC = false;
    // Without the SAC block parse reports false, yet the Prop payload is still decoded and
    // exported.
    std::unique_ptr<ACTResource> actor = decode(fixture.build(GetParam()), false);
    EXPECT_FALSE(actor->hasSACBlock());
    EXPECT_EQ(actor->getFullName(0), "act_0");
    Json::Value root = exported(*actor);
    EXPECT_FALSE(root.isMember("SAC"));
    EXPECT_EQ(root["ACT"]["Prop"]["position"]["y"].asUInt(), 4000u);
}

TEST_P(ACTResourceTest, UnknownKeepsTypeAndPayloadSize) {
    struct Case {
        size_t payloadSize;
        unsigned type;
        unsigned size;
    };
    // Rows are {payload bytes, exported type, exported size}. Below 4 payload bytes both read 0,
    // at 4 the type is 5 with size 0, and 24 bytes give size 20.
    for(Case c : {Case{0, 0, 0}, Case{3, 0, 0}, Case{4, 5, 0}, Case{24, 5, 20}}) {
        ActorFixture fixture;
        fixture.type = 5;
        fixture.typePayload = Bytes(c.payloadSize, 0xAB);
        std::unique_ptr<ACTResource> actor = decode(fixture.build(GetParam()), false);
        ASSERT_NE(dynamic_cast<Data::Mission::ACT::Unknown *>(actor.get()), nullptr);
        EXPECT_TRUE(actor->checkRSL());
        Json::Value root = exported(*actor);
        EXPECT_EQ(root["ACT"]["type"].asUInt(), c.type) << c.payloadSize;
        EXPECT_EQ(root["ACT"]["size"].asUInt(), c.size) << c.payloadSize;
        // An empty resource list leaves RSL out of the JSON entirely.
        EXPECT_FALSE(root.isMember("RSL"));
    }
}

TEST_P(ACTResourceTest, RSLEntriesExportIndexOnlyWhenItNamesSomething) {
    ActorFixture fixture;
    fixture.type = 5;
    // The NULL entry and the entry with index 0 export their type only; only Cbmp with index 7
    // keeps an index.
    fixture.rsl = {{tagID("NULL"), 5}, {tagID("Cobj"), 0}, {tagID("Cbmp"), 7}};
    Json::Value root = exported(*decode(fixture.build(GetParam()), false));
    ASSERT_EQ(root["RSL"].size(), 3u);
    EXPECT_EQ(root["RSL"][0]["type"].asString(), "NULL");
    EXPECT_FALSE(root["RSL"][0].isMember("index"));
    EXPECT_EQ(root["RSL"][1]["type"].asString(), "Cobj");
    EXPECT_FALSE(root["RSL"][1].isMember("index"));
    EXPECT_EQ(root["RSL"][2]["type"].asString(), "Cbmp");
    EXPECT_EQ(root["RSL"][2]["index"].asUInt(), 7u);
}

TEST_P(ACTResourceTest, PropRSLMustBeOneModel) {
    struct Case {
        std::vector<ACTResource::RSLEntry> rsl;
        bool fits;
    };
    // checkRSL is true only for a single Cobj entry; two Cobj entries, one Cbmp or no entry all
    // fail, while parse still returns true each time.
    for(const Case &c : {Case{{{tagID("Cobj"), 1}}, true}, Case{{{tagID("Cobj"), 1}, {tagID("Cobj"), 2}}, false},
            Case{{{tagID("Cbmp"), 1}}, false}, Case{{}, false}}) {
        ActorFixture fixture = propFixture(GetParam());
        fixture.rsl = c.rsl;
        EXPECT_EQ(decode(fixture.build(GetParam()), true)->checkRSL(), c.fits) << c.rsl.size();
    }
}

TEST_P(ACTResourceTest, KindComesFromTypeNumberNotFromPrototype) {
    Bytes prop = propFixture(GetParam()).build(GetParam());
    Bytes other = prop;
    // Offset 12 is the type byte after tag, size and actor ID; writing 95 there turns the Prop
    // payload into an Unknown one.
    other[12] = 95;
    Data::Mission::ACT::Prop propPrototype;
    Data::Mission::ACT::Unknown unknownPrototype;
    for(const ACTResource *prototype :
        {static_cast<const ACTResource *>(&propPrototype), static_cast<const ACTResource *>(&unknownPrototype)}) {
        EXPECT_NE(dynamic_cast<Data::Mission::ACT::Prop *>(makeActor(prop, *prototype).get()), nullptr);
        EXPECT_NE(dynamic_cast<Data::Mission::ACT::Unknown *>(makeActor(other, *prototype).get()), nullptr);
        // A payload cut at 12 bytes has no type byte and still comes back as Unknown.
        EXPECT_NE(
            dynamic_cast<Data::Mission::ACT::Unknown *>(makeActor(Bytes(prop.begin(), prop.begin() + 12), *prototype).get()),
            nullptr);
    }
}

TEST_P(ACTResourceTest, DuplicateCopiesEverything) {
    std::unique_ptr<ACTResource> actor = decode(propFixture(GetParam()).build(GetParam()), true);
    actor->setResourceID(9);
    actor->setIndexWithinTag(4);
    std::unique_ptr<Resource> copy(actor->duplicate());
    auto *copied = dynamic_cast<ACTResource *>(copy.get());
    ASSERT_NE(dynamic_cast<Data::Mission::ACT::Prop *>(copy.get()), nullptr);
    EXPECT_EQ(copied->getResourceID(), 9u);
    // The index set on the source survives duplicate, and together with the SAC block it gives the
    // name act_4_sac.
    EXPECT_EQ(copied->getFullName(copied->getIndexWithinTag()), "act_4_sac");
    EXPECT_EQ(copied->makeJson(), actor->makeJson());
    EXPECT_EQ(copied->getData()->getVector(), actor->getData()->getVector());
}

TEST_P(ACTResourceTest, DryRunAndUnopenableFileWriteNothing) {
    std::unique_ptr<ACTResource> actor = decode(propFixture(GetParam()).build(GetParam()), true);
    // A --dry flag anywhere among the arguments, and a folder that does not exist, both make write
    // return 1 and leave no file.
    EXPECT_EQ(actor->write(scratch.file("actor").c_str(), {"--other", "--dry"}), 1);
    EXPECT_EQ(actor->write(scratch.file("missing/actor").c_str(), {}), 1);
    EXPECT_TRUE(scratch.listFiles().empty());
}

// One mutation of a valid Prop payload each.
struct Mutation {
    const char *name;
    // Edits a valid 84-byte Prop payload in place, writing values in the given byte order so they
    // read back as intended.
    void (*apply)(Bytes &data, Buffer::Endian endian);
    // REJECTED means parse returns false; THROWS means parse raises Buffer::BufferOutOfBounds.
    enum {
        REJECTED,
        THROWS
    } outcome;
};

// Overwrites four bytes at offset with value in the given byte order and leaves the payload's
// length unchanged.
void putU32(Bytes &data, size_t offset, uint32_t value, Buffer::Endian endian) {
    Bytes bytes = ByteWriter(endian).u32(value).take();
    std::copy(bytes.begin(), bytes.end(), data.begin() + offset);
}

// The valid fixture: tACT at 0 (44 bytes), aRSL at 44 (20 bytes), tSAC at 64 (20 bytes).
const Mutation MUTATIONS[] = {
    {"FirstTagWrong", [](Bytes &d, Buffer::Endian e) { putU32(d, 0, tagID("tACX"), e); }, Mutation::REJECTED},
    {"RSLTagWrong", [](Bytes &d, Buffer::Endian e) { putU32(d, 44, tagID("aRSX"), e); }, Mutation::REJECTED},
    {"SACTagWrong", [](Bytes &d, Buffer::Endian e) { putU32(d, 64, tagID("tSAX"), e); }, Mutation::REJECTED},
    {"ACTSizePastData", [](Bytes &d, Buffer::Endian e) { putU32(d, 4, 1000, e); }, Mutation::THROWS},
    {"ACTSizeBelowHeader", [](Bytes &d, Buffer::Endian e) { putU32(d, 4, 8, e); }, Mutation::THROWS},
    {"PropPayloadShort", [](Bytes &d, Buffer::Endian e) { putU32(d, 4, 40, e); }, Mutation::THROWS},
    {"RSLCountHuge", [](Bytes &d, Buffer::Endian e) { putU32(d, 48, 0xFFFFFFF4, e); }, Mutation::THROWS},
    {"SACSizePastData", [](Bytes &d, Buffer::Endian e) { putU32(d, 68, 21, e); }, Mutation::THROWS},
    {"SACBlockOfSixBytes",
        [](Bytes &d, Buffer::Endian e) {
            // 18 bytes from offset 64 end at 82, and the resize makes that the end of the data, so
            // the chunk fits but holds only 6 of its 8 value bytes.
            putU32(d, 68, 18, e);
            d.resize(82);
        },
        Mutation::THROWS},
    {"SACSizeZero", [](Bytes &d, Buffer::Endian e) { putU32(d, 68, 0, e); }, Mutation::THROWS},
    {"EmptyData", [](Bytes &d, Buffer::Endian) { d.clear(); }, Mutation::THROWS},
};

TEST_P(ACTResourceTest, MalformedPayloads) {
    for(const Mutation &mutation : MUTATIONS) {
        SCOPED_TRACE(mutation.name);
        Bytes data = propFixture(GetParam()).build(GetParam());
        // Confirms the fixture still matches the offsets the mutation table relies on.
        ASSERT_EQ(data.size(), 84u);
        mutation.apply(data, GetParam());
        std::unique_ptr<ACTResource> actor = makeActor(data);
        if(mutation.outcome == Mutation::REJECTED)
            EXPECT_FALSE(actor->parse(Support::settingsFor(GetParam())));
        else
            EXPECT_THROW(actor->parse(Support::settingsFor(GetParam())), Buffer::BufferOutOfBounds);
    }
}

// An actor with no data buffer set returns false instead of throwing.
TEST_P(ACTResourceTest, NoDataBufferGivesFalse) {
    Data::Mission::ACT::Unknown actor;
    EXPECT_FALSE(actor.parse(Support::settingsFor(GetParam())));
}

TEST_P(ACTResourceTest, EveryTruncationEndsCleanly) {
    Bytes data = propFixture(GetParam()).build(GetParam());
    for(size_t length = 0; length < data.size(); length++) {
        std::unique_ptr<ACTResource> actor = makeActor(Bytes(data.begin(), data.begin() + length));
        // Every prefix of the 84 bytes, including the empty one, must either return false or throw
        // BufferOutOfBounds; any other exception fails the test.
        try {
            EXPECT_FALSE(actor->parse(Support::settingsFor(GetParam()))) << length;
        } catch(const Buffer::BufferOutOfBounds &) {
        }
    }
}

TEST_P(ACTResourceTest, BothActorTagsAreFiledUnderCactInFileOrder) {
    MissionFileBuilder file(GetParam());
    ActorFixture plain = propFixture(GetParam());
    plain.withSAC = false;
    ActorFixture unknown;
    unknown.type = 5;
    unknown.typePayload = Bytes(8, 1);
    unknown.withSAC = true;
    // Two actors go in under Csac and one under Cact, and resource IDs 1 to 3 follow their order
    // in the file.
    file.ctrl()
        .resource(tagID("Csac"), 1, propFixture(GetParam()).build(GetParam()))
        .resource(tagID("Cact"), 2, plain.build(GetParam()))
        .resource(tagID("Csac"), 3, unknown.build(GetParam()))
        .fill();
    std::string path = scratch.file("actors.mis");
    ASSERT_TRUE(file.save(path));
    IFF container;
    Support::openQuietly(container, path);
    // Csac resources are filed under Cact, so none are left under Csac.
    EXPECT_TRUE(container.getResources(tagID("Csac")).empty());
    std::vector<ACTResource *> actors = ACTResource::getVector(container);
    ASSERT_EQ(actors.size(), 3u);
    for(int i = 0; i < 3; i++) {
        ASSERT_NE(actors[i], nullptr);
        // The index within the tag follows file order across both tags: 0, 1, 2.
        EXPECT_EQ(actors[i]->getIndexWithinTag(), i);
        EXPECT_EQ(actors[i]->getResourceID(), static_cast<uint32_t>(i + 1));
    }
    Support::ScratchFolder out;
    container.exportAllResources(out.path().c_str(), true, {});
    // Only the second resource, built without tSAC, lacks the _sac suffix; the tag it was filed
    // under does not decide the name.
    EXPECT_EQ(out.listFiles(), (std::vector<std::string>{"act_0_sac.json", "act_1.json", "act_2_sac.json"}));
    EXPECT_EQ(Support::readJson(out.file("act_2_sac.json"))["ACT"]["type"].asUInt(), 5u);
    EXPECT_EQ(Support::readJson(out.file("act_1.json"))["resource"]["id"].asUInt(), 77u);
}

// The SAC block is found, then its values run past the data: the actor is
// kept raw, and its raw dump keeps the name the actor had.
TEST_P(ACTResourceTest, ActorKeptRawKeepsItsSACName) {
    ActorFixture plain = propFixture(GetParam());
    plain.withSAC = false;
    Bytes broken = propFixture(GetParam()).build(GetParam());
    // Size 16 from offset 64 ends at 80 and the data is cut there, so the tSAC chunk fits but
    // holds 4 of its 8 value bytes.
    putU32(broken, 68, 16, GetParam());
    broken.resize(80);
    MissionFileBuilder file(GetParam());
    file.ctrl().resource(tagID("Cact"), 1, plain.build(GetParam())).resource(tagID("Csac"), 2, broken).fill();
    std::string path = scratch.file("actors.mis");
    ASSERT_TRUE(file.save(path));
    IFF container;
    // stdout is silenced and stderr is captured so the note the container prints for the actor it
    // keeps raw can be read.
    Support::OutputCapture quiet(std::cout), capture(std::cerr);
    container.open(path.c_str());
    const std::string printed = capture.text();
    EXPECT_NE(printed.find(": resource act_1_sac at offset "), std::string::npos) << printed;

    std::vector<ACTResource *> actors = ACTResource::getVector(container);
    ASSERT_EQ(actors.size(), 2u);
    // The raw actor leaves a null entry, so positions still match indexes within the tag.
    EXPECT_EQ(actors[1], nullptr);
    Support::ScratchFolder raw, decoded;
    container.exportAllResources(raw.path().c_str(), false, {});
    EXPECT_EQ(raw.listFiles(), (std::vector<std::string>{"act_0.act", "act_1_sac.act"}));
    // The raw dump is the broken payload byte for byte.
    EXPECT_EQ(raw.read("act_1_sac.act"), broken);
    container.exportAllResources(decoded.path().c_str(), true, {});
    // The decoded export skips the raw actor, so only act_0.json is written.
    EXPECT_EQ(decoded.listFiles(), (std::vector<std::string>{"act_0.json"}));
}

TEST_P(ACTResourceTest, SampleMissionHoldsAPropAndAnUnknownActor) {
    std::string path = scratch.file("sample.mis");
    ASSERT_TRUE(Support::saveBytes(path, Support::makeSampleMission(GetParam())));
    IFF container;
    Support::openQuietly(container, path);
    std::vector<ACTResource *> actors = ACTResource::getVector(container);
    ASSERT_EQ(actors.size(), 2u);
    ASSERT_NE(dynamic_cast<Data::Mission::ACT::Prop *>(actors[0]), nullptr);
    EXPECT_TRUE(actors[0]->hasSACBlock());
    EXPECT_TRUE(actors[0]->checkRSL());
    ASSERT_NE(dynamic_cast<Data::Mission::ACT::Unknown *>(actors[1]), nullptr);
    EXPECT_EQ(actors[1]->getTypeID(), 7);
    // Whole actors, the second one ending after its resource list.
    EXPECT_EQ(actors[0]->getDamage(), "");
    EXPECT_EQ(actors[1]->getDamage(), "");
}

INSTANTIATE_TEST_SUITE_P(BothOrders, ACTResourceTest, testing::Values(Buffer::LITTLE, Buffer::BIG), Support::byteOrderName);

// The Prop fixture without its SAC block, then what follows the resource list.
Bytes propThen(Buffer::Endian endian, const Bytes &after) {
    // The appended bytes land at offset 64, where tSAC would otherwise sit.
    ActorFixture fixture = propFixture(endian);
    fixture.withSAC = false;
    Bytes data = fixture.build(endian);
    data.insert(data.end(), after.begin(), after.end());
    return data;
}

// A "tSAC" chunk header: tag, size counting from the tag, an unused value.
Bytes sacHeader(Buffer::Endian endian, uint32_t size) {
    // The size counts from the tag, so 12 means no values and 20 holds all four.
    return ByteWriter(endian).tag(tagID("tSAC")).u32(size).u32(0).take();
}

// Damage says what was not decoded; the forms an actor may take stay silent.
using DamageCase = Support::DamageRow;

// Each row is {name, payload builder, parse result, damage phrase}, and an empty phrase marks a
// payload that is whole.
const DamageCase DAMAGE_CASES[] = {
    {"WithSACBlock", [](Buffer::Endian e) { return propFixture(e).build(e); }, true, ""},
    {"EndsAfterItsResourceList", [](Buffer::Endian e) { return propThen(e, {}); }, false, ""},
    {"UnknownWithoutTypePayload",
        [](Buffer::Endian e) {
            // Type 5 with no payload bytes is noted as whole even though parse returns false.
            ActorFixture fixture;
            fixture.type = 5;
            return fixture.build(e);
        },
        false, ""},
    {"BytesAfterTheSACBlock", [](Buffer::Endian e) { return ByteWriter(e).bytes(propFixture(e).build(e)).zeros(6).take(); }, true,
        ""},
    {"FirstTagWrong",
        [](Buffer::Endian e) {
            Bytes data = propFixture(e).build(e);
            // 0xFFFFFFFF at offset 0 replaces the tACT tag.
            putU32(data, 0, 0xFFFFFFFF, e);
            return data;
        },
        false, "its first tag is not tACT, so nothing was decoded"},
    {"ResourceListTagWrong",
        [](Buffer::Endian e) {
            Bytes data = propFixture(e).build(e);
            putU32(data, 44, tagID("aRSX"), e);
            return data;
        },
        false, "is not aRSL, so neither its resource list nor a SAC block was decoded"},
    {"OtherChunkAfterTheResourceList",
        [](Buffer::Endian e) { return propThen(e, ByteWriter(e).tag(tagID("tSAX")).u32(20).zeros(12).take()); }, false,
        "its tag after the resource list is not tSAC, so no SAC block was decoded"},
    {"SACChunkWithoutValues", [](Buffer::Endian e) { return propThen(e, sacHeader(e, 12)); }, true,
        "its tSAC chunk holds 0 of the 8 bytes of its values, so no SAC block was decoded"},
    {"SACChunkOfThreeBytes", [](Buffer::Endian e) { return propThen(e, ByteWriter(e).bytes(sacHeader(e, 15)).zeros(3).take()); },
        true, "its tSAC chunk holds 3 of the 8 bytes"},
};

class ACTDamageTest : public testing::TestWithParam<std::tuple<DamageCase, Buffer::Endian>> {};

TEST_P(ACTDamageTest, DamageIsNotedAndTheActorStillWritten) {
    const DamageCase &row = std::get<0>(GetParam());
    std::unique_ptr<ACTResource> actor = makeActor(row.make(std::get<1>(GetParam())));
    EXPECT_EQ(actor->parse(Support::settingsFor(std::get<1>(GetParam()))), row.parsed);
    Support::expectDamage(*actor, row.damage);
    // Every row, damaged or not, must still foresee export files, and write must return 0.
    EXPECT_TRUE(actor->hasExportFiles());
    Support::ScratchFolder out;
    EXPECT_EQ(actor->write(out.file("actor").c_str(), {}), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ACTDamageTest,
    testing::Combine(testing::ValuesIn(DAMAGE_CASES), testing::Values(Buffer::LITTLE, Buffer::BIG)),
    Support::rowAndByteOrderName<DamageCase>);
}
