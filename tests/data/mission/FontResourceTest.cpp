/*
 * Checks the font resource, whose payload has a 32-byte header, a table of 11-byte glyph records
 * and a 16-byte image header followed by 4-bit pixels. The header gives the magic, a glyph count,
 * a glyph-table offset and an image offset. The fixture's payload builder and smallFont write such
 * payloads in either byte order, and decode parses them. Tests then inspect the glyphs, lookup by
 * character and the decoded sheet. Others write the resource as BMFont text plus a grey PNG sheet,
 * directly or through a mission container, and check what each failure leaves on disk and which
 * damage is noted.
 */
#include "data/mission/FontResource.h"
#include "data/mission/IFF.h"

#include "tests/support/mission/ByteOrderTest.h"
#include "tests/support/mission/DamageRow.h"
#include "tests/support/mission/MissionFileBuilder.h"
#include "tests/support/files/PngReadBack.h"
#include "tests/support/files/ScratchFolder.h"
#include "tests/support/process/OutputCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>

using Data::Mission::FontGlyph;
using Data::Mission::FontResource;
using Data::Mission::IFF;
using Data::Mission::Resource;
using Data::Mission::tagID;
using Support::Bytes;
using Support::ByteWriter;
using Utilities::Buffer;

namespace {

// character, byte 1, width, height, x, byte 5, y, byte 7, x advance, x offset, y offset
using Record = std::array<uint8_t, 11>;

// Inputs to payload: the records of the glyph table, and the image header's width byte, height and
// pixel bytes.
struct Font {
    std::vector<Record> records;
    // A width byte of 1 with height 2 and these 4 pixel bytes gives the 4 × 2 sheet checked below,
    // two 4-bit pixels per byte.
    uint8_t widthByte = 1;
    uint16_t height = 2;
    Bytes pixels = {0x87, 0x70, 0xF8, 0x08};
};

// GLYPH_A's x offset 200 and GLYPH_B's y offset 255 are read back as 200 and 255, so these bytes
// come out unsigned.
const Record GLYPH_A = {'A', 1, 3, 2, 0, 5, 0, 7, 4, 200, 1};
const Record GLYPH_B = {'B', 0, 1, 1, 2, 0, 1, 0, 2, 0, 255};

class FontResourceTest : public testing::TestWithParam<Buffer::Endian> {
protected:
    Support::ScratchFolder scratch;

    // Header, glyph table right after it, image right after the table.
    Bytes payload(const Font &font) const {
        // The table starts right after the 32-byte header, and the image after 11 bytes per
        // record, so two glyphs put the image at 54.
        uint32_t tableOffset = 32;
        uint32_t imageOffset = tableOffset + 11 * static_cast<uint32_t>(font.records.size());
        ByteWriter out(GetParam());
        // The magic sits at 0 and the glyph count at 10. The next line puts the table offset at 20
        // and the image offset at 28, with filler constants between.
        out.u32(0x50544E46).u32(0x11111111).u16(0x2222).u16(static_cast<uint16_t>(font.records.size()));
        out.u32(0x33333333).u16(0x4444).u8(0x55).u8(0x66).u32(tableOffset).u32(0x77777777).u32(imageOffset);
        for(const Record &record : font.records)
            out.bytes(Bytes(record.begin(), record.end()));
        // Image header: width byte at 0, height at 6 in the byte order, the rest zero, 16 bytes
        // before the pixels.
        out.u8(font.widthByte).zeros(5).u16(font.height).zeros(8).bytes(font.pixels);
        return out.take();
    }
    // Parses with only the byte order set; the Buffer over bytes is destroyed on return.
    bool decode(FontResource &resource, const Bytes &bytes) const {
        Buffer data(bytes.data(), bytes.size());
        resource.setMemory(nullptr, &data);
        Resource::ParseSettings settings;
        settings.endian = GetParam();
        return resource.parse(settings);
    }
};

TEST_P(FontResourceTest, DecodesGlyphsLookupAndSheet) {
    FontResource font;
    ASSERT_TRUE(decode(font, payload({{GLYPH_A, GLYPH_B}})));
    ASSERT_EQ(font.getGlyphs().size(), 2u);
    const FontGlyph *a = font.getGlyph('A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->character, 'A');
    EXPECT_EQ(a->width, 3);
    EXPECT_EQ(a->height, 2);
    EXPECT_EQ(a->xAdvance, 4);
    EXPECT_EQ(a->xOffset, 200);
    EXPECT_EQ(a->yOffset, 1);
    EXPECT_EQ(font.getGlyph('B')->yOffset, 255);
    EXPECT_EQ(font.getGlyph('B')->y, 1);
    // A character with no record gives null.
    EXPECT_EQ(font.getGlyph('C'), nullptr);

    const Utilities::Image2D *sheet = font.getImage();
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->getWidth(), 4);
    ASSERT_EQ(sheet->getHeight(), 2);
    // 0x87 0x70 / 0xF8 0x08: only the top bit of each 4-bit pixel counts.
    const int expected[2][4] = {{1, 0, 0, 0}, {1, 1, 0, 1}};
    for(unsigned short y = 0; y < 2; y++)
        for(unsigned short x = 0; x < 4; x++)
            EXPECT_EQ(sheet->readPixel(x, y).red, expected[y][x]) << x << "," << y;
}

TEST_P(FontResourceTest, SmallestPayloads) {
    FontResource font;
    Bytes empty = payload({});
    // A 32-byte header alone is refused; a font needs at least 33 bytes.
    empty.resize(32);
    EXPECT_FALSE(decode(font, empty));
    // 33 bytes: no glyphs, and an image header at 17 that needs no pixels.
    Bytes smallest = ByteWriter(GetParam()).u32(0x50544E46).zeros(16).u32(32).zeros(4).u32(17).u8(0).take();
    // The image header at 17 overlaps the main header and ends exactly at byte 33. Its width byte
    // is zero, so there are no pixels.
    ASSERT_EQ(smallest.size(), 33u);
    EXPECT_TRUE(decode(font, smallest));
    ASSERT_NE(font.getImage(), nullptr);
    EXPECT_EQ(font.getImage()->getWidth(), 0);
}

// One corruption: the byte at offset is set to value (skipped when value is 0), then cut bytes are
// dropped from the end. glyphsKept says whether the glyph table survives the refusal.
struct Damage {
    const char *name;
    size_t offset;
    uint8_t value;
    size_t cut;
    bool glyphsKept;
};

TEST_P(FontResourceTest, DamagedPayloadsAreRefused) {
    // Two glyphs, width byte 16, height 8 and 256 pixel bytes: 326 bytes in all.
    Font valid{{GLYPH_A, GLYPH_B}, 16, 8, Bytes(256, 0x88)};
    // The image header starts after the 32-byte header and two 11-byte records.
    const size_t image = 32 + 22;
    // Offsets pick a byte by byte order. The magic loses its lowest byte (3 big, 0 little). The
    // glyph count's high byte makes 2 into 0x4002. The image offset's second byte makes 54 into
    // 4150. The height's high byte makes 8 into 65288.
    const bool big = GetParam() == Buffer::BIG;
    const Damage cases[] = {
        {"wrong magic", big ? 3u : 0u, 'X', 0, false},
        {"glyph count past the data", big ? 10u : 11u, 0x40, 0, false},
        {"image offset past the data", big ? 30u : 29u, 0x10, 0, false},
        {"one pixel byte short", 0, 0, 1, true},
        {"height far past the data", image + (big ? 6u : 7u), 0xFF, 0, true},
        {"width and height far past the data", image, 0xFF, 0, true},
    };
    for(const Damage &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = payload(valid);
        // Value 0 marks a row that only cuts.
        if(c.value != 0)
            bytes[c.offset] = c.value;
        bytes.resize(bytes.size() - c.cut);
        FontResource font;
        EXPECT_FALSE(decode(font, bytes));
        EXPECT_EQ(font.getGlyphs().size(), c.glyphsKept ? 2u : 0u);
        EXPECT_EQ(font.getGlyph('A') != nullptr, c.glyphsKept);
        EXPECT_EQ(font.getImage(), nullptr);
    }
}

// Every prefix of a whole two-glyph payload is refused and leaves no sheet.
TEST_P(FontResourceTest, EveryTruncationEndsCleanly) {
    const Bytes full = payload({{GLYPH_A, GLYPH_B}});
    for(size_t length = 0; length < full.size(); length++) {
        FontResource font;
        EXPECT_FALSE(decode(font, Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length)))) << length;
        EXPECT_EQ(font.getImage(), nullptr);
    }
}

// The third record is a second 'A'. The text lists all three in table order, while lookup finds
// the later 'A', whose x is 1.
TEST_P(FontResourceTest, WritesBMFontTextAndItsSheet) {
    const Record wide = {'w', 0, 10, 3, 250, 0, 2, 0, 11, 0, 0};
    const Record secondA = {'A', 0, 2, 2, 1, 0, 0, 0, 3, 1, 2};
    FontResource font;
    ASSERT_TRUE(decode(font, payload({{GLYPH_A, wide, secondA}})));
    EXPECT_EQ(font.getGlyph('A')->x, 1);
    font.setResourceID(7);
    font.setIndexWithinTag(0);
    // Even with the option --OTHER, write returns 1.
    ASSERT_EQ(font.write(scratch.file("fnt_0").c_str(), {"--OTHER"}), 1);

    // The face comes from resource ID 7, scaleW and scaleH from the 4 × 2 sheet, and each char
    // line from a record in order. x 250 is written though it lies outside the sheet.
    EXPECT_EQ(scratch.readText("fnt_0.fnt"),
        "info face=\"fnt_7\" size=24 bold=0 italic=0 charset=\"ASCII\" unicode=0 stretchH=100 smooth=0 aa=1 padding=0,0,0,0 "
        "spacing=0,0 outline=1\n"
        "common lineHeight=24 base=19 scaleW=4 scaleH=2 pages=1 packed=0 alphaChnl=0 redChnl=0 greenChnl=0 blueChnl=0\n"
        "page id=0 file=\"fnt_0.png\"\n"
        "chars count=3\n"
        "char id=65 x=0 y=0 width=3 height=2 xoffset=200 yoffset=1 xadvance=4 page=0 chnl=15\n"
        "char id=119 x=250 y=2 width=10 height=3 xoffset=0 yoffset=0 xadvance=11 page=0 chnl=15\n"
        "char id=65 x=1 y=0 width=2 height=2 xoffset=1 yoffset=2 xadvance=3 page=0 chnl=15\n");
    const Support::PngPixels sheet = Support::readPng(scratch.file("fnt_0.png"), Support::PngLayout::GREY);
    // The sheet's top-bit pattern as grey bytes: set pixels 255, others 0.
    EXPECT_EQ(sheet.pixels, (Bytes{255, 0, 0, 0, 255, 255, 0, 255}));
    EXPECT_EQ(sheet.width, 4u);
    EXPECT_EQ(sheet.height, 2u);

    // The page names the sheet written beside the text, whatever the path.
    ASSERT_EQ(font.write(scratch.file("renamed").c_str(), {}), 1);
    // The page name follows the last part of the path given to write.
    EXPECT_NE(scratch.readText("renamed.fnt").find("page id=0 file=\"renamed.png\"\n"), std::string::npos);
    EXPECT_TRUE(scratch.exists("renamed.png"));
}

TEST_P(FontResourceTest, WritesNothingWhenItCannot) {
    FontResource font;
    // With no decoded sheet nothing is written.
    EXPECT_EQ(font.write(scratch.file("none").c_str(), {}), FontResource::WRITE_NO_SHEET);
    ASSERT_TRUE(decode(font, payload({{GLYPH_A}})));
    // --dry writes nothing and reports WRITE_DRY.
    EXPECT_EQ(font.write(scratch.file("dry").c_str(), {"-a", "--dry"}), FontResource::WRITE_DRY);
    // A path into a folder that does not exist fails to write.
    EXPECT_EQ(font.write(scratch.file("missing/font").c_str(), {}), FontResource::WRITE_FILE_FAILED);
    // A sheet without pixels cannot be encoded: no text that names a missing page.
    FontResource empty;
    // The image header at 32 is all zeros, a sheet of width 0, so write returns a negative code.
    ASSERT_TRUE(decode(empty, ByteWriter(GetParam()).u32(0x50544E46).zeros(16).u32(32).zeros(4).u32(32).zeros(16).take()));
    EXPECT_LT(empty.write(scratch.file("empty").c_str(), {}), 0);
    // None of the four write calls left a file.
    EXPECT_TRUE(scratch.listFiles().empty());
}

// The text names its sheet, so the two go in together: when either cannot
// be written (a folder stands in its place), the other's earlier file stays
// as it was and the line names the file that failed.
TEST_P(FontResourceTest, TextAndSheetAreWrittenTogether) {
    // Which name is made a folder, and which gets earlier contents.
    struct Blocked {
        const char *blocked;
        const char *other;
    };
    FontResource font;
    ASSERT_TRUE(decode(font, payload({{GLYPH_A}})));
    for(const Blocked row : {Blocked{"f.fnt", "f.png"}, Blocked{"f.png", "f.fnt"}}) {
        SCOPED_TRACE(row.blocked);
        Support::ScratchFolder folder;
        // A folder under the blocked name makes writing that file fail with EISDIR.
        ASSERT_TRUE(std::filesystem::create_directory(folder.file(row.blocked)));
        ASSERT_TRUE(folder.writeText(row.other, "earlier"));
        Support::OutputCapture errors(std::cerr);
        EXPECT_EQ(font.write(folder.file("f").c_str(), {}), FontResource::WRITE_FILE_FAILED);
        // Exactly one line goes to standard error, naming the blocked path and strerror's text.
        EXPECT_EQ(errors.text(), "Cannot write \"" + folder.file(row.blocked) + "\": " + std::strerror(EISDIR) + "\n");
        EXPECT_EQ(folder.readText(row.other), "earlier");
        // Nothing else appears: only the blocking folder and the untouched earlier file.
        EXPECT_EQ(folder.listFiles(), (std::vector<std::string>{"f.fnt", "f.png"}));
    }
}

TEST_P(FontResourceTest, CopyOutlivesItsSource) {
    auto font = std::make_unique<FontResource>();
    ASSERT_TRUE(decode(*font, payload({{GLYPH_A, GLYPH_B}})));
    // Once the source is destroyed, the copy's lookup and sheet must still work on their own.
    std::unique_ptr<Resource> copy(font->duplicate());
    font.reset();
    auto *copied = dynamic_cast<FontResource *>(copy.get());
    ASSERT_NE(copied, nullptr);
    const FontGlyph *b = copied->getGlyph('B');
    ASSERT_NE(b, nullptr);
    // B is the second record, so lookup must point into the copy's own glyph vector at element 1.
    EXPECT_EQ(b, &copied->getGlyphs()[1]);
    ASSERT_NE(copied->getImage(), nullptr);
    EXPECT_EQ(copied->getImage()->readPixel(0, 1).red, 1.0f);
}

TEST_P(FontResourceTest, ContainerExportsTextAndSheet) {
    Support::MissionFileBuilder file(GetParam());
    // A Cfnt resource with ID 7. Its exported files are named fnt_0, while the face inside keeps
    // fnt_7.
    file.ctrl().resource(tagID("Cfnt"), 7, payload({{GLYPH_A}})).fill();
    ASSERT_TRUE(file.save(scratch.file("test.mis")));
    IFF container;
    Support::openQuietly(container, scratch.file("test.mis"));
    std::vector<FontResource *> fonts = FontResource::getVector(container);
    ASSERT_EQ(fonts.size(), 1u);
    ASSERT_NE(fonts[0], nullptr);
    Support::ScratchFolder out;
    // Export with true writes both the text and the sheet.
    container.exportAllResources(out.path().c_str(), true, {});
    EXPECT_EQ(out.listFiles(), (std::vector<std::string>{"fnt_0.fnt", "fnt_0.png"}));
    EXPECT_EQ(out.readText("fnt_0.fnt").substr(0, 17), "info face=\"fnt_7\"");
}

// Each instance is named by its byte order through byteOrderName.
INSTANTIATE_TEST_SUITE_P(BothOrders, FontResourceTest, testing::Values(Buffer::LITTLE, Buffer::BIG), Support::byteOrderName);

// A font of one glyph on a 4 × 2 sheet: header (32), glyph table (11) at 32,
// image header (16) at 43, pixels (4) at 59; 63 bytes in all.
Bytes smallFont(Buffer::Endian e, uint32_t magic = 0x50544E46, uint16_t glyphs = 1, uint32_t imageOffset = 43) {
    ByteWriter out(e);
    // Glyph count at 10, table offset 32 at 20, image offset at 28.
    out.u32(magic).zeros(6).u16(glyphs).zeros(8).u32(32).zeros(4).u32(imageOffset);
    out.bytes(Bytes(GLYPH_A.begin(), GLYPH_A.end()));
    // Width byte 1, height 2 at offset 6, then the 4 pixel bytes of the 4 × 2 sheet.
    out.u8(1).zeros(5).u16(2).zeros(8).bytes({0x87, 0x70, 0xF8, 0x08});
    return out.take();
}

// Returns bytes with count dropped from the end.
Bytes cutBy(Bytes bytes, size_t count) {
    bytes.resize(bytes.size() - count);
    return bytes;
}

// Damage says what was not decoded; whole forms stay silent.
using DamageCase = Support::DamageRow;

// Each row also says whether writing should leave files. Three glyphs end the table at 32 + 33 =
// 65, 2 past the 63 bytes. An image header at 50 ends at 66, 3 past. Cutting one pixel byte leaves
// the image 1 short while the glyphs stay.
const DamageCase DAMAGE_CASES[] = {
    {"Whole", [](Buffer::Endian e) { return smallFont(e); }, true, "", true},
    {"BytesAfterTheSheet", [](Buffer::Endian e) { return ByteWriter(e).bytes(smallFont(e)).zeros(9).take(); }, true, "", true},
    // The smallest payload taken: no glyphs, and a sheet without pixels, which no image file holds.
    {"NoGlyphsAndAnEmptySheet",
        [](Buffer::Endian e) { return ByteWriter(e).u32(0x50544E46).zeros(16).u32(32).zeros(4).u32(17).u8(0).take(); }, true, "",
        false},
    {"Empty", [](Buffer::Endian) { return Bytes(); }, false,
        "its data holds 0 bytes, fewer than the 33 of a font, so nothing was decoded", false},
    {"ThirtyTwoBytes", [](Buffer::Endian e) { return cutBy(smallFont(e), 31); }, false,
        "its data holds 32 bytes, fewer than the 33", false},
    {"WrongMagic", [](Buffer::Endian e) { return smallFont(e, 0x50544E47); }, false,
        "its magic is not PTNF, so nothing was decoded", false},
    {"GlyphTablePastTheData", [](Buffer::Endian e) { return smallFont(e, 0x50544E46, 3); }, false,
        "its glyph table ends 2 bytes past the data, so nothing was decoded", false},
    {"ImageHeaderPastTheData", [](Buffer::Endian e) { return smallFont(e, 0x50544E46, 1, 50); }, false,
        "its image header ends 3 bytes past the data, so nothing was decoded", false},
    {"PixelsOneByteShort", [](Buffer::Endian e) { return cutBy(smallFont(e), 1); }, false,
        "its image ends 1 byte past the data, so no glyph sheet was decoded", false},
};

// Crosses every damage row with both byte orders.
class FontDamageTest : public testing::TestWithParam<std::tuple<DamageCase, Buffer::Endian>> {};

TEST_P(FontDamageTest, DamageIsNotedAndTheExportForeseen) {
    const DamageCase &row = std::get<0>(GetParam());
    FontResource font;
    EXPECT_EQ(Support::parsePayload(font, row.make(std::get<1>(GetParam())), std::get<1>(GetParam())), row.parsed);
    Support::expectDamage(font, row.damage);
    // hasExportFiles must predict whether the write just below leaves any file.
    EXPECT_EQ(font.hasExportFiles(), row.exports);
    Support::ScratchFolder out;
    font.write(out.file("font").c_str(), {});
    EXPECT_EQ(!out.listFiles().empty(), row.exports);
}

// Each instance is named by row and byte order.
INSTANTIATE_TEST_SUITE_P(Cases, FontDamageTest,
    testing::Combine(testing::ValuesIn(DAMAGE_CASES), testing::Values(Buffer::LITTLE, Buffer::BIG)),
    Support::rowAndByteOrderName<DamageCase>);
}
