/*
 * Owns one descriptor. The constructor moves a standard-stream number above the streams, and the
 * destructor, move assignment and close each close what it held once.
 */
#include "FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace Utilities::Writing {

FileDescriptor::FileDescriptor(int descriptor) : descriptor(descriptor) {
    if(descriptor < 0 || descriptor > STDERR_FILENO)
        return;
    // The duplicate is close-on-exec and numbered 3 or more; a failed duplicate leaves -1 and its
    // errno survives the close of the original.
    this->descriptor = ::fcntl(descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int reason = errno;
    ::close(descriptor);
    errno = reason;
}

FileDescriptor::~FileDescriptor() {
    if(descriptor >= 0)
        ::close(descriptor);
}

FileDescriptor::FileDescriptor(FileDescriptor &&other) noexcept : descriptor(other.descriptor) {
    other.descriptor = -1;
}

FileDescriptor &FileDescriptor::operator=(FileDescriptor &&other) noexcept {
    if(this != &other) {
        if(descriptor >= 0)
            ::close(descriptor);
        descriptor = other.descriptor;
        other.descriptor = -1;
    }
    return *this;
}

bool FileDescriptor::close() {
    const int closing = descriptor;
    // Cleared before closing, so the destructor never closes it a second time.
    descriptor = -1;
    return closing < 0 || ::close(closing) == 0;
}

}
