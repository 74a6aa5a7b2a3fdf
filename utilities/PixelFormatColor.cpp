#include "PixelFormatColor.h"

#include <cmath>

namespace Utilities {

namespace {

// 1 / 2.2 and 2.2 as the single-precision 2.2 makes them.
constexpr double GAMMA_ENCODE_EXPONENT = 0.4545454446934474;
constexpr double GAMMA_DECODE_EXPONENT = 2.200000047683716;

// maximum ^ 2.2 in single precision, for the two field widths in use.
double gammaDivisor(uint32_t maximum) {
    if(maximum == 31)
        return 1909.83447265625;
    if(maximum == 255)
        return 196964.703125;
    return static_cast<float>(std::pow(static_cast<double>(maximum), GAMMA_DECODE_EXPONENT));
}

// Truncates toward zero as a 32-bit conversion does and keeps the field's
// bits, so 1.002 × 255 + 0.5 wraps to 0. Values a 32-bit integer cannot hold
// (and NaN) would make the conversion undefined, so they store 0.
uint32_t truncateToField(double value, uint32_t maximum) {
    if(!(value > -2147483649.0 && value < 2147483648.0))
        return 0;
    return static_cast<uint32_t>(static_cast<int32_t>(value)) & maximum;
}

}

PixelFormatColor::~PixelFormatColor() {}

std::unique_ptr<PixelFormatColor> PixelFormatColor::duplicateColor() const {
    std::unique_ptr<PixelFormat> copy(duplicate());
    auto *color = dynamic_cast<PixelFormatColor *>(copy.get());
    if(color != nullptr)
        copy.release();
    return std::unique_ptr<PixelFormatColor>(color);
}

uint32_t PixelFormatColor::encodeLinear(float value, uint32_t maximum) {
    float product = value * static_cast<float>(maximum);
    return truncateToField(static_cast<double>(product) + 0.5, maximum);
}

float PixelFormatColor::decodeLinear(uint32_t value, uint32_t maximum) {
    return static_cast<float>(value) / static_cast<float>(maximum);
}

uint32_t PixelFormatColor::encodeChannel(float value, uint32_t maximum) const {
    if(gamma != GAMMA_2_2)
        return encodeLinear(value, maximum);
    double encoded = std::pow(static_cast<double>(value), GAMMA_ENCODE_EXPONENT) * maximum + 0.5;
    return truncateToField(encoded, maximum);
}

float PixelFormatColor::decodeChannel(uint32_t value, uint32_t maximum) const {
    if(gamma != GAMMA_2_2)
        return decodeLinear(value, maximum);
    double decoded = std::pow(static_cast<double>(value), GAMMA_DECODE_EXPONENT) / gammaDivisor(maximum);
    return static_cast<float>(decoded);
}

}
