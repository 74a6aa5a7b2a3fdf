#ifndef TESTS_SUPPORT_PNG_READ_BACK_H
#define TESTS_SUPPORT_PNG_READ_BACK_H

#include "tests/support/viewer/ScreenImage.h"

#include <png.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace Support {

// The layouts libpng converts a file into, whatever the file itself holds:
// one, three or four bytes a pixel.
enum class PngLayout : png_uint_32 {
    GREY = PNG_FORMAT_GRAY,
    RGB = PNG_FORMAT_RGB,
    RGBA = PNG_FORMAT_RGBA
};

// A PNG file decoded by libpng itself, for checking exports with a reader
// that shares no code with the writer.
struct PngPixels {
    bool read = false;
    unsigned width = 0;
    unsigned height = 0;
    // Row by row from the top, each pixel in the layout asked for.
    std::vector<uint8_t> pixels;

    // The pixel at (x, y) of a file read as RGBA.
    std::array<int, 4> at(unsigned x, unsigned y) const {
        const uint8_t *pixel = pixels.data() + (static_cast<size_t>(y) * width + x) * 4;
        return {pixel[0], pixel[1], pixel[2], pixel[3]};
    }
};

// Not read (read false, no pixels) when libpng refuses the file or it is missing.
inline PngPixels readPng(const std::string &path, PngLayout layout = PngLayout::RGBA) {
    PngPixels result;
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if(png_image_begin_read_from_file(&image, path.c_str()) == 0)
        return result;
    image.format = static_cast<png_uint_32>(layout);
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return result;
    }
    result.read = true;
    result.width = image.width;
    result.height = image.height;
    result.pixels = std::move(pixels);
    return result;
}

// A screenshot as the viewer tests compare pictures: top row first, without
// alpha; empty when the file cannot be read as a PNG.
inline ScreenImage readPngPicture(const std::string &path) {
    const PngPixels file = readPng(path);
    ScreenImage picture;
    if(!file.read)
        return picture;
    picture.width = file.width;
    picture.height = file.height;
    picture.rgb.reserve(static_cast<size_t>(file.width) * file.height * 3);
    for(size_t pixel = 0; pixel + 3 < file.pixels.size(); pixel += 4)
        picture.rgb.insert(picture.rgb.end(), file.pixels.begin() + pixel, file.pixels.begin() + pixel + 3);
    return picture;
}

}

#endif // TESTS_SUPPORT_PNG_READ_BACK_H
