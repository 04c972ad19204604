/*
 * Runs one table of byte strings through Platform::PrintableText and Platform::IsUtf8. The two
 * answers are independent: control characters are valid UTF-8 and still come out as \x escapes,
 * while malformed sequences are escaped and also make IsUtf8 false.
 */
#include "platform/text/PrintableText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PrintableText, KeepsWholeCharactersAndEscapesEveryOtherByte)
{
    // The NUL row passes its length, 4, because a string built from the bare literal would end
    // before the zero byte.
    const struct {
        std::string bytes;
        std::string printable;
        bool utf8;
    } cases[] = {
        {"Aurin Tessaly TS-0042", "Aurin Tessaly TS-0042", true},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9", true},
        {"USB\\VID_3A7E", "USB\\VID_3A7E", true},
        {"a\nb\r\tc", "a\\x0ab\\x0d\\x09c", true},
        {std::string("nul\0", 4), "nul\\x00", true},
        {"\x1b[2J\x7f", "\\x1b[2J\\x7f", true},
        {"\xc2\x9b"
         "31m",
         "\\xc2\\x9b31m", true},  // C1: a terminal's CSI
        {"\xff\xfe", "\\xff\\xfe", false},
        {"\xc3(", "\\xc3(", false},                           // a missing continuation byte
        {"\xe2\x82", "\\xe2\\x82", false},                    // cut off at the end
        {"\xc0\xaf", "\\xc0\\xaf", false},                    // overlong '/'
        {"\xed\xa0\x80", "\\xed\\xa0\\x80", false},           // a surrogate
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80", false},  // past U+10FFFF
    };
    // The second check prints the expected text, not the raw bytes, to identify a failing row.
    for (const auto& c : cases) {
        EXPECT_EQ(c.printable, Platform::PrintableText(c.bytes));
        EXPECT_EQ(c.utf8, Platform::IsUtf8(c.bytes)) << c.printable;
    }
}

}  // namespace
