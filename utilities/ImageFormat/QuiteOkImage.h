#ifndef UTILITIES_IMAGE_FORMAT_QUITE_OK_IMAGE_H
#define UTILITIES_IMAGE_FORMAT_QUITE_OK_IMAGE_H

#include "utilities/ImageFormat/ImageFormat.h"

#include <array>
#include <cstdint>

namespace Utilities {
namespace ImageFormat {

// The QOI ("Quite OK Image") format, written and read. Files are written
// with 4 channels for RGBA and grey-with-alpha images and 3 otherwise, and
// always with colour space 1; the reader ignores both bytes.
class QuiteOkImage : public ImageFormat {
public:
    static const std::string FILE_EXTENSION;

    static constexpr int WRITE_DONE = 1;

    // Results of read. For every negative result the image is left unchanged.
    static constexpr int READ_DONE = 1;
    // The chunks ran out early; the pixels decoded so far are stored.
    static constexpr int READ_INCOMPLETE = 0;
    static constexpr int READ_TOO_SHORT = -1;
    static constexpr int READ_BAD_MAGIC = -2;
    static constexpr int READ_ZERO_SIZE = -3;
    static constexpr int READ_NO_END_MARKER = -4;
    // More pixels than the reference decoder's limit, or than the chunks of
    // a file that size could possibly describe.
    static constexpr int READ_TOO_MANY_PIXELS = -5;
    // A side above 65535, which an image cannot hold.
    static constexpr int READ_SIDE_TOO_LONG = -6;

    // The reference implementation's limit on width × height.
    static constexpr uint64_t MAX_PIXELS = 400000000;

    QuiteOkImage();

    ImageFormat *duplicate() const override;
    // True for more than 22 bytes that begin with "qoif".
    bool isFormat(const Buffer &buffer) const override;
    bool canRead() const override { return true; }
    bool canWrite() const override { return true; }
    size_t getSpace(const Image &image) const override;
    bool supports(const PixelFormatColor &format) const override;
    std::string getExtension() const override { return FILE_EXTENSION; }
    // Always WRITE_DONE.
    int write(const Image &image, Buffer &out) override;
    // One of the READ_ results above.
    int read(const Buffer &in, ColorImage &image) override;

    // The working state of one encoding or decoding, reset at its start.
    struct Pixel {
        uint8_t red, green, blue, alpha;
    };
    struct State {
        std::array<Pixel, 64> colorIndex;
        Pixel previous;
        uint8_t run;
    };

private:
    State state;
};

}
}

#endif // UTILITIES_IMAGE_FORMAT_QUITE_OK_IMAGE_H
