#ifndef UTILITIES_IMAGE_FORMAT_IMAGE_FILE_H
#define UTILITIES_IMAGE_FORMAT_IMAGE_FILE_H

#include "utilities/ImageFormat/ImageFormat.h"

#include <memory>
#include <string>

namespace Utilities {
namespace ImageFormat {

// An image encoded for its file by the chooser's first writer that takes its
// pixel format, then written beside a base path with that writer's
// extension. Only a finished encoding is written: an image that no writer
// takes, or that its writer refuses, leaves no file and any older file of
// that name as it was.
class ImageFile {
public:
    // Results of the encoding (getResult) and of write.
    static constexpr int WRITE_DONE = 1;
    // No writer takes the image's pixel format.
    static constexpr int WRITE_NO_WRITER = 0;
    // The writer refused the image (one without pixels, or with fewer bytes
    // than its size needs) or failed while encoding it.
    static constexpr int WRITE_ENCODE_FAILED = -1;
    // The file could not be written; the line on standard error says why,
    // and an older file of that name is left as it was.
    static constexpr int WRITE_FILE_FAILED = -2;

    // Encodes image; getResult says whether that was done.
    explicit ImageFile(const ImageFormat::Image &image);
    ~ImageFile();
    ImageFile(const ImageFile &) = delete;
    ImageFile &operator=(const ImageFile &) = delete;

    // WRITE_DONE when the image was encoded, else WRITE_NO_WRITER or WRITE_ENCODE_FAILED.
    int getResult() const { return result; }
    // The encoded file's bytes, when getResult is WRITE_DONE.
    const Buffer &getEncoding() const { return encoded; }
    // The base path with the writer's extension; the base path itself when no writer takes the image.
    std::string getPath(const std::string &pathWithoutExtension) const;
    // Writes the encoding to getPath(pathWithoutExtension), replacing any file
    // there: WRITE_DONE, WRITE_FILE_FAILED, or getResult() when the image was
    // not encoded (nothing written then).
    int write(const std::string &pathWithoutExtension) const;

private:
    std::unique_ptr<ImageFormat> writer;
    Buffer encoded;
    int result;
};

}
}

#endif // UTILITIES_IMAGE_FORMAT_IMAGE_FILE_H
