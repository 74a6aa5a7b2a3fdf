/*
 * Tests NetResource, which decodes a node map from a 16-byte header (two mark words, ten zero
 * bytes and a 16-bit node count) followed by 12-byte node records. It writes the map as JSON by
 * default, or as an OBJ of points and link segments with --NET_EXPORT_OBJ. netPayload builds the
 * payloads in both byte orders, and they are parsed through decode or placed in a mission file and
 * opened through IFF. The tests cover exact export text, refused headers, node lists that are cut
 * off and throw while keeping the nodes already read, and the damage notes a parse leaves.
 */
#include "data/mission/NetResource.h"
#include "data/mission/IFF.h"
#include "data/mission/TagID.h"

#include "tests/support/mission/ByteOrderTest.h"
#include "tests/support/mission/DamageRow.h"
#include "tests/support/files/ExportComparison.h"
#include "tests/support/mission/MissionFileBuilder.h"
#include "tests/support/mission/SampleMission.h"
#include "tests/support/files/ScratchFolder.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <fstream>
#include <sstream>

using Data::Mission::IFF;
using Data::Mission::NetResource;
using Data::Mission::Resource;
using Data::Mission::tagID;
using Support::Bytes;
using Support::ByteWriter;
using Support::MissionFileBuilder;
using Utilities::Buffer;

namespace {

// Reads a whole text file into a string so that export output can be compared exactly.
std::string readText(const std::string &path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

constexpr uint32_t NONE = NetResource::NO_LINK;

// Packs three 10-bit link indexes into bits 22 to 31, 12 to 21 and 2 to 11, leaving bits 0 and 1
// zero; an index above 1023 would spill into the field above it.
uint32_t links(uint32_t first, uint32_t second, uint32_t third) {
    return (first << 22) | (second << 12) | (third << 2);
}

// Written as the 32-bit links word followed by four 16-bit values, 12 bytes per node.
struct NodeFixture {
    uint32_t links;
    int16_t padding, x, y, spawn;
};

// The "tNOD" header with a count, then the nodes as given (maybe fewer than counted).
Bytes netPayload(Buffer::Endian endian, uint16_t count, const std::vector<NodeFixture> &nodes) {
    ByteWriter out(endian);
    // The header is 2 + 2 + 10 + 2 = 16 bytes, with the count last; the nodes follow with no
    // padding.
    out.u16(0x744E).u16(0x4F44).zeros(10).u16(count);
    for(const NodeFixture &node : nodes)
        out.u32(node.links).i16(node.padding).i16(node.x).i16(node.y).i16(node.spawn);
    return out.take();
}

// Eight nodes: node 0 links to 5 and 7, node 1 to nothing, node 2 back to 0.
std::vector<NodeFixture> sampleNodes() {
    std::vector<NodeFixture> nodes = {
        {links(5, NONE, 7), -1, 256, 512, 3},
        {links(NONE, NONE, NONE), 0, -256, 384, 0},
        {links(0, NONE, NONE), 0, 0, 0, -2},
    };
    // Nodes 3 to 7 have no links and x from 384 to 896, so the map has eight points in all.
    for(int i = 3; i < 8; i++)
        nodes.push_back({links(NONE, NONE, NONE), 0, static_cast<int16_t>(i * 128), 0, 0});
    return nodes;
}

class NetResourceTest : public testing::TestWithParam<Buffer::Endian> {
protected:
    Support::ScratchFolder scratch;

    // Parses in the suite's byte order and records a failure if parse's result differs from
    // expected, but returns the resource either way so callers can inspect what was kept.
    NetResource decode(const Bytes &data, bool expected) {
        NetResource net;
        Buffer buffer(data.data(), data.size());
        net.setMemory(nullptr, &buffer);
        EXPECT_EQ(net.parse(Support::settingsFor(GetParam())), expected);
        return net;
    }
};

TEST_P(NetResourceTest, NodesDecodeAndExportAsJson) {
    NetResource net = decode(netPayload(GetParam(), 8, sampleNodes()), true);
    ASSERT_EQ(net.getNodes().size(), 8u);
    // getValidLinks drops the NONE slot and keeps 5 and 7 in their stored order.
    EXPECT_EQ(net.getNodes()[0].getValidLinks(), (std::vector<uint32_t>{5, 7}));

    std::string path = scratch.file("net_0");
    EXPECT_EQ(net.write(path.c_str(), {}), 1);
    Json::Value root = Support::readJson(path + ".json");
    EXPECT_EQ(root["ZarnockAsset"]["type"].asString(), "Navigation Node Map");
    EXPECT_EQ(root["ZarnockAsset"]["major"].asInt(), 1);
    EXPECT_EQ(root["ZarnockAsset"]["minor"].asInt(), 0);
    const Json::Value &nodes = root["Nodes"];
    ASSERT_EQ(nodes.size(), 8u);
    EXPECT_EQ(nodes[0]["padding?"].asInt(), -1);
    EXPECT_EQ(nodes[0]["x"].asInt(), 256);
    EXPECT_EQ(nodes[0]["y"].asInt(), 512);
    EXPECT_EQ(nodes[0]["spawn?"].asInt(), 3);
    ASSERT_EQ(nodes[0]["path"].size(), 2u);
    EXPECT_EQ(nodes[0]["path"][0].asUInt(), 5u);
    EXPECT_EQ(nodes[0]["path"][1].asUInt(), 7u);
    // A node without links gets no path member at all, not an empty one.
    EXPECT_FALSE(nodes[1].isMember("path"));
    EXPECT_EQ(nodes[1]["x"].asInt(), -256);
    EXPECT_EQ(nodes[1]["y"].asInt(), 384);
    EXPECT_EQ(nodes[2]["spawn?"].asInt(), -2);
    // Without --NET_EXPORT_OBJ only the JSON file is written.
    EXPECT_FALSE(scratch.exists("net_0.obj"));
}

TEST_P(NetResourceTest, ObjExportHasPointsAndOneSegmentPerLink) {
    NetResource net = decode(netPayload(GetParam(), 8, sampleNodes()), true);
    std::string path = scratch.file("net_0");
    EXPECT_EQ(net.write(path.c_str(), {"--NET_EXPORT_OBJ"}), 1);
    // Each point is written as "v 0 x/256 y/256", so node 0 at (256, 512) gives v 0 1 2 and node 1
    // at (-256, 384) gives v 0 -1 1.5; each valid link becomes an l line of 1-based indexes, so
    // node 0 to node 5 is l 1 6.
    EXPECT_EQ(readText(path + ".obj"),
        "# This is a net!\n"
        "v 0 1 2\n"
        "v 0 -1 1.5\n"
        "v 0 0 0\n"
        "v 0 1.5 0\nv 0 2 0\nv 0 2.5 0\nv 0 3 0\nv 0 3.5 0\n"
        "l 1 6\n"
        "l 1 8\n"
        "l 3 1\n");
    // The OBJ export writes no JSON beside it.
    EXPECT_FALSE(scratch.exists("net_0.json"));
}

// Node 0 links to node 1 and to 900 in a map of two nodes, so only the link to 1 becomes a
// segment; node 1's link back to 0 is drawn as its own line, l 2 1.
TEST_P(NetResourceTest, ObjLeavesOutLinksToMissingNodes) {
    NetResource net =
        decode(netPayload(GetParam(), 2, {{links(1, 900, NONE), 0, 0, 0, 0}, {links(0, NONE, NONE), 0, 0, 0, 0}}), true);
    std::string path = scratch.file("net_0");
    EXPECT_EQ(net.write(path.c_str(), {"--NET_EXPORT_OBJ"}), 1);
    EXPECT_EQ(readText(path + ".obj"), "# This is a net!\nv 0 0 0\nv 0 0 0\nl 1 2\nl 2 1\n");
    // The JSON keeps the node's links as stored.
    EXPECT_EQ(net.write(path.c_str(), {}), 1);
    EXPECT_EQ(Support::readJson(path + ".json")["Nodes"][0]["path"][1].asUInt(), 900u);
}

TEST_P(NetResourceTest, NoNodesExportsOnlyTheHeaders) {
    // The 16-byte header counts no nodes; padding to 28 bytes reaches the length of one node that
    // parse requires, so it succeeds with an empty map.
    Bytes data = netPayload(GetParam(), 0, {});
    data.resize(28);
    NetResource net = decode(data, true);
    EXPECT_TRUE(net.getNodes().empty());
    std::string path = scratch.file("net_0");
    EXPECT_EQ(net.write(path.c_str(), {"--NET_EXPORT_OBJ"}), 1);
    EXPECT_EQ(readText(path + ".obj"), "# This is a net!\n");
    EXPECT_EQ(net.write(path.c_str(), {}), 1);
    Json::Value root = Support::readJson(path + ".json");
    // With no nodes the JSON holds only the asset header, not an empty Nodes member.
    EXPECT_EQ(root.getMemberNames(), (std::vector<std::string>{"ZarnockAsset"}));
}

// Both --dry and a path inside a folder that does not exist make write return 0 and leave the
// scratch folder empty, in both formats.
TEST_P(NetResourceTest, DryRunAndUnopenableFileWriteNothing) {
    NetResource net = decode(netPayload(GetParam(), 8, sampleNodes()), true);
    EXPECT_EQ(net.write(scratch.file("net_0").c_str(), {"--NET_EXPORT_OBJ", "--dry"}), 0);
    EXPECT_EQ(net.write(scratch.file("net_0").c_str(), {"--dry"}), 0);
    EXPECT_EQ(net.write(scratch.file("missing/net_0").c_str(), {}), 0);
    EXPECT_EQ(net.write(scratch.file("missing/net_0").c_str(), {"--NET_EXPORT_OBJ"}), 0);
    EXPECT_TRUE(scratch.listFiles().empty());
}

TEST_P(NetResourceTest, RejectedPayloads) {
    Bytes valid = netPayload(GetParam(), 8, sampleNodes());
    struct Case {
        const char *name;
        Bytes data;
    };
    // Flipping the low bit of byte 0 or byte 3 changes the first or the second 16-bit mark word in
    // either byte order.
    Bytes firstMark = valid, secondMark = valid;
    firstMark[0] ^= 1;
    secondMark[3] ^= 1;
    // 27 bytes is one short of a 16-byte header plus one 12-byte node; each case returns false and
    // keeps no node.
    for(const Case &c : {Case{"TwentySevenBytes", Bytes(valid.begin(), valid.begin() + 27)}, Case{"FirstMark", firstMark},
            Case{"SecondMark", secondMark}, Case{"Empty", {}}}) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(decode(c.data, false).getNodes().empty());
    }
    // A resource with no memory set returns false rather than throwing.
    NetResource withoutData;
    EXPECT_FALSE(withoutData.parse(Support::settingsFor(GetParam())));
}

// The header counts three nodes but only two follow, so reading the third throws an error whose
// text names getReader, and the two nodes already decoded stay in the map.
TEST_P(NetResourceTest, MissingNodesThrowAndKeepThoseRead) {
    Bytes data = netPayload(GetParam(), 3, {sampleNodes()[0], sampleNodes()[1]});
    NetResource net;
    Buffer buffer(data.data(), data.size());
    net.setMemory(nullptr, &buffer);
    try {
        net.parse(Support::settingsFor(GetParam()));
        ADD_FAILURE() << "no exception";
    } catch(const Buffer::BufferOutOfBounds &error) {
        EXPECT_NE(std::string(error.what()).find("getReader"), std::string::npos) << error.what();
    }
    EXPECT_EQ(net.getNodes().size(), 2u);
}

// A count of 65535 with one node behind it must not reserve room for the whole count: after the
// throw only the one node read is held, with capacity at most one.
TEST_P(NetResourceTest, HugeCountAllocatesOnlyWhatTheDataHolds) {
    Bytes data = netPayload(GetParam(), 0xFFFF, {sampleNodes()[0]});
    NetResource big;
    Buffer buffer(data.data(), data.size());
    big.setMemory(nullptr, &buffer);
    EXPECT_THROW(big.parse(Support::settingsFor(GetParam())), Buffer::BufferOutOfBounds);
    EXPECT_EQ(big.getNodes().size(), 1u);
    EXPECT_LE(big.getNodes().capacity(), 1u);
}

// For each cut of the 112-byte payload, parse either returns false or throws after keeping every
// whole node read; a cut at 50 keeps (50 - 16) / 12 = 2 nodes.
TEST_P(NetResourceTest, EveryTruncationEndsCleanly) {
    Bytes data = netPayload(GetParam(), 8, sampleNodes());
    for(size_t length = 0; length < data.size(); length++) {
        NetResource net;
        Buffer buffer(data.data(), length);
        net.setMemory(nullptr, &buffer);
        try {
            EXPECT_FALSE(net.parse(Support::settingsFor(GetParam()))) << length;
        } catch(const Buffer::BufferOutOfBounds &) {
            EXPECT_EQ(net.getNodes().size(), (length - 16) / 12) << length;
        }
    }
}

// The copy keeps the node count, the resource ID and an equal data vector.
TEST_P(NetResourceTest, DuplicateCopiesNodesAndBuffers) {
    NetResource net = decode(netPayload(GetParam(), 8, sampleNodes()), true);
    net.setResourceID(4);
    std::unique_ptr<Resource> copy(net.duplicate());
    auto *copied = dynamic_cast<NetResource *>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->getNodes().size(), 8u);
    EXPECT_EQ(copied->getResourceID(), 4u);
    EXPECT_EQ(copied->getData()->getVector(), net.getData()->getVector());
}

TEST_P(NetResourceTest, DecodedThroughTheContainer) {
    MissionFileBuilder file(GetParam());
    // A Cnet resource with ID 1 is found by getVector through the container and named net_0 for
    // index 0.
    file.ctrl().resource(tagID("Cnet"), 1, netPayload(GetParam(), 8, sampleNodes())).fill();
    std::string path = scratch.file("net.mis");
    ASSERT_TRUE(file.save(path));
    IFF container;
    Support::openQuietly(container, path);
    std::vector<NetResource *> maps = NetResource::getVector(container);
    ASSERT_EQ(maps.size(), 1u);
    ASSERT_NE(maps[0], nullptr);
    EXPECT_EQ(maps[0]->getNodes().size(), 8u);
    EXPECT_EQ(maps[0]->getFullName(0), "net_0");
}

// The shared sample mission must decode to four nodes with no damage.
TEST_P(NetResourceTest, SampleMissionHoldsANodeMap) {
    std::string path = scratch.file("sample.mis");
    ASSERT_TRUE(Support::saveBytes(path, Support::makeSampleMission(GetParam())));
    IFF container;
    Support::openQuietly(container, path);
    std::vector<NetResource *> maps = NetResource::getVector(container);
    ASSERT_EQ(maps.size(), 1u);
    ASSERT_NE(maps[0], nullptr);
    EXPECT_EQ(maps[0]->getNodes().size(), 4u);
    EXPECT_EQ(maps[0]->getDamage(), "");
}

INSTANTIATE_TEST_SUITE_P(BothOrders, NetResourceTest, testing::Values(Buffer::LITTLE, Buffer::BIG), Support::byteOrderName);

// Returns a copy of bytes cut or padded to length.
Bytes cutTo(Bytes bytes, size_t length) {
    bytes.resize(length);
    return bytes;
}

// Damage says what kept the nodes from being read. A payload too short for
// one node is refused, but a header that counts none is a whole empty map.
using DamageCase = Support::DamageRow;

// Each row gives a payload, parse's expected result and the expected damage text, where empty
// means no damage. Trailing bytes after the counted nodes, and links to nodes past a one-node map,
// decode whole. A 16-byte header counting none parses false with no note. Sixteen bytes with a
// changed second mark report the mark, not the short length. 27 bytes for a count of 1 fall 1 byte
// short of the 28 one node needs.
const DamageCase DAMAGE_CASES[] = {
    {"Whole", [](Buffer::Endian e) { return netPayload(e, 8, sampleNodes()); }, true, ""},
    {"BytesAfterTheNodes", [](Buffer::Endian e) { return ByteWriter(e).bytes(netPayload(e, 1, sampleNodes())).zeros(5).take(); },
        true, ""},
    {"LinkPastTheNodes", [](Buffer::Endian e) { return netPayload(e, 1, {sampleNodes()[0]}); }, true, ""},
    {"HeaderCountingNoNodes", [](Buffer::Endian e) { return netPayload(e, 0, {}); }, false, ""},
    {"Empty", [](Buffer::Endian) { return Bytes(); }, false,
        "its data holds 0 bytes, fewer than the 16 of its header, so no nodes were decoded"},
    {"HeaderCut", [](Buffer::Endian e) { return cutTo(netPayload(e, 0, {}), 15); }, false,
        "its data holds 15 bytes, fewer than the 16"},
    {"ShortWithWrongMark", [](Buffer::Endian e) { return ByteWriter(e).u16(0x744E).u16(0x4F45).zeros(12).take(); }, false,
        "its mark is not tNOD, so no nodes were decoded"},
    {"WrongMark",
        [](Buffer::Endian e) {
            // Flipping the low bit of byte 0 changes the first mark word.
            Bytes data = netPayload(e, 8, sampleNodes());
            data[0] ^= 1;
            return data;
        },
        false, "its mark is not tNOD, so no nodes were decoded"},
    {"NodeCutShortOfOne", [](Buffer::Endian e) { return cutTo(netPayload(e, 1, sampleNodes()), 27); }, false,
        "its node count 1 runs 1 byte past the data, so no nodes were decoded"},
};

// Pairs every damage row with both byte orders.
class NetDamageTest : public testing::TestWithParam<std::tuple<DamageCase, Buffer::Endian>> {};

// Whatever parse returns, the map still reports export files and write produces one file.
TEST_P(NetDamageTest, DamageIsNotedAndTheMapStillWritten) {
    const DamageCase &row = std::get<0>(GetParam());
    NetResource net;
    EXPECT_EQ(Support::parsePayload(net, row.make(std::get<1>(GetParam())), std::get<1>(GetParam())), row.parsed);
    Support::expectDamage(net, row.damage);
    EXPECT_TRUE(net.hasExportFiles());
    Support::ScratchFolder out;
    EXPECT_EQ(net.write(out.file("net").c_str(), {}), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, NetDamageTest,
    testing::Combine(testing::ValuesIn(DAMAGE_CASES), testing::Values(Buffer::LITTLE, Buffer::BIG)),
    Support::rowAndByteOrderName<DamageCase>);
}
