// The main job: a generated mission of a real one's size opened and exported
// decoded, against the encoders alone writing the same files (libpng
// encoding the same images, one fwrite for each other file's bytes), both
// measured in the same run. Prints the ratio and where the time goes.
#include "data/mission/IFF.h"
#include "data/mission/Resource.h"
#include "data/mission/TagID.h"

#include "tests/support/mission/MissionFileBuilder.h"
#include "tests/support/process/OutputCapture.h"
#include "tests/support/mission/SampleMission.h"
#include "tests/support/files/ScratchFolder.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using Data::Mission::tagID;
using Support::Bytes;
using Support::ByteWriter;
using Support::MissionFileBuilder;
using Utilities::Buffer;

constexpr uint32_t TEXTURES = 64;
// Each pair is one boned and one morphing model.
constexpr uint32_t MODEL_PAIRS = 100;
constexpr uint32_t SECTIONS = 256;
constexpr uint32_t GRID_SIDE = 32;
constexpr uint32_t SOUNDS = 24;
constexpr uint32_t SOUND_SAMPLES = 40000;
constexpr uint32_t MUSIC_BLOCKS = 256;
constexpr uint32_t MUSIC_BLOCK_SAMPLES = 4000;

// 8-bit samples of a triangle wave around 128.
Bytes tone(size_t count, unsigned period) {
    Bytes samples(count);
    for(size_t i = 0; i < count; i++) {
        unsigned phase = static_cast<unsigned>(i % period);
        unsigned rise = phase < period / 2 ? phase : period - phase;
        samples[i] = static_cast<uint8_t>(64 + rise * 256 / period);
    }
    return samples;
}

// A canonical RIFF WAVE file, 8-bit mono at 22050 Hz.
Bytes wave(unsigned period) {
    Bytes samples = tone(SOUND_SAMPLES, period);
    ByteWriter out(Buffer::LITTLE);
    out.text("RIFF").u32(static_cast<uint32_t>(36 + samples.size())).text("WAVE");
    out.text("fmt ").u32(16).u16(1).u16(1).u32(22050).u32(22050).u16(1).u16(8);
    out.text("data").u32(static_cast<uint32_t>(samples.size())).bytes(samples);
    return out.take();
}

// A map tile grid that places every section four times.
Bytes mapGrid(const MissionFileBuilder &file) {
    ByteWriter grid = file.payload();
    grid.zeros(8).u32(GRID_SIDE).u32(GRID_SIDE).zeros(20);
    for(uint32_t cell = 0; cell < GRID_SIDE * GRID_SIDE; cell++)
        grid.u32((cell % SECTIONS + 1) << 2);
    return file.payload().chunk(tagID("GRDB"), grid.take()).take();
}

// 64 textures, 200 models with bone or morph animation, 256 terrain sections
// under a 32 x 32 grid, sounds, sound effects and music: about 9 MB. With
// undecoded, every resource tag is one the toolkit does not know, so that
// opening it reads the same chunks and decodes nothing.
Bytes makeMission(bool undecoded) {
    MissionFileBuilder built(Buffer::LITTLE);
    built.ctrl();
    for(uint32_t id = 1; id <= TEXTURES; id++)
        built.resource(tagID("Cbmp"), id, Support::samplePaletteTexture(built));
    for(uint32_t pair = 0; pair < MODEL_PAIRS; pair++)
        Support::addSampleModels(built);
    for(uint32_t section = 0; section < SECTIONS; section++)
        Support::addSampleTerrainSection(built);
    built.resource(tagID("Cptc"), 41, mapGrid(built));
    for(uint32_t sound = 0; sound < SOUNDS; sound++) {
        built.resource(tagID("Cwav"), 100 + sound, wave(40 + sound));
        built.resource(tagID("snds"), 200 + sound, built.payload().u32(0).bytes(tone(SOUND_SAMPLES, 30 + sound)).take());
    }
    for(uint32_t block = 0; block < MUSIC_BLOCKS; block++) {
        const Bytes samples = tone(MUSIC_BLOCK_SAMPLES, 50 + block % 7);
        built.music(built.payload().zeros(16).u16(MUSIC_BLOCK_SAMPLES / 2).u16(0).bytes(samples).take());
    }
    Bytes bytes = built.bytes();
    if(undecoded) {
        // Every "SHDR" record's resource tag, 8 bytes after the sub-tag,
        // starts with an "X" (stored last in a little-endian file).
        for(size_t at = 0; at + 12 <= bytes.size(); at++) {
            if(std::memcmp(&bytes[at], "RDHS", 4) == 0)
                bytes[at + 11] = 'X';
        }
    }
    return bytes;
}

struct MissionFile {
    Support::ScratchFolder folder;
    std::string path;
    size_t size = 0;
};

const MissionFile &missionFile(bool undecoded) {
    static std::map<bool, MissionFile> files;
    auto found = files.find(undecoded);
    if(found != files.end())
        return found->second;
    MissionFile &file = files[undecoded];
    file.path = file.folder.file("export.mis");
    Bytes bytes = makeMission(undecoded);
    file.size = bytes.size();
    Support::saveBytes(file.path, bytes);
    return file;
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// What one decoded export writes, read back: each PNG image decoded to its
// pixels in the file's own layout, every other file as its bytes.
struct Outputs {
    struct Image {
        std::string name;
        png_image description;
        std::vector<uint8_t> pixels;
        std::vector<uint8_t> colormap;
    };
    struct File {
        std::string name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Image> images;
    std::vector<File> files;
    size_t largestImage = 0;
};

bool readPng(const std::string &path, Outputs::Image &image) {
    std::memset(&image.description, 0, sizeof(image.description));
    image.description.version = PNG_IMAGE_VERSION;
    if(png_image_begin_read_from_file(&image.description, path.c_str()) == 0)
        return false;
    image.pixels.resize(PNG_IMAGE_SIZE(image.description));
    image.colormap.resize(PNG_IMAGE_COLORMAP_SIZE(image.description));
    return png_image_finish_read(&image.description, nullptr, image.pixels.data(), 0, image.colormap.data()) != 0;
}

const Outputs &outputs() {
    static Outputs read;
    if(!read.images.empty())
        return read;
    Support::ScratchFolder folder;
    {
        Support::OutputCapture quiet(std::cout), quietErrors(std::cerr);
        Data::Mission::IFF container;
        container.open(missionFile(false).path.c_str());
        container.exportAllResources(folder.path().c_str(), true, {});
    }
    for(const std::string &name : folder.listFiles()) {
        if(name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) {
            Outputs::Image image;
            image.name = name;
            if(readPng(folder.file(name), image)) {
                read.largestImage = std::max<size_t>(read.largestImage, PNG_IMAGE_PNG_SIZE_MAX(image.description));
                read.images.push_back(std::move(image));
            }
        } else {
            read.files.push_back({name, folder.read(name)});
        }
    }
    return read;
}

void writeFile(const std::string &path, const uint8_t *bytes, size_t count) {
    if(std::FILE *file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes, 1, count, file);
        std::fclose(file);
    }
}

// Opening, split from the decoding by opening the undecoded twin of the file.
void BM_Open(benchmark::State &state) {
    const MissionFile &file = missionFile(state.range(0) != 0);
    Support::OutputCapture quiet(std::cout), quietErrors(std::cerr);
    for(auto _ : state) {
        Data::Mission::IFF container;
        container.open(file.path.c_str());
        benchmark::DoNotOptimize(container.getType());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size));
}

// The whole job: open, decode and export decoded into an empty folder; adds
// the time of opening and of exporting.
double runJob(const MissionFile &file, const std::string &folder, double &openTime, double &exportTime) {
    const auto start = std::chrono::steady_clock::now();
    Data::Mission::IFF container;
    container.open(file.path.c_str());
    const double opened = millisecondsSince(start);
    const auto exportStart = std::chrono::steady_clock::now();
    container.exportAllResources(folder.c_str(), true, {});
    const double exported = millisecondsSince(exportStart);
    openTime += opened;
    exportTime += exported;
    return opened + exported;
}

// The encoders alone on the same data: libpng encodes each image into one
// reused buffer, and every file is written with one fwrite. Adds the time
// of encoding and of writing.
double runEncoders(
    const Outputs &data, const std::string &folder, std::vector<uint8_t> &encoded, double &encodeTime, double &writeTime) {
    double encoding = 0, writing = 0;
    for(const Outputs::Image &image : data.images) {
        const auto start = std::chrono::steady_clock::now();
        png_image description = image.description;
        description.opaque = nullptr;
        png_alloc_size_t size = encoded.size();
        if(png_image_write_to_memory(&description, encoded.data(), &size, 0, image.pixels.data(), 0,
               image.colormap.empty() ? nullptr : image.colormap.data()) == 0)
            size = 0;
        const auto written = std::chrono::steady_clock::now();
        writeFile(folder + image.name, encoded.data(), size);
        encoding += std::chrono::duration<double, std::milli>(written - start).count();
        writing += millisecondsSince(written);
    }
    const auto start = std::chrono::steady_clock::now();
    for(const Outputs::File &file : data.files)
        writeFile(folder + file.name, file.bytes.data(), file.bytes.size());
    writing += millisecondsSince(start);
    encodeTime += encoding;
    writeTime += writing;
    return encoding + writing;
}

// Each iteration runs the job and then the encoders alone, so that both
// meet the same load of a shared machine; the iteration time is the job's.
void BM_ExportAgainstEncoders(benchmark::State &state) {
    const MissionFile &file = missionFile(false);
    const Outputs &data = outputs();
    std::vector<uint8_t> encoded(data.largestImage);
    Support::OutputCapture quiet(std::cout), quietErrors(std::cerr);
    double openTime = 0, exportTime = 0, encodeTime = 0, writeTime = 0, jobTime = 0, aloneTime = 0;
    for(auto _ : state) {
        Support::ScratchFolder jobFolder, aloneFolder;
        const double job = runJob(file, jobFolder.path(), openTime, exportTime);
        aloneTime += runEncoders(data, aloneFolder.path(), encoded, encodeTime, writeTime);
        jobTime += job;
        state.SetIterationTime(job / 1000.0);
    }
    using benchmark::Counter;
    state.counters["open_ms"] = Counter(openTime, Counter::kAvgIterations);
    state.counters["export_ms"] = Counter(exportTime, Counter::kAvgIterations);
    state.counters["alone_ms"] = Counter(aloneTime, Counter::kAvgIterations);
    state.counters["encode_ms"] = Counter(encodeTime, Counter::kAvgIterations);
    state.counters["write_ms"] = Counter(writeTime, Counter::kAvgIterations);
    state.counters["ratio"] = jobTime / aloneTime;
    state.counters["images"] = static_cast<double>(data.images.size());
    state.counters["other_files"] = static_cast<double>(data.files.size());
}

// The decoded export of each resource type of one opened mission, for the
// split of the encoding: counters in milliseconds by file extension.
void BM_ExportByType(benchmark::State &state) {
    const MissionFile &file = missionFile(false);
    Support::OutputCapture quiet(std::cout), quietErrors(std::cerr);
    Data::Mission::IFF container;
    container.open(file.path.c_str());
    std::map<std::string, double> times;
    for(auto _ : state) {
        Support::ScratchFolder out;
        double total = 0;
        for(const Data::Mission::Resource *resource : container.getAllResources()) {
            const std::string path = out.file(resource->getFullName(static_cast<unsigned>(resource->getIndexWithinTag())));
            const auto start = std::chrono::steady_clock::now();
            resource->write(path.c_str(), {});
            const double spent = millisecondsSince(start);
            times["type_" + resource->getFileExtension()] += spent;
            total += spent;
        }
        state.SetIterationTime(total / 1000.0);
    }
    for(const auto &entry : times)
        state.counters[entry.first] = benchmark::Counter(entry.second, benchmark::Counter::kAvgIterations);
}

// Times on a shared machine vary by a tenth from run to run: every figure is
// the median of five repetitions.
BENCHMARK(BM_Open)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ExportAgainstEncoders)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ExportByType)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Keeps each benchmark's median time and counters for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    std::map<std::string, double> counters;

    void ReportRuns(const std::vector<Run> &runs) override {
        for(const Run &run : runs) {
            if(run.run_type != Run::RT_Aggregate || run.aggregate_name != "median")
                continue;
            std::string name = run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
            times[name] = run.GetAdjustedRealTime();
            for(const auto &counter : run.counters)
                counters[counter.first] = counter.second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    bool has(const std::string &name) const { return times.count(name) != 0; }
};

void printSummary(const SummaryReporter &reporter) {
    if(reporter.counters.count("ratio") == 0)
        return;
    const double open = reporter.counters.at("open_ms"), exported = reporter.counters.at("export_ms");
    const double write = reporter.counters.at("write_ms");
    // Opening the undecoded twin reads the same chunks: the rest of the
    // opening is the decoders and the links between resources. The job
    // writes the same bytes the encoders alone write.
    const double read = reporter.has("BM_Open/1") ? std::min(open, reporter.times.at("BM_Open/1")) : 0.0;
    std::printf("job %.1f ms: open %.1f, decode %.1f, encode %.1f, write %.1f; encoders alone %.1f ms: encode %.1f, write %.1f\n",
        open + exported, read, open - read, exported - write, write, reporter.counters.at("alone_ms"),
        reporter.counters.at("encode_ms"), write);
    std::printf("decoded export by type (ms):");
    for(const auto &counter : reporter.counters) {
        const std::string &name = counter.first;
        if(name.compare(0, 5, "type_") == 0)
            std::printf(" %s %.1f", name.substr(5).c_str(), counter.second);
    }
    std::printf("\n");
    std::printf("mission export / encoders alone = %.3f (target at most 1.3)\n", reporter.counters.at("ratio"));
}

}

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(reporter);
    benchmark::Shutdown();
    return 0;
}
