#ifndef APPS_MISSION_READER_STANDARD_STREAM_H
#define APPS_MISSION_READER_STANDARD_STREAM_H

#include <cstdint>
#include <ostream>
#include <streambuf>

namespace Apps::MissionReader {

// The buffer of one of the reader's standard streams, written straight to
// its file descriptor while it lives. It counts every character it is
// given, written or not, so that the exit status can follow from whether
// standard error was told anything; and it keeps the error of the first
// write that failed, so that the line about it gives that write's own
// reason, not one that a later call left in errno.
class StandardStream : public std::streambuf {
public:
    // Becomes the buffer of stream, which writes to descriptor; a
    // terminal gets each line as it ends, anything else a block at a time.
    StandardStream(std::ostream &stream, int descriptor);
    // Writes what is left and gives stream its buffer back.
    ~StandardStream() override;
    StandardStream(const StandardStream &) = delete;
    StandardStream &operator=(const StandardStream &) = delete;

    // How many characters the stream was given, also those put into its
    // buffer one at a time (std::endl, put).
    uint64_t getCount() const;
    // The error number of the first write that failed; 0 while none did.
    int getError() const { return error; }

protected:
    int_type overflow(int_type character) override;
    std::streamsize xsputn(const char *characters, std::streamsize length) override;
    int sync() override;

private:
    // Writes what the buffer holds and empties it; false when a write failed.
    bool writeOut();

    std::ostream &stream;
    std::streambuf *original;
    int descriptor;
    bool lineByLine;
    char buffer[4096];
    // The characters that left the buffer, written or not.
    uint64_t count = 0;
    int error = 0;
};

}

#endif // APPS_MISSION_READER_STANDARD_STREAM_H
