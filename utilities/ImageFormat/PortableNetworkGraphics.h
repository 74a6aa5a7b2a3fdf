#ifndef UTILITIES_IMAGE_FORMAT_PORTABLE_NETWORK_GRAPHICS_H
#define UTILITIES_IMAGE_FORMAT_PORTABLE_NETWORK_GRAPHICS_H

#include "utilities/ImageFormat/ImageFormat.h"

namespace Utilities {
namespace ImageFormat {

// PNG through libpng's simplified write interface; it does not read.
// Grey, grey with alpha, RGB and RGBA images are written as they are,
// 5-5-5-1 images and palette images as 8-bit RGBA.
class PortableNetworkGraphics : public ImageFormat {
public:
    static const std::string FILE_EXTENSION;

    // Results of write; on each failure out is left as it was.
    static constexpr int WRITE_DONE = 1;
    static constexpr int WRITE_UNSUPPORTED_FORMAT = -1;
    static constexpr int WRITE_ENCODER_FAILED = -2;
    static constexpr int WRITE_EMPTY_RESULT = -3;
    static constexpr int WRITE_SPACE_EXCEEDED = -5;

    ImageFormat *duplicate() const override;
    bool isFormat(const Buffer &buffer) const override;
    bool canRead() const override { return false; }
    bool canWrite() const override { return true; }
    size_t getSpace(const Image &image) const override;
    bool supports(const PixelFormatColor &format) const override;
    std::string getExtension() const override { return FILE_EXTENSION; }
    int write(const Image &image, Buffer &out) override;
};

}
}

#endif // UTILITIES_IMAGE_FORMAT_PORTABLE_NETWORK_GRAPHICS_H
