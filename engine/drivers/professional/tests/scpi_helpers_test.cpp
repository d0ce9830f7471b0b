// The SCPI writers, their sender and the measuring sampler.
#include "drivers/professional/scpi_helpers.h"

#include "testing/driver_ring_fixture.h"
#include "testing/packed_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class ScpiLine : public DriverRingTest {
protected:
    // The bytes queued, the one that closes a write included.
    std::string Sent() {
        std::string bytes;
        for (WORD item : SentItems())
            if ((item >> 8) == PORT_ITEM_KIND_DATA || (item >> 8) == PORT_ITEM_KIND_END)
                bytes += char(item & 0xFF);
        return bytes;
    }
};

TEST_F(ScpiLine, NumbersAreWrittenTrimmed) {
    struct Case {
        const char* command;
        std::int64_t value;
        bool mhz;
        const char* line;
    } cases[] = {
        {"FRQ", 162550000, true, "FRQ162.55"}, {"FRQ", 10000000, true, "FRQ10"},
        {"FRQ", 15000, true, "FRQ0.015"},      {"FRQ", 0, true, "FRQ0"},
        {"FRQ", 100000000, true, "FRQ100"},    {"BWC", 3200, true, "BWC0.0032"},
        {"BFO", 1500, false, "BFO1.5"},        {"BFO", -250, false, "BFO-0.25"},
        {"BFO", 2000, false, "BFO2"},          {"BFO", 0, false, "BFO0"},
    };
    for (const Case& c : cases) {
        dev_.transmit_index = 0;
        if (c.mhz)
            scpi_cmd_mhz(&dev_, c.command, DWORD(c.value));
        else
            scpi_cmd_seconds(&dev_, c.command, std::int32_t(c.value));
        EXPECT_EQ(std::string(device_cmd_line(&dev_), dev_.transmit_index), c.line);
    }
}

TEST_F(ScpiLine, CommandsAreJoinedBySemicolonsAndTheLineEndsWithALineFeed) {
    dev_.link_control_1 = SCPI_REPLY_ANY;
    EXPECT_EQ(scpi_cmd_send(&dev_), SCAN_OK);
    EXPECT_TRUE(SentItems().empty());
    EXPECT_EQ(value_of(dev_.link_control_1), DWORD(SCPI_REPLY_ANY)) << "an empty line leaves the flags";

    scpi_cmd_int(&dev_, "SQL", 100);
    scpi_cmd_begin(&dev_, "DET1");
    scpi_cmd_send(&dev_);
    EXPECT_EQ(Sent(), "SQL100;DET1\n");
    EXPECT_EQ(value_of(wj_fields(&dev_).reply_pending), 0) << "settings ask nothing";
    EXPECT_EQ(dev_.link_control_1 & SCPI_REPLY_ANY, 0u);

    scpi_cmd_begin(&dev_, "FRQ?");
    scpi_cmd_begin(&dev_, "DET?");
    scpi_cmd_send(&dev_);
    EXPECT_EQ(Sent(), "FRQ?;DET?\n");
    EXPECT_EQ(value_of(wj_fields(&dev_).reply_pending), 255);

    wj_control_mode(&dev_, nullptr, 9);
    wj_control_mode(&dev_, nullptr, 10);
    wj_control_mode(&dev_, nullptr, 11);
    EXPECT_EQ(Sent(), "CTL2\nCTL1\n");
}

TEST_F(ScpiLine, TheSamplerSmoothsOpenReadingsAndResetsOnAClosedSquelch) {
    scan_engine engine;
    std::memset(&engine, 0, sizeof engine);
    engine.kind = ENGINE_KIND_MEAS;
    dev_.ObsReqd = 2;
    dev_.driver_state = 1; // busy: no queries

    dev_.link_control_1 = SCPI_REPLY_SIGNAL;
    dev_.squelch_open = 255;
    dev_.signal = 80;
    EXPECT_EQ(scpi_signal_sample(&dev_, &engine), 80);
    EXPECT_EQ(value_of(engine.avg_signal), 80) << "the first reading stands alone";
    dev_.link_control_1 = SCPI_REPLY_SIGNAL;
    dev_.signal = 40;
    EXPECT_EQ(scpi_signal_sample(&dev_, &engine), 40) << "the second reading completes the channel";
    EXPECT_EQ(value_of(engine.avg_signal), 70) << "(3 x 80 + 40) / 4";
    EXPECT_EQ(value_of(engine.signal_obs), 2u);
    EXPECT_EQ(value_of(engine.signal_max), 80);
    EXPECT_EQ(value_of(engine.signal_min), 0);

    dev_.link_control_1 = SCPI_REPLY_SIGNAL;
    dev_.squelch_open = 0;
    EXPECT_EQ(scpi_signal_sample(&dev_, &engine), 0);
    EXPECT_EQ(value_of(engine.avg_signal), 0);
    EXPECT_EQ(value_of(engine.signal_sum), 0u);
    EXPECT_EQ(value_of(engine.signal_obs), 2u);

    // Idle and short of readings: one query per call.
    dev_.driver_state = 0;
    dev_.sample_counter = 0;
    scpi_signal_sample(&dev_, &engine);
    EXPECT_EQ(Sent(), "SGV?\n");
}

} // namespace
