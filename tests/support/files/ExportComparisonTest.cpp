// The comparison the export tests judge their documents with: which numbers
// a computed member's tolerance lets differ, and what a failure names.
#include "tests/support/files/ExportComparison.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row of the table: the members given a tolerance, the actual document compared against
// EXPECTED, and the exact message sameJson must return, or empty when the two must match.
struct ComputedCase {
    const char *name;
    std::vector<Support::ComputedMember> computed;
    // The actual document; the expected one is always EXPECTED below.
    const char *actual;
    // Empty when the documents are to match; else the failure's message.
    std::string failure;
};

// gtest uses this to print a parameter, so a failing row is shown by its name and not as raw
// struct bytes.
void PrintTo(const ComputedCase &row, std::ostream *out) {
    *out << row.name;
}

// Eleven nodes, so that "nodes[1]" and "nodes[10]" both exist.
const char *const EXPECTED = R"({"nodes": [{"t": 0.0}, {"t": [1.0, 2.0]}, {"t": 0.0}, {"t": 0.0}, {"t": 0.0}, {"t": 0.0},
    {"t": 0.0}, {"t": 0.0}, {"t": 0.0}, {"t": 0.0}, {"t": 10.0}], "scale": 1.0, "scales": 2.0})";

// The fixture holds no state; every row runs the single test below.
class ExportComparisonComputedTest : public testing::TestWithParam<ComputedCase> {};

// An empty failure means the documents must compare equal. Otherwise the result must fail and its
// message must equal the row's text word for word, so the message format is itself under test.
TEST_P(ExportComparisonComputedTest, ToleranceCoversTheMemberAndWhatIsInsideItOnly) {
    const ComputedCase &row = GetParam();
    const testing::AssertionResult result =
        Support::sameJson(Support::parseJson(EXPECTED), Support::parseJson(row.actual), row.computed);
    // The message is streamed on the success branch too, so an unexpected failure still shows
    // where the documents part.
    if(row.failure.empty())
        EXPECT_TRUE(result) << result.message();
    else {
        EXPECT_FALSE(result);
        EXPECT_EQ(result.message(), row.failure);
    }
}

// Node 1's pair moves by 0.25 each, within a tolerance of 0.5 but outside one of 0.125.
const char *const NODE_1_MOVED = R"({"nodes": [{"t": 0.0}, {"t": [1.25, 2.25]}, {"t": 0.0}, {"t": 0.0}, {"t": 0.0},
    {"t": 0.0}, {"t": 0.0}, {"t": 0.0}, {"t": 0.0}, {"t": 0.0}, {"t": 10.0}], "scale": 1.0, "scales": 2.0})";
// Only node 10 moves, by 0.25, so a tolerance on "nodes[1]" must not reach it.
const char *const NODE_10_MOVED = R"({"nodes": [{"t": 0.0}, {"t": [1.0, 2.0]}, {"t": 0.0}, {"t": 0.0}, {"t": 0.0},
    {"t": 0.0}, {"t": 0.0}, {"t": 0.0}, {"t": 0.0}, {"t": 0.0}, {"t": 10.25}], "scale": 1.0, "scales": 2.0})";
// Only "scales" moves, so a tolerance on "scale" must not cover a name that merely begins with it.
const char *const SCALES_MOVED = R"({"nodes": [{"t": 0.0}, {"t": [1.0, 2.0]}, {"t": 0.0}, {"t": 0.0}, {"t": 0.0},
    {"t": 0.0}, {"t": 0.0}, {"t": 0.0}, {"t": 0.0}, {"t": 0.0}, {"t": 10.0}], "scale": 1.0, "scales": 2.25})";

// ToleranceIsABound traces as follows: t[0] is 1.0 against 1.25, a difference of 0.25 above the
// bound of 0.125, so it is the first difference reported. In EntryCoversItselfOnly, t[0] is
// covered and t[1] (2.0 against 2.25) is not. Test names come from each row's name, so names must
// be unique identifiers.
INSTANTIATE_TEST_SUITE_P(Members, ExportComparisonComputedTest,
    testing::Values(ComputedCase{"WholeNodeCoversItsArray", {{"nodes[1]", 0.5}}, NODE_1_MOVED, ""},
        ComputedCase{"MemberCoversItsEntries", {{"nodes[1].t", 0.5}}, NODE_1_MOVED, ""},
        ComputedCase{"EntryCoversItselfOnly", {{"nodes[1].t[0]", 0.5}}, NODE_1_MOVED,
            "first difference at nodes[1].t[1]: expected 2.0, found 2.25"},
        ComputedCase{"IndexDoesNotCoverALongerIndex", {{"nodes[1]", 0.5}}, NODE_10_MOVED,
            "first difference at nodes[10].t: expected 10.0, found 10.25"},
        ComputedCase{"NameDoesNotCoverALongerName", {{"scale", 0.5}}, SCALES_MOVED,
            "first difference at scales: expected 2.0, found 2.25"},
        ComputedCase{"ToleranceIsABound", {{"nodes[1]", 0.125}}, NODE_1_MOVED,
            "first difference at nodes[1].t[0]: expected 1.0, found 1.25"}),
    [](const testing::TestParamInfo<ComputedCase> &info) { return std::string(info.param.name); });

}
