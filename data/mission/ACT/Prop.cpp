/*
 * Decodes actor type 96, whose fixed 28-byte payload holds two 32-bit coordinates, four 16-bit
 * values and eight bytes, and exports them in JSON on top of the base actor document; a Prop is
 * filled by readACTType after the base parse has read the chunk header.
 */
#include "Prop.h"

#include "data/mission/TagID.h"

namespace Data::Mission::ACT {

Prop::Prop() : x(0), unknownAt4(0), y(0), values{}, bytes{} {}

// Copying base keeps its actor ID, resource list and SAC block, while the payload starts zeroed
// until readACTType fills it.
Prop::Prop(const ACTResource &base) : ACTResource(base), x(0), unknownAt4(0), y(0), values{}, bytes{} {}

Prop::~Prop() {}

Resource *Prop::duplicate() const {
    return new Prop(*this);
}

// Type payload:
//   0   4   x
//   4   4   unknown, dropped
//   8   4   y
//   12  8   four unsigned 16-bit values; the last one looks like an angle
//   20  8   eight bytes; 1 looks like a layer, 6 like a spin
bool Prop::readACTType(uint8_t, Utilities::Buffer::Reader &reader, Utilities::Buffer::Endian endian) {
    // Every field is read from this 28-byte sub-reader, so the reads stay inside the payload and
    // any bytes past 28 are left unread.
    Utilities::Buffer::Reader payload = reader.getReader(PAYLOAD_SIZE);
    x = payload.readU32(endian);
    unknownAt4 = payload.readU32(endian);
    y = payload.readU32(endian);
    for(uint16_t &value : values)
        value = payload.readU16(endian);
    for(uint8_t &byte : bytes)
        byte = payload.readU8();
    return true;
}

uint8_t Prop::getTypeID() const {
    return TYPE_ID;
}

size_t Prop::getSize() const {
    return PAYLOAD_SIZE;
}

bool Prop::checkRSL() const {
    return getRSL().size() == 1 && getRSL()[0].tag == tagID("Cobj");
}

Json::Value Prop::makeJson() const {
    // Starts from the base JSON (RSL, id, SAC) and adds the payload under ACT/Prop; the word at
    // offset 4 and bytes 3 to 5 are not exported.
    Json::Value root = ACTResource::makeJson();
    Json::Value &prop = root["ACT"]["Prop"];
    prop["position"]["x"] = Json::UInt(x);
    prop["position"]["y"] = Json::UInt(y);
    prop["int16_0"] = Json::Int(values[0]);
    prop["int16_1"] = Json::Int(values[1]);
    prop["int16_2"] = Json::Int(values[2]);
    prop["angle?"] = Json::Int(values[3]);
    prop["byte 0"] = Json::Int(bytes[0]);
    prop["layer?"] = Json::Int(bytes[1]);
    prop["byte 2"] = Json::Int(bytes[2]);
    prop["spin?"] = Json::Int(bytes[6]);
    prop["byte 3"] = Json::Int(bytes[7]);
    return root;
}

}
