#ifndef UTILITIES_WRITING_FILE_DESCRIPTOR_H
#define UTILITIES_WRITING_FILE_DESCRIPTOR_H

namespace Utilities::Writing {

// One open descriptor of the file writer, closed when it goes. It never
// holds the number of a standard stream (0, 1 or 2): with standard output
// closed, the next file opened would get number 1 and be taken for the
// program's own output, so such a descriptor is moved above them.
class FileDescriptor {
public:
    FileDescriptor() = default;
    // Takes descriptor, or -1 with errno kept for the caller to read.
    explicit FileDescriptor(int descriptor);
    ~FileDescriptor();
    FileDescriptor(FileDescriptor &&other) noexcept;
    FileDescriptor &operator=(FileDescriptor &&other) noexcept;
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int get() const { return descriptor; }
    bool isOpen() const { return descriptor >= 0; }
    // Closes it now; false, with errno, when the close failed (a write that
    // the file system reports only then).
    bool close();

private:
    int descriptor = -1;
};

}

#endif // UTILITIES_WRITING_FILE_DESCRIPTOR_H
