#include "ObjResource.h"

#include "BMPResource.h"
#include "IFF.h"
#include "TagID.h"
#include "utilities/DataTypes/ScalarType.h"
#include "utilities/DataTypes/Vec2UByteType.h"
#include "utilities/DataTypes/Vec3Type.h"
#include "utilities/DataTypes/Vec4UByteType.h"
#include "utilities/Writing/FileWriter.h"
#include "utilities/ModelBuilder.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <type_traits>

namespace Data::Mission {

const std::string ObjResource::FILE_EXTENSION = "cobj";

namespace {

using Utilities::Buffer;

constexpr uint32_t TAG_4DGI = tagID("4DGI");
constexpr uint32_t TAG_3DTL = tagID("3DTL");
constexpr uint32_t TAG_3DQL = tagID("3DQL");
constexpr uint32_t TAG_3DHY = tagID("3DHY");
constexpr uint32_t TAG_3DMI = tagID("3DMI");
constexpr uint32_t TAG_4DVL = tagID("4DVL");
constexpr uint32_t TAG_4DNL = tagID("4DNL");
constexpr uint32_t TAG_3DBB = tagID("3DBB");
constexpr uint32_t TAG_ANMD = tagID("AnmD");
constexpr uint32_t TAG_3DHS = tagID("3DHS");
constexpr uint32_t TAG_3DTA = tagID("3DTA");
constexpr uint32_t TAG_3DAL = tagID("3DAL");
constexpr uint32_t TAG_3DRF = tagID("3DRF");
constexpr uint32_t TAG_3DRL = tagID("3DRL");

constexpr uint32_t INFO_CHUNK_SIZE = 0x3C;
constexpr uint32_t TEXTURE_RECORD_SIZE = 16;
constexpr uint32_t BONE_RECORD_SIZE = 20;
constexpr uint32_t VERTEX_RECORD_SIZE = 8;
constexpr uint32_t BOX_RECORD_SIZE = 16;

const char *const PREFIX = "Mission::ObjResource::load() ";

bool isKnownTag(uint32_t tag) {
    switch(tag) {
    case TAG_4DGI:
    case TAG_3DTL:
    case TAG_3DQL:
    case TAG_3DHY:
    case TAG_3DMI:
    case TAG_4DVL:
    case TAG_4DNL:
    case TAG_3DBB:
    case TAG_ANMD:
    case TAG_3DHS:
    case TAG_3DTA:
    case TAG_3DAL:
    case TAG_3DRF:
    case TAG_3DRL:
        return true;
    default:
        return false;
    }
}

// The tag as its four characters, most significant byte first; a zero byte ends it.
std::string tagText(uint32_t tag) {
    std::string text;
    for(int shift = 24; shift >= 0; shift -= 8) {
        const char character = static_cast<char>((tag >> shift) & 0xFF);
        if(character == '\0')
            break;
        text += character;
    }
    return text;
}

uint8_t reverseBits(uint8_t value) {
    uint8_t reversed = 0;
    for(int bit = 0; bit < 8; bit++)
        reversed |= static_cast<uint8_t>(((value >> bit) & 1) << (7 - bit));
    return reversed;
}

bool isAcceptedBitField(uint8_t bitField) {
    static const uint8_t accepted[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x51, 0x53, 0x55};
    return std::find(std::begin(accepted), std::end(accepted), bitField) != std::end(accepted);
}

// A number as lower-case hexadecimal digits without a prefix, for the
// diagnostics that print it so; a negative number as the bits of its own
// width ("ffffffff" for a 32-bit -1), as a stream in hexadecimal prints it.
template <typename Integer>
std::string hexText(Integer value) {
    static_assert(std::is_integral<Integer>::value, "hexText takes an integer");
    uint64_t bits = static_cast<std::make_unsigned_t<Integer>>(value);
    std::string digits;
    do {
        digits.insert(digits.begin(), "0123456789abcdef"[bits & 0xF]);
        bits >>= 4;
    } while(bits != 0);
    return digits;
}

// Room for count records of recordSize bytes, never more than the reader still holds.
size_t boundedCount(uint64_t count, const Buffer::Reader &reader, uint32_t recordSize) {
    const uint64_t fits = (reader.totalSize() - reader.getPosition()) / recordSize;
    return static_cast<size_t>(std::min(count, fits));
}

}

// Decodes the chunk sequence of one model into its records.
class ObjResource::Parser {
public:
    Parser(ObjResource &model, const ParseSettings &settings)
        : model(model), endian(settings.endian), level(settings.outputLevel), out(*settings.output) {}

    bool run(Buffer::Reader &reader);

private:
    void parseChunk(uint32_t tag, uint32_t size, Buffer::Reader &chunk);
    void parseInfo(uint32_t size, Buffer::Reader &chunk);
    void parseTextureRecords(Buffer::Reader &chunk);
    void parseFaces(Buffer::Reader &chunk);
    void parseBones(uint32_t size, Buffer::Reader &chunk);
    void parseAnimationValues(Buffer::Reader &chunk);
    void parseVertices(uint32_t tag, Buffer::Reader &chunk);
    void parseBoundingBoxes(uint32_t size, Buffer::Reader &chunk);
    void parseAnimationTracks(Buffer::Reader &chunk);
    void parseHierarchyShapes(uint32_t size, Buffer::Reader &chunk);
    void skipUnknown(const Buffer::Reader::ChunkHeader &header, Buffer::Reader &reader);
    void checkLeadingOne(Buffer::Reader &chunk, const char *name);
    void printBone(const Bone &bone);
    void checkFrameCounts();
    void printBoxFrameMismatch(uint32_t expected);
    void printInfoFrameMismatch(uint32_t expected);

    ObjResource &model;
    Buffer::Endian endian;
    int32_t level;
    std::ostream &out;
    bool infoFound = false;
    uint32_t bytesPerFrame = 0;
};

bool ObjResource::Parser::run(Buffer::Reader &reader) {
    while(!reader.ended()) {
        const Buffer::Reader::ChunkHeader header = reader.readChunkHeader(endian);
        if(isKnownTag(header.tag)) {
            // A size below 8 counts as an empty chunk.
            Buffer::Reader chunk = reader.readChunkPayload(header, Buffer::Reader::ShortChunk::EMPTY);
            parseChunk(header.tag, header.size, chunk);
        } else {
            skipUnknown(header, reader);
        }
        if(!infoFound) {
            if(level >= 1)
                out << PREFIX << "This is not a valid Obj file!" << std::endl;
            break;
        }
    }
    checkFrameCounts();
    if(!infoFound)
        model.noteDamage("its data does not start with a 4DGI chunk, so no model was decoded");
    return infoFound;
}

void ObjResource::Parser::parseChunk(uint32_t tag, uint32_t size, Buffer::Reader &chunk) {
    switch(tag) {
    case TAG_4DGI:
        parseInfo(size, chunk);
        break;
    case TAG_3DTL:
        parseTextureRecords(chunk);
        break;
    case TAG_3DQL:
        parseFaces(chunk);
        break;
    case TAG_3DHY:
        parseBones(size, chunk);
        break;
    case TAG_3DMI:
        parseAnimationValues(chunk);
        break;
    case TAG_4DVL:
    case TAG_4DNL:
        parseVertices(tag, chunk);
        break;
    case TAG_3DBB:
        parseBoundingBoxes(size, chunk);
        break;
    case TAG_ANMD:
        parseAnimationTracks(chunk);
        break;
    case TAG_3DHS:
        parseHierarchyShapes(size, chunk);
        break;
    case TAG_3DTA:
    case TAG_3DAL:
        if(level >= 2)
            out << PREFIX << tagText(tag) << std::endl;
        break;
    default:
        break; // "3DRF" and "3DRL" are passed over whole.
    }
}

// An unknown chunk is stepped over, a size below 8 as an empty chunk.
void ObjResource::Parser::skipUnknown(const Buffer::Reader::ChunkHeader &header, Buffer::Reader &reader) {
    reader.skipChunkPayload(header);
    if(level >= 1)
        out << PREFIX << tagText(header.tag) << " not recognized" << std::endl;
}

void ObjResource::Parser::checkLeadingOne(Buffer::Reader &chunk, const char *name) {
    if(chunk.readU32(endian) != 1 && level >= 1)
        out << PREFIX << name << " unexpected number at beginning!" << std::endl;
}

// "4DGI", general information:
//   0  4  unknown, ignored
//   4  2  frame count
//   6  1  kind
//   7  1  bit field (bit-reversed for kind 1)
//   8 12  not read
//  20 20  five 32-bit values, ignored
//  40  4  four bytes, ignored
//  44  8  two 32-bit values, ignored
void ObjResource::Parser::parseInfo(uint32_t size, Buffer::Reader &chunk) {
    infoFound = true;
    if(size != INFO_CHUNK_SIZE && level >= 1) {
        out << PREFIX << "4DGI should have size of 0x3c not 0x" << hexText(size) << std::endl;
        return;
    }
    if(level >= 2)
        out << PREFIX << "index #" << model.getIndexWithinTag() << " at location 0x" << hexText(model.getOffset()) << std::endl;
    chunk.readU32(endian);
    model.infoFrameCount = chunk.readU16(endian);
    const uint8_t kind = chunk.readU8();
    uint8_t bitField = chunk.readU8();
    chunk.getReader(12);
    for(int i = 0; i < 5; i++)
        chunk.readU32(endian);
    chunk.getReader(4);
    chunk.readU32(endian);
    chunk.readU32(endian);
    if(kind == 1)
        bitField = reverseBits(bitField);
    if((kind == 0x10 || kind == 1) && !isAcceptedBitField(bitField))
        out << PREFIX << "bitfield actually is 0x" << hexText(bitField) << std::endl;
}

// "3DTL", texture records after a leading 1, each 16 bytes:
//   0  4  unknown, ignored
//   4  8  u0, v0, u1, v1, u2, v2, u3, v3
//  12  4  texture number (texture resource id - 1)
void ObjResource::Parser::parseTextureRecords(Buffer::Reader &chunk) {
    checkLeadingOne(chunk, "3DTL");
    const size_t count = (chunk.totalSize() - chunk.getPosition()) / TEXTURE_RECORD_SIZE;
    if(level >= 2)
        out << "triangle amount " << count << std::endl;
    model.textureQuads.reserve(model.textureQuads.size() + count);
    for(size_t i = 0; i < count; i++) {
        TextureQuad quad;
        chunk.readU32(endian);
        for(uint8_t &coord : quad.coords)
            coord = chunk.readU8();
        quad.textureNumber = chunk.readU32(endian);
        model.textureQuads.push_back(quad);
    }
}

// "3DQL", faces after a leading 1 and a face count, each 12 bytes:
//   0  1  opcode: (opcode & 7) == 4 is a quad, anything else a triangle
//   1  1  flags: (flags & 0xF0) == 0x80 is reflective
//   2  2  byte offset of the texture record; the record index is offset >> 4
//   4  4  vertex indexes 0 to 3
//   8  4  normal indexes 0 to 3
void ObjResource::Parser::parseFaces(Buffer::Reader &chunk) {
    checkLeadingOne(chunk, "3DQL");
    const uint32_t count = chunk.readU32(endian);
    if(level >= 2)
        out << PREFIX << "3DQL has 0x" << hexText(count) << " faces" << std::endl;
    for(uint32_t i = 0; i < count; i++) {
        const uint8_t opcode = chunk.readU8();
        const uint8_t flags = chunk.readU8();
        FaceQuad face;
        face.textureQuad = chunk.readU16(endian) >> 4;
        face.reflective = (flags & 0xF0) == 0x80;
        for(uint32_t &vertex : face.vertices)
            vertex = chunk.readU8();
        for(uint32_t &normal : face.normals)
            normal = chunk.readU8();
        if((opcode & 7) == 4) {
            model.quads.push_back(face);
            continue;
        }
        FaceTriangle triangle;
        triangle.reflective = face.reflective;
        triangle.textureQuad = face.textureQuad;
        std::copy_n(face.vertices.begin(), 3, triangle.vertices.begin());
        std::copy_n(face.normals.begin(), 3, triangle.normals.begin());
        model.triangles.push_back(triangle);
    }
}

// "3DHY", bones after a leading 1, each 20 bytes, listed depth first:
//   0  1  depth (1 for a root)
//   1  1  normal start      2  1  normal count
//   3  1  vertex start      4  1  vertex count
//   5  2  ignored
//   7  1  flags: bits 7-6 unused, bits 5-3 position x-z constant, bits 2-0 rotation x-z constant
//   8  6  position x, y, z (signed)
//  14  6  rotation x, y, z (signed)
void ObjResource::Parser::parseBones(uint32_t size, Buffer::Reader &chunk) {
    checkLeadingOne(chunk, "3DHY");
    const size_t count = (chunk.totalSize() - chunk.getPosition()) / BONE_RECORD_SIZE;
    if(level >= 2)
        out << PREFIX << "3DHY: size = " << hexText(count) << std::endl;
    if((size - 12) % BONE_RECORD_SIZE != 0 && level >= 1)
        out << PREFIX << "3DHY bones are not right!" << std::endl;
    for(size_t i = 0; i < count; i++) {
        Bone bone;
        bone.depth = chunk.readU8();
        bone.normalStart = chunk.readU8();
        bone.normalCount = chunk.readU8();
        bone.vertexStart = chunk.readU8();
        bone.vertexCount = chunk.readU8();
        chunk.readU16(endian);
        const uint8_t flags = chunk.readU8();
        for(int16_t &value : bone.position)
            value = chunk.readI16(endian);
        for(int16_t &value : bone.rotation)
            value = chunk.readI16(endian);
        bone.unknownTopBits = flags >> 6;
        for(int axis = 0; axis < 3; axis++) {
            bone.positionConstant[axis] = ((flags >> (5 - axis)) & 1) != 0;
            bone.rotationConstant[axis] = ((flags >> (2 - axis)) & 1) != 0;
            bytesPerFrame += bone.positionConstant[axis] ? 0 : 2;
            bytesPerFrame += bone.rotationConstant[axis] ? 0 : 2;
        }
        model.maxBoneDepth = std::max(model.maxBoneDepth, bone.depth);
        model.bones.push_back(bone);
        if(level >= 3)
            printBone(bone);
    }
    if(level >= 3)
        out << "bytes_per_frame_3DMI = 0x" << hexText(bytesPerFrame) << std::endl;
}

void ObjResource::Parser::printBone(const Bone &bone) {
    out << "bone: parent index: 0x" << hexText(bone.depth) << ", 0x" << hexText(bone.normalStart) << " with 0x"
        << hexText(bone.normalCount) << " normals, 0x" << hexText(bone.vertexStart) << " with 0x" << hexText(bone.vertexCount)
        << " vertices, opcode: 0x";
    unsigned flags = static_cast<unsigned>(bone.unknownTopBits) << 6;
    for(int axis = 0; axis < 3; axis++)
        flags |= (bone.positionConstant[axis] ? 1u : 0u) << (5 - axis) | (bone.rotationConstant[axis] ? 1u : 0u) << (2 - axis);
    out << hexText(flags) << ", position( " << bone.position[0] << ", " << bone.position[1] << ", " << bone.position[2]
        << " ), rotation( " << bone.rotation[0] << ", " << bone.rotation[1] << ", " << bone.rotation[2] << " )" << std::endl;
}

// "3DMI", the animation value table after a leading 1: unsigned 16-bit
// values up to the chunk's end. A later table replaces an earlier one.
void ObjResource::Parser::parseAnimationValues(Buffer::Reader &chunk) {
    checkLeadingOne(chunk, "3DMI");
    const size_t count = (chunk.totalSize() - chunk.getPosition()) / 2;
    std::vector<uint16_t> values(count);
    for(uint16_t &value : values)
        value = chunk.readU16(endian);
    model.animationValues = std::move(values);
}

// "4DVL" positions and "4DNL" normals, after an ignored value and a count,
// 8 bytes each: x, y, z (signed), then a dropped fourth value. The first
// chunk of a tag is the base set; every later one is a morph frame.
void ObjResource::Parser::parseVertices(uint32_t tag, Buffer::Reader &chunk) {
    const bool isPosition = tag == TAG_4DVL;
    chunk.readU32(endian);
    const uint32_t count = chunk.readU32(endian);
    if(level >= 2)
        out << PREFIX << (isPosition ? "4DVL has 0x" : "4DNL has 0x") << hexText(count) << (isPosition ? " vertices" : " normals")
            << std::endl;
    std::vector<Vertex> &base = isPosition ? model.positions : model.normals;
    std::vector<std::vector<Vertex>> &frames = isPosition ? model.morphPositions : model.morphNormals;
    std::vector<Vertex> *target = &base;
    if(!base.empty()) {
        frames.emplace_back();
        target = &frames.back();
    }
    target->reserve(boundedCount(count, chunk, VERTEX_RECORD_SIZE));
    for(uint32_t i = 0; i < count; i++) {
        Vertex vertex;
        for(int16_t &value : vertex)
            value = chunk.readI16(endian);
        chunk.readI16(endian);
        target->push_back(vertex);
    }
}

// "3DBB", bounding boxes: boxes per frame b, total t, then t / b frames of
// b boxes, 16 bytes each: three signed values, five unsigned ones.
void ObjResource::Parser::parseBoundingBoxes(uint32_t size, Buffer::Reader &chunk) {
    const uint32_t perFrame = chunk.readU32(endian);
    if(perFrame == 0) {
        out << PREFIX << "3DBB unexpected number at beginning! " << perFrame << std::endl;
        return;
    }
    const uint32_t total = chunk.readU32(endian);
    model.boxesPerFrame = perFrame;
    model.boxFrames = total / perFrame;
    const uint64_t boxCount = static_cast<uint64_t>(model.boxFrames) * perFrame;
    const uint64_t expected = 16 + BOX_RECORD_SIZE * boxCount;
    if(expected != size) {
        out << PREFIX << hexText(model.getIndexWithinTag()) << std::endl;
        out << PREFIX << "bounding box per frame is " << hexText(perFrame) << std::endl;
        out << PREFIX << "3DBB frames is " << hexText(model.boxFrames) << std::endl;
        out << PREFIX << "The tag size should be " << hexText(expected) << " instead it is " << hexText(size) << std::endl;
    }
    model.boxes.reserve(boundedCount(boxCount, chunk, BOX_RECORD_SIZE));
    for(uint64_t i = 0; i < boxCount; i++) {
        BoundingBox3D box;
        for(int16_t &value : box.values)
            value = chunk.readI16(endian);
        for(uint16_t &value : box.unknowns)
            value = chunk.readU16(endian);
        model.boxes.push_back(box);
    }
}

// "AnmD", animation tracks after a leading 1, 16 bytes each: four bytes,
// f (16-bit), t (16-bit), two bytes, a 16-bit value, a 32-bit value. Not kept.
void ObjResource::Parser::parseAnimationTracks(Buffer::Reader &chunk) {
    checkLeadingOne(chunk, "AnmD");
    const size_t count = (chunk.totalSize() - chunk.getPosition()) / 16;
    if(level >= 2)
        out << PREFIX << "AnmD has " << count << " tracks" << std::endl;
    for(size_t i = 0; i < count; i++) {
        chunk.readU32(endian);
        const uint16_t f = chunk.readU16(endian);
        const uint16_t t = chunk.readU16(endian);
        chunk.readU16(endian);
        chunk.readU16(endian);
        const uint32_t value = chunk.readU32(endian);
        if(level >= 2)
            out << "f: " << f << " t: " << t << " f.d: " << value << std::endl;
    }
}

// "3DHS": a count m, then frames of m records of four unsigned 16-bit values. Not kept.
void ObjResource::Parser::parseHierarchyShapes(uint32_t size, Buffer::Reader &chunk) {
    const uint32_t perFrame = chunk.readU32(endian);
    if(perFrame == 0)
        return;
    const uint64_t frames = (static_cast<uint64_t>(size) - 12) / (8ull * perFrame);
    if(level >= 2)
        out << PREFIX << "3DHS has " << (size - 12) / 8 << " 3D vectors, and contains about " << frames << " frames."
            << std::endl;
    for(uint64_t i = 0; i < frames * perFrame; i++)
        chunk.getReader(8);
}

void ObjResource::Parser::printBoxFrameMismatch(uint32_t expected) {
    out << PREFIX << model.getIndexWithinTag() << std::endl;
    out << PREFIX << "bounding box per frame is " << model.boxesPerFrame << std::endl;
    out << PREFIX << "3DBB frames is " << model.boxFrames << std::endl;
    out << PREFIX << "3DBB frames not equal to " << expected << std::endl;
}

void ObjResource::Parser::printInfoFrameMismatch(uint32_t expected) {
    out << PREFIX << model.getIndexWithinTag() << std::endl;
    out << PREFIX << "4DGI frames is " << model.infoFrameCount << std::endl;
    out << PREFIX << "4DGI frames not equal to " << expected << std::endl;
}

// The frame counts of the bounding boxes and of "4DGI" should agree with the
// morph frames (base set included) or with the bone animation frames.
void ObjResource::Parser::checkFrameCounts() {
    if(bytesPerFrame == 0) {
        if(model.morphPositions.empty())
            return;
        const uint32_t frames = static_cast<uint32_t>(model.morphPositions.size()) + 1;
        if(model.boxFrames != frames)
            printBoxFrameMismatch(frames);
        if(model.infoFrameCount != frames)
            printInfoFrameMismatch(frames);
        return;
    }
    const uint32_t frames = static_cast<uint32_t>(model.animationValues.size() / (bytesPerFrame / 2));
    model.boneFrames = frames;
    if(model.boxFrames != frames && model.boxFrames + 1 != frames)
        printBoxFrameMismatch(frames);
    if(model.infoFrameCount != frames)
        printInfoFrameMismatch(frames);
}

ObjResource::ObjResource() : maxBoneDepth(0), boneFrames(0), boxesPerFrame(0), boxFrames(0), infoFrameCount(0) {}

// A copy holds the buffers and numbers only; it is decoded again by parse.
ObjResource::ObjResource(const ObjResource &other)
    : ModelResource(other), maxBoneDepth(0), boneFrames(0), boxesPerFrame(0), boxFrames(0), infoFrameCount(0) {}

ObjResource::~ObjResource() {}

std::string ObjResource::getFileExtension() const {
    return FILE_EXTENSION;
}

uint32_t ObjResource::getResourceTagID() const {
    return IDENTIFIER_TAG;
}

namespace {

// Joint frames (bones times animation frames) and morphed vertices (kept
// vertices times morph frames) that one model may build; a damaged file could
// otherwise ask for the product of two payload-sized counts.
constexpr uint64_t MAX_JOINT_FRAMES = 1u << 20;
constexpr uint64_t MAX_MORPH_VERTICES = 1u << 21;

// Whether a face's texture record and the vertices and normals of its
// corners lie in their lists; a model without normals has its normal
// indexes untested.
bool indexesFit(
    const ObjResource &model, uint32_t textureQuad, const uint32_t *vertices, const uint32_t *normals, unsigned corners) {
    if(textureQuad >= model.getTextureQuads().size())
        return false;
    for(unsigned k = 0; k < corners; k++) {
        if(vertices[k] >= model.getPositions().size())
            return false;
        if(!model.getNormals().empty() && normals[k] >= model.getNormals().size())
            return false;
    }
    return true;
}

// Calls take with every triangle the model is built of: the file's
// triangles, then both halves of every quad, (v0, v1, v2) and (v2, v3, v0);
// a triangle whose indexes do not fit is left out.
template <typename Take>
void forEachKeptTriangle(const ObjResource &model, Take take) {
    auto keep = [&](const ObjResource::FaceTriangle &face) {
        if(indexesFit(model, face.textureQuad, face.vertices.data(), face.normals.data(), 3))
            take(face);
    };
    for(const ObjResource::FaceTriangle &face : model.getTriangles()) {
        ObjResource::FaceTriangle copy = face;
        copy.quadHalf = 0;
        keep(copy);
    }
    static const unsigned halves[2][3] = {{0, 1, 2}, {2, 3, 0}};
    for(const ObjResource::FaceQuad &quad : model.getQuads()) {
        for(uint8_t half = 0; half < 2; half++) {
            ObjResource::FaceTriangle face;
            face.quadHalf = half;
            face.reflective = quad.reflective;
            face.textureQuad = quad.textureQuad;
            for(int k = 0; k < 3; k++) {
                face.vertices[k] = quad.vertices[halves[half][k]];
                face.normals[k] = quad.normals[halves[half][k]];
            }
            keep(face);
        }
    }
}

uint64_t keptTriangleCount(const ObjResource &model) {
    uint64_t count = 0;
    forEachKeptTriangle(model, [&count](const ObjResource::FaceTriangle &) { count++; });
    return count;
}

// The morph frames the builder makes: none when they would make too many vertices.
uint32_t builtMorphFrames(const ObjResource &model, uint64_t keptTriangles) {
    const uint64_t frames = model.getMorphPositionFrames().size();
    return keptTriangles * 3 * frames > MAX_MORPH_VERTICES ? 0 : static_cast<uint32_t>(frames);
}

bool buildsJoints(const ObjResource &model) {
    return !model.getBones().empty() && model.getBoneAnimationFrameCount() > 0 &&
        static_cast<uint64_t>(model.getBones().size()) * model.getBoneAnimationFrameCount() <= MAX_JOINT_FRAMES;
}

std::string faceDamage(const ObjResource &model) {
    size_t damaged = 0;
    for(const ObjResource::FaceTriangle &face : model.getTriangles())
        damaged += indexesFit(model, face.textureQuad, face.vertices.data(), face.normals.data(), 3) ? 0 : 1;
    for(const ObjResource::FaceQuad &face : model.getQuads())
        damaged += indexesFit(model, face.textureQuad, face.vertices.data(), face.normals.data(), 4) ? 0 : 1;
    if(damaged == 0)
        return "";
    return std::to_string(damaged) + " of its " + std::to_string(model.getTriangles().size() + model.getQuads().size()) +
        " faces name a texture record, vertex or normal past its list, so those faces were left out";
}

// A morph frame shorter than its base set leaves the vertices past its end as they are in the base set.
std::string shortFrameDamage(const std::vector<std::vector<ObjResource::Vertex>> &frames, size_t baseSize, const char *what) {
    for(size_t f = 0; f < frames.size(); f++) {
        if(frames[f].size() < baseSize)
            return "its " + std::string(what) + " morph frame " + std::to_string(f) + " holds " +
                std::to_string(frames[f].size()) + " of its " + std::to_string(baseSize) + " " + what +
                "s, so the others were not morphed";
    }
    return "";
}

std::string morphDamage(const ObjResource &model, uint64_t keptTriangles) {
    if(builtMorphFrames(model, keptTriangles) != model.getMorphPositionFrames().size())
        return "its " + std::to_string(model.getMorphPositionFrames().size()) + " morph frames of " +
            std::to_string(keptTriangles) + " triangles are more than a model holds, so no morph frame was built";
    std::string damage = shortFrameDamage(model.getMorphPositionFrames(), model.getPositions().size(), "position");
    if(damage.empty() && !model.getNormals().empty())
        damage = shortFrameDamage(model.getMorphNormalFrames(), model.getNormals().size(), "normal");
    return damage;
}

// Bones are listed depth first; a bone below the top needs a bone one level up before it.
std::string hierarchyDamage(const ObjResource &model) {
    std::vector<bool> seen(model.getMaxBoneDepth(), false);
    for(size_t i = 0; i < model.getBones().size(); i++) {
        const uint32_t depth = model.getBones()[i].depth;
        if(depth == 0)
            continue;
        seen[depth - 1] = true;
        if(depth > 1 && !seen[depth - 2])
            return "bone " + std::to_string(i) + " has no bone one level up before it, so it was given no parent";
    }
    return "";
}

// An animated component reads the table at its offset plus each frame.
bool readsPastTable(const ObjResource &model, const ObjResource::Bone &bone) {
    const int64_t frames = model.getBoneAnimationFrameCount(), size = static_cast<int64_t>(model.getAnimationValues().size());
    for(unsigned component = 0; component < 6; component++) {
        const bool constant = component < 3 ? bone.positionConstant[component] : bone.rotationConstant[component - 3];
        const int64_t offset = component < 3 ? bone.position[component] : bone.rotation[component - 3];
        if(!constant && (offset < 0 || offset + frames > size))
            return true;
    }
    return false;
}

// Bones without animation frames make no joints, so their values and links are not used.
std::string skeletonDamage(const ObjResource &model) {
    if(model.getBones().empty() || model.getBoneAnimationFrameCount() == 0)
        return "";
    if(!buildsJoints(model))
        return "its " + std::to_string(model.getBones().size()) + " bones of " +
            std::to_string(model.getBoneAnimationFrameCount()) +
            " animation frames are more than a model holds, so no joint was built";
    for(size_t i = 0; i < model.getBones().size(); i++) {
        if(readsPastTable(model, model.getBones()[i]))
            return "bone " + std::to_string(i) +
                " reads animation values past its table, so some of its joint values were not decoded";
    }
    return hierarchyDamage(model);
}

}

bool ObjResource::parse(const ParseSettings &settings) {
    if(getData() == nullptr) {
        noteDamage("it has no data, so no model was decoded");
        return false;
    }
    Buffer::Reader reader = getData()->getReader();
    Parser parser(*this, settings);
    const bool parsed = parser.run(reader);
    // What only the records together show: indexes past their lists, which
    // the builder leaves out or replaces, and more than a model holds.
    const uint64_t keptTriangles = keptTriangleCount(*this);
    for(const std::string &damage : {faceDamage(*this), morphDamage(*this, keptTriangles), skeletonDamage(*this)}) {
        if(!damage.empty())
            noteDamage(damage);
    }
    return parsed;
}

Resource *ObjResource::duplicate() const {
    return new ObjResource(*this);
}

std::vector<ObjResource *> ObjResource::getVector(IFF &container) {
    std::vector<ObjResource *> models;
    for(Resource *resource : container.getResources(IDENTIFIER_TAG))
        models.push_back(dynamic_cast<ObjResource *>(resource));
    return models;
}

namespace {

using Utilities::ModelBuilder;
using Utilities::DataTypes::Vec3Type;

// Angles are in 4096 units to the turn.
constexpr float ANGLE_UNIT = 3.14159265358979323846f / 2048.0f;

// Fixed point with 8 fraction bits, x mirrored.
Vec3Type toPosition(const ObjResource::Vertex &vertex) {
    return Vec3Type(-vertex[0] / 256.0f, vertex[1] / 256.0f, vertex[2] / 256.0f);
}

// A zero normal has no direction; it takes the one a model without normals gets.
Vec3Type toNormal(const ObjResource::Vertex &vertex) {
    const float x = vertex[0], y = vertex[1], z = vertex[2];
    const float length = std::sqrt(x * x + y * y + z * z);
    if(length == 0.0f)
        return Vec3Type(1.0f, 0.0f, 0.0f);
    return Vec3Type(x / length, y / length, z / length);
}

// One triangle to emit, with the texture number it is sorted by.
struct KeptTriangle {
    ObjResource::FaceTriangle face;
    uint32_t textureNumber;
};

}

int16_t ObjResource::getBoneValue(const Bone &bone, unsigned component, uint32_t frame) const {
    const bool constant = component < 3 ? bone.positionConstant[component] : bone.rotationConstant[component - 3];
    const int16_t stored = component < 3 ? bone.position[component] : bone.rotation[component - 3];
    if(constant)
        return stored;
    const int64_t index = static_cast<int64_t>(stored) + frame;
    if(index < 0 || index >= static_cast<int64_t>(animationValues.size()))
        return 0;
    return static_cast<int16_t>(animationValues[static_cast<size_t>(index)]);
}

glm::vec3 ObjResource::getJointPosition(const Bone &bone, uint32_t frame) const {
    return glm::vec3(
        -getBoneValue(bone, 0, frame) / 256.0f, getBoneValue(bone, 1, frame) / 256.0f, getBoneValue(bone, 2, frame) / 256.0f);
}

glm::quat ObjResource::getJointRotation(const Bone &bone, uint32_t frame) const {
    const float rx = getBoneValue(bone, 3, frame), ry = getBoneValue(bone, 4, frame), rz = getBoneValue(bone, 5, frame);
    const glm::mat4 identity(1.0f);
    const glm::mat4 rotation = glm::rotate(identity, -rz * ANGLE_UNIT, glm::vec3(0, 0, 1)) *
        glm::rotate(identity, -rx * ANGLE_UNIT, glm::vec3(0, 1, 0)) * glm::rotate(identity, ry * ANGLE_UNIT, glm::vec3(1, 0, 0));
    return glm::quat_cast(glm::mat3(rotation));
}

// Turns the decoded records into one builder: a material per texture number.
class ObjResource::Builder {
public:
    explicit Builder(const ObjResource &model) : model(model) {}

    std::unique_ptr<ModelBuilder> build();

private:
    void collectTriangles();
    void setupLayout();
    void addComponents();
    void addJoints();
    void startGroup(uint32_t textureNumber);
    void emitTriangle(const FaceTriangle &face);
    void emitVertex(const FaceTriangle &face, unsigned corner);
    void emitMorphs(uint32_t vertex, uint32_t normal, const Vec3Type &position, const Vec3Type &normalValue);
    uint8_t jointOf(uint32_t vertex) const;
    Vec3Type normalAt(const std::vector<Vertex> &set, uint32_t index, const Vec3Type &fallback) const;

    const ObjResource &model;
    std::unique_ptr<ModelBuilder> builder;
    std::vector<KeptTriangle> kept;
    uint32_t morphFrames = 0;
    uint32_t position = 0, normal = 0, texCoord = 0, specular = 0, joints = 0, weights = 0;
};

std::unique_ptr<ModelBuilder> ObjResource::Builder::build() {
    builder = std::make_unique<ModelBuilder>();
    collectTriangles();
    std::sort(
        kept.begin(), kept.end(), [](const KeptTriangle &a, const KeptTriangle &b) { return a.textureNumber < b.textureNumber; });
    setupLayout();
    if(model.textureReferences.empty())
        builder->setMaterial("", 0);
    for(size_t i = 0; i < kept.size(); i++) {
        if(i == 0 || kept[i].textureNumber != kept[i - 1].textureNumber)
            startGroup(kept[i].textureNumber);
        emitTriangle(kept[i].face);
    }
    builder->finish();
    return std::move(builder);
}

// Components, joints and morph frames, then room for every kept vertex.
void ObjResource::Builder::setupLayout() {
    morphFrames = builtMorphFrames(model, kept.size());
    addComponents();
    if(buildsJoints(model))
        addJoints();
    if(morphFrames > 0) {
        builder->setVertexComponentMorph(position);
        builder->setVertexComponentMorph(normal);
    }
    builder->setupVertexComponents(morphFrames);
    builder->allocateVertices(static_cast<uint32_t>(std::min<size_t>(3 * kept.size(), UINT32_MAX)));
}

void ObjResource::Builder::collectTriangles() {
    kept.reserve(model.triangles.size() + 2 * model.quads.size());
    forEachKeptTriangle(model, [this](const FaceTriangle &face) {
        kept.push_back({face, model.textureQuads[face.textureQuad].textureNumber});
    });
}

void ObjResource::Builder::addComponents() {
    using namespace Utilities::DataTypes;
    position = builder->addVertexComponent(ModelBuilder::POSITION_COMPONENT_NAME, FLOAT, VEC3, false);
    normal = builder->addVertexComponent(ModelBuilder::NORMAL_COMPONENT_NAME, FLOAT, VEC3, false);
    texCoord = builder->addVertexComponent(ModelBuilder::TEX_COORD_0_COMPONENT_NAME, UNSIGNED_BYTE, VEC2, true);
    specular = builder->addVertexComponent("_Specular", FLOAT, SCALAR, false);
    if(model.bones.empty())
        return;
    joints = builder->addVertexComponent(ModelBuilder::JOINTS_INDEX_0_COMPONENT_NAME, UNSIGNED_BYTE, VEC4, false);
    weights = builder->addVertexComponent(ModelBuilder::WEIGHTS_INDEX_0_COMPONENT_NAME, UNSIGNED_BYTE, VEC4, true);
}

// Bones are listed depth first: a bone's parent is the latest bone before it
// one level up. A bone whose level above has no bone yet stays a root.
void ObjResource::Builder::addJoints() {
    const uint32_t boneCount = static_cast<uint32_t>(model.bones.size());
    builder->allocateJoints(boneCount, model.boneFrames);
    std::vector<uint32_t> latestAtDepth(model.maxBoneDepth, ModelBuilder::NO_INDEX);
    for(uint32_t i = 0; i < boneCount; i++) {
        const uint32_t depth = model.bones[i].depth;
        if(depth == 0)
            continue;
        latestAtDepth[depth - 1] = i;
        if(depth > 1 && latestAtDepth[depth - 2] != ModelBuilder::NO_INDEX)
            builder->setJointParent(i, latestAtDepth[depth - 2]);
    }
    for(uint32_t i = 0; i < boneCount; i++) {
        for(uint32_t f = 0; f < model.boneFrames; f++)
            builder->setJointFrame(f, i, model.getJointPosition(model.bones[i], f), model.getJointRotation(model.bones[i], f));
    }
}

// A group takes the texture reference of its own texture (id = number + 1);
// a group whose texture has no reference is drawn untextured. Without any
// reference every triangle stays in the one untextured material.
void ObjResource::Builder::startGroup(uint32_t textureNumber) {
    if(model.textureReferences.empty())
        return;
    const uint32_t id = BMPResource::textureID(textureNumber);
    for(const TextureReference &reference : model.textureReferences) {
        if(reference.resourceID == id) {
            builder->setMaterial(reference.name, reference.resourceID);
            return;
        }
    }
    builder->setMaterial("", 0);
}

void ObjResource::Builder::emitTriangle(const FaceTriangle &face) {
    for(unsigned k = 0; k < 3; k++) {
        builder->startVertex();
        emitVertex(face, k);
    }
}

// Quad half 1 takes texture corners 2, 3, 0; every other triangle 0, 1, 2.
void ObjResource::Builder::emitVertex(const FaceTriangle &face, unsigned k) {
    static const unsigned corners[2][3] = {{0, 1, 2}, {2, 3, 0}};
    const uint32_t v = face.vertices[k], n = face.normals[k];
    const unsigned corner = corners[face.quadHalf == 1 ? 1 : 0][k];
    const TextureQuad &quad = model.textureQuads[face.textureQuad];
    const Vec3Type positionValue = toPosition(model.positions[v]);
    const Vec3Type normalValue = normalAt(model.normals, n, Vec3Type(1.0f, 0.0f, 0.0f));
    builder->setVertexData(position, positionValue);
    builder->setVertexData(normal, normalValue);
    builder->setVertexData(texCoord, Utilities::DataTypes::Vec2UByteType(quad.u(corner), quad.v(corner)));
    builder->setVertexData(specular, Utilities::DataTypes::ScalarType(face.reflective ? 1.0f : 0.0f));
    emitMorphs(v, n, positionValue, normalValue);
    if(model.bones.empty())
        return;
    builder->setVertexData(joints, Utilities::DataTypes::Vec4UByteType(jointOf(v), 0, 0, 0));
    builder->setVertexData(weights, Utilities::DataTypes::Vec4UByteType(255, 0, 0, 0));
}

// A morph frame too short for a vertex, or a missing normal frame, leaves
// that vertex as in the base set.
void ObjResource::Builder::emitMorphs(uint32_t v, uint32_t n, const Vec3Type &positionValue, const Vec3Type &normalValue) {
    for(uint32_t f = 0; f < morphFrames; f++) {
        const std::vector<Vertex> &frame = model.morphPositions[f];
        const Vec3Type morphed = v < frame.size() ? toPosition(frame[v]) : positionValue;
        builder->addMorphVertexData(0, f, positionValue, morphed);
        Vec3Type morphedNormal = normalValue;
        if(!model.normals.empty() && f < model.morphNormals.size())
            morphedNormal = normalAt(model.morphNormals[f], n, normalValue);
        builder->addMorphVertexData(1, f, normalValue, morphedNormal);
    }
}

Vec3Type ObjResource::Builder::normalAt(const std::vector<Vertex> &set, uint32_t index, const Vec3Type &fallback) const {
    if(index >= set.size())
        return fallback;
    return toNormal(set[index]);
}

// The last bone whose vertex range holds the vertex, among the bones before
// the first one that starts past it.
uint8_t ObjResource::Builder::jointOf(uint32_t vertex) const {
    uint8_t joint = 0;
    for(size_t i = 0; i < model.bones.size(); i++) {
        const Bone &bone = model.bones[i];
        if(bone.vertexStart > vertex)
            break;
        if(vertex < bone.vertexStart + bone.vertexCount)
            joint = static_cast<uint8_t>(i % 256);
    }
    return joint;
}

void ObjResource::linkTextures(const std::vector<BMPResource *> &textures) {
    std::map<uint32_t, const BMPResource *> byID;
    for(const BMPResource *texture : textures) {
        if(texture != nullptr)
            byID[texture->getResourceID()] = texture;
    }
    std::map<uint32_t, TextureReference> references;
    for(const TextureQuad &quad : textureQuads) {
        const uint32_t id = BMPResource::textureID(quad.textureNumber);
        if(references.count(id) != 0)
            continue;
        TextureReference &reference = references[id];
        reference.resourceID = id;
        auto texture = byID.find(id);
        if(texture != byID.end())
            reference.name = texture->second->getImageFileName();
    }
    for(const auto &reference : references)
        textureReferences.push_back(reference.second);
}

Utilities::ModelBuilder *ObjResource::createModel(const std::vector<std::string> *) const {
    return Builder(*this).build().release();
}

int ObjResource::write(const char *path, const std::vector<std::string> &arguments) const {
    if(hasSwitch(arguments, DRY_SWITCH))
        return 0;
    std::unique_ptr<ModelBuilder> model(createModel(&arguments));
    if(model->getCurrentVertex() < 3) {
        Utilities::Writing::FileWriter::write(std::string(path) + "_empty.txt",
            "Obj with index number of " + std::to_string(getIndexWithinTag()) + " or with id number " +
                std::to_string(getResourceID()) + " is empty.\n");
        return 0;
    }
    // The exported mesh matches the bind pose the skin declares: the first frame.
    if(!bones.empty() && model->getNumMorphFrames() == 0)
        model->applyBindPose(0);
    return model->write(path, "cobj_" + std::to_string(getResourceID())) ? 1 : 0;
}

std::vector<std::string> ObjResource::getExportSwitches() const {
    return {DRY_SWITCH};
}

bool ObjResource::hasExportFiles() const {
    return true;
}

}
