#include "ACTResource.h"

#include "ACT/Hash.h"
#include "ACT/Prop.h"
#include "ACT/Unknown.h"
#include "IFF.h"
#include "TagID.h"
#include "utilities/Writing/FileWriter.h"

#include <json/writer.h>

#include <algorithm>
#include <ostream>

namespace Data::Mission {

namespace {

using Utilities::Buffer;

constexpr uint32_t ACT_CHUNK_TAG = tagID("tACT");
constexpr uint32_t RSL_CHUNK_TAG = tagID("aRSL");
constexpr uint32_t SAC_CHUNK_TAG = tagID("tSAC");
// An RSL entry of this tag refers to nothing, so its index is not exported.
constexpr uint32_t NULL_TAG = tagID("NULL");

// The "tACT" chunk header before the type payload: tag, size, actor ID, type, 3 unused bytes.
constexpr size_t ACT_HEADER_SIZE = 16;
// The "aRSL" and "tSAC" chunk headers: tag, size, an unused value.
constexpr size_t LIST_HEADER_SIZE = 12;
constexpr size_t RSL_ENTRY_SIZE = 8;
// The type number sits right after the tACT tag, size and actor ID.
constexpr size_t TYPE_OFFSET = 12;

// The bytes a chunk holds after its header of headerSize bytes. A size field
// below the header wraps to a count no reader can give, so getReader throws.
size_t bodySize(uint32_t sizeField, size_t headerSize) {
    return static_cast<size_t>(sizeField) - headerSize;
}

// A tag as its four characters, first from the most significant byte.
std::string tagText(uint32_t tag) {
    std::string text(4, '\0');
    for(size_t i = 0; i < 4; i++)
        text[i] = static_cast<char>((tag >> (24 - 8 * i)) & 0xFF);
    return text;
}

}

const std::string ACTResource::FILE_EXTENSION = "act";
const uint32_t ACTResource::IDENTIFIER_TAG = tagID("Cact");

ACTResource::ACTResource() : actorID(0xFFFFF), hasSAC(false), sacValues{0, 1, 2, 3} {}

ACTResource::~ACTResource() {}

std::string ACTResource::getFileExtension() const {
    return FILE_EXTENSION;
}

uint32_t ACTResource::getResourceTagID() const {
    return IDENTIFIER_TAG;
}

std::string ACTResource::getFullName(unsigned int index) const {
    return Resource::getFullName(index) + (hasSAC ? "_sac" : "");
}

Resource *ACTResource::genResourceByType(const Utilities::Buffer &, const Utilities::Buffer &data) const {
    if(data.getByteAmount() > TYPE_OFFSET && ACT::Hash::getPrototype(data.getVector()[TYPE_OFFSET]) != nullptr)
        return new ACT::Prop(*this);
    return new ACT::Unknown(*this);
}

// Actor payloads are read with the swap flag as byte order (taken as stored,
// or swapped for a big-endian file), in three chunks in a fixed order.
bool ACTResource::parse(const ParseSettings &settings) {
    const Buffer *data = getData();
    if(data == nullptr)
        return false;
    Buffer::Endian endian = settings.isOppositeEndian ? Buffer::SWAP : Buffer::NO_SWAP;
    Buffer::Reader reader = data->getReader();
    if(!parseACTChunk(reader, endian) || !parseRSLChunk(reader, endian))
        return false;
    // The SAC block is optional; an actor without one is decoded all the same.
    if(reader.ended())
        return false;
    return parseSACChunk(reader, endian);
}

// "tACT":
//   0   4   tag
//   4   4   chunk size, counting from the tag
//   8   4   actor ID
//   12  1   actor type number
//   13  3   unused
//   16  ..  type payload, read by the kind
bool ACTResource::parseACTChunk(Buffer::Reader &reader, Buffer::Endian endian) {
    if(reader.readU32(endian) != ACT_CHUNK_TAG) {
        noteDamage("its first tag is not tACT, so nothing was decoded");
        return false;
    }
    uint32_t size = reader.readU32(endian);
    actorID = reader.readU32(endian);
    uint8_t type = reader.readU8();
    reader.getReader(3);
    Buffer::Reader payload = reader.getReader(bodySize(size, ACT_HEADER_SIZE));
    readACTType(type, payload, endian);
    return true;
}

// "aRSL":
//   0   4   tag
//   4   4   chunk size, counting from the tag
//   8   4   unused
//   12  ..  (size - 12) / 8 entries: tag (4), index (4)
bool ACTResource::parseRSLChunk(Buffer::Reader &reader, Buffer::Endian endian) {
    if(reader.readU32(endian) != RSL_CHUNK_TAG) {
        noteDamage("its tag after the tACT chunk is not aRSL, so neither its resource list nor a SAC block was decoded");
        return false;
    }
    uint32_t size = reader.readU32(endian);
    reader.readU32(endian);
    size_t count = size < LIST_HEADER_SIZE ? 0 : (size - LIST_HEADER_SIZE) / RSL_ENTRY_SIZE;
    // The count comes from the file: reserve no more than the data can hold.
    size_t remaining = reader.totalSize() - reader.getPosition();
    rsl.reserve(rsl.size() + std::min(count, remaining / RSL_ENTRY_SIZE));
    for(size_t i = 0; i < count; i++) {
        RSLEntry entry;
        entry.tag = reader.readU32(endian);
        entry.index = reader.readU32(endian);
        rsl.push_back(entry);
    }
    return true;
}

// "tSAC":
//   0   4   tag
//   4   4   chunk size, counting from the tag
//   8   4   unused
//   12  8   four 16-bit values
bool ACTResource::parseSACChunk(Buffer::Reader &reader, Buffer::Endian endian) {
    if(reader.readU32(endian) != SAC_CHUNK_TAG) {
        noteDamage("its tag after the resource list is not tSAC, so no SAC block was decoded");
        return false;
    }
    uint32_t size = reader.readU32(endian);
    reader.readU32(endian);
    Buffer::Reader block = reader.getReader(bodySize(size, LIST_HEADER_SIZE));
    if(block.totalSize() >= 4) {
        hasSAC = true;
        for(uint16_t &value : sacValues)
            value = block.readU16(endian);
    } else {
        noteDamage("its tSAC chunk holds " + std::to_string(block.totalSize()) +
            " of the 8 bytes of its values, so no SAC block was decoded");
    }
    return size != 0;
}

int ACTResource::write(const char *path, const std::vector<std::string> &arguments) const {
    if(hasSwitch(arguments, DRY_SWITCH))
        return 1;
    const Json::Value root = makeJson();
    const bool written = Utilities::Writing::FileWriter::write(std::string(path) + ".json", [&root](std::ostream &file) {
        file << root;
        return true;
    });
    return written ? 0 : 1;
}

std::vector<std::string> ACTResource::getExportSwitches() const {
    return {DRY_SWITCH};
}

bool ACTResource::hasExportFiles() const {
    return true;
}

Json::Value ACTResource::makeJson() const {
    Json::Value root(Json::objectValue);
    root["ZarnockAsset"]["type"] = "ACT Resource";
    root["ZarnockAsset"]["major"] = 1;
    root["ZarnockAsset"]["minor"] = 0;
    for(const RSLEntry &entry : rsl) {
        Json::Value item(Json::objectValue);
        item["type"] = tagText(entry.tag);
        if(entry.tag != NULL_TAG && entry.index != 0)
            item["index"] = Json::UInt(entry.index);
        root["RSL"].append(item);
    }
    root["resource"]["id"] = Json::UInt(actorID);
    if(hasSAC) {
        for(size_t i = 0; i < sacValues.size(); i++)
            root["SAC"]["unk_" + std::to_string(i)] = Json::Int(sacValues[i]);
    }
    return root;
}

std::vector<ACTResource *> ACTResource::getVector(IFF &mission) {
    std::vector<ACTResource *> actors;
    for(Resource *resource : mission.getResources(IDENTIFIER_TAG))
        actors.push_back(dynamic_cast<ACTResource *>(resource));
    return actors;
}

std::vector<const ACTResource *> ACTResource::getVector(const IFF &mission) {
    std::vector<const ACTResource *> actors;
    for(const Resource *resource : mission.getResources(IDENTIFIER_TAG))
        actors.push_back(dynamic_cast<const ACTResource *>(resource));
    return actors;
}

}
