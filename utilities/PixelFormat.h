#ifndef UTILITIES_PIXEL_FORMAT_H
#define UTILITIES_PIXEL_FORMAT_H

namespace Utilities {

// Root of every pixel format; duplicate() hands formats back as this type,
// and callers cast the result to PixelFormatColor.
class PixelFormat {
public:
    virtual ~PixelFormat() = default;
};

}

#endif // UTILITIES_PIXEL_FORMAT_H
