#ifndef UTILITIES_DATA_TYPES_DATA_TYPE_H
#define UTILITIES_DATA_TYPES_DATA_TYPE_H

#include <cstdint>
#include <string>
#include <vector>

namespace Json {
class Value;
}

namespace Utilities {
namespace DataTypes {

// The glTF accessor type of a value.
enum Type : uint32_t {
    SCALAR = 1,
    VEC2 = 2,
    VEC3 = 3,
    VEC4 = 4,
    MAT2 = 5,
    MAT3 = 6,
    MAT4 = 7
};

// The GL and glTF component type codes.
enum ComponentType : uint32_t {
    BYTE = 5120,
    UNSIGNED_BYTE = 5121,
    SHORT = 5122,
    UNSIGNED_SHORT = 5123,
    INT = 5124,
    UNSIGNED_INT = 5125,
    FLOAT = 5126
};

// The glTF name of the type ("SCALAR" ... "MAT4"); "DATA_TYPE_INVALID" for any other value.
std::string typeToText(Type type);

// A typed vertex value: it knows its glTF element and component types and
// stores itself as 32-bit words, least significant byte first in the words.
class DataType {
public:
    virtual ~DataType();

    // Stores the value into as many consecutive words as it occupies.
    virtual void writeBuffer(uint32_t *words) const = 0;
    // Appends those same words.
    virtual void writeBuffer(std::vector<uint32_t> &words) const = 0;
    // Appends one JSON number per component, in component order.
    virtual void writeJSON(Json::Value &array) const = 0;
    virtual Type getType() const = 0;
    virtual ComponentType getComponentType() const = 0;
};

}
}

#endif // UTILITIES_DATA_TYPES_DATA_TYPE_H
