#ifndef UTILITIES_PIXEL_FORMAT_COLOR_H
#define UTILITIES_PIXEL_FORMAT_COLOR_H

#include "utilities/Buffer.h"
#include "utilities/PixelFormat.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Utilities {

// The byte encoding of one colour. Every image, palette and image file format
// exchanges colours as GenericColor and leaves the bytes to one of these.
class PixelFormatColor : public PixelFormat {
public:
    // Four channels, nominally 0 to 1; nothing clamps them.
    struct GenericColor {
        float red;
        float green;
        float blue;
        float alpha;
    };

    // Values of the gamma flag: channels stored linear, or with a gamma of 2.2.
    static constexpr int32_t LINEAR = 0;
    static constexpr int32_t GAMMA_2_2 = 1;

    explicit PixelFormatColor(int32_t gamma = LINEAR) : gamma(gamma) {}
    virtual ~PixelFormatColor();

    // A new format of the same class and gamma flag; the caller owns it.
    virtual PixelFormat *duplicate() const = 0;
    virtual std::string getName() const = 0;
    virtual unsigned byteSize() const = 0;
    // Encodes one colour at the writer and moves it by byteSize(); throws
    // Buffer::BufferOutOfBounds when the pixel does not fit.
    virtual void writePixel(Buffer::Writer &writer, Buffer::Endian endian, const GenericColor &color) const = 0;
    // Decodes one pixel at the reader and moves it by byteSize(); throws
    // Buffer::BufferOutOfBounds when the pixel does not fit.
    virtual GenericColor readPixel(Buffer::Reader &reader, Buffer::Endian endian) const = 0;

    // duplicate() as a colour format; null should a format hand back another kind.
    std::unique_ptr<PixelFormatColor> duplicateColor() const;

    int32_t getGamma() const { return gamma; }

    // A linear channel as a field of largest value maximum (255 or 31):
    // trunc(value × maximum + 0.5), the product in single precision, wrapped
    // into the field's bits. NaN and values far out of range give 0.
    static uint32_t encodeLinear(float value, uint32_t maximum);
    // A field of largest value maximum as a linear channel: value / maximum.
    static float decodeLinear(uint32_t value, uint32_t maximum);

protected:
    // The channel rules above, with gamma 2.2 when the flag asks for it.
    uint32_t encodeChannel(float value, uint32_t maximum) const;
    float decodeChannel(uint32_t value, uint32_t maximum) const;

    int32_t gamma;
};

}

#endif // UTILITIES_PIXEL_FORMAT_COLOR_H
