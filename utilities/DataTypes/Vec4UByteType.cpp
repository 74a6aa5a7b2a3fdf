/*
 * Packs four bytes into one buffer word, x lowest, and writes them to JSON as four numbers.
 */
#include "utilities/DataTypes/Vec4UByteType.h"

#include <json/value.h>

namespace Utilities {
namespace DataTypes {

Vec4UByteType::Vec4UByteType(uint8_t x, uint8_t y, uint8_t z, uint8_t w) : x(x), y(y), z(z), w(w) {}

void Vec4UByteType::writeBuffer(uint32_t *words) const {
    // For x = 1, y = 2, z = 3 and w = 4, the word is 0x04030201.
    words[0] = static_cast<uint32_t>(x) | (static_cast<uint32_t>(y) << 8) | (static_cast<uint32_t>(z) << 16) |
        (static_cast<uint32_t>(w) << 24);
}

void Vec4UByteType::writeBuffer(std::vector<uint32_t> &words) const {
    // A zero word is appended, then filled in place.
    words.push_back(0);
    writeBuffer(&words.back());
}

void Vec4UByteType::writeJSON(Json::Value &array) const {
    array.append(static_cast<Json::Int>(x));
    array.append(static_cast<Json::Int>(y));
    array.append(static_cast<Json::Int>(z));
    array.append(static_cast<Json::Int>(w));
}

}
}
