/*
 * Owns one object of each image file format and keeps plain pointers to them in writer and reader
 * lists, valid only while this chooser lives.
 */
#include "Chooser.h"

#include "utilities/ImageFormat/PortableNetworkGraphics.h"
#include "utilities/ImageFormat/QuiteOkImage.h"

namespace Utilities {
namespace ImageFormat {

Chooser::Chooser() {
    // Order decides lookups: QuiteOkImage supports every format, so it is chosen only when PNG is
    // not.
    formats.push_back(std::make_unique<PortableNetworkGraphics>());
    formats.push_back(std::make_unique<QuiteOkImage>());
    for(const std::unique_ptr<ImageFormat> &format : formats) {
        if(format->canWrite())
            writers.push_back(format.get());
        if(format->canRead())
            readers.push_back(format.get());
    }
}

Chooser::~Chooser() {}

ImageFormat *Chooser::getWriterReference(const PixelFormatColor &format) const {
    for(ImageFormat *writer : writers) {
        if(writer->supports(format))
            return writer;
    }
    return nullptr;
}

}
}
