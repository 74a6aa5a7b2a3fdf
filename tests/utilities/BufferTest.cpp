/*
 * Tests Utilities::Buffer and its Reader and Writer views. They cover multi-byte values in each
 * byte order, appending versus writing in place, and the BufferOutOfBounds message, which names
 * the operation, the bytes as text, the size and the index. They also cover sub-readers, chunk
 * headers and payloads, bitfields, writer ranges, saving to a file and how the byte vector grows.
 * Each failing call is expected to leave the reader's position where it was. The chunk tests share
 * CHUNKS and thrownOperation, which pulls the quoted operation name out of a thrown message.
 */
#include "utilities/Buffer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using Utilities::Buffer;

namespace {

// Expected results of reading the bytes 1, 2, ..., 8 in one byte order: 513 is 0x0201 (first byte
// lowest), 258 is 0x0102 (first byte highest).
struct EndianCase {
    const char *name;
    Buffer::Endian endian;
    uint16_t u16; // readU16 over 1, 2
    uint32_t u32; // readU32 over 1, 2, 3, 4
    uint64_t u64; // readU64 over 1 .. 8
};

// Lets gtest show a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const EndianCase &c, std::ostream *out) {
    *out << c.name;
}

class ReaderEndianTest : public testing::TestWithParam<EndianCase> {};

// Each read starts again at position 0. Only the 8-byte read reaches the end, so ended() holds
// afterwards.
TEST_P(ReaderEndianTest, MultiByteReadsFollowTheByteOrder) {
    const EndianCase &c = GetParam();
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8};
    Buffer::Reader reader(bytes, sizeof(bytes));
    EXPECT_EQ(reader.readU16(c.endian), c.u16);
    reader.setPosition(0);
    EXPECT_EQ(reader.readU32(c.endian), c.u32);
    reader.setPosition(0);
    EXPECT_EQ(reader.readU64(c.endian), c.u64);
    EXPECT_TRUE(reader.ended());
}

// In these expectations NO_SWAP reads like LITTLE and SWAP like BIG. The lambda turns each case's
// name into the test's suffix, such as
// AllOrders/ReaderEndianTest.MultiByteReadsFollowTheByteOrder/Big.
INSTANTIATE_TEST_SUITE_P(AllOrders, ReaderEndianTest,
    testing::Values(EndianCase{"NoSwap", Buffer::NO_SWAP, 513, 0x04030201u, 0x0807060504030201ull},
        EndianCase{"Swap", Buffer::SWAP, 258, 0x01020304u, 0x0102030405060708ull},
        EndianCase{"Little", Buffer::LITTLE, 513, 0x04030201u, 0x0807060504030201ull},
        EndianCase{"Big", Buffer::BIG, 258, 0x01020304u, 0x0102030405060708ull}),
    [](const testing::TestParamInfo<EndianCase> &info) { return std::string(info.param.name); });

// When appending, SWAP stores the same bytes as NO_SWAP and LITTLE; only BIG puts 258 (0x0102)
// first-byte-high as {1, 2}. The Writer test below expects otherwise for SWAP.
TEST(BufferTest, AppendedValuesReverseOnlyForBig) {
    struct Case {
        Buffer::Endian endian;
        std::vector<uint8_t> u16;
        std::vector<uint8_t> u32;
    };
    const Case cases[] = {
        {Buffer::NO_SWAP, {2, 1}, {1, 0, 0, 0}},
        {Buffer::SWAP, {2, 1}, {1, 0, 0, 0}},
        {Buffer::LITTLE, {2, 1}, {1, 0, 0, 0}},
        {Buffer::BIG, {1, 2}, {0, 0, 0, 1}},
    };
    for(const Case &c : cases) {
        Buffer a, b;
        a.addU16(258, c.endian);
        b.addU32(1, c.endian);
        EXPECT_EQ(a.getVector(), c.u16) << "endian " << c.endian;
        EXPECT_EQ(b.getVector(), c.u32) << "endian " << c.endian;
    }
}

// Unlike appending, writing through a Writer reverses 258 for SWAP as well as BIG. getWriter(0, 0)
// spans the whole 2 bytes, since a size of 0 means to the end (see GetWriterRanges).
TEST(BufferTest, WriterU16ReversesForSwapAndBig) {
    const std::pair<Buffer::Endian, std::vector<uint8_t>> cases[] = {
        {Buffer::NO_SWAP, {2, 1}}, {Buffer::SWAP, {1, 2}}, {Buffer::LITTLE, {2, 1}}, {Buffer::BIG, {1, 2}}};
    for(const auto &c : cases) {
        Buffer buffer;
        buffer.allocate(2);
        Buffer::Writer writer = buffer.getWriter(0, 0);
        writer.writeU16(258, c.first);
        EXPECT_EQ(buffer.getVector(), c.second) << "endian " << c.first;
    }
}

// 255 read as a signed byte is -1. The bytes 254, 255 read little-endian make 0xFFFE, which is -2.
TEST(BufferTest, SignedReads) {
    const uint8_t bytes[] = {255, 254, 255};
    Buffer::Reader reader(bytes, sizeof(bytes));
    EXPECT_EQ(reader.readI8(), -1);
    EXPECT_EQ(reader.readI16(Buffer::LITTLE), -2);
}

// The 3 bytes are too few for readU32, so it throws. The message shows the data as text up to its
// zero byte ("ab"), the total size and the index where the read began. The position stays 0, so
// the next 2 + 1 bytes still read, and only the read at index 3 fails.
TEST(BufferTest, FailedReadThrowsWithIndexAndKeepsPosition) {
    const uint8_t bytes[] = {0x61, 0x62, 0x00};
    Buffer::Reader reader(bytes, sizeof(bytes));
    try {
        reader.readU32(Buffer::LITTLE);
        FAIL() << "readU32 over 3 bytes must throw";
    } catch(const Buffer::BufferOutOfBounds &error) {
        EXPECT_STREQ(
            error.what(), "Utilities::Buffer overflowed using \"readU32\" reader using pointer ab with 3 byte(s) at index 0\n");
    }
    EXPECT_EQ(reader.getPosition(), 0u);
    reader.readU16(Buffer::LITTLE);
    reader.readU8();
    try {
        reader.readU8();
        FAIL() << "readU8 at the end must throw";
    } catch(const Buffer::BufferOutOfBounds &error) {
        EXPECT_NE(std::string(error.what()).find("\"readU8\""), std::string::npos);
        EXPECT_NE(std::string(error.what()).find("with 3 byte(s) at index 3\n"), std::string::npos);
    }
    EXPECT_EQ(reader.getPosition(), 3u);
}

// The reader is given 2 of the 7 bytes, so the message shows only "ab" and never the bytes past
// its size.
TEST(BufferTest, MessageShowsBytesWithoutZeroUpToTheSizeOnly) {
    const char text[] = "abcdef";
    Buffer::Reader reader(reinterpret_cast<const uint8_t *>(text), 2);
    reader.readU16(Buffer::BIG);
    try {
        reader.readU8();
        FAIL();
    } catch(const Buffer::BufferOutOfBounds &error) {
        EXPECT_STREQ(
            error.what(), "Utilities::Buffer overflowed using \"readU8\" reader using pointer ab with 2 byte(s) at index 2\n");
    }
}

// A position equal to the size (4) is allowed and means ended, while 5 throws with that index. A
// sub-reader of 0 bytes at the end is empty, while asking for 1 byte there throws at the current
// index 4. From position 1, getReader(2) moves the parent to 3 and limits the child to bytes 2 and
// 3.
TEST(BufferTest, SetPositionAndSubReaders) {
    const uint8_t bytes[] = {1, 2, 3, 4};
    Buffer::Reader reader(bytes, sizeof(bytes));
    reader.setPosition(4);
    EXPECT_TRUE(reader.ended());
    try {
        reader.setPosition(5);
        FAIL();
    } catch(const Buffer::BufferOutOfBounds &error) {
        EXPECT_NE(std::string(error.what()).find("\"setPosition\""), std::string::npos);
        EXPECT_NE(std::string(error.what()).find("at index 5\n"), std::string::npos);
    }
    Buffer::Reader empty = reader.getReader(0);
    EXPECT_EQ(empty.totalSize(), 0u);
    EXPECT_THROW(empty.readU8(), Buffer::BufferOutOfBounds);
    try {
        reader.getReader(1);
        FAIL();
    } catch(const Buffer::BufferOutOfBounds &error) {
        EXPECT_NE(std::string(error.what()).find("\"getReader\""), std::string::npos);
        EXPECT_NE(std::string(error.what()).find("at index 4\n"), std::string::npos);
    }

    reader.setPosition(1);
    Buffer::Reader middle = reader.getReader(2);
    EXPECT_EQ(reader.getPosition(), 3u);
    EXPECT_EQ(middle.readU16(Buffer::BIG), 0x0203);
    EXPECT_THROW(middle.readU8(), Buffer::BufferOutOfBounds);
}

// readBytes copies and moves forward. When too few bytes remain (2 asked, 1 left at index 3), it
// throws without moving, and copied[2] stays 0. A null destination with length 0 is accepted on an
// empty reader.
TEST(BufferTest, ReadBytesCopiesAndMovesOrThrowsInPlace) {
    const uint8_t bytes[] = {1, 2, 3, 4};
    Buffer::Reader reader(bytes, sizeof(bytes));
    reader.readU8();
    uint8_t copied[3] = {};
    reader.readBytes(copied, 2);
    EXPECT_EQ(copied[0], 2);
    EXPECT_EQ(copied[1], 3);
    EXPECT_EQ(reader.getPosition(), 3u);
    try {
        reader.readBytes(copied, 2);
        FAIL();
    } catch(const Buffer::BufferOutOfBounds &error) {
        EXPECT_NE(std::string(error.what()).find("\"readBytes\""), std::string::npos);
        EXPECT_NE(std::string(error.what()).find("at index 3\n"), std::string::npos);
    }
    EXPECT_EQ(reader.getPosition(), 3u);
    EXPECT_EQ(copied[2], 0);
    Buffer::Reader empty(nullptr, 0);
    empty.readBytes(nullptr, 0);
    EXPECT_TRUE(empty.ended());
}

// A chunk sequence: "ABCD" of 12 bytes (4 of payload), then "EFGH" whose size field is 4.
const uint8_t CHUNKS[] = {'A', 'B', 'C', 'D', 0, 0, 0, 12, 1, 2, 3, 4, 'E', 'F', 'G', 'H', 0, 0, 0, 4};

// Returns the text between the first two double quotes of a BufferOutOfBounds message, or "" when
// the action throws nothing. Any other exception passes through.
std::string thrownOperation(const std::function<void()> &action) {
    try {
        action();
    } catch(const Buffer::BufferOutOfBounds &error) {
        const std::string message = error.what();
        const size_t start = message.find('"') + 1;
        return message.substr(start, message.find('"', start) - start);
    }
    return "";
}

// The size field counts the 8-byte header, so "ABCD" of size 12 carries 4 payload bytes and leaves
// the reader at 12. The tag 'A','B','C','D' read big-endian is 0x41424344.
TEST(BufferTest, ChunksHandBackTheirPayloadAndMovePastIt) {
    Buffer::Reader reader(CHUNKS, sizeof(CHUNKS));
    const Buffer::Reader::ChunkHeader first = reader.readChunkHeader(Buffer::BIG);
    EXPECT_EQ(first.tag, 0x41424344u);
    EXPECT_EQ(first.size, 12u);
    Buffer::Reader payload = reader.readChunkPayload(first, Buffer::Reader::ShortChunk::REFUSED);
    EXPECT_EQ(payload.totalSize(), 4u);
    EXPECT_EQ(payload.readU32(Buffer::BIG), 0x01020304u);
    EXPECT_EQ(reader.getPosition(), 12u);

    // A size below the header's 8 bytes: an empty chunk, or one that does not fit.
    const Buffer::Reader::ChunkHeader shortOne = reader.readChunkHeader(Buffer::BIG);
    // With a size of 4, below the header's 8 bytes, the payload length is 0. REFUSED makes the
    // payload read throw from getReader at position 20 without moving, EMPTY hands back an empty
    // reader, and skipping moves by nothing.
    EXPECT_EQ(shortOne.payloadLength(), 0u);
    EXPECT_EQ(thrownOperation([&] { reader.readChunkPayload(shortOne, Buffer::Reader::ShortChunk::REFUSED); }), "getReader");
    EXPECT_EQ(reader.getPosition(), 20u);
    EXPECT_EQ(reader.readChunkPayload(shortOne, Buffer::Reader::ShortChunk::EMPTY).totalSize(), 0u);
    reader.skipChunkPayload(shortOne);
    EXPECT_TRUE(reader.ended());
}

// With only 10 bytes, the header (8) fits but the 4-byte payload does not. The read fails in
// getReader, the skip fails in setPosition, and both leave the position at 8.
TEST(BufferTest, ChunkPayloadPastTheEndThrowsAndLeavesThePosition) {
    Buffer::Reader reader(CHUNKS, 10);
    const Buffer::Reader::ChunkHeader header = reader.readChunkHeader(Buffer::BIG);
    EXPECT_EQ(thrownOperation([&] { reader.readChunkPayload(header, Buffer::Reader::ShortChunk::EMPTY); }), "getReader");
    EXPECT_EQ(thrownOperation([&] { reader.skipChunkPayload(header); }), "setPosition");
    EXPECT_EQ(reader.getPosition(), 8u);
    // A header cut short fails like the read of its size.
    Buffer::Reader cut(CHUNKS, 6);
    // The 6 bytes hold the tag and only 2 bytes of the size field.
    EXPECT_EQ(thrownOperation([&] { cut.readChunkHeader(Buffer::LITTLE); }), "readU32");
}

// At position 2, asking for SIZE_MAX bytes would make 2 + SIZE_MAX wrap to 1 in size_t. That sum,
// checked against the size 2, would wrongly pass, so the bounds test must throw anyway and keep
// the position.
TEST(BufferTest, HugePositionDoesNotWrapTheBoundsTest) {
    const uint8_t bytes[] = {1, 2};
    Buffer::Reader reader(bytes, sizeof(bytes));
    reader.setPosition(2);
    EXPECT_THROW(reader.getReader(SIZE_MAX), Buffer::BufferOutOfBounds);
    EXPECT_EQ(reader.getPosition(), 2u);
}

// 160 is 0b10100000, read from the highest bit down to give true, false, true, then five false.
// getBitfield takes every remaining byte, so a second call on the ended reader gives an empty
// vector.
TEST(BufferTest, BitfieldIsMostSignificantFirstAndConsumesAll) {
    const uint8_t bytes[] = {0xFF, 160};
    Buffer::Reader reader(bytes, sizeof(bytes));
    reader.readU8();
    EXPECT_EQ(reader.getBitfield(), (std::vector<bool>{true, false, true, false, false, false, false, false}));
    EXPECT_TRUE(reader.ended());
    EXPECT_TRUE(reader.getBitfield().empty());
}

// getWriter(offset, size) with size 0 runs to the end, so (1, 0) spans 3 of the 4 bytes. A range
// past the end, as (2, 3) or (2, SIZE_MAX), gives an empty writer rather than throwing. Writes
// then throw once a writer's own bytes are used up.
TEST(BufferTest, GetWriterRanges) {
    Buffer buffer;
    buffer.allocate(4);
    EXPECT_EQ(buffer.getWriter(4, 0).totalSize(), 0u);
    EXPECT_EQ(buffer.getWriter(2, 3).totalSize(), 0u);
    EXPECT_EQ(buffer.getWriter(2, SIZE_MAX).totalSize(), 0u);
    EXPECT_EQ(buffer.getWriter(1, 0).totalSize(), 3u);
    EXPECT_EQ(buffer.getWriter(1, 2).totalSize(), 2u);

    Buffer::Writer empty = buffer.getWriter(4, 0);
    EXPECT_THROW(empty.writeU8(1), Buffer::BufferOutOfBounds);
    Buffer::Writer writer = buffer.getWriter(3, 1);
    writer.writeU8(9);
    EXPECT_THROW(writer.writeU8(1), Buffer::BufferOutOfBounds);
    EXPECT_EQ(buffer.getVector(), (std::vector<uint8_t>{0, 0, 0, 9}));
}

// A null source appends that many zero bytes, and later data lands after them (byte 6 is the 8).
TEST(BufferTest, AddNullAppendsZerosAndEmptyBufferGivesEmptyReader) {
    Buffer buffer;
    Buffer::Reader empty = buffer.getReader();
    EXPECT_EQ(empty.totalSize(), 0u);
    EXPECT_TRUE(empty.ended());
    buffer.add(nullptr, 5);
    EXPECT_EQ(buffer.getVector(), std::vector<uint8_t>(5, 0));
    const uint8_t more[] = {7, 8};
    buffer.add(more, 2);
    EXPECT_EQ(buffer.getByteAmount(), 7u);
    EXPECT_EQ(buffer.getVector()[6], 8);
}

// write reports false instead of throwing when the file cannot be opened, here because its folder
// does not exist.
TEST(BufferTest, WriteStoresEveryByteAndSkipsUnopenablePaths) {
    Buffer buffer;
    const uint8_t bytes[] = {0, 1, 2, 255};
    buffer.add(bytes, sizeof(bytes));
    const std::string path = testing::TempDir() + "buffer_write_test.bin";
    EXPECT_TRUE(buffer.write(path));
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> stored((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stored, buffer.getVector());
    std::remove(path.c_str());
    EXPECT_FALSE(buffer.write(testing::TempDir() + "no/such/folder/file.bin"));
}

}

namespace {

// One large add reserves exactly the bytes it needs. A million 2-byte appends (2000000 bytes) must
// end under twice that in capacity.
TEST(BufferTest, GrowthIsExactForOneLargeAppendAndGeometricForMany) {
    Buffer large;
    std::vector<uint8_t> payload(10000, 7);
    large.add(payload.data(), payload.size());
    EXPECT_EQ(large.getVector().capacity(), 10000u);

    // A quadratic growth would make this take minutes under the sanitizers.
    Buffer many;
    for(uint32_t i = 0; i < 1000000; i++)
        many.addU16(static_cast<uint16_t>(i), Buffer::LITTLE);
    EXPECT_EQ(many.getByteAmount(), 2000000u);
    EXPECT_LT(many.getVector().capacity(), 4000000u);
}

}
