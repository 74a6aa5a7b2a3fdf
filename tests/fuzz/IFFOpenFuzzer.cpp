// libFuzzer entry point: opens the input as a mission file and exports it
// both ways, so every decoder a file can reach runs on the fuzzed bytes.
#include "data/mission/IFF.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

const std::string &scratchFolder() {
    static const std::string folder = [] {
        std::filesystem::path path = std::filesystem::temp_directory_path() / ("zk_fuzz_" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path.string() + "/";
    }();
    return folder;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static std::ostringstream quiet;
    std::cout.rdbuf(quiet.rdbuf());
    std::cerr.rdbuf(quiet.rdbuf());
    quiet.str("");

    const std::string path = scratchFolder() + "input.mis";
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if(file == nullptr)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    Data::Mission::IFF container;
    container.open(path.c_str());
    container.exportAllResources(scratchFolder().c_str(), false, {});
    container.exportAllResources(scratchFolder().c_str(), true, {"--dry"});
    return 0;
}
