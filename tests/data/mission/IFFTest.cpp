#include "data/mission/IFF.h"
#include "data/mission/TagID.h"

#include "tests/support/mission/ByteOrderTest.h"
#include "tests/support/mission/MissionFileBuilder.h"
#include "tests/support/process/OutputCapture.h"
#include "tests/support/files/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

using Data::Mission::IFF;
using Data::Mission::Resource;
using Data::Mission::tagID;
using Support::Bytes;
using Support::MissionFileBuilder;
using Utilities::Buffer;

namespace {

Bytes dataOf(const Resource *resource) {
    return resource->getData() != nullptr ? resource->getData()->getVector() : Bytes();
}

// Opens a mission file built by a test, keeping what open prints on
// standard output and on standard error.
class IFFOpenTest : public testing::TestWithParam<Buffer::Endian> {
protected:
    MissionFileBuilder file{GetParam()};
    IFF container;
    std::string printed;
    std::string errors;
    Support::ScratchFolder scratch;

    void open() { open(container); }
    void open(IFF &target) {
        std::string path = scratch.file("test.mis");
        ASSERT_TRUE(file.save(path));
        Support::OutputCapture capture(std::cout), errorCapture(std::cerr);
        target.open(path.c_str());
        printed = capture.text();
        errors = errorCapture.text();
    }
    std::string stoppedLine(size_t offset, size_t unread) const {
        return "\"" + scratch.file("test.mis") + "\" was read only in part: reading stopped at offset " + std::to_string(offset) +
            ", " + std::to_string(unread) + " bytes left unread\n";
    }
    std::string validLine() const {
        return "\"" + scratch.file("test.mis") + "\" is a valid " + (GetParam() == Buffer::BIG ? "big" : "little") +
            " endian mission file\n";
    }
};

TEST_P(IFFOpenTest, ByteOrderFromTheFirstChunk) {
    file.ctrl().resource(tagID("Cshd"), 1, {1, 2, 3});
    open();
    EXPECT_EQ(container.getType(), GetParam() == Buffer::BIG ? IFF::BIG_ENDIAN_FILE : IFF::LITTLE_ENDIAN_FILE);
    EXPECT_EQ(printed, validLine());
    ASSERT_EQ(container.getAllResources().size(), 1u);
    EXPECT_EQ(container.getName(), scratch.file("test.mis"));
}

TEST_P(IFFOpenTest, RecordGathersItsDataPiecesAndFillsTheNumbers) {
    file.ctrl().resourceHeader(tagID("Cshd"), 5, 0).resourceData({1, 2, 3, 4}).resourceData({5, 6, 7, 8, 9, 10}).fill(4);
    open();
    std::vector<Resource *> shaders = container.getResources(tagID("Cshd"));
    ASSERT_EQ(shaders.size(), 1u);
    const Resource *shader = shaders[0];
    EXPECT_EQ(shader->getFileExtension(), "shd");
    EXPECT_EQ(shader->getResourceID(), 5u);
    EXPECT_EQ(shader->getIndex(), 0);
    EXPECT_EQ(shader->getIndexWithinTag(), 0);
    EXPECT_EQ(shader->getOffset(), 16u);
    EXPECT_EQ(dataOf(shader), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(shader->getHeader()->getVector(), MissionFileBuilder::defaultResourceHeader());
    EXPECT_EQ(printed, validLine());
}

TEST_P(IFFOpenTest, ChunkEndingExactlyAtTheEndOfTheFileIsRead) {
    file.ctrl().resourceHeader(tagID("Cshd"), 5, 10).resourceData({1, 2, 3, 4}).resourceData({5, 6, 7, 8, 9, 10});
    open();
    ASSERT_EQ(container.getResources(tagID("Cshd")).size(), 1u);
    EXPECT_EQ(dataOf(container.getResources(tagID("Cshd"))[0]).size(), 10u);
}

TEST_P(IFFOpenTest, ChunkRunningPastTheEndStopsTheReadingButKeepsTheRest) {
    file.ctrl().resource(tagID("Cshd"), 1, {1, 2}).resourceHeader(tagID("Csfx"), 2, 0);
    Bytes cut = file.bytes();
    cut.resize(cut.size() - 1);
    file = MissionFileBuilder(GetParam());
    file.raw(cut);
    open();
    EXPECT_EQ(container.getAllResources().size(), 1u);
    EXPECT_EQ(container.getResources(tagID("Csfx")).size(), 0u);
    EXPECT_EQ(printed, validLine());
}

TEST_P(IFFOpenTest, FileEndingInAChunkHeaderKeepsWhatCameBefore) {
    file.ctrl().resource(tagID("Cshd"), 1, {1, 2}).raw({'S', 'H', 'O'});
    open();
    EXPECT_EQ(container.getAllResources().size(), 1u);
    EXPECT_EQ(printed, validLine());
}

TEST_P(IFFOpenTest, IndexesCountRecordsAndPositionsWithinATag) {
    file.ctrl().resource(tagID("Cshd"), 1, {1}).resource(tagID("Csfx"), 2, {2}).resource(tagID("Cshd"), 3, {3});
    open();
    std::vector<Resource *> shaders = container.getResources(tagID("Cshd"));
    ASSERT_EQ(shaders.size(), 2u);
    EXPECT_EQ(shaders[0]->getIndex(), 0);
    EXPECT_EQ(shaders[1]->getIndex(), 2);
    EXPECT_EQ(shaders[1]->getIndexWithinTag(), 1);
    EXPECT_EQ(shaders[1]->getResourceID(), 3u);
    EXPECT_EQ(container.getResources(tagID("Csfx"))[0]->getIndexWithinTag(), 0);
    // Tags ascend as numbers: Cshd (0x43736864) after Csfx (0x43736678).
    std::vector<Resource *> all = container.getAllResources();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->getFileExtension(), "sfx");
}

TEST_P(IFFOpenTest, UnregisteredRecordBecomesAGenericResourceOfItsTag) {
    file.ctrl().resource(tagID("ABCD"), 9, {1, 2});
    open();
    std::vector<Resource *> unknown = container.getResources(0x41424344);
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_EQ(unknown[0]->getFileExtension(), "unk");
    EXPECT_EQ(unknown[0]->getResourceTagID(), 0x41424344u);
}

TEST_P(IFFOpenTest, ChunkDiagnostics) {
    file.ctrl()
        .chunk(tagID("ABCD"), Bytes(8, 0))
        .resourceData({1, 2, 3}) // "SDAT" before any "SHDR"
        .shoc(tagID("XXXX"), {}) // unknown sub-tag
        .chunk(tagID("SHOC"), Bytes(11, 0)) // too short for a sub-tag
        .shoc(tagID("SHDR"), Bytes(15, 0)) // too short for a record: ignored quietly
        .swvr({1, 2, 3})
        .chunkWithSize(tagID("ABCD"), 0xFFFFFFF0u, {});
    // The last chunk claims more than the file holds, so it ends the reading unprinted.
    open();
    const std::string shocLine = "This SHOC chunk is either too small or has an invalid tag.\n";
    EXPECT_EQ(printed, validLine() + "typeID: 0x41424344 chunk_size: 16\n" + shocLine + shocLine + shocLine);
    EXPECT_TRUE(container.getAllResources().empty());
}

TEST_P(IFFOpenTest, NegativeSizeFieldIsPrintedSigned) {
    file.ctrl().chunkWithSize(tagID("abcd"), 4, {}).fill(0);
    open();
    EXPECT_EQ(printed, validLine() + "typeID: 0x61626364 chunk_size: 4\n");
}

TEST_P(IFFOpenTest, MusicChunksFormOneResource) {
    file.ctrl().fill(0).music(Bytes(100, 1)).resource(tagID("Cshd"), 1, {1}).music(Bytes(50, 2)).fill(0);
    open();
    std::vector<Resource *> music = container.getResources(tagID("MSIC"));
    ASSERT_EQ(music.size(), 1u);
    EXPECT_EQ(music[0]->getFileExtension(), "msic");
    EXPECT_EQ(music[0]->getOffset(), 24u);
    EXPECT_EQ(music[0]->getIndexWithinTag(), 0);
    EXPECT_EQ(music[0]->getIndex(), -1);
    EXPECT_EQ(music[0]->getHeader(), nullptr);
    Bytes expected(100, 1);
    expected.insert(expected.end(), 50, 2);
    EXPECT_EQ(dataOf(music[0]), expected);
}

TEST_P(IFFOpenTest, BareFillTagBeforeAShocChunk) {
    file.ctrl().bareFill().resource(tagID("Cshd"), 1, {7, 8}).bareFill().resource(tagID("Csfx"), 2, {9});
    open();
    EXPECT_EQ(container.getAllResources().size(), 2u);
    EXPECT_EQ(printed, validLine());
    EXPECT_EQ(container.getResources(tagID("Cshd"))[0]->getOffset(), 20u);
}

TEST_P(IFFOpenTest, OnlyAControlChunk) {
    file.ctrl();
    open();
    EXPECT_NE(container.getType(), IFF::UNRECOGNISED_FILE);
    EXPECT_TRUE(container.getAllResources().empty());
    EXPECT_EQ(printed, validLine());
}

TEST_P(IFFOpenTest, AnnouncedDataSizeReservesNoMoreThanTheFileHolds) {
    file.ctrl().resourceHeader(tagID("Cshd"), 1, 0xFFFFFFFFu).resourceData({1, 2, 3}).fill(0);
    open();
    ASSERT_EQ(container.getAllResources().size(), 1u);
    EXPECT_LE(container.getAllResources()[0]->getData()->getVector().capacity(), file.size());
}

TEST_P(IFFOpenTest, ResourceWithAShortHeaderIsKeptRawAndLoadingGoesOn) {
    file.ctrl().resource(tagID("Cshd"), 7, {1, 2, 3}, Bytes(21, 0x41)).resource(tagID("Cshd"), 8, {4});
    open();
    std::vector<Resource *> shaders = container.getResources(tagID("Cshd"));
    ASSERT_EQ(shaders.size(), 2u);
    EXPECT_EQ(shaders[0]->getFileExtension(), "shd");
    EXPECT_EQ(shaders[0]->getResourceID(), 7u);
    EXPECT_EQ(shaders[0]->getIndex(), 0);
    EXPECT_EQ(shaders[0]->getIndexWithinTag(), 0);
    EXPECT_EQ(shaders[0]->getOffset(), 16u);
    EXPECT_EQ(dataOf(shaders[0]), (Bytes{1, 2, 3}));
    EXPECT_EQ(shaders[0]->getHeader()->getVector(), Bytes(21, 0x41));
    EXPECT_EQ(shaders[1]->getResourceID(), 8u);
    EXPECT_EQ(printed,
        validLine() +
            "Resource shd_0 at offset 16 could not be decoded and is kept raw: "
            "Utilities::Buffer overflowed using \"readU8\" reader using pointer AAAAAAAAAAAAAAAAAAAAA with 21 byte(s) at index "
            "21\n");
}

TEST_P(IFFOpenTest, ErrorNumberLeftFromEarlierFailuresIsNotReported) {
    file.ctrl().resource(tagID("Cshd"), 1, {1});
    errno = ENOENT;
    open();
    EXPECT_EQ(printed, validLine());
}

// Each way a file can end before its last chunk: what came before still
// loads, and one line says where the reading stopped and what it left.
TEST_P(IFFOpenTest, ReadingThatStopsBeforeTheEndSaysWhereAndWhatIsLeft) {
    struct Case {
        const char *name;
        // Appends the damaged end to a file of one complete resource.
        std::function<void(MissionFileBuilder &)> end;
    };
    const Case cases[] = {
        {"file ending inside a chunk header",
            [](MissionFileBuilder &f) {
                f.raw({'S', 'H', 'O'});
            }},
        {"payload running past the end",
            [](MissionFileBuilder &f) {
                MissionFileBuilder whole(f.endian());
                whole.resourceHeader(tagID("Csfx"), 2, 0);
                f.raw(Bytes(whole.bytes().begin(), whole.bytes().end() - 1));
            }},
        {"size far past the end", [](MissionFileBuilder &f) { f.chunkWithSize(tagID("ABCD"), 0xFFFFFFF0u, {}); }},
        {"filler running past the end", [](MissionFileBuilder &f) { f.chunkWithSize(tagID("FILL"), 64, Bytes(8, 0)); }},
    };
    for(const Case &c : cases) {
        file = MissionFileBuilder(GetParam());
        file.ctrl().resource(tagID("Cshd"), 1, {1, 2});
        const size_t complete = file.size();
        c.end(file);
        IFF damaged;
        open(damaged);
        EXPECT_EQ(errors, stoppedLine(complete, file.size() - complete)) << c.name;
        EXPECT_EQ(printed, validLine()) << c.name;
        EXPECT_EQ(damaged.getReading(), IFF::Reading::READ_IN_PART) << c.name;
        ASSERT_EQ(damaged.getAllResources().size(), 1u) << c.name;
        EXPECT_EQ(dataOf(damaged.getAllResources()[0]), (Bytes{1, 2})) << c.name;
    }
}

TEST_P(IFFOpenTest, ControlChunkRunningPastTheEndStopsAtTheStart) {
    file.chunkWithSize(tagID("CTRL"), 0x1000, Bytes(8, 0)).resource(tagID("Cshd"), 1, {1, 2});
    open();
    EXPECT_EQ(errors, stoppedLine(0, file.size()));
    EXPECT_EQ(printed, validLine());
    EXPECT_EQ(container.getReading(), IFF::Reading::READ_IN_PART);
    EXPECT_TRUE(container.getAllResources().empty());
}

// A record announces its data size; pieces lost to damage leave it short.
// A record that announces less than came is not short.
TEST_P(IFFOpenTest, ResourceWhoseDataNeverCameIsNamed) {
    file.ctrl().resourceHeader(tagID("Cshd"), 1, 10).resourceData({1, 2, 3});
    const size_t secondRecord = file.size();
    file.resourceHeader(tagID("Csfx"), 2, 4).resourceHeader(tagID("Ctos"), 3, 0).resourceData({9}).fill(0);
    open();
    const std::string prefix = "\"" + scratch.file("test.mis") + "\": resource ";
    EXPECT_EQ(errors,
        prefix + "shd_0 at offset 16 has 3 of its 10 bytes of data\n" + prefix + "sfx_0 at offset " +
            std::to_string(secondRecord) + " has 0 of its 4 bytes of data\n");
    EXPECT_EQ(printed, validLine());
    EXPECT_EQ(container.getReading(), IFF::Reading::READ_IN_PART);
    EXPECT_EQ(container.getAllResources().size(), 3u);
}

TEST_P(IFFOpenTest, WholeFileReadSaysNothingMore) {
    file.ctrl().resource(tagID("Cshd"), 1, {1, 2}).music({3}).bareFill().resource(tagID("Csfx"), 2, {});
    open();
    EXPECT_EQ(errors, "");
    EXPECT_EQ(container.getReading(), IFF::Reading::READ_WHOLE);
}

INSTANTIATE_TEST_SUITE_P(BothOrders, IFFOpenTest, testing::Values(Buffer::LITTLE, Buffer::BIG), Support::byteOrderName);

TEST(IFFTest, SameResourcesFromEitherByteOrder) {
    Support::ScratchFolder scratch;
    std::vector<Bytes> contents[2];
    int index = 0;
    for(Buffer::Endian endian : {Buffer::LITTLE, Buffer::BIG}) {
        MissionFileBuilder file(endian);
        file.ctrl().resource(tagID("Cshd"), 1, {1, 2, 3}).music({4, 5}).resource(tagID("Ctos"), 2, {6});
        std::string path = scratch.file(std::to_string(index) + ".mis");
        file.save(path);
        IFF container;
        Support::OutputCapture quiet(std::cout);
        container.open(path.c_str());
        for(const Resource *resource : container.getAllResources())
            contents[index].push_back(dataOf(resource));
        index++;
    }
    EXPECT_EQ(contents[0].size(), 3u);
    EXPECT_EQ(contents[0], contents[1]);
}

TEST(IFFTest, UnrecognisedFirstChunk) {
    struct Case {
        const char *name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"short", {'L', 'R', 'T'}},
        {"other tag", MissionFileBuilder().chunk(tagID("FILL"), {}).bytes()},
    };
    for(const Case &c : cases) {
        Support::ScratchFolder scratch;
        Support::saveBytes(scratch.file("x.mis"), c.bytes);
        IFF container;
        Support::OutputCapture capture(std::cout);
        container.open(scratch.file("x.mis").c_str());
        EXPECT_EQ(capture.text(), "This file is not a little endian iff file or big endian iff file.\n") << c.name;
        EXPECT_EQ(container.getType(), IFF::UNRECOGNISED_FILE) << c.name;
        EXPECT_EQ(container.getReading(), IFF::Reading::NOT_MISSION_FILE) << c.name;
        EXPECT_TRUE(container.getAllResources().empty()) << c.name;
    }
}

// The reason is the one of this open: a path below a regular file fails
// differently from a missing one.
TEST(IFFTest, FileThatCannotBeOpenedLeavesTheContainerEmptyAndSaysWhy) {
    Support::ScratchFolder scratch;
    Support::saveBytes(scratch.file("plain.mis"), Bytes{'L', 'R', 'T', 'C'});
    struct Case {
        std::string path;
        std::string error;
    };
    const Case cases[] = {
        {"/nonexistent/folder/mission.mis", "Cannot open \"/nonexistent/folder/mission.mis\": No such file or directory\n"},
        {scratch.file("plain.mis/inner.mis"), "Cannot open \"" + scratch.file("plain.mis/inner.mis") + "\": Not a directory\n"},
    };
    for(const Case &c : cases) {
        IFF container;
        Support::OutputCapture output(std::cout), errors(std::cerr);
        container.open(c.path.c_str());
        EXPECT_EQ(errors.text(), c.error);
        EXPECT_EQ(output.text(), "") << c.path;
        EXPECT_EQ(container.getType(), IFF::UNRECOGNISED_FILE) << c.path;
        EXPECT_TRUE(container.getAllResources().empty()) << c.path;
        EXPECT_EQ(container.getName(), c.path);
        EXPECT_EQ(container.getReading(), IFF::Reading::NOT_OPENED) << c.path;
    }
}

// A folder opens for reading but has no bytes; a device has no end that a
// cut file could be told from. Neither is read.
TEST(IFFTest, FolderOrDeviceInsteadOfAFileCannotBeOpened) {
    Support::ScratchFolder scratch;
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {scratch.path(), "Is a directory"},
        {"/dev/null", "Not a regular file"},
    };
    for(const Case &c : cases) {
        IFF container;
        Support::OutputCapture output(std::cout), errors(std::cerr);
        container.open(c.path.c_str());
        EXPECT_EQ(errors.text(), "Cannot open \"" + c.path + "\": " + c.reason + "\n");
        EXPECT_EQ(output.text(), "") << c.path;
        EXPECT_EQ(container.getReading(), IFF::Reading::NOT_OPENED) << c.path;
        EXPECT_TRUE(container.getAllResources().empty()) << c.path;
    }
}

}
