// The traffic chart's bar layout (the shared bar row inside the chart's frame and title band)
// and how a value becomes a bar's height.
#include "logs/traffic_chart_view.h"

#include <gtest/gtest.h>

namespace {

TEST(TrafficChartLayoutTest, BarsFitTheClientOrScrollAtTenAndFive) {
    struct Case {
        const char* what;
        unsigned channels;
        int client, height;
        int bar, gap, plotWidth, totalWidth, origin, scrollHeight;
    } cases[] = {
        {"4 channels fitted", 4, 600, 300, 100, 49, 596, 600, 26, 299},
        {"100 channels scroll", 100, 600, 300, 10, 5, 1500, 1504, 4, 299 - 17},
        {"no channel counts as one", 0, 600, 300, 398, 198, 596, 600, 2 + 99, 299},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTrafficChartView chart;
        chart.Layout(c.channels, c.client, c.height, 17);
        EXPECT_EQ(chart.m_row.barWidth, c.bar);
        EXPECT_EQ(chart.m_row.barGap, c.gap);
        EXPECT_EQ(chart.m_row.plotWidth, c.plotWidth);
        EXPECT_EQ(chart.m_totalWidth, c.totalWidth);
        EXPECT_EQ(chart.m_row.plotLeft, c.origin);
        EXPECT_EQ(chart.m_scrollHeight, c.scrollHeight);
        EXPECT_EQ(chart.m_plotHeight, c.scrollHeight - 4 - chart.GetBandHeight());
        EXPECT_EQ(chart.m_plotTop, 2);
    }
}

TEST(TrafficChartLayoutTest, BarsAreClampedToTheirFullScale) {
    CTrafficChartView chart;
    chart.Layout(4, 600, 224, 17); // plot 200 high from y 2
    ASSERT_EQ(chart.m_plotHeight, 223 - 4 - 20 - 0);
    const int bottom = chart.m_plotTop + chart.m_plotHeight;
    struct Case {
        double value, fullScale;
        int top;
    } cases[] = {
        {0, 1000, bottom},
        {1000, 1000, chart.m_plotTop},           // occupancy 1.0 fills the plot
        {7'200'000, 3'600'000, chart.m_plotTop}, // above the full scale
        {5, 0, bottom},                          // no call yet: full scale 0
        {500, 1000, bottom - chart.m_plotHeight / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(chart.BarTop(c.value, c.fullScale), c.top);
    }
    // The bar under a point: by pitch from the first bar's left edge.
    EXPECT_EQ(chart.BarIndexAt(26), 0);
    EXPECT_EQ(chart.BarIndexAt(26 + 149), 1);
    EXPECT_EQ(chart.BarIndexAt(10), -1);
}

} // namespace
