// libFuzzer entry point: opens the input as a mission file and exports it
// raw, decoded without switches and decoded with every export switch, so
// every decoder a file can reach runs on the fuzzed bytes and every writer
// (PNG, glTF and its buffer, WAV, BMFont, JSON, OBJ) on what they decode.
// The files go to a scratch folder of this process, on /dev/shm when the
// machine has it, emptied before each input.
#include "data/mission/IFF.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

const std::vector<std::string> EVERY_SWITCH = {"--ANM_EXPORT_Palette", "--PYR_Prime_BlackWhite", "--NET_EXPORT_OBJ",
    "--TIL_EXPORT_POINT_CLOUD_MAP", "--TIL_EXPORT_HEIGHT_MAP", "--PTC_ENTIRE_MAP", "--PTC_ENTIRE_HEIGHT_MAP"};

std::filesystem::path scratchRoot() {
    std::error_code error;
    if(std::filesystem::is_directory("/dev/shm", error))
        return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

const std::filesystem::path &scratchFolder() {
    static const std::filesystem::path folder = [] {
        std::filesystem::path path = scratchRoot() / ("zk_fuzz_" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

// Removes what the previous input wrote, so each input starts from an empty
// folder and the RAM file system does not fill up.
void emptyFolder(const std::filesystem::path &folder) {
    std::error_code error;
    for(const auto &entry : std::filesystem::directory_iterator(folder, error))
        std::filesystem::remove_all(entry.path(), error);
}

// Removes the scratch folder when the fuzzer ends normally.
struct ScratchCleanup {
    std::filesystem::path folder;
    ~ScratchCleanup() {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
};

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static std::ostringstream quiet;
    static const ScratchCleanup cleanup{scratchFolder()};
    std::cout.rdbuf(quiet.rdbuf());
    std::cerr.rdbuf(quiet.rdbuf());
    quiet.str("");

    const std::filesystem::path &folder = cleanup.folder;
    emptyFolder(folder);
    const std::string input = (folder / "input.mis").string();
    std::FILE *file = std::fopen(input.c_str(), "wb");
    if(file == nullptr)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    Data::Mission::IFF container;
    container.open(input.c_str());
    const std::string output = (folder / "out").string();
    std::filesystem::create_directories(output);
    container.exportAllResources(output.c_str(), false, {});
    container.exportAllResources(output.c_str(), true, {});
    container.exportAllResources(output.c_str(), true, EVERY_SWITCH);
    return 0;
}
