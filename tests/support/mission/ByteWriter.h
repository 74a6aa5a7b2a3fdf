#ifndef TESTS_SUPPORT_BYTE_WRITER_H
#define TESTS_SUPPORT_BYTE_WRITER_H

#include "utilities/Buffer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Support {

using Bytes = std::vector<uint8_t>;

// Appends values in one byte order; the building block of test fixtures.
// Every call returns the writer, so a payload reads as one expression:
//   ByteWriter(BIG).u32(5).tag("SHDR").zeros(4).take()
class ByteWriter {
public:
    explicit ByteWriter(Utilities::Buffer::Endian endian);

    ByteWriter &u8(uint8_t value);
    ByteWriter &u16(uint16_t value);
    ByteWriter &i16(int16_t value);
    ByteWriter &u32(uint32_t value);
    // An IEEE 754 single-precision float, its bits as a u32.
    ByteWriter &f32(float value);
    // A chunk type tag from its four characters, in the writer's byte order
    // (a little-endian file stores "CTRL" as "LRTC").
    ByteWriter &tag(uint32_t tag);
    ByteWriter &bytes(const Bytes &values);
    ByteWriter &text(const std::string &characters);
    ByteWriter &zeros(size_t count);
    // A payload chunk: tag, size counting its 8 header bytes, payload.
    ByteWriter &chunk(uint32_t tag, const Bytes &payload);

    Utilities::Buffer::Endian endian() const { return order; }
    size_t size() const { return written.size(); }
    const Bytes &get() const { return written; }
    Bytes take() { return std::move(written); }

private:
    Utilities::Buffer::Endian order;
    Bytes written;
};

}

#endif // TESTS_SUPPORT_BYTE_WRITER_H
