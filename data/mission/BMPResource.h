#ifndef DATA_MISSION_BMP_RESOURCE_H
#define DATA_MISSION_BMP_RESOURCE_H

#include "Resource.h"

#include "utilities/Image2D.h"
#include "utilities/ImageFormat/ImageFormat.h"
#include "utilities/ImagePalette2D.h"

#include <array>
#include <memory>

namespace Data::Mission {

class IFF;

// A 256 × 256 texture: 16-bit direct colour, 8-bit indexes into a palette
// of 16-bit colours, or both. Decoded into a 5-5-5-1 colour image, with the
// palette image beside it when the payload has a palette.
class BMPResource : public Resource {
public:
    static const std::string FILE_EXTENSION;

    BMPResource();
    BMPResource(const BMPResource &other);
    ~BMPResource() override;

    std::string getFileExtension() const override;
    uint32_t getResourceTagID() const override;
    // False without a data buffer or when the "PX16" or "PDAT" pixels are too
    // few; throws BufferOutOfBounds for a chunk that does not fit.
    bool parse(const ParseSettings &settings) override;
    // A copy with its own images and export format; the caller owns it.
    Resource *duplicate() const override;
    // Writes the colour image and the palette strip ("_paletted"): the last
    // image's encoding result (Utilities::ImageFormat::ImageFile, 1 when
    // done); 0 and no file with "--dry" or without a colour image.
    int write(const char *path, const std::vector<std::string> &arguments) const override;
    // The switches write reads: DRY_SWITCH.
    std::vector<std::string> getExportSwitches() const override;
    // True when the texture has a colour image and a format to write it in.
    bool hasExportFiles() const override;

    // The 256 × 256 colour image in 5-5-5-1; null when the texture has none.
    const Utilities::Image2D *getImage() const { return image.get(); }
    // The palette image; null when the payload had no palette.
    const Utilities::ImagePalette2D *getPaletteImage() const { return paletteImage.get(); }
    // The image file format chosen for the export; null without a colour image.
    const Utilities::ImageFormat::ImageFormat *getImageFormat() const { return imageFormat.get(); }
    // The file name the colour image is exported under: the resource file
    // name with the image format's extension; empty without an image format.
    std::string getImageFileName() const;

    // The resource id of the texture that texture number n names. Models'
    // texture records and terrain sections' texture slots count textures from 0.
    static constexpr uint32_t textureID(uint32_t textureNumber) { return textureNumber + 1; }

    // The resources filed under the type's tag, in container order; null where
    // one was kept raw because it could not be decoded. Not owning.
    static std::vector<BMPResource *> getVector(IFF &container);

private:
    // Where the chunk scan found the palette and its indexes.
    struct PaletteChunks;

    void parseChunks(Utilities::Buffer::Reader &reader, const ParseSettings &settings, PaletteChunks &found, bool &failed);
    static void parseCCB(Utilities::Buffer::Reader payload, const ParseSettings &settings);
    void parseLkUp(Utilities::Buffer::Reader payload);
    bool parsePX16(Utilities::Buffer::Reader payload, const ParseSettings &settings);
    void parsePLUT(Utilities::Buffer::Reader payload, const ParseSettings &settings);
    bool parsePDAT(Utilities::Buffer::Reader payload);
    void chooseImageFormat();

    std::array<uint8_t, 1024> lookUpTable;
    std::unique_ptr<Utilities::Image2D> image;
    std::unique_ptr<Utilities::ImagePalette2D> paletteImage;
    // Whether "PDAT" came after the last "LkUp": such textures store their
    // palette words least significant byte first with red in the low bits.
    bool pdatLast;
    std::unique_ptr<Utilities::ImageFormat::ImageFormat> imageFormat;
};

}

#endif // DATA_MISSION_BMP_RESOURCE_H
