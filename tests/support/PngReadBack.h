#ifndef TESTS_SUPPORT_PNG_READ_BACK_H
#define TESTS_SUPPORT_PNG_READ_BACK_H

#include "ScreenImage.h"

#include <png.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Support {

// A PNG file decoded by libpng itself into 8-bit RGBA, for checking exports
// with a reader that shares no code with the writer.
struct PngPixels {
    bool read = false;
    unsigned width = 0;
    unsigned height = 0;
    std::vector<uint8_t> rgba;

    std::array<int, 4> at(unsigned x, unsigned y) const {
        const uint8_t *pixel = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
        return {pixel[0], pixel[1], pixel[2], pixel[3]};
    }
};

inline PngPixels readPng(const std::string &path) {
    PngPixels result;
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if(png_image_begin_read_from_file(&image, path.c_str()) == 0)
        return result;
    image.format = PNG_FORMAT_RGBA;
    result.rgba.resize(PNG_IMAGE_SIZE(image));
    if(png_image_finish_read(&image, nullptr, result.rgba.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return result;
    }
    result.read = true;
    result.width = image.width;
    result.height = image.height;
    return result;
}

// A screenshot as the viewer tests compare pictures: top row first, without
// alpha; empty when the file cannot be read as a PNG.
inline ScreenImage readPngPicture(const std::string &path) {
    const PngPixels pixels = readPng(path);
    ScreenImage picture;
    if(!pixels.read)
        return picture;
    picture.width = pixels.width;
    picture.height = pixels.height;
    picture.rgb.reserve(static_cast<size_t>(pixels.width) * pixels.height * 3);
    for(size_t pixel = 0; pixel + 3 < pixels.rgba.size(); pixel += 4)
        picture.rgb.insert(picture.rgb.end(), pixels.rgba.begin() + pixel, pixels.rgba.begin() + pixel + 3);
    return picture;
}

}

#endif // TESTS_SUPPORT_PNG_READ_BACK_H
