/*
 * Writes one unsigned integer as a single buffer word and as one JSON number.
 */
#include "utilities/DataTypes/ScalarUIntType.h"

#include <json/value.h>

namespace Utilities {
namespace DataTypes {

ScalarUIntType::ScalarUIntType(uint32_t x) : x(x) {}

void ScalarUIntType::writeBuffer(uint32_t *words) const {
    // The pointer must have room for one word.
    words[0] = x;
}

void ScalarUIntType::writeBuffer(std::vector<uint32_t> &words) const {
    words.push_back(x);
}

void ScalarUIntType::writeJSON(Json::Value &array) const {
    array.append(static_cast<Json::UInt>(x));
}

}
}
