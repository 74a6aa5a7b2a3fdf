/*
 * Makes a private folder for one test, reads and writes files in it by name, and finds a parent
 * folder other users can pass through. The constructor stores the folder's path with a trailing
 * slash. Every file member builds its path through file(), and the destructor removes the whole
 * tree. letOthersIn and anyUserReaches together serve tests that run a program as another user.
 */
#include "ScratchFolder.h"

#include "tests/support/mission/MissionFileBuilder.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <system_error>
#include <vector>

namespace Support {

// mkdtemp picks a name no one else has and makes the folder in one step, so
// two runs that share the temporary folder (but perhaps not process ids)
// never pick the same folder, and nothing that was there before is touched.
ScratchFolder::ScratchFolder() : ScratchFolder(std::filesystem::temp_directory_path().string()) {}

ScratchFolder::ScratchFolder(const std::string &parent) {
    // For the parent "/tmp" the pattern is "/tmp/zk_test_XXXXXX". mkdtemp rewrites the six X's in
    // place, so it needs a writable, null-terminated copy rather than the const string.
    const std::string pattern = (std::filesystem::path(parent) / "zk_test_XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if(::mkdtemp(name.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "Cannot make a scratch folder like \"" + pattern + "\"");
    // The trailing slash lets file() join names by plain concatenation.
    folder = std::string(name.data()) + "/";
}

namespace {

// Whether every folder from the root down to path lets any user pass (the
// search bit for others).
bool letsAnyUserThrough(const std::filesystem::path &path) {
    std::error_code failed;
    // canonical resolves links, so the walk checks the folders the path really goes through. A
    // path that cannot be resolved, such as a missing one, counts as not passable.
    const std::filesystem::path whole = std::filesystem::canonical(path, failed);
    if(failed)
        return false;
    // Walks upward one parent at a time. Each level must be a folder with the others-search bit,
    // and the root itself is checked before returning true.
    for(std::filesystem::path folder = whole;; folder = folder.parent_path()) {
        struct stat status;
        if(::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || (status.st_mode & S_IXOTH) == 0)
            return false;
        if(folder == folder.root_path())
            return true;
    }
}

}

std::string ScratchFolder::anyUserReaches() {
    for(const std::filesystem::path &candidate : {std::filesystem::temp_directory_path(), std::filesystem::path("/tmp")}) {
        if(letsAnyUserThrough(candidate))
            return candidate.string();
    }
    // An empty result means neither candidate passed; a caller must check for it before using it
    // as a parent.
    return "";
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // Errors are ignored so the destructor never throws; whatever cannot be removed stays behind.
    std::filesystem::remove_all(folder, ignored);
}

bool ScratchFolder::letOthersIn() const {
    // Only the folder itself changes mode; its parents must already be passable, which is what
    // anyUserReaches looks for.
    return ::chmod(folder.c_str(), 0755) == 0;
}

std::vector<std::string> ScratchFolder::listFiles(const std::string &below) const {
    std::vector<std::string> names;
    std::error_code missing;
    // With an empty below, file("") is the folder itself. A missing folder sets the error code and
    // leaves an end iterator, so the loop yields nothing instead of throwing.
    for(const auto &entry : std::filesystem::directory_iterator(file(below), missing))
        names.push_back(entry.path().filename().string());
    // Sorted because directory order is unspecified.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<unsigned char> ScratchFolder::read(const std::string &name) const {
    std::ifstream in(file(name), std::ios::binary);
    // A missing file leaves the stream failed and the range empty, so it reads the same as an
    // empty file.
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
    // std::filesystem::exists follows links, so a dangling link counts as not existing.
    return std::filesystem::exists(file(name));
}

}
