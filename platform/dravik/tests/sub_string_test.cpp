/*
 * Table test of splitting a text at line ends: the count and each indexed piece must match the
 * expected list.
 */
#include "dravik/sub_string.h"

#include <gtest/gtest.h>

#include <vector>

TEST(SubStringTest, SplitsNewlineSeparatedLists) {
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    };
    // A closing line end adds no empty piece, but a leading one does: "\nsecond" gives two.
    const Case cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"one\ntwo\nthree", {"one", "two", "three"}},
        {"one\ntwo\n", {"one", "two"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"\nsecond", {"", "second"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(SubStringCount(c.text), int(c.pieces.size()));
        for (size_t i = 0; i < c.pieces.size(); ++i)
            EXPECT_EQ(SubString(c.text, int(i)), c.pieces[i]);
        EXPECT_EQ(SubString(c.text, int(c.pieces.size())), "");
        EXPECT_EQ(SubString(c.text, -1), "");
    }
}
