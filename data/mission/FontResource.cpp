#include "FontResource.h"

#include "IFF.h"
#include "utilities/ColorPalette.h"
#include "utilities/Writing/FileWriter.h"
#include "utilities/ImageFormat/ImageFile.h"
#include "utilities/ImagePalette2D.h"
#include "utilities/PixelFormatColor_W8.h"

#include <ostream>
#include <sstream>

namespace Data::Mission {

namespace {

using Utilities::Buffer;

// "FNTP" in a little-endian file.
constexpr uint32_t FONT_MAGIC = 0x50544E46;
constexpr size_t HEADER_SIZE = 32;
constexpr size_t GLYPH_RECORD_SIZE = 11;
constexpr size_t IMAGE_HEADER_SIZE = 16;
constexpr unsigned int BITS_PER_PIXEL = 4;
constexpr unsigned short PALETTE_SIZE = 16;

// A count of bytes as a damage note says it: "1 byte", "3 bytes".
std::string byteCount(uint64_t count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// Only the top bit of a 4-bit pixel counts: 0 to 7 are black, 8 to 15 white.
Utilities::ColorPalette makeSheetPalette() {
    Utilities::ColorPalette palette{Utilities::PixelFormatColor_W8()};
    palette.setAmount(PALETTE_SIZE);
    for(unsigned short index = 0; index < PALETTE_SIZE; index++) {
        float grey = index >= PALETTE_SIZE / 2 ? 1.0f : 0.0f;
        palette.setIndex(index, {grey, grey, grey, 1.0f});
    }
    return palette;
}

// The file name part of a path: what a text file beside it refers to it by.
std::string fileNameOf(const std::string &path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}

struct FontResource::Header {
    uint16_t glyphCount;
    uint32_t glyphTableOffset;
    uint32_t imageOffset;
};

const std::string FontResource::FILE_EXTENSION = "fnt";

FontResource::FontResource() {
    lookup.fill(-1);
}

FontResource::FontResource(const FontResource &other) : Resource(other), glyphs(other.glyphs), lookup(other.lookup) {
    if(other.sheet != nullptr)
        sheet = std::make_unique<Utilities::Image2D>(*other.sheet, *other.sheet->getPixelFormat());
}

FontResource::~FontResource() {}

std::string FontResource::getFileExtension() const {
    return FILE_EXTENSION;
}

uint32_t FontResource::getResourceTagID() const {
    return IDENTIFIER_TAG;
}

const FontGlyph *FontResource::getGlyph(uint8_t character) const {
    int32_t position = lookup[character];
    return position < 0 ? nullptr : &glyphs[static_cast<size_t>(position)];
}

// offset | size | meaning (offsets from the start of the data)
//      0 |    4 | magic 0x50544E46
//      4 |    6 | unknown, not used
//     10 |    2 | glyph count
//     12 |    8 | unknown, not used
//     20 |    4 | glyph table offset
//     24 |    4 | unknown, not used
//     28 |    4 | image offset
bool FontResource::parseHeader(Buffer::Reader &reader, Buffer::Endian endian, Header &header) {
    if(reader.readU32(endian) != FONT_MAGIC) {
        noteDamage("its magic is not PTNF, so nothing was decoded");
        return false;
    }
    reader.setPosition(10);
    header.glyphCount = reader.readU16(endian);
    reader.setPosition(20);
    header.glyphTableOffset = reader.readU32(endian);
    reader.setPosition(28);
    header.imageOffset = reader.readU32(endian);

    uint64_t size = reader.totalSize();
    uint64_t tableEnd = header.glyphTableOffset + uint64_t(GLYPH_RECORD_SIZE) * header.glyphCount;
    uint64_t imageHeaderEnd = header.imageOffset + uint64_t(IMAGE_HEADER_SIZE);
    if(tableEnd > size)
        noteDamage("its glyph table ends " + byteCount(tableEnd - size) + " past the data, so nothing was decoded");
    else if(imageHeaderEnd > size)
        noteDamage("its image header ends " + byteCount(imageHeaderEnd - size) + " past the data, so nothing was decoded");
    return tableEnd <= size && imageHeaderEnd <= size;
}

// Glyph records of 11 bytes, back to back from the glyph table offset:
// offset | size | meaning
//      0 |    1 | character code
//      1 |    1 | unknown
//      2 |    2 | width, height
//      4 |    1 | x
//      5 |    1 | unknown
//      6 |    1 | y
//      7 |    1 | unknown
//      8 |    1 | x advance
//      9 |    2 | x offset, y offset: unsigned bytes
void FontResource::parseGlyphTable(Buffer::Reader &reader, const Header &header) {
    reader.setPosition(header.glyphTableOffset);
    glyphs.reserve(glyphs.size() + header.glyphCount);
    for(uint32_t i = 0; i < header.glyphCount; i++) {
        FontGlyph glyph;
        glyph.character = reader.readU8();
        glyph.unknownAt1 = reader.readU8();
        glyph.width = reader.readU8();
        glyph.height = reader.readU8();
        glyph.x = reader.readU8();
        glyph.unknownAt5 = reader.readU8();
        glyph.y = reader.readU8();
        glyph.unknownAt7 = reader.readU8();
        glyph.xAdvance = reader.readU8();
        glyph.xOffset = reader.readU8();
        glyph.yOffset = reader.readU8();
        glyphs.push_back(glyph);
    }
    // A later glyph for the same character wins.
    for(size_t position = 0; position < glyphs.size(); position++)
        lookup[glyphs[position].character] = static_cast<int32_t>(position);
}

// offset | size        | meaning (from the image offset)
//      0 |    1        | sheet width / 4
//      1 |    5        | unknown, not used
//      6 |    2        | sheet height
//      8 |    8        | unknown, not used
//     16 | w * h / 2   | 4-bit pixels, the first of each byte in its high nibble, row 0 first
bool FontResource::parseImage(Buffer::Reader &reader, Buffer::Endian endian, const Header &header) {
    reader.setPosition(header.imageOffset);
    unsigned short width = static_cast<unsigned short>(reader.readU8() * 4);
    reader.setPosition(header.imageOffset + 6);
    unsigned short height = reader.readU16(endian);

    // The pixels are checked against the data before the sheet is made, so a
    // broken size cannot allocate more than the payload could fill.
    uint64_t pixelBytes = uint64_t(width / 2) * height;
    uint64_t imageEnd = header.imageOffset + IMAGE_HEADER_SIZE + pixelBytes;
    if(imageEnd > reader.totalSize()) {
        noteDamage(
            "its image ends " + byteCount(imageEnd - reader.totalSize()) + " past the data, so no glyph sheet was decoded");
        return false;
    }
    reader.setPosition(header.imageOffset + IMAGE_HEADER_SIZE);
    Buffer::Reader pixels = reader.getReader(static_cast<size_t>(pixelBytes));

    Utilities::ImagePalette2D image(width, height, makeSheetPalette());
    image.fromBitfield(pixels.getBitfield(), BITS_PER_PIXEL);
    sheet = std::make_unique<Utilities::Image2D>(image.toColorImage());
    return true;
}

bool FontResource::parse(const ParseSettings &settings) {
    const Buffer *data = getData();
    if(data == nullptr)
        return false;
    if(data->getByteAmount() < HEADER_SIZE + 1) {
        noteDamage("its data holds " + byteCount(data->getByteAmount()) + ", fewer than the " + std::to_string(HEADER_SIZE + 1) +
            " of a font, so nothing was decoded");
        return false;
    }
    Buffer::Reader reader = data->getReader();
    Header header;
    if(!parseHeader(reader, settings.endian, header))
        return false;
    parseGlyphTable(reader, header);
    return parseImage(reader, settings.endian, header);
}

Resource *FontResource::duplicate() const {
    return new FontResource(*this);
}

// The glyph's own width and height are written: the 8-bit right and bottom
// edges would give a negative size for a glyph that crosses x or y 256,
// which BMFont readers cannot take.
void FontResource::writeText(std::ostream &text, const std::string &pageFile) const {
    text << "info face=\"" << getFullName(getResourceID()) << "\" size=24 bold=0 italic=0 charset=\"ASCII\""
         << " unicode=0 stretchH=100 smooth=0 aa=1 padding=0,0,0,0 spacing=0,0 outline=1\n";
    text << "common lineHeight=24 base=19 scaleW=" << sheet->getWidth() << " scaleH=" << sheet->getHeight()
         << " pages=1 packed=0 alphaChnl=0 redChnl=0 greenChnl=0 blueChnl=0\n";
    text << "page id=0 file=\"" << pageFile << "\"\n";
    text << "chars count=" << glyphs.size() << "\n";
    for(const FontGlyph &glyph : glyphs) {
        text << "char id=" << unsigned(glyph.character) << " x=" << unsigned(glyph.x) << " y=" << unsigned(glyph.y)
             << " width=" << unsigned(glyph.width) << " height=" << unsigned(glyph.height) << " xoffset=" << glyph.xOffset
             << " yoffset=" << glyph.yOffset << " xadvance=" << unsigned(glyph.xAdvance) << " page=0 chnl=15\n";
    }
}

int FontResource::write(const char *path, const std::vector<std::string> &arguments) const {
    if(hasSwitch(arguments, DRY_SWITCH))
        return WRITE_DRY;
    // A font whose decode stopped before the sheet has no page to describe.
    if(sheet == nullptr)
        return WRITE_NO_SHEET;
    // The sheet is encoded first, so that no text refers to a page that could not be made.
    const Utilities::ImageFormat::ImageFile page(*sheet);
    if(page.getResult() == Utilities::ImageFormat::ImageFile::WRITE_NO_WRITER)
        return WRITE_NO_IMAGE_FORMAT;
    if(page.getResult() != Utilities::ImageFormat::ImageFile::WRITE_DONE)
        return page.getResult();

    // The text names its page: the two files go into place together, so
    // that neither is left beside an earlier file of the other.
    const std::string pagePath = page.getPath(path);
    std::ostringstream text;
    writeText(text, fileNameOf(pagePath));
    const std::string textBytes = text.str();
    const Utilities::Buffer &pageBytes = page.getEncoding();
    const bool written =
        Utilities::Writing::FileWriter::writeTogether({{std::string(path) + "." + getFileExtension(), textBytes.data(), textBytes.size()},
            {pagePath, pageBytes.dat(), pageBytes.getByteAmount()}});
    return written ? page.getResult() : WRITE_FILE_FAILED;
}

std::vector<std::string> FontResource::getExportSwitches() const {
    return {DRY_SWITCH};
}

// A sheet without pixels cannot be encoded, and write makes no text without its page.
bool FontResource::hasExportFiles() const {
    return sheet != nullptr && sheet->getWidth() != 0 && sheet->getHeight() != 0;
}

std::vector<FontResource *> FontResource::getVector(IFF &container) {
    std::vector<FontResource *> list;
    for(Resource *resource : container.getResources(IDENTIFIER_TAG))
        list.push_back(dynamic_cast<FontResource *>(resource));
    return list;
}

}
