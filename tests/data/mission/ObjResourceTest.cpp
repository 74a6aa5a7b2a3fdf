/*
 * Tests ObjResource, which decodes a Cobj payload of tagged chunks and then builds it into a
 * ModelBuilder and exports it as glTF. The payload starts with an info chunk and then holds
 * texture records, faces, vertex and normal lists, bones, an animation table and bounding boxes.
 * ObjPayload writes the chunks in one byte order, and decode parses them with output sent to a
 * string at a chosen level. This lets the tests check decoded records, exact diagnostic text,
 * damage notes and the vertex words that are built. Truncation and bit-flip sweeps require every
 * damaged model to decode or throw BufferOutOfBounds and still build.
 */
#include "data/mission/IFF.h"
#include "data/mission/ObjResource.h"
#include "data/mission/TagID.h"
#include "tests/support/mission/ByteOrderTest.h"
#include "tests/support/mission/ByteWriter.h"
#include "tests/support/files/ExportComparison.h"
#include "tests/support/files/GltfValidator.h"
#include "tests/support/mission/MissionFileBuilder.h"
#include "tests/support/process/OutputCapture.h"
#include "tests/support/files/ScratchFolder.h"
#include "utilities/ModelBuilder.h"

#include <gtest/gtest.h>
#include <json/value.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>

using Data::Mission::ObjResource;
using Data::Mission::Resource;
using Data::Mission::tagID;
using Support::Bytes;
using Support::ByteWriter;
using Support::readJson;
using Utilities::Buffer;
using Utilities::ModelBuilder;

namespace {

// One 12-byte face record as faces() writes it; textureOffset / 16 picks the texture record, so
// 0x10 names record 1 and 0x3F names record 3.
struct Face {
    uint8_t opcode;
    uint8_t flags;
    uint16_t textureOffset;
    std::array<uint8_t, 4> vertices;
    std::array<uint8_t, 4> normals;
};

// The field order differs from the written order: bones() writes depth, the normal range, the
// vertex range, two zero bytes and the flags, then position and rotation, 20 bytes in all.
struct BoneRecord {
    uint8_t depth;
    uint8_t vertexStart;
    uint8_t vertexCount;
    uint8_t flags;
    std::array<int16_t, 3> position;
    std::array<int16_t, 3> rotation;
    uint8_t normalStart = 0;
    uint8_t normalCount = 0;
};

// Builds "Cobj" payloads chunk by chunk in one byte order.
class ObjPayload {
public:
    explicit ObjPayload(Buffer::Endian endian) : endian(endian), out(endian) {}

    // Writes the 4DGI chunk as a zero word, the frame count, kind and bit field, then zeros up to
    // payloadSize bytes; the default 52 plus the 8-byte chunk header gives the size 0x3c that the
    // decoder expects, while 56 gives 0x40.
    ObjPayload &info(uint16_t frames, uint8_t kind = 0, uint8_t bitField = 0, size_t payloadSize = 52) {
        Bytes payload = w().u32(0).u16(frames).u8(kind).u8(bitField).zeros(payloadSize - 8).take();
        out.chunk(tagID("4DGI"), payload);
        return *this;
    }
    // One texture record per texture number; corner k of record r is (16r + 2k, 16r + 2k + 1).
    ObjPayload &textures(const std::vector<uint32_t> &numbers) {
        // A leading word of 1, then one 16-byte record per number (a zero word, eight corner
        // bytes, the texture number), which is why face texture offsets step by 0x10.
        ByteWriter payload = w().u32(1);
        for(size_t r = 0; r < numbers.size(); r++) {
            payload.u32(0);
            for(uint8_t k = 0; k < 8; k++)
                payload.u8(static_cast<uint8_t>(16 * r + k));
            payload.u32(numbers[r]);
        }
        out.chunk(tagID("3DTL"), payload.take());
        return *this;
    }
    ObjPayload &faces(const std::vector<Face> &faces) {
        // A leading word of 1, then the face count, then 12 bytes per face.
        ByteWriter payload = w().u32(1).u32(static_cast<uint32_t>(faces.size()));
        for(const Face &face : faces) {
            payload.u8(face.opcode).u8(face.flags).u16(face.textureOffset);
            for(uint8_t v : face.vertices)
                payload.u8(v);
            for(uint8_t n : face.normals)
                payload.u8(n);
        }
        out.chunk(tagID("3DQL"), payload.take());
        return *this;
    }
    // Writes a 4DVL or 4DNL chunk as a zero word, the count, then x, y, z and a zero pad as 16-bit
    // values; repeating a tag adds a morph frame after the first list.
    ObjPayload &vertices(const char (&tag)[5], const std::vector<std::array<int16_t, 3>> &values) {
        ByteWriter payload = w().u32(0).u32(static_cast<uint32_t>(values.size()));
        for(const auto &value : values)
            payload.i16(value[0]).i16(value[1]).i16(value[2]).i16(0);
        out.chunk(tagID(tag), payload.take());
        return *this;
    }
    // Writes no count: the number of 20-byte records follows from the chunk size.
    ObjPayload &bones(const std::vector<BoneRecord> &bones) {
        ByteWriter payload = w().u32(1);
        for(const BoneRecord &bone : bones) {
            payload.u8(bone.depth).u8(bone.normalStart).u8(bone.normalCount).u8(bone.vertexStart).u8(bone.vertexCount);
            payload.u16(0).u8(bone.flags);
            for(int16_t value : bone.position)
                payload.i16(value);
            for(int16_t value : bone.rotation)
                payload.i16(value);
        }
        out.chunk(tagID("3DHY"), payload.take());
        return *this;
    }
    // Writes the 3DMI table as a leading word of 1 followed by the 16-bit values that animated
    // bone components read by frame.
    ObjPayload &animation(const std::vector<uint16_t> &values) {
        ByteWriter payload = w().u32(1);
        for(uint16_t value : values)
            payload.u16(value);
        out.chunk(tagID("3DMI"), payload.take());
        return *this;
    }
    // Writes the per-frame count, the total, then 16 bytes per box; the decoder expects the chunk
    // to be 16 bytes plus 16 per box.
    ObjPayload &boxes(uint32_t perFrame, uint32_t frames) {
        ByteWriter payload = w().u32(perFrame).u32(perFrame * frames);
        for(uint32_t i = 0; i < perFrame * frames; i++)
            payload.i16(1).i16(2).i16(3).u16(4).u16(5).u16(6).u16(7).u16(8);
        out.chunk(tagID("3DBB"), payload.take());
        return *this;
    }
    // Adds a chunk under any tag, for payloads no other builder writes.
    ObjPayload &chunk(uint32_t tag, const Bytes &payload) {
        out.chunk(tag, payload);
        return *this;
    }
    // Appends bytes with no chunk header, for hand-made headers such as a size smaller than the
    // header itself.
    ObjPayload &raw(const Bytes &bytes) {
        out.bytes(bytes);
        return *this;
    }
    // A fresh writer in the same byte order, used to build chunk payloads by hand.
    ByteWriter w() const { return ByteWriter(endian); }
    Bytes bytes() const { return out.get(); }

private:
    Buffer::Endian endian;
    ByteWriter out;
};

// The model, parse's result and the text written at the chosen output level.
struct Decoded {
    std::unique_ptr<ObjResource> model;
    bool result;
    std::string output;
};

// Parses with output sent to a string stream at the given level; an exception from parse leaves
// this function before anything is returned.
Decoded decode(Buffer::Endian endian, const Bytes &bytes, int32_t level = 0) {
    Decoded decoded{std::make_unique<ObjResource>(), false, ""};
    Buffer data(bytes.data(), bytes.size());
    decoded.model->setMemory(nullptr, &data);
    std::ostringstream stream;
    Resource::ParseSettings settings;
    settings.endian = endian;
    settings.outputLevel = level;
    settings.output = &stream;
    decoded.result = decoded.model->parse(settings);
    decoded.output = stream.str();
    return decoded;
}

// A triangle (opcode 3) and a quad (opcode 4) over four vertices, texture records 0 and 1.
ObjPayload staticModel(Buffer::Endian endian) {
    // The triangle's flags 0x85 make it reflective and its offset 0 picks record 0 (texture 4);
    // the quad's offset 0x10 picks record 1 (texture 9).
    ObjPayload payload(endian);
    payload.info(1)
        .textures({4, 9})
        .faces({{3, 0x85, 0x00, {0, 1, 2, 0}, {0, 1, 2, 0}}, {4, 0x00, 0x10, {0, 1, 2, 3}, {0, 1, 2, 3}}})
        .vertices("4DVL", {{-256, 512, 0}, {256, 0, 0}, {0, 256, 0}, {0, 0, 256}})
        .vertices("4DNL", {{0, 0, 100}, {0, 100, 0}, {100, 0, 0}, {0, 0, -100}});
    return payload;
}

// Two bones over the four vertices; bone 1 turns its x rotation from the table.
ObjPayload bonedModel(Buffer::Endian endian) {
    // Bone 0 covers vertices 0 and 1 and bone 1 covers 2 and 3; flags 0x3E leave one value
    // animated, 2 bytes a frame, so the three table values give three frames, matched by three box
    // frames.
    ObjPayload payload = staticModel(endian);
    payload.bones({{1, 0, 2, 0x3F, {-256, 0, 0}, {0, 0, 0}}, {2, 2, 2, 0x3E, {0, 256, 0}, {0, 0, 0}}})
        .animation({0, 512, 1024})
        .boxes(1, 3);
    return payload;
}

ObjPayload morphModel(Buffer::Endian endian) {
    // A second 4DVL and 4DNL add one morph frame, in which vertex 0 moves from y 512 to 768,
    // together with two box frames.
    ObjPayload payload = staticModel(endian);
    payload.vertices("4DVL", {{-256, 768, 0}, {256, 0, 256}, {0, 256, 0}, {0, 0, 512}})
        .vertices("4DNL", {{0, 0, 100}, {0, 100, 0}, {100, 0, 0}, {0, 0, -100}})
        .boxes(1, 2);
    return payload;
}

// Reads three consecutive 32-bit words of one vertex's component as floats; the component's
// wordOffset plus stride times the vertex index locates them.
glm::vec3 readVec3(const ModelBuilder &model, uint32_t component, uint32_t vertex) {
    const ModelBuilder::VertexComponent &c = model.getVertexComponents().at(component);
    glm::vec3 value;
    for(int i = 0; i < 3; i++)
        std::memcpy(&value[i], &model.getVertexWords().at(c.wordOffset + c.stride * vertex + i), 4);
    return value;
}

// Reads the first 32-bit word of a component for one vertex, such as the packed texture
// coordinates or a joint index.
uint32_t readWord(const ModelBuilder &model, uint32_t component, uint32_t vertex) {
    const ModelBuilder::VertexComponent &c = model.getVertexComponents().at(component);
    return model.getVertexWords().at(c.wordOffset + c.stride * vertex);
}

// Component indexes in the built vertex layout; boned models add the joint components and the one
// after them, six components instead of four.
constexpr uint32_t POSITION = 0, NORMAL = 1, TEXCOORD = 2, SPECULAR = 3, JOINTS = 4;

class ObjResourceTest : public testing::TestWithParam<Buffer::Endian> {};

// Records are kept as stored: corner 3 of texture record 1 is (16 + 6, 16 + 7) = (22, 23), and
// nothing is printed at level 0.
TEST_P(ObjResourceTest, DecodesStaticModelRecords) {
    Decoded d = decode(GetParam(), staticModel(GetParam()).bytes());
    ASSERT_TRUE(d.result);
    const ObjResource &m = *d.model;
    ASSERT_EQ(m.getPositions().size(), 4u);
    EXPECT_EQ(m.getPositions()[0], (ObjResource::Vertex{-256, 512, 0}));
    EXPECT_EQ(m.getNormals().size(), 4u);
    ASSERT_EQ(m.getTextureQuads().size(), 2u);
    EXPECT_EQ(m.getTextureQuads()[1].textureNumber, 9u);
    EXPECT_EQ(m.getTextureQuads()[1].u(3), 22);
    EXPECT_EQ(m.getTextureQuads()[1].v(3), 23);
    ASSERT_EQ(m.getTriangles().size(), 1u);
    ASSERT_EQ(m.getQuads().size(), 1u);
    EXPECT_TRUE(m.getTriangles()[0].reflective);
    EXPECT_FALSE(m.getQuads()[0].reflective);
    EXPECT_EQ(m.getQuads()[0].textureQuad, 1u);
    EXPECT_EQ(m.getQuads()[0].vertices, (std::array<uint32_t, 4>{0, 1, 2, 3}));
    EXPECT_EQ(m.getInfoFrameCount(), 1u);
    EXPECT_EQ(d.output, "");
}

TEST_P(ObjResourceTest, ChunkSummariesFromLevelTwoBoneDumpsFromThree) {
    // Level 2 prints the index and offset line and one hexadecimal summary per list chunk; level 3
    // adds a line per bone and the bytes an animation frame needs.
    Decoded two = decode(GetParam(), staticModel(GetParam()).bytes(), 2);
    EXPECT_EQ(two.output,
        "Mission::ObjResource::load() index #-1 at location 0x0\n"
        "triangle amount 2\n"
        "Mission::ObjResource::load() 3DQL has 0x2 faces\n"
        "Mission::ObjResource::load() 4DVL has 0x4 vertices\n"
        "Mission::ObjResource::load() 4DNL has 0x4 normals\n");
    ObjPayload payload(GetParam());
    // Flags 0x3B leave one of the six low bits clear, which means one animated 16-bit value, so a
    // frame needs 2 bytes.
    payload.info(0).bones({{1, 0, 2, 0x3B, {-256, 10, 0}, {0, 0, 4096}}});
    Decoded three = decode(GetParam(), payload.bytes(), 3);
    EXPECT_EQ(three.output,
        "Mission::ObjResource::load() index #-1 at location 0x0\n"
        "Mission::ObjResource::load() 3DHY: size = 1\n"
        "bone: parent index: 0x1, 0x0 with 0x0 normals, 0x0 with 0x2 vertices, opcode: 0x3b, "
        "position( -256, 10, 0 ), rotation( 0, 0, 4096 )\n"
        "bytes_per_frame_3DMI = 0x2\n");
}

// Lines of one chunk mix bases: the box chunk's sizes and counts are
// hexadecimal, the track lines after it decimal.
TEST_P(ObjResourceTest, EachDiagnosticNumberKeepsItsBase) {
    ObjPayload payload(GetParam());
    // Ten boxes of one per frame in a chunk 16 bytes longer than they need.
    const Bytes boxes = payload.w().u32(1).u32(10).zeros(11 * 16).take();
    // The AnmD chunk holds one track whose values 12, 26 and 300 are printed in decimal.
    const Bytes track = payload.w().u32(1).u32(0).u16(12).u16(26).u16(0).u16(0).u32(300).take();
    payload.info(0).chunk(tagID("3DBB"), boxes).chunk(tagID("AnmD"), track);
    const Bytes bytes = payload.bytes();
    Buffer data(bytes.data(), bytes.size());
    ObjResource model;
    model.setMemory(nullptr, &data);
    // Index 26 and offset 0x1234 appear in the first line, and the box lines print the index again
    // as 1a.
    model.setIndexWithinTag(26);
    model.setOffset(0x1234);
    std::ostringstream stream;
    Resource::ParseSettings settings;
    settings.endian = GetParam();
    settings.outputLevel = 2;
    settings.output = &stream;
    EXPECT_TRUE(model.parse(settings));
    // The expected size 0xb0 is 8 header bytes + 8 for the two counts + 10 boxes of 16 = 176; the
    // chunk has 16 more, 0xc0.
    EXPECT_EQ(stream.str(),
        "Mission::ObjResource::load() index #26 at location 0x1234\n"
        "Mission::ObjResource::load() 1a\n"
        "Mission::ObjResource::load() bounding box per frame is 1\n"
        "Mission::ObjResource::load() 3DBB frames is a\n"
        "Mission::ObjResource::load() The tag size should be b0 instead it is c0\n"
        "Mission::ObjResource::load() AnmD has 1 tracks\n"
        "f: 12 t: 26 f.d: 300\n");
}

// Every number the chunk summaries, bone dumps and box size lines print in
// hexadecimal, each chosen to read differently in decimal; the texture
// record count and the frame check after the chunks are decimal. (The info
// size and the bit field have tests of their own: 0x40 and 0x17.)
TEST_P(ObjResourceTest, HexadecimalNumbersReadDifferentlyInDecimal) {
    ObjPayload payload(GetParam());
    // Ten bones with all six components animated: 12 bytes a frame each.
    BoneRecord bone{26, 29, 30, 0xC0, {26, -26, 0}, {0, 0, 4096}};
    // Depth 26, vertex start 29 and count 30, normal start 27 and count 28, flags 0xC0: each is
    // above 9, so hexadecimal and decimal differ.
    bone.normalStart = 27;
    bone.normalCount = 28;
    // Eleven frames of 26 boxes in a chunk one box longer than they need.
    const Bytes boxes = payload.w().u32(26).u32(26 * 11).zeros((26 * 11 + 1) * 16).take();
    // Twenty-six triangles, 27 positions and 28 normals give the counts 0x1a, 0x1b and 0x1c.
    payload.info(0)
        .textures(std::vector<uint32_t>(26, 0))
        .faces(std::vector<Face>(26, Face{3, 0, 0, {0, 1, 2}, {}}))
        .vertices("4DVL", std::vector<std::array<int16_t, 3>>(27))
        .vertices("4DNL", std::vector<std::array<int16_t, 3>>(28))
        .bones(std::vector<BoneRecord>(10, bone))
        .chunk(tagID("3DBB"), boxes);
    const Bytes bytes = payload.bytes();
    Buffer data(bytes.data(), bytes.size());
    ObjResource model;
    model.setMemory(nullptr, &data);
    model.setIndexWithinTag(27);
    model.setOffset(0x1234);
    std::ostringstream stream;
    Resource::ParseSettings settings;
    settings.endian = GetParam();
    settings.outputLevel = 3;
    settings.output = &stream;
    EXPECT_TRUE(model.parse(settings));

    // The index line stays decimal (27) while the chunk summaries are hexadecimal.
    std::string expected = "Mission::ObjResource::load() index #27 at location 0x1234\n"
                           "triangle amount 26\n"
                           "Mission::ObjResource::load() 3DQL has 0x1a faces\n"
                           "Mission::ObjResource::load() 4DVL has 0x1b vertices\n"
                           "Mission::ObjResource::load() 4DNL has 0x1c normals\n"
                           "Mission::ObjResource::load() 3DHY: size = a\n";
    for(int b = 0; b < 10; b++) {
        expected += "bone: parent index: 0x1a, 0x1b with 0x1c normals, 0x1d with 0x1e vertices, opcode: 0xc0, "
                    "position( 26, -26, 0 ), rotation( 0, 0, 4096 )\n";
    }
    // Ten bones of 12 bytes give 120 = 0x78; the expected box size is 16 + 26 x 11 x 16 = 4592 =
    // 0x11f0, while the chunk is 4608 = 0x1200.
    expected += "bytes_per_frame_3DMI = 0x78\n"
                "Mission::ObjResource::load() 1b\n"
                "Mission::ObjResource::load() bounding box per frame is 1a\n"
                "Mission::ObjResource::load() 3DBB frames is b\n"
                "Mission::ObjResource::load() The tag size should be 11f0 instead it is 1200\n"
                // No table: no bone animation frames, which eleven box frames do not match.
                "Mission::ObjResource::load() 27\n"
                "Mission::ObjResource::load() bounding box per frame is 26\n"
                "Mission::ObjResource::load() 3DBB frames is 11\n"
                "Mission::ObjResource::load() 3DBB frames not equal to 0\n";
    EXPECT_EQ(stream.str(), expected);
}

// In these cases opcodes 4 and 0x0C give quads and opcodes 3 and 5 give triangles; flags 0x85,
// 0x80 and 0x8F come out reflective but 0x95 does not; offsets 0x3F and 0x30 both pick record 3.
TEST_P(ObjResourceTest, FaceOpcodesFlagsAndTextureOffsets) {
    struct Case {
        uint8_t opcode, flags;
        uint16_t offset;
        bool quad, reflective;
        uint32_t textureQuad;
    };
    const Case cases[] = {{0x0C, 0x85, 0x0030, true, true, 3}, {0x03, 0x95, 0x003F, false, false, 3},
        {0x04, 0x80, 0x0010, true, true, 1}, {0x05, 0x8F, 0x0000, false, true, 0}};
    for(const Case &c : cases) {
        ObjPayload payload(GetParam());
        payload.info(1).faces({{c.opcode, c.flags, c.offset, {1, 2, 3, 4}, {5, 6, 7, 8}}});
        Decoded d = decode(GetParam(), payload.bytes());
        SCOPED_TRACE(int(c.opcode));
        ASSERT_EQ(d.model->getQuads().size(), c.quad ? 1u : 0u);
        ASSERT_EQ(d.model->getTriangles().size(), c.quad ? 0u : 1u);
        if(c.quad) {
            EXPECT_EQ(d.model->getQuads()[0].reflective, c.reflective);
            EXPECT_EQ(d.model->getQuads()[0].textureQuad, c.textureQuad);
        } else {
            const ObjResource::FaceTriangle &t = d.model->getTriangles()[0];
            EXPECT_EQ(t.reflective, c.reflective);
            EXPECT_EQ(t.textureQuad, c.textureQuad);
            EXPECT_EQ(t.vertices, (std::array<uint32_t, 3>{1, 2, 3}));
            EXPECT_EQ(t.normals, (std::array<uint32_t, 3>{5, 6, 7}));
            // A face stored as a triangle drops its fourth vertex and normal byte and has quadHalf
            // 0.
            EXPECT_EQ(t.quadHalf, 0);
        }
    }
}

TEST_P(ObjResourceTest, FirstChunkMustBeInfo) {
    ObjPayload payload(GetParam());
    // The texture records come before the info chunk, so parse returns false after reading the one
    // texture record but before the 4DVL that follows.
    payload.textures({1}).info(1).vertices("4DVL", {{1, 2, 3}});
    Decoded quiet = decode(GetParam(), payload.bytes(), 0);
    EXPECT_FALSE(quiet.result);
    EXPECT_EQ(quiet.output, "");
    EXPECT_EQ(quiet.model->getTextureQuads().size(), 1u);
    EXPECT_TRUE(quiet.model->getPositions().empty());
    // Only level 1 and up prints the rejection.
    Decoded loud = decode(GetParam(), payload.bytes(), 1);
    EXPECT_EQ(loud.output, "Mission::ObjResource::load() This is not a valid Obj file!\n");
}

// A 56-byte info payload makes the chunk 0x40 long; at level 0 the frame count 7 is still read,
// but at level 1 the size message is printed and the count stays 0.
TEST_P(ObjResourceTest, InfoOfWrongSizeDecodedOnlyAtLevelZero) {
    ObjPayload payload(GetParam());
    payload.info(7, 0, 0, 56);
    Decoded quiet = decode(GetParam(), payload.bytes(), 0);
    EXPECT_TRUE(quiet.result);
    EXPECT_EQ(quiet.model->getInfoFrameCount(), 7u);
    Decoded loud = decode(GetParam(), payload.bytes(), 1);
    EXPECT_TRUE(loud.result);
    EXPECT_EQ(loud.model->getInfoFrameCount(), 0u);
    EXPECT_EQ(loud.output, "Mission::ObjResource::load() 4DGI should have size of 0x3c not 0x40\n");
}

// These messages print even at level 0: kind 1 with bits 0x01 reports 0x80, kind 0x10 with bits
// 0x17 reports 0x17, and the other pairs print nothing.
TEST_P(ObjResourceTest, BitFieldMessageAtEveryLevel) {
    struct Case {
        uint8_t kind, bits;
        std::string expected;
    };
    const Case cases[] = {{1, 0x08, ""}, {1, 0x01, "Mission::ObjResource::load() bitfield actually is 0x80\n"},
        {0x10, 0x17, "Mission::ObjResource::load() bitfield actually is 0x17\n"}, {0x10, 0x55, ""}, {2, 0x17, ""}};
    for(const Case &c : cases) {
        ObjPayload payload(GetParam());
        payload.info(0, c.kind, c.bits);
        EXPECT_EQ(decode(GetParam(), payload.bytes(), 0).output, c.expected) << int(c.kind) << " " << int(c.bits);
    }
}

TEST_P(ObjResourceTest, MorphFramesAndTheirFrameCheck) {
    // Three 4DVL chunks give a base list and two morph frames, and two 4DNL chunks give a base
    // list and one frame; one info frame against three box frames prints the frame check even at
    // level 0, with the default index -1.
    ObjPayload payload(GetParam());
    payload.info(1)
        .vertices("4DVL", {{1, 2, 3}})
        .vertices("4DVL", {{4, 5, 6}})
        .vertices("4DVL", {{7, 8, 9}})
        .vertices("4DNL", {{0, 0, 1}})
        .vertices("4DNL", {{0, 1, 0}})
        .boxes(1, 3);
    Decoded d = decode(GetParam(), payload.bytes(), 0);
    EXPECT_EQ(d.model->getPositions().size(), 1u);
    ASSERT_EQ(d.model->getMorphPositionFrames().size(), 2u);
    EXPECT_EQ(d.model->getMorphPositionFrames()[1][0], (ObjResource::Vertex{7, 8, 9}));
    EXPECT_EQ(d.model->getMorphNormalFrames().size(), 1u);
    EXPECT_EQ(d.model->getBoundingBoxFrames(), 3u);
    EXPECT_EQ(d.output,
        "Mission::ObjResource::load() -1\n"
        "Mission::ObjResource::load() 4DGI frames is 1\n"
        "Mission::ObjResource::load() 4DGI frames not equal to 3\n");
}

TEST_P(ObjResourceTest, BoneRecordsAndTheirFlags) {
    // Flags 0x3F: every component constant; 0x00 and 0xC0: six animated
    // components each, 24 bytes a frame, so 25 table values give 2 frames.
    ObjPayload payload(GetParam());
    // Bone 2's flags 0xC0 leave all six components animated and keep their top two bits as
    // unknownTopBits 3; the largest depth, 3, is the maximum.
    payload.info(2).bones({{1, 0, 0, 0x3F, {}, {}}, {2, 4, 3, 0x00, {1, 2, 3}, {-4, 5, -6}}, {3, 0, 0, 0xC0, {}, {}}});
    payload.animation(std::vector<uint16_t>(25, 0)).boxes(1, 2);
    Decoded d = decode(GetParam(), payload.bytes(), 0);
    ASSERT_EQ(d.model->getBones().size(), 3u);
    EXPECT_EQ(d.model->getMaxBoneDepth(), 3u);
    EXPECT_EQ(d.model->getBoneAnimationFrameCount(), 2u);
    const ObjResource::Bone &bone = d.model->getBones()[1];
    EXPECT_EQ(bone.vertexStart, 4u);
    EXPECT_EQ(bone.vertexCount, 3u);
    EXPECT_EQ(bone.position, (std::array<int16_t, 3>{1, 2, 3}));
    EXPECT_EQ(bone.rotation, (std::array<int16_t, 3>{-4, 5, -6}));
    EXPECT_EQ(d.model->getBones()[2].unknownTopBits, 3);
    EXPECT_FALSE(d.model->getBones()[2].positionConstant[0]);
    EXPECT_TRUE(d.model->getBones()[0].rotationConstant[2]);
    EXPECT_EQ(d.output, "");
}

TEST_P(ObjResourceTest, BoneFrameCountFromTable) {
    // 12 bytes a frame and a table of 60 values: 10 frames; box frames 10 or 9 pass.
    for(uint32_t boxFrames : {10u, 9u, 8u}) {
        ObjPayload payload(GetParam());
        // Flags 0 on bone 0 animate all six values, 12 bytes a frame, while bone 1 adds none; 60
        // values are 120 bytes, which makes 10 frames.
        payload.info(10).bones({{1, 0, 0, 0x00, {}, {}}, {2, 0, 0, 0x3F, {}, {}}});
        payload.animation(std::vector<uint16_t>(60, 0)).boxes(2, boxFrames);
        Decoded d = decode(GetParam(), payload.bytes(), 0);
        EXPECT_EQ(d.model->getBoneAnimationFrameCount(), 10u);
        // Nine box frames, one short of ten, pass silently; eight print the frame check.
        const std::string expected = boxFrames == 8 ? "Mission::ObjResource::load() -1\n"
                                                      "Mission::ObjResource::load() bounding box per frame is 2\n"
                                                      "Mission::ObjResource::load() 3DBB frames is 8\n"
                                                      "Mission::ObjResource::load() 3DBB frames not equal to 10\n"
                                                    : "";
        EXPECT_EQ(d.output, expected);
    }
}

TEST_P(ObjResourceTest, ShortChunks) {
    ObjPayload passed(GetParam());
    // 3DRL and ZZZZ state a size of 4, less than their own 8-byte header; both are passed over,
    // only the unknown tag is reported at level 1, and the 4DVL after them still decodes.
    passed.info(0).raw(passed.w().tag(tagID("3DRL")).u32(4).tag(tagID("ZZZZ")).u32(4).take()).vertices("4DVL", {{1, 1, 1}});
    Decoded d = decode(GetParam(), passed.bytes(), 1);
    EXPECT_TRUE(d.result);
    EXPECT_EQ(d.model->getPositions().size(), 1u);
    EXPECT_EQ(d.output, "Mission::ObjResource::load() ZZZZ not recognized\n");

    ObjPayload broken(GetParam());
    // A final 3DTL of size 4 has no bytes left for its payload, and decoding it throws.
    broken.info(0).raw(broken.w().tag(tagID("3DTL")).u32(4).take());
    EXPECT_THROW(decode(GetParam(), broken.bytes()), Buffer::BufferOutOfBounds);
}

TEST_P(ObjResourceTest, HierarchyShapeCountsThatOverflowAreHarmless) {
    // 8 x 0x20000000 wraps to 0 in 32 bits; the frame count must not divide by it.
    ObjPayload payload(GetParam());
    payload.info(0).chunk(tagID("3DHS"), payload.w().u32(0x20000000).zeros(16).take()).vertices("4DVL", {{1, 2, 3}});
    Decoded d = decode(GetParam(), payload.bytes(), 2);
    EXPECT_TRUE(d.result);
    EXPECT_EQ(d.model->getPositions().size(), 1u);
    EXPECT_NE(d.output.find("3DHS has 2 3D vectors, and contains about 0 frames."), std::string::npos);
}

// Decoding prints some numbers to the settings' stream in hexadecimal; after the throw, writing 26
// must still give "26", so the base is restored on the exception path too.
TEST_P(ObjResourceTest, ThrowingChunkLeavesTheStreamInDecimal) {
    ObjPayload broken(GetParam());
    broken.info(0).raw(broken.w().tag(tagID("3DTL")).u32(4).take());
    Buffer data(broken.bytes().data(), broken.bytes().size());
    ObjResource model;
    model.setMemory(nullptr, &data);
    std::ostringstream stream;
    Resource::ParseSettings settings;
    settings.endian = GetParam();
    settings.output = &stream;
    EXPECT_THROW(model.parse(settings), Buffer::BufferOutOfBounds);
    stream << 26;
    EXPECT_EQ(stream.str(), "26");
}

// Each tail is appended to a whole static model; sizes past the data, a size of 0xFFFFFF00 that
// would wrap a 32-bit position, and counts of 0xFFFFFFFF must each throw BufferOutOfBounds.
TEST_P(ObjResourceTest, SizesAndCountsPastTheData) {
    const Bytes valid = staticModel(GetParam()).bytes();
    struct Case {
        const char *name;
        Bytes tail;
    };
    const ByteWriter w(GetParam());
    const Case cases[] = {
        {"chunk past end", ByteWriter(w).tag(tagID("4DVL")).u32(0x100).u32(0).u32(1).take()},
        {"unknown past end", ByteWriter(w).tag(tagID("ZZZZ")).u32(0x100).take()},
        {"unknown wraps", ByteWriter(w).tag(tagID("ZZZZ")).u32(0xFFFFFF00).take()},
        {"huge face count", ByteWriter(w).chunk(tagID("3DQL"), ByteWriter(w).u32(1).u32(0xFFFFFFFF).zeros(12).take()).take()},
        {"huge vertex count", ByteWriter(w).chunk(tagID("4DNL"), ByteWriter(w).u32(0).u32(0xFFFFFFFF).zeros(8).take()).take()},
        {"huge box total", ByteWriter(w).chunk(tagID("3DBB"), ByteWriter(w).u32(1).u32(0xFFFFFFFF).zeros(16).take()).take()},
    };
    for(const Case &c : cases) {
        Bytes bytes = valid;
        bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
        EXPECT_THROW(decode(GetParam(), bytes), Buffer::BufferOutOfBounds) << c.name;
    }
}

// A 3DBB chunk holding only a zero per-frame count prints its message even at level 0.
TEST_P(ObjResourceTest, HugeBoxTotalPrintsSizeLines) {
    ObjPayload payload(GetParam());
    payload.info(0).chunk(tagID("3DBB"), payload.w().u32(0).take());
    EXPECT_EQ(
        decode(GetParam(), payload.bytes(), 0).output, "Mission::ObjResource::load() 3DBB unexpected number at beginning! 0\n");
}

// Joins the boned model with the morph model minus its first 0x3C bytes, its info chunk, so one
// info chunk leads both sets; every cut from 0 to the full length must decode or throw, and each
// decoded model must build.
TEST_P(ObjResourceTest, EveryTruncationIsHandled) {
    Bytes full = bonedModel(GetParam()).bytes();
    const Bytes morph = morphModel(GetParam()).bytes();
    full.insert(full.end(), morph.begin() + 0x3C, morph.end());
    for(size_t length = 0; length <= full.size(); length++) {
        Bytes cut(full.begin(), full.begin() + length);
        try {
            Decoded d = decode(GetParam(), cut);
            std::unique_ptr<ModelBuilder> model(d.model->createModel(nullptr));
            ASSERT_NE(model, nullptr);
        } catch(const Buffer::BufferOutOfBounds &) {
        }
    }
}

// Single bit flips break counts, indexes, flags and sizes one at a time;
// each damaged model must still decode or throw, build and export.
TEST_P(ObjResourceTest, EveryBitFlipIsHandled) {
    Bytes full = bonedModel(GetParam()).bytes();
    const Bytes morph = morphModel(GetParam()).bytes();
    full.insert(full.end(), morph.begin() + 0x3C, morph.end());
    Support::ScratchFolder folder;
    for(size_t flip = 0; flip < full.size() * 8; flip++) {
        Bytes damaged = full;
        // Flip n changes bit n % 8 of byte n / 8.
        damaged[flip / 8] ^= static_cast<uint8_t>(1u << (flip % 8));
        try {
            Decoded d = decode(GetParam(), damaged);
            std::unique_ptr<ModelBuilder> model(d.model->createModel(nullptr));
            ASSERT_NE(model, nullptr);
            // Only flips at multiples of 16, that is bit 0 of every second byte, are also written
            // out.
            if(flip % 16 == 0)
                d.model->write(folder.file("flipped").c_str(), {});
        } catch(const Buffer::BufferOutOfBounds &) {
        }
    }
}

// A resource given no memory fails to parse and its damage says there was no data.
TEST_P(ObjResourceTest, NoDataIsNotAModel) {
    ObjResource model;
    Resource::ParseSettings settings;
    settings.endian = GetParam();
    EXPECT_FALSE(model.parse(settings));
    EXPECT_EQ(model.getDamage(), "it has no data, so no model was decoded");
}

// One payload per row: damage is noted with what it cost, a form the model
// accepts whole stays silent. Every model writes a file, an empty one its note.
struct DamageCase {
    const char *name;
    // The capture-free lambdas in the table convert to this function pointer.
    Bytes (*build)(Buffer::Endian);
    bool parsed;
    // A part of the damage text; empty for a payload the model takes whole.
    const char *damage;
};

// Lets GoogleTest print a row by its name instead of its bytes.
void PrintTo(const DamageCase &row, std::ostream *out) {
    *out << row.name;
}

// The first chunk's tag overwritten with 0xFF bytes.
Bytes tagOverwritten(Bytes bytes) {
    std::fill_n(bytes.begin(), 4, 0xFF);
    return bytes;
}

// Three positions, so vertex index 3 is one past the list.
const std::vector<std::array<int16_t, 3>> THREE_POSITIONS = {{0, 0, 0}, {256, 0, 0}, {0, 256, 0}};

// Each row pairs a payload with parse's expected result and a part of the expected damage text;
// rows from WholeStaticModel on must leave no damage.
const DamageCase DAMAGE_CASES[] = {
    {"EmptyData", [](Buffer::Endian) { return Bytes(); }, false, "its data does not start with a 4DGI chunk"},
    {"InfoTagOverwritten", [](Buffer::Endian e) { return tagOverwritten(staticModel(e).bytes()); }, false,
        "its data does not start with a 4DGI chunk, so no model was decoded"},
    {"TexturesBeforeInfo", [](Buffer::Endian e) { return ObjPayload(e).textures({1}).info(1).bytes(); }, false,
        "its data does not start with a 4DGI chunk"},
    // The quad keeps its first half; the second names vertex 3.
    {"QuadCornerPastThePositions",
        [](Buffer::Endian e) {
            return ObjPayload(e)
                .info(1)
                .textures({0})
                .faces({{4, 0, 0, {0, 1, 2, 3}, {}}})
                .vertices("4DVL", THREE_POSITIONS)
                .bytes();
        },
        true, "1 of its 1 faces name a texture record, vertex or normal past its list, so those faces were left out"},
    {"TrianglePastTheTextureRecords",
        [](Buffer::Endian e) {
            // Offset 0x20 picks texture record 2, one past the two records.
            return ObjPayload(e)
                .info(1)
                .textures({0, 1})
                .faces({{3, 0, 0x20, {0, 1, 2}, {}}})
                .vertices("4DVL", THREE_POSITIONS)
                .bytes();
        },
        true, "1 of its 1 faces name"},
    {"TrianglePastTheNormals",
        [](Buffer::Endian e) {
            // The first face names normal 2 of two normals, while the second face's normals fit,
            // so one of the two faces is dropped.
            return ObjPayload(e)
                .info(1)
                .textures({0})
                .faces({{3, 0, 0, {0, 1, 2}, {0, 1, 2}}, {3, 0, 0, {0, 1, 2}, {0, 1, 0}}})
                .vertices("4DVL", THREE_POSITIONS)
                .vertices("4DNL", {{0, 0, 1}, {0, 1, 0}})
                .bytes();
        },
        true, "1 of its 2 faces name"},
    {"ShortPositionMorphFrame",
        [](Buffer::Endian e) {
            // Two base positions, but a morph frame of only one.
            return ObjPayload(e).info(2).vertices("4DVL", {{1, 2, 3}, {4, 5, 6}}).vertices("4DVL", {{1, 2, 3}}).bytes();
        },
        true, "its position morph frame 0 holds 1 of its 2 positions, so the others were not morphed"},
    {"ShortNormalMorphFrame",
        [](Buffer::Endian e) {
            return ObjPayload(e)
                .info(2)
                .vertices("4DVL", {{1, 2, 3}})
                .vertices("4DVL", {{1, 2, 4}})
                .vertices("4DNL", {{0, 0, 1}, {0, 1, 0}})
                .vertices("4DNL", {{0, 0, 1}})
                .bytes();
        },
        true, "its normal morph frame 0 holds 1 of its 2 normals"},
    // Rotation z is animated from offset 5 of a table of 3 values: 3 frames.
    {"AnimationPastTheTable",
        [](Buffer::Endian e) {
            return ObjPayload(e).info(3).bones({{1, 0, 0, 0x3E, {}, {0, 0, 5}}}).animation({0, 0, 0}).bytes();
        },
        true, "bone 0 reads animation values past its table, so some of its joint values were not decoded"},
    {"BoneWithoutParentLevel",
        [](Buffer::Endian e) {
            // Depth 3 follows depth 1 with no depth-2 bone before it.
            return ObjPayload(e).info(1).bones({{1, 0, 0, 0x3E, {}, {}}, {3, 0, 0, 0x3F, {}, {}}}).animation({0}).bytes();
        },
        true, "bone 1 has no bone one level up before it, so it was given no parent"},

    {"WholeStaticModel", [](Buffer::Endian e) { return staticModel(e).bytes(); }, true, ""},
    {"WholeBonedModel", [](Buffer::Endian e) { return bonedModel(e).bytes(); }, true, ""},
    {"WholeMorphModel", [](Buffer::Endian e) { return morphModel(e).bytes(); }, true, ""},
    // Its export is the note of an empty model.
    {"InfoOnly", [](Buffer::Endian e) { return ObjPayload(e).info(1).bytes(); }, true, ""},
    {"InfoOfAnotherSize", [](Buffer::Endian e) { return ObjPayload(e).info(7, 0, 0, 56).bytes(); }, true, ""},
    {"BitFieldNotAccepted", [](Buffer::Endian e) { return ObjPayload(e).info(0, 0x10, 0x17).bytes(); }, true, ""},
    {"LeadingValueNotOne",
        [](Buffer::Endian e) {
            ObjPayload payload(e);
            // A leading word of 2 instead of 1 is taken without a note.
            return payload.info(1).chunk(tagID("3DTL"), payload.w().u32(2).zeros(16).take()).bytes();
        },
        true, ""},
    {"RecordsWithTrailingBytes",
        [](Buffer::Endian e) {
            ObjPayload payload(e);
            // One 16-byte texture record plus 5 stray bytes, then one 20-byte bone record plus 3.
            payload.info(1).chunk(tagID("3DTL"), payload.w().u32(1).zeros(16 + 5).take());
            return payload.chunk(tagID("3DHY"), payload.w().u32(1).u8(1).zeros(19 + 3).take()).bytes();
        },
        true, ""},
    {"NoBoxesPerFrame",
        [](Buffer::Endian e) {
            ObjPayload payload(e);
            // Zero boxes per frame and zero in total decode without damage.
            return payload.info(1).chunk(tagID("3DBB"), payload.w().u32(0).u32(0).take()).bytes();
        },
        true, ""},
    {"BoxChunkLongerThanItsBoxes",
        [](Buffer::Endian e) {
            ObjPayload payload(e);
            // One box of 16 bytes in 32 bytes of box data.
            return payload.info(1).chunk(tagID("3DBB"), payload.w().u32(1).u32(1).zeros(32).take()).bytes();
        },
        true, ""},
    // Three frames of positions, three of boxes, one in "4DGI": its lines only.
    {"FrameCountsDisagree",
        [](Buffer::Endian e) {
            return ObjPayload(e)
                .info(1)
                .vertices("4DVL", {{1, 2, 3}})
                .vertices("4DVL", {{4, 5, 6}})
                .vertices("4DVL", {{7, 8, 9}})
                .boxes(1, 3)
                .bytes();
        },
        true, ""},
    {"PassedOverChunks",
        [](Buffer::Endian e) {
            ObjPayload payload(e);
            // None of these chunks adds damage, including the final 3DRL whose stated size 4 is
            // below its 8-byte header.
            payload.info(1).chunk(tagID("3DTA"), Bytes(4)).chunk(tagID("3DAL"), Bytes(4)).chunk(tagID("3DRF"), Bytes(4));
            payload.chunk(tagID("AnmD"), payload.w().u32(1).zeros(16).take());
            payload.chunk(tagID("3DHS"), payload.w().u32(1).zeros(8).take());
            return payload.raw(payload.w().tag(tagID("3DRL")).u32(4).take()).bytes();
        },
        true, ""},
    {"UnknownChunk", [](Buffer::Endian e) { return staticModel(e).chunk(tagID("ZZZZ"), Bytes(6)).bytes(); }, true, ""},
    {"BonesWithoutAnimation",
        [](Buffer::Endian e) {
            // A bone over vertices 0 to 3 with flags 0x3F and no 3DMI table.
            return staticModel(e).bones({{1, 0, 4, 0x3F, {-256, 0, 0}, {}}}).bytes();
        },
        true, ""},
    {"RootOfDepthZero",
        [](Buffer::Endian e) {
            // A root of depth 0 followed by a bone of depth 1 forms a valid hierarchy.
            return ObjPayload(e).info(1).bones({{0, 0, 0, 0x3E, {}, {}}, {1, 0, 0, 0x3F, {}, {}}}).animation({0}).bytes();
        },
        true, ""},
    {"MorphWithoutNormalFrames",
        [](Buffer::Endian e) {
            // A morph position frame with no matching normal frame.
            return staticModel(e).vertices("4DVL", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}).bytes();
        },
        true, ""},
};

class ObjDamageTest : public testing::TestWithParam<std::tuple<DamageCase, Buffer::Endian>> {};

// Every row, parsed or not, must still report export files.
TEST_P(ObjDamageTest, NamesWhatItDidNotDecode) {
    const DamageCase &row = std::get<0>(GetParam());
    const Buffer::Endian endian = std::get<1>(GetParam());
    Decoded d = decode(endian, row.build(endian));
    EXPECT_EQ(d.result, row.parsed);
    Support::expectDamage(*d.model, row.damage);
    EXPECT_TRUE(d.model->hasExportFiles());
}

INSTANTIATE_TEST_SUITE_P(Cases, ObjDamageTest,
    testing::Combine(testing::ValuesIn(DAMAGE_CASES), testing::Values(Buffer::LITTLE, Buffer::BIG)),
    Support::rowAndByteOrderName<DamageCase>);

TEST_P(ObjResourceTest, BuildsQuadsAsTwoTriangles) {
    Decoded d = decode(GetParam(), staticModel(GetParam()).bytes());
    std::unique_ptr<ModelBuilder> model(d.model->createModel(nullptr));
    // Nine vertices: three for the triangle and six for the quad split into two triangles.
    ASSERT_EQ(model->getCurrentVertex(), 9u);
    ASSERT_EQ(model->getVertexComponents().size(), 4u);
    // Texture number 4 (the triangle) sorts before 9 (the quad).
    EXPECT_EQ(readVec3(*model, POSITION, 0), glm::vec3(1.0f, 2.0f, 0.0f));
    EXPECT_EQ(readVec3(*model, NORMAL, 0), glm::vec3(0.0f, 0.0f, 1.0f));
    const glm::vec3 positions[4] = {{1, 2, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // The quad's corners 0, 1, 2, 3 are split into 0, 1, 2 and 2, 3, 0, starting at built vertex 3
    // after the triangle.
    const uint32_t quadVertices[6] = {0, 1, 2, 2, 3, 0};
    const uint32_t quadCorners[6] = {0, 1, 2, 2, 3, 0};
    for(uint32_t i = 0; i < 6; i++) {
        EXPECT_EQ(readVec3(*model, POSITION, 3 + i), positions[quadVertices[i]]) << i;
        // The low byte holds u and the next byte v, so corner c of record 1 is 16 + 2c and 17 +
        // 2c.
        const uint32_t uv = readWord(*model, TEXCOORD, 3 + i);
        EXPECT_EQ(uv & 0xFF, 16 + 2 * quadCorners[i]) << i;
        EXPECT_EQ((uv >> 8) & 0xFF, 17 + 2 * quadCorners[i]) << i;
    }
    float specular;
    // Specular is 1 at the reflective triangle's vertex 0 and 0 at the quad's first vertex, built
    // vertex 3.
    std::memcpy(&specular, &model->getVertexWords()[model->getVertexComponents()[SPECULAR].wordOffset], 4);
    EXPECT_EQ(specular, 1.0f);
    std::memcpy(&specular,
        &model->getVertexWords()[model->getVertexComponents()[SPECULAR].wordOffset + model->getWordsPerVertex() * 3], 4);
    EXPECT_EQ(specular, 0.0f);
    ASSERT_EQ(model->getMaterials().size(), 1u);
    // With no texture references set, both texture numbers fall into one untextured material of
    // all nine vertices.
    EXPECT_EQ(model->getMaterials()[0].textureName, "");
    EXPECT_EQ(model->getMaterials()[0].vertexCount, 9u);
}

TEST_P(ObjResourceTest, DropsFacesWithIndexesPastTheirLists) {
    struct Case {
        const char *name;
        Face face;
        bool withNormals;
        uint32_t vertices;
    };
    // A quad whose fourth corner is past the three positions keeps only its first triangle, 3
    // vertices; a texture record or normal past its list drops the whole face; with no normal list
    // the normal index is ignored and the normal points along x.
    const Case cases[] = {
        {"quad with v3 past the positions", {4, 0, 0x00, {0, 1, 2, 9}, {0, 1, 2, 0}}, true, 3},
        {"texture record past the list", {3, 0, 0x20, {0, 1, 2, 0}, {0, 1, 2, 0}}, true, 0},
        {"normal past the normals", {3, 0, 0x00, {0, 1, 2, 0}, {0, 1, 7, 0}}, true, 0},
        {"no normals at all", {3, 0, 0x00, {0, 1, 2, 0}, {0, 1, 7, 0}}, false, 3},
    };
    for(const Case &c : cases) {
        ObjPayload payload(GetParam());
        payload.info(1).textures({0, 1}).faces({c.face}).vertices("4DVL", {{0, 0, 0}, {256, 0, 0}, {0, 256, 0}});
        if(c.withNormals)
            payload.vertices("4DNL", {{0, 0, 5}, {0, 5, 0}, {5, 0, 0}});
        Decoded d = decode(GetParam(), payload.bytes());
        std::unique_ptr<ModelBuilder> model(d.model->createModel(nullptr));
        EXPECT_EQ(model->getCurrentVertex(), c.vertices) << c.name;
        if(!c.withNormals) {
            EXPECT_EQ(readVec3(*model, NORMAL, 2), glm::vec3(1.0f, 0.0f, 0.0f));
        }
    }
}

TEST_P(ObjResourceTest, OneMaterialPerTextureInAscendingOrder) {
    ObjPayload payload(GetParam());
    payload.info(1).textures({7, 2, 5}).vertices("4DVL", {{0, 0, 0}, {256, 0, 0}, {0, 256, 0}});
    // Offsets 0, 0x10, 0, 0x20 pick records 0, 1, 0 and 2, that is texture numbers 7, 2, 7 and 5.
    payload.faces(
        {{3, 0, 0x00, {0, 1, 2}, {}}, {3, 0, 0x10, {0, 1, 2}, {}}, {3, 0, 0x00, {0, 1, 2}, {}}, {3, 0, 0x20, {0, 1, 2}, {}}});
    Decoded d = decode(GetParam(), payload.bytes());
    // A reference's id is the texture number plus one: texture 2 takes id 3, texture 5 takes 6 and
    // texture 7 takes 8.
    d.model->setTextureReferences({{3, "cbmp_0.png"}, {6, "cbmp_1.png"}, {8, "cbmp_2.png"}});
    std::unique_ptr<ModelBuilder> model(d.model->createModel(nullptr));
    ASSERT_EQ(model->getMaterials().size(), 3u);
    const std::pair<std::string, uint32_t> expected[] = {{"cbmp_0.png", 3}, {"cbmp_1.png", 6}, {"cbmp_2.png", 8}};
    // Materials ascend by texture number (2, 5, 7), and texture 7 has two triangles, so 6
    // vertices.
    const uint32_t counts[] = {3, 3, 6};
    for(int i = 0; i < 3; i++) {
        EXPECT_EQ(model->getMaterials()[i].textureName, expected[i].first);
        EXPECT_EQ(model->getMaterials()[i].id, expected[i].second);
        EXPECT_EQ(model->getMaterials()[i].vertexCount, counts[i]);
    }
}

TEST_P(ObjResourceTest, MaterialsFollowTextureIdsNotListPositions) {
    // Texture record 0 names texture number 0, which no face uses: its
    // reference (id 1) comes first in the list but must not be taken.
    ObjPayload payload(GetParam());
    payload.info(1).textures({0, 2, 3}).vertices("4DVL", {{0, 0, 0}, {256, 0, 0}, {0, 256, 0}});
    payload.faces({{3, 0, 0x10, {0, 1, 2}, {}}, {3, 0, 0x20, {0, 1, 2}, {}}});
    Decoded d = decode(GetParam(), payload.bytes());
    // Texture 2 matches id 3; texture 3 would need id 4, which is absent.
    d.model->setTextureReferences({{1, "cbmp_0.png"}, {3, "cbmp_1.png"}});
    std::unique_ptr<ModelBuilder> model(d.model->createModel(nullptr));
    ASSERT_EQ(model->getMaterials().size(), 2u);
    EXPECT_EQ(model->getMaterials()[0].textureName, "cbmp_1.png");
    EXPECT_EQ(model->getMaterials()[0].id, 3u);
    // Texture number 3 has no reference: untextured.
    EXPECT_EQ(model->getMaterials()[1].textureName, "");
    EXPECT_EQ(model->getMaterials()[1].id, 0u);
}

TEST_P(ObjResourceTest, JointValuesFromConstantsAndTable) {
    ObjPayload payload(GetParam());
    // Position x animated at table offset -2; everything else constant.
    payload.info(1)
        .bones({{1, 0, 0, 0x1F, {-2, 512, 256}, {0, 0, 0}}})
        .animation({0, 1, 2, static_cast<uint16_t>(-768), 4, 5, 6});
    // Component 0 at frame f reads table index position x + f, so frame 5 reads -2 + 5 = 3, the
    // value -768, which is built as x = 768 / 256 = 3, with y 512 and z 256 giving 2 and 1.
    Decoded d = decode(GetParam(), payload.bytes());
    const ObjResource::Bone &bone = d.model->getBones()[0];
    EXPECT_EQ(d.model->getBoneValue(bone, 0, 5), -768);
    EXPECT_EQ(d.model->getJointPosition(bone, 5), glm::vec3(3.0f, 2.0f, 1.0f));
    EXPECT_EQ(d.model->getBoneValue(bone, 0, 2), 0);
    EXPECT_EQ(d.model->getBoneValue(bone, 0, 1), 0) << "index -1 is outside the table";
    EXPECT_EQ(d.model->getBoneValue(bone, 0, 9), 0) << "index 7 is outside the table";
    EXPECT_EQ(d.model->getBoneValue(bone, 1, 9), 512);
}

// Rotation values are in 4096ths of a turn, so 1024 is a quarter turn and 2048 a half; a y value
// turns about x, an x value about -y and a z value about -z.
TEST(ObjResourceRotationTest, QuarterAndHalfTurns) {
    struct Case {
        int16_t rx, ry, rz;
        glm::vec3 axis;
        float angle;
    };
    const float pi = 3.14159265f;
    const Case cases[] = {
        {0, 1024, 0, {1, 0, 0}, pi / 2}, {1024, 0, 0, {0, -1, 0}, pi / 2}, {0, 0, 2048, {0, 0, -1}, pi}, {0, 0, 0, {1, 0, 0}, 0}};
    for(const Case &c : cases) {
        ObjResource::Bone bone;
        bone.rotation = {c.rx, c.ry, c.rz};
        bone.rotationConstant = {true, true, true};
        const glm::quat q = ObjResource().getJointRotation(bone, 0);
        const glm::quat expected = glm::angleAxis(c.angle, c.axis);
        // Comparing |dot| with 1 accepts either sign, since q and -q are the same rotation.
        EXPECT_NEAR(std::fabs(glm::dot(q, expected)), 1.0f, 1e-5f) << c.rx << " " << c.ry << " " << c.rz;
    }
}

TEST_P(ObjResourceTest, BoneDepthsGiveParents) {
    ObjPayload payload(GetParam());
    // Each bone's parent is the nearest earlier bone one depth up: depths 1, 2, 2, 3, 1, 2, 3 give
    // parents none, 0, 0, 2, none, 4, 5.
    payload.info(2).bones({{1, 0, 0, 0x1F, {}, {}}, {2, 0, 0, 0x3F, {}, {}}, {2, 0, 0, 0x3F, {}, {}}, {3, 0, 0, 0x3F, {}, {}},
        {1, 0, 0, 0x3F, {}, {}}, {2, 0, 0, 0x3F, {}, {}}, {3, 0, 0, 0x3F, {}, {}}});
    payload.animation({0, 0});
    Decoded d = decode(GetParam(), payload.bytes());
    std::unique_ptr<ModelBuilder> model(d.model->createModel(nullptr));
    ASSERT_EQ(model->getJoints().size(), 7u);
    // Bone 0 animates one value, so the table's two values make two frames and two joint
    // positions.
    EXPECT_EQ(model->getJoints()[0].positions.size(), 2u);
    const int parents[] = {-1, 0, 0, 2, -1, 4, 5};
    for(int i = 0; i < 7; i++) {
        const ModelBuilder::Joint &joint = model->getJoints()[i];
        EXPECT_EQ(joint.parent == nullptr ? -1 : int(joint.parentIndex), parents[i]) << i;
    }
}

// A first bone of depth 3 has nothing one level up and stays a root.
TEST_P(ObjResourceTest, BoneWithoutParentLevelStaysARoot) {
    ObjPayload payload(GetParam());
    payload.info(1).bones({{3, 0, 0, 0x1F, {}, {}}, {1, 0, 0, 0x3F, {}, {}}}).animation({0});
    Decoded d = decode(GetParam(), payload.bytes());
    std::unique_ptr<ModelBuilder> model(d.model->createModel(nullptr));
    ASSERT_EQ(model->getJoints().size(), 2u);
    EXPECT_EQ(model->getJoints()[0].parent, nullptr);
}

TEST_P(ObjResourceTest, VerticesTakeTheLastBoneCoveringThem) {
    ObjPayload payload = staticModel(GetParam());
    // The bones cover vertices 0 to 1, 1 to 2 and 3; vertex 1 lies in bones 0 and 1 and takes 1,
    // the later one.
    payload.bones({{1, 0, 2, 0x3F, {}, {}}, {2, 1, 2, 0x3F, {}, {}}, {1, 3, 1, 0x3F, {}, {}}});
    Decoded d = decode(GetParam(), payload.bytes());
    std::unique_ptr<ModelBuilder> model(d.model->createModel(nullptr));
    ASSERT_EQ(model->getVertexComponents().size(), 6u);
    // Vertices of the triangle: 0, 1, 2; of the quad: 0, 1, 2, 2, 3, 0.
    const uint32_t expected[] = {0, 1, 1, 0, 1, 1, 1, 2, 0};
    for(uint32_t i = 0; i < 9; i++) {
        EXPECT_EQ(readWord(*model, JOINTS, i), expected[i]) << i;
        // The component after the joint index is 255 for every vertex.
        EXPECT_EQ(readWord(*model, JOINTS + 1, i), 255u);
    }
}

TEST_P(ObjResourceTest, MorphFramesBecomePositionAndNormalTargets) {
    Decoded d = decode(GetParam(), morphModel(GetParam()).bytes());
    std::unique_ptr<ModelBuilder> model(d.model->createModel(nullptr));
    ASSERT_EQ(model->getNumMorphFrames(), 1u);
    ASSERT_EQ(model->getMorphComponents().size(), 2u);
    float dy;
    std::memcpy(&dy, &model->getMorphFrames()[0][1], 4);
    EXPECT_EQ(dy, 1.0f); // vertex 0 moves from y 2 to y 3
}

// A morph frame of one position gives vertex 1, which is past it, a zero offset, so that vertex
// keeps its base position.
TEST_P(ObjResourceTest, ShortMorphFrameKeepsBasePositions) {
    ObjPayload payload = staticModel(GetParam());
    payload.vertices("4DVL", {{0, 0, 0}});
    Decoded d = decode(GetParam(), payload.bytes());
    std::unique_ptr<ModelBuilder> model(d.model->createModel(nullptr));
    ASSERT_EQ(model->getNumMorphFrames(), 1u);
    const ModelBuilder::VertexComponent &c = model->getMorphComponents()[0];
    float dx;
    std::memcpy(&dx, &model->getMorphFrames()[0][c.wordOffset + c.stride * 1], 4);
    EXPECT_EQ(dx, 0.0f); // vertex 1 is past the frame
}

// A zero normal cannot be normalised, so it is built as (1, 0, 0).
TEST_P(ObjResourceTest, ZeroNormalPointsAlongX) {
    ObjPayload payload(GetParam());
    payload.info(1).textures({0}).faces({{3, 0, 0, {0, 1, 2}, {0, 0, 0}}});
    payload.vertices("4DVL", {{0, 0, 0}, {256, 0, 0}, {0, 256, 0}}).vertices("4DNL", {{0, 0, 0}});
    Decoded d = decode(GetParam(), payload.bytes());
    std::unique_ptr<ModelBuilder> model(d.model->createModel(nullptr));
    ASSERT_EQ(model->getCurrentVertex(), 3u);
    EXPECT_EQ(readVec3(*model, NORMAL, 0), glm::vec3(1.0f, 0.0f, 0.0f));
}

// A damaged file can pair many bones with a long table, or many faces with
// many morph frames; the model is then built without joints or morphs
// rather than with an allocation of the product.
TEST_P(ObjResourceTest, OversizedSkeletonIsLeftOut) {
    // Bone 0's flags 0x3E animate one value, 2 bytes a frame, so 2^19 + 1 table values give 524289
    // frames; the built model keeps its nine vertices and six components but has no joint.
    ObjPayload payload = staticModel(GetParam());
    payload.bones({{1, 0, 4, 0x3E, {}, {}}, {2, 0, 4, 0x3F, {}, {}}});
    payload.animation(std::vector<uint16_t>((1u << 19) + 1, 0));
    Decoded d = decode(GetParam(), payload.bytes());
    EXPECT_EQ(d.model->getBoneAnimationFrameCount(), (1u << 19) + 1);
    std::unique_ptr<ModelBuilder> model(d.model->createModel(nullptr));
    EXPECT_TRUE(model->getJoints().empty());
    EXPECT_EQ(model->getVertexComponents().size(), 6u);
    EXPECT_EQ(model->getCurrentVertex(), 9u);
    EXPECT_EQ(d.model->getDamage(), "its 2 bones of 524289 animation frames are more than a model holds, so no joint was built");
}

// Nineteen 4DVL chunks are a base list and 18 morph frames over 40000 triangles, which build
// 120000 vertices; the morph frames are left out and the damage says so.
TEST_P(ObjResourceTest, OversizedMorphIsLeftOut) {
    ObjPayload payload(GetParam());
    payload.info(19).textures({0});
    payload.faces(std::vector<Face>(40000, Face{3, 0, 0, {0, 1, 2}, {}}));
    for(int frame = 0; frame < 19; frame++)
        payload.vertices("4DVL", {{0, 0, 0}, {256, 0, 0}, {0, 256, int16_t(frame)}});
    Decoded d = decode(GetParam(), payload.bytes());
    EXPECT_EQ(d.model->getMorphPositionFrames().size(), 18u);
    std::unique_ptr<ModelBuilder> model(d.model->createModel(nullptr));
    EXPECT_EQ(model->getNumMorphFrames(), 0u);
    EXPECT_EQ(model->getCurrentVertex(), 120000u);
    EXPECT_EQ(
        d.model->getDamage(), "its 18 morph frames of 40000 triangles are more than a model holds, so no morph frame was built");
}

class ObjResourceExportTest : public ObjResourceTest {
protected:
    // Decodes bytes, names its textures and writes them beside the export.
    int exportModel(const Bytes &bytes, const std::string &name) {
        // The static model's texture numbers 4 and 9 match reference ids 5 and 10.
        decoded = decode(GetParam(), bytes);
        decoded.model->setResourceID(77);
        decoded.model->setTextureReferences({{5, "cbmp_0.png"}, {10, "cbmp_1.png"}});
        Support::writeTinyPng(folder.file("cbmp_0.png"));
        Support::writeTinyPng(folder.file("cbmp_1.png"));
        return decoded.model->write(folder.file(name).c_str(), {});
    }

    Support::ScratchFolder folder;
    Decoded decoded;
};

// The two texture numbers give two primitives and two images, and the scene is named from resource
// ID 77.
TEST_P(ObjResourceExportTest, StaticModelIsValidGltf) {
    EXPECT_EQ(exportModel(staticModel(GetParam()).bytes(), "static"), 1);
    EXPECT_VALID_GLTF(folder.file("static.gltf"));
    const Json::Value root = readJson(folder.file("static.gltf"));
    EXPECT_EQ(root["meshes"][0]["primitives"].size(), 2u);
    EXPECT_EQ(root["scenes"][0]["name"].asString(), "cobj_77");
    EXPECT_EQ(root["images"].size(), 2u);
}

// The single morph frame becomes one morph target.
TEST_P(ObjResourceExportTest, MorphModelIsValidGltf) {
    EXPECT_EQ(exportModel(morphModel(GetParam()).bytes(), "morph"), 1);
    EXPECT_VALID_GLTF(folder.file("morph.gltf"));
    const Json::Value root = readJson(folder.file("morph.gltf"));
    EXPECT_EQ(root["meshes"][0]["primitives"][0]["targets"].size(), 1u);
}

TEST_P(ObjResourceExportTest, BonedModelIsPosedInItsFirstFrame) {
    EXPECT_EQ(exportModel(bonedModel(GetParam()).bytes(), "boned"), 1);
    EXPECT_VALID_GLTF(folder.file("boned.gltf"));
    const Json::Value root = readJson(folder.file("boned.gltf"));
    ASSERT_EQ(root["skins"].size(), 1u);
    EXPECT_EQ(root["animations"].size(), 1u);
    // The triangle (texture number 4): vertices 0 (1, 2, 0) and 1 (-1, 0, 0)
    // ride bone 0, which moves them +1 in x; vertex 2 (0, 1, 0) rides bone 1,
    // +1 in y below bone 0. Unposed the x range would be -1 to 1.
    const Json::Value &primitive = root["meshes"][0]["primitives"][0];
    const Json::Value &accessor = root["accessors"][primitive["attributes"]["POSITION"].asUInt()];
    EXPECT_FLOAT_EQ(accessor["max"][0].asFloat(), 2.0f);
    EXPECT_FLOAT_EQ(accessor["min"][0].asFloat(), 0.0f);
    EXPECT_FLOAT_EQ(accessor["max"][1].asFloat(), 2.0f);
    EXPECT_FLOAT_EQ(accessor["min"][1].asFloat(), 0.0f);
}

// A bone with no animation table leaves the vertices unposed, so y still reaches 2 instead of
// collapsing to the origin.
TEST_P(ObjResourceExportTest, BonesWithoutAnimationFramesExportUnposed) {
    ObjPayload payload = staticModel(GetParam());
    payload.bones({{1, 0, 4, 0x3F, {-256, 0, 0}, {}}});
    EXPECT_EQ(exportModel(payload.bytes(), "still"), 1);
    EXPECT_VALID_GLTF(folder.file("still.gltf"));
    const Json::Value root = readJson(folder.file("still.gltf"));
    const Json::Value &primitive = root["meshes"][0]["primitives"][0];
    const Json::Value &accessor = root["accessors"][primitive["attributes"]["POSITION"].asUInt()];
    EXPECT_FLOAT_EQ(accessor["max"][1].asFloat(), 2.0f) << "not collapsed to the origin";
}

// An info chunk alone decodes to an empty model: write returns 0 and writes only a note named with
// _empty.txt after the path, giving index 4 and ID 1234.
TEST_P(ObjResourceExportTest, EmptyModelWritesANote) {
    ObjPayload payload(GetParam());
    payload.info(1);
    Buffer data(payload.bytes().data(), payload.bytes().size());
    ObjResource model;
    model.setMemory(nullptr, &data);
    model.setIndexWithinTag(4);
    model.setResourceID(1234);
    Resource::ParseSettings settings;
    settings.endian = GetParam();
    model.parse(settings);
    EXPECT_EQ(model.write(folder.file("empty").c_str(), {}), 0);
    EXPECT_EQ(folder.listFiles(), std::vector<std::string>{"empty_empty.txt"});
    const std::vector<unsigned char> text = folder.read("empty_empty.txt");
    EXPECT_EQ(std::string(text.begin(), text.end()), "Obj with index number of 4 or with id number 1234 is empty.\n");
}

// With --dry among other options nothing is written, and a path inside a missing folder also
// returns 0 with no file.
TEST_P(ObjResourceExportTest, DryRunWritesNothing) {
    Decoded d = decode(GetParam(), staticModel(GetParam()).bytes());
    EXPECT_EQ(d.model->write(folder.file("dry").c_str(), {"--other", "--dry"}), 0);
    EXPECT_TRUE(folder.listFiles().empty());
    EXPECT_EQ(d.model->write(folder.file("missing/model").c_str(), {}), 0);
    EXPECT_TRUE(folder.listFiles().empty());
}

// A Cobj resource with ID 12, opened through the container, decodes its two bones without damage
// and is named cobj_0 from index 0; its duplicate has the Cobj tag but holds no bones.
TEST_P(ObjResourceExportTest, OpenedFromAMissionFile) {
    Support::MissionFileBuilder file(GetParam());
    file.ctrl().resource(tagID("Cobj"), 12, bonedModel(GetParam()).bytes()).fill(8);
    ASSERT_TRUE(file.save(folder.file("mission.iff")));
    Data::Mission::IFF container;
    {
        Support::OutputCapture capture(std::cout);
        container.open(folder.file("mission.iff").c_str());
    }
    const std::vector<ObjResource *> models = ObjResource::getVector(container);
    ASSERT_EQ(models.size(), 1u);
    ASSERT_NE(models[0], nullptr);
    EXPECT_EQ(models[0]->getResourceID(), 12u);
    EXPECT_EQ(models[0]->getBones().size(), 2u);
    EXPECT_EQ(models[0]->getFullName(models[0]->getIndexWithinTag()), "cobj_0");
    EXPECT_EQ(models[0]->getDamage(), "");
    std::unique_ptr<Resource> copy(models[0]->duplicate());
    EXPECT_EQ(copy->getResourceTagID(), tagID("Cobj"));
    EXPECT_TRUE(static_cast<ObjResource *>(copy.get())->getBones().empty());
}

// Runs both suites once in each byte order.
INSTANTIATE_TEST_SUITE_P(BothOrders, ObjResourceTest, testing::Values(Buffer::LITTLE, Buffer::BIG), Support::byteOrderName);
INSTANTIATE_TEST_SUITE_P(BothOrders, ObjResourceExportTest, testing::Values(Buffer::LITTLE, Buffer::BIG), Support::byteOrderName);

}
