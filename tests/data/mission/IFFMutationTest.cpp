#include "data/mission/IFF.h"
#include "data/mission/TagID.h"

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
using Data::Mission::tagID;
using Support::Bytes;
using Utilities::Buffer;

namespace {

// Standard error is empty exactly when the container read its file whole:
// every line there lowers the reading, and nothing lowers it in silence.
void expectErrorsExactlyWhenNotWhole(const IFF &container, const std::string &errors, const std::string &name) {
    EXPECT_EQ(errors.empty(), container.getReading() == IFF::Reading::READ_WHOLE)
        << name << ", reading " << static_cast<int>(container.getReading()) << ", standard error:\n"
        << errors;
}

// Opens a damaged copy of the sample and exports it: whatever the damage,
// this must return without crashing (the sanitizer build checks the memory
// accesses on the way), and say why on standard error exactly when the
// copy did not read whole. Writing every export is slow, so only every
// eighth case writes the decoded files; the others stop at "--dry".
void openAndExport(const Support::ScratchFolder &scratch, const Support::MissionDamage::Copy &copy, size_t caseNumber) {
    const std::string path = scratch.file("damaged.mis");
    ASSERT_TRUE(Support::saveBytes(path, copy.file));
    IFF container;
    {
        Support::OutputCapture quiet(std::cout), errors(std::cerr);
        container.open(path.c_str());
        expectErrorsExactlyWhenNotWhole(container, errors.text(), copy.name);
    }
    Support::OutputCapture quiet(std::cout), quietErrors(std::cerr);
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
    size_t caseNumber = 0;
    for(size_t length : pick(sample.getFile().size(), 600))
        openAndExport(scratch, sample.cut("sample", length), caseNumber++);
}

TEST_P(IFFMutationTest, BitFlippedSampleOpens) {
    const Support::MissionDamage sample(Support::makeSampleMission(GetParam()));
    Support::ScratchFolder scratch;
    size_t caseNumber = 0;
    for(size_t flip : pick(sample.getFile().size() * 8, 2000))
        openAndExport(scratch, sample.flip("sample", flip / 8, flip % 8), caseNumber++);
}

// What a container holds, resource by resource in file order (the music
// first): its header and data bytes.
std::vector<std::pair<Bytes, Bytes>> contents(const IFF &container) {
    std::vector<Data::Mission::Resource *> all = container.getAllResources();
    std::stable_sort(
        all.begin(), all.end(), [](const auto *left, const auto *right) { return left->getIndex() < right->getIndex(); });
    std::vector<std::pair<Bytes, Bytes>> list;
    for(const Data::Mission::Resource *resource : all) {
        const Buffer *header = resource->getHeader(), *data = resource->getData();
        list.emplace_back(header != nullptr ? header->getVector() : Bytes(), data != nullptr ? data->getVector() : Bytes());
    }
    return list;
}

// Opens each flipped copy: every resource keeps its header and data bytes,
// or a line on standard error names what went wrong. Nothing is lost or
// moved to another resource in silence, and the container reads a copy
// whole exactly when nothing was said.
void expectNoSilentLoss(const Support::MissionDamage &mission, const std::vector<Support::MissionDamage::Copy> &copies) {
    Support::ScratchFolder scratch;
    const std::string path = scratch.file("flipped.mis");
    ASSERT_TRUE(Support::saveBytes(path, mission.getFile()));
    IFF whole;
    {
        Support::OutputCapture quiet(std::cout), errors(std::cerr);
        whole.open(path.c_str());
        ASSERT_EQ(errors.text(), "");
    }
    const auto expected = contents(whole);
    size_t silent = 0;
    for(const Support::MissionDamage::Copy &copy : copies) {
        ASSERT_TRUE(Support::saveBytes(path, copy.file));
        IFF damaged;
        Support::OutputCapture output(std::cout), errors(std::cerr);
        damaged.open(path.c_str());
        expectErrorsExactlyWhenNotWhole(damaged, errors.text(), copy.name);
        const bool named = !errors.text().empty();
        if(!named && contents(damaged) != expected) {
            ADD_FAILURE() << copy.name << ": data lost or moved with nothing said";
            silent++;
        }
    }
    EXPECT_EQ(silent, 0u) << "of " << copies.size();
}

// A few resources of the generic types, their data in pieces, between the
// other kinds of chunk a file holds; the last announces a data size of 0
// and then gets its data.
Bytes genericMission(Buffer::Endian endian) {
    Support::MissionFileBuilder file(endian);
    const Bytes header = Support::MissionFileBuilder::defaultResourceHeader();
    // One block of music: 16 bytes, half the sample count, 2 bytes, the samples.
    const Bytes music = file.payload().zeros(16).u16(1).zeros(2).bytes({14, 15}).take();
    file.ctrl()
        .resource(tagID("Cshd"), 1, {1, 2, 3, 4, 5, 6, 7}, header, 3)
        .resource(tagID("Csfx"), 2, {8, 9})
        .bareFill()
        .resource(tagID("Ctos"), 3, {10, 11, 12, 13}, header, 2)
        .music(music)
        .swvr({16})
        .resource(tagID("Cctr"), 4, {17})
        .resourceHeader(tagID("Cshd"), 6, 0)
        .resourceData({18})
        .resourceData({19, 20})
        .fill(4);
    return file.bytes();
}

// Every bit of every field of a resource chunk's header that the reading uses.
TEST_P(IFFMutationTest, FlipAnywhereInAResourceChunkHeaderIsNamedOrHarmless) {
    const Support::MissionDamage mission(genericMission(GetParam()));
    std::vector<Support::MissionDamage::Copy> copies;
    for(const Support::MissionDamage::Field &field : mission.chunkHeaderFields()) {
        for(unsigned bit = 0; bit < 32; bit++)
            copies.push_back(mission.flip(field.chunk + " " + field.name, field.begin + bit / 8, bit % 8));
    }
    expectNoSilentLoss(mission, copies);
}

// The tag of each resource chunk of the sample, one bit of each byte, a
// different bit from byte to byte.
TEST_P(IFFMutationTest, FlipInASampleChunkTagIsNamedOrHarmless) {
    const Support::MissionDamage sample(Support::makeSampleMission(GetParam()));
    std::vector<Support::MissionDamage::Copy> copies;
    for(const Support::MissionDamage::Field &field : sample.chunkHeaderFields()) {
        for(size_t at = field.begin; field.name == "tag" && at < field.begin + 4; at++)
            copies.push_back(sample.flip(field.chunk + " tag", at, static_cast<unsigned>(at % 8)));
    }
    expectNoSilentLoss(sample, copies);
}

INSTANTIATE_TEST_SUITE_P(BothOrders, IFFMutationTest, testing::Values(Buffer::LITTLE, Buffer::BIG), Support::byteOrderName);

}
