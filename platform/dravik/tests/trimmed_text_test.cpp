/*
 * Table test of cutting a set of characters from both ends of a text while inner runs stay, as in
 * "a  b".
 */
#include "dravik/trimmed_text.h"

#include <gtest/gtest.h>

TEST(TrimmedTextTest, CutsOnlyTheGivenCharactersAtBothEnds) {
    struct Case {
        const char* text;
        const char* characters; // nullptr: white space
        const char* trimmed;
    };
    const Case cases[] = {
        {"", nullptr, ""},
        {" \t\r\n", nullptr, ""},
        {"  146.520  ", nullptr, "146.520"},
        {"\tone two\r\n", nullptr, "one two"},
        {"    ", " ", ""},
        {"  a  b  ", " ", "a  b"},
        {"\t 851.0125 \t", " ", "\t 851.0125 \t"},
        {" \tname\t ", " \t", "name"},
        {"name\r\n", " \t", "name\r\n"},
        {"x", " ", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A null set selects the one-argument call, so the default white space is tested as well
        // as explicit sets.
        EXPECT_EQ(c.characters ? TrimmedText(c.text, c.characters) : TrimmedText(c.text), c.trimmed);
    }
}
