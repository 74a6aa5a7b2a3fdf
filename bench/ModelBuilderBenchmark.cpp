// Writing a 100,000-vertex model with two morph frames as glTF, against
// writing the same number of bytes with a single fwrite. Prints the ratio of
// the two times at the end; the glTF writer should stay within 3x.

#include "utilities/ModelBuilder.h"

#include "utilities/DataTypes/ScalarType.h"
#include "utilities/DataTypes/Vec2UByteType.h"
#include "utilities/DataTypes/Vec3Type.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using Utilities::ModelBuilder;
using namespace Utilities::DataTypes;

namespace {

// 100000 vertices over 10 materials gives a new material every 10000 vertices, at v = 0, 10000, …,
// 90000.
constexpr uint32_t VERTICES = 100000;
constexpr uint32_t MATERIALS = 10;
constexpr uint32_t MORPH_FRAMES = 2;

// The base path without an extension: the writer adds ".bin" and ".gltf" to it, and the fwrite
// benchmark adds ".raw".
std::string outputBase() {
    return (std::filesystem::temp_directory_path() / "zk_model_builder_benchmark").string();
}

std::unique_ptr<ModelBuilder> makeModel() {
    auto model = std::make_unique<ModelBuilder>();
    // Components are indexed in the order they are added: 0 position, 1 normal, 2 texture
    // coordinate, 3 "_Specular". Only 0 and 1 are marked as morphing below.
    model->addVertexComponent(ModelBuilder::POSITION_COMPONENT_NAME, FLOAT, VEC3, false);
    model->addVertexComponent(ModelBuilder::NORMAL_COMPONENT_NAME, FLOAT, VEC3, false);
    model->addVertexComponent(ModelBuilder::TEX_COORD_0_COMPONENT_NAME, UNSIGNED_BYTE, VEC2, true);
    model->addVertexComponent("_Specular", FLOAT, SCALAR, false);
    model->setVertexComponentMorph(0);
    model->setVertexComponentMorph(1);
    model->setupVertexComponents(MORPH_FRAMES);
    model->allocateVertices(VERTICES);
    for(uint32_t v = 0; v < VERTICES; v++) {
        if(v % (VERTICES / MATERIALS) == 0)
            model->setMaterial("texture_" + std::to_string(v / (VERTICES / MATERIALS)) + ".png", v + 1);
        model->startVertex();
        // The moduli keep the positions varied: v = 500 gives (183, 96, 3).
        const Vec3Type position(static_cast<float>(v % 317), static_cast<float>(v % 101), static_cast<float>(v % 7));
        const Vec3Type normal(0, 1, 0);
        model->setVertexData(0, position);
        model->setVertexData(1, normal);
        // The low and high bytes of v, so v = 500 gives (244, 1).
        model->setVertexData(2, Vec2UByteType(static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)));
        model->setVertexData(3, ScalarType(static_cast<float>(v & 1)));
        for(uint32_t f = 0; f < MORPH_FRAMES; f++) {
            // Frame f lifts each position by f + 1 in y, so frame 0 by 1 and frame 1 by 2, and
            // turns each normal to +z.
            model->addMorphVertexData(0, f, position, Vec3Type(position.x, position.y + f + 1, position.z));
            model->addMorphVertexData(1, f, normal, Vec3Type(0, 0, 1));
        }
    }
    model->finish();
    return model;
}

const ModelBuilder &model() {
    // Built on the first call and shared by both benchmarks, so construction is never inside a
    // timed loop.
    static const std::unique_ptr<ModelBuilder> built = makeModel();
    return *built;
}

uint64_t writtenBytes() {
    // Writes the files once and sums their sizes. main calls this before the benchmarks, so the
    // first write and the model's construction are not timed.
    static const uint64_t bytes = [] {
        model().write(outputBase(), "benchmark");
        return std::filesystem::file_size(outputBase() + ".bin") + std::filesystem::file_size(outputBase() + ".gltf");
    }();
    return bytes;
}

void BM_WriteGltf(benchmark::State &state) {
    const ModelBuilder &builder = model();
    for(auto _ : state) {
        // Every iteration overwrites the same two files.
        if(!builder.write(outputBase(), "benchmark"))
            state.SkipWithError("the model could not be written");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * writtenBytes()));
}
BENCHMARK(BM_WriteGltf)->Unit(benchmark::kMillisecond);

void BM_FwriteSameBytes(benchmark::State &state) {
    // The same number of bytes the glTF writer produced, each set to 1.
    const std::vector<char> bytes(writtenBytes(), 1);
    const std::string path = outputBase() + ".raw";
    for(auto _ : state) {
        FILE *file = std::fopen(path.c_str(), "wb");
        if(file == nullptr) {
            state.SkipWithError("cannot open the output file");
            // Stops the loop after the first failed open instead of retrying.
            break;
        }
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_FwriteSameBytes)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration, to print the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keeps only per-iteration runs without errors, keyed by function name. Values are real time
    // per iteration in each benchmark's unit, milliseconds for both, so their ratio has no unit.
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for(const Run &run : runs) {
            if(run.run_type == Run::RT_Iteration && !run.error_occurred)
                seconds[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> seconds;
};

}

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if(benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    writtenBytes();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto gltf = reporter.seconds.find("BM_WriteGltf");
    const auto raw = reporter.seconds.find("BM_FwriteSameBytes");
    // Prints only when both benchmarks ran and the fwrite time is nonzero, so the division is
    // defined.
    if(gltf != reporter.seconds.end() && raw != reporter.seconds.end() && raw->second > 0) {
        std::printf("glTF write / fwrite of %llu bytes: %.2fx (target: at most 3x)\n",
            static_cast<unsigned long long>(writtenBytes()), gltf->second / raw->second);
    }
    // Removes all three output files, whichever benchmarks ran.
    for(const char *extension : {".bin", ".gltf", ".raw"})
        std::filesystem::remove(outputBase() + extension);
    return 0;
}
