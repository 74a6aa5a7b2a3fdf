/*
 * Packs two bytes into one buffer word and writes them to JSON as two numbers.
 */
#include "utilities/DataTypes/Vec2UByteType.h"

#include <json/value.h>

namespace Utilities {
namespace DataTypes {

Vec2UByteType::Vec2UByteType(uint8_t x, uint8_t y) : x(x), y(y) {}

void Vec2UByteType::writeBuffer(uint32_t *words) const {
    // For x = 1 and y = 2, the word is 0x0201.
    words[0] = static_cast<uint32_t>(x) | (static_cast<uint32_t>(y) << 8);
}

void Vec2UByteType::writeBuffer(std::vector<uint32_t> &words) const {
    // Appends a zero word, then packs into it.
    words.push_back(0);
    writeBuffer(&words.back());
}

void Vec2UByteType::writeJSON(Json::Value &array) const {
    array.append(static_cast<Json::Int>(x));
    array.append(static_cast<Json::Int>(y));
}

}
}
