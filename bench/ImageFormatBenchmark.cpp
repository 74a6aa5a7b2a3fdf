// PNG export of a 5-5-5-1 texture against libpng alone, and QOI encoding and
// decoding against the reference qoi.h; prints the ratios at the end.

#include "utilities/Image2D.h"
#include "utilities/ImageFormat/PortableNetworkGraphics.h"
#include "utilities/ImageFormat/QuiteOkImage.h"
#include "utilities/PixelFormatColor_R5G5B5A1.h"
#include "utilities/PixelFormatColor_R8G8B8A8.h"

#include <benchmark/benchmark.h>
#include <png.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
#define QOI_IMPLEMENTATION
#include <qoi.h>
#pragma GCC diagnostic pop

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using Utilities::Buffer;
using Utilities::Image2D;

namespace {

// The seed steps as seed * 1664525 + 1013904223 modulo 2^32, and the low 8 bits are dropped
// because they repeat with short periods. From seed 1 the new seed is 1015568748 and the result is
// 3967065.
uint32_t nextRandom(uint32_t &seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

// A texture-like picture: smooth gradients, flat patches and noisy patches.
Image2D makeImage(unsigned short side, const Utilities::PixelFormatColor &format) {
    Image2D image(side, side, format, Buffer::NO_SWAP);
    // Fixed seed, so every call with the same side draws the same picture and each run measures
    // the same input.
    uint32_t seed = 1;
    for(unsigned short y = 0; y < side; y++) {
        for(unsigned short x = 0; x < side; x++) {
            // Blocks of 32 by 32 pixels cycle through four patches: gradient, flat gray, noisy
            // blue and gradient with alpha 0.9. For example, x = 40 and y = 70 give (1 + 2 * 3) %
            // 4 = 3.
            unsigned patch = (x / 32 + y / 32 * 3) % 4;
            // Drawn for every pixel, even where unused, so each pixel's noise depends only on its
            // place in the scan.
            float noise = (nextRandom(seed) % 256) / 255.0f;
            float red = x / float(side), green = y / float(side), blue = 0.5f;
            if(patch == 1)
                red = green = blue = 0.25f;
            else if(patch == 2)
                blue = noise;
            float alpha = patch == 3 ? 0.9f : 1.0f;
            image.writePixel(x, y, {red, green, blue, alpha});
        }
    }
    return image;
}

const Image2D &texture() {
    // Built once on the first call and shared by the three PNG benchmarks.
    static const Image2D image = makeImage(256, Utilities::PixelFormatColor_R5G5B5A1());
    return image;
}

const Image2D &photo() {
    // The larger RGBA8 picture is used by all four QOI benchmarks.
    static const Image2D image = makeImage(1024, Utilities::PixelFormatColor_R8G8B8A8());
    return image;
}

void pngExport(benchmark::State &state) {
    Utilities::ImageFormat::PortableNetworkGraphics png;
    for(auto _ : state) {
        Buffer out;
        // Only 1 counts as success. A fresh Buffer each iteration keeps the output allocation
        // inside the timing, as in pngLibpngAlone.
        if(png.write(texture(), out) != 1)
            state.SkipWithError("PNG write failed");
        benchmark::DoNotOptimize(out.dat());
    }
}

png_image describeRgba(const Image2D &rgba) {
    png_image image;
    // libpng's simplified API needs the struct zeroed and its version set before use.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = rgba.getWidth();
    image.height = rgba.getHeight();
    image.format = PNG_FORMAT_RGBA;
    return image;
}

// libpng's simplified write of the same pixels already in RGBA, into a new
// buffer of its own upper bound each time, as a caller holding RGBA would.
void pngLibpngAlone(benchmark::State &state) {
    // The conversion from 5-5-5-1 happens outside the loop, so only libpng is timed here, while
    // pngExport pays for its own conversion.
    Image2D rgba(texture(), Utilities::PixelFormatColor_R8G8B8A8());
    png_image image = describeRgba(rgba);
    for(auto _ : state) {
        // A fresh copy each run, because the write keeps its state and messages in the struct.
        png_image run = image;
        // The upper bound on the output size leaves the write room enough. size goes in as the
        // capacity and comes back as the bytes written.
        std::vector<uint8_t> memory(PNG_IMAGE_PNG_SIZE_MAX(image));
        png_alloc_size_t size = memory.size();
        // The zeros ask for no 8-bit conversion and packed rows, and the null pointer means no
        // colormap. A return of 0 means failure.
        if(png_image_write_to_memory(&run, memory.data(), &size, 0, rgba.getDirectGridData(), 0, nullptr) == 0)
            state.SkipWithError("libpng write failed");
        memory.resize(size);
        benchmark::DoNotOptimize(memory.data());
    }
}

// The same into one buffer made beforehand: the encoder and nothing else.
void pngLibpngEncoderOnly(benchmark::State &state) {
    Image2D rgba(texture(), Utilities::PixelFormatColor_R8G8B8A8());
    png_image image = describeRgba(rgba);
    // Allocated once, outside the timed loop, unlike in pngLibpngAlone.
    std::vector<uint8_t> memory(PNG_IMAGE_PNG_SIZE_MAX(image));
    for(auto _ : state) {
        png_image run = image;
        png_alloc_size_t size = memory.size();
        if(png_image_write_to_memory(&run, memory.data(), &size, 0, rgba.getDirectGridData(), 0, nullptr) == 0)
            state.SkipWithError("libpng write failed");
        benchmark::DoNotOptimize(memory.data());
    }
}

void qoiEncode(benchmark::State &state) {
    Utilities::ImageFormat::QuiteOkImage qoi;
    for(auto _ : state) {
        Buffer out;
        qoi.write(photo(), out);
        benchmark::DoNotOptimize(out.dat());
    }
}

void qoiEncodeReference(benchmark::State &state) {
    // Four channels in linear color space, read straight from the photo's RGBA grid.
    qoi_desc desc{photo().getWidth(), photo().getHeight(), 4, QOI_LINEAR};
    for(auto _ : state) {
        int length = 0;
        // qoi_encode returns memory from malloc, so the matching free is inside the timing.
        void *encoded = qoi_encode(photo().getDirectGridData(), &desc, &length);
        benchmark::DoNotOptimize(encoded);
        std::free(encoded);
    }
}

// Encoded once by this project's writer, so both decoders read the same bytes.
Buffer encodedPhoto() {
    Buffer out;
    Utilities::ImageFormat::QuiteOkImage().write(photo(), out);
    return out;
}

void qoiDecode(benchmark::State &state) {
    Buffer file = encodedPhoto();
    Utilities::ImageFormat::QuiteOkImage qoi;
    for(auto _ : state) {
        // A new target image each iteration, so making it is part of the timed decode.
        Image2D image(1, 1, Utilities::PixelFormatColor_R8G8B8A8(), Buffer::NO_SWAP);
        if(qoi.read(file, image) != 1)
            state.SkipWithError("QOI read failed");
        benchmark::DoNotOptimize(image.getDirectGridData());
    }
}

void qoiDecodeReference(benchmark::State &state) {
    Buffer file = encodedPhoto();
    for(auto _ : state) {
        qoi_desc desc;
        // Asking for 4 channels makes the reference produce RGBA, as the read above does.
        void *pixels = qoi_decode(file.dat(), static_cast<int>(file.getByteAmount()), &desc, 4);
        benchmark::DoNotOptimize(pixels);
        std::free(pixels);
    }
}

BENCHMARK(pngExport)->Unit(benchmark::kMillisecond);
BENCHMARK(pngLibpngAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(pngLibpngEncoderOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(qoiEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(qoiEncodeReference)->Unit(benchmark::kMillisecond);
BENCHMARK(qoiDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(qoiDecodeReference)->Unit(benchmark::kMillisecond);

// Prints as usual and keeps each benchmark's time for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // These benchmarks take no arguments, so benchmark_name is the function name that printRatio
    // looks up.
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for(const Run &run : runs)
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }

    void printRatio(const char *label, const std::string &ours, const std::string &reference, double target) const {
        auto mine = times.find(ours), theirs = times.find(reference);
        // A benchmark left out by a filter, or a reference time of zero, prints nothing and avoids
        // the division.
        if(mine == times.end() || theirs == times.end() || theirs->second <= 0)
            return;
        // For example, 3.0 ms against 2.5 ms gives 1.20, which meets a target of 1.2 because the
        // check is at most.
        double ratio = mine->second / theirs->second;
        std::printf("%-34s %.2fx  (target at most %.1fx: %s)\n", label, ratio, target, ratio <= target ? "met" : "MISSED");
    }

private:
    std::map<std::string, double> times;
};

}

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    // PNG export may take at most 1.2 times libpng, and QOI may take at most 1.5 times the
    // reference.
    reporter.printRatio("PNG export / libpng alone", "pngExport", "pngLibpngAlone", 1.2);
    reporter.printRatio("PNG export / libpng encoder only", "pngExport", "pngLibpngEncoderOnly", 1.2);
    reporter.printRatio("QOI encode / reference", "qoiEncode", "qoiEncodeReference", 1.5);
    reporter.printRatio("QOI decode / reference", "qoiDecode", "qoiDecodeReference", 1.5);
    benchmark::Shutdown();
    return 0;
}
