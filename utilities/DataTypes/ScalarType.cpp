/*
 * Implements ScalarType: one float written as a single 32-bit word or as one JSON number.
 */
#include "utilities/DataTypes/ScalarType.h"

#include <json/value.h>

#include <cstring>

namespace Utilities {
namespace DataTypes {

ScalarType::ScalarType(float x) : x(x) {}

void ScalarType::writeBuffer(uint32_t *words) const {
    // Copies the float's bit pattern unchanged.
    std::memcpy(words, &x, sizeof(x));
}

void ScalarType::writeBuffer(std::vector<uint32_t> &words) const {
    // Appends one zero word, then fills it in place.
    words.push_back(0);
    writeBuffer(&words.back());
}

void ScalarType::writeJSON(Json::Value &array) const {
    array.append(static_cast<double>(x));
}

}
}
