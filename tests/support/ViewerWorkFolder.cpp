/*
 * Prepares a scratch folder for a viewer run and makes it the process's working folder. It writes
 * the little-endian sample data, the bindings file and an empty "out" folder, stopping at the
 * first failure with a message in failure. The destructor returns to the folder that was current
 * before.
 */
#include "ViewerWorkFolder.h"

#include "SampleData.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace Support {

ViewerWorkFolder::ViewerWorkFolder(const std::string &bindings) {
    std::error_code error;
    previous = std::filesystem::current_path(error).string();
    // Every failure returns before the folder is changed, so the process moves only when all
    // writes succeeded.
    if(SampleData::write(scratch.path(), Utilities::Buffer::LITTLE) == SampleData::WRITE_FAILED) {
        failure = "the data folder could not be written below " + scratch.path();
        return;
    }
    std::ofstream file(scratch.file("controls.json"), std::ios::binary | std::ios::trunc);
    file << bindings;
    file.close();
    if(!file || !std::filesystem::create_directory(scratch.file("out"), error)) {
        failure = "the key-binding file or the export folder could not be written in " + scratch.path();
        return;
    }
    std::filesystem::current_path(scratch.path(), error);
    if(error)
        failure = "could not work in " + scratch.path() + ": " + error.message();
}

ViewerWorkFolder::~ViewerWorkFolder() {
    std::error_code ignored;
    // previous is empty when the earlier folder could not be read, and then nothing is restored.
    if(!previous.empty())
        std::filesystem::current_path(previous, ignored);
}

}
