/*
 * Builds BMP texture payloads as sequences of tagged chunks in both byte orders and checks what
 * BMPResource makes of them. It covers a direct-colour image from PX16, a palette image from PLUT
 * and PDAT, the word layout that LkUp selects, PNG export, failures and damage notes. The
 * fixture's helpers each return one chunk, join concatenates them, and decode parses the result;
 * decoded turns a colour read back into 0–255 channels for comparison. Later tables cover payloads
 * that throw BufferOutOfBounds, container filing, and damage rows that also state whether export
 * files are foreseen.
 */
#include "data/mission/BMPResource.h"
#include "data/mission/IFF.h"
#include "data/mission/TagID.h"

#include "tests/support/files/PngReadBack.h"
#include "tests/support/mission/ByteOrderTest.h"
#include "tests/support/mission/DamageRow.h"
#include "tests/support/mission/ByteWriter.h"
#include "tests/support/mission/MissionFileBuilder.h"
#include "tests/support/files/ScratchFolder.h"

#include <gtest/gtest.h>

#include <memory>

using Data::Mission::BMPResource;
using Data::Mission::Resource;
using Data::Mission::tagID;
using Support::Bytes;
using Support::ByteWriter;
using Utilities::Buffer;
using Rgba = std::array<int, 4>;

namespace {

// A texture is 256 × 256 pixels; PX16 needs 2 bytes per pixel and PDAT 1.
constexpr size_t PIXELS = 256 * 256;

class BMPResourceTest : public testing::TestWithParam<Buffer::Endian> {
protected:
    ByteWriter writer() const { return ByteWriter(GetParam()); }

    Resource::ParseSettings settings() const {
        Resource::ParseSettings values;
        values.endian = GetParam();
        return values;
    }

    // Decodes data as a texture; parsed receives parse's result.
    std::unique_ptr<BMPResource> decode(const Bytes &data, bool *parsed = nullptr) const {
        auto texture = std::make_unique<BMPResource>();
        Buffer buffer(data.data(), data.size());
        texture->setMemory(nullptr, &buffer);
        bool result = texture->parse(settings());
        if(parsed != nullptr)
            *parsed = result;
        return texture;
    }

    // "PX16" with every word 0 but those given, by pixel number.
    Bytes px16(const std::vector<std::pair<size_t, uint16_t>> &words, size_t count = PIXELS) const {
        // Each pixel number given in words must be below count.
        std::vector<uint16_t> pixels(count, 0);
        for(const auto &word : words)
            pixels[word.first] = word.second;
        ByteWriter payload = writer();
        for(uint16_t word : pixels)
            payload.u16(word);
        // chunk puts the tag and a size in front of the payload; the truncation test shows this
        // header is 8 bytes.
        return writer().chunk(tagID("PX16"), payload.take()).take();
    }

    // "PLUT" of 12 header bytes and 256 words, entry i set to words[i] (0 beyond).
    Bytes plut(const std::vector<uint16_t> &words, size_t entries = 256) const {
        ByteWriter payload = writer();
        // 12 header bytes come before the 256 words, so a full PLUT payload is 524 bytes.
        payload.zeros(12);
        for(size_t i = 0; i < entries; i++)
            payload.u16(i < words.size() ? words[i] : 0);
        return writer().chunk(tagID("PLUT"), payload.take()).take();
    }

    // "PDAT" with every index fill, pixel 0 first.
    Bytes pdat(uint8_t fill, size_t count = PIXELS) const {
        Bytes indexes(count, fill);
        // Index 1 is always 1, so pixel (1, 0) uses palette entry 1 whatever the fill.
        if(count > 1)
            indexes[1] = 1;
        return writer().chunk(tagID("PDAT"), indexes).take();
    }

    // LkUp and CCB payloads are 1024 and 68 bytes; the malformed table shows that one byte fewer
    // throws.
    Bytes lkup(size_t count = 1024) const { return writer().chunk(tagID("LkUp"), Bytes(count, 7)).take(); }
    Bytes ccb(size_t count = 68) const { return writer().chunk(tagID("CCB "), Bytes(count, 0)).take(); }
};

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for(const Bytes &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Rgba decoded(const Utilities::PixelFormatColor::GenericColor &color) {
    // Rounds each 0–1 channel to the nearest value in 0–255; for example 0.75 × 255 + 0.5 =
    // 191.75, which gives 191.
    auto byte = [](float value) { return static_cast<int>(value * 255.0f + 0.5f); };
    return {byte(color.red), byte(color.green), byte(color.blue), byte(color.alpha)};
}

TEST_P(BMPResourceTest, DirectColourGivesImageFormatAndOnlyTheColourFile) {
    // Red with the alpha bit clear, blue with it set, green in the last pixel.
    bool parsed = false;
    auto texture = decode(join({ccb(), px16({{0, 0x7C00}, {1, 0x801F}, {PIXELS - 1, 0x03E0}})}), &parsed);
    EXPECT_TRUE(parsed);
    ASSERT_NE(texture->getImage(), nullptr);
    EXPECT_EQ(texture->getImage()->getWidth(), 256);
    EXPECT_EQ(texture->getImage()->getHeight(), 256);
    EXPECT_EQ(texture->getPaletteImage(), nullptr);
    ASSERT_NE(texture->getImageFormat(), nullptr);
    // appendExtension adds .png to the name it is given.
    EXPECT_EQ(texture->getImageFormat()->appendExtension("cbmp_3"), "cbmp_3.png");

    Support::ScratchFolder out;
    // With no palette image, tex.png is the only file that appears.
    EXPECT_EQ(texture->write(out.file("tex").c_str(), {}), 1);
    EXPECT_EQ(out.listFiles(), (std::vector<std::string>{"tex.png"}));
    Support::PngPixels png = Support::readPng(out.file("tex.png"));
    ASSERT_TRUE(png.read);
    EXPECT_EQ(png.width, 256u);
    EXPECT_EQ(png.height, 256u);
    // A clear alpha bit exports opaque, a set one as 191.
    EXPECT_EQ(png.at(0, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(png.at(1, 0), (Rgba{0, 0, 255, 191}));
    EXPECT_EQ(png.at(255, 255), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(png.at(5, 5), (Rgba{0, 0, 0, 255}));
}

struct PaletteCase {
    const char *name;
    // True puts LkUp after PDAT, making LkUp the last of the two.
    bool lookUpAfterIndexes;
    Rgba entry;
};

// The palette word bytes 0x1F 0x80: after "PDAT" they are read least
// significant byte first with red low; after "LkUp" in the file's order with
// red high (written here in that order, so they mean blue in both).
TEST(BMPPaletteLayoutTest, LastOfPDATAndLkUpPicksTheWordLayout) {
    const PaletteCase cases[] = {{"PDATLast", false, {255, 0, 0, 255}}, {"LkUpLast", true, {0, 0, 255, 255}}};
    for(Buffer::Endian endian : {Buffer::LITTLE, Buffer::BIG}) {
        for(const PaletteCase &row : cases) {
            SCOPED_TRACE(std::string(row.name) + (endian == Buffer::BIG ? " big" : " little"));
            ByteWriter words(endian);
            words.zeros(12);
            if(row.lookUpAfterIndexes)
                words.u16(0x801F);
            else
                words.u8(0x1F).u8(0x80);
            words.zeros(510);
            Bytes data = ByteWriter(endian).chunk(tagID("PLUT"), words.take()).take();
            Bytes indexes = ByteWriter(endian).chunk(tagID("PDAT"), Bytes(PIXELS, 0)).take();
            // PDAT with every index 0 follows, so pixel (0, 0) shows entry 0.
            data.insert(data.end(), indexes.begin(), indexes.end());
            if(row.lookUpAfterIndexes) {
                Bytes table = ByteWriter(endian).chunk(tagID("LkUp"), Bytes(1024, 0)).take();
                data.insert(data.end(), table.begin(), table.end());
            }
            BMPResource texture;
            Buffer buffer(data.data(), data.size());
            texture.setMemory(nullptr, &buffer);
            Resource::ParseSettings settings;
            settings.endian = endian;
            EXPECT_TRUE(texture.parse(settings));
            ASSERT_NE(texture.getPaletteImage(), nullptr);
            EXPECT_EQ(decoded(texture.getPaletteImage()->getColorPalette()->getIndex(0)), row.entry);
            ASSERT_NE(texture.getImage(), nullptr);
            // The colour image shows the palette entry itself because every index is 0.
            EXPECT_EQ(decoded(texture.getImage()->readPixel(0, 0)), row.entry);
        }
    }
}

TEST_P(BMPResourceTest, PaletteTextureWritesColourFileAndPaletteStrip) {
    // Entry 0 red (alpha bit clear), entry 1 green with the alpha bit set;
    // "LkUp" last, so the words are in the file's order.
    bool parsed = false;
    auto texture = decode(join({plut({0x7C00, 0x83E0}), pdat(0), lkup()}), &parsed);
    EXPECT_TRUE(parsed);
    ASSERT_NE(texture->getImage(), nullptr);
    ASSERT_NE(texture->getPaletteImage(), nullptr);

    Support::ScratchFolder out;
    EXPECT_EQ(texture->write(out.file("tex").c_str(), {}), 1);
    EXPECT_EQ(out.listFiles(), (std::vector<std::string>{"tex.png", "tex_paletted.png"}));
    Support::PngPixels colours = Support::readPng(out.file("tex.png"));
    ASSERT_TRUE(colours.read);
    EXPECT_EQ(colours.at(0, 0), (Rgba{255, 0, 0, 255}));
    // Entry 1 reaches pixel (1, 0) through the index that pdat always sets there.
    EXPECT_EQ(colours.at(1, 0), (Rgba{0, 255, 0, 191}));
    Support::PngPixels strip = Support::readPng(out.file("tex_paletted.png"));
    ASSERT_TRUE(strip.read);
    EXPECT_EQ(strip.width, 1u);
    EXPECT_EQ(strip.height, 256u);
    EXPECT_EQ(strip.at(0, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(strip.at(0, 1), (Rgba{0, 255, 0, 191}));
    // Entries beyond those given are 0, which exports as opaque black.
    EXPECT_EQ(strip.at(0, 2), (Rgba{0, 0, 0, 255}));
}

TEST_P(BMPResourceTest, DirectColourWinsOverThePaletteWhichIsStillMade) {
    auto texture = decode(join({plut({0x7C00}), pdat(0), px16({{0, 0x001F}})}));
    ASSERT_NE(texture->getPaletteImage(), nullptr);
    // PX16 decides the colour image even though PLUT and PDAT come first. readPixel gives alpha 0
    // for a clear alpha bit, which export turns into 255.
    EXPECT_EQ(decoded(texture->getImage()->readPixel(0, 0)), (Rgba{0, 0, 255, 0}));
}

TEST_P(BMPResourceTest, IndexesWithoutPaletteAreIgnoredAndPaletteAloneGivesNoColourImage) {
    bool parsed = false;
    // Indexes alone make no image at all, so write returns 0 and creates nothing.
    auto indexesOnly = decode(pdat(3), &parsed);
    EXPECT_TRUE(parsed);
    EXPECT_EQ(indexesOnly->getImage(), nullptr);
    EXPECT_EQ(indexesOnly->getPaletteImage(), nullptr);
    EXPECT_EQ(indexesOnly->getImageFormat(), nullptr);
    Support::ScratchFolder out;
    EXPECT_EQ(indexesOnly->write(out.file("tex").c_str(), {}), 0);

    // A palette alone makes a palette image but no colour image and no image format, so it exports
    // nothing either.
    auto paletteOnly = decode(plut({0x7C00}), &parsed);
    EXPECT_TRUE(parsed);
    EXPECT_EQ(paletteOnly->getImage(), nullptr);
    ASSERT_NE(paletteOnly->getPaletteImage(), nullptr);
    EXPECT_EQ(paletteOnly->getImageFormat(), nullptr);
    EXPECT_EQ(paletteOnly->write(out.file("tex").c_str(), {}), 0);
    EXPECT_TRUE(out.listFiles().empty());
}

TEST_P(BMPResourceTest, TooFewPixelsReportFalseAndExportOpaqueBlack) {
    Bytes shortPx16 = px16({{0, 0x7C00}});
    // Dropping the last byte leaves 131071 payload bytes, one short of 2 × 65536.
    shortPx16.pop_back();
    // The size field must agree with the shortened payload.
    Bytes data = writer().chunk(tagID("PX16"), Bytes(shortPx16.begin() + 8, shortPx16.end())).take();
    bool parsed = true;
    auto texture = decode(data, &parsed);
    EXPECT_FALSE(parsed);
    ASSERT_NE(texture->getImage(), nullptr);
    // The short chunk leaves every pixel zero, so even pixel 0, which was set to red, reads black
    // with alpha 0.
    EXPECT_EQ(decoded(texture->getImage()->readPixel(0, 0)), (Rgba{0, 0, 0, 0}));
    Support::ScratchFolder out;
    texture->write(out.file("tex").c_str(), {});
    Support::PngPixels png = Support::readPng(out.file("tex.png"));
    ASSERT_TRUE(png.read);
    EXPECT_EQ(png.at(0, 0), (Rgba{0, 0, 0, 255}));

    // 65535 indexes for 65536 pixels: parse returns false and the palette image stays at index 0,
    // so pixel (1, 0) shows entry 0, which is red.
    auto fewIndexes = decode(join({plut({0x7C00, 0x03E0}), pdat(1, PIXELS - 1), lkup()}), &parsed);
    EXPECT_FALSE(parsed);
    ASSERT_NE(fewIndexes->getImage(), nullptr);
    EXPECT_EQ(decoded(fewIndexes->getImage()->readPixel(1, 0)), (Rgba{255, 0, 0, 0}));
}

TEST_P(BMPResourceTest, OtherChunksAreSkippedBySizeAndShortSizesCountAsEmpty) {
    // ABCD is skipped by its size. WXYZ's size of 3 is below the 8-byte header and counts as an
    // empty chunk, so PX16 is read straight after it.
    Bytes data = join(
        {writer().chunk(tagID("ABCD"), Bytes(10, 0xFF)).take(), writer().tag(tagID("WXYZ")).u32(3).take(), px16({{0, 0x7C00}})});
    bool parsed = false;
    auto texture = decode(data, &parsed);
    EXPECT_TRUE(parsed);
    ASSERT_NE(texture->getImage(), nullptr);
    EXPECT_EQ(decoded(texture->getImage()->readPixel(0, 0)), (Rgba{255, 0, 0, 0}));
}

struct MalformedCase {
    const char *name;
    // Builds the payload in the given byte order.
    Bytes (*build)(Buffer::Endian);
};

// Builds one chunk under tag holding size zero bytes, in the given byte order.
Bytes chunkOf(Buffer::Endian endian, const char (&tag)[5], size_t size) {
    return ByteWriter(endian).chunk(tagID(tag), Bytes(size, 0)).take();
}

// Each row is short for its tag or has a size that runs past the data or cuts the header. The
// short ones are CCB with 67 of 68 bytes, LkUp with 1023 of 1024, PLUT with 523 of 524 and PLUT
// with 11 of its 12 header bytes. A known tag with size 4 throws, where the unknown WXYZ with size
// 3 was treated as empty.
const MalformedCase MALFORMED[] = {
    {"ShortCCB", [](Buffer::Endian e) { return chunkOf(e, "CCB ", 67); }},
    {"ShortLkUp", [](Buffer::Endian e) { return chunkOf(e, "LkUp", 1023); }},
    {"ShortPLUT", [](Buffer::Endian e) { return chunkOf(e, "PLUT", 12 + 511); }},
    {"PLUTWithoutWords", [](Buffer::Endian e) { return chunkOf(e, "PLUT", 11); }},
    {"OtherChunkPastTheEnd", [](Buffer::Endian e) { return ByteWriter(e).tag(tagID("ABCD")).u32(100).zeros(8).take(); }},
    {"KnownChunkPastTheEnd", [](Buffer::Endian e) { return ByteWriter(e).tag(tagID("PX16")).u32(100).zeros(8).take(); }},
    {"KnownChunkSizeBelowHeader", [](Buffer::Endian e) { return ByteWriter(e).tag(tagID("LkUp")).u32(4).take(); }},
    {"CutChunkHeader", [](Buffer::Endian e) { return ByteWriter(e).tag(tagID("PX16")).u16(0).take(); }},
};

TEST_P(BMPResourceTest, MalformedPayloadsThrowOutOfBounds) {
    for(const MalformedCase &row : MALFORMED) {
        SCOPED_TRACE(row.name);
        EXPECT_THROW(decode(row.build(GetParam())), Buffer::BufferOutOfBounds);
    }
}

// With no buffer set, parse returns false and leaves no image.
TEST_P(BMPResourceTest, MissingDataReportsFalse) {
    BMPResource texture;
    EXPECT_FALSE(texture.parse(settings()));
    EXPECT_EQ(texture.getImage(), nullptr);
}

TEST_P(BMPResourceTest, EveryTruncationEndsCleanly) {
    // Small chunks at every length; the large pixel chunks at a stride.
    Bytes small = join({ccb(), lkup(), plut({0x7C00}), writer().chunk(tagID("ABCD"), {1, 2}).take()});
    // The untruncated small payload must parse without throwing; only its prefixes may throw
    // BufferOutOfBounds.
    EXPECT_NO_THROW(decode(small));
    for(size_t length = 0; length < small.size(); length++) {
        try {
            decode(Bytes(small.begin(), small.begin() + length));
        } catch(const Buffer::BufferOutOfBounds &) {
        }
    }
    Bytes large = join({plut({0x7C00}), pdat(0), px16({})});
    // A stride of 4099 keeps the loop short while still cutting at varied offsets inside the large
    // PDAT and PX16 chunks.
    for(size_t length = 0; length < large.size(); length += 4099) {
        try {
            decode(Bytes(large.begin(), large.begin() + length));
        } catch(const Buffer::BufferOutOfBounds &) {
        }
    }
}

TEST_P(BMPResourceTest, DryWritesNothing) {
    auto texture = decode(join({plut({0x7C00}), pdat(0)}));
    Support::ScratchFolder out;
    // --dry anywhere among the arguments makes write return 0 and create no files.
    EXPECT_EQ(texture->write(out.file("tex").c_str(), {"--other", "--dry"}), 0);
    EXPECT_TRUE(out.listFiles().empty());
}

TEST_P(BMPResourceTest, DuplicateOutlivesItsSource) {
    auto texture = decode(join({plut({0x7C00}), pdat(0), lkup()}));
    texture->setResourceID(9);
    std::unique_ptr<Resource> copy(texture->duplicate());
    // The source is destroyed first, so the copy's images must be its own.
    texture.reset();
    auto *copied = dynamic_cast<BMPResource *>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->getResourceID(), 9u);
    ASSERT_NE(copied->getImage(), nullptr);
    ASSERT_NE(copied->getPaletteImage(), nullptr);
    ASSERT_NE(copied->getImageFormat(), nullptr);
    EXPECT_EQ(decoded(copied->getImage()->readPixel(0, 0)), (Rgba{255, 0, 0, 0}));
    Support::ScratchFolder out;
    copied->write(out.file("copy").c_str(), {});
    EXPECT_EQ(out.listFiles(), (std::vector<std::string>{"copy.png", "copy_paletted.png"}));
}

TEST_P(BMPResourceTest, ContainerFilesTexturesAndGetVectorSkipsRawOnes) {
    Support::MissionFileBuilder file(GetParam());
    // Resource 2 is an LkUp chunk claiming 100 bytes with none behind it, so parsing it throws and
    // the container keeps it raw.
    file.ctrl()
        .resource(tagID("Cbmp"), 1, join({plut({0x7C00}), pdat(0)}))
        .resource(tagID("Cbmp"), 2, writer().tag(tagID("LkUp")).u32(100).take())
        .resource(tagID("Cbmp"), 3, px16({}))
        .fill();
    Support::ScratchFolder scratch;
    ASSERT_TRUE(file.save(scratch.file("a.mis")));
    Data::Mission::IFF container;
    Support::openQuietly(container, scratch.file("a.mis"));
    // getResources still counts the raw resource, while getVector puts null in its place.
    EXPECT_EQ(container.getResources(tagID("Cbmp")).size(), 3u);
    std::vector<BMPResource *> textures = BMPResource::getVector(container);
    // The texture kept raw leaves a null entry, so positions match the indexes within the tag.
    ASSERT_EQ(textures.size(), 3u);
    ASSERT_NE(textures[0], nullptr);
    EXPECT_EQ(textures[0]->getResourceID(), 1u);
    EXPECT_EQ(textures[1], nullptr);
    ASSERT_NE(textures[2], nullptr);
    EXPECT_EQ(textures[2]->getResourceID(), 3u);
    EXPECT_EQ(textures[2]->getIndexWithinTag(), 2);
    // getFullName builds the name from cbmp_ and the number it is given.
    EXPECT_EQ(textures[2]->getFullName(2), "cbmp_2");
}

INSTANTIATE_TEST_SUITE_P(BothOrders, BMPResourceTest, testing::Values(Buffer::LITTLE, Buffer::BIG), Support::byteOrderName);

// Payloads that leave a texture without its image, or with pixels it could
// not read, say so; whole forms stay silent.
using DamageCase = Support::DamageRow;

// A PLUT with its full 524 bytes, followed by a PDAT with the given number of index bytes.
Bytes palettePair(Buffer::Endian e, size_t indexes) {
    return join({chunkOf(e, "PLUT", 12 + 512), chunkOf(e, "PDAT", indexes)});
}

// Rows are {name, payload builder, parse result, damage phrase, whether export files are
// foreseen}. parse can return true and still note damage, as it does for an empty payload.
const DamageCase DAMAGE_CASES[] = {
    {"DirectColour", [](Buffer::Endian e) { return chunkOf(e, "PX16", 2 * PIXELS); }, true, "", true},
    {"PaletteAndIndexes", [](Buffer::Endian e) { return palettePair(e, PIXELS); }, true, "", true},
    {"OtherChunksAndIndexesWithoutPaletteBesidePixels",
        [](Buffer::Endian e) {
            // The unknown chunk and the PDAT without a PLUT are passed over, and PX16 still gives
            // a whole image.
            return join({chunkOf(e, "ABCD", 3), chunkOf(e, "PDAT", PIXELS), chunkOf(e, "PX16", 2 * PIXELS)});
        },
        true, "", true},
    {"PaletteWithoutIndexesBesidePixels",
        [](Buffer::Endian e) {
            return join({chunkOf(e, "PLUT", 12 + 512), chunkOf(e, "PX16", 2 * PIXELS)});
        },
        true, "", true},
    {"Empty", [](Buffer::Endian) { return Bytes(); }, true, "so no image was decoded", false},
    {"PixelsUnderAnOtherTag", [](Buffer::Endian e) { return chunkOf(e, "XX16", 2 * PIXELS); }, true, "so no image was decoded",
        false},
    {"IndexesWithoutPalette", [](Buffer::Endian e) { return chunkOf(e, "PDAT", PIXELS); }, true, "so no image was decoded",
        false},
    {"PaletteWithoutIndexes", [](Buffer::Endian e) { return chunkOf(e, "PLUT", 12 + 512); }, true, "so no image was decoded",
        false},
    {"PixelsOneByteShort", [](Buffer::Endian e) { return chunkOf(e, "PX16", 2 * PIXELS - 1); }, false,
        "holds 131071 of the 131072 bytes of its pixels, so its colour image was left black", true},
    {"IndexesOneByteShort", [](Buffer::Endian e) { return palettePair(e, PIXELS - 1); }, false,
        "holds 65535 of the 65536 bytes of its indexes, so its palette image was left at index 0", true},
};

class BMPDamageTest : public testing::TestWithParam<std::tuple<DamageCase, Buffer::Endian>> {};

TEST_P(BMPDamageTest, DamageIsNotedAndTheExportForeseen) {
    const DamageCase &row = std::get<0>(GetParam());
    BMPResource texture;
    EXPECT_EQ(Support::parsePayload(texture, row.make(std::get<1>(GetParam())), std::get<1>(GetParam())), row.parsed);
    Support::expectDamage(texture, row.damage);
    // hasExportFiles predicts whether write creates any file, which is checked right after.
    EXPECT_EQ(texture.hasExportFiles(), row.exports);
    Support::ScratchFolder out;
    texture.write(out.file("tex").c_str(), {});
    EXPECT_EQ(!out.listFiles().empty(), row.exports);
}

INSTANTIATE_TEST_SUITE_P(Cases, BMPDamageTest,
    testing::Combine(testing::ValuesIn(DAMAGE_CASES), testing::Values(Buffer::LITTLE, Buffer::BIG)),
    Support::rowAndByteOrderName<DamageCase>);
}
