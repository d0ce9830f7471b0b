// The column row of the sweep and activity charts: 10 + 5 pixels until the client is wider by
// more than a column, then fitted and centred.
#include "shell/bar_row.h"

#include <gtest/gtest.h>

namespace {

TEST(BarRowTest, ColumnsFitTheClientOrKeepTenAndFiveAndScroll) {
    struct Case {
        const char* what;
        int client;
        unsigned count;
        int margin, frame;
        int width, gap, left, plotWidth, total;
    } cases[] = {
        // 1 MHz in 25 kHz steps across 1000 px: pitch 996 / 40 = 24, the 36 px left over
        // move the row 18 px right, and half a gap more.
        {"40 bins fitted", 1000, 40, 0, 2, 16, 8, 2 + 18 + 4, 960 + 36, 964},
        {"one column centred", 300, 1, 0, 2, 198, 98, 2 + 0 + 49, 296, 300},
        {"no count is one", 300, 0, 0, 2, 198, 98, 51, 296, 300},
        {"too many to fit", 600, 100, 0, 2, 10, 5, 2 + 2, 1500, 1504},
        {"exactly one pitch spare is not fitted", 15 * 10 + 4 + 15, 10, 0, 2, 10, 5, 4, 150, 154},
        {"margins count", 1000, 40, 20, 2, 16, 7, 22 + 18 + 3, 920 + 36, 964},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BarRow row = LayoutBarRow(c.client, c.count, c.margin, c.frame);
        EXPECT_EQ(row.barWidth, c.width);
        EXPECT_EQ(row.barGap, c.gap);
        EXPECT_EQ(row.plotLeft, c.left);
        EXPECT_EQ(row.plotWidth, c.plotWidth);
        EXPECT_EQ(row.totalWidth, c.total);
    }
}

} // namespace
