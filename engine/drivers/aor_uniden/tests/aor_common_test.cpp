#include "drivers/aor_uniden/aor_common.h"

#include "testing/packed_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Whatever a driver does to the receive line stays in its half of the line buffers: the
// command line behind it holds a raw command's text, which the command's retries send again.
TEST(AorReceiveLine, NothingDoneToTheLineReachesTheCommandLine) {
    struct Case {
        const char* what;
        void (*act)(device* dev);
    } cases[] = {
        {"the line read as text", [](device* dev) { aor_receive_line(dev); }},
        {"a line ended at its last position",
         [](device* dev) {
             dev->receive_index = AOR_RECEIVE_LINE_SIZE - 1;
             aor_line_terminate(dev, 0);
         }},
        {"a prompt ended one past its last position",
         [](device* dev) {
             dev->receive_index = AOR_RECEIVE_LINE_SIZE - 1;
             aor_line_terminate(dev, 1);
         }},
        {"an index past the line",
         [](device* dev) {
             dev->receive_index = 700;
             aor_line_store(dev, 'X');
             aor_line_terminate(dev, 1);
         }},
        {"an overlong line",
         [](device* dev) {
             for (int i = 0; i < 600; ++i) {
                 aor_line_store(dev, 'Y');
                 aor_line_advance(dev);
             }
             aor_line_terminate(dev, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        device dev;
        std::memset(&dev, 0, sizeof dev);
        std::memset(dev.line_buffers, 'Z', AOR_RECEIVE_LINE_SIZE);
        std::strcpy(aor_command_line(&dev), "MD\r");
        c.act(&dev);
        EXPECT_STREQ(aor_command_line(&dev), "MD\r");
        EXPECT_EQ(aor_receive_line(&dev)[AOR_RECEIVE_LINE_SIZE - 1], 0) << "the line always ends in its half";
    }
}

// A hit's levels as the logs write them: the mean of the readings (sum / observations) lies
// between the lowest and the highest, whichever way the signal moves, in a scan and in a
// measurement that continues its smoothed average from sample to sample.
TEST(AorSignalSample, TheMeanOfTheReadingsLiesBetweenTheirExtremes) {
    struct Case {
        const char* what;
        std::vector<BYTE> levels;
        BYTE lowest, highest;
    } cases[] = {
        {"falling", {80, 40, 40, 40}, 40, 80},
        {"rising", {40, 80, 80}, 40, 80},
        {"steady", {60, 60}, 60, 60},
    };
    static scan_engine engine; // large: kept off the stack
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(&engine, 0, sizeof engine);
        engine.signal_min = 255;
        device dev{};
        dev.ObsReqd = 1;
        for (BYTE level : c.levels)
            aor_signal_sample(&dev, &engine, level);
        ASSERT_EQ(value_of(engine.signal_obs), c.levels.size());
        const DWORD mean = value_of(engine.signal_sum) / value_of(engine.signal_obs);
        EXPECT_EQ(value_of(engine.signal_min), c.lowest);
        EXPECT_EQ(value_of(engine.signal_max), c.highest);
        EXPECT_LE(value_of(engine.signal_min), mean);
        EXPECT_GE(value_of(engine.signal_max), mean);
    }
    // A measurement takes one reading a sample; its smoothed average goes on from the last.
    std::memset(&engine, 0, sizeof engine);
    engine.kind = ENGINE_KIND_MEAS;
    engine.meas_continue = 255;
    engine.avg_signal = 100;
    engine.signal_min = 255;
    device dev{};
    dev.ObsReqd = 1;
    EXPECT_TRUE(aor_signal_sample(&dev, &engine, 40));
    EXPECT_EQ(value_of(engine.avg_signal), (3 * 100 + 40) / 4);
    EXPECT_EQ(value_of(engine.signal_sum) / value_of(engine.signal_obs), 40u);
    EXPECT_EQ(value_of(engine.signal_min), 40);
    EXPECT_EQ(value_of(engine.signal_max), 40);
}

} // namespace
