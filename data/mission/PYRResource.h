#ifndef DATA_MISSION_PYR_RESOURCE_H
#define DATA_MISSION_PYR_RESOURCE_H

#include "Resource.h"

#include "utilities/ColorPalette.h"
#include "utilities/ImagePalette2D.h"

#include <memory>
#include <vector>

namespace Data::Mission {

class IFF;

// The sprites of the particle effects: one 256 × 512 indexed atlas of two
// 256 × 256 pages, the particles with the sprites cut from it, and a palette
// per sprite.
class PYRResource : public Resource {
public:
    static const std::string FILE_EXTENSION;
    // Export switch: also write the whole atlas in grey.
    static constexpr const char *BLACK_WHITE_SWITCH = "--PYR_Prime_BlackWhite";

    struct Particle {
        // One sprite: a rectangle of the atlas and its colours.
        struct Texture {
            Texture();

            uint16_t x;
            // Page 1 lies 256 rows below page 0.
            uint16_t y;
            uint8_t width;
            uint8_t height;
            // Empty until "PYPL" gives it 16 or 256 colours.
            Utilities::ColorPalette palette;
        };

        uint16_t id = 0;
        uint8_t spriteCount = 0;
        uint8_t unknownAt3 = 0;
        std::vector<Texture> sprites;
    };

    PYRResource();
    PYRResource(const PYRResource &other);
    ~PYRResource() override;

    std::string getFileExtension() const override;
    uint32_t getResourceTagID() const override;
    // False only without a data buffer; throws BufferOutOfBounds for a chunk
    // or palette data that runs past the payload. Notes as damage a missing
    // particle list, atlas or palettes, an atlas cut short, a palette of
    // another particle and a sprite outside the atlas.
    bool parse(const ParseSettings &settings) override;
    // A copy with its own atlas and particles; the caller owns it.
    Resource *duplicate() const override;
    // Writes one image per sprite that has colours and, with
    // "--PYR_Prime_BlackWhite", the atlas in grey. 1 when there is a particle, else 0.
    int write(const char *path, const std::vector<std::string> &arguments) const override;
    // The switches write reads: DRY_SWITCH and BLACK_WHITE_SWITCH.
    std::vector<std::string> getExportSwitches() const override;
    // True when a sprite has colours and a place in the atlas, so that write makes its image.
    bool hasExportFiles() const override;

    // The resources filed under the type's tag, in container order; null where
    // one was kept raw because it could not be decoded. Not owning.
    static std::vector<PYRResource *> getVector(IFF &container);

    const std::vector<Particle> &getParticles() const { return particles; }
    // The atlas; null until "PIX4" or "PIX8" was decoded.
    const Utilities::ImagePalette2D *getAtlas() const { return atlas.get(); }

private:
    // What the chunk scan found: where the palettes are, how many particles
    // they cover and in which form, and what was damaged.
    struct ChunkScan;

    void parseChunk(Utilities::Buffer::Reader &reader, const ParseSettings &settings, ChunkScan &scan);
    void parsePYDT(Utilities::Buffer::Reader payload, const ParseSettings &settings, ChunkScan &scan);
    // False when the payload is too short for the atlas, which then keeps every index 0.
    bool parsePIX8(Utilities::Buffer::Reader payload);
    bool parsePIX4(Utilities::Buffer::Reader payload);
    void parsePYPL(Utilities::Buffer::Reader payload, const ParseSettings &settings, ChunkScan &scan);
    void parsePYPL4(Utilities::Buffer::Reader &payload, const ParseSettings &settings, uint32_t particleCount);
    void parsePYPL8(Utilities::Buffer::Reader &payload, const ParseSettings &settings, ChunkScan &scan);
    void noteScanDamage(const ChunkScan &scan);
    bool spriteWritten(const Particle::Texture &sprite) const;
    void writeSprite(const std::string &name, const Particle::Texture &sprite, bool dry) const;

    std::vector<Particle> particles;
    std::unique_ptr<Utilities::ImagePalette2D> atlas;
};

}

#endif // DATA_MISSION_PYR_RESOURCE_H
