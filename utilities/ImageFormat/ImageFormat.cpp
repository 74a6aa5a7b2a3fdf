/*
 * Default members for all formats: the dotted file name, and a read that refuses.
 */
#include "ImageFormat.h"

namespace Utilities {
namespace ImageFormat {

ImageFormat::~ImageFormat() {}

std::string ImageFormat::appendExtension(const std::string &name) const {
    return name + "." + getExtension();
}

int ImageFormat::read(const Buffer &, ColorImage &) {
    return READ_UNSUPPORTED;
}

}
}
