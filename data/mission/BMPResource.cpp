#include "BMPResource.h"

#include "IFF.h"
#include "TagID.h"

#include "utilities/ColorPalette.h"
#include "utilities/ImageFormat/Chooser.h"
#include "utilities/ImageFormat/ImageFile.h"
#include "utilities/PixelFormatColor_R5G5B5A1.h"
#include "utilities/PixelFormatColor_R8G8B8A8.h"

#include <array>
#include <cassert>
#include <cstring>
#include <memory>
#include <vector>

namespace Data::Mission {

namespace {

using Utilities::Buffer;
using GenericColor = Utilities::PixelFormatColor::GenericColor;

constexpr uint32_t CCB_TAG = tagID("CCB ");
constexpr uint32_t LKUP_TAG = tagID("LkUp");
constexpr uint32_t PDAT_TAG = tagID("PDAT");
constexpr uint32_t PLUT_TAG = tagID("PLUT");
constexpr uint32_t PX16_TAG = tagID("PX16");

constexpr unsigned short TEXTURE_SIDE = 256;
constexpr unsigned short PALETTE_ENTRIES = 256;
// "PLUT": a header of this many bytes comes before the colour words.
constexpr size_t PLUT_HEADER_SIZE = 12;

// Every texture colour is held in this format.
const Utilities::PixelFormatColor_R5G5B5A1 COLOR_FORMAT;

// The exported alpha: a clear 5-5-5-1 alpha bit means an opaque pixel, a set
// one a translucent pixel of 0.75.
GenericColor exportColor(GenericColor color) {
    color.alpha = color.alpha < 0.75f ? 1.0f : 0.75f;
    return color;
}

float channel(uint16_t word, unsigned shift) {
    return Utilities::PixelFormatColor::decodeLinear((word >> shift) & 31, 31);
}

// A palette word: red in bits 10-14 normally, in bits 0-4 in the swapped
// layout; green always in 5-9 and alpha in bit 15.
GenericColor paletteColor(uint16_t word, bool redLow) {
    float red = channel(word, redLow ? 0 : 10);
    float blue = channel(word, redLow ? 10 : 0);
    return {red, channel(word, 5), blue, (word & 0x8000) != 0 ? 1.0f : 0.0f};
}

// The palette image's colours as a COLOR_FORMAT image, as toColorImage()
// gives it, but with each palette entry encoded once instead of per pixel.
std::unique_ptr<Utilities::Image2D> colorImageOf(const Utilities::ImagePalette2D &indexed) {
    const Utilities::ColorPalette &palette = *indexed.getColorPalette();
    std::array<std::array<uint8_t, 2>, PALETTE_ENTRIES> words{};
    for(unsigned short i = 0; i <= palette.getLastIndex(); i++) {
        Buffer::Writer writer(words[i].data(), words[i].size());
        COLOR_FORMAT.writePixel(writer, Buffer::NO_SWAP, palette.getIndex(i));
    }
    auto colors = std::make_unique<Utilities::Image2D>(indexed.getWidth(), indexed.getHeight(), COLOR_FORMAT, Buffer::NO_SWAP);
    // The count is read once: byte stores could alias the images' own fields.
    const uint8_t *indexes = indexed.getDirectGridData();
    uint8_t *pixels = colors->getDirectGridData();
    const size_t count = indexed.getDirectGridSize();
    for(size_t i = 0; i < count; i++)
        std::memcpy(pixels + 2 * i, words[indexes[i]].data(), 2);
    return colors;
}

// One colour word of the colour image as exported: converted to R8G8B8A8,
// then given the export alpha, as a whole-image conversion would.
std::array<uint8_t, 4> exportPixel(const Utilities::Image2D &image, const uint8_t *word) {
    const Utilities::PixelFormatColor_R8G8B8A8 exportFormat;
    std::array<uint8_t, 4> bytes{};
    Buffer::Reader source(word, COLOR_FORMAT.byteSize());
    Buffer::Writer converted(bytes.data(), bytes.size());
    exportFormat.writePixel(converted, image.getEndian(), image.getPixelFormat()->readPixel(source, image.getEndian()));
    Buffer::Reader back(bytes.data(), bytes.size());
    const GenericColor color = exportColor(exportFormat.readPixel(back, image.getEndian()));
    Buffer::Writer exported(bytes.data(), bytes.size());
    exportFormat.writePixel(exported, image.getEndian(), color);
    return bytes;
}

// The colour image in R8G8B8A8 with the export alpha. A texture holds few
// distinct colour words, so each is converted once and then copied.
Utilities::Image2D exportImageOf(const Utilities::Image2D &image) {
    constexpr size_t WORDS = 1u << 16;
    // Every colour image of a texture is held in COLOR_FORMAT.
    assert(image.getPixelFormat()->byteSize() == COLOR_FORMAT.byteSize());
    Utilities::Image2D colors(image.getWidth(), image.getHeight(), Utilities::PixelFormatColor_R8G8B8A8(), image.getEndian());
    // Only the entries of words that occur are filled, so the table is left
    // uninitialised; known tells which are filled.
    const std::unique_ptr<std::array<uint8_t, 4>[]> converted(new std::array<uint8_t, 4>[WORDS]);
    std::vector<uint8_t> known(WORDS, 0);
    const uint8_t *words = image.getDirectGridData();
    uint8_t *pixels = colors.getDirectGridData();
    const size_t wordSize = COLOR_FORMAT.byteSize();
    const size_t count = image.getDirectGridSize() / wordSize;
    for(size_t i = 0; i < count; i++) {
        const uint8_t *word = words + wordSize * i;
        const uint16_t key = static_cast<uint16_t>(word[0] | word[1] << 8);
        if(!known[key]) {
            converted[key] = exportPixel(image, word);
            known[key] = 1;
        }
        std::memcpy(pixels + 4 * i, converted[key].data(), 4);
    }
    return colors;
}

}

const std::string BMPResource::FILE_EXTENSION = "cbmp";

struct BMPResource::PaletteChunks {
    Buffer::Reader plut{nullptr, 0};
    Buffer::Reader pdat{nullptr, 0};
};

BMPResource::BMPResource() : lookUpTable{}, pdatLast(false) {}

BMPResource::BMPResource(const BMPResource &other) : Resource(other), lookUpTable(other.lookUpTable), pdatLast(false) {
    if(other.image != nullptr)
        image = std::make_unique<Utilities::Image2D>(*other.image, *other.image->getPixelFormat());
    if(other.paletteImage != nullptr)
        paletteImage = std::make_unique<Utilities::ImagePalette2D>(*other.paletteImage);
    if(other.imageFormat != nullptr)
        imageFormat.reset(other.imageFormat->duplicate());
}

BMPResource::~BMPResource() {}

std::string BMPResource::getFileExtension() const {
    return FILE_EXTENSION;
}

uint32_t BMPResource::getResourceTagID() const {
    return tagID("Cbmp");
}

bool BMPResource::parse(const ParseSettings &settings) {
    if(getData() == nullptr)
        return false;
    Buffer::Reader reader = getData()->getReader();
    PaletteChunks found;
    bool failed = false;
    parseChunks(reader, settings, found, failed);
    if(found.plut.totalSize() != 0)
        parsePLUT(found.plut, settings);
    if(found.pdat.totalSize() != 0 && paletteImage != nullptr) {
        if(!parsePDAT(found.pdat))
            failed = true;
    }
    // A texture is its image: without one there is nothing to draw or export.
    if(image == nullptr)
        noteDamage("it has neither PX16 pixels nor PLUT and PDAT chunks, so no image was decoded");
    chooseImageFormat();
    return !failed;
}

// Payload chunks: tag (4), size counting these 8 bytes (4), payload. Known
// chunks must lie wholly inside the payload; others are skipped by their size.
void BMPResource::parseChunks(Buffer::Reader &reader, const ParseSettings &settings, PaletteChunks &found, bool &failed) {
    while(!reader.ended()) {
        const Buffer::Reader::ChunkHeader chunk = reader.readChunkHeader(settings.endian);
        const uint32_t tag = chunk.tag;
        bool known = tag == CCB_TAG || tag == LKUP_TAG || tag == PDAT_TAG || tag == PLUT_TAG || tag == PX16_TAG;
        if(!known) {
            // A size below 8 counts as an empty chunk.
            reader.skipChunkPayload(chunk);
            continue;
        }
        // A known chunk whose size is below 8 does not fit.
        Buffer::Reader payload = reader.readChunkPayload(chunk, Buffer::Reader::ShortChunk::REFUSED);
        switch(tag) {
        case CCB_TAG:
            parseCCB(payload, settings);
            break;
        case LKUP_TAG:
            parseLkUp(payload);
            break;
        case PDAT_TAG:
            found.pdat = payload;
            pdatLast = true;
            break;
        case PLUT_TAG:
            found.plut = payload;
            break;
        case PX16_TAG:
            failed = !parsePX16(payload, settings) || failed;
            break;
        }
    }
}

// "CCB ": a header whose fields the textures do not need; it must hold at least 68 bytes.
//   42  1  unknownAt42
//   52  4  unknownAt52
//   56  4  unknownAt56 (four bytes)
//   60  4  unknownAt60
//   64  4  unknownAt64
void BMPResource::parseCCB(Buffer::Reader payload, const ParseSettings &settings) {
    payload.setPosition(42);
    payload.readU8();
    payload.setPosition(52);
    payload.readU32(settings.endian);
    for(int i = 0; i < 4; i++)
        payload.readU8();
    payload.readU32(settings.endian);
    payload.readU32(settings.endian);
}

// "LkUp": a lookup table of 1024 bytes (later bytes ignored), kept as found.
void BMPResource::parseLkUp(Buffer::Reader payload) {
    Buffer::Reader table = payload.getReader(lookUpTable.size());
    for(uint8_t &entry : lookUpTable)
        entry = table.readU8();
    pdatLast = false;
}

// "PX16": 256 × 256 16-bit 5-5-5-1 words, row by row from the top. Too few
// bytes leave the image all zero and report false.
bool BMPResource::parsePX16(Buffer::Reader payload, const ParseSettings &settings) {
    image = std::make_unique<Utilities::Image2D>(TEXTURE_SIDE, TEXTURE_SIDE, COLOR_FORMAT, Buffer::NO_SWAP);
    if(image->fromReader(payload, settings.endian))
        return true;
    noteDamage("its PX16 chunk holds " + std::to_string(payload.totalSize()) + " of the " +
        std::to_string(image->getDirectGridSize()) + " bytes of its pixels, so its colour image was left black");
    return false;
}

// "PLUT": the palette.
//   0   12   header, not read
//   12  512  256 colour words
void BMPResource::parsePLUT(Buffer::Reader payload, const ParseSettings &settings) {
    payload.setPosition(PLUT_HEADER_SIZE);
    Utilities::ColorPalette palette(COLOR_FORMAT);
    palette.setAmount(PALETTE_ENTRIES);
    Buffer::Endian order = pdatLast ? Buffer::LITTLE : settings.endian;
    for(unsigned short i = 0; i < PALETTE_ENTRIES; i++)
        palette.setIndex(i, paletteColor(payload.readU16(order), pdatLast));
    paletteImage = std::make_unique<Utilities::ImagePalette2D>(TEXTURE_SIDE, TEXTURE_SIDE, palette);
}

// "PDAT": 256 × 256 palette indexes, one byte per pixel, row by row from the
// top. Without "PX16" they also give the colour image.
bool BMPResource::parsePDAT(Buffer::Reader payload) {
    bool filled = paletteImage->fromReader(payload);
    if(!filled)
        noteDamage("its PDAT chunk holds " + std::to_string(payload.totalSize()) + " of the " +
            std::to_string(paletteImage->getDirectGridSize()) +
            " bytes of its indexes, so its palette image was left at index 0");
    if(image == nullptr)
        image = colorImageOf(*paletteImage);
    return filled;
}

void BMPResource::chooseImageFormat() {
    if(image == nullptr)
        return;
    Utilities::ImageFormat::Chooser chooser;
    Utilities::ImageFormat::ImageFormat *writer = chooser.getWriterReference(*image->getPixelFormat());
    if(writer != nullptr)
        imageFormat.reset(writer->duplicate());
}

Resource *BMPResource::duplicate() const {
    return new BMPResource(*this);
}

int BMPResource::write(const char *path, const std::vector<std::string> &arguments) const {
    if(hasSwitch(arguments, DRY_SWITCH))
        return 0;
    if(image == nullptr || imageFormat == nullptr)
        return 0;
    const Utilities::PixelFormatColor_R8G8B8A8 exportFormat;
    const Utilities::ImageFormat::ImageFile textureFile(exportImageOf(*image));
    textureFile.write(path);
    if(paletteImage == nullptr)
        return textureFile.getResult();

    const Utilities::ColorPalette &source = *paletteImage->getColorPalette();
    Utilities::ColorPalette strip(exportFormat);
    strip.setAmount(PALETTE_ENTRIES);
    for(unsigned short i = 0; i <= source.getLastIndex(); i++)
        strip.setIndex(i, exportColor(source.getIndex(i)));
    const Utilities::ImageFormat::ImageFile stripFile{Utilities::ImagePalette2D(strip)};
    stripFile.write(std::string(path) + "_paletted");
    return stripFile.getResult();
}

std::vector<std::string> BMPResource::getExportSwitches() const {
    return {DRY_SWITCH};
}

bool BMPResource::hasExportFiles() const {
    return image != nullptr && imageFormat != nullptr;
}

std::string BMPResource::getImageFileName() const {
    if(imageFormat == nullptr)
        return std::string();
    return imageFormat->appendExtension(getFullName(static_cast<unsigned int>(getIndexWithinTag())));
}

std::vector<BMPResource *> BMPResource::getVector(IFF &container) {
    std::vector<BMPResource *> textures;
    for(Resource *resource : container.getResources(tagID("Cbmp"))) {
        textures.push_back(dynamic_cast<BMPResource *>(resource));
    }
    return textures;
}

}
