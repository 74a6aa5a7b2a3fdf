#ifndef UTILITIES_WRITING_WRITE_REASON_H
#define UTILITIES_WRITING_WRITE_REASON_H

namespace Utilities::Writing {

// Why a file could not be written: a C library error number (positive), or
// one of the writer's own reasons below (negative), which every part of the
// writer gives in errno's place.
class WriteReason {
public:
    // The target is a file that this run reads (an input).
    static constexpr int INPUT_OF_THIS_RUN = -1;
    // What the path led to changed between two steps of the write.
    static constexpr int CHANGED_MEANWHILE = -3;
    // The path goes through a link in a folder that others may write, and
    // the link is neither the writer's nor that folder's owner's.
    static constexpr int LINK_OF_ANOTHER_USER = -4;

    // The words of the line for reason: strerror's for an error number.
    static const char *describe(int reason);
};

}

#endif // UTILITIES_WRITING_WRITE_REASON_H
