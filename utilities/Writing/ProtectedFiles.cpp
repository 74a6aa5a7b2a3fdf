/*
 * Keeps the device and inode of each added file in one list guarded by a mutex, so that any thread
 * may add or ask; contains scans the whole list.
 */
#include "ProtectedFiles.h"

#include <mutex>
#include <utility>
#include <vector>

namespace Utilities::Writing {

namespace {

std::mutex guard;
std::vector<std::pair<dev_t, ino_t>> files;

}

void ProtectedFiles::add(const std::string &path) {
    struct stat status;
    // stat follows links, so the file at their end is the one recorded.
    if(::stat(path.c_str(), &status) != 0)
        return;
    const std::lock_guard<std::mutex> lock(guard);
    files.emplace_back(status.st_dev, status.st_ino);
}

bool ProtectedFiles::contains(const struct stat &status) {
    const std::lock_guard<std::mutex> lock(guard);
    for(const auto &file : files) {
        if(file.first == status.st_dev && file.second == status.st_ino)
            return true;
    }
    return false;
}

}
