#ifndef UTILITIES_DATA_TYPES_VEC3_TYPE_H
#define UTILITIES_DATA_TYPES_VEC3_TYPE_H

#include "utilities/DataTypes/DataType.h"

namespace Utilities {
namespace DataTypes {

// Three floats: a VEC3 of component type FLOAT, three words holding x, y, z.
class Vec3Type : public DataType {
public:
    Vec3Type(float x = 0.0f, float y = 0.0f, float z = 0.0f);

    void writeBuffer(uint32_t *words) const override;
    void writeBuffer(std::vector<uint32_t> &words) const override;
    void writeJSON(Json::Value &array) const override;
    Type getType() const override { return VEC3; }
    ComponentType getComponentType() const override { return FLOAT; }

    float x;
    float y;
    float z;
};

}
}

#endif // UTILITIES_DATA_TYPES_VEC3_TYPE_H
