#include "utilities/PrintableText.h"

#include <gtest/gtest.h>

#include <string>

using Utilities::printableText;

namespace {

TEST(PrintableTextTest, BytesATerminalCannotShowBecomeEscapes) {
    struct Case {
        const char *name;
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"printable ASCII unchanged", "readU8 \"AB\" ~ at 21", "readU8 \"AB\" ~ at 21"},
        {"control bytes", std::string("a\0b\n\t\x1b[2J\x7f", 10), "a\\x00b\\x0a\\x09\\x1b[2J\\x7f"},
        {"bytes above ASCII", "\xc3\xa9\xff", "\\xc3\\xa9\\xff"},
        {"the backslash itself, so that an escape cannot be faked", "\\x41", "\\x5cx41"},
        {"empty", "", ""},
    };
    for(const Case &c : cases)
        EXPECT_EQ(printableText(c.text), c.shown) << c.name;
}

TEST(PrintableTextTest, LongTextIsCutAtTheLimitWithAMark) {
    EXPECT_EQ(printableText(std::string(300, 'A')), std::string(300, 'A'));
    EXPECT_EQ(printableText(std::string(301, 'A')), std::string(300, 'A') + " [cut: 1 more bytes]");
    // An escape is never split: the one that would pass the limit goes with the rest.
    EXPECT_EQ(printableText("abc\x01zz", 5), "abc [cut: 3 more bytes]");
    EXPECT_EQ(printableText("ab\x01zz", 6), "ab\\x01 [cut: 2 more bytes]");
    // A payload of kilobytes of binary stays one short line: 75 escapes of 4 characters.
    std::string escapes;
    for(int i = 0; i < 75; i++)
        escapes += "\\x80";
    EXPECT_EQ(printableText(std::string(4800, '\x80')), escapes + " [cut: 4725 more bytes]");
}

}
