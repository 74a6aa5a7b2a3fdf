/*
 * Tests the sound resource, whose payload is a 32-bit prefix in the file's byte order followed by
 * 8-bit samples, and whose write makes a WAV file. Each test builds the payload with payload() and
 * parses it through decode in the parameter's byte order. It then checks the samples, the WAV
 * written into the scratch folder, duplicates, truncated input, and a too-short resource inside a
 * whole mission file.
 */
#include "data/mission/IFF.h"
#include "data/mission/SNDSResource.h"

#include "tests/support/mission/ByteOrderTest.h"
#include "tests/support/mission/MissionFileBuilder.h"
#include "tests/support/process/OutputCapture.h"
#include "tests/support/files/ScratchFolder.h"
#include "tests/support/files/WaveFileCheck.h"

#include <gtest/gtest.h>

#include <memory>

using Data::Mission::IFF;
using Data::Mission::Resource;
using Data::Mission::SNDSResource;
using Data::Mission::tagID;
using Support::Bytes;
using Utilities::Buffer;

namespace {

Bytes counting(size_t count) {
    Bytes bytes(count);
    for(size_t i = 0; i < count; i++)
        bytes[i] = static_cast<uint8_t>(128 + i * 3);
    return bytes;
}

class SNDSResourceTest : public testing::TestWithParam<Buffer::Endian> {
protected:
    // Shared across a test's loop, so each write of sound.wav replaces the last one.
    Support::ScratchFolder scratch;

    // The 4-byte prefix in the file's byte order, then the samples.
    Bytes payload(const Bytes &samples) const { return Support::ByteWriter(GetParam()).u32(0x01020304).bytes(samples).take(); }
    // The Buffer is local, so the resource must keep its own copy of the bytes.
    bool decode(SNDSResource &sound, const Bytes &bytes) const {
        Buffer data(bytes.data(), bytes.size());
        sound.setMemory(nullptr, &data);
        Resource::ParseSettings settings;
        settings.endian = GetParam();
        return sound.parse(settings);
    }
};

TEST_P(SNDSResourceTest, SamplesFollowTheFourBytePrefix) {
    // Zero, odd and even sample counts.
    for(size_t count : {0, 1, 200}) {
        SCOPED_TRACE(count);
        SNDSResource sound;
        ASSERT_TRUE(decode(sound, payload(counting(count))));
        EXPECT_EQ(sound.getDamage(), "");
        EXPECT_TRUE(sound.hasExportFiles());
        EXPECT_EQ(sound.getAudio().getSamples(), counting(count));
        ASSERT_EQ(sound.write(scratch.file("sound").c_str(), {}), 1);
        Bytes body = counting(count);
        // An odd count pads the WAV data with one zero byte, while the expected sample count stays
        // count.
        if(count % 2 != 0)
            body.push_back(0);
        // The expected WAV is format 1, 22050 Hz, 8 bits, with count samples.
        EXPECT_TRUE(Support::isWaveFile(scratch.read("sound.wav"), {1, 22050, 8, static_cast<uint32_t>(count), body}));
    }
    EXPECT_EQ(scratch.listFiles(), std::vector<std::string>{"sound.wav"});
}

TEST_P(SNDSResourceTest, ShortOrMissingPayload) {
    SNDSResource sound;
    Resource::ParseSettings settings;
    settings.endian = GetParam();
    // With no data, parse returns false; fewer than 4 bytes throw instead.
    EXPECT_FALSE(sound.parse(settings));
    EXPECT_THROW(decode(sound, {1, 2, 3}), Buffer::BufferOutOfBounds);
}

TEST_P(SNDSResourceTest, EveryTruncationEndsCleanly) {
    const Bytes full = payload(counting(12));
    for(size_t length = 0; length <= full.size(); length++) {
        SNDSResource sound;
        Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
        if(length < 4) {
            EXPECT_THROW(decode(sound, cut), Buffer::BufferOutOfBounds);
        } else {
            EXPECT_TRUE(decode(sound, cut));
            // Every byte past the prefix is a sample, so a length of 7 yields 3 samples.
            EXPECT_EQ(sound.getAudio().getDataSize(), length - 4);
        }
    }
}

TEST_P(SNDSResourceTest, DuplicateKeepsTheAudio) {
    auto sound = std::make_unique<SNDSResource>();
    ASSERT_TRUE(decode(*sound, payload(counting(10))));
    std::unique_ptr<Resource> copy(sound->duplicate());
    sound.reset();
    EXPECT_EQ(copy->getFileExtension(), "snds");
    ASSERT_EQ(copy->write(scratch.file("copy").c_str(), {}), 1);
    EXPECT_TRUE(Support::isWaveFile(scratch.read("copy.wav"), {1, 22050, 8, 10, counting(10)}));
}

TEST_P(SNDSResourceTest, ContainerDecodesAndKeepsAShortOneRaw) {
    Support::MissionFileBuilder file(GetParam());
    // Two snds resources: id 1 with 6 samples, and id 2 with only 2 bytes, too short for the
    // prefix.
    file.ctrl().resource(tagID("snds"), 1, payload(counting(6))).resource(tagID("snds"), 2, {7, 7}).fill();
    ASSERT_TRUE(file.save(scratch.file("test.mis")));
    IFF container;
    std::string printed;
    {
        // Standard output is silenced and standard error is captured while the file opens.
        Support::OutputCapture quiet(std::cout), capture(std::cerr);
        container.open(scratch.file("test.mis").c_str());
        printed = capture.text();
    }
    std::vector<SNDSResource *> sounds = SNDSResource::getVector(container);
    ASSERT_EQ(sounds.size(), 2u);
    ASSERT_NE(sounds[0], nullptr);
    // The short resource has no decoded sound, so its entry here is null.
    EXPECT_EQ(sounds[1], nullptr);
    // The error names the resource by its extension and index 1.
    EXPECT_NE(printed.find(": resource snds_1 at offset"), std::string::npos) << printed;

    Support::ScratchFolder out;
    container.exportAllResources(out.path().c_str(), true, {});
    // Only the decoded sound is exported as WAV; the short one yields no file.
    EXPECT_EQ(out.listFiles(), std::vector<std::string>{"snds_0.wav"});
    EXPECT_TRUE(Support::isWaveFile(out.read("snds_0.wav"), {1, 22050, 8, 6, counting(6)}));
}

INSTANTIATE_TEST_SUITE_P(BothOrders, SNDSResourceTest, testing::Values(Buffer::LITTLE, Buffer::BIG), Support::byteOrderName);

}
