#include "QuiteOkImage.h"

#include "utilities/PixelFormatColor_R8G8B8.h"
#include "utilities/PixelFormatColor_R8G8B8A8.h"
#include "utilities/PixelFormatColor_W8A8.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>
#include <vector>

namespace Utilities {
namespace ImageFormat {

const std::string QuiteOkImage::FILE_EXTENSION = "qoi";

namespace {

using Pixel = QuiteOkImage::Pixel;
using State = QuiteOkImage::State;
using ByteTable = std::array<uint8_t, 256>;

// The file: "qoif", width and height (32-bit, most significant byte first),
// channels, colour space, the chunks, and seven 0x00 bytes with one 0x01.
constexpr uint32_t MAGIC = 0x716F6966;
constexpr size_t HEADER_SIZE = 14;
constexpr uint8_t END_MARKER[8] = {0, 0, 0, 0, 0, 0, 0, 1};
constexpr size_t END_MARKER_SIZE = sizeof(END_MARKER);
constexpr size_t SMALLEST_FILE = HEADER_SIZE + 1 + END_MARKER_SIZE;
constexpr uint8_t COLOR_SPACE_LINEAR = 1;

// Chunk tags: the top two bits, but for the two 8-bit tags RGB and RGBA.
constexpr uint8_t OP_INDEX = 0x00;
constexpr uint8_t OP_DIFF = 0x40;
constexpr uint8_t OP_LUMA = 0x80;
constexpr uint8_t OP_RUN = 0xC0;
constexpr uint8_t OP_RGB = 0xFE;
constexpr uint8_t OP_RGBA = 0xFF;
constexpr uint8_t TAG_MASK = 0xC0;
constexpr unsigned MAX_RUN = 62;
// The longest chunk, RGBA.
constexpr size_t MAX_CHUNK_SIZE = 5;

uint32_t packed(Pixel pixel) {
    uint32_t value;
    std::memcpy(&value, &pixel, sizeof(value));
    return value;
}

unsigned indexPosition(Pixel pixel) {
    return (pixel.red * 3 + pixel.green * 5 + pixel.blue * 7 + pixel.alpha * 11) % 64;
}

void resetState(State &state) {
    state.colorIndex.fill(Pixel{0, 0, 0, 0});
    state.previous = Pixel{0, 0, 0, 255};
    state.run = 0;
}

unsigned channelsFor(const PixelFormatColor *format) {
    bool alpha = dynamic_cast<const PixelFormatColor_R8G8B8A8 *>(format) != nullptr ||
        dynamic_cast<const PixelFormatColor_W8A8 *>(format) != nullptr;
    return alpha ? 4 : 3;
}

uint8_t channelByte(float value) {
    return static_cast<uint8_t>(PixelFormatColor::encodeLinear(value, 255));
}

// Byte-per-channel formats whose bytes the codec can map through tables;
// derived classes may encode differently, so only these exact classes.
bool hasByteChannels(const PixelFormatColor &format) {
    return typeid(format) == typeid(PixelFormatColor_R8G8B8A8) || typeid(format) == typeid(PixelFormatColor_R8G8B8);
}

uint8_t *encodeDifference(Pixel pixel, Pixel previous, uint8_t *out) {
    int red = static_cast<int8_t>(static_cast<uint8_t>(pixel.red - previous.red));
    int green = static_cast<int8_t>(static_cast<uint8_t>(pixel.green - previous.green));
    int blue = static_cast<int8_t>(static_cast<uint8_t>(pixel.blue - previous.blue));
    int redToGreen = red - green;
    int blueToGreen = blue - green;
    if(red >= -2 && red <= 1 && green >= -2 && green <= 1 && blue >= -2 && blue <= 1) {
        *out++ = static_cast<uint8_t>(OP_DIFF | (red + 2) << 4 | (green + 2) << 2 | (blue + 2));
    } else if(green >= -32 && green <= 31 && redToGreen >= -8 && redToGreen <= 7 && blueToGreen >= -8 && blueToGreen <= 7) {
        *out++ = static_cast<uint8_t>(OP_LUMA | (green + 32));
        *out++ = static_cast<uint8_t>((redToGreen + 8) << 4 | (blueToGreen + 8));
    } else {
        *out++ = OP_RGB;
        *out++ = pixel.red;
        *out++ = pixel.green;
        *out++ = pixel.blue;
    }
    return out;
}

// Encodes pixels [begin, end) of source into out; returns the bytes written.
// A run still open at end stays in the state for the next block.
template <class Source>
size_t encodeBlock(const Source &source, size_t begin, size_t end, State &state, uint8_t *out) {
    uint8_t *next = out;
    Pixel previous = state.previous;
    unsigned run = state.run;
    for(size_t i = begin; i < end; i++) {
        Pixel pixel = source(i);
        unsigned position = indexPosition(pixel);
        if(packed(pixel) == packed(previous)) {
            if(++run == MAX_RUN) {
                *next++ = static_cast<uint8_t>(OP_RUN | (run - 1));
                run = 0;
            }
            state.colorIndex[position] = pixel;
            continue;
        }
        if(run > 0) {
            *next++ = static_cast<uint8_t>(OP_RUN | (run - 1));
            run = 0;
        }
        if(packed(state.colorIndex[position]) == packed(pixel)) {
            *next++ = static_cast<uint8_t>(OP_INDEX | position);
        } else if(pixel.alpha == previous.alpha) {
            next = encodeDifference(pixel, previous, next);
        } else {
            *next++ = OP_RGBA;
            *next++ = pixel.red;
            *next++ = pixel.green;
            *next++ = pixel.blue;
            *next++ = pixel.alpha;
        }
        state.colorIndex[position] = pixel;
        previous = pixel;
    }
    state.previous = previous;
    state.run = static_cast<uint8_t>(run);
    return static_cast<size_t>(next - out);
}

// Grows bytes block by block, so that the zero fill of each block is still in
// the cache when the encoder overwrites it.
template <class Source>
void encodePixels(const Source &source, size_t count, State &state, std::vector<uint8_t> &bytes) {
    constexpr size_t BLOCK = 4096;
    for(size_t begin = 0; begin < count; begin += BLOCK) {
        size_t end = std::min(count, begin + BLOCK);
        size_t used = bytes.size();
        // A run left open by the previous block may add one byte here.
        bytes.resize(used + (end - begin) * MAX_CHUNK_SIZE + 1);
        used += encodeBlock(source, begin, end, state, bytes.data() + used);
        bytes.resize(used);
    }
    if(state.run > 0) {
        bytes.push_back(static_cast<uint8_t>(OP_RUN | (state.run - 1)));
        state.run = 0;
    }
}

// Pixels of any image, read through its own readPixel.
struct ColorSource {
    const ImageFormat::Image &image;
    unsigned short width;
    bool withAlpha;

    Pixel operator()(size_t i) const {
        PixelFormatColor::GenericColor color =
            image.readPixel(static_cast<unsigned short>(i % width), static_cast<unsigned short>(i / width));
        return {channelByte(color.red), channelByte(color.green), channelByte(color.blue),
            withAlpha ? channelByte(color.alpha) : uint8_t(255)};
    }
};

// Pixels of a row-major RGB or RGBA image, its bytes mapped through tables
// that give exactly what ColorSource would.
struct TableSource {
    const uint8_t *bytes;
    size_t stride;
    bool withAlpha;
    ByteTable red, green, blue, alpha;

    Pixel operator()(size_t i) const {
        const uint8_t *pixel = bytes + i * stride;
        return {red[pixel[0]], green[pixel[1]], blue[pixel[2]], withAlpha ? alpha[pixel[3]] : uint8_t(255)};
    }
};

// Each channel of these formats decodes on its own, so a pixel of equal
// bytes v gives the table entries for v of every channel.
void fillSourceTables(const PixelFormatColor &format, Buffer::Endian endian, TableSource &source) {
    for(unsigned value = 0; value < 256; value++) {
        uint8_t bytes[4];
        std::memset(bytes, static_cast<int>(value), sizeof(bytes));
        Buffer::Reader reader(bytes, format.byteSize());
        PixelFormatColor::GenericColor color = format.readPixel(reader, endian);
        source.red[value] = channelByte(color.red);
        source.green[value] = channelByte(color.green);
        source.blue[value] = channelByte(color.blue);
        source.alpha[value] = channelByte(color.alpha);
    }
}

void appendHeader(const ImageFormat::Image &image, unsigned channels, Buffer &out) {
    out.addU32(MAGIC, Buffer::BIG);
    out.addU32(image.getWidth(), Buffer::BIG);
    out.addU32(image.getHeight(), Buffer::BIG);
    const uint8_t tail[2] = {static_cast<uint8_t>(channels), COLOR_SPACE_LINEAR};
    out.add(tail, sizeof(tail));
}

// Pixels stored in any image through its own writePixel.
struct ColorSink {
    ImageFormat::ColorImage &image;
    unsigned short width;

    void operator()(size_t i, Pixel pixel) {
        image.writePixel(static_cast<unsigned short>(i % width), static_cast<unsigned short>(i / width),
            {PixelFormatColor::decodeLinear(pixel.red, 255), PixelFormatColor::decodeLinear(pixel.green, 255),
                PixelFormatColor::decodeLinear(pixel.blue, 255), PixelFormatColor::decodeLinear(pixel.alpha, 255)});
    }
};

// Pixels stored straight into the bytes of a row-major RGB or RGBA image,
// through tables that give exactly what ColorSink would.
struct TableSink {
    uint8_t *bytes;
    size_t stride;
    ByteTable red, green, blue, alpha;

    void operator()(size_t i, Pixel pixel) {
        uint8_t *target = bytes + i * stride;
        target[0] = red[pixel.red];
        target[1] = green[pixel.green];
        target[2] = blue[pixel.blue];
        if(stride == 4)
            target[3] = alpha[pixel.alpha];
    }
};

void fillSinkTables(const PixelFormatColor &format, Buffer::Endian endian, TableSink &sink) {
    for(unsigned value = 0; value < 256; value++) {
        float channel = PixelFormatColor::decodeLinear(value, 255);
        uint8_t bytes[4] = {0, 0, 0, 0};
        Buffer::Writer writer(bytes, format.byteSize());
        format.writePixel(writer, endian, {channel, channel, channel, channel});
        sink.red[value] = bytes[0];
        sink.green[value] = bytes[1];
        sink.blue[value] = bytes[2];
        sink.alpha[value] = bytes[3];
    }
}

// Decodes chunks from just past the header while pixels are missing and more
// than the end marker's 8 bytes remain, so even a 5-byte chunk stays inside
// data. Returns the number of pixels handed to sink.
template <class Sink>
size_t decodePixels(const uint8_t *data, size_t size, size_t count, State &state, Sink &sink) {
    size_t position = HEADER_SIZE;
    size_t done = 0;
    Pixel pixel = state.previous;
    while(done < count && size - position > END_MARKER_SIZE) {
        uint8_t tag = data[position++];
        if(tag == OP_RGB) {
            pixel.red = data[position];
            pixel.green = data[position + 1];
            pixel.blue = data[position + 2];
            position += 3;
        } else if(tag == OP_RGBA) {
            pixel = {data[position], data[position + 1], data[position + 2], data[position + 3]};
            position += 4;
        } else if((tag & TAG_MASK) == OP_INDEX) {
            pixel = state.colorIndex[tag];
        } else if((tag & TAG_MASK) == OP_DIFF) {
            pixel.red += ((tag >> 4) & 3) - 2;
            pixel.green += ((tag >> 2) & 3) - 2;
            pixel.blue += (tag & 3) - 2;
        } else if((tag & TAG_MASK) == OP_LUMA) {
            uint8_t second = data[position++];
            int green = (tag & 0x3F) - 32;
            pixel.red += green - 8 + (second >> 4);
            pixel.green += green;
            pixel.blue += green - 8 + (second & 0x0F);
        } else {
            // A run never reaches past the image's last pixel.
            size_t length = std::min<size_t>((tag & 0x3F) + 1, count - done);
            state.colorIndex[indexPosition(pixel)] = pixel;
            for(size_t k = 0; k < length; k++)
                sink(done++, pixel);
            continue;
        }
        state.colorIndex[indexPosition(pixel)] = pixel;
        sink(done++, pixel);
    }
    state.previous = pixel;
    return done;
}

// The end marker may stand anywhere from offset 15 on; the last one counts.
bool hasEndMarker(const uint8_t *data, size_t size) {
    for(size_t offset = size - END_MARKER_SIZE; offset >= HEADER_SIZE + 1; offset--) {
        if(std::memcmp(data + offset, END_MARKER, END_MARKER_SIZE) == 0)
            return true;
    }
    return false;
}

size_t decodeInto(const Buffer &in, size_t count, State &state, ImageFormat::ColorImage &image) {
    const PixelFormatColor &format = *image.getPixelFormat();
    if(hasByteChannels(format) && image.getDirectGridSize() == count * format.byteSize()) {
        TableSink sink{image.getDirectGridData(), format.byteSize(), {}, {}, {}, {}};
        fillSinkTables(format, image.getEndian(), sink);
        return decodePixels(in.dat(), in.getByteAmount(), count, state, sink);
    }
    ColorSink sink{image, image.getWidth()};
    return decodePixels(in.dat(), in.getByteAmount(), count, state, sink);
}

}

QuiteOkImage::QuiteOkImage() {
    resetState(state);
}

ImageFormat *QuiteOkImage::duplicate() const {
    return new QuiteOkImage();
}

bool QuiteOkImage::isFormat(const Buffer &buffer) const {
    if(buffer.getByteAmount() < SMALLEST_FILE)
        return false;
    Buffer::Reader reader = buffer.getReader();
    return reader.readU32(Buffer::BIG) == MAGIC;
}

size_t QuiteOkImage::getSpace(const Image &image) const {
    QuiteOkImage encoder;
    Buffer scratch;
    encoder.write(image, scratch);
    return scratch.getByteAmount();
}

bool QuiteOkImage::supports(const PixelFormatColor &) const {
    return true;
}

int QuiteOkImage::write(const Image &image, Buffer &out) {
    resetState(state);
    const PixelFormatColor &format = *image.getPixelFormat();
    unsigned channels = channelsFor(&format);
    size_t count = static_cast<size_t>(image.getWidth()) * image.getHeight();
    out.reserve(out.getByteAmount() + HEADER_SIZE + count * MAX_CHUNK_SIZE + 1 + END_MARKER_SIZE);
    appendHeader(image, channels, out);
    bool directColor = dynamic_cast<const ColorImage *>(&image) != nullptr;
    if(directColor && hasByteChannels(format) && image.getDirectGridSize() == count * format.byteSize()) {
        TableSource source{image.getDirectGridData(), format.byteSize(), channels == 4, {}, {}, {}, {}};
        fillSourceTables(format, image.getEndian(), source);
        encodePixels(source, count, state, out.getVector());
    } else {
        encodePixels(ColorSource{image, image.getWidth(), channels == 4}, count, state, out.getVector());
    }
    out.add(END_MARKER, END_MARKER_SIZE);
    return WRITE_DONE;
}

// Everything about the header is checked before the image changes: its size
// comes from the file, so it must be one the file's bytes can describe.
int QuiteOkImage::read(const Buffer &in, ColorImage &image) {
    resetState(state);
    size_t size = in.getByteAmount();
    if(size < SMALLEST_FILE)
        return READ_TOO_SHORT;
    Buffer::Reader reader = in.getReader();
    if(reader.readU32(Buffer::BIG) != MAGIC)
        return READ_BAD_MAGIC;
    uint32_t width = reader.readU32(Buffer::BIG);
    uint32_t height = reader.readU32(Buffer::BIG);
    if(width == 0 || height == 0)
        return READ_ZERO_SIZE;
    if(width > 0xFFFF || height > 0xFFFF)
        return READ_SIDE_TOO_LONG;
    // Chunks start in the size - 22 bytes between header and end marker, and
    // the longest run a chunk byte can give is 62 pixels.
    uint64_t count = static_cast<uint64_t>(width) * height;
    if(count > MAX_PIXELS || count > MAX_RUN * static_cast<uint64_t>(size - HEADER_SIZE - END_MARKER_SIZE))
        return READ_TOO_MANY_PIXELS;
    if(!hasEndMarker(in.dat(), size))
        return READ_NO_END_MARKER;
    image.setDimensions(static_cast<unsigned short>(width), static_cast<unsigned short>(height));
    size_t done = decodeInto(in, static_cast<size_t>(count), state, image);
    return done == count ? READ_DONE : READ_INCOMPLETE;
}

}
}
