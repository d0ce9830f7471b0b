#include "win/formatted_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Texts of any length come whole: the helpers this one replaced cut them at 64 to 700 bytes.
TEST(FormattedText, WritesWhatPrintfWritesWhateverItsLength) {
    const std::string name(300, 'n'), line(1000, 'l');
    struct Case {
        std::string text, expected;
    } cases[] = {
        {FormattedText("%u%03u-%u", 1u, 72u, 2u), "1072-2"},
        {FormattedText("%s", ""), ""},
        {FormattedText("%-5.3s|", "abcdef"), "abc  |"},
        {FormattedText("TA C %03u %s\r", 7u, name.c_str()), "TA C 007 " + name + "\r"},
        {FormattedText("%s%s", line.c_str(), line.c_str()), line + line},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, c.expected) << c.expected.size();
}

} // namespace
