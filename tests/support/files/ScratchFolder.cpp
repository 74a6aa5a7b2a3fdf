#include "ScratchFolder.h"

#include "tests/support/mission/MissionFileBuilder.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>

namespace Support {

namespace {
std::atomic<unsigned> made{0};
}

ScratchFolder::ScratchFolder() {
    std::filesystem::path base = std::filesystem::temp_directory_path();
    std::string name = "zk_test_" + std::to_string(::getpid()) + "_" + std::to_string(made++);
    std::filesystem::path where = base / name;
    std::filesystem::remove_all(where);
    std::filesystem::create_directories(where);
    folder = where.string() + "/";
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

std::vector<std::string> ScratchFolder::listFiles(const std::string &below) const {
    std::vector<std::string> names;
    std::error_code missing;
    for(const auto &entry : std::filesystem::directory_iterator(file(below), missing))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<unsigned char> ScratchFolder::read(const std::string &name) const {
    std::ifstream in(file(name), std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string ScratchFolder::readText(const std::string &name) const {
    const std::vector<unsigned char> bytes = read(name);
    return std::string(bytes.begin(), bytes.end());
}

bool ScratchFolder::write(const std::string &name, const std::vector<unsigned char> &bytes) const {
    return saveBytes(file(name), bytes);
}

bool ScratchFolder::writeText(const std::string &name, const std::string &text) const {
    return write(name, std::vector<unsigned char>(text.begin(), text.end()));
}

bool ScratchFolder::exists(const std::string &name) const {
    return std::filesystem::exists(file(name));
}

}
