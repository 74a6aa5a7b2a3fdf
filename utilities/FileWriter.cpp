#include "FileWriter.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace Utilities {

namespace {

std::atomic<unsigned int> failures{0};

// A new file beside path under a name no other file has, made as any new
// file of the user is: 0666 less the umask, or what a default ACL of the
// folder gives. (mkstemp's file is the owner's alone, and setting the mode
// after it would need the umask, which can only be read by changing it for
// every thread of the process.) -1, with errno, when it cannot be made.
int createBeside(const std::string &path, std::string &temporary) {
    static const char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<size_t> letter(0, sizeof(LETTERS) - 2);
    for(int attempt = 0; attempt < 100; attempt++) {
        temporary = path + ".";
        for(int i = 0; i < 6; i++)
            temporary += LETTERS[letter(random)];
        // Close-on-exec, so that a program started meanwhile does not hold the file open.
        const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if(descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }
    return -1;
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
    bool done = writeAll(descriptor, static_cast<const unsigned char *>(bytes), size);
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
    // A folder as the target would take the temporary file inside it (for a
    // name ending in "/") and then fail only at the rename, with a reason
    // that depends on the spelling.
    struct stat status;
    const bool found = ::stat(path.c_str(), &status) == 0;
    if((found && S_ISDIR(status.st_mode)) || (!found && !path.empty() && path.back() == '/')) {
        reportFailure(path, found ? EISDIR : errno);
        return false;
    }
    std::string temporary;
    const int descriptor = createBeside(path, temporary);
    if(descriptor < 0) {
        reportFailure(path, errno);
        return false;
    }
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
