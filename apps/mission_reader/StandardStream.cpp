/*
 * Makes an ostream write through a 4096-character array that is emptied by raw write calls to a
 * descriptor, after each line when the descriptor is a terminal and otherwise when the array
 * fills. overflow and xsputn store characters into the array, and sync and the destructor empty
 * it. writeOut adds each emptying's size to count before it writes, so getCount also includes
 * characters whose write failed, and it keeps only the first failure's errno.
 */
#include "apps/mission_reader/StandardStream.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace Apps::MissionReader {

StandardStream::StandardStream(std::ostream &stream, int descriptor)
    : stream(stream), original(stream.rdbuf()), descriptor(descriptor), lineByLine(::isatty(descriptor) == 1) {
    // The put area is the whole array; xsputn checks for a full area before each store, so a store
    // never runs past its end.
    setp(buffer, buffer + sizeof(buffer));
    stream.rdbuf(this);
}

StandardStream::~StandardStream() {
    writeOut();
    stream.rdbuf(original);
}

StandardStream::int_type StandardStream::overflow(int_type character) {
    if(traits_type::eq_int_type(character, traits_type::eof()))
        return writeOut() ? traits_type::not_eof(character) : traits_type::eof();
    const char text = traits_type::to_char_type(character);
    // A single character goes through xsputn so that a newline on a terminal is written out at
    // once, as in a longer write.
    return xsputn(&text, 1) == 1 ? character : traits_type::eof();
}

std::streamsize StandardStream::xsputn(const char *characters, std::streamsize length) {
    bool written = true;
    for(std::streamsize at = 0; at < length; at++) {
        if(pptr() == epptr())
            written = writeOut() && written;
        *pptr() = characters[at];
        pbump(1);
        if(lineByLine && characters[at] == '\n')
            written = writeOut() && written;
    }
    // One failed write makes the whole call report 0, though every character was stored and will
    // be counted.
    return written ? length : 0;
}

uint64_t StandardStream::getCount() const {
    return count + static_cast<uint64_t>(pptr() - pbase());
}

int StandardStream::sync() {
    return writeOut() ? 0 : -1;
}

// What a write could not take is dropped: the stream has failed, and the
// next write tries again with what comes after.
bool StandardStream::writeOut() {
    count += static_cast<uint64_t>(pptr() - pbase());
    const char *next = pbase();
    bool written = true;
    while(next < pptr()) {
        const ssize_t done = ::write(descriptor, next, static_cast<size_t>(pptr() - next));
        // An interrupted write is tried again with the same characters.
        if(done < 0 && errno == EINTR)
            continue;
        // A write that takes nothing counts as failed with EIO, so that the loop cannot spin
        // without progress.
        if(done <= 0) {
            if(error == 0)
                error = done < 0 ? errno : EIO;
            written = false;
            break;
        }
        next += done;
    }
    setp(buffer, buffer + sizeof(buffer));
    return written;
}

}
