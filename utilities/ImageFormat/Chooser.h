#ifndef UTILITIES_IMAGE_FORMAT_CHOOSER_H
#define UTILITIES_IMAGE_FORMAT_CHOOSER_H

#include "utilities/ImageFormat/ImageFormat.h"

#include <memory>
#include <vector>

namespace Utilities {
namespace ImageFormat {

// One object of every image file format, PNG first, with the lists of those
// that write and those that read. Exporters write with the first writer that
// supports an image's pixel format.
class Chooser {
public:
    Chooser();
    Chooser(const Chooser &) = delete;
    Chooser &operator=(const Chooser &) = delete;
    virtual ~Chooser();

    // The first writer that supports format, or null; still owned here.
    ImageFormat *getWriterReference(const PixelFormatColor &format) const;

    const std::vector<ImageFormat *> &getWriters() const { return writers; }
    const std::vector<ImageFormat *> &getReaders() const { return readers; }

private:
    std::vector<std::unique_ptr<ImageFormat>> formats;
    std::vector<ImageFormat *> writers;
    std::vector<ImageFormat *> readers;
};

}
}

#endif // UTILITIES_IMAGE_FORMAT_CHOOSER_H
