#ifndef DATA_MISSION_FONT_RESOURCE_H
#define DATA_MISSION_FONT_RESOURCE_H

#include "FontGlyph.h"
#include "Resource.h"
#include "TagID.h"
#include "utilities/Image2D.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Data::Mission {

class IFF;

// The bitmap font of the game's on-screen text: glyph records and the glyph
// sheet they point into; exported as AngelCode BMFont text and a PNG sheet.
class FontResource : public Resource {
public:
    static const std::string FILE_EXTENSION;
    static constexpr uint32_t IDENTIFIER_TAG = tagID("Cfnt");

    // Results of write besides the sheet's encoding result (1 when done, or
    // Utilities::ImageFormat::ImageFile::WRITE_ENCODE_FAILED).
    static constexpr int WRITE_DRY = 0;
    // The text or its sheet could not be written; the line on standard
    // error names which, and neither earlier file was changed.
    static constexpr int WRITE_FILE_FAILED = -2;
    static constexpr int WRITE_NO_SHEET = -3;
    static constexpr int WRITE_NO_IMAGE_FORMAT = -4;

    FontResource();
    FontResource(const FontResource &other);
    ~FontResource() override;

    std::string getFileExtension() const override;
    uint32_t getResourceTagID() const override;
    // True when the glyph sheet was decoded. False for a short payload, a
    // wrong magic or a table or image header past the data (nothing decoded),
    // or sheet pixels past the data (glyphs decoded, no sheet).
    bool parse(const ParseSettings &settings) override;
    // A copy with its own glyphs, lookup and sheet, owned by the caller.
    Resource *duplicate() const override;
    // Writes path + ".fnt" and the sheet beside it, both or neither: the sheet's
    // encoding result (1 when done), WRITE_DRY for "--dry", or a negative
    // WRITE_ code with nothing written.
    int write(const char *path, const std::vector<std::string> &arguments) const override;
    // The switches write reads: DRY_SWITCH.
    std::vector<std::string> getExportSwitches() const override;
    // True when the font has a glyph sheet with pixels.
    bool hasExportFiles() const override;

    const std::vector<FontGlyph> &getGlyphs() const { return glyphs; }
    // The glyph drawn for a character code, or null when the font has none.
    const FontGlyph *getGlyph(uint8_t character) const;
    // The glyph sheet, white where a glyph is drawn; null when the decode did not reach it.
    const Utilities::Image2D *getImage() const { return sheet.get(); }

    // The resources filed under "Cfnt" (not owning; null for one kept raw).
    static std::vector<FontResource *> getVector(IFF &container);

private:
    struct Header;

    bool parseHeader(Utilities::Buffer::Reader &reader, Utilities::Buffer::Endian endian, Header &header);
    void parseGlyphTable(Utilities::Buffer::Reader &reader, const Header &header);
    bool parseImage(Utilities::Buffer::Reader &reader, Utilities::Buffer::Endian endian, const Header &header);
    void writeText(std::ostream &text, const std::string &pageFile) const;

    std::vector<FontGlyph> glyphs;
    // For every character code the position of its glyph in glyphs, or -1.
    // Positions rather than pointers, so that a copy refers to its own glyphs.
    std::array<int32_t, 256> lookup;
    std::unique_ptr<Utilities::Image2D> sheet;
};

}

#endif // DATA_MISSION_FONT_RESOURCE_H
