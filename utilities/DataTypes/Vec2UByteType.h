#ifndef UTILITIES_DATA_TYPES_VEC2_UBYTE_TYPE_H
#define UTILITIES_DATA_TYPES_VEC2_UBYTE_TYPE_H

#include "utilities/DataTypes/DataType.h"

namespace Utilities {
namespace DataTypes {

// Two unsigned bytes: a VEC2 of component type UNSIGNED_BYTE in one word,
// x in bits 0-7 and y in bits 8-15, the upper half zero.
class Vec2UByteType : public DataType {
public:
    Vec2UByteType(uint8_t x = 0, uint8_t y = 0);

    void writeBuffer(uint32_t *words) const override;
    void writeBuffer(std::vector<uint32_t> &words) const override;
    void writeJSON(Json::Value &array) const override;
    Type getType() const override { return VEC2; }
    ComponentType getComponentType() const override { return UNSIGNED_BYTE; }

    uint8_t x;
    uint8_t y;
};

}
}

#endif // UTILITIES_DATA_TYPES_VEC2_UBYTE_TYPE_H
