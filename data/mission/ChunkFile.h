#ifndef DATA_MISSION_CHUNK_FILE_H
#define DATA_MISSION_CHUNK_FILE_H

#include "utilities/Buffer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Data::Mission {

// A mission file opened for reading at positions of the reader's choosing.
// A regular file is mapped into memory, so that a payload is copied once,
// from the file into the buffer that keeps it; any other file (a pipe, a
// folder) is read through a window.
class ChunkFile {
public:
    ChunkFile();
    ~ChunkFile();
    ChunkFile(const ChunkFile &) = delete;
    ChunkFile &operator=(const ChunkFile &) = delete;

    // False when the file cannot be opened; the C library's error number tells why.
    // Never waits: a FIFO without a writer opens at once.
    bool open(const std::string &path);
    void close();

    // The file's size when it was opened; 0 for a file without one (a pipe).
    uint64_t size() const { return fileSize; }
    // What the open file is: a regular file, a folder, or something else (a pipe, a device).
    bool isRegularFile() const { return regularFile; }
    bool isFolder() const { return folder; }
    uint64_t position() const { return cursor; }
    void seek(uint64_t position) { cursor = position; }

    // Copies the count bytes at the position into bytes and moves past them;
    // false (the file has failed) when fewer remain.
    bool read(uint8_t *bytes, size_t count);
    // Appends the count bytes at the position to buffer and moves past them;
    // fewer at the end of the file or on a read error (the file has then failed).
    void append(Utilities::Buffer &buffer, size_t count);

    // Moves the position past the zero bytes at it, up to the next byte that
    // is not zero or the end of the file; how many there were.
    uint64_t skipZeros();

    // A read came short: the end of the file or a read error.
    bool failed() const { return shortRead; }
    // A read error, as opposed to the end of the file.
    bool broken() const { return readError; }

private:
    void map();
    // The bytes at the position up to at most count, which the position moves past.
    const uint8_t *take(size_t &count);
    bool fillWindow();

    int descriptor;
    uint64_t fileSize;
    uint64_t cursor;
    // The whole file when it is mapped, else null.
    const uint8_t *mapped;
    std::vector<uint8_t> window;
    uint64_t windowStart;
    size_t windowLength;
    bool regularFile;
    bool folder;
    bool shortRead;
    bool readError;
};

}

#endif // DATA_MISSION_CHUNK_FILE_H
