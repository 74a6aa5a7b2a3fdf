#include "FileWriter.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Utilities {

namespace {

std::atomic<unsigned int> failures{0};

// mkstemp makes its file readable by the owner only; an export gets the
// permissions any new file of the user would get.
mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

bool writeAll(int descriptor, const unsigned char *bytes, size_t size) {
    while(size > 0) {
        const ssize_t written = ::write(descriptor, bytes, size);
        if(written < 0) {
            if(errno == EINTR)
                continue;
            return false;
        }
        // A regular file takes at least one byte or says why it cannot;
        // a write of none would otherwise repeat for ever.
        if(written == 0) {
            errno = ENOSPC;
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Writes into descriptor, closes it and renames temporary over path; errno
// holds the reason when it returns false.
bool finish(int descriptor, const std::string &temporary, const std::string &path, const void *bytes, size_t size) {
    bool done = ::fchmod(descriptor, newFileMode()) == 0 && writeAll(descriptor, static_cast<const unsigned char *>(bytes), size);
    int reason = errno;
    if(::close(descriptor) != 0 && done) {
        done = false;
        reason = errno;
    }
    if(done && std::rename(temporary.c_str(), path.c_str()) != 0) {
        done = false;
        reason = errno;
    }
    errno = reason;
    return done;
}

}

bool FileWriter::write(const std::string &path, const void *bytes, size_t size) {
    std::vector<char> name(path.begin(), path.end());
    const char suffix[] = ".XXXXXX";
    name.insert(name.end(), suffix, suffix + sizeof(suffix));
    // Close-on-exec, so that a program started meanwhile does not hold the file open.
    const int descriptor = ::mkostemp(name.data(), O_CLOEXEC);
    if(descriptor < 0) {
        reportFailure(path, errno);
        return false;
    }
    const std::string temporary(name.data());
    if(!finish(descriptor, temporary, path, bytes, size)) {
        const int reason = errno;
        std::remove(temporary.c_str());
        reportFailure(path, reason);
        return false;
    }
    return true;
}

bool FileWriter::write(const std::string &path, const std::string &text) {
    return write(path, text.data(), text.size());
}

bool FileWriter::write(const std::string &path, const std::function<bool(std::ostream &)> &fill) {
    std::ostringstream text;
    if(!fill(text) || !text)
        return false;
    return write(path, text.str());
}

void FileWriter::reportFailure(const std::string &path, int reason) {
    failures++;
    std::cerr << "Cannot write \"" << path << "\": " << std::strerror(reason) << std::endl;
}

unsigned int FileWriter::getFailureCount() {
    return failures;
}

}
