#ifndef UTILITIES_PRINTABLE_TEXT_H
#define UTILITIES_PRINTABLE_TEXT_H

#include <cstddef>
#include <string>

namespace Utilities {

// How many characters printableText keeps before it cuts a text.
constexpr size_t PRINTABLE_TEXT_LIMIT = 300;

// The text as one line that a terminal shows as it is, for a message that
// carries bytes of a file (a decoder's reason naming the bytes it read):
// every byte outside printable ASCII, and the backslash that starts an
// escape, becomes \xNN in lower-case hexadecimal. A result that would be
// longer than limit characters ends at the last whole character or escape
// that fits, followed by " [cut: N more bytes]", N counting the bytes of
// text left out.
std::string printableText(const std::string &text, size_t limit = PRINTABLE_TEXT_LIMIT);

}

#endif // UTILITIES_PRINTABLE_TEXT_H
