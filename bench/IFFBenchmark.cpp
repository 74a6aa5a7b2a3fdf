// IFF::open of a generated 64 MB mission file against reading the same file
// into memory with one fread, in both byte orders, with the peak heap that
// open needs measured as a multiple of the file size.
#include "data/mission/IFF.h"
#include "data/mission/TagID.h"

#include "tests/support/mission/MissionFileBuilder.h"
#include "tests/support/files/ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <malloc.h>
#include <map>
#include <new>
#include <random>
#include <sstream>

// The replacements below pair malloc with free, which GCC cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

// Heap accounting, switched on only for the one open that measures the peak,
// so that it costs the timed runs nothing.
bool counting = false;
size_t heapNow = 0;
size_t heapPeak = 0;

}

void *operator new(size_t size) {
    void *memory = std::malloc(size == 0 ? 1 : size);
    if(memory == nullptr)
        throw std::bad_alloc();
    if(counting) {
        heapNow += malloc_usable_size(memory);
        heapPeak = std::max(heapPeak, heapNow);
    }
    return memory;
}

void operator delete(void *memory) noexcept {
    if(counting && memory != nullptr)
        heapNow -= malloc_usable_size(memory);
    std::free(memory);
}

void operator delete(void *memory, size_t) noexcept {
    if(counting && memory != nullptr)
        heapNow -= malloc_usable_size(memory);
    std::free(memory);
}

namespace {

using Data::Mission::tagID;
using Utilities::Buffer;

constexpr size_t TARGET_SIZE = 64u << 20;

// Thousands of records of mixed sizes, from a few bytes to a quarter megabyte,
// with music and filler chunks between them.
Support::Bytes makeMission(Buffer::Endian endian) {
    const uint32_t tags[] = {tagID("Cshd"), tagID("Csfx"), tagID("Ctos"), tagID("RPNS"), tagID("Cctr"), tagID("Czzz")};
    std::mt19937 random(1234);
    Support::MissionFileBuilder file(endian);
    file.ctrl();
    uint32_t id = 1;
    while(file.size() < TARGET_SIZE) {
        size_t size = random() % 4 == 0 ? 16 + random() % 256 : 1024 + random() % (256u << 10) / (1 + random() % 16);
        Support::Bytes data(size, static_cast<uint8_t>(id));
        file.resource(tags[random() % 6], id++, data);
        if(random() % 16 == 0)
            file.music(Support::Bytes(4096, 1));
        if(random() % 8 == 0)
            file.fill(random() % 64);
    }
    return file.bytes();
}

struct MissionFile {
    Support::ScratchFolder folder;
    std::string path;
    size_t size;
};

MissionFile &missionFile(Buffer::Endian endian) {
    static std::map<Buffer::Endian, MissionFile> files;
    auto found = files.find(endian);
    if(found == files.end()) {
        MissionFile &file = files[endian];
        file.path = file.folder.file("bench.mis");
        Support::Bytes bytes = makeMission(endian);
        file.size = bytes.size();
        Support::saveBytes(file.path, bytes);
        return file;
    }
    return found->second;
}

Buffer::Endian orderOf(const benchmark::State &state) {
    return state.range(0) == 0 ? Buffer::LITTLE : Buffer::BIG;
}

// The baseline: the whole file into memory with one fread.
void BM_PlainRead(benchmark::State &state) {
    const MissionFile &file = missionFile(orderOf(state));
    for(auto _ : state) {
        std::vector<uint8_t> bytes(file.size);
        std::FILE *in = std::fopen(file.path.c_str(), "rb");
        size_t got = std::fread(bytes.data(), 1, bytes.size(), in);
        std::fclose(in);
        benchmark::DoNotOptimize(got);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size));
}

void BM_IFFOpen(benchmark::State &state) {
    const MissionFile &file = missionFile(orderOf(state));
    std::ostringstream quiet;
    std::streambuf *original = std::cout.rdbuf(quiet.rdbuf());
    size_t resources = 0;
    heapNow = heapPeak = 0;
    counting = true;
    {
        Data::Mission::IFF container;
        container.open(file.path.c_str());
        resources = container.getAllResources().size();
    }
    counting = false;
    for(auto _ : state) {
        Data::Mission::IFF container;
        container.open(file.path.c_str());
        benchmark::DoNotOptimize(container.getType());
        quiet.str("");
    }
    std::cout.rdbuf(original);
    state.counters["peak_heap_per_file_size"] = static_cast<double>(heapPeak) / static_cast<double>(file.size);
    state.counters["resources"] = static_cast<double>(resources);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size));
}

// Times on a shared machine vary by a tenth from run to run: the ratio is
// taken between the medians of five repetitions.
BENCHMARK(BM_PlainRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_IFFOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Keeps each benchmark's median time so that the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;

    void ReportRuns(const std::vector<Run> &runs) override {
        for(const Run &run : runs) {
            if(run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                times[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}

int main(int argc, char **argv) {
    // Keep freed memory in the process, so that both sides are measured on
    // memory already mapped: first-touch page faults cost more than the
    // reading itself on some virtual machines and would swamp the comparison.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for(const char *order : {"0", "1"}) {
        auto read = reporter.times.find(std::string("BM_PlainRead/") + order);
        auto open = reporter.times.find(std::string("BM_IFFOpen/") + order);
        if(read != reporter.times.end() && open != reporter.times.end())
            std::cout << (order[0] == '0' ? "little" : "big") << " endian: IFF::open / fread = " << open->second / read->second
                      << " (target at most 1.3)" << std::endl;
    }
    benchmark::Shutdown();
    return 0;
}
