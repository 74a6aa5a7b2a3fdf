#ifndef TESTS_SUPPORT_BYTE_ORDER_TEST_H
#define TESTS_SUPPORT_BYTE_ORDER_TEST_H

#include "data/mission/Resource.h"
#include "utilities/Buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace Support {

// Names the rows of a test run in both byte orders, "Little" and "Big".
inline std::string byteOrderName(const testing::TestParamInfo<Utilities::Buffer::Endian> &info) {
    return info.param == Utilities::Buffer::BIG ? "Big" : "Little";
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
