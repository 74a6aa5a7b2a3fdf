#ifndef UTILITIES_IMAGE_FORMAT_IMAGE_FORMAT_H
#define UTILITIES_IMAGE_FORMAT_IMAGE_FORMAT_H

#include "utilities/Buffer.h"
#include "utilities/Grid2DPlacementNormal.h"
#include "utilities/ImageBase2D.h"
#include "utilities/ImageColor2D.h"
#include "utilities/PixelFormatColor.h"

#include <cstddef>
#include <string>

namespace Utilities {
namespace ImageFormat {

// An image file format. write and read are not const: a format may keep
// working state in its object for the length of one call.
class ImageFormat {
public:
    using Image = ImageBase2D<Grid2DPlacementNormal, unsigned char>;
    using ColorImage = ImageColor2D<Grid2DPlacementNormal, unsigned char>;

    // What read returns for a format that cannot read.
    static constexpr int READ_UNSUPPORTED = -1;

    virtual ~ImageFormat();

    // A new object of the same format; the caller owns it.
    virtual ImageFormat *duplicate() const = 0;
    // Whether the bytes begin like a file of this format.
    virtual bool isFormat(const Buffer &buffer) const = 0;
    virtual bool canRead() const = 0;
    virtual bool canWrite() const = 0;
    // The exact number of bytes write would append for image; 0 when it cannot.
    virtual size_t getSpace(const Image &image) const = 0;
    // Whether images in format can be encoded.
    virtual bool supports(const PixelFormatColor &format) const = 0;
    // The file extension, without a dot.
    virtual std::string getExtension() const = 0;
    // name, a dot and the extension.
    virtual std::string appendExtension(const std::string &name) const;
    // Appends the encoded file after the bytes already in out: 1 when done,
    // a negative code of the format otherwise, out then unchanged.
    virtual int write(const Image &image, Buffer &out) = 0;
    // Decodes in into image: 1 when done; READ_UNSUPPORTED here.
    virtual int read(const Buffer &in, ColorImage &image);
};

}
}

#endif // UTILITIES_IMAGE_FORMAT_IMAGE_FORMAT_H
