#include "DCSResource.h"

#include "IFF.h"
#include "TagID.h"

#include <string>

namespace Data::Mission {

namespace {

using Utilities::Buffer;

constexpr size_t HEADER_SIZE = 12;
constexpr size_t RECORD_SIZE = 8;
// The smallest payload taken: the header and one record.
constexpr size_t MINIMUM_SIZE = HEADER_SIZE + RECORD_SIZE;
const char *const MARK_DAMAGE = "its mark is not Cdcs, so no elements were decoded";

// A count of bytes as a damage note says it: "1 byte", "3 bytes".
std::string byteCount(uint64_t count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// The records a count announces, in the words of a damage note, when they
// end past the data of this size; empty when they fit.
std::string countDamage(uint32_t count, size_t size) {
    const uint64_t end = HEADER_SIZE + uint64_t(RECORD_SIZE) * count;
    if(end <= size)
        return std::string();
    return "its record count " + std::to_string(count) + " runs " + byteCount(end - size) +
        " past the data, so no elements were decoded";
}

}

const std::string DCSResource::FILE_EXTENSION = "dcs";
const uint32_t DCSResource::IDENTIFIER_TAG = tagID("Cdcs");

DCSResource::DCSResource() {}

DCSResource::~DCSResource() {}

std::string DCSResource::getFileExtension() const {
    return FILE_EXTENSION;
}

uint32_t DCSResource::getResourceTagID() const {
    return IDENTIFIER_TAG;
}

Resource *DCSResource::duplicate() const {
    DCSResource *copy = new DCSResource();
    copy->elements = elements;
    return copy;
}

int DCSResource::write(const char *, const std::vector<std::string> &) const {
    return 0;
}

// Payload:
//   0   4   "Cdcs"
//   4   4   unknown, ignored
//   8   4   record count
//   12  ..  eight-byte records
bool DCSResource::parse(const ParseSettings &settings) {
    const Buffer *data = getData();
    if(data == nullptr)
        return false;
    if(data->getByteAmount() < MINIMUM_SIZE) {
        noteShortPayload(*data, settings.endian);
        return false;
    }
    Buffer::Reader reader = data->getReader();
    uint32_t mark = reader.readU32(settings.endian);
    reader.readU32(settings.endian);
    uint32_t count = reader.readU32(settings.endian);
    if(mark != IDENTIFIER_TAG) {
        noteDamage(MARK_DAMAGE);
        return false;
    }
    const std::string damage = countDamage(count, data->getByteAmount());
    if(!damage.empty()) {
        noteDamage(damage);
        return false;
    }
    elements.reserve(count);
    for(uint32_t i = 0; i < count; i++)
        elements.push_back(parseRecord(reader));
    return true;
}

// A payload too short for one record is refused. A header that counts no
// records is a list without any; anything else is damage.
void DCSResource::noteShortPayload(const Buffer &data, Buffer::Endian endian) {
    const size_t size = data.getByteAmount();
    if(size < HEADER_SIZE) {
        noteDamage("its data holds " + byteCount(size) + ", fewer than the 12 of its header, so no elements were decoded");
        return;
    }
    Buffer::Reader reader = data.getReader();
    uint32_t mark = reader.readU32(endian);
    reader.readU32(endian);
    uint32_t count = reader.readU32(endian);
    const std::string damage = mark != IDENTIFIER_TAG ? std::string(MARK_DAMAGE) : countDamage(count, size);
    if(!damage.empty())
        noteDamage(damage);
}

// Record:
//   0   5   kept
//   5   2   unknown, dropped
//   7   1   kept
DCSResource::Element DCSResource::parseRecord(Buffer::Reader &reader) const {
    Buffer::Reader record = reader.getReader(RECORD_SIZE);
    Element element;
    for(size_t i = 0; i < 5; i++)
        element[i] = record.readU8();
    record.readU8();
    record.readU8();
    element[5] = record.readU8();
    return element;
}

std::vector<DCSResource *> DCSResource::getVector(IFF &mission) {
    std::vector<DCSResource *> lists;
    for(Resource *resource : mission.getResources(IDENTIFIER_TAG))
        lists.push_back(dynamic_cast<DCSResource *>(resource));
    return lists;
}

std::vector<const DCSResource *> DCSResource::getVector(const IFF &mission) {
    std::vector<const DCSResource *> lists;
    for(const Resource *resource : mission.getResources(IDENTIFIER_TAG))
        lists.push_back(dynamic_cast<const DCSResource *>(resource));
    return lists;
}

}
