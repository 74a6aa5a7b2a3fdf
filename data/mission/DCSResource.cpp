#include "DCSResource.h"

#include "IFF.h"
#include "TagID.h"

namespace Data::Mission {

namespace {

using Utilities::Buffer;

constexpr size_t HEADER_SIZE = 12;
constexpr size_t RECORD_SIZE = 8;
// The smallest payload taken: the header and one record.
constexpr size_t MINIMUM_SIZE = HEADER_SIZE + RECORD_SIZE;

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
    if(data == nullptr || data->getByteAmount() < MINIMUM_SIZE)
        return false;
    Buffer::Reader reader = data->getReader();
    uint32_t mark = reader.readU32(settings.endian);
    reader.readU32(settings.endian);
    uint32_t count = reader.readU32(settings.endian);
    // Compared as a division, so that no count can overflow the product.
    if(mark != IDENTIFIER_TAG || count > (data->getByteAmount() - HEADER_SIZE) / RECORD_SIZE)
        return false;
    elements.reserve(count);
    for(uint32_t i = 0; i < count; i++)
        elements.push_back(parseRecord(reader));
    return true;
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
