#ifndef TESTS_SUPPORT_WAVE_FILE_CHECK_H
#define TESTS_SUPPORT_WAVE_FILE_CHECK_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Support {

// What a written RIFF WAVE file should announce and hold.
struct ExpectedWave {
    uint16_t channels;
    uint32_t sampleRate;
    uint16_t bitsPerSample;
    uint32_t dataSize;
    // Every byte after the 44-byte header, pad byte included.
    std::vector<uint8_t> body;
};

// Reads a canonical PCM RIFF WAVE file field by field, independently of the
// toolkit, and checks that it is well formed (sizes agree with the file,
// rates with the layout, an even chunk length) and holds what was expected.
inline testing::AssertionResult isWaveFile(const std::vector<uint8_t> &file, const ExpectedWave &expected) {
    auto u16 = [&](size_t at) { return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8; };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    auto tag = [&](size_t at) { return std::string(file.begin() + at, file.begin() + at + 4); };
    if(file.size() < 44)
        return testing::AssertionFailure() << "only " << file.size() << " bytes";
    std::string problems;
    auto check = [&](bool good, const std::string &what) {
        if(!good)
            problems += what + "; ";
    };
    check(tag(0) == "RIFF", "tag " + tag(0));
    check(u32(4) == file.size() - 8, "RIFF size " + std::to_string(u32(4)) + " for " + std::to_string(file.size()) + " bytes");
    check(file.size() % 2 == 0, "odd file length");
    check(tag(8) == "WAVE" && tag(12) == "fmt " && tag(36) == "data", "chunk tags");
    check(u32(16) == 16, "format chunk size " + std::to_string(u32(16)));
    check(u16(20) == 1, "audio format " + std::to_string(u16(20)));
    check(u16(22) == expected.channels, "channels " + std::to_string(u16(22)));
    check(u32(24) == expected.sampleRate, "sample rate " + std::to_string(u32(24)));
    uint32_t blockAlign = u16(22) * u16(34) / 8;
    check(u16(32) == blockAlign, "block align " + std::to_string(u16(32)));
    check(u32(28) == u32(24) * blockAlign, "byte rate " + std::to_string(u32(28)));
    check(u16(34) == expected.bitsPerSample, "bits " + std::to_string(u16(34)));
    check(u32(40) == expected.dataSize, "data size " + std::to_string(u32(40)));
    check(u32(40) <= file.size() - 44, "data chunk runs past the file");
    check(std::vector<uint8_t>(file.begin() + 44, file.end()) == expected.body,
        "body of " + std::to_string(file.size() - 44) + " bytes differs");
    if(!problems.empty())
        return testing::AssertionFailure() << problems;
    return testing::AssertionSuccess();
}

}

#endif // TESTS_SUPPORT_WAVE_FILE_CHECK_H
