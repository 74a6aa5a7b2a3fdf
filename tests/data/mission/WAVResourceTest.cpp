/*
 * Checks that WAVResource parses RIFF WAVE payloads: canonical PCM files are read, kept and
 * written back, and damaged or cut ones are refused with a message or damage note. waveFile builds
 * a file with a 44-byte header, and patch overwrites one little-endian header field of it. The
 * fixture's decode parses with the parameter's byte order and prints into printed, and exported
 * writes through write and reads out.wav back from the scratch folder. The WAVE bytes themselves
 * stay little-endian under both parameters; only the resource-level byte order changes.
 */
#include "data/mission/IFF.h"
#include "data/mission/WAVResource.h"

#include "tests/support/mission/ByteOrderTest.h"
#include "tests/support/mission/MissionFileBuilder.h"
#include "tests/support/files/ScratchFolder.h"
#include "tests/support/files/WaveFileCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>

using Data::Mission::IFF;
using Data::Mission::Resource;
using Data::Mission::WAVResource;
using Support::Bytes;
using Support::ByteWriter;
using Utilities::Buffer;

namespace {

// Each byte is i * 7 + 3 truncated to 8 bits, so neighbouring samples differ and a shifted or lost
// byte shows up; i = 37 gives 262, stored as 6.
Bytes counting(size_t count) {
    Bytes bytes(count);
    for(size_t i = 0; i < count; i++)
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}

// A canonical PCM file; RIFF WAVE is little-endian in every mission file.
Bytes waveFile(uint16_t channels, uint32_t rate, uint16_t bits, const Bytes &samples) {
    uint16_t blockAlign = static_cast<uint16_t>(channels * bits / 8);
    return ByteWriter(Buffer::LITTLE)
        .text("RIFF")
        .u32(static_cast<uint32_t>(36 + samples.size()))
        .text("WAVE")
        .text("fmt ")
        .u32(16)
        .u16(1)
        .u16(channels)
        .u32(rate)
        .u32(rate * blockAlign)
        .u16(blockAlign)
        .u16(bits)
        .text("data")
        .u32(static_cast<uint32_t>(samples.size()))
        .bytes(samples)
        .take();
}

// Writes value little-endian over width bytes from at; 137 over 4 bytes becomes 0x89, 0, 0, 0.
void patch(Bytes &bytes, size_t at, uint32_t value, size_t width) {
    for(size_t i = 0; i < width; i++)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

class WAVResourceTest : public testing::TestWithParam<Buffer::Endian> {
protected:
    // Collects what parse prints; it is shared by every decode in one test, so tests that decode
    // more than once reset it.
    std::ostringstream printed;
    Support::ScratchFolder scratch;

    std::unique_ptr<WAVResource> decode(const Bytes &payload, bool &result, int32_t level = 0) {
        auto sound = std::make_unique<WAVResource>();
        Buffer data(payload.data(), payload.size());
        sound->setMemory(nullptr, &data);
        Resource::ParseSettings settings;
        settings.endian = GetParam();
        settings.outputLevel = level;
        settings.output = &printed;
        result = sound->parse(settings);
        return sound;
    }
    Bytes exported(const WAVResource &sound) {
        // write takes a path without extension and adds .wav, and must return 1.
        EXPECT_EQ(sound.write(scratch.file("out").c_str(), {}), 1);
        return scratch.read("out.wav");
    }
};

TEST_P(WAVResourceTest, CanonicalFileRoundTrips) {
    const Bytes file = waveFile(1, 22050, 8, counting(1000));
    bool parsed;
    auto sound = decode(file, parsed, 3);
    ASSERT_TRUE(parsed);
    // At output level 3, a good file prints this single line, and the export matches the input
    // byte for byte.
    EXPECT_EQ(printed.str(), "This is a wav file.\n");
    EXPECT_EQ(sound->getSampleRate(), 22050u);
    EXPECT_EQ(sound->getChannelCount(), 1u);
    EXPECT_EQ(sound->getDataSize(), 1000u);
    EXPECT_EQ(sound->getSamples(), counting(1000));
    EXPECT_EQ(exported(*sound), file);
}

TEST_P(WAVResourceTest, BytesAfterTheDataChunkAreCarriedOn) {
    Bytes file = waveFile(2, 11025, 16, counting(1000));
    // An 8-byte LIST chunk after the data: the samples grow to 1000 + 8 = 1008, while the exported
    // data size stays 1000 with the trailer carried on in the body.
    const Bytes trailer = ByteWriter(Buffer::LITTLE).text("LIST").u32(0).take();
    file.insert(file.end(), trailer.begin(), trailer.end());
    bool parsed;
    auto sound = decode(file, parsed);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(sound->getSamples().size(), 1008u);
    EXPECT_EQ(sound->getBlockAlign(), 4u);
    EXPECT_EQ(sound->getByteRate(), 44100u);

    Bytes body = counting(1000);
    body.insert(body.end(), trailer.begin(), trailer.end());
    EXPECT_TRUE(Support::isWaveFile(exported(*sound), {2, 11025, 16, 1000, body}));
}

struct Refusal {
    const char *name;
    size_t offset;
    uint32_t value;
    size_t width;
    const char *message;
};

const char *const NOT_WAV = "This is not a wav file.\n";
const char *const OVERFLOW =
    "Potential buffer overflow attempt detected. Please at least scan it for viruses if you got this one from the internet!\n";

// RiffSizePastPayload: 137 = 36 + 100 + 1, one byte more than is present. DataSizePastPayload: 101
// against 100 samples. BlockAlign2InMono8Bit: 1 * 8 / 8 = 1 is expected. ByteRateOff: 22050 * 1 is
// expected.
const Refusal REFUSALS[] = {
    {"RifxTag", 3, 'X', 1, NOT_WAV},
    {"WaveTag", 8, 'w', 1, NOT_WAV},
    {"FmtTag", 12, 'F', 1, NOT_WAV},
    {"DataTag", 36, 'D', 1, NOT_WAV},
    {"RiffSizePastPayload", 4, 100 + 37, 4, NOT_WAV},
    {"FormatChunkOf18", 16, 18, 4, "This pariticalar wav file's format is not supported.\n"},
    {"BlockAlign2InMono8Bit", 32, 2, 2, OVERFLOW},
    {"ByteRateOff", 28, 22051, 4, OVERFLOW},
    {"DataSizePastPayload", 40, 101, 4, OVERFLOW},
};

TEST_P(WAVResourceTest, EveryRefusalPrintsItsLineFromLevelOne) {
    for(const Refusal &refusal : REFUSALS) {
        SCOPED_TRACE(refusal.name);
        Bytes file = waveFile(1, 22050, 8, counting(100));
        patch(file, refusal.offset, refusal.value, refusal.width);
        for(int32_t level : {0, 1}) {
            // printed is cleared before each level, so the level 0 run must print nothing at all.
            printed.str("");
            bool parsed = true;
            auto sound = decode(file, parsed, level);
            EXPECT_FALSE(parsed);
            EXPECT_EQ(printed.str(), level == 0 ? "" : refusal.message);
            // A refused parse leaves no samples.
            EXPECT_TRUE(sound->getSamples().empty());
        }
    }
}

TEST_P(WAVResourceTest, AHeaderAloneIsRefusedSilently) {
    bool parsed = true;
    // A header announcing zero samples is refused without a word even at level 3, while a single
    // sample is enough to pass; parsed is reused, so it is set again.
    decode(waveFile(1, 22050, 8, {}), parsed, 3);
    EXPECT_FALSE(parsed);
    EXPECT_EQ(printed.str(), "");
    decode(waveFile(1, 22050, 8, {9}), parsed);
    EXPECT_TRUE(parsed);
}

TEST_P(WAVResourceTest, EveryTruncationIsRefused) {
    const Bytes file = waveFile(1, 8000, 8, counting(60));
    // Every strict prefix, from 0 bytes to one short of the whole file, must be refused.
    for(size_t length = 0; length < file.size(); length++) {
        bool parsed = true;
        decode(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length)), parsed, 1);
        EXPECT_FALSE(parsed) << length;
    }
}

TEST_P(WAVResourceTest, NewResourceWritesTheDefaultHeader) {
    // A new resource writes the 44-byte header for mono, 44100 Hz, 8 bits and no samples.
    EXPECT_TRUE(Support::isWaveFile(exported(WAVResource()), {1, 44100, 8, 0, {}}));
    EXPECT_EQ(exported(WAVResource()).size(), 44u);
}

TEST_P(WAVResourceTest, OddSampleCountGetsAPadByte) {
    bool parsed;
    Bytes file = waveFile(1, 22050, 8, counting(5));
    auto sound = decode(file, parsed);
    ASSERT_TRUE(parsed);
    Bytes body = counting(5);
    // An odd data size of 5 gets a zero pad byte after the samples, while the data size stays 5.
    body.push_back(0);
    EXPECT_TRUE(Support::isWaveFile(exported(*sound), {1, 22050, 8, 5, body}));
}

TEST_P(WAVResourceTest, DryRunAndUnopenableFileWriteNothing) {
    WAVResource sound;
    // --dry returns 0 and writes nothing; a path in a folder that does not exist also returns 0.
    EXPECT_EQ(sound.write(scratch.file("out").c_str(), {"-x", "--dry"}), 0);
    EXPECT_TRUE(scratch.listFiles().empty());
    EXPECT_EQ(sound.write(scratch.file("missing/out").c_str(), {}), 0);
}

TEST_P(WAVResourceTest, DuplicateKeepsSettingsAndSamples) {
    bool parsed;
    auto sound = decode(waveFile(2, 8000, 8, counting(40)), parsed);
    ASSERT_TRUE(parsed);
    sound->setResourceID(9);
    // The duplicate must export the same bytes after the original is destroyed.
    std::unique_ptr<Resource> copy(sound->duplicate());
    Bytes original = exported(*sound);
    sound.reset();
    auto *wave = dynamic_cast<WAVResource *>(copy.get());
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->getResourceID(), 9u);
    EXPECT_EQ(exported(*wave), original);
    EXPECT_TRUE(Support::isWaveFile(original, {2, 8000, 8, 40, counting(40)}));
}

TEST_P(WAVResourceTest, MissionFileResourceExportsAsWav) {
    Support::MissionFileBuilder file(GetParam());
    // The Cwav resource gets ID 3; fill() is applied to the control section before saving.
    file.ctrl().resource(Data::Mission::tagID("Cwav"), 3, waveFile(1, 22050, 8, counting(30))).fill();
    ASSERT_TRUE(file.save(scratch.file("test.mis")));
    IFF container;
    Support::openQuietly(container, scratch.file("test.mis"));
    std::vector<WAVResource *> sounds = WAVResource::getVector(container);
    ASSERT_EQ(sounds.size(), 1u);
    ASSERT_NE(sounds[0], nullptr);
    EXPECT_EQ(sounds[0]->getFileExtension(), "wav");
    // The export name is the extension plus the index within the tag: wav_0.wav.
    container.exportAllResources(scratch.path().c_str(), true, {});
    EXPECT_TRUE(Support::isWaveFile(scratch.read("wav_0.wav"), {1, 22050, 8, 30, counting(30)}));
}

INSTANTIATE_TEST_SUITE_P(BothOrders, WAVResourceTest, testing::Values(Buffer::LITTLE, Buffer::BIG), Support::byteOrderName);

// One field of a mono 8-bit 22050 Hz file of 100 samples changed, or the file
// cut; the damage note says what kept the sound from being read. A header
// alone is refused too, but it is whole when it announces no samples.
struct DamageCase {
    const char *name;
    size_t samples;
    size_t offset;
    uint32_t value;
    size_t width;
    size_t length;
    bool parsed;
    // A phrase of the damage note; empty for a payload that is whole.
    const char *damage;
};

void PrintTo(const DamageCase &row, std::ostream *out) {
    *out << row.name;
}

// length takes min(size, WHOLE), so WHOLE leaves the file uncut.
const size_t WHOLE = SIZE_MAX;

const DamageCase DAMAGE_CASES[] = {
    {"Whole", 100, 0, 'R', 1, WHOLE, true, ""},
    {"HeaderAlone", 0, 0, 'R', 1, WHOLE, false, ""},
    {"HeaderAloneAnnouncingSamples", 0, 40, 1, 4, WHOLE, false,
        "its data chunk size 1 runs 1 byte past the data, so no sound was decoded"},
    {"HeaderAloneWithOtherTag", 0, 8, 'w', 1, WHOLE, false, "its tag at offset 8 is not \"WAVE\", so no sound was decoded"},
    {"ShorterThanAHeader", 100, 0, 'R', 1, 43, false,
        "its data holds 43 bytes, fewer than the 44 of a RIFF WAVE header, so no sound was decoded"},
    {"Empty", 100, 0, 'R', 1, 0, false, "its data holds 0 bytes, fewer than the 44"},
    {"RifxTag", 100, 3, 'X', 1, WHOLE, false, "its tag at offset 0 is not \"RIFF\", so no sound was decoded"},
    {"FmtTag", 100, 12, 'F', 1, WHOLE, false, "its tag at offset 12 is not \"fmt \", so no sound was decoded"},
    {"DataTag", 100, 36, 'D', 1, WHOLE, false, "its tag at offset 36 is not \"data\", so no sound was decoded"},
    {"FormatChunkOf18", 100, 16, 18, 4, WHOLE, false, "its format chunk holds 18 bytes, not 16, so no sound was decoded"},
    {"RiffSizePastPayload", 100, 4, 137, 4, WHOLE, false, "its RIFF size 137 runs 1 byte past the data, so no sound was decoded"},
    {"DataSizePastPayload", 100, 40, 103, 4, WHOLE, false,
        "its data chunk size 103 runs 3 bytes past the data, so no sound was decoded"},
    {"ByteRateOff", 100, 28, 22051, 4, WHOLE, false, "its byte rate 22051 is not 22050, its sample rate times its block align"},
    {"BlockAlign2InMono8Bit", 100, 32, 2, 2, WHOLE, false,
        "its block align 2 is not 1, its channels times its bits per sample / 8"},
};

class WAVDamageTest : public testing::TestWithParam<std::tuple<DamageCase, Buffer::Endian>> {};

TEST_P(WAVDamageTest, DamageIsNotedAndTheFileStillWritten) {
    const DamageCase &row = std::get<0>(GetParam());
    Bytes file = waveFile(1, 22050, 8, counting(row.samples));
    patch(file, row.offset, row.value, row.width);
    // Applied after patch, so a cut also removes any patched field past the new length.
    file.resize(std::min(file.size(), row.length));
    WAVResource sound;
    Buffer data(file.data(), file.size());
    sound.setMemory(nullptr, &data);
    EXPECT_EQ(sound.parse(Support::settingsFor(std::get<1>(GetParam()))), row.parsed);
    Support::expectDamage(sound, row.damage);
    // Even a refused parse keeps export files, and write returns 1.
    EXPECT_TRUE(sound.hasExportFiles());
    Support::ScratchFolder out;
    EXPECT_EQ(sound.write(out.file("sound").c_str(), {}), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, WAVDamageTest,
    testing::Combine(testing::ValuesIn(DAMAGE_CASES), testing::Values(Buffer::LITTLE, Buffer::BIG)),
    Support::rowAndByteOrderName<DamageCase>);
}
