/*
 * Builds test payloads by appending bytes to one growing vector in the byte order fixed at
 * construction. u16 and u32 choose the order on each call from it. f32 and tag go through u32, and
 * chunk goes through tag, u32 and bytes, so every multi-byte value follows one rule.
 */
#include "ByteWriter.h"

#include <cstring>

namespace Support {

ByteWriter::ByteWriter(Utilities::Buffer::Endian endian) : order(endian) {}

ByteWriter &ByteWriter::u8(uint8_t value) {
    written.push_back(value);
    return *this;
}

ByteWriter &ByteWriter::u16(uint16_t value) {
    // SWAP is treated as BIG, most significant byte first; every other order writes least
    // significant first. So 0x1234 becomes 12 34 big and 34 12 little.
    bool big = order == Utilities::Buffer::BIG || order == Utilities::Buffer::SWAP;
    written.push_back(static_cast<uint8_t>(big ? value >> 8 : value));
    written.push_back(static_cast<uint8_t>(big ? value : value >> 8));
    return *this;
}

ByteWriter &ByteWriter::i16(int16_t value) {
    return u16(static_cast<uint16_t>(value));
}

ByteWriter &ByteWriter::u32(uint32_t value) {
    bool big = order == Utilities::Buffer::BIG || order == Utilities::Buffer::SWAP;
    for(int i = 0; i < 4; i++)
        written.push_back(static_cast<uint8_t>(value >> (big ? 24 - 8 * i : 8 * i)));
    return *this;
}

ByteWriter &ByteWriter::f32(float value) {
    uint32_t bits;
    // memcpy copies the float's exact bit pattern into an integer without breaking aliasing rules.
    std::memcpy(&bits, &value, sizeof(bits));
    return u32(bits);
}

ByteWriter &ByteWriter::tag(uint32_t tag) {
    return u32(tag);
}

ByteWriter &ByteWriter::bytes(const Bytes &values) {
    written.insert(written.end(), values.begin(), values.end());
    return *this;
}

ByteWriter &ByteWriter::text(const std::string &characters) {
    written.insert(written.end(), characters.begin(), characters.end());
    return *this;
}

ByteWriter &ByteWriter::zeros(size_t count) {
    written.insert(written.end(), count, 0);
    return *this;
}

ByteWriter &ByteWriter::chunk(uint32_t tag, const Bytes &payload) {
    // The size counts the 8 header bytes, so a 12-byte payload is written with size 20.
    return this->tag(tag).u32(static_cast<uint32_t>(payload.size() + 8)).bytes(payload);
}

}
