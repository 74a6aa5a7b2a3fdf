#include "PortableNetworkGraphics.h"

#include "utilities/ImagePaletteBase2D.h"
#include "utilities/Image2D.h"
#include "utilities/PixelFormatColor_R5G5B5A1.h"
#include "utilities/PixelFormatColor_R8G8B8.h"
#include "utilities/PixelFormatColor_R8G8B8A8.h"
#include "utilities/PixelFormatColor_W8.h"
#include "utilities/PixelFormatColor_W8A8.h"

#include <png.h>

#include <array>
#include <cstring>
#include <memory>
#include <typeinfo>
#include <vector>

namespace Utilities {
namespace ImageFormat {

const std::string PortableNetworkGraphics::FILE_EXTENSION = "png";

namespace {

using Image = ImageFormat::Image;
using PaletteImage = ImagePaletteBase2D<Grid2DPlacementNormal, unsigned char>;

constexpr png_uint_32 NO_FORMAT = ~static_cast<png_uint_32>(0);
constexpr uint8_t SIGNATURE[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// libpng's pixel layout for a pixel format; 5-5-5-1 is widened to RGBA.
png_uint_32 formatFor(const PixelFormatColor *format) {
    if(dynamic_cast<const PixelFormatColor_W8 *>(format) != nullptr)
        return PNG_FORMAT_GRAY;
    if(dynamic_cast<const PixelFormatColor_W8A8 *>(format) != nullptr)
        return PNG_FORMAT_GA;
    if(dynamic_cast<const PixelFormatColor_R8G8B8 *>(format) != nullptr)
        return PNG_FORMAT_RGB;
    if(dynamic_cast<const PixelFormatColor_R5G5B5A1 *>(format) != nullptr ||
        dynamic_cast<const PixelFormatColor_R8G8B8A8 *>(format) != nullptr)
        return PNG_FORMAT_RGBA;
    return NO_FORMAT;
}

png_image describe(const Image &image, png_uint_32 format) {
    png_image description;
    std::memset(&description, 0, sizeof(description));
    description.version = PNG_IMAGE_VERSION;
    description.width = image.getWidth();
    description.height = image.getHeight();
    description.format = format;
    return description;
}

// The packed rows handed to the encoder: the image's own bytes, or bytes
// converted into the layout libpng is told about, held in the arena.
struct EncoderPixels {
    std::vector<uint8_t> &arena;
    bool converted = false;
    const uint8_t *bytes = nullptr;
    size_t size = 0;

    uint8_t *convert(size_t count) {
        arena.resize(count);
        converted = true;
        bytes = arena.data();
        size = count;
        return arena.data();
    }
};

// Any image to RGBA8 pixel by pixel, as the R8G8B8A8 format stores colours.
void convertToRgba(const Image &image, EncoderPixels &pixels) {
    const PixelFormatColor_R8G8B8A8 rgba;
    size_t size = static_cast<size_t>(image.getWidth()) * image.getHeight() * 4;
    Buffer::Writer writer(pixels.convert(size), size);
    for(unsigned short y = 0; y < image.getHeight(); y++) {
        for(unsigned short x = 0; x < image.getWidth(); x++)
            rgba.writePixel(writer, Buffer::NO_SWAP, image.readPixel(x, y));
    }
}

// The RGBA8 bytes of one 5-5-5-1 word: each 5-bit channel and the alpha bit
// decode independently, so one decoded word per field value gives tables
// that convert exactly as convertToRgba would, at a fraction of the cost.
struct WordTables {
    std::array<uint8_t, 32> red, green, blue;
    std::array<uint8_t, 2> alpha;
};

uint16_t readWord(const uint8_t *bytes, bool bigFirst) {
    return bigFirst ? static_cast<uint16_t>(bytes[0] << 8 | bytes[1]) : static_cast<uint16_t>(bytes[1] << 8 | bytes[0]);
}

WordTables buildWordTables(const PixelFormatColor &format, Buffer::Endian endian) {
    WordTables tables;
    for(unsigned value = 0; value < 32; value++) {
        uint8_t word[2];
        Buffer::Writer writer(word, 2);
        writer.writeU16(static_cast<uint16_t>(value << 10 | value << 5 | value | (value & 1) << 15), endian);
        Buffer::Reader reader(word, 2);
        PixelFormatColor::GenericColor color = format.readPixel(reader, endian);
        tables.red[value] = static_cast<uint8_t>(PixelFormatColor::encodeLinear(color.red, 255));
        tables.green[value] = static_cast<uint8_t>(PixelFormatColor::encodeLinear(color.green, 255));
        tables.blue[value] = static_cast<uint8_t>(PixelFormatColor::encodeLinear(color.blue, 255));
        if(value < 2)
            tables.alpha[value] = static_cast<uint8_t>(PixelFormatColor::encodeLinear(color.alpha, 255));
    }
    return tables;
}

void convertWordsToRgba(const Image &image, EncoderPixels &pixels) {
    WordTables tables = buildWordTables(*image.getPixelFormat(), image.getEndian());
    bool bigFirst = image.getEndian() == Buffer::SWAP || image.getEndian() == Buffer::BIG;
    size_t count = static_cast<size_t>(image.getWidth()) * image.getHeight();
    const uint8_t *source = image.getDirectGridData();
    uint8_t *target = pixels.convert(count * 4);
    for(size_t i = 0; i < count; i++, source += 2, target += 4) {
        uint16_t word = readWord(source, bigFirst);
        target[0] = tables.red[(word >> 10) & 31];
        target[1] = tables.green[(word >> 5) & 31];
        target[2] = tables.blue[word & 31];
        target[3] = tables.alpha[word >> 15];
    }
}

void preparePixels(const Image &image, EncoderPixels &pixels) {
    if(auto *palette = dynamic_cast<const PaletteImage *>(&image)) {
        Image2D colors = palette->toColorImage();
        preparePixels(colors, pixels);
        // The converted image dies here, so its own bytes must be kept.
        if(!pixels.converted && pixels.size != 0) {
            const uint8_t *own = pixels.bytes;
            std::memcpy(pixels.convert(pixels.size), own, pixels.size);
        }
        return;
    }
    const PixelFormatColor *format = image.getPixelFormat();
    if(typeid(*format) == typeid(PixelFormatColor_R5G5B5A1) &&
        image.getDirectGridSize() >= 2 * static_cast<size_t>(image.getWidth()) * image.getHeight())
        return convertWordsToRgba(image, pixels);
    if(dynamic_cast<const PixelFormatColor_R5G5B5A1 *>(format) != nullptr)
        return convertToRgba(image, pixels);
    pixels.bytes = image.getDirectGridData();
    pixels.size = image.getDirectGridSize();
}

// Prepares the pixels; false when the image's bytes are fewer than libpng
// would read for the layout it is told about.
bool preparePixelsFor(const Image &image, const png_image &description, EncoderPixels &pixels) {
    preparePixels(image, pixels);
    return pixels.size >= PNG_IMAGE_SIZE(description);
}

// libpng's upper bound is computed in 32 bits and can wrap for a huge image;
// the encoder then fails without an error and reports the size it needs.
int retryWithReportedSize(const Image &image, const png_image &failed, png_alloc_size_t space, png_alloc_size_t &size,
    std::unique_ptr<uint8_t[]> &encoded, const EncoderPixels &pixels) {
    if(failed.warning_or_error != 0 || size <= space)
        return PortableNetworkGraphics::WRITE_ENCODER_FAILED;
    png_image description = describe(image, failed.format);
    encoded.reset(new uint8_t[size]);
    if(png_image_write_to_memory(&description, encoded.get(), &size, 0, pixels.bytes, 0, nullptr) == 0)
        return PortableNetworkGraphics::WRITE_SPACE_EXCEEDED;
    return PortableNetworkGraphics::WRITE_DONE;
}

}

ImageFormat *PortableNetworkGraphics::duplicate() const {
    return new PortableNetworkGraphics();
}

bool PortableNetworkGraphics::isFormat(const Buffer &buffer) const {
    return buffer.getByteAmount() >= sizeof(SIGNATURE) && std::memcmp(buffer.dat(), SIGNATURE, sizeof(SIGNATURE)) == 0;
}

bool PortableNetworkGraphics::supports(const PixelFormatColor &format) const {
    return formatFor(&format) != NO_FORMAT;
}

size_t PortableNetworkGraphics::getSpace(const Image &image) const {
    png_uint_32 format = formatFor(image.getPixelFormat());
    if(format == NO_FORMAT)
        return 0;
    png_image description = describe(image, format);
    std::vector<uint8_t> scratch;
    EncoderPixels pixels{scratch};
    if(!preparePixelsFor(image, description, pixels))
        return 0;
    png_alloc_size_t size = 0;
    if(png_image_write_to_memory(&description, nullptr, &size, 0, pixels.bytes, 0, nullptr) == 0)
        return 0;
    return size;
}

// Encodes once into libpng's upper bound of the file size, rather than
// compressing twice (size query, then encoding). The bound is far above what
// an image compresses to, so the space is left uninitialised and only the
// file's bytes are appended to out; on every failure out is left as it was,
// so no caller can write a partial file.
int PortableNetworkGraphics::write(const Image &image, Buffer &out) {
    png_uint_32 format = formatFor(image.getPixelFormat());
    if(format == NO_FORMAT)
        return WRITE_UNSUPPORTED_FORMAT;
    png_image description = describe(image, format);
    std::vector<uint8_t> converted;
    EncoderPixels pixels{converted};
    if(!preparePixelsFor(image, description, pixels))
        return WRITE_UNSUPPORTED_FORMAT;
    png_alloc_size_t space = PNG_IMAGE_PNG_SIZE_MAX(description);
    std::unique_ptr<uint8_t[]> encoded(new uint8_t[space]);
    png_alloc_size_t size = space;
    int result = WRITE_DONE;
    if(png_image_write_to_memory(&description, encoded.get(), &size, 0, pixels.bytes, 0, nullptr) == 0)
        result = retryWithReportedSize(image, description, space, size, encoded, pixels);
    if(result == WRITE_DONE && size == 0)
        result = WRITE_EMPTY_RESULT;
    if(result == WRITE_DONE) {
        std::vector<uint8_t> &bytes = out.getVector();
        bytes.insert(bytes.end(), encoded.get(), encoded.get() + size);
    }
    return result;
}

}
}
