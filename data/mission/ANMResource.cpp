#include "ANMResource.h"

#include "IFF.h"
#include "TagID.h"

#include "utilities/ImageFormat/ImageFile.h"
#include "utilities/PixelFormatColor_R5G5B5A1.h"
#include "utilities/PixelFormatColor_R8G8B8A8.h"

namespace Data::Mission {

namespace {

using Utilities::Buffer;

constexpr unsigned short FRAME_WIDTH = 64;
constexpr unsigned short FRAME_HEIGHT = 48;
constexpr unsigned int BLOCK_SIZE = 256;
// A block holds four rows, 12 rows apart.
constexpr unsigned int ROWS_PER_BLOCK = 4;
constexpr unsigned int ROW_STRIDE = 12;
constexpr unsigned short PALETTE_ENTRIES = 256;
// The frame count and the palette come before the blocks.
constexpr size_t PREFIX_SIZE = 4 + 2 * PALETTE_ENTRIES;
// Below one frame's worth of blocks the video cannot be shown.
constexpr size_t MINIMUM_BLOCK_BYTES = 12 * BLOCK_SIZE;

const Utilities::PixelFormatColor_R5G5B5A1 COLOR_FORMAT;

// The export palette: a clear alpha bit gives an opaque colour, a set one 0.75.
Utilities::ColorPalette exportPalette(const Utilities::ColorPalette &source) {
    Utilities::ColorPalette colors{Utilities::PixelFormatColor_R8G8B8A8()};
    colors.setAmount(PALETTE_ENTRIES);
    for(unsigned short i = 0; i <= source.getLastIndex(); i++) {
        Utilities::PixelFormatColor::GenericColor color = source.getIndex(i);
        color.alpha = color.alpha < 0.75f ? 1.0f : 0.75f;
        colors.setIndex(i, color);
    }
    return colors;
}

}

const std::string ANMResource::FILE_EXTENSION = "anm";

ANMResource::Video::Video(const ANMResource &resource)
    : resource(&resource), nextBlock(0), image(FRAME_WIDTH, FRAME_HEIGHT, resource.palette) {}

void ANMResource::Video::readScanline(unsigned int block, unsigned int row) {
    if(block >= resource->blockCount)
        return;
    const uint8_t *bytes = resource->blocks.data() + static_cast<size_t>(block) * BLOCK_SIZE;
    uint8_t *pixels = image.getDirectGridData();
    uint8_t lastIndex = image.getColorPalette()->getLastIndex();
    for(unsigned int segment = 0; segment < ROWS_PER_BLOCK; segment++) {
        uint64_t y = row + static_cast<uint64_t>(ROW_STRIDE) * segment;
        if(y >= FRAME_HEIGHT)
            continue;
        for(unsigned int x = 0; x < FRAME_WIDTH; x++) {
            uint8_t index = bytes[segment * FRAME_WIDTH + x];
            if(index <= lastIndex)
                pixels[y * FRAME_WIDTH + x] = index;
        }
    }
}

bool ANMResource::Video::nextFrame() {
    if(nextBlock + BLOCKS_PER_FRAME >= resource->blockCount)
        return false;
    for(unsigned int i = 0; i < BLOCKS_PER_FRAME; i++) {
        if(nextBlock + BLOCKS_PER_FRAME < resource->blockCount) {
            uint32_t block = static_cast<uint32_t>(nextBlock + BLOCKS_PER_FRAME);
            readScanline(block, block % ROW_STRIDE);
            nextBlock++;
        }
    }
    return true;
}

ANMResource::ANMResource() : palette(COLOR_FORMAT), blockCount(0) {}

ANMResource::~ANMResource() {}

std::string ANMResource::getFileExtension() const {
    return FILE_EXTENSION;
}

uint32_t ANMResource::getResourceTagID() const {
    return tagID("canm");
}

// The video:
//   0    4                   frame count
//   4    512                 palette: 256 5-5-5-1 words
//   516  frames × 12 × 256   blocks, twelve per frame
bool ANMResource::parse(const ParseSettings &settings) {
    if(getData() == nullptr)
        return false;
    if(settings.outputLevel >= 1)
        *settings.output << "ANM: " << getIndexWithinTag() << "\n";
    Buffer::Reader reader = getData()->getReader();
    uint32_t frameCount = reader.readU32(settings.endian);
    if(reader.totalSize() <= PREFIX_SIZE) {
        if(settings.outputLevel >= 1)
            *settings.output << "This file is not valid!\n";
        noteDamage("its data holds " + std::to_string(reader.totalSize()) +
            " bytes, no more than its frame count and palette, so no video was decoded");
        return false;
    }
    parsePalette(reader, settings);
    return parseBlocks(reader, frameCount, settings);
}

void ANMResource::parsePalette(Buffer::Reader &reader, const ParseSettings &settings) {
    palette.setAmount(PALETTE_ENTRIES);
    for(unsigned short i = 0; i < PALETTE_ENTRIES; i++)
        palette.setIndex(i, COLOR_FORMAT.readPixel(reader, settings.endian));
}

// Block k of a frame holds rows k, k + 12, k + 24 and k + 36, 64 index bytes
// each. Bytes after the last whole block are ignored.
bool ANMResource::parseBlocks(Buffer::Reader &reader, uint32_t frameCount, const ParseSettings &settings) {
    size_t blockBytes = reader.totalSize() - reader.getPosition();
    // Counted in 64 bits, so that no frame count can wrap into a match.
    uint64_t frameBlocks = static_cast<uint64_t>(frameCount) * BLOCKS_PER_FRAME;
    if(frameBlocks != blockBytes / BLOCK_SIZE) {
        noteDamage("its frame count " + std::to_string(frameCount) + " needs " + std::to_string(frameBlocks) +
            " blocks of 256 bytes but its data holds " + std::to_string(blockBytes / BLOCK_SIZE) + ", so no video was decoded");
        return false;
    }
    // With the count matching, this is a count of 0 frames.
    if(blockBytes < MINIMUM_BLOCK_BYTES) {
        if(settings.outputLevel >= 1)
            *settings.output << "Unexpected error: Image data not big enough!\n";
        noteDamage("its frame count is 0, so no video was decoded");
        return false;
    }
    Buffer::Reader bytes = reader.getReader(frameBlocks * BLOCK_SIZE);
    blocks.resize(bytes.totalSize());
    for(uint8_t &byte : blocks)
        byte = bytes.readU8();
    blockCount = frameBlocks;
    return true;
}

Resource *ANMResource::duplicate() const {
    return new ANMResource(*this);
}

int ANMResource::write(const char *path, const std::vector<std::string> &arguments) const {
    if(blockCount == 0)
        return -1;
    Video video(*this);
    for(unsigned int k = 0; k < BLOCKS_PER_FRAME; k++)
        video.readScanline(k, k);

    uint64_t frames = getFrameCount();
    Utilities::ImagePalette2D sheet(FRAME_WIDTH, sheetHeight(), exportPalette(palette));

    if(hasSwitch(arguments, DRY_SWITCH))
        return 0;
    if(hasSwitch(arguments, PALETTE_SWITCH))
        Utilities::ImageFormat::ImageFile(Utilities::ImagePalette2D(palette)).write(std::string(path) + " clut");
    for(uint64_t f = 0; f < frames; f++) {
        sheet.inscribeSubImage(0, static_cast<unsigned short>(FRAME_HEIGHT * f), video.getImage());
        video.nextFrame();
    }
    // The encoding's result: a sheet file that cannot be written names
    // itself on standard error, as every export's does.
    const Utilities::ImageFormat::ImageFile sheetFile(sheet);
    sheetFile.write(path);
    return sheetFile.getResult();
}

std::vector<std::string> ANMResource::getExportSwitches() const {
    return {DRY_SWITCH, PALETTE_SWITCH};
}

// 48 rows per frame in a 16-bit height, so a count of frames that is a
// multiple of 4096 gives a sheet without rows, which no image file can hold.
unsigned short ANMResource::sheetHeight() const {
    return static_cast<unsigned short>(16 * ((3 * getFrameCount()) % 4096));
}

bool ANMResource::hasExportFiles() const {
    return blockCount != 0 && sheetHeight() != 0;
}

std::vector<ANMResource *> ANMResource::getVector(IFF &container) {
    std::vector<ANMResource *> videos;
    for(Resource *resource : container.getResources(tagID("canm"))) {
        videos.push_back(dynamic_cast<ANMResource *>(resource));
    }
    return videos;
}

}
