/*
 * Checks how reply_read_int turns the text at a cursor into a signed 32-bit number and where it
 * leaves the cursor. One table covers signs, blanks and texts without digits, the other the
 * clamping at both ends of the range.
 */
#include "drivers/common/reply_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Blanks behind the digits are skipped too, so "0042 x" stops on the x. Text without digits yields
// 0, just like a real zero.
TEST(ReplyReadInt, ReadsASignedNumberAndLeavesTheCursorOnTheNextField) {
    struct Case {
        const char* text;
        std::int32_t value;
        const char* rest;
    } cases[] = {
        {"  -12 ,5", -12, ",5"},
        {"+7", 7, ""},
        {"-+3", 3, ""}, // a '+' behind the '-' makes the sign
                        // positive again
        {"12,34", 12, ",34"},
        {"0042 x", 42, "x"},
        {"abc", 0, "abc"},
        {"  ,9", 0, ",9"},
        {"", 0, ""},
        {"- ,", 0, ","},
        {"--4", 0, "-4"},
        {"\t5", 0, "\t5"}, // only spaces are blanks
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        const char* cursor = c.text;
        EXPECT_EQ(reply_read_int(&cursor), c.value);
        EXPECT_STREQ(cursor, c.rest);
    }
}

TEST(ReplyReadInt, ClampsNumbersBeyondThirtyTwoBitsAndConsumesAllTheirDigits) {
    struct Case {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"2147483647,", INT32_MAX},
        {"2147483648,", INT32_MAX},
        {"-2147483648,", INT32_MIN},
        {"-2147483649,", INT32_MIN},
        {"4294967296,", INT32_MAX}, // would wrap to 0 in 32 bits
        {"99999999999999999999999999,", INT32_MAX},
        {"-99999999999999999999999999 ,", INT32_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        const char* cursor = c.text;
        EXPECT_EQ(reply_read_int(&cursor), c.value);
        // Clamping must not end the scan early, or the leftover digits would be read as the next
        // field.
        EXPECT_STREQ(cursor, ",");
    }
}

} // namespace
