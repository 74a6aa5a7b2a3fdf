#ifndef TESTS_SUPPORT_EXPORT_COMPARISON_H
#define TESTS_SUPPORT_EXPORT_COMPARISON_H

#include <gtest/gtest.h>
#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Support {

// The JSON document in text; a parse error fails the test.
Json::Value parseJson(const std::string &text);
// The file's JSON document; a missing file or a parse error fails the test.
Json::Value readJson(const std::string &path);

// Numbers that the exporter computes rather than copies: those at the member
// of the path ("nodes[2].rotation") and inside it ("nodes[2].rotation[3]")
// may differ from the expected ones by the tolerance; "nodes[2]" does not
// cover "nodes[20]". Every other number must be equal.
struct ComputedMember {
    std::string path;
    double tolerance;
};

// Success when actual holds the members of expected and no others, with the
// same values. An integer and a floating-point number never match, so a
// document that writes an index as 1.0 or a factor as 1 fails. On failure the
// message names the first member that differs, with both values.
testing::AssertionResult sameJson(
    const Json::Value &expected, const Json::Value &actual, const std::vector<ComputedMember> &computed = {});

// A run of floats in a binary file that the exporter computes: floats count
// floats from firstByte, and again every stride bytes, runs times.
struct ComputedFloats {
    size_t firstByte;
    size_t floats;
    size_t runs = 1;
    size_t stride = 0;
};

// Success when actual holds the bytes of expected, byte for byte outside the
// computed runs and float for float, within the tolerance, inside them. On
// failure the message names the first byte or float that differs.
testing::AssertionResult sameBytes(const std::vector<uint8_t> &expected, const std::vector<uint8_t> &actual,
    const std::vector<ComputedFloats> &computed = {}, float tolerance = 1e-6f);

}

#endif // TESTS_SUPPORT_EXPORT_COMPARISON_H
