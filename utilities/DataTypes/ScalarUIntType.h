#ifndef UTILITIES_DATA_TYPES_SCALAR_UINT_TYPE_H
#define UTILITIES_DATA_TYPES_SCALAR_UINT_TYPE_H

#include "utilities/DataTypes/DataType.h"

namespace Utilities {
namespace DataTypes {

// One unsigned 32-bit integer: a SCALAR of component type UNSIGNED_INT in one word.
class ScalarUIntType : public DataType {
public:
    explicit ScalarUIntType(uint32_t x = 0);

    void writeBuffer(uint32_t *words) const override;
    void writeBuffer(std::vector<uint32_t> &words) const override;
    void writeJSON(Json::Value &array) const override;
    Type getType() const override { return SCALAR; }
    ComponentType getComponentType() const override { return UNSIGNED_INT; }

    uint32_t x;
};

}
}

#endif // UTILITIES_DATA_TYPES_SCALAR_UINT_TYPE_H
