#ifndef DATA_MISSION_ANM_RESOURCE_H
#define DATA_MISSION_ANM_RESOURCE_H

#include "Resource.h"

#include "utilities/ColorPalette.h"
#include "utilities/ImagePalette2D.h"

#include <vector>

namespace Data::Mission {

class IFF;

// A palette video: 64 × 48 frames of 8-bit indexes into one palette of
// 16-bit colours, each frame stored as twelve 256-byte blocks with its rows
// interleaved across them.
class ANMResource : public Resource {
public:
    static const std::string FILE_EXTENSION;
    // Export switch: also write the palette strip.
    static constexpr const char *PALETTE_SWITCH = "--ANM_EXPORT_Palette";

    // Decodes the frames of a video one block at a time.
    class Video {
    public:
        explicit Video(const ANMResource &resource);

        // Copies block number block into the frame image: its four 64-byte
        // rows go to rows row, row + 12, row + 24 and row + 36. A block past
        // the video's end changes nothing.
        void readScanline(unsigned int block, unsigned int row);
        // Decodes the next frame when the video has one; false when it has none.
        bool nextFrame();

        const Utilities::ImagePalette2D &getImage() const { return image; }

    private:
        const ANMResource *resource;
        uint32_t nextBlock;
        Utilities::ImagePalette2D image;
    };

    ANMResource();
    ~ANMResource() override;

    std::string getFileExtension() const override;
    uint32_t getResourceTagID() const override;
    // True when the frames were read; false without a data buffer, for a
    // payload of 516 bytes or fewer, or when the frame count does not match
    // the blocks. Throws BufferOutOfBounds for a data buffer under 4 bytes.
    bool parse(const ParseSettings &settings) override;
    // A copy with its own palette and blocks; the caller owns it.
    Resource *duplicate() const override;
    // Writes every frame stacked into one image and, with
    // "--ANM_EXPORT_Palette", the palette strip (" clut"). -1 without a
    // video, 0 with "--dry", otherwise the sheet's encoding result
    // (Utilities::ImageFormat::ImageFile, 1 when done).
    int write(const char *path, const std::vector<std::string> &arguments) const override;
    // The switches write reads: DRY_SWITCH and PALETTE_SWITCH.
    std::vector<std::string> getExportSwitches() const override;
    // True when the resource holds a video whose frame sheet has rows.
    bool hasExportFiles() const override;

    // The resources filed under the type's tag, in container order; null where
    // one was kept raw because it could not be decoded. Not owning.
    static std::vector<ANMResource *> getVector(IFF &container);

    const Utilities::ColorPalette &getPalette() const { return palette; }
    // The number of frames held: 0 without a video.
    uint64_t getFrameCount() const { return blockCount / BLOCKS_PER_FRAME; }

private:
    static constexpr uint64_t BLOCKS_PER_FRAME = 12;

    void parsePalette(Utilities::Buffer::Reader &reader, const ParseSettings &settings);
    bool parseBlocks(Utilities::Buffer::Reader &reader, uint32_t frameCount, const ParseSettings &settings);
    // The height of the sheet that write stacks the frames into.
    unsigned short sheetHeight() const;

    Utilities::ColorPalette palette;
    uint64_t blockCount;
    std::vector<uint8_t> blocks;
};

}

#endif // DATA_MISSION_ANM_RESOURCE_H
