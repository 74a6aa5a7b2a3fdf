#ifndef UTILITIES_WRITING_FILE_SIZE_SIGNAL_H
#define UTILITIES_WRITING_FILE_SIZE_SIGNAL_H

namespace Utilities::Writing {

// SIGXFSZ, which by default ends a process whose write passes its file size
// limit (ulimit -f) before it can say anything. Ignored, the write fails
// with EFBIG instead, and the program reports it and goes on as on a full
// disk.
class FileSizeSignal {
public:
    // Ignores the signal where it still ends the process (its default
    // action, or the handler that removes the pending files first); a
    // handler of the program's own stays. Only the first call does anything, so a
    // writer may call it before every write.
    static void ignore();
};

}

#endif // UTILITIES_WRITING_FILE_SIZE_SIGNAL_H
