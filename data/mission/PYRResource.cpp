#include "PYRResource.h"

#include "IFF.h"
#include "TagID.h"

#include "utilities/ImageFormat/ImageFile.h"
#include "utilities/PixelFormatColor_R5G5B5A1.h"
#include "utilities/PixelFormatColor_W8.h"

#include <algorithm>
#include <string>

namespace Data::Mission {

namespace {

using Utilities::Buffer;
using GenericColor = Utilities::PixelFormatColor::GenericColor;

constexpr uint32_t PYDT_TAG = tagID("PYDT");
constexpr uint32_t PIX8_TAG = tagID("PIX8");
constexpr uint32_t PIX4_TAG = tagID("PIX4");
constexpr uint32_t PYPL_TAG = tagID("PYPL");

constexpr unsigned short ATLAS_WIDTH = 256;
constexpr unsigned short ATLAS_HEIGHT = 512;
constexpr uint16_t PAGE_HEIGHT = 256;
constexpr unsigned short SMALL_PALETTE = 16;
constexpr unsigned short LARGE_PALETTE = 256;

const Utilities::PixelFormatColor_R5G5B5A1 COLOR_FORMAT;

// The atlas's own palette: a grey ramp, entry i of n being the grey i / n.
Utilities::ColorPalette greyRamp(unsigned short entries) {
    Utilities::ColorPalette ramp{Utilities::PixelFormatColor_W8()};
    ramp.setAmount(entries);
    for(unsigned short i = 0; i < entries; i++) {
        float grey = static_cast<float>(i) / entries;
        ramp.setIndex(i, {grey, grey, grey, 1.0f});
    }
    return ramp;
}

float channel(uint16_t word, unsigned shift) {
    return Utilities::PixelFormatColor::decodeLinear((word >> shift) & 31, 31);
}

std::string atlasShortfall(const char *chunk, size_t length, size_t needed) {
    return "its " + std::string(chunk) + " chunk holds " + std::to_string(length) + " of the " + std::to_string(needed) +
        " bytes of the atlas, so the atlas was not decoded";
}

bool hasSprites(const std::vector<PYRResource::Particle> &particles) {
    return std::any_of(particles.begin(), particles.end(), [](const PYRResource::Particle &p) { return !p.sprites.empty(); });
}

// The sprites that should have colours and have none: in the 16-colour form
// every sprite takes colours, in the 256-colour form only a particle's first.
size_t spritesWithoutColours(const std::vector<PYRResource::Particle> &particles, bool fourBit) {
    size_t count = 0;
    for(const PYRResource::Particle &particle : particles) {
        const size_t coloured = fourBit ? particle.sprites.size() : std::min<size_t>(particle.sprites.size(), 1);
        for(size_t s = 0; s < coloured; s++)
            count += particle.sprites[s].palette.getLastIndex() == 0 ? 1 : 0;
    }
    return count;
}

bool insideAtlas(const PYRResource::Particle::Texture &sprite) {
    return static_cast<uint32_t>(sprite.x) + sprite.width <= ATLAS_WIDTH &&
        static_cast<uint32_t>(sprite.y) + sprite.height <= ATLAS_HEIGHT;
}

std::string placeDamage(const std::vector<PYRResource::Particle> &particles) {
    for(const PYRResource::Particle &particle : particles) {
        for(size_t s = 0; s < particle.sprites.size(); s++) {
            if(!insideAtlas(particle.sprites[s]))
                return "sprite " + std::to_string(s) + " of particle " + std::to_string(particle.id) +
                    " lies outside the atlas, so it was not decoded";
        }
    }
    return "";
}

}

const std::string PYRResource::FILE_EXTENSION = "pyr";

struct PYRResource::ChunkScan {
    // Where the "PYPL" payload starts in the data, and its length.
    size_t paletteStart = 0;
    size_t paletteLength = 0;
    // The particle count of the last "PYDT" chunk.
    uint32_t particleCount = 0;
    // Set by "PIX4": the palettes then hold 16 colours per sprite.
    bool fourBit = false;
    bool particlesFound = false;
    // What the last atlas chunk or the palettes lacked; empty when whole.
    std::string atlasDamage;
    std::string paletteDamage;
};

PYRResource::Particle::Texture::Texture() : x(0), y(0), width(0), height(0), palette(COLOR_FORMAT) {}

PYRResource::PYRResource() {}

PYRResource::PYRResource(const PYRResource &other) : Resource(other), particles(other.particles) {
    if(other.atlas != nullptr)
        atlas = std::make_unique<Utilities::ImagePalette2D>(*other.atlas);
}

PYRResource::~PYRResource() {}

std::string PYRResource::getFileExtension() const {
    return FILE_EXTENSION;
}

uint32_t PYRResource::getResourceTagID() const {
    return tagID("Cpyr");
}

// Payload chunks: tag (4), size counting these 8 bytes (4), payload; a size
// below 8 counts as an empty chunk. "PYPL" is decoded last, once the
// particles and the atlas form are known.
bool PYRResource::parse(const ParseSettings &settings) {
    if(getData() == nullptr) {
        noteDamage("it has no data, so no particle was decoded");
        return false;
    }
    Buffer::Reader reader = getData()->getReader();
    ChunkScan scan;
    while(!reader.ended())
        parseChunk(reader, settings, scan);
    if(scan.paletteLength != 0 && scan.particleCount != 0)
        parsePYPL(Buffer::Reader(getData()->dat() + scan.paletteStart, scan.paletteLength), settings, scan);
    noteScanDamage(scan);
    return true;
}

void PYRResource::parseChunk(Buffer::Reader &reader, const ParseSettings &settings, ChunkScan &scan) {
    constexpr Buffer::Reader::ShortChunk EMPTY_WHEN_SHORT = Buffer::Reader::ShortChunk::EMPTY;
    const Buffer::Reader::ChunkHeader chunk = reader.readChunkHeader(settings.endian);
    switch(chunk.tag) {
    case PYDT_TAG:
        parsePYDT(reader.readChunkPayload(chunk, EMPTY_WHEN_SHORT), settings, scan);
        break;
    case PIX8_TAG:
        scan.atlasDamage = parsePIX8(reader.readChunkPayload(chunk, EMPTY_WHEN_SHORT))
            ? ""
            : atlasShortfall("PIX8", chunk.payloadLength(), atlas->getDirectGridSize());
        break;
    case PIX4_TAG:
        scan.atlasDamage = parsePIX4(reader.readChunkPayload(chunk, EMPTY_WHEN_SHORT))
            ? ""
            : atlasShortfall("PIX4", chunk.payloadLength(), atlas->getDirectGridSize() / 2);
        scan.fourBit = true;
        break;
    case PYPL_TAG:
        scan.paletteStart = reader.getPosition();
        scan.paletteLength = chunk.payloadLength();
        reader.skipChunkPayload(chunk);
        break;
    default:
        if(settings.outputLevel >= 1)
            *settings.output << "PYR Tag Error, 0x" << std::hex << chunk.tag << std::dec << "\n";
        reader.skipChunkPayload(chunk);
    }
}

// Named in the order their loss shows: the particles, the atlas, the
// sprites' colours, their places.
void PYRResource::noteScanDamage(const ChunkScan &scan) {
    if(!scan.particlesFound)
        noteDamage("its PYDT chunk is missing, so no particle was decoded");
    if(!scan.atlasDamage.empty())
        noteDamage(scan.atlasDamage);
    if(!hasSprites(particles))
        return;
    if(atlas == nullptr)
        noteDamage("its PIX4 or PIX8 chunk is missing, so no sprite was decoded");
    if(scan.paletteLength == 0)
        noteDamage("its PYPL chunk is missing, so no sprite got its colours");
    if(!scan.paletteDamage.empty())
        noteDamage(scan.paletteDamage);
    if(const size_t uncoloured = spritesWithoutColours(particles, scan.fourBit))
        noteDamage(std::to_string(uncoloured) + " of its sprites get no colours from its PYPL chunk, so they were not decoded");
    const std::string place = atlas != nullptr ? placeDamage(particles) : "";
    if(!place.empty())
        noteDamage(place);
}

// "PYDT": the particles.
//   0  4  particle count
// then per particle:
//   0  2  id
//   2  1  sprite count n
//   3  1  unknownAt3
//   4  8n sprite records: x (1), y (1), unknownAt2 (2), width (1),
//         height (1), page (1; page 1 lies 256 rows down), unknownAt7 (1)
void PYRResource::parsePYDT(Buffer::Reader payload, const ParseSettings &settings, ChunkScan &scan) {
    uint32_t count = payload.readU32(settings.endian);
    scan.particleCount = count;
    scan.particlesFound = true;
    // Every particle takes at least 4 bytes, so the payload ends the loop
    // long before a false count could.
    for(uint32_t i = 0; i < count; i++) {
        Particle particle;
        particle.id = payload.readU16(settings.endian);
        particle.spriteCount = payload.readU8();
        particle.unknownAt3 = payload.readU8();
        for(unsigned s = 0; s < particle.spriteCount; s++) {
            Particle::Texture sprite;
            sprite.x = payload.readU8();
            sprite.y = payload.readU8();
            payload.readU16(settings.endian);
            sprite.width = payload.readU8();
            sprite.height = payload.readU8();
            if(payload.readU8() == 1)
                sprite.y += PAGE_HEIGHT;
            payload.readU8();
            particle.sprites.push_back(std::move(sprite));
        }
        particles.push_back(std::move(particle));
    }
}

// "PIX8": one index byte per atlas pixel, row 0 first. Too few bytes leave
// every index 0.
bool PYRResource::parsePIX8(Buffer::Reader payload) {
    atlas = std::make_unique<Utilities::ImagePalette2D>(ATLAS_WIDTH, ATLAS_HEIGHT, greyRamp(LARGE_PALETTE));
    return atlas->fromReader(payload);
}

// "PIX4": two 4-bit indexes per byte, the first pixel in the low nibble.
// Too few bytes leave every index 0.
bool PYRResource::parsePIX4(Buffer::Reader payload) {
    atlas = std::make_unique<Utilities::ImagePalette2D>(ATLAS_WIDTH, ATLAS_HEIGHT, greyRamp(SMALL_PALETTE));
    size_t pixels = atlas->getDirectGridSize();
    if(payload.totalSize() < pixels / 2)
        return false;
    // Nibbles never exceed the 16-entry ramp's last index.
    uint8_t *indexes = atlas->getDirectGridData();
    for(size_t i = 0; i < pixels; i += 2) {
        uint8_t pair = payload.readU8();
        indexes[i] = pair & 15;
        indexes[i + 1] = pair >> 4;
    }
    return true;
}

void PYRResource::parsePYPL(Buffer::Reader payload, const ParseSettings &settings, ChunkScan &scan) {
    if(scan.fourBit)
        parsePYPL4(payload, settings, scan.particleCount);
    else
        parsePYPL8(payload, settings, scan);
}

// "PYPL" of a 4-bit atlas: 16 words per sprite, particles and sprites in
// order. These words hold red in bits 0-4, green 5-9, blue 10-14, alpha 15.
void PYRResource::parsePYPL4(Buffer::Reader &payload, const ParseSettings &settings, uint32_t particleCount) {
    size_t count = std::min<size_t>(particleCount, particles.size());
    for(size_t i = 0; i < count; i++) {
        for(Particle::Texture &sprite : particles[i].sprites) {
            sprite.palette.setAmount(SMALL_PALETTE);
            for(unsigned short entry = 0; entry < SMALL_PALETTE; entry++) {
                uint16_t word = payload.readU16(settings.endian);
                sprite.palette.setIndex(
                    entry, {channel(word, 0), channel(word, 5), channel(word, 10), (word & 0x8000) != 0 ? 1.0f : 0.0f});
            }
        }
    }
}

// "PYPL" of an 8-bit atlas, per particle:
//   0  2    unknownAt0
//   2  2    particle id; on a mismatch nothing more is read for the particle
//   4  512  256 5-5-5-1 words for the particle's first sprite
void PYRResource::parsePYPL8(Buffer::Reader &payload, const ParseSettings &settings, ChunkScan &scan) {
    size_t count = std::min<size_t>(scan.particleCount, particles.size());
    for(size_t i = 0; i < count; i++) {
        Particle &particle = particles[i];
        payload.readU16(settings.endian);
        uint16_t id = payload.readU16(settings.endian);
        if(settings.outputLevel >= 2)
            *settings.output << "PYPL ID: " << id << "\n";
        if(id != particle.id) {
            if(settings.outputLevel >= 1)
                *settings.output << "PYPL Error: id, " << id << ", != " << particle.id << "\n";
            if(!particle.sprites.empty() && scan.paletteDamage.empty())
                scan.paletteDamage = "its palette entry " + std::to_string(i) + " names particle " + std::to_string(id) +
                    ", not " + std::to_string(particle.id) + ", so that particle's sprite got no colours";
            continue;
        }
        if(particle.sprites.empty())
            continue;
        Utilities::ColorPalette &palette = particle.sprites.front().palette;
        palette.setAmount(LARGE_PALETTE);
        for(unsigned short entry = 0; entry < LARGE_PALETTE; entry++)
            palette.setIndex(entry, COLOR_FORMAT.readPixel(payload, settings.endian));
    }
}

Resource *PYRResource::duplicate() const {
    return new PYRResource(*this);
}

int PYRResource::write(const char *path, const std::vector<std::string> &arguments) const {
    bool dry = hasSwitch(arguments, DRY_SWITCH);
    for(const Particle &particle : particles) {
        for(size_t j = 0; j < particle.sprites.size(); j++) {
            std::string name = std::string(path) + " " + std::to_string(particle.id);
            if(particle.spriteCount != 1)
                name += " f " + std::to_string(j);
            writeSprite(name, particle.sprites[j], dry);
        }
    }
    if(atlas != nullptr && hasSwitch(arguments, BLACK_WHITE_SWITCH) && !dry)
        Utilities::ImageFormat::ImageFile(*atlas).write(path);
    return particles.empty() ? 0 : 1;
}

std::vector<std::string> PYRResource::getExportSwitches() const {
    return {DRY_SWITCH, BLACK_WHITE_SWITCH};
}

bool PYRResource::hasExportFiles() const {
    for(const Particle &particle : particles) {
        if(std::any_of(particle.sprites.begin(), particle.sprites.end(),
               [this](const Particle::Texture &sprite) { return spriteWritten(sprite); }))
            return true;
    }
    return false;
}

// A sprite is written when it has colours (a palette is empty until "PYPL"
// gives it 16 or 256, so a last index of 0 means none) and a rectangle of
// pixels inside the atlas: an empty rectangle gives no file.
bool PYRResource::spriteWritten(const Particle::Texture &sprite) const {
    return atlas != nullptr && sprite.palette.getLastIndex() != 0 && sprite.width != 0 && sprite.height != 0 &&
        insideAtlas(sprite);
}

void PYRResource::writeSprite(const std::string &name, const Particle::Texture &sprite, bool dry) const {
    if(dry || !spriteWritten(sprite))
        return;
    Utilities::ImagePalette2D image(sprite.width, sprite.height, sprite.palette);
    if(!atlas->subImage(sprite.x, sprite.y, sprite.width, sprite.height, image))
        return;
    Utilities::ImageFormat::ImageFile(image).write(name);
}

std::vector<PYRResource *> PYRResource::getVector(IFF &container) {
    std::vector<PYRResource *> list;
    for(Resource *resource : container.getResources(tagID("Cpyr"))) {
        list.push_back(dynamic_cast<PYRResource *>(resource));
    }
    return list;
}

}
