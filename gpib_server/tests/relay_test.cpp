#include "ieee_server.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RelayTest, LineEndsBecomeSemicolonsExceptInTheLastTwoBytes) {
    struct Case {
        std::string message;
        std::string relayed;
    };
    const Case cases[] = {
        {"*IDN?\r\n", "*IDN?\r\n"},  // only the closing CR LF: unchanged
        {"A\rB\r\n", "A;B\r\n"},     // CR inside becomes ';'
        {"A\r\nB\r\n", "A;;B\r\n"},  // CR LF inside: each byte on its own
        {"Q1?\nQ2?\n", "Q1?;Q2?\n"}, // two queries ended by LF
        {"\r\n", "\r\n"},            // two bytes: no conversion
        {"\r", "\r"},
        {"\r\r\r", ";\r\r"},      // only the first byte is before the last two
        {"FREQ 1E6", "FREQ 1E6"}, // no line ends at all
        {std::string("A\0\rB\r\n", 6), std::string("A\0;B\r\n", 6)},
    };
    for (const Case& c : cases) {
        std::string bytes = c.message;
        ConvertLineEnds(reinterpret_cast<BYTE*>(bytes.data()), DWORD(bytes.size()));
        EXPECT_EQ(bytes, c.relayed) << testing::PrintToString(c.message);
    }
    ConvertLineEnds(nullptr, 0); // an empty message touches nothing
}

} // namespace
