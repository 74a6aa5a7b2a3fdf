/*
 * Tests the particle resource decoder by building chunked payloads in both byte orders and
 * checking what parse and write produce. PyrPayloads writes each chunk kind (particle list, 8-bit
 * or 4-bit atlas, palettes) with a ByteWriter of its endian, and join strings the chunks into one
 * payload. The fixture's decode copies that payload into a Buffer, hands it to a PYRResource and
 * parses it, with logging off unless a stream is given. Tests then inspect the atlas, particles
 * and palettes, or write PNGs into a scratch folder and read them back. Table-driven suites check
 * that malformed input throws BufferOutOfBounds and that damaged input names what was lost.
 */
#include "data/mission/PYRResource.h"
#include "data/mission/TagID.h"

#include "tests/support/files/PngReadBack.h"
#include "tests/support/mission/ByteOrderTest.h"
#include "tests/support/mission/ByteWriter.h"
#include "tests/support/files/ScratchFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

using Data::Mission::PYRResource;
using Data::Mission::Resource;
using Data::Mission::tagID;
using Support::Bytes;
using Support::ByteWriter;
using Utilities::Buffer;
using Rgba = std::array<int, 4>;

namespace {

// Pixels of the 256 by 512 atlas, 131072. A PIX8 chunk holds one byte per pixel; a PIX4 chunk
// holds half as many bytes, two pixels each.
constexpr size_t ATLAS_PIXELS = 256 * 512;

// One sprite rectangle as written into a PYDT record: position and size in atlas pixels, plus its
// page. The tests read page 1 back as 256 rows further down.
struct Sprite {
    uint8_t x, y, width, height, page;
};

// A particle id and its sprites; pydt stores the sprite count in a single byte.
struct ParticleRecord {
    uint16_t id;
    std::vector<Sprite> sprites;
};

Rgba decoded(const Utilities::PixelFormatColor::GenericColor &color) {
    auto byte = [](float value) { return static_cast<int>(value * 255.0f + 0.5f); };
    return {byte(color.red), byte(color.green), byte(color.blue), byte(color.alpha)};
}

// Concatenates the parts in the given order; order matters because the parse reads later chunks
// after earlier ones.
Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for(const Bytes &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Payload chunks of one byte order.
struct PyrPayloads {
    // Byte order of every tag, size and multi-byte field these builders write.
    Buffer::Endian endian;

    ByteWriter writer() const { return ByteWriter(endian); }

    // Builds a PYDT chunk: a 32-bit record count, then for each particle its id, a one-byte sprite
    // count and a zero pad, then 8 bytes per sprite.
    Bytes pydt(const std::vector<ParticleRecord> &records) const {
        ByteWriter payload = writer();
        payload.u32(static_cast<uint32_t>(records.size()));
        for(const ParticleRecord &record : records) {
            payload.u16(record.id).u8(static_cast<uint8_t>(record.sprites.size())).u8(0);
            // Each sprite is x, y, a filler word 0xEEEE, width, height, page and a pad byte.
            for(const Sprite &sprite : record.sprites)
                payload.u8(sprite.x).u8(sprite.y).u16(0xEEEE).u8(sprite.width).u8(sprite.height).u8(sprite.page).u8(0);
        }
        // Wraps the finished payload in a tagged, sized PYDT chunk, using a second writer so the
        // header is kept apart from the payload bytes.
        return writer().chunk(tagID("PYDT"), payload.take()).take();
    }

    // "PIX8" whose index at (x, y) is (x + y) mod 32.
    Bytes pix8(size_t count = ATLAS_PIXELS) const {
        // A count below ATLAS_PIXELS gives a short atlas chunk, which the tests use as damage.
        Bytes indexes(count);
        for(size_t i = 0; i < count; i++)
            indexes[i] = static_cast<uint8_t>((i % 256 + i / 256) % 32);
        return writer().chunk(tagID("PIX8"), indexes).take();
    }

    Bytes pix4(const Bytes &start, size_t count = ATLAS_PIXELS / 2) const {
        // Builds a PIX4 chunk of count bytes, zero except for the leading bytes taken from start;
        // start must not be longer than count. Each byte packs two pixels, low nibble first, so
        // {0x10} sets pixel 0 to index 0 and pixel 1 to index 1.
        Bytes packed(count, 0);
        std::copy(start.begin(), start.end(), packed.begin());
        return writer().chunk(tagID("PIX4"), packed).take();
    }

    // 8-bit "PYPL" entry: a dropped word, the id, 256 words where entry k is
    // blue k / 31 (k mod 32) with the alpha bit, or first when given.
    void pypl8Entry(ByteWriter &payload, uint16_t id, uint16_t first = 0, bool colours = true) const {
        payload.u16(0xAAAA).u16(id);
        // With colours false only the 4-byte header is written. The tests pair this with ids that
        // match no particle, whose entries the parse reads as a header only.
        if(!colours)
            return;
        for(unsigned k = 0; k < 256; k++)
            payload.u16(k == 0 && first != 0 ? first : static_cast<uint16_t>(0x8000 | (k % 32)));
    }

    // One particle of id 7 whose one sprite lies at (16, 32) of page 1.
    Bytes eightBitSample() const {
        ByteWriter palettes = writer();
        // A palette entry for id 7, so the one particle gets all 256 colours.
        pypl8Entry(palettes, 7);
        // The sprite's y of 32 on page 1 is read back as 288.
        return join({writer().chunk(tagID("PYPL"), palettes.take()).take(), pydt({{7, {{16, 32, 8, 8, 1}}}}), pix8()});
    }

    // 16 opaque colours for one sprite of a 4-bit atlas.
    Bytes fourBitPalettes() const {
        ByteWriter palettes = writer();
        for(unsigned k = 0; k < 16; k++)
            palettes.u16(static_cast<uint16_t>(0x8000 | k));
        return writer().chunk(tagID("PYPL"), palettes.take()).take();
    }

    // A particle of id 7 with one sprite of a 4-bit atlas, and its colours.
    Bytes fourBitSample(size_t atlasBytes = ATLAS_PIXELS / 2) const {
        // The first atlas byte 0x10 gives the 2 by 1 sprite the indexes 0 and 1. An atlasBytes
        // below 65536 makes the atlas short.
        return join({pydt({{7, {{0, 0, 2, 1, 0}}}}), pix4({0x10}, atlasBytes), fourBitPalettes()});
    }
};

// Parameterised over both byte orders and built on PyrPayloads, so every builder writes in the
// order the parse is told to expect.
class PYRResourceTest : public testing::TestWithParam<Buffer::Endian>, public PyrPayloads {
protected:
    PYRResourceTest() : PyrPayloads{GetParam()} {}

    // Parses data as a PYRResource and expects parse to succeed. The Buffer lives only for this
    // call, so the resource must keep its own copy of the bytes. Without a log, output goes at
    // level 0 to a discarded stream; with a log, level sets how much is written to it.
    std::unique_ptr<PYRResource> decode(const Bytes &data, std::ostream *log = nullptr, int level = 1) const {
        auto resource = std::make_unique<PYRResource>();
        Buffer buffer(data.data(), data.size());
        resource->setMemory(nullptr, &buffer);
        Resource::ParseSettings settings;
        settings.endian = GetParam();
        std::ostringstream quiet;
        settings.outputLevel = log != nullptr ? level : 0;
        settings.output = log != nullptr ? log : &quiet;
        EXPECT_TRUE(resource->parse(settings));
        return resource;
    }
};

TEST_P(PYRResourceTest, FourBitAtlasTakesTheLowNibbleFirst) {
    // 0x2F unpacks as pixel 0 = 0xF = 15 and pixel 1 = 2.
    auto resource = decode(pix4({0x2F}));
    const Utilities::ImagePalette2D *atlas = resource->getAtlas();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getWidth(), 256);
    EXPECT_EQ(atlas->getHeight(), 512);
    EXPECT_EQ(atlas->getDirectGridData()[0], 15);
    EXPECT_EQ(atlas->getDirectGridData()[1], 2);
    // A 4-bit atlas carries a 16-entry grey ramp of k / 16. Index 9 is 9 × 255 / 16 = 143.4, which
    // rounds to 143.
    EXPECT_EQ(atlas->getColorPalette()->getLastIndex(), 15);
    EXPECT_EQ(decoded(atlas->getColorPalette()->getIndex(9)), (Rgba{143, 143, 143, 255}));
}

TEST_P(PYRResourceTest, EightBitAtlasHasAGreyRampAndShortPixelsLeaveIndexZero) {
    auto full = decode(pix8());
    ASSERT_NE(full->getAtlas(), nullptr);
    // The index at (4, 3) is (4 + 3) mod 32 = 7.
    EXPECT_EQ(full->getAtlas()->getDirectGridData()[256 * 3 + 4], 7);
    // 255 × 255 / 256 = 254.0, so the ramp never reaches white.
    EXPECT_EQ(decoded(full->getAtlas()->getColorPalette()->getIndex(255)), (Rgba{254, 254, 254, 255}));

    // 1000 bytes fall short of 131072. The atlas still exists, but every index is 0, including
    // those the data did cover.
    auto shortAtlas = decode(pix8(1000));
    ASSERT_NE(shortAtlas->getAtlas(), nullptr);
    const uint8_t *indexes = shortAtlas->getAtlas()->getDirectGridData();
    EXPECT_TRUE(std::all_of(indexes, indexes + ATLAS_PIXELS, [](uint8_t index) { return index == 0; }));
}

TEST_P(PYRResourceTest, SpriteOnPageOneIsCutBelowPageZero) {
    auto resource = decode(eightBitSample());
    ASSERT_EQ(resource->getParticles().size(), 1u);
    const PYRResource::Particle::Texture &sprite = resource->getParticles()[0].sprites.at(0);
    EXPECT_EQ(sprite.x, 16);
    // Page 1 adds 256 rows: 32 + 256 = 288.
    EXPECT_EQ(sprite.y, 288);

    Support::ScratchFolder out;
    // write returns 1 and names the file after the base path and the particle id. A lone sprite
    // gets no frame suffix.
    EXPECT_EQ(resource->write(out.file("p").c_str(), {}), 1);
    EXPECT_EQ(out.listFiles(), (std::vector<std::string>{"p 7.png"}));
    Support::PngPixels png = Support::readPng(out.file("p 7.png"));
    ASSERT_TRUE(png.read);
    ASSERT_EQ(png.width, 8u);
    ASSERT_EQ(png.height, 8u);
    for(unsigned j = 0; j < 8; j++) {
        for(unsigned i = 0; i < 8; i++) {
            // Pixel (i, j) reads atlas index (16 + i + 288 + j) mod 32, and palette entry k maps
            // to blue k / 31. At (0, 0) that is 304 mod 32 = 16, giving blue 132.
            int blue = static_cast<int>((16 + i + 288 + j) % 32 / 31.0f * 255.0f + 0.5f);
            EXPECT_EQ(png.at(i, j), (Rgba{0, 0, blue, 255})) << i << ", " << j;
        }
    }
}

TEST_P(PYRResourceTest, FourBitPalettesGoToEverySpriteWithRedLow) {
    ByteWriter palettes = writer();
    for(int sprite = 0; sprite < 3; sprite++) {
        // Each sprite gets 16 words: 0x801F, then 0x7C00, then fourteen zeros.
        palettes.u16(0x801F).u16(0x7C00);
        palettes.zeros(2 * 14);
    }
    // Three sprites, two of them at the same place, each expected to take its own 16 words in
    // order.
    Bytes data = join({pix4({0x10}), pydt({{7, {{0, 0, 2, 1, 0}, {0, 0, 2, 1, 0}, {4, 0, 2, 1, 0}}}}),
        writer().chunk(tagID("PYPL"), palettes.take()).take()});
    auto resource = decode(data);
    const PYRResource::Particle &particle = resource->getParticles().at(0);
    for(const PYRResource::Particle::Texture &sprite : particle.sprites) {
        EXPECT_EQ(sprite.palette.getLastIndex(), 15);
        // 0x801F has bit 15 set and red in the low five bits, so it is opaque red. 0x7C00 has the
        // high colour bits set and bit 15 clear, so it is blue with alpha 0.
        EXPECT_EQ(decoded(sprite.palette.getIndex(0)), (Rgba{255, 0, 0, 255}));
        EXPECT_EQ(decoded(sprite.palette.getIndex(1)), (Rgba{0, 0, 255, 0}));
    }
    Support::ScratchFolder out;
    EXPECT_EQ(resource->write(out.file("p").c_str(), {}), 1);
    // With several sprites, each file name gains f and the sprite number.
    EXPECT_EQ(out.listFiles(), (std::vector<std::string>{"p 7 f 0.png", "p 7 f 1.png", "p 7 f 2.png"}));
    // Byte 0x10: pixel 0 index 0 (red), pixel 1 index 1 (transparent blue).
    Support::PngPixels png = Support::readPng(out.file("p 7 f 0.png"));
    ASSERT_TRUE(png.read);
    EXPECT_EQ(png.at(0, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(png.at(1, 0), (Rgba{0, 0, 255, 0}));
}

TEST_P(PYRResourceTest, EightBitPalettesFillFirstSpritesAndSkipMismatchedIds) {
    ByteWriter palettes = writer();
    // The entry for id 99 carries no colours. Entries are matched to particles in order, so this
    // one is checked against particle 1, logged as a mismatch, and only its header is consumed.
    pypl8Entry(palettes, 99, 0, false);
    // Colour 0 is 0xFC00, which 8-bit palettes decode as opaque red.
    pypl8Entry(palettes, 2, 0xFC00);
    Bytes data = join({pix8(), pydt({{1, {{0, 0, 4, 4, 0}}}, {2, {{0, 0, 4, 4, 0}, {8, 0, 4, 4, 0}}}}),
        writer().chunk(tagID("PYPL"), palettes.take()).take()});
    std::ostringstream log;
    // Level 2 logs each entry's id and the mismatch.
    auto resource = decode(data, &log, 2);
    EXPECT_EQ(log.str(), "PYPL ID: 99\nPYPL Error: id, 99, != 1\nPYPL ID: 2\n");
    const auto &particles = resource->getParticles();
    ASSERT_EQ(particles.size(), 2u);
    // getLastIndex of 0 marks a sprite left without colours. The 256-colour entry covers only the
    // first sprite of particle 2.
    EXPECT_EQ(particles[0].sprites[0].palette.getLastIndex(), 0);
    EXPECT_EQ(particles[1].sprites[0].palette.getLastIndex(), 255);
    EXPECT_EQ(decoded(particles[1].sprites[0].palette.getIndex(0)), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(particles[1].sprites[1].palette.getLastIndex(), 0);

    // Only the sprite with colours is written.
    Support::ScratchFolder out;
    EXPECT_EQ(resource->write(out.file("p").c_str(), {}), 1);
    EXPECT_EQ(out.listFiles(), (std::vector<std::string>{"p 2 f 0.png"}));
}

TEST_P(PYRResourceTest, UnknownChunkIsReportedAndSkipped) {
    // An unknown ABCD chunk, then a PIX8 header claiming 2 bytes with no body, then a real PIX4.
    Bytes data = join({writer().chunk(tagID("ABCD"), {1, 2, 3}).take(), writer().tag(tagID("PIX8")).u32(2).take(), pix4({0x2F})});
    std::ostringstream log;
    auto resource = decode(data, &log);
    // The unknown tag is logged in hex as the value tagID gives it.
    EXPECT_EQ(log.str(), "PYR Tag Error, 0x41424344\n");
    // The short "PIX8" counted as empty; the "PIX4" after it was read.
    ASSERT_NE(resource->getAtlas(), nullptr);
    EXPECT_EQ(resource->getAtlas()->getDirectGridData()[0], 15);
    std::ostringstream silent;
    // Output level 0 writes nothing, not even the tag error.
    decode(data, &silent, 0);
    EXPECT_EQ(silent.str(), "");
}

TEST_P(PYRResourceTest, DryWritesNothingButStillReportsParticles) {
    auto resource = decode(eightBitSample());
    Support::ScratchFolder out;
    // --dry still counts the one particle and returns 1, but creates no file, the grey atlas
    // included.
    EXPECT_EQ(resource->write(out.file("p").c_str(), {"--PYR_Prime_BlackWhite", "--dry"}), 1);
    EXPECT_TRUE(out.listFiles().empty());
    auto empty = decode(pix8(10));
    // With no particle, write returns 0 even with the grey flag.
    EXPECT_EQ(empty->write(out.file("p").c_str(), {"--PYR_Prime_BlackWhite"}), 0);
}

TEST_P(PYRResourceTest, BlackWhiteWritesTheAtlasInGrey) {
    auto resource = decode(eightBitSample());
    Support::ScratchFolder out;
    resource->write(out.file("p").c_str(), {"--PYR_Prime_BlackWhite"});
    // The grey flag adds p.png, the whole atlas, beside the sprite file.
    EXPECT_EQ(out.listFiles(), (std::vector<std::string>{"p 7.png", "p.png"}));
    Support::PngPixels png = Support::readPng(out.file("p.png"));
    ASSERT_TRUE(png.read);
    EXPECT_EQ(png.width, 256u);
    EXPECT_EQ(png.height, 512u);
    // Index 7 of the 256-step ramp: 7 × 255 / 256 rounded.
    EXPECT_EQ(png.at(4, 3), (Rgba{7, 7, 7, 255}));
    // (0, 0) holds index 0, which is opaque black.
    EXPECT_EQ(png.at(0, 0), (Rgba{0, 0, 0, 255}));
}

TEST_P(PYRResourceTest, SpritesOutsideTheAtlasOrEmptyWriteNoFile) {
    ByteWriter palettes = writer();
    for(uint16_t id : {1, 2, 3})
        pypl8Entry(palettes, id);
    // Sprite 1 spans x 250 to 260, past 256. Sprite 2 has width 0. Sprite 3 spans rows 506 to 516
    // once page 1 is added, past 512.
    Bytes data = join({pix8(), pydt({{1, {{250, 0, 10, 4, 0}}}, {2, {{0, 0, 0, 4, 0}}}, {3, {{0, 250, 4, 10, 1}}}}),
        writer().chunk(tagID("PYPL"), palettes.take()).take()});
    auto resource = decode(data);
    Support::ScratchFolder out;
    // write still returns 1 though no file is made.
    EXPECT_EQ(resource->write(out.file("p").c_str(), {}), 1);
    EXPECT_TRUE(out.listFiles().empty());
}

// A named builder whose payload must make parse throw BufferOutOfBounds in either byte order.
struct MalformedCase {
    const char *name;
    Bytes (*build)(Buffer::Endian);
};

const MalformedCase MALFORMED[] = {
    {"ParticleCountBeyondThePayload",
        [](Buffer::Endian e) {
            // Claims 4294967295 particles but holds only one record header.
            Bytes payload = ByteWriter(e).u32(0xFFFFFFFF).u16(1).u8(0).u8(0).take();
            return ByteWriter(e).chunk(tagID("PYDT"), payload).take();
        }},
    {"AtlasPastTheEnd", [](Buffer::Endian e) { return ByteWriter(e).tag(tagID("PIX8")).u32(1000).zeros(20).take(); }},
    {"PalettePastTheEnd", [](Buffer::Endian e) { return ByteWriter(e).tag(tagID("PYPL")).u32(1000).zeros(20).take(); }},
    {"OtherChunkPastTheEnd", [](Buffer::Endian e) { return ByteWriter(e).tag(tagID("ABCD")).u32(0x7FFFFFFF).take(); }},
    {"CutChunkHeader", [](Buffer::Endian e) { return ByteWriter(e).tag(tagID("PYDT")).u8(1).take(); }},
    {"PaletteTooShortForItsSprites",
        [](Buffer::Endian e) {
            // One particle, id 5, with one 8-byte sprite.
            Bytes particles = ByteWriter(e).u32(1).u16(5).u8(1).u8(0).zeros(8).take();
            // A header, then 510 bytes: 255 colour words, one short of the 256 an 8-bit entry
            // reads.
            Bytes palette = ByteWriter(e).u16(0).u16(5).zeros(510).take();
            return join(
                {ByteWriter(e).chunk(tagID("PYDT"), particles).take(), ByteWriter(e).chunk(tagID("PYPL"), palette).take()});
        }},
};

TEST_P(PYRResourceTest, MalformedPayloadsThrowOutOfBounds) {
    for(const MalformedCase &row : MALFORMED) {
        SCOPED_TRACE(row.name);
        PYRResource resource;
        Bytes data = row.build(GetParam());
        Buffer buffer(data.data(), data.size());
        resource.setMemory(nullptr, &buffer);
        Resource::ParseSettings settings;
        settings.endian = GetParam();
        // Each row must throw out of parse rather than return false.
        EXPECT_THROW(resource.parse(settings), Buffer::BufferOutOfBounds);
    }
    PYRResource empty;
    // A resource with no data returns false and gives the reason in its damage text.
    EXPECT_FALSE(empty.parse(Resource::ParseSettings()));
    EXPECT_EQ(empty.getDamage(), "it has no data, so no particle was decoded");
}

TEST_P(PYRResourceTest, EveryTruncationEndsCleanly) {
    ByteWriter palettes = writer();
    pypl8Entry(palettes, 7);
    // Particle 7 with one sprite, particle 8 with none, a 40-byte atlas, an unknown chunk and one
    // palette entry, so that every chunk kind is cut at some length.
    Bytes data = join({pydt({{7, {{1, 2, 3, 4, 1}}}, {8, {}}}), writer().chunk(tagID("PIX8"), Bytes(40, 3)).take(),
        writer().chunk(tagID("ABCD"), {1}).take(), writer().chunk(tagID("PYPL"), palettes.take()).take()});
    Resource::ParseSettings settings;
    settings.endian = GetParam();
    // Each prefix from 0 to the full size must either parse and write, or throw BufferOutOfBounds.
    // Any other exception or a crash fails the test.
    for(size_t length = 0; length <= data.size(); length++) {
        PYRResource resource;
        Buffer buffer(data.data(), length);
        resource.setMemory(nullptr, &buffer);
        try {
            resource.parse(settings);
            Support::ScratchFolder out;
            resource.write(out.file("p").c_str(), {"--PYR_Prime_BlackWhite"});
        } catch(const Buffer::BufferOutOfBounds &) {
        }
    }
}

TEST_P(PYRResourceTest, DuplicateOutlivesItsSource) {
    auto resource = decode(eightBitSample());
    // The copy must hold its own atlas and particles, because the source is destroyed before they
    // are used.
    std::unique_ptr<Resource> copy(resource->duplicate());
    resource.reset();
    auto *copied = dynamic_cast<PYRResource *>(copy.get());
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(copied->getAtlas(), nullptr);
    EXPECT_EQ(copied->getParticles().size(), 1u);
    Support::ScratchFolder out;
    copied->write(out.file("copy").c_str(), {});
    EXPECT_EQ(out.listFiles(), (std::vector<std::string>{"copy 7.png"}));
}

// Runs every test in little and big endian; byteOrderName gives each run its name.
INSTANTIATE_TEST_SUITE_P(BothOrders, PYRResourceTest, testing::Values(Buffer::LITTLE, Buffer::BIG), Support::byteOrderName);

// One payload per row: damage is noted with what it cost, a form the atlas
// accepts whole stays silent; a write makes a file exactly when a sprite has
// colours and pixels.
struct DamageCase {
    const char *name;
    // Builds the payload in the byte order of the PyrPayloads it is given.
    Bytes (*build)(const PyrPayloads &);
    // A part of the damage text; empty for a payload taken whole.
    const char *damage;
    // Whether hasExportFiles reports files and whether a write makes at least one.
    bool exportFiles;
};

// Lets gtest print a row by its name instead of its bytes.
void PrintTo(const DamageCase &row, std::ostream *out) {
    *out << row.name;
}

// Two particles of one sprite each on an 8-bit atlas, and palettes for the given ids.
Bytes twoParticles(const PyrPayloads &p, std::initializer_list<uint16_t> paletteIDs) {
    ByteWriter palettes = p.writer();
    for(uint16_t id : paletteIDs)
        p.pypl8Entry(palettes, id, 0, id != 99);
    return join({p.pydt({{1, {{0, 0, 4, 4, 0}}}, {2, {{8, 0, 4, 4, 0}}}}), p.pix8(),
        p.writer().chunk(tagID("PYPL"), palettes.take()).take()});
}

// One particle, id 2, with the given sprite and atlas, plus a full 256-colour entry for it.
Bytes oneSprite(const PyrPayloads &p, const Sprite &sprite, const Bytes &atlas) {
    ByteWriter palettes = p.writer();
    p.pypl8Entry(palettes, 2);
    return join({p.pydt({{2, {sprite}}}), atlas, p.writer().chunk(tagID("PYPL"), palettes.take()).take()});
}

const DamageCase DAMAGE_CASES[] = {
    {"NoParticles",
        [](const PyrPayloads &p) {
            return join({p.pix4({0x10}), p.fourBitPalettes()});
        },
        "its PYDT chunk is missing, so no particle was decoded", false},
    {"ParticleTagOverwritten",
        [](const PyrPayloads &p) {
            Bytes sample = p.fourBitSample();
            // Overwrites the PYDT tag in the first 4 bytes, so the particle chunk reads as
            // unknown.
            std::fill_n(sample.begin(), 4, 0xFF);
            return sample;
        },
        "its PYDT chunk is missing", false},
    {"NoAtlas",
        [](const PyrPayloads &p) {
            ByteWriter palettes = p.writer();
            p.pypl8Entry(palettes, 2);
            return join({p.pydt({{2, {{0, 0, 4, 4, 0}}}}), p.writer().chunk(tagID("PYPL"), palettes.take()).take()});
        },
        "its PIX4 or PIX8 chunk is missing, so no sprite was decoded", false},
    // The sprite is still cut from an atlas of index 0.
    {"EightBitAtlasCutShort",
        [](const PyrPayloads &p) {
            return oneSprite(p, {0, 0, 4, 4, 0}, p.pix8(1000));
        },
        "its PIX8 chunk holds 1000 of the 131072 bytes of the atlas, so the atlas was not decoded", true},
    {"FourBitAtlasCutShort", [](const PyrPayloads &p) { return p.fourBitSample(10); },
        "its PIX4 chunk holds 10 of the 65536 bytes of the atlas", true},
    {"NoPalettes",
        [](const PyrPayloads &p) {
            return join({p.pydt({{2, {{0, 0, 4, 4, 0}}}}), p.pix8()});
        },
        "its PYPL chunk is missing, so no sprite got its colours", false},
    {"PaletteOfAnotherParticle",
        [](const PyrPayloads &p) {
            return twoParticles(p, {99, 2});
        },
        "its palette entry 0 names particle 99, not 1, so that particle's sprite got no colours", true},
    // The palettes cover the particles of the last "PYDT" chunk only.
    {"PalettesForFewerParticles",
        [](const PyrPayloads &p) {
            Bytes sample = p.fourBitSample();
            // Two PYDT chunks: particle 3 first, then the sample's particle 7 with its 4-bit atlas
            // and 16 colours.
            return join({p.pydt({{3, {{4, 0, 2, 1, 0}}}}), sample});
        },
        "1 of its sprites get no colours from its PYPL chunk, so they were not decoded", true},
    {"SpriteOutsideTheAtlas",
        [](const PyrPayloads &p) {
            // x 250 plus width 10 passes the atlas's 256 columns.
            return oneSprite(p, {250, 0, 10, 4, 0}, p.pix8());
        },
        "sprite 0 of particle 2 lies outside the atlas, so it was not decoded", false},

    {"EightBitSample", [](const PyrPayloads &p) { return p.eightBitSample(); }, "", true},
    {"FourBitSample", [](const PyrPayloads &p) { return p.fourBitSample(); }, "", true},
    // The 256-colour palettes colour a particle's first sprite only.
    {"SecondSpriteWithoutColours",
        [](const PyrPayloads &p) {
            ByteWriter palettes = p.writer();
            p.pypl8Entry(palettes, 2);
            return join({p.pydt({{2, {{0, 0, 4, 4, 0}, {8, 0, 4, 4, 0}}}}), p.pix8(),
                p.writer().chunk(tagID("PYPL"), palettes.take()).take()});
        },
        "", true},
    {"UnknownChunk",
        [](const PyrPayloads &p) {
            return join({p.writer().chunk(tagID("ABCD"), {1, 2, 3}).take(), p.eightBitSample()});
        },
        "", true},
    {"LaterAtlasReplacesShortOne",
        [](const PyrPayloads &p) {
            // A PIX8 header claiming 2 bytes with no body, placed before the complete sample.
            return join({p.writer().tag(tagID("PIX8")).u32(2).take(), p.eightBitSample()});
        },
        "", true},
    {"NoParticlesListed",
        [](const PyrPayloads &p) {
            // A PYDT with a zero count parses without damage but leaves nothing to export.
            return join({p.pydt({}), p.pix8()});
        },
        "", false},
    {"ParticleWithoutSprites",
        [](const PyrPayloads &p) {
            return join({p.pydt({{5, {}}}), p.pix8()});
        },
        "", false},
    {"EmptySprite",
        [](const PyrPayloads &p) {
            return oneSprite(p, {0, 0, 0, 4, 0}, p.pix8());
        },
        "", false},
};

// Each damage row runs in both byte orders.
class PYRDamageTest : public testing::TestWithParam<std::tuple<DamageCase, Buffer::Endian>> {};

// The particles parse in every row, damaged or not.
TEST_P(PYRDamageTest, NamesWhatItDidNotDecode) {
    const DamageCase &row = std::get<0>(GetParam());
    const Bytes data = row.build(PyrPayloads{std::get<1>(GetParam())});
    PYRResource resource;
    Buffer buffer(data.data(), data.size());
    resource.setMemory(nullptr, &buffer);
    EXPECT_TRUE(resource.parse(Support::settingsFor(std::get<1>(GetParam()))));
    // Checks that the row's text is part of the damage text, or that there is no damage when the
    // row's text is empty.
    Support::expectDamage(resource, row.damage);
    EXPECT_EQ(resource.hasExportFiles(), row.exportFiles);
    Support::ScratchFolder out;
    resource.write(out.file("p").c_str(), {});
    // Whether writing made any file must agree with hasExportFiles.
    EXPECT_EQ(!out.listFiles().empty(), row.exportFiles);
}

INSTANTIATE_TEST_SUITE_P(Cases, PYRDamageTest,
    testing::Combine(testing::ValuesIn(DAMAGE_CASES), testing::Values(Buffer::LITTLE, Buffer::BIG)),
    Support::rowAndByteOrderName<DamageCase>);

}
