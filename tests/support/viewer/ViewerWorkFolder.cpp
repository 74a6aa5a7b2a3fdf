/*
 * Fills a fresh scratch folder with generated sample data, a key-binding file and an empty export
 * folder, then works in it until destruction restores the previous working folder. Failures become
 * text for error(), not exceptions.
 */
#include "ViewerWorkFolder.h"

#include "tests/support/mission/SampleData.h"

#include <filesystem>
#include <system_error>

namespace Support {

std::string ViewerWorkFolder::fill(const ScratchFolder &folder, const std::string &bindings) {
    if(SampleData::write(folder.path(), Utilities::Buffer::LITTLE) == SampleData::WRITE_FAILED)
        return "the data folder could not be written below " + folder.path();
    std::error_code error;
    // create_directory returns false when the folder already exists, so a leftover export folder
    // also counts as a failure.
    if(!folder.writeText(BINDING_FILE, bindings) || !std::filesystem::create_directory(folder.file(EXPORT_FOLDER), error))
        return "the key-binding file or the export folder could not be written in " + folder.path();
    return "";
}

ViewerWorkFolder::ViewerWorkFolder(const std::string &bindings) {
    std::error_code error;
    // When the current folder cannot be read, previous stays empty and the destructor changes
    // nothing.
    previous = std::filesystem::current_path(error).string();
    failure = fill(scratch, bindings);
    if(!failure.empty())
        return;
    std::filesystem::current_path(scratch.path(), error);
    if(error)
        failure = "could not work in " + scratch.path() + ": " + error.message();
}

ViewerWorkFolder::~ViewerWorkFolder() {
    std::error_code ignored;
    if(!previous.empty())
        std::filesystem::current_path(previous, ignored);
}

}
