/*
 * Tests the extension helpers: countNames splits a space-separated list, getBitField sets a bit
 * for each vendor-prefixed form of a feature name found in a sorted list, and readExtensionText
 * turns a whole text into bits and a count. The last tests need a GL context from
 * GLContextFixture, which loads the process-wide list that getVertexArrayObjectBits reports and
 * which may be loaded only once.
 */
#include "graphics/sdl2/gles2/Internal/Extensions.h"

#include "tests/graphics/GLContextFixture.h"

namespace Extensions = Graphics::SDL2::GLES2::Internal::Extensions;

namespace {

struct CountCase {
    const char *name;
    const char *text;
    int expected;
};

void PrintTo(const CountCase &c, std::ostream *out) {
    *out << c.name;
}

class CountNamesTest : public testing::TestWithParam<CountCase> {};

// The cases fix the rule: spaces plus one, without the one when the text ends in a space, so "a b
// " gives 2 and a lone space 1; a double space adds an empty name, empty text gives 0 and null
// gives -1.
TEST_P(CountNamesTest, CountsSpaceSeparatedNames) {
    EXPECT_EQ(Extensions::countNames(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, CountNamesTest,
    testing::Values(CountCase{"Null", nullptr, -1}, CountCase{"Empty", "", 0}, CountCase{"OneName", "GL_ARB_a", 1},
        CountCase{"TwoNamesEndedBySpace", "GL_ARB_a GL_EXT_b ", 2},
        CountCase{"TwoNamesWithoutFinalSpace", "GL_ARB_a GL_EXT_b", 2},
        CountCase{"DoubleSpaceMakesAnEmptyName", "GL_ARB_a  GL_EXT_b", 3}, CountCase{"OnlyASpace", " ", 1}),
    [](const testing::TestParamInfo<CountCase> &info) { return std::string(info.param.name); });

struct BitFieldCase {
    const char *name;
    std::vector<std::string> names; // sorted
    int expected;
};

void PrintTo(const BitFieldCase &c, std::ostream *out) {
    *out << c.name;
}

class GetBitFieldTest : public testing::TestWithParam<BitFieldCase> {};

// Only exact names count. Per these lists ARB with OES gives 5, NVX alone 64, and all seven
// prefixes 127, one bit each.
TEST_P(GetBitFieldTest, SetsOneBitPerVendorPrefixFound) {
    EXPECT_EQ(Extensions::getBitField("vertex_array_object", &GetParam().names), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Lists, GetBitFieldTest,
    testing::Values(BitFieldCase{"ArbAndOes", {"GL_ARB_vertex_array_object", "GL_OES_vertex_array_object"}, 5},
        BitFieldCase{"LongerNameIsNotAMatch", {"GL_ARB_vertex_array_objects"}, 0},
        BitFieldCase{"EveryPrefix",
            {"GL_ARB_vertex_array_object", "GL_ATI_vertex_array_object", "GL_EXT_vertex_array_object",
                "GL_MESA_vertex_array_object", "GL_NVX_vertex_array_object", "GL_NV_vertex_array_object",
                "GL_OES_vertex_array_object"},
            127},
        BitFieldCase{"NvxOnly", {"GL_EXT_other", "GL_NVX_vertex_array_object"}, 64}, BitFieldCase{"Empty", {}, 0}),
    [](const testing::TestParamInfo<BitFieldCase> &info) { return std::string(info.param.name); });

TEST(GetBitFieldNullTest, NullListHasNoBits) {
    EXPECT_EQ(Extensions::getBitField("vertex_array_object", nullptr), 0);
}

using ExtensionTextTest = Support::GLContextFixture;

TEST_F(ExtensionTextTest, EmptyTextReportsPendingErrorsAtSite380) {
    glEnable(0x1234); // GL_INVALID_ENUM
    int bits = 99;
    Support::OutputCapture output(std::cout);
    // Both empty and null texts return NO_EXTENSIONS, and the error pending from glEnable is
    // printed once across both calls, under site 380.
    EXPECT_EQ(Extensions::readExtensionText("", bits), Extensions::NO_EXTENSIONS);
    EXPECT_EQ(Extensions::readExtensionText(nullptr, bits), Extensions::NO_EXTENSIONS);
    EXPECT_EQ(output.text(), "GL_ERROR 380: 0x500\n");
}

TEST_F(ExtensionTextTest, CountsTheBitSetsFoundInAnUnsortedText) {
    int bits = 0;
    // Returns 2 while bits holds only the vertex array object bits, 4 for OES.
    EXPECT_EQ(Extensions::readExtensionText("GL_OES_vertex_array_object GL_EXT_x GL_ARB_ES2_compatibility_extensions ", bits), 2);
    EXPECT_EQ(bits, 4);
    EXPECT_EQ(Extensions::readExtensionText("GL_OES_vertex_array_object", bits), 1);
    // bits is overwritten, not merged: a text with no known name sets it back to 0.
    EXPECT_EQ(Extensions::readExtensionText("GL_EXT_x GL_ARB_y", bits), 0);
    EXPECT_EQ(bits, 0);
}

// The fixture's window loaded the list, unless an earlier window of this process did.
TEST_F(ExtensionTextTest, TheListLoadsOncePerProcess) {
    ASSERT_TRUE(Extensions::isLoaded());
    int bits = -1;
    // Reading the context's own extension text reproduces the bits stored when the list was
    // loaded.
    Extensions::readExtensionText(reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS)), bits);
    EXPECT_EQ(Extensions::getVertexArrayObjectBits(), bits);
    EXPECT_THROW(Extensions::loadAllExtensions(), Extensions::DoubleExtensionLoadingCallException);
}

}
