/*
 * Tests DataType values. Each one writes its raw 32-bit words both through a pointer and appended
 * to a vector, appends its components to a JSON array, and reports its glTF-style type and
 * component type. The parameter cases cover float scalars and vectors, packed unsigned bytes and
 * an unsigned int. The last test checks typeToText for every type number and the ones just
 * outside.
 */
#include "utilities/DataTypes/DataType.h"
#include "utilities/DataTypes/ScalarType.h"
#include "utilities/DataTypes/ScalarUIntType.h"
#include "utilities/DataTypes/Vec2UByteType.h"
#include "utilities/DataTypes/Vec3Type.h"
#include "utilities/DataTypes/Vec4UByteType.h"

#include <gtest/gtest.h>
#include <json/value.h>
#include <json/writer.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Utilities::DataTypes;

namespace {

// An empty indentation makes the writer put the whole value on one line, so it can be compared as
// a plain string.
std::string compact(const Json::Value &value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

// make builds a fresh value for each run. words is the exact output expected, and json is the
// array after the value is appended to ["before"].
struct ValueCase {
    const char *name;
    std::function<std::unique_ptr<DataType>()> make;
    std::vector<uint32_t> words;
    const char *json;
    Type type;
    ComponentType componentType;
};

void PrintTo(const ValueCase &c, std::ostream *os) {
    *os << c.name;
}

class DataTypeValueTest : public testing::TestWithParam<ValueCase> {};

TEST_P(DataTypeValueTest, WritesItsWordsAndJSONAndReportsItsTypes) {
    const ValueCase &c = GetParam();
    const std::unique_ptr<DataType> value = c.make();

    // One sentinel word past the expected count catches a writeBuffer that writes more than its
    // own words.
    std::vector<uint32_t> words(c.words.size() + 1, 0xDEADBEEF);
    value->writeBuffer(words.data());
    EXPECT_EQ(std::vector<uint32_t>(words.begin(), words.end() - 1), c.words);
    EXPECT_EQ(words.back(), 0xDEADBEEF) << "wrote past its own words";

    // The vector form must append after the existing 7 rather than overwrite it.
    std::vector<uint32_t> appended = {7};
    value->writeBuffer(appended);
    ASSERT_EQ(appended.size(), 1 + c.words.size());
    EXPECT_EQ(appended[0], 7u);
    EXPECT_EQ(std::vector<uint32_t>(appended.begin() + 1, appended.end()), c.words);

    Json::Value array(Json::arrayValue);
    array.append("before");
    // writeJSON appends each component to the array rather than replacing its contents.
    value->writeJSON(array);
    EXPECT_EQ(compact(array), c.json);

    EXPECT_EQ(value->getType(), c.type);
    EXPECT_EQ(value->getComponentType(), c.componentType);
}

// Floats are their IEEE-754 bit patterns: 1.0 is 0x3F800000, -2.0 is 0xC0000000 and 0.5 is
// 0x3F000000. Unsigned bytes pack first component lowest, so (255, 1) gives 0x000001FF and (1, 2,
// 3, 4) gives 0x04030201.
INSTANTIATE_TEST_SUITE_P(AllValues, DataTypeValueTest,
    testing::Values(ValueCase{"ScalarOne", [] { return std::make_unique<ScalarType>(1.0f); }, {0x3F800000}, "[\"before\",1.0]",
                        SCALAR, FLOAT},
        ValueCase{"Vec3", [] { return std::make_unique<Vec3Type>(1.0f, -2.0f, 0.5f); }, {0x3F800000, 0xC0000000, 0x3F000000},
            "[\"before\",1.0,-2.0,0.5]", VEC3, FLOAT},
        ValueCase{"Vec2UByte", [] { return std::make_unique<Vec2UByteType>(255, 1); }, {0x000001FF}, "[\"before\",255,1]", VEC2,
            UNSIGNED_BYTE},
        ValueCase{"Vec4UByte", [] { return std::make_unique<Vec4UByteType>(1, 2, 3, 4); }, {0x04030201}, "[\"before\",1,2,3,4]",
            VEC4, UNSIGNED_BYTE},
        ValueCase{"ScalarUInt", [] { return std::make_unique<ScalarUIntType>(4000000000u); }, {4000000000u},
            "[\"before\",4000000000]", SCALAR, UNSIGNED_INT}),
    [](const testing::TestParamInfo<ValueCase> &info) { return std::string(info.param.name); });

// Type numbers 1 to 7 have names, while 0 and 8 both give DATA_TYPE_INVALID.
TEST(DataTypeTest, TypeNamesFollowGltfAndOthersAreInvalid) {
    const std::pair<uint32_t, const char *> cases[] = {
        {0, "DATA_TYPE_INVALID"},
        {1, "SCALAR"},
        {2, "VEC2"},
        {3, "VEC3"},
        {4, "VEC4"},
        {5, "MAT2"},
        {6, "MAT3"},
        {7, "MAT4"},
        {8, "DATA_TYPE_INVALID"},
    };
    for(const auto &c : cases)
        EXPECT_EQ(typeToText(static_cast<Type>(c.first)), c.second) << "type " << c.first;
}

}
