#ifndef TESTS_SUPPORT_HELD_FILE_SIZE_LIMIT_H
#define TESTS_SUPPORT_HELD_FILE_SIZE_LIMIT_H

#include <sys/resource.h>

namespace Support {

// A file-size limit on this process itself while the object lives, for the
// one kind of code that cannot move to a child: a viewer's frame, which
// polls, draws and swaps on the test's own display connection, that a child
// would share. Only the soft limit is set, so that the earlier limit comes
// back when it goes. SIGXFSZ is left as it is: the file writer ignores it
// itself, so that a write past the limit fails with EFBIG.
class HeldFileSizeLimit {
public:
    explicit HeldFileSizeLimit(rlim_t bytes);
    ~HeldFileSizeLimit();
    HeldFileSizeLimit(const HeldFileSizeLimit &) = delete;
    HeldFileSizeLimit &operator=(const HeldFileSizeLimit &) = delete;

    // False when the limit could not be set (the test should say so).
    bool isSet() const { return set; }

private:
    rlimit earlier;
    bool set = false;
};

}

#endif // TESTS_SUPPORT_HELD_FILE_SIZE_LIMIT_H
