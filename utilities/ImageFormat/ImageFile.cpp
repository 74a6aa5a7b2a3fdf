/*
 * Encodes an image once, at construction, with a private copy of the chosen writer, keeping the
 * bytes and a result code; write then only saves those bytes under the writer's extension.
 */
#include "ImageFile.h"

#include "utilities/ImageFormat/Chooser.h"

namespace Utilities {
namespace ImageFormat {

ImageFile::ImageFile(const ImageFormat::Image &image) : result(WRITE_NO_WRITER) {
    Chooser chooser;
    const ImageFormat *chosen = chooser.getWriterReference(*image.getPixelFormat());
    if(chosen == nullptr)
        return;
    // The chooser's formats die with it; a copy keeps the extension and does the encoding.
    writer.reset(chosen->duplicate());
    // Any result but 1, whatever the format's own code, becomes WRITE_ENCODE_FAILED.
    result = writer->write(image, encoded) == 1 ? WRITE_DONE : WRITE_ENCODE_FAILED;
}

ImageFile::~ImageFile() {}

std::string ImageFile::getPath(const std::string &pathWithoutExtension) const {
    return writer != nullptr ? writer->appendExtension(pathWithoutExtension) : pathWithoutExtension;
}

int ImageFile::write(const std::string &pathWithoutExtension) const {
    if(result != WRITE_DONE)
        return result;
    return encoded.write(getPath(pathWithoutExtension)) ? WRITE_DONE : WRITE_FILE_FAILED;
}

}
}
