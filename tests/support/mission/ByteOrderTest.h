#ifndef TESTS_SUPPORT_BYTE_ORDER_TEST_H
#define TESTS_SUPPORT_BYTE_ORDER_TEST_H

#include "data/mission/Resource.h"
#include "utilities/Buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace Support {

// Names the rows of a test run in both byte orders, "Little" and "Big".
inline std::string byteOrderName(const testing::TestParamInfo<Utilities::Buffer::Endian> &info) {
    return info.param == Utilities::Buffer::BIG ? "Big" : "Little";
}

// Names the rows of a table run in both byte orders: the row's name, then
// "Little" or "Big".
template<class Row>
std::string rowAndByteOrderName(const testing::TestParamInfo<std::tuple<Row, Utilities::Buffer::Endian>> &info) {
    return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) == Utilities::Buffer::LITTLE ? "Little" : "Big");
}

// Checks what a parse noted: nothing for an empty phrase (a whole payload),
// else a note that holds the phrase.
inline void expectDamage(const Data::Mission::Resource &resource, const char *phrase) {
    if(*phrase == '\0')
        EXPECT_EQ(resource.getDamage(), "");
    else
        EXPECT_NE(resource.getDamage().find(phrase), std::string::npos) << resource.getDamage();
}

// The settings the container hands a decoder for a file of this byte order.
inline Data::Mission::Resource::ParseSettings settingsFor(Utilities::Buffer::Endian endian) {
    Data::Mission::Resource::ParseSettings settings;
    settings.fileKind = endian == Utilities::Buffer::BIG ? 0 : 1;
    settings.isOppositeEndian = endian == Utilities::Buffer::BIG;
    settings.endian = endian;
    return settings;
}

}

#endif // TESTS_SUPPORT_BYTE_ORDER_TEST_H
