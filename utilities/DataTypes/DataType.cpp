/*
 * Gives each Type its glTF name; DataType has only its out-of-line destructor here.
 */
#include "utilities/DataTypes/DataType.h"

namespace Utilities {
namespace DataTypes {

std::string typeToText(Type type) {
    switch(type) {
    case SCALAR:
        return "SCALAR";
    case VEC2:
        return "VEC2";
    case VEC3:
        return "VEC3";
    case VEC4:
        return "VEC4";
    case MAT2:
        return "MAT2";
    case MAT3:
        return "MAT3";
    case MAT4:
        return "MAT4";
    }
    // Values outside the enumeration reach this return.
    return "DATA_TYPE_INVALID";
}

DataType::~DataType() {}

}
}
