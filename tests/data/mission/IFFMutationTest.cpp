#include "data/mission/IFF.h"

#include "tests/support/mission/ByteOrderTest.h"
#include "tests/support/mission/MissionDamage.h"
#include "tests/support/mission/MissionFileBuilder.h"
#include "tests/support/process/OutputCapture.h"
#include "tests/support/mission/SampleMission.h"
#include "tests/support/files/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using Data::Mission::IFF;
using Support::Bytes;
using Utilities::Buffer;

namespace {

// Opens a damaged copy of the sample and exports it: whatever the damage,
// this must return without crashing (the sanitizer build checks the memory
// accesses on the way). Writing every export is slow, so only every eighth
// case writes the decoded files; the others stop at "--dry".
void openAndExport(const Support::ScratchFolder &scratch, const Bytes &bytes, size_t caseNumber) {
    const std::string path = scratch.file("damaged.mis");
    ASSERT_TRUE(Support::saveBytes(path, bytes));
    IFF container;
    container.open(path.c_str());
    const std::string out = scratch.path();
    container.exportAllResources(out.c_str(), false, {});
    if(caseNumber % 8 == 0)
        container.exportAllResources(out.c_str(), true, {});
    else
        container.exportAllResources(out.c_str(), true, {"--dry"});
}

// Every case when there are at most limit of them, otherwise limit cases
// picked evenly at random (with a fixed seed, so a failure repeats).
std::vector<size_t> pick(size_t cases, size_t limit) {
    std::vector<size_t> picked;
    std::mt19937 random(20261215);
    for(size_t i = 0; i < std::min(cases, limit); i++)
        picked.push_back(cases <= limit ? i : random() % cases);
    return picked;
}

class IFFMutationTest : public testing::TestWithParam<Buffer::Endian> {};

TEST_P(IFFMutationTest, TruncatedSampleOpens) {
    const Support::MissionDamage sample(Support::makeSampleMission(GetParam()));
    Support::ScratchFolder scratch;
    Support::OutputCapture quiet(std::cout), quietErrors(std::cerr);
    size_t caseNumber = 0;
    for(size_t length : pick(sample.getFile().size(), 600))
        openAndExport(scratch, sample.cut("sample", length).file, caseNumber++);
}

TEST_P(IFFMutationTest, BitFlippedSampleOpens) {
    const Support::MissionDamage sample(Support::makeSampleMission(GetParam()));
    Support::ScratchFolder scratch;
    Support::OutputCapture quiet(std::cout), quietErrors(std::cerr);
    size_t caseNumber = 0;
    for(size_t flip : pick(sample.getFile().size() * 8, 2000))
        openAndExport(scratch, sample.flip("sample", flip / 8, flip % 8).file, caseNumber++);
}

INSTANTIATE_TEST_SUITE_P(BothOrders, IFFMutationTest, testing::Values(Buffer::LITTLE, Buffer::BIG), Support::byteOrderName);

}
