/*
 * Builds the escaped text byte by byte and stops at the first piece that would pass the limit.
 */
#include "PrintableText.h"

namespace Utilities {

namespace {

// A byte as it is shown: itself, or its escape.
std::string shown(unsigned char byte) {
    if(byte >= 0x20 && byte < 0x7F && byte != '\\')
        return std::string(1, static_cast<char>(byte));
    const char digits[] = "0123456789abcdef";
    return {'\\', 'x', digits[byte >> 4], digits[byte & 0xF]};
}

}

std::string printableText(const std::string &text, size_t limit) {
    std::string result;
    for(size_t at = 0; at < text.size(); at++) {
        const std::string piece = shown(static_cast<unsigned char>(text[at]));
        // result never grows past limit, so this subtraction cannot wrap; with limit 300 and 298
        // characters kept, a four-character escape is cut.
        if(piece.size() > limit - result.size())
            return result + " [cut: " + std::to_string(text.size() - at) + " more bytes]";
        result += piece;
    }
    return result;
}

}
