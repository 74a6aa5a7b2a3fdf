/*
 * Owns a growable byte vector and lends its bytes to Reader and Writer cursors. Each cursor checks
 * every access against its own end through need before touching memory, and moves its position
 * only after that check passes. Multi-byte values are built or split one byte at a time with
 * shifts, in the order the Endian asks for. Chunk helpers read an 8-byte tag-and-size header, then
 * slice or skip the payload. Any overflow throws BufferOutOfBounds. Cursors borrow the vector's
 * storage, so growing the Buffer may move the bytes under them.
 */
#include "Buffer.h"

#include "utilities/Writing/FileWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Utilities {

namespace {

// Whether a multi-byte read (or writeU16) takes the most significant byte first.
bool readsBigFirst(Buffer::Endian endian) {
    return endian == Buffer::SWAP || endian == Buffer::BIG;
}

// Builds the what() text. The index is the cursor position, or the requested offset for
// setPosition, not the byte that failed; for example readU16 on a 1-byte region at position 0 ends
// "with 1 byte(s) at index 0".
std::string messageFor(const char *operation, const uint8_t *data, size_t size, size_t index) {
    std::string text = "Utilities::Buffer overflowed using \"";
    text += operation;
    text += "\" reader using pointer ";
    // The region's bytes shown as text, up to its first zero byte.
    if(data != nullptr) {
        // memchr is bounded by size, so a region with no zero byte stops at its end.
        const void *zero = std::memchr(data, 0, size);
        size_t length = zero != nullptr ? static_cast<const uint8_t *>(zero) - data : size;
        text.append(reinterpret_cast<const char *>(data), length);
    }
    text += " with ";
    text += std::to_string(size);
    text += " byte(s) at index ";
    text += std::to_string(index);
    text += "\n";
    return text;
}

}

Buffer::BufferOutOfBounds::BufferOutOfBounds(const char *operation, const uint8_t *data, size_t size, size_t index)
    : message(messageFor(operation, data, size, index)) {}

Buffer::BufferOutOfBounds::~BufferOutOfBounds() {}

const char *Buffer::BufferOutOfBounds::what() const noexcept {
    return message.c_str();
}

// The names in these initializers are the parameters, so either a null pointer or a zero size
// gives the empty pair (nullptr, 0).
Buffer::Reader::Reader(const uint8_t *data, size_t size)
    : data(size == 0 ? nullptr : data), size(data == nullptr ? 0 : size), position(0) {}

Buffer::Reader::~Reader() {}

// position never exceeds size, so size - position cannot wrap; testing count against it also copes
// with a count as large as SIZE_MAX.
const uint8_t *Buffer::Reader::need(const char *operation, size_t count) const {
    if(count > size - position)
        throw BufferOutOfBounds(operation, data, size, position);
    return data + position;
}

// For the bytes 01 02, BIG or SWAP gives 0x0102, while NO_SWAP or LITTLE gives 0x0201; a single
// byte reads the same either way.
uint64_t Buffer::Reader::readUnsigned(const char *operation, size_t count, Endian endian) {
    const uint8_t *bytes = need(operation, count);
    uint64_t value = 0;
    if(readsBigFirst(endian)) {
        for(size_t i = 0; i < count; i++)
            value = (value << 8) | bytes[i];
    } else {
        for(size_t i = count; i != 0; i--)
            value = (value << 8) | bytes[i - 1];
    }
    // Advancing only after need succeeded leaves the position unchanged on failure.
    position += count;
    return value;
}

uint8_t Buffer::Reader::readU8() {
    return static_cast<uint8_t>(readUnsigned("readU8", 1, NO_SWAP));
}

// The byte's bits are taken as signed, so 0xFF yields -1.
int8_t Buffer::Reader::readI8() {
    return static_cast<int8_t>(readUnsigned("readI8", 1, NO_SWAP));
}

uint16_t Buffer::Reader::readU16(Endian endian) {
    return static_cast<uint16_t>(readUnsigned("readU16", 2, endian));
}

int16_t Buffer::Reader::readI16(Endian endian) {
    return static_cast<int16_t>(readUnsigned("readI16", 2, endian));
}

uint32_t Buffer::Reader::readU32(Endian endian) {
    return static_cast<uint32_t>(readUnsigned("readU32", 4, endian));
}

uint64_t Buffer::Reader::readU64(Endian endian) {
    return readUnsigned("readU64", 8, endian);
}

void Buffer::Reader::readBytes(uint8_t *destination, size_t count) {
    const uint8_t *source = need("readBytes", count);
    // memcpy with a null pointer is undefined even for zero bytes, and an empty reader's data is
    // null.
    if(count != 0)
        std::memcpy(destination, source, count);
    position += count;
}

// The new reader starts at 0 and borrows the same memory, so it must not outlive the bytes.
Buffer::Reader Buffer::Reader::getReader(size_t count) {
    const uint8_t *start = need("getReader", count);
    position += count;
    return Reader(start, count);
}

// The two fields are read separately; when only the size is cut, the tag has already been consumed
// and the position stays 4 bytes on.
Buffer::Reader::ChunkHeader Buffer::Reader::readChunkHeader(Endian endian) {
    ChunkHeader header;
    header.tag = readU32(endian);
    header.size = readU32(endian);
    return header;
}

// payloadLength counts from the current position, so this must follow readChunkHeader directly: a
// size of 20 gives a 12-byte reader, and a size of 5 with EMPTY gives an empty one that consumes
// nothing.
Buffer::Reader Buffer::Reader::readChunkPayload(const ChunkHeader &header, ShortChunk shortChunk) {
    // A refused short chunk asks for more bytes than any reader holds.
    const bool refused = header.size < CHUNK_HEADER_SIZE && shortChunk == ShortChunk::REFUSED;
    return getReader(refused ? SIZE_MAX : header.payloadLength());
}

void Buffer::Reader::skipChunkPayload(const ChunkHeader &header) {
    // Taken as a sum without wrapping, so that no size leads back to a chunk already read.
    setPosition(position + header.payloadLength());
}

// An offset equal to size is allowed and makes ended() true.
void Buffer::Reader::setPosition(size_t offset) {
    if(offset > size)
        throw BufferOutOfBounds("setPosition", data, size, offset);
    position = offset;
}

// Consumes everything left; the byte 0xA0 gives true, false, true, then five false.
std::vector<bool> Buffer::Reader::getBitfield() {
    std::vector<bool> bits;
    bits.reserve((size - position) * 8);
    for(; position < size; position++) {
        for(int bit = 7; bit >= 0; bit--)
            bits.push_back(((data[position] >> bit) & 1) != 0);
    }
    return bits;
}

// Normalised the same way as Reader, so an empty writer throws on its first write.
Buffer::Writer::Writer(uint8_t *data, size_t size)
    : data(size == 0 ? nullptr : data), size(data == nullptr ? 0 : size), position(0) {}

Buffer::Writer::~Writer() {}

uint8_t *Buffer::Writer::need(const char *operation, size_t count) const {
    if(count > size - position)
        throw BufferOutOfBounds(operation, data, size, position);
    return data + position;
}

void Buffer::Writer::writeU8(uint8_t value) {
    *need("writeU8", 1) = value;
    position += 1;
}

// 0x1234 is stored as 12 34 for BIG or SWAP, and 34 12 otherwise.
void Buffer::Writer::writeU16(uint16_t value, Endian endian) {
    uint8_t *bytes = need("writeU16", 2);
    bool bigFirst = readsBigFirst(endian);
    bytes[0] = static_cast<uint8_t>(bigFirst ? value >> 8 : value);
    bytes[1] = static_cast<uint8_t>(bigFirst ? value : value >> 8);
    position += 2;
}

Buffer::Buffer() {}

Buffer::Buffer(const uint8_t *bytes, size_t count) {
    add(bytes, count);
}

Buffer::~Buffer() {}

// A null source takes the zero-fill path; with 100 bytes held and 100 of room, adding 10 reserves
// 200.
void Buffer::add(const uint8_t *bytes, size_t count) {
    if(bytes == nullptr) {
        allocate(count);
        return;
    }
    // Grow once before copying, so a large payload costs one allocation: to
    // exactly the new size, or to twice the old room when that is more, so
    // that many small appends stay linear.
    size_t needed = data.size() + count;
    if(data.capacity() < needed)
        data.reserve(std::max(needed, 2 * data.capacity()));
    data.insert(data.end(), bytes, bytes + count);
}

void Buffer::allocate(size_t count) {
    data.resize(data.size() + count, 0);
}

// Every order but BIG, SWAP included, puts the least significant byte first here.
void Buffer::addU16(uint16_t value, Endian endian) {
    uint8_t bytes[2];
    if(endian == BIG) {
        bytes[0] = static_cast<uint8_t>(value >> 8);
        bytes[1] = static_cast<uint8_t>(value);
    } else {
        bytes[0] = static_cast<uint8_t>(value);
        bytes[1] = static_cast<uint8_t>(value >> 8);
    }
    add(bytes, 2);
}

// 0x11223344 becomes 11 22 33 44 for BIG, and 44 33 22 11 otherwise.
void Buffer::addU32(uint32_t value, Endian endian) {
    uint8_t bytes[4];
    for(int i = 0; i < 4; i++) {
        int shift = endian == BIG ? 24 - 8 * i : 8 * i;
        bytes[i] = static_cast<uint8_t>(value >> shift);
    }
    add(bytes, 4);
}

void Buffer::reserve(size_t count) {
    data.reserve(count);
}

bool Buffer::write(const std::string &path) const {
    return Writing::FileWriter::write(path, data.data(), data.size());
}

// dat() is null when the buffer is empty, which makes the reader empty.
Buffer::Reader Buffer::getReader() const {
    return Reader(dat(), data.size());
}

// With 10 bytes, getWriter(4) spans 6 bytes, while getWriter(4, 7) and getWriter(10) give empty
// writers.
Buffer::Writer Buffer::getWriter(size_t offset, size_t length) {
    if(offset >= data.size())
        return Writer(nullptr, 0);
    if(length == 0)
        length = data.size() - offset;
    if(length > data.size() - offset)
        return Writer(nullptr, 0);
    return Writer(data.data() + offset, length);
}

}
