#include "ChunkFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Data::Mission {

namespace {

// The window through which a file that cannot be mapped is read.
constexpr size_t WINDOW_SIZE = 1u << 16;

// Zero bytes are looked for a block at a time, so that a long run costs
// about what a copy of it would.
constexpr size_t ZERO_BLOCK = 4096;
const uint8_t ZEROS[ZERO_BLOCK] = {};

// How many of the count bytes are zero before the first one that is not.
size_t leadingZeros(const uint8_t *bytes, size_t count) {
    size_t at = 0;
    while(count - at >= ZERO_BLOCK && std::memcmp(bytes + at, ZEROS, ZERO_BLOCK) == 0)
        at += ZERO_BLOCK;
    while(at < count && bytes[at] == 0)
        at++;
    return at;
}

}

ChunkFile::ChunkFile()
    : descriptor(-1), fileSize(0), cursor(0), mapped(nullptr), windowStart(0), windowLength(0), regularFile(false), folder(false),
      shortRead(false), readError(false) {}

ChunkFile::~ChunkFile() {
    close();
}

bool ChunkFile::open(const std::string &path) {
    close();
    regularFile = false;
    folder = false;
    // Opening a FIFO for reading waits for a writer, which may never come;
    // without waiting, fstat then tells what the path is before anything is
    // read. A regular file reads the same either way.
    descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if(descriptor < 0)
        return false;
    struct stat status;
    if(fstat(descriptor, &status) == 0) {
        if(status.st_size > 0)
            fileSize = static_cast<uint64_t>(status.st_size);
        regularFile = S_ISREG(status.st_mode);
        folder = S_ISDIR(status.st_mode);
    }
    if(regularFile)
        map();
    if(mapped == nullptr)
        window.resize(WINDOW_SIZE);
    return true;
}

// Mapping can fail (a file too large for the address space, a file system
// without it); the window then reads the file all the same.
void ChunkFile::map() {
    if(fileSize == 0 || fileSize > std::numeric_limits<size_t>::max())
        return;
    void *memory = mmap(nullptr, static_cast<size_t>(fileSize), PROT_READ, MAP_PRIVATE, descriptor, 0);
    if(memory == MAP_FAILED)
        return;
    madvise(memory, static_cast<size_t>(fileSize), MADV_SEQUENTIAL);
    mapped = static_cast<const uint8_t *>(memory);
}

void ChunkFile::close() {
    if(mapped != nullptr)
        munmap(const_cast<uint8_t *>(mapped), static_cast<size_t>(fileSize));
    if(descriptor >= 0)
        ::close(descriptor);
    mapped = nullptr;
    descriptor = -1;
    windowLength = 0;
}

bool ChunkFile::fillWindow() {
    if(cursor >= windowStart && cursor - windowStart < windowLength)
        return true;
    const ssize_t got = pread(descriptor, window.data(), window.size(), static_cast<off_t>(cursor));
    // A file that cannot be read at a position (a pipe) has failed, but it
    // has not given a read error.
    if(got < 0 && errno != ESPIPE)
        readError = true;
    windowStart = cursor;
    windowLength = got > 0 ? static_cast<size_t>(got) : 0;
    if(windowLength == 0)
        shortRead = true;
    return windowLength != 0;
}

const uint8_t *ChunkFile::take(size_t &count) {
    const uint8_t *bytes = nullptr;
    if(mapped != nullptr) {
        count = cursor < fileSize ? static_cast<size_t>(std::min<uint64_t>(count, fileSize - cursor)) : 0;
        bytes = mapped + cursor;
        if(count == 0)
            shortRead = true;
    } else if(fillWindow()) {
        const size_t offset = static_cast<size_t>(cursor - windowStart);
        count = std::min(count, windowLength - offset);
        bytes = window.data() + offset;
    } else {
        count = 0;
    }
    cursor += count;
    return bytes;
}

bool ChunkFile::read(uint8_t *bytes, size_t count) {
    while(count != 0) {
        size_t piece = count;
        const uint8_t *source = take(piece);
        if(piece == 0)
            return false;
        std::memcpy(bytes, source, piece);
        bytes += piece;
        count -= piece;
    }
    return true;
}

// Only as far as the file's size, so that the end of a run is not taken
// for a short read.
uint64_t ChunkFile::skipZeros() {
    const uint64_t start = cursor;
    while(cursor < fileSize) {
        size_t piece = static_cast<size_t>(std::min<uint64_t>(fileSize - cursor, WINDOW_SIZE));
        const uint8_t *bytes = take(piece);
        if(piece == 0)
            break;
        const size_t zeros = leadingZeros(bytes, piece);
        if(zeros < piece) {
            cursor -= piece - zeros;
            break;
        }
    }
    return cursor - start;
}

void ChunkFile::append(Utilities::Buffer &buffer, size_t count) {
    while(count != 0) {
        size_t piece = count;
        const uint8_t *source = take(piece);
        if(piece == 0)
            return;
        buffer.add(source, piece);
        count -= piece;
    }
}

}
