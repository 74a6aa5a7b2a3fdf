/*
 * Writes three floats to a buffer as three words of raw bits, and to JSON as three numbers.
 */
#include "utilities/DataTypes/Vec3Type.h"

#include <json/value.h>

#include <cstring>

namespace Utilities {
namespace DataTypes {

Vec3Type::Vec3Type(float x, float y, float z) : x(x), y(y), z(z) {}

void Vec3Type::writeBuffer(uint32_t *words) const {
    // memcpy moves each float's bits into a word unchanged.
    std::memcpy(words + 0, &x, sizeof(x));
    std::memcpy(words + 1, &y, sizeof(y));
    std::memcpy(words + 2, &z, sizeof(z));
}

void Vec3Type::writeBuffer(std::vector<uint32_t> &words) const {
    // Grows first, so the pointer addresses the three new words.
    words.resize(words.size() + 3);
    writeBuffer(words.data() + words.size() - 3);
}

void Vec3Type::writeJSON(Json::Value &array) const {
    array.append(static_cast<double>(x));
    array.append(static_cast<double>(y));
    array.append(static_cast<double>(z));
}

}
}
