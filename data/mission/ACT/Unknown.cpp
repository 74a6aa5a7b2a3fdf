/*
 * Stands in for actor types that no kind decodes: it never reads the payload and keeps only the
 * type number and a size, so that getTypeID, getSize and JSON export still work; it accepts any
 * resource list.
 */
#include "Unknown.h"

namespace Data::Mission::ACT {

Unknown::Unknown() : type(0), size(0) {}

Unknown::Unknown(const ACTResource &base) : ACTResource(base), type(0), size(0) {}

Unknown::~Unknown() {}

Resource *Unknown::duplicate() const {
    return new Unknown(*this);
}

// The payload is not read; the size kept is that of the payload less 4 bytes.
bool Unknown::readACTType(uint8_t typeNumber, Utilities::Buffer::Reader &reader, Utilities::Buffer::Endian) {
    if(reader.totalSize() < 4)
        return false;
    type = typeNumber;
    // The check above keeps this from wrapping; for example, a 20-byte payload gives a size of 16.
    size = reader.totalSize() - 4;
    return true;
}

uint8_t Unknown::getTypeID() const {
    return type;
}

size_t Unknown::getSize() const {
    return static_cast<size_t>(size);
}

bool Unknown::checkRSL() const {
    return true;
}

Json::Value Unknown::makeJson() const {
    Json::Value root = ACTResource::makeJson();
    root["ACT"]["type"] = Json::UInt(type);
    root["ACT"]["size"] = Json::UInt(static_cast<uint32_t>(size));
    return root;
}

}
