/*
 * Tests MSICResource decoding of music blocks in both byte orders, either straight from bytes
 * through decode or through an IFF container opened from a mission file that MissionFileBuilder
 * writes. Each block is a 20-byte header followed by sample bytes. The tests check the joined
 * samples, the 28000 Hz rate and the wave export of the decoded sound. Cut-off or empty data must
 * throw Buffer::BufferOutOfBounds, and music the resource cannot decode stays in the container as
 * a raw resource.
 */
#include "data/mission/IFF.h"
#include "data/mission/MSICResource.h"

#include "tests/support/mission/ByteOrderTest.h"
#include "tests/support/mission/MissionFileBuilder.h"
#include "tests/support/process/OutputCapture.h"
#include "tests/support/files/ScratchFolder.h"
#include "tests/support/files/WaveFileCheck.h"

#include <gtest/gtest.h>

#include <memory>

using Data::Mission::IFF;
using Data::Mission::MSICResource;
using Data::Mission::Resource;
using Data::Mission::tagID;
using Support::Bytes;
using Utilities::Buffer;

namespace {

// Returns count bytes rising from start, wrapping past 255 through the uint8_t cast; counting(6,
// 10) is 10 to 15.
Bytes counting(size_t count, uint8_t start) {
    Bytes bytes(count);
    for(size_t i = 0; i < count; i++)
        bytes[i] = static_cast<uint8_t>(start + i);
    return bytes;
}

// Concatenates the parts in order, so several expected sample runs can be compared with one joined
// sound.
Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for(const Bytes &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

class MSICResourceTest : public testing::TestWithParam<Buffer::Endian> {
protected:
    // Receives test.mis and every file one test exports.
    Support::ScratchFolder scratch;

    // One block: a 20-byte header whose 16-bit field at 16 counts sample pairs, then the samples.
    Bytes block(const Bytes &samples) const {
        // Every field except the count is fixed filler; counting(6, 10) gives a count of 3 and a
        // block of 20 + 6 = 26 bytes.
        return Support::ByteWriter(GetParam())
            .u32(0xAABBCCDD)
            .u32(1)
            .u32(2)
            .u16(3)
            .u16(4)
            .u16(static_cast<uint16_t>(samples.size() / 2))
            .u16(5)
            .bytes(samples)
            .take();
    }
    // Parses the bytes as one MSIC payload in the suite's byte order and returns parse's result;
    // an exception from parse reaches the caller.
    bool decode(MSICResource &music, const Bytes &bytes) const {
        Buffer data(bytes.data(), bytes.size());
        music.setMemory(nullptr, &data);
        Resource::ParseSettings settings;
        settings.endian = GetParam();
        return music.parse(settings);
    }
    // Saves the built mission as test.mis and opens it with standard output captured; a failed
    // save ends the helper through ASSERT_TRUE before the open.
    void open(Support::MissionFileBuilder &file, IFF &container) const {
        ASSERT_TRUE(file.save(scratch.file("test.mis")));
        Support::OutputCapture quiet(std::cout);
        container.open(scratch.file("test.mis").c_str());
    }
};

// Two music chunks with a Cshd resource between them still give a single MSICResource holding both
// sample runs in order, 6 + 4 = 10 bytes.
TEST_P(MSICResourceTest, ChunksJoinIntoOneSoundAt28000Hertz) {
    Support::MissionFileBuilder file(GetParam());
    file.ctrl().music(block(counting(6, 10))).resource(tagID("Cshd"), 1, {1}).music(block(counting(4, 50))).fill();
    IFF container;
    open(file, container);
    std::vector<MSICResource *> music = MSICResource::getVector(container);
    ASSERT_EQ(music.size(), 1u);
    ASSERT_NE(music[0], nullptr);
    EXPECT_EQ(music[0]->getAudio().getSamples(), joined({counting(6, 10), counting(4, 50)}));

    container.exportAllResources(scratch.path().c_str(), true, {});
    Bytes written = scratch.read("msic_0.wav");
    // 54 bytes is the 44-byte wave header plus the 10 sample bytes.
    EXPECT_EQ(written.size(), 54u);
    EXPECT_TRUE(Support::isWaveFile(written, {1, 28000, 8, 10, joined({counting(6, 10), counting(4, 50)})}));
    // With the flag true here, only the decoded wave is exported and no raw .msic copy is written.
    EXPECT_FALSE(scratch.exists("msic_0.msic"));
}

// Blocks whose count is zero add no samples and no damage, so the sound holds only the middle
// block's 2 bytes, at 28000 Hz.
TEST_P(MSICResourceTest, EmptyBlockAddsNothing) {
    MSICResource music;
    ASSERT_TRUE(decode(music, joined({block({}), block(counting(2, 1)), block({})})));
    EXPECT_EQ(music.getDamage(), "");
    EXPECT_TRUE(music.hasExportFiles());
    EXPECT_EQ(music.getAudio().getSamples(), counting(2, 1));
    EXPECT_EQ(music.getAudio().getDataSize(), 2u);
    EXPECT_EQ(music.getAudio().getSampleRate(), 28000u);
}

TEST_P(MSICResourceTest, BrokenBlocksThrow) {
    // The first block is 24 bytes and the second 28, for 52 in all.
    const Bytes two = joined({block(counting(4, 1)), block(counting(8, 9))});
    struct Case {
        const char *name;
        Bytes bytes;
    };
    // A cut at 24 + 3 ends three bytes into the second header; dropping the last byte leaves the
    // second block one sample short of its count.
    const Case cases[] = {
        {"empty", {}},
        {"ends three bytes into a header", Bytes(two.begin(), two.begin() + 24 + 3)},
        {"samples cut short", Bytes(two.begin(), two.end() - 1)},
    };
    for(const Case &c : cases) {
        MSICResource music;
        EXPECT_THROW(decode(music, c.bytes), Buffer::BufferOutOfBounds) << c.name;
    }
    // A resource given no memory returns false from parse rather than throwing.
    MSICResource music;
    Resource::ParseSettings settings;
    EXPECT_FALSE(music.parse(settings));
}

// Of every cut of the 52-byte pair, only length 24, exactly the first whole block, parses; length
// 0 and every partial block throw.
TEST_P(MSICResourceTest, EveryTruncationEndsCleanly) {
    const Bytes full = joined({block(counting(4, 1)), block(counting(8, 9))});
    for(size_t length = 0; length < full.size(); length++) {
        MSICResource music;
        Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
        if(length == 24) {
            EXPECT_TRUE(decode(music, cut));
        } else {
            EXPECT_THROW(decode(music, cut), Buffer::BufferOutOfBounds) << length;
        }
    }
}

// The second chunk's three bytes are too short for a header, so the container keeps one MSIC
// resource that is not an MSICResource, and getVector yields a null entry for it.
TEST_P(MSICResourceTest, UndecodableMusicIsKeptRaw) {
    Support::MissionFileBuilder file(GetParam());
    file.ctrl().music(block(counting(6, 10))).music({1, 2, 3}).fill();
    IFF container;
    open(file, container);
    std::vector<Resource *> music = container.getResources(tagID("MSIC"));
    ASSERT_EQ(music.size(), 1u);
    EXPECT_EQ(MSICResource::getVector(container), std::vector<MSICResource *>{nullptr});
    EXPECT_EQ(music[0]->getFileExtension(), "msic");
    container.exportAllResources(scratch.path().c_str(), false, {});
    // The raw export holds both chunks' bytes joined: the good block followed by 1, 2, 3.
    EXPECT_EQ(scratch.read("msic_0.msic"), joined({block(counting(6, 10)), {1, 2, 3}}));
}

// The original is released before the copy writes, so the wave that is checked must come from
// state the copy holds itself.
TEST_P(MSICResourceTest, DuplicateKeepsTheAudio) {
    auto music = std::make_unique<MSICResource>();
    ASSERT_TRUE(decode(*music, block(counting(4, 7))));
    std::unique_ptr<Resource> copy(music->duplicate());
    music.reset();
    EXPECT_EQ(copy->getResourceTagID(), tagID("MSIC"));
    // write adds .wav to the given path and returns 1 for the file written; with --dry it returns
    // 0 and creates nothing.
    ASSERT_EQ(copy->write(scratch.file("copy").c_str(), {}), 1);
    EXPECT_TRUE(Support::isWaveFile(scratch.read("copy.wav"), {1, 28000, 8, 4, counting(4, 7)}));
    EXPECT_EQ(copy->write(scratch.file("dry").c_str(), {"--dry"}), 0);
    EXPECT_FALSE(scratch.exists("dry.wav"));
}

// Runs each test once in little-endian and once in big-endian order, named by byteOrderName.
INSTANTIATE_TEST_SUITE_P(BothOrders, MSICResourceTest, testing::Values(Buffer::LITTLE, Buffer::BIG), Support::byteOrderName);

}
