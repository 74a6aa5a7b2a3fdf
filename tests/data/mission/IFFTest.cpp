#include "data/mission/IFF.h"
#include "data/mission/TagID.h"

#include "tests/support/mission/ByteOrderTest.h"
#include "tests/support/mission/MissionDamage.h"
#include "tests/support/mission/MissionFileBuilder.h"
#include "tests/support/process/OutputCapture.h"
#include "tests/support/files/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>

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

// A chunk of a kind the reader does not take is printed and skipped; a
// "SHOC" chunk it cannot use is also named on standard error, since what it
// held is lost.
TEST_P(IFFOpenTest, ChunkDiagnostics) {
    std::vector<size_t> unusable;
    file.ctrl().chunk(tagID("ABCD"), Bytes(8, 0));
    unusable.push_back(file.size());
    file.resourceData({1, 2, 3}); // "SDAT" before any "SHDR"
    unusable.push_back(file.size());
    file.shoc(tagID("XXXX"), {}); // unknown sub-tag
    unusable.push_back(file.size());
    file.chunk(tagID("SHOC"), Bytes(11, 0)); // too short for a sub-tag
    unusable.push_back(file.size());
    file.shoc(tagID("SHDR"), Bytes(15, 0)); // too short for a record: no line on standard output
    const size_t end = file.size();
    file.swvr({1, 2, 3}).chunkWithSize(tagID("ABCD"), 0xFFFFFFF0u, {});
    // The last chunk claims more than the file holds, so it ends the reading unprinted.
    open();
    const std::string shocLine = "This SHOC chunk is either too small or has an invalid tag.\n";
    EXPECT_EQ(printed, validLine() + "typeID: 0x41424344 chunk_size: 16\n" + shocLine + shocLine + shocLine);
    std::string expected;
    for(size_t offset : unusable)
        expected += "\"" + scratch.file("test.mis") + "\": the SHOC chunk at offset " + std::to_string(offset) +
            " is either too small or has an invalid tag\n";
    EXPECT_EQ(errors, expected + stoppedLine(end + 11, file.size() - end - 11));
    EXPECT_EQ(container.getReading(), IFF::Reading::READ_IN_PART);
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
    EXPECT_EQ(printed, validLine());
    EXPECT_EQ(errors,
        "\"" + scratch.file("test.mis") +
            "\": resource shd_0 at offset 16 could not be decoded and is kept raw: "
            "Utilities::Buffer overflowed using \"readU8\" reader using pointer AAAAAAAAAAAAAAAAAAAAA with 21 byte(s) at index "
            "21\n");
    EXPECT_EQ(container.getReading(), IFF::Reading::DAMAGED);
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

// Zero bytes where a chunk should begin, as many as a chunk header or more,
// are one run, said in one line: padding when they run to the end of the
// file, damage before it, where the reading goes on at the next byte that
// is not zero. Fewer than a chunk header at the end leave the file ending
// inside one; a chunk whose tag alone is zero is a chunk.
TEST_P(IFFOpenTest, RunOfZeroBytesIsOneLine) {
    struct Case {
        const char *name;
        size_t zeros;
        // The resource that comes after the run, if any.
        bool resourceAfter;
        std::string printed;
        std::string errors;
        IFF::Reading reading;
    };
    file = MissionFileBuilder(GetParam());
    file.ctrl().resource(tagID("Cshd"), 1, {1, 2});
    const size_t at = file.size();
    const std::string path = "\"" + scratch.file("test.mis") + "\": ";
    auto padding = [at](size_t zeros) {
        return std::to_string(zeros) + " zero bytes from offset " + std::to_string(at) + " to the end of the file are padding\n";
    };
    auto skipped = [at, path](size_t zeros) {
        return path + std::to_string(zeros) + " zero bytes at offset " + std::to_string(at) +
            " stand where a chunk should begin, and are skipped\n";
    };
    const Case cases[] = {
        {"padding", 4096, false, padding(4096), "", IFF::Reading::READ_WHOLE},
        {"padding of a chunk header", 8, false, padding(8), "", IFF::Reading::READ_WHOLE},
        {"padding of 20 MiB", 20u << 20, false, padding(20u << 20), "", IFF::Reading::READ_WHOLE},
        {"fewer than a chunk header at the end", 7, false, "", stoppedLine(at, 7), IFF::Reading::READ_IN_PART},
        {"a run before a chunk", 4096, true, "", skipped(4096), IFF::Reading::READ_IN_PART},
        {"a run that no chunk header's length divides", 13, true, "", skipped(13), IFF::Reading::READ_IN_PART},
    };
    const MissionFileBuilder whole = file;
    for(const Case &c : cases) {
        file = whole;
        file.raw(Bytes(c.zeros, 0));
        if(c.resourceAfter)
            file.resource(tagID("Ctos"), 2, {3}).fill(0);
        IFF container;
        open(container);
        EXPECT_EQ(printed, validLine() + c.printed) << c.name;
        EXPECT_EQ(errors, c.errors) << c.name;
        EXPECT_EQ(container.getReading(), c.reading) << c.name;
        EXPECT_EQ(container.getAllResources().size(), c.resourceAfter ? 2u : 1u) << c.name;
    }
    // A tag of zero bytes with a size is a chunk of a kind the reader does not take.
    file = whole;
    file.chunk(0, Bytes(8, 0)).resource(tagID("Ctos"), 2, {3}).fill(0);
    open();
    EXPECT_EQ(printed, validLine() + "typeID: 0x0 chunk_size: 16\n");
    EXPECT_EQ(errors, "");
    EXPECT_EQ(container.getAllResources().size(), 2u);
}

TEST_P(IFFOpenTest, ControlChunkRunningPastTheEndStopsAtTheStart) {
    file.chunkWithSize(tagID("CTRL"), 0x1000, Bytes(8, 0)).resource(tagID("Cshd"), 1, {1, 2});
    open();
    EXPECT_EQ(errors, stoppedLine(0, file.size()));
    EXPECT_EQ(printed, validLine());
    EXPECT_EQ(container.getReading(), IFF::Reading::READ_IN_PART);
    EXPECT_TRUE(container.getAllResources().empty());
}

// A record announces its data size; pieces lost to damage leave it short,
// and pieces beyond it (most likely those of a record that was lost) are
// counted from the first byte past the announced size. Either way the data
// loads as it came.
TEST_P(IFFOpenTest, ResourceWhoseDataIsShortOfOrBeyondItsAnnouncedSizeIsNamed) {
    file.ctrl().resourceHeader(tagID("Cshd"), 1, 10).resourceData({1, 2, 3});
    const size_t secondRecord = file.size();
    file.resourceHeader(tagID("Csfx"), 2, 4);
    const size_t thirdRecord = file.size();
    file.resourceHeader(tagID("Ctos"), 3, 2).resourceData({7}).resourceData({8, 9});
    const size_t beyond = file.size() - 1;
    file.resourceData({10, 11}).fill(0);
    open();
    const std::string prefix = "\"" + scratch.file("test.mis") + "\": resource ";
    EXPECT_EQ(errors,
        prefix + "shd_0 at offset 16 has 3 of its 10 bytes of data\n" + prefix + "sfx_0 at offset " +
            std::to_string(secondRecord) + " has 0 of its 4 bytes of data\n" + prefix + "tos_0 at offset " +
            std::to_string(thirdRecord) + " got 3 bytes of data beyond its 2 announced, from offset " + std::to_string(beyond) +
            "\n");
    EXPECT_EQ(printed, validLine());
    EXPECT_EQ(container.getReading(), IFF::Reading::READ_IN_PART);
    ASSERT_EQ(container.getAllResources().size(), 3u);
    EXPECT_EQ(dataOf(container.getResources(tagID("Ctos")).at(0)), (Bytes{7, 8, 9, 10, 11}));
}

TEST_P(IFFOpenTest, WholeFileReadSaysNothingMore) {
    // One block of music: 16 bytes, half the sample count, 2 bytes, the samples.
    const Bytes music = file.payload().zeros(16).u16(1).zeros(2).bytes({3, 4}).take();
    file.ctrl().resource(tagID("Cshd"), 1, {1, 2}).music(music).bareFill().resource(tagID("Csfx"), 2, {});
    open();
    EXPECT_EQ(errors, "");
    EXPECT_EQ(container.getReading(), IFF::Reading::READ_WHOLE);
}

INSTANTIATE_TEST_SUITE_P(BothOrders, IFFOpenTest, testing::Values(Buffer::LITTLE, Buffer::BIG), Support::byteOrderName);

// One bit flipped in one field of a chunk header of a small file:
//
//   offset  chunk
//        0  "CTRL"
//       16  record 0: Cshd, id 1, 4 bytes announced
//       76  data 0.0: 1, 2
//       98  data 0.1: 3, 4
//      120  record 1: Csfx, id 2, 3 bytes announced
//      180  data 1.0: 5, 6, 7 (from offset 200)
//      203  "FILL" (the filler)
struct HeaderFlip {
    const char *name;
    // The chunk and its field, as MissionDamage names them.
    const char *chunk;
    const char *field;
    // The bit of the field's value, 0 the lowest.
    unsigned bit;
    // Lines after the "valid" line.
    std::vector<std::string> printed;
    // Lines on standard error, each after the quoted path of the file.
    std::vector<std::string> errors;
    IFF::Reading reading;
    // Each resource's file name and data.
    std::map<std::string, Bytes> resources;
};

// Names the row in test listings.
void PrintTo(const HeaderFlip &flip, std::ostream *stream) {
    *stream << flip.name;
}

const std::string SHOC_LINE = "This SHOC chunk is either too small or has an invalid tag.";

std::string unusableShoc(size_t offset) {
    return ": the SHOC chunk at offset " + std::to_string(offset) + " is either too small or has an invalid tag";
}

const HeaderFlip HEADER_FLIPS[] = {
    // "SHOC" becomes "SHOB": the record is lost and its data goes to the one before.
    {"RecordTag", "record 1", "tag", 0, {"typeID: 0x53484f42 chunk_size: 60"},
        {": the chunk at offset 120 is a damaged SHOC chunk, and the header record of a Csfx resource with id 2 is lost with it",
            ": resource shd_0 at offset 16 got 3 bytes of data beyond its 4 announced, from offset 200"},
        IFF::Reading::READ_IN_PART, {{"shd_0", {1, 2, 3, 4, 5, 6, 7}}}},
    {"RecordInnerTag", "record 1", "inner tag", 0, {SHOC_LINE},
        {unusableShoc(120), ": resource shd_0 at offset 16 got 3 bytes of data beyond its 4 announced, from offset 200"},
        IFF::Reading::READ_IN_PART, {{"shd_0", {1, 2, 3, 4, 5, 6, 7}}}},
    {"FirstRecordInnerTag", "record 0", "inner tag", 0, {SHOC_LINE, SHOC_LINE, SHOC_LINE},
        {unusableShoc(16), unusableShoc(76), unusableShoc(98)}, IFF::Reading::READ_IN_PART, {{"sfx_0", {5, 6, 7}}}},
    {"RecordSize", "record 1", "size", 31, {}, {" was read only in part: reading stopped at offset 120, 91 bytes left unread"},
        IFF::Reading::READ_IN_PART, {{"shd_0", {1, 2, 3, 4}}}},
    {"AnnouncedSizeAbove", "record 1", "data size", 2, {}, {": resource sfx_0 at offset 120 has 3 of its 7 bytes of data"},
        IFF::Reading::READ_IN_PART, {{"shd_0", {1, 2, 3, 4}}, {"sfx_0", {5, 6, 7}}}},
    {"AnnouncedSizeBelow", "record 1", "data size", 0, {},
        {": resource sfx_0 at offset 120 got 1 bytes of data beyond its 2 announced, from offset 202"},
        IFF::Reading::READ_IN_PART, {{"shd_0", {1, 2, 3, 4}}, {"sfx_0", {5, 6, 7}}}},
    // "Csfx" becomes "Csfy", a type without a decoder: nothing tells it from a real one.
    {"ResourceType", "record 1", "resource type", 0, {}, {}, IFF::Reading::READ_WHOLE,
        {{"shd_0", {1, 2, 3, 4}}, {"unk_0", {5, 6, 7}}}},
    {"DataTag", "data 0.1", "tag", 0, {"typeID: 0x53484f42 chunk_size: 22"},
        {": the chunk at offset 98 is a damaged SHOC chunk, and 2 bytes of data of the Cshd resource at offset 16 "
         "are lost with it",
            ": resource shd_0 at offset 16 has 2 of its 4 bytes of data"},
        IFF::Reading::READ_IN_PART, {{"shd_0", {1, 2}}, {"sfx_0", {5, 6, 7}}}},
    {"DataInnerTag", "data 0.1", "inner tag", 0, {SHOC_LINE},
        {unusableShoc(98), ": resource shd_0 at offset 16 has 2 of its 4 bytes of data"}, IFF::Reading::READ_IN_PART,
        {{"shd_0", {1, 2}}, {"sfx_0", {5, 6, 7}}}},
    {"DataSize", "data 0.1", "size", 31, {},
        {" was read only in part: reading stopped at offset 98, 113 bytes left unread",
            ": resource shd_0 at offset 16 has 2 of its 4 bytes of data"},
        IFF::Reading::READ_IN_PART, {{"shd_0", {1, 2}}}},
    // "FILL" becomes "FILM": a kind of chunk the reader does not take, which
    // real files may hold, loses nothing.
    {"FillerTag", "filler", "tag", 0, {"typeID: 0x46494c4d chunk_size: 8"}, {}, IFF::Reading::READ_WHOLE,
        {{"shd_0", {1, 2, 3, 4}}, {"sfx_0", {5, 6, 7}}}},
};

class IFFHeaderFlipTest : public testing::TestWithParam<std::tuple<HeaderFlip, Buffer::Endian>> {
protected:
    const HeaderFlip &flip = std::get<0>(GetParam());
    const Buffer::Endian endian = std::get<1>(GetParam());

    Bytes smallFile() const {
        MissionFileBuilder file(endian);
        file.ctrl().resource(tagID("Cshd"), 1, {1, 2, 3, 4}, MissionFileBuilder::defaultResourceHeader(), 2);
        file.resource(tagID("Csfx"), 2, {5, 6, 7}).fill(0);
        return file.bytes();
    }
    // Where the field's byte that holds the bit lies.
    static size_t fieldStart(const Support::MissionDamage &mission, const HeaderFlip &flip) {
        if(std::string(flip.chunk) == "filler")
            return mission.getFile().size() - 8;
        for(const Support::MissionDamage::Field &field : mission.chunkHeaderFields()) {
            if(field.chunk == flip.chunk && field.name == flip.field)
                return field.begin;
        }
        ADD_FAILURE() << "no field " << flip.field << " in " << flip.chunk;
        return 0;
    }
};

TEST_P(IFFHeaderFlipTest, NamesWhatTheDamageLosesOrMoves) {
    const Support::MissionDamage mission(smallFile());
    const size_t byteOfBit = endian == Buffer::BIG ? 3 - flip.bit / 8 : flip.bit / 8;
    Support::ScratchFolder scratch;
    const std::string path = scratch.file("flipped.mis");
    ASSERT_TRUE(Support::saveBytes(path, mission.flip(flip.name, fieldStart(mission, flip) + byteOfBit, flip.bit % 8).file));
    IFF container;
    Support::OutputCapture output(std::cout), errors(std::cerr);
    container.open(path.c_str());

    std::string printed = "\"" + path + "\" is a valid " + (endian == Buffer::BIG ? "big" : "little") + " endian mission file\n";
    for(const std::string &line : flip.printed)
        printed += line + "\n";
    std::string expectedErrors;
    for(const std::string &line : flip.errors)
        expectedErrors += "\"" + path + "\"" + line + "\n";
    EXPECT_EQ(output.text(), printed);
    EXPECT_EQ(errors.text(), expectedErrors);
    EXPECT_EQ(container.getReading(), flip.reading);
    std::map<std::string, Bytes> loaded;
    for(const Resource *resource : container.getAllResources())
        loaded[resource->getFullName(static_cast<unsigned int>(resource->getIndexWithinTag()))] = dataOf(resource);
    EXPECT_EQ(loaded, flip.resources);
}

INSTANTIATE_TEST_SUITE_P(EachPlace, IFFHeaderFlipTest,
    testing::Combine(testing::ValuesIn(HEADER_FLIPS), testing::Values(Buffer::LITTLE, Buffer::BIG)),
    [](const testing::TestParamInfo<IFFHeaderFlipTest::ParamType> &info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) == Buffer::BIG ? "Big" : "Little");
    });

// What the data that comes for a record, against the size it announced,
// and a "SHOC" chunk whose tag was damaged give, in small files. The data
// size only reserves room: a record announcing 0 takes every piece that
// comes for it. A chunk of an unknown kind holding "SHDR" or "SDAT" where a
// "SHOC" chunk's sub-tag stands is named, since a record without data after
// it would otherwise be lost with nothing said.
struct ReadingCase {
    const char *name;
    std::function<void(MissionFileBuilder &)> build;
    // Lines after the "valid" line.
    std::vector<std::string> printed;
    // Lines on standard error, each after the quoted path of the file.
    std::vector<std::string> errors;
    IFF::Reading reading;
    struct Loaded {
        std::string name;
        uint32_t resourceID;
        int32_t index;
        Bytes data;

        bool operator==(const Loaded &other) const {
            return name == other.name && resourceID == other.resourceID && index == other.index && data == other.data;
        }
    };
    // Each resource as it was loaded, tags ascending.
    std::vector<Loaded> resources;
};

void PrintTo(const ReadingCase &row, std::ostream *stream) {
    *stream << row.name;
}

void PrintTo(const ReadingCase::Loaded &loaded, std::ostream *stream) {
    *stream << loaded.name << " id " << loaded.resourceID << " index " << loaded.index << " with " << loaded.data.size()
            << " bytes";
}

// A "SHOC" chunk whose tag became "SHOB" (one bit flipped), holding a
// header record or a piece of data.
void damagedRecord(MissionFileBuilder &file, uint32_t tag, uint32_t resourceID, uint32_t dataSize) {
    file.chunk(tagID("SHOB"),
        file.payload()
            .zeros(8)
            .tag(tagID("SHDR"))
            .zeros(4)
            .tag(tag)
            .u32(resourceID)
            .u32(dataSize)
            .bytes(MissionFileBuilder::defaultResourceHeader())
            .take());
}

void damagedData(MissionFileBuilder &file, const Bytes &data) {
    file.chunk(tagID("SHOB"), file.payload().zeros(8).tag(tagID("SDAT")).bytes(data).take());
}

const std::string DAMAGED = ": the chunk at offset ";

const ReadingCase READING_CASES[] = {
    // A "CTRL" chunk, one "SHOC"/"SHDR" chunk for the generic tag Cshd with
    // resource id 5 and data size 0, two "SHOC"/"SDAT" chunks of 4 and 6
    // data bytes, and a final "FILL" chunk: one generic resource with
    // extension "shd", id 5, index 0, index within its tag 0 and a data
    // buffer of 10 bytes.
    {"AnnouncedZeroGetsTwoPieces",
        [](MissionFileBuilder &f) {
            f.ctrl().resourceHeader(tagID("Cshd"), 5, 0).resourceData({1, 2, 3, 4}).resourceData({5, 6, 7, 8, 9, 10}).fill(0);
        },
        {}, {}, IFF::Reading::READ_WHOLE, {{"shd_0", 5, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}}},
    // A record that announces less than came is not short.
    {"AnnouncedZeroAmongShortRecords",
        [](MissionFileBuilder &f) {
            f.ctrl().resourceHeader(tagID("Cshd"), 1, 10).resourceData({1, 2, 3});
            f.resourceHeader(tagID("Csfx"), 2, 4).resourceHeader(tagID("Ctos"), 3, 0).resourceData({9}).fill(0);
        },
        {},
        {": resource shd_0 at offset 16 has 3 of its 10 bytes of data",
            ": resource sfx_0 at offset 99 has 0 of its 4 bytes of data"},
        IFF::Reading::READ_IN_PART, {{"sfx_0", 2, 1, {}}, {"shd_0", 1, 0, {1, 2, 3}}, {"tos_0", 3, 2, {9}}}},
    {"AnnouncedZeroGetsNothing", [](MissionFileBuilder &f) { f.ctrl().resourceHeader(tagID("Cshd"), 1, 0).fill(0); }, {}, {},
        IFF::Reading::READ_WHOLE, {{"shd_0", 1, 0, {}}}},
    {"AnnouncedSizeCame",
        [](MissionFileBuilder &f) {
            f.ctrl().resource(tagID("Cshd"), 1, {1, 2, 3}, MissionFileBuilder::defaultResourceHeader(), 2).fill(0);
        },
        {}, {}, IFF::Reading::READ_WHOLE, {{"shd_0", 1, 0, {1, 2, 3}}}},
    // Beyond a size above 0, from the first byte past it (the data of the
    // second piece starts at 98 + 20).
    {"AnnouncedSizeAboveZeroExceeded",
        [](MissionFileBuilder &f) {
            f.ctrl().resourceHeader(tagID("Cshd"), 1, 2).resourceData({1, 2}).resourceData({3}).fill(0);
        },
        {}, {": resource shd_0 at offset 16 got 1 bytes of data beyond its 2 announced, from offset 118"},
        IFF::Reading::READ_IN_PART, {{"shd_0", 1, 0, {1, 2, 3}}}},
    // A record that announces 0 and has no data, between two whole
    // resources: its damaged chunk is all there is of it.
    {"DamagedHeaderOnlyRecord",
        [](MissionFileBuilder &f) {
            f.ctrl().resource(tagID("Cshd"), 1, {1, 2});
            damagedRecord(f, tagID("Csfx"), 2, 0);
            f.resource(tagID("Ctos"), 3, {3, 4, 5}).fill(0);
        },
        {"typeID: 0x53484f42 chunk_size: 60"},
        {DAMAGED + "98 is a damaged SHOC chunk, and the header record of a Csfx resource with id 2 is lost with it"},
        IFF::Reading::READ_IN_PART, {{"shd_0", 1, 0, {1, 2}}, {"tos_0", 3, 1, {3, 4, 5}}}},
    {"DamagedRecordTooShortForItsFields",
        [](MissionFileBuilder &f) {
            f.ctrl().chunk(tagID("SHOB"), f.payload().zeros(8).tag(tagID("SHDR")).zeros(4).take()).fill(0);
        },
        {"typeID: 0x53484f42 chunk_size: 24"}, {DAMAGED + "16 is a damaged SHOC chunk, and a header record is lost with it"},
        IFF::Reading::READ_IN_PART, {}},
    // The data of a record announcing 0 cannot come short; the damaged
    // piece is named instead.
    {"DamagedDataOfARecordAnnouncingZero",
        [](MissionFileBuilder &f) {
            f.ctrl().resourceHeader(tagID("Cshd"), 1, 0).resourceData({1, 2});
            damagedData(f, {3, 4});
            f.fill(0);
        },
        {"typeID: 0x53484f42 chunk_size: 22"},
        {DAMAGED + "98 is a damaged SHOC chunk, and 2 bytes of data of the Cshd resource at offset 16 are lost with it"},
        IFF::Reading::READ_IN_PART, {{"shd_0", 1, 0, {1, 2}}}},
    {"DamagedDataBeforeAnyRecord",
        [](MissionFileBuilder &f) {
            f.ctrl();
            damagedData(f, {1});
            f.fill(0);
        },
        {"typeID: 0x53484f42 chunk_size: 21"}, {DAMAGED + "16 is a damaged SHOC chunk, and 1 bytes of data are lost with it"},
        IFF::Reading::READ_IN_PART, {}},
    // Any other sub-tag, or none, in a chunk of an unknown kind: such chunks
    // may stand in real files.
    {"UnknownChunksWithoutARecordOrData",
        [](MissionFileBuilder &f) {
            f.ctrl().chunk(tagID("ABCD"), f.payload().zeros(8).tag(tagID("SHDX")).bytes({1}).take()).chunk(tagID("ABCE"), {1, 2});
            f.resource(tagID("Cshd"), 1, {3}).fill(0);
        },
        {"typeID: 0x41424344 chunk_size: 21", "typeID: 0x41424345 chunk_size: 10"}, {}, IFF::Reading::READ_WHOLE,
        {{"shd_0", 1, 0, {3}}}},
};

class IFFReadingTest : public testing::TestWithParam<std::tuple<ReadingCase, Buffer::Endian>> {};

TEST_P(IFFReadingTest, WhatCameForEachRecordAndWhatWasLost) {
    const ReadingCase &row = std::get<0>(GetParam());
    const Buffer::Endian endian = std::get<1>(GetParam());
    MissionFileBuilder file(endian);
    row.build(file);
    Support::ScratchFolder scratch;
    const std::string path = scratch.file("test.mis");
    ASSERT_TRUE(file.save(path));
    IFF container;
    Support::OutputCapture output(std::cout), errors(std::cerr);
    container.open(path.c_str());

    std::string printed = "\"" + path + "\" is a valid " + (endian == Buffer::BIG ? "big" : "little") + " endian mission file\n";
    for(const std::string &line : row.printed)
        printed += line + "\n";
    std::string expectedErrors;
    for(const std::string &line : row.errors)
        expectedErrors += "\"" + path + "\"" + line + "\n";
    EXPECT_EQ(output.text(), printed);
    EXPECT_EQ(errors.text(), expectedErrors);
    EXPECT_EQ(container.getReading(), row.reading);
    std::vector<ReadingCase::Loaded> loaded;
    for(const Resource *resource : container.getAllResources())
        loaded.push_back({resource->getFullName(static_cast<unsigned int>(resource->getIndexWithinTag())),
            resource->getResourceID(), resource->getIndex(), dataOf(resource)});
    EXPECT_EQ(loaded, row.resources);
}

INSTANTIATE_TEST_SUITE_P(EachCase, IFFReadingTest,
    testing::Combine(testing::ValuesIn(READING_CASES), testing::Values(Buffer::LITTLE, Buffer::BIG)),
    [](const testing::TestParamInfo<IFFReadingTest::ParamType> &info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) == Buffer::BIG ? "Big" : "Little");
    });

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

// Opening a FIFO for reading waits until something writes into it. Should
// the open wait, a writer comes after ten seconds, so that the test fails
// instead of hanging.
TEST(IFFTest, FifoIsRefusedWithoutWaitingForAWriter) {
    Support::ScratchFolder scratch;
    const std::string path = scratch.file("pipe.mis");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
    std::mutex lock;
    std::condition_variable changed;
    bool opened = false, rescued = false;
    std::thread rescuer([&] {
        std::unique_lock<std::mutex> guard(lock);
        if(changed.wait_for(guard, std::chrono::seconds(10), [&] { return opened; }))
            return;
        rescued = true;
        const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if(writer >= 0)
            ::close(writer);
    });
    IFF container;
    Support::OutputCapture output(std::cout), errors(std::cerr);
    container.open(path.c_str());
    {
        std::lock_guard<std::mutex> guard(lock);
        opened = true;
    }
    changed.notify_all();
    rescuer.join();
    EXPECT_FALSE(rescued) << "the open waited for a writer";
    EXPECT_EQ(errors.text(), "Cannot open \"" + path + "\": Not a regular file\n");
    EXPECT_EQ(output.text(), "");
    EXPECT_EQ(container.getReading(), IFF::Reading::NOT_OPENED);
}

}
