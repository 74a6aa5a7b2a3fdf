#ifndef UTILITIES_DATA_TYPES_VEC4_UBYTE_TYPE_H
#define UTILITIES_DATA_TYPES_VEC4_UBYTE_TYPE_H

#include "utilities/DataTypes/DataType.h"

namespace Utilities {
namespace DataTypes {

// Four unsigned bytes: a VEC4 of component type UNSIGNED_BYTE in one word,
// x in bits 0-7, y in 8-15, z in 16-23 and w in 24-31.
class Vec4UByteType : public DataType {
public:
    Vec4UByteType(uint8_t x = 0, uint8_t y = 0, uint8_t z = 0, uint8_t w = 0);

    void writeBuffer(uint32_t *words) const override;
    void writeBuffer(std::vector<uint32_t> &words) const override;
    void writeJSON(Json::Value &array) const override;
    Type getType() const override { return VEC4; }
    ComponentType getComponentType() const override { return UNSIGNED_BYTE; }

    uint8_t x;
    uint8_t y;
    uint8_t z;
    uint8_t w;
};

}
}

#endif // UTILITIES_DATA_TYPES_VEC4_UBYTE_TYPE_H
