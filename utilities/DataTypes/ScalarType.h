#ifndef UTILITIES_DATA_TYPES_SCALAR_TYPE_H
#define UTILITIES_DATA_TYPES_SCALAR_TYPE_H

#include "utilities/DataTypes/DataType.h"

namespace Utilities {
namespace DataTypes {

// One float: a SCALAR of component type FLOAT, one word holding its bit pattern.
class ScalarType : public DataType {
public:
    explicit ScalarType(float x = 0.0f);

    void writeBuffer(uint32_t *words) const override;
    void writeBuffer(std::vector<uint32_t> &words) const override;
    void writeJSON(Json::Value &array) const override;
    Type getType() const override { return SCALAR; }
    ComponentType getComponentType() const override { return FLOAT; }

    float x;
};

}
}

#endif // UTILITIES_DATA_TYPES_SCALAR_TYPE_H
