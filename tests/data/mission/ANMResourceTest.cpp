/*
 * Builds ANM video payloads in both byte orders and checks ANMResource's frame count checks, its
 * block layout, its PNG export and its damage notes. The video helper writes a 4-byte frame count
 * and a 256-entry palette of 16-bit colours, followed by blocks of 256 bytes, twelve of them per
 * frame. decode runs parse on such a payload with index 4 and an optional log. The size rows, the
 * block layout test, the export tests and the damage table all build on that payload.
 */
#include "data/mission/ANMResource.h"

#include "tests/support/files/PngReadBack.h"
#include "tests/support/mission/ByteOrderTest.h"
#include "tests/support/mission/ByteWriter.h"
#include "tests/support/files/ScratchFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

using Data::Mission::ANMResource;
using Data::Mission::Resource;
using Support::Bytes;
using Support::ByteWriter;
using Utilities::Buffer;
using Rgba = std::array<int, 4>;

namespace {

// Bytes per block. A frame is 12 blocks, 3072 bytes, which the sheet shows as 64 × 48 pixels.
constexpr size_t BLOCK = 256;
// A 4-byte frame count plus 256 palette words of 2 bytes each.
constexpr size_t PREFIX = 516;

class ANMResourceTest : public testing::TestWithParam<Buffer::Endian> {
protected:
    // Frame count, a palette (entry 1 red, 2 green with the alpha bit set,
    // 3 blue), then blockBytes bytes of blocks: every byte of frame f is f + 1.
    Bytes video(uint32_t frameCount, size_t blockBytes) const {
        ByteWriter payload(GetParam());
        payload.u32(frameCount).u16(0).u16(0x7C00).u16(0x83E0).u16(0x001F).zeros(2 * 252);
        for(size_t i = 0; i < blockBytes; i++)
            payload.u8(static_cast<uint8_t>(1 + i / (12 * BLOCK)));
        return payload.take();
    }

    std::unique_ptr<ANMResource> decode(const Bytes &data, bool *parsed = nullptr, std::ostream *log = nullptr) const {
        auto resource = std::make_unique<ANMResource>();
        Buffer buffer(data.data(), data.size());
        resource->setMemory(nullptr, &buffer);
        resource->setIndexWithinTag(4);
        Resource::ParseSettings settings;
        settings.endian = GetParam();
        std::ostringstream quiet;
        // With a log the output level is 1, so parse writes its header line and any error there.
        // Without one, output goes to a local stream, and parse is done with it before decode
        // returns.
        settings.outputLevel = log != nullptr ? 1 : 0;
        settings.output = log != nullptr ? log : &quiet;
        bool result = resource->parse(settings);
        if(parsed != nullptr)
            *parsed = result;
        return resource;
    }
};

struct SizeCase {
    const char *name;
    uint32_t frameCount;
    size_t blockBytes;
    bool parsed;
    uint64_t frames;
    const char *message;
};

// Rows are {name, frame count, block bytes, parse result, getFrameCount after parse, log text
// after the ANM: 4 line}.
const SizeCase SIZES[] = {
    {"TwoWholeFrames", 2, 24 * BLOCK, true, 2, ""},
    {"TrailingBytesIgnored", 2, 24 * BLOCK + 100, true, 2, ""},
    {"OneBlockShort", 2, 23 * BLOCK, false, 0, ""},
    {"NoFramesTooFewBytes", 0, 200, false, 0, "Unexpected error: Image data not big enough!\n"},
    {"NoBlocksAtAll", 1, 0, false, 0, "This file is not valid!\n"},
    // 0x15555556 × 12 wraps to 8 in 32 bits; it must not pass for 8 blocks.
    {"FrameCountThatWrapsInThirtyTwoBits", 0x15555556, 8 * BLOCK, false, 0, ""},
};

TEST_P(ANMResourceTest, FrameCountMustMatchTheWholeBlocks) {
    for(const SizeCase &row : SIZES) {
        SCOPED_TRACE(row.name);
        std::ostringstream log;
        // Starts opposite to the expected result, so a parse that never sets it fails the check.
        bool parsed = !row.parsed;
        auto resource = decode(video(row.frameCount, row.blockBytes), &parsed, &log);
        EXPECT_EQ(parsed, row.parsed);
        EXPECT_EQ(resource->getFrameCount(), row.frames);
        // The log always begins with ANM: followed by the index within the tag that decode set.
        EXPECT_EQ(log.str(), std::string("ANM: 4\n") + row.message);
        if(!row.parsed) {
            Support::ScratchFolder out;
            // After a failed parse, write returns -1 and creates nothing.
            EXPECT_EQ(resource->write(out.file("video").c_str(), {}), -1);
            EXPECT_TRUE(out.listFiles().empty());
        }
    }
}

TEST_P(ANMResourceTest, ShortPayloadsAreRefused) {
    EXPECT_THROW(decode(Bytes{1, 2, 3}), Buffer::BufferOutOfBounds);
    ANMResource empty;
    EXPECT_FALSE(empty.parse(Resource::ParseSettings()));
    // For every length up to one whole frame, a throw is allowed only while the 4-byte frame count
    // is cut; past that, parse must finish without throwing.
    for(size_t length = 0; length < PREFIX + 12 * BLOCK + 1; length++) {
        Bytes whole = video(1, 12 * BLOCK);
        whole.resize(length);
        try {
            decode(whole);
        } catch(const Buffer::BufferOutOfBounds &) {
            EXPECT_LT(length, 4u);
        }
    }
}

TEST_P(ANMResourceTest, BlockRowsAreInterleavedTwelveApart) {
    Bytes data = video(1, 12 * BLOCK);
    // In 64-pixel rows, byte 70 of block 5 is row 1, column 6, and byte 255 is row 3, column 63.
    data[PREFIX + 5 * BLOCK + 70] = 2;
    data[PREFIX + 5 * BLOCK + 255] = 3;
    auto resource = decode(data);
    ANMResource::Video frame(*resource);
    frame.readScanline(5, 5);
    const uint8_t *pixels = frame.getImage().getDirectGridData();
    // The rows of block 5 land at y = 5 + 12 × row: row 1 at 17, row 3 at 41 and row 0 at 5, while
    // y 4 stays 0.
    EXPECT_EQ(pixels[17 * 64 + 6], 2);
    EXPECT_EQ(pixels[41 * 64 + 63], 3);
    EXPECT_EQ(pixels[5 * 64 + 0], 1);
    EXPECT_EQ(pixels[4 * 64 + 0], 0);
    // A block past the end changes nothing.
    frame.readScanline(12, 0);
    EXPECT_EQ(frame.getImage().getDirectGridData()[0], 0);
}

TEST_P(ANMResourceTest, FramesStackIntoOneSheetAndPaletteStripOnRequest) {
    auto resource = decode(video(2, 24 * BLOCK));
    Support::ScratchFolder out;
    EXPECT_EQ(resource->write(out.file("video").c_str(), {"--ANM_EXPORT_Palette"}), 1);
    EXPECT_EQ(out.listFiles(), (std::vector<std::string>{"video clut.png", "video.png"}));

    Support::PngPixels sheet = Support::readPng(out.file("video.png"));
    ASSERT_TRUE(sheet.read);
    EXPECT_EQ(sheet.width, 64u);
    // Two frames of 48 rows stack to 96.
    EXPECT_EQ(sheet.height, 96u);
    EXPECT_EQ(sheet.at(0, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(sheet.at(63, 47), (Rgba{255, 0, 0, 255}));
    // Frame 1 below frame 0, in a colour whose alpha bit is set.
    EXPECT_EQ(sheet.at(0, 48), (Rgba{0, 255, 0, 191}));
    EXPECT_EQ(sheet.at(63, 95), (Rgba{0, 255, 0, 191}));

    Support::PngPixels strip = Support::readPng(out.file("video clut.png"));
    ASSERT_TRUE(strip.read);
    EXPECT_EQ(strip.width, 1u);
    EXPECT_EQ(strip.height, 256u);
    // The strip maps the alpha bit the other way from the sheet: a clear bit gives 0 and a set bit
    // gives 255, where the sheet gives 255 and 191.
    EXPECT_EQ(strip.at(0, 1), (Rgba{255, 0, 0, 0}));
    EXPECT_EQ(strip.at(0, 2), (Rgba{0, 255, 0, 255}));
}

TEST_P(ANMResourceTest, DryWritesNothing) {
    auto resource = decode(video(1, 12 * BLOCK));
    Support::ScratchFolder out;
    // With --dry, write returns 0 and creates nothing, even with the palette option given.
    EXPECT_EQ(resource->write(out.file("video").c_str(), {"--ANM_EXPORT_Palette", "--dry"}), 0);
    EXPECT_TRUE(out.listFiles().empty());
}

TEST_P(ANMResourceTest, DuplicateOutlivesItsSource) {
    auto resource = decode(video(1, 12 * BLOCK));
    std::unique_ptr<Resource> copy(resource->duplicate());
    // The source is destroyed before the copy writes, so the copy must hold its own data.
    resource.reset();
    auto *copied = dynamic_cast<ANMResource *>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->getFrameCount(), 1u);
    Support::ScratchFolder out;
    EXPECT_EQ(copied->write(out.file("copy").c_str(), {}), 1);
    Support::PngPixels sheet = Support::readPng(out.file("copy.png"));
    ASSERT_TRUE(sheet.read);
    EXPECT_EQ(sheet.at(10, 10), (Rgba{255, 0, 0, 255}));
}

INSTANTIATE_TEST_SUITE_P(BothOrders, ANMResourceTest, testing::Values(Buffer::LITTLE, Buffer::BIG), Support::byteOrderName);

// A payload that holds no video says what kept it; whole forms stay silent.
struct DamageCase {
    const char *name;
    uint32_t frameCount;
    // The bytes after the frame count and the palette.
    size_t blockBytes;
    bool parsed;
    // A phrase of the damage note; empty for a payload that is whole.
    const char *damage;
};

// Names each row in test output by its name field.
void PrintTo(const DamageCase &row, std::ostream *out) {
    *out << row.name;
}

const DamageCase DAMAGE_CASES[] = {
    {"OneFrame", 1, 12 * BLOCK, true, ""},
    {"BytesAfterTheLastBlock", 1, 12 * BLOCK + 255, true, ""},
    {"NoBlocks", 1, 0, false, "its data holds 516 bytes, no more than its frame count and palette, so no video was decoded"},
    {"OneBlockShort", 2, 23 * BLOCK, false,
        "its frame count 2 needs 24 blocks of 256 bytes but its data holds 23, so no video was decoded"},
    {"NoFrames", 0, 200, false, "its frame count is 0, so no video was decoded"},
};

class ANMDamageTest : public testing::TestWithParam<std::tuple<DamageCase, Buffer::Endian>> {};

TEST_P(ANMDamageTest, DamageIsNotedAndTheExportForeseen) {
    const DamageCase &row = std::get<0>(GetParam());
    // Zeros fill the palette and the blocks; only the frame count and the number of block bytes
    // vary between rows.
    Bytes data = ByteWriter(std::get<1>(GetParam())).u32(row.frameCount).zeros(512).zeros(row.blockBytes).take();
    ANMResource video;
    Buffer buffer(data.data(), data.size());
    video.setMemory(nullptr, &buffer);
    EXPECT_EQ(video.parse(Support::settingsFor(std::get<1>(GetParam()))), row.parsed);
    Support::expectDamage(video, row.damage);
    // Export files are foreseen exactly when parse succeeds, and files appear only in that case.
    EXPECT_EQ(video.hasExportFiles(), row.parsed);
    Support::ScratchFolder out;
    video.write(out.file("video").c_str(), {});
    EXPECT_EQ(!out.listFiles().empty(), row.parsed);
}

INSTANTIATE_TEST_SUITE_P(Cases, ANMDamageTest,
    testing::Combine(testing::ValuesIn(DAMAGE_CASES), testing::Values(Buffer::LITTLE, Buffer::BIG)),
    Support::rowAndByteOrderName<DamageCase>);

// 4096 frames stack into a sheet of 16 × ((3 × 4096) mod 4096) = 0 rows,
// which no image file holds: the video is whole, but its export makes no file.
TEST(ANMSheetTest, FrameCountThatLeavesTheSheetWithoutRowsForeseesNoFile) {
    // 4096 × 12 × 256 bytes of blocks match the frame count exactly, so parse succeeds and reports
    // no damage.
    Bytes data = ByteWriter(Buffer::LITTLE).u32(4096).zeros(512).zeros(4096 * 12 * BLOCK).take();
    ANMResource video;
    Buffer buffer(data.data(), data.size());
    video.setMemory(nullptr, &buffer);
    EXPECT_TRUE(video.parse(Support::settingsFor(Buffer::LITTLE)));
    EXPECT_EQ(video.getDamage(), "");
    EXPECT_FALSE(video.hasExportFiles());
    Support::ScratchFolder out;
    video.write(out.file("video").c_str(), {});
    EXPECT_TRUE(out.listFiles().empty());
}
}
