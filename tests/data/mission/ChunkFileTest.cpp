#include "data/mission/ChunkFile.h"

#include "tests/support/mission/MissionFileBuilder.h"
#include "tests/support/files/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cerrno>

using Data::Mission::ChunkFile;
using Support::Bytes;
using Utilities::Buffer;

namespace {

// A file of count bytes 0, 1, 2, ... (mod 251, so no power of two lines up with it).
Bytes countingBytes(size_t count) {
    Bytes bytes(count);
    for(size_t i = 0; i < count; i++)
        bytes[i] = static_cast<uint8_t>(i % 251);
    return bytes;
}

TEST(ChunkFileTest, ReadsAndAppendsAtAnyPositionUpToTheEnd) {
    Support::ScratchFolder scratch;
    const Bytes bytes = countingBytes(300000);
    ASSERT_TRUE(Support::saveBytes(scratch.file("f.bin"), bytes));
    ChunkFile file;
    ASSERT_TRUE(file.open(scratch.file("f.bin")));
    EXPECT_EQ(file.size(), bytes.size());

    file.seek(1000);
    uint8_t header[8];
    ASSERT_TRUE(file.read(header, sizeof(header)));
    EXPECT_EQ(Bytes(header, header + 8), Bytes(bytes.begin() + 1000, bytes.begin() + 1008));
    Buffer buffer;
    file.append(buffer, 200000);
    EXPECT_EQ(buffer.getVector(), Bytes(bytes.begin() + 1008, bytes.begin() + 201008));
    EXPECT_EQ(file.position(), 201008u);
    EXPECT_FALSE(file.failed());

    // Past the end: what is there comes, then the file has failed.
    file.seek(bytes.size() - 4);
    EXPECT_FALSE(file.read(header, sizeof(header)));
    EXPECT_TRUE(file.failed());
    EXPECT_FALSE(file.broken());
    file.seek(bytes.size() - 3);
    Buffer tail;
    file.append(tail, 10);
    EXPECT_EQ(tail.getVector(), Bytes(bytes.end() - 3, bytes.end()));
}

// A device without a size cannot be mapped: it is read through the window,
// across as many refills as it takes.
TEST(ChunkFileTest, FileThatCannotBeMappedIsReadThroughTheWindow) {
    ChunkFile file;
    ASSERT_TRUE(file.open("/dev/zero"));
    EXPECT_EQ(file.size(), 0u);
    Bytes bytes(200000, 1);
    ASSERT_TRUE(file.read(bytes.data(), bytes.size()));
    EXPECT_EQ(bytes, Bytes(200000, 0));
    Buffer buffer;
    file.append(buffer, 150000);
    EXPECT_EQ(buffer.getVector(), Bytes(150000, 0));
    EXPECT_EQ(file.position(), 350000u);
    EXPECT_FALSE(file.failed());
}

// A run of zero bytes is stepped over up to the next byte that is not
// zero, across blocks and the end of the file, which is not taken for a
// short read.
TEST(ChunkFileTest, SkipZerosStopsAtTheNextByteThatIsNotZero) {
    const struct {
        const char *name;
        size_t start;
        size_t zeros;
        // Bytes after the run, none for a run to the end of the file.
        size_t after;
    } cases[] = {
        {"none", 10, 0, 5},
        {"a few", 10, 7, 5},
        {"beyond a block", 10, 4096 * 3 + 5, 5},
        {"beyond a window", 3, 70000, 1},
        {"to the end", 10, 5000, 0},
    };
    for(const auto &c : cases) {
        Support::ScratchFolder scratch;
        Bytes bytes(c.start, 7);
        bytes.resize(c.start + c.zeros, 0);
        bytes.resize(c.start + c.zeros + c.after, 9);
        ASSERT_TRUE(Support::saveBytes(scratch.file("f.bin"), bytes));
        ChunkFile file;
        ASSERT_TRUE(file.open(scratch.file("f.bin")));
        file.seek(c.start);
        EXPECT_EQ(file.skipZeros(), c.zeros) << c.name;
        EXPECT_EQ(file.position(), c.start + c.zeros) << c.name;
        EXPECT_FALSE(file.failed()) << c.name;
    }
}

TEST(ChunkFileTest, FolderOpensButGivesAReadError) {
    Support::ScratchFolder scratch;
    ChunkFile file;
    ASSERT_TRUE(file.open(scratch.path()));
    uint8_t header[8];
    errno = 0;
    EXPECT_FALSE(file.read(header, sizeof(header)));
    EXPECT_TRUE(file.failed());
    EXPECT_TRUE(file.broken());
    EXPECT_EQ(errno, EISDIR);
}

TEST(ChunkFileTest, MissingFileDoesNotOpen) {
    ChunkFile file;
    EXPECT_FALSE(file.open("/nonexistent/folder/mission.mis"));
}

}
