#include "NetResource.h"

#include "IFF.h"
#include "TagID.h"
#include "utilities/Writing/FileWriter.h"

#include <json/value.h>
#include <json/writer.h>

#include <algorithm>
#include <sstream>
#include <string>

namespace Data::Mission {

namespace {

using Utilities::Buffer;

// The payload starts with "tN" and "OD" as two 16-bit values.
constexpr uint16_t MARK_FIRST = 0x744E;
constexpr uint16_t MARK_SECOND = 0x4F44;
constexpr size_t HEADER_SIZE = 16;
constexpr size_t COUNT_OFFSET = 14;
constexpr size_t NODE_SIZE = 12;
// The smallest payload taken: the header and one node.
constexpr size_t MINIMUM_SIZE = HEADER_SIZE + NODE_SIZE;
const char *const MARK_DAMAGE = "its mark is not tNOD, so no nodes were decoded";

// A count of bytes as a damage note says it: "1 byte", "3 bytes".
std::string byteCount(uint64_t count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

bool hasMark(Buffer::Reader &reader, Buffer::Endian endian) {
    return reader.readU16(endian) == MARK_FIRST && reader.readU16(endian) == MARK_SECOND;
}

}

const std::string NetResource::FILE_EXTENSION = "net";
const uint32_t NetResource::IDENTIFIER_TAG = tagID("Cnet");

std::vector<uint32_t> NetResource::Node::getValidLinks() const {
    std::vector<uint32_t> valid;
    for(unsigned int number = 0; number < 3; number++) {
        if(getLink(number) != NO_LINK)
            valid.push_back(getLink(number));
    }
    return valid;
}

NetResource::NetResource() {}

NetResource::~NetResource() {}

std::string NetResource::getFileExtension() const {
    return FILE_EXTENSION;
}

uint32_t NetResource::getResourceTagID() const {
    return IDENTIFIER_TAG;
}

Resource *NetResource::duplicate() const {
    return new NetResource(*this);
}

// Payload:
//   0   2   "tN"
//   2   2   "OD"
//   4   10  unknown
//   14  2   node count
//   16  ..  12-byte nodes
bool NetResource::parse(const ParseSettings &settings) {
    const Buffer *data = getData();
    if(data == nullptr)
        return false;
    if(data->getByteAmount() < MINIMUM_SIZE) {
        noteShortPayload(*data, settings.endian);
        return false;
    }
    Buffer::Reader reader = data->getReader();
    if(!hasMark(reader, settings.endian)) {
        noteDamage(MARK_DAMAGE);
        return false;
    }
    reader.setPosition(COUNT_OFFSET);
    uint16_t count = reader.readU16(settings.endian);
    // The count comes from the file: reserve no more than the data can hold.
    nodes.reserve(std::min<size_t>(count, (reader.totalSize() - reader.getPosition()) / NODE_SIZE));
    for(uint16_t i = 0; i < count; i++)
        nodes.push_back(parseNode(reader, settings.endian));
    return true;
}

// A payload too short for one node is refused. A header that counts no
// nodes is a map without any, which the export's empty map holds; anything
// else is damage.
void NetResource::noteShortPayload(const Buffer &data, Buffer::Endian endian) {
    const size_t size = data.getByteAmount();
    if(size < HEADER_SIZE) {
        noteDamage("its data holds " + byteCount(size) + ", fewer than the 16 of its header, so no nodes were decoded");
        return;
    }
    Buffer::Reader reader = data.getReader();
    if(!hasMark(reader, endian)) {
        noteDamage(MARK_DAMAGE);
        return;
    }
    reader.setPosition(COUNT_OFFSET);
    const uint16_t count = reader.readU16(endian);
    const size_t end = HEADER_SIZE + NODE_SIZE * count;
    if(end > size)
        noteDamage("its node count " + std::to_string(count) + " runs " + byteCount(end - size) +
            " past the data, so no nodes were decoded");
}

// Node:
//   0   4   links, three 10-bit node numbers from bit 22, 12 and 2
//   4   2   unknown ("padding?")
//   6   2   x
//   8   2   y
//   10  2   unknown ("spawn?")
NetResource::Node NetResource::parseNode(Buffer::Reader &reader, Buffer::Endian endian) const {
    Buffer::Reader bytes = reader.getReader(NODE_SIZE);
    Node node;
    node.links = bytes.readU32(endian);
    node.padding = bytes.readU16(endian);
    node.x = bytes.readU16(endian);
    node.y = bytes.readU16(endian);
    node.spawn = bytes.readU16(endian);
    return node;
}

int NetResource::write(const char *path, const std::vector<std::string> &arguments) const {
    if(hasSwitch(arguments, DRY_SWITCH))
        return 0;
    if(hasSwitch(arguments, OBJ_SWITCH))
        return writeObj(std::string(path) + ".obj");
    return writeJson(std::string(path) + ".json");
}

std::vector<std::string> NetResource::getExportSwitches() const {
    return {DRY_SWITCH, OBJ_SWITCH};
}

bool NetResource::hasExportFiles() const {
    return true;
}

// Points on the plane x = 0, one line segment per link. A link to a node
// number beyond the list has no vertex to join, so OBJ readers would reject
// its line; it is left out.
int NetResource::writeObj(const std::string &path) const {
    std::ostringstream file;
    file << "# This is a net!\n";
    for(const Node &node : nodes) {
        file << "v "
             << "0"
             << " " << static_cast<int16_t>(node.x) / 256.0 << " " << static_cast<int16_t>(node.y) / 256.0 << "\n";
    }
    for(size_t number = 0; number < nodes.size(); number++) {
        for(uint32_t link : nodes[number].getValidLinks()) {
            if(link < nodes.size())
                file << "l " << (number + 1) << " " << (link + 1) << "\n";
        }
    }
    return Utilities::Writing::FileWriter::write(path, file.str()) ? 1 : 0;
}

int NetResource::writeJson(const std::string &path) const {
    Json::Value root(Json::objectValue);
    root["ZarnockAsset"]["type"] = "Navigation Node Map";
    root["ZarnockAsset"]["major"] = 1;
    root["ZarnockAsset"]["minor"] = 0;
    for(const Node &node : nodes) {
        Json::Value item(Json::objectValue);
        item["padding?"] = Json::Int(static_cast<int16_t>(node.padding));
        item["x"] = Json::Int(static_cast<int16_t>(node.x));
        item["y"] = Json::Int(static_cast<int16_t>(node.y));
        item["spawn?"] = Json::Int(static_cast<int16_t>(node.spawn));
        for(uint32_t link : node.getValidLinks())
            item["path"].append(Json::UInt(link));
        root["Nodes"].append(item);
    }
    const bool written = Utilities::Writing::FileWriter::write(path, [&root](std::ostream &file) {
        file << root;
        return true;
    });
    return written ? 1 : 0;
}

std::vector<NetResource *> NetResource::getVector(IFF &mission) {
    std::vector<NetResource *> maps;
    for(Resource *resource : mission.getResources(IDENTIFIER_TAG))
        maps.push_back(dynamic_cast<NetResource *>(resource));
    return maps;
}

std::vector<const NetResource *> NetResource::getVector(const IFF &mission) {
    std::vector<const NetResource *> maps;
    for(const Resource *resource : mission.getResources(IDENTIFIER_TAG))
        maps.push_back(dynamic_cast<const NetResource *>(resource));
    return maps;
}

}
