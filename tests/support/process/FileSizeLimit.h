#ifndef TESTS_SUPPORT_FILE_SIZE_LIMIT_H
#define TESTS_SUPPORT_FILE_SIZE_LIMIT_H

#include <csignal>
#include <sys/resource.h>

namespace Support {

// This process's largest file, in bytes, while the object lives, with
// SIGXFSZ ignored: a write past it fails with EFBIG, as on a full disk.
// The earlier limit and signal handling come back when it goes. For a test
// that runs the writing code in its own process; a child process gets its
// limit from ChildProcess::Launch::fileSizeLimit.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    // False when the limit could not be set (the test should say so).
    bool isSet() const { return set; }

private:
    rlimit earlier;
    struct sigaction earlierSignal;
    bool set = false;
};

}

#endif // TESTS_SUPPORT_FILE_SIZE_LIMIT_H
