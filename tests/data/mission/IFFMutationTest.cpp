#include "data/mission/IFF.h"

#include "tests/support/MissionFileBuilder.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/SampleMission.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

using Data::Mission::IFF;
using Support::Bytes;
using Utilities::Buffer;

namespace {

// Opens a damaged copy of the sample and exports it both ways: whatever the
// damage, this must return without crashing (the sanitizer build checks the
// memory accesses on the way).
void openAndExport(const Support::ScratchFolder &scratch, const Bytes &bytes) {
    const std::string path = scratch.file("damaged.mis");
    ASSERT_TRUE(Support::saveBytes(path, bytes));
    IFF container;
    container.open(path.c_str());
    container.exportAllResources(scratch.file("out").c_str(), false, {});
    container.exportAllResources(scratch.file("out").c_str(), true, {"--dry"});
}

class IFFMutationTest : public testing::TestWithParam<Buffer::Endian> {};

TEST_P(IFFMutationTest, EveryTruncationOfTheSampleOpens) {
    const Bytes sample = Support::makeSampleMission(GetParam());
    Support::ScratchFolder scratch;
    Support::OutputCapture quiet(std::cout), quietErrors(std::cerr);
    for(size_t length = 0; length < sample.size(); length++)
        openAndExport(scratch, Bytes(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(length)));
}

TEST_P(IFFMutationTest, EveryBitFlipOfTheSampleOpens) {
    const Bytes sample = Support::makeSampleMission(GetParam());
    Support::ScratchFolder scratch;
    Support::OutputCapture quiet(std::cout), quietErrors(std::cerr);
    Bytes damaged = sample;
    for(size_t at = 0; at < sample.size(); at++) {
        for(int bit = 0; bit < 8; bit++) {
            damaged[at] = static_cast<uint8_t>(sample[at] ^ (1u << bit));
            openAndExport(scratch, damaged);
        }
        damaged[at] = sample[at];
    }
}

INSTANTIATE_TEST_SUITE_P(BothOrders, IFFMutationTest, testing::Values(Buffer::LITTLE, Buffer::BIG),
    [](const testing::TestParamInfo<Buffer::Endian> &info) { return std::string(info.param == Buffer::BIG ? "Big" : "Little"); });

}
