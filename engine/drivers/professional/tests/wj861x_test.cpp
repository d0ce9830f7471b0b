// The WJ-8615/8618 driver on a played port: the older dialect's replies, tuning lines, the
// settings queries, the frequency limits and the scan poll.
#include "drivers/professional/wj861x.h"

#include "core/port_layer.h"
#include "drivers/professional/scpi_helpers.h"
#include "testing/driver_ring_fixture.h"
#include "testing/packed_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// Tests feed reply text to the parser or call driver functions on dev_, then compare fields or
// sent bytes exactly. Tests covering both models overwrite dev_.Type.
class Wj861xDevice : public DriverRingTest {
protected:
    Wj861xDevice() : DriverRingTest(WJ8618_TYPE, wj861x_driver_proc) {}
    void SetUp() override {
        DriverRingTest::SetUp();
        port_set_receive_callbacks(slot_, wj861x_receive, nullptr, &dev_);
        dev_.ObsReqd = 1;
    }
    // Tests rely on each call giving just what was sent since the call before: after an unchanged
    // tune it has to be empty.
    std::string Line() {
        std::string bytes;
        for (WORD item : SentItems())
            bytes += char(item & 0xFF);
        return bytes;
    }
};

// Bit 0x80 marks a line with a recognised item; the others tell which items came. A VER naming the
// WJ-8615 on a WJ8618 gives 0x80 without 0x10, and lower-case "frq 10" gives nothing.
TEST_F(Wj861xDevice, ReplyItemsOfTheOlderDialect) {
    struct Case {
        BYTE type;
        const char* line;
        DWORD bits;
        std::function<void(device&)> check;
    };
    const Case cases[] = {
        {WJ8618_TYPE, "SS 73", 0x88,
         [](device& d) {
             EXPECT_EQ(value_of(wj_fields(&d).signal_dbm), -73);
             // The level is 140 plus the reading in dBm, so 140 - 73 = 67. SS150 in the next row
             // would come to -10 and is held at 0.
             EXPECT_EQ(value_of(d.signal), 67);
         }},
        {WJ8618_TYPE, "SS150", 0x88, [](device& d) { EXPECT_EQ(value_of(d.signal), 0); }},
        {WJ8618_TYPE, "BWC 3.000", 0x10080,
         [](device& d) { EXPECT_EQ(wj_vfo_get(d.current_vfo, WJ_VFO_BANDWIDTH_HZ, 4), 3200); }},
        {WJ8615_TYPE, "BWC 3.000", 0x10080,
         [](device& d) { EXPECT_EQ(wj_vfo_get(d.current_vfo, WJ_VFO_BANDWIDTH_HZ, 4), 3000); }},
        {WJ8618_TYPE, "AGC/;AFC;CST", 0x24002080,
         [](device& d) {
             // A slash after the keyword is the off form of a switch, yet AGC/ is stored as 1, not
             // 0.
             EXPECT_EQ(value_of(d.current_vfo.agc), 1);
             EXPECT_EQ(wj_vfo_get(d.current_vfo, WJ_VFO_AFC, 1), 1);
             EXPECT_EQ(value_of(d.squelch_open), 255);
         }},
        {WJ8618_TYPE, "ISB", 0x82, [](device& d) { EXPECT_EQ(value_of(d.current_vfo.modulation), MOD_SSB); }},
        {WJ8618_TYPE, "DET 7", 0x82,
         [](device& d) { EXPECT_EQ(value_of(d.current_vfo.modulation), MOD_AM_SYN); }},
        {WJ8618_TYPE, "FRQ 162.475;BW 3;ANT 2;AUD 64;RFP 2", 0x10010081 | 0x20,
         [](device& d) {
             EXPECT_EQ(value_of(d.current_vfo.frequency), 162475000u);
             // Replies count BW, ANT and RFP from 1 and the record from 0: BW 3 is stored as 2,
             // ANT 2 as 1.
             EXPECT_EQ(value_of(d.current_vfo.bandwidth), 2);
             EXPECT_EQ(wj_vfo_get(d.current_vfo, 95, 1), 1);
             EXPECT_EQ(value_of(d.current_vfo.volume), 64);
             EXPECT_EQ(value_of(d.current_vfo.attenuation), 1);
         }},
        {WJ8615_TYPE, "VER WJ-8615 1.0;OPT 0,16", 0x90,
         [](device& d) { EXPECT_EQ(value_of(wj_fields(&d).option_values[1]), 16); }},
        {WJ8618_TYPE, "VER WJ-8615 1.0", 0x80, [](device&) {}},
        {WJ8618_TYPE, "frq 10", 0, [](device&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Zeroed so that one row's settings can't pass for the next one's. The signal is not
        // cleared, so SS150 has to bring the 67 left by SS 73 down to 0.
        std::memset(&dev_.current_vfo, 0, sizeof dev_.current_vfo);
        dev_.Type = c.type;
        dev_.link_control_1 = 0;
        wj861x_parse_reply(&dev_, c.line);
        EXPECT_EQ(value_of(dev_.link_control_1), c.bits);
        c.check(dev_);
    }
}

// Each record asks for 14.2 MHz, but the line carries the frequency after the model's limits: 400
// on a WJ8618, 20 on a WJ8615 without option 0x2, 14.2 with it. The mode keyword needs option
// 0x10.
TEST_F(Wj861xDevice, TuningLinesFollowTheOptions) {
    struct Case {
        BYTE type;
        WORD options;
        BYTE modulation;
        BYTE index;
        const char* line;
    } cases[] = {
        {WJ8618_TYPE, 0, MOD_USB, 7, "AUD64;COR20;BW3;FRQ400\n"},
        {WJ8618_TYPE, 0x10, MOD_USB, 0, "AUD64;COR20;USB;FRQ400\n"},
        {WJ8615_TYPE, 0x10, MOD_LSB, 1, "COR20;LSB;BW2;FRQ20\n"},
        {WJ8615_TYPE, 0x12, MOD_CW, 0, "COR20;CW;FRQ14.2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        dev_.Type = c.type;
        // Against a zeroed VFO, index 0 is no change and sends no BW. Index 1 goes out as BW2,
        // counted from 1, but index 7 becomes BW3.
        std::memset(&dev_.current_vfo, 0, sizeof dev_.current_vfo);
        wj_fields(&dev_).option_values[1] = c.options;
        wj_fields(&dev_).squelch_level = 20;
        wj_fields(&dev_).volume_level = 64;
        scan_vfo_record r = Vfo(14200000, c.modulation);
        r.bandwidth = c.index;
        wj861x_apply_vfo(&dev_, &r);
        EXPECT_EQ(Line(), c.line);
        EXPECT_EQ(value_of(dev_.current_vfo.modulation), c.modulation) << "recorded even when not sent";
        scan_vfo_record again = r;
        wj861x_apply_vfo(&dev_, &again);
        EXPECT_EQ(Line(), "");
    }
}

// wj861x_next_query keeps its place in sweep_phase, which is back at 0 after a full round. The
// WJ8615 is not asked for ANT and AUD.
TEST_F(Wj861xDevice, SettingsQueriesGoOneALineUntilComplete) {
    for (BYTE type : {WJ8618_TYPE, WJ8615_TYPE}) {
        dev_.Type = type;
        wj_fields(&dev_).sweep_phase = 0;
        std::string asked;
        int lines = 0;
        bool complete = false;
        while (!complete && lines < 20) {
            // With the index reset, each query starts at the front of the command line and the
            // index then gives its length. The call that returns true has written one too, the
            // closing BFO?.
            dev_.transmit_index = 0;
            complete = wj861x_next_query(&dev_);
            asked += std::string(device_cmd_line(&dev_), dev_.transmit_index) + " ";
            ++lines;
        }
        EXPECT_EQ(asked, type == WJ8618_TYPE ? "FRQ? DET? AFC? AGC? BW? BWC? RFG? ANT? AUD? BFO? "
                                             : "FRQ? DET? AFC? AGC? BW? BWC? RFG? BFO? ");
        EXPECT_EQ(value_of(wj_fields(&dev_).sweep_phase), 0);
    }
}

// A frequency out of range is overwritten in place and answered with 1. On the WJ8615, option 0x2
// lets 2 MHz stand, and 0x8 lowers the top, so 600 MHz becomes 500 MHz.
TEST_F(Wj861xDevice, FrequencyLimitsFollowModelAndOptions) {
    struct Case {
        BYTE type;
        WORD options;
        DWORD frequency;
        WORD result;
        DWORD after;
    } cases[] = {
        {WJ8618_TYPE, 0, 1100000001u, 1, 400000000u}, {WJ8618_TYPE, 0, 20000000, 0, 20000000},
        {WJ8615_TYPE, 0, 2000000, 1, 20000000},       {WJ8615_TYPE, 0x2, 2000000, 0, 2000000},
        {WJ8615_TYPE, 0x8, 600000000, 1, 500000000},  {WJ8615_TYPE, 0, 600000000, 0, 600000000},
    };
    for (const Case& c : cases) {
        dev_.Type = c.type;
        wj_fields(&dev_).option_values[1] = c.options;
        DWORD frequency = c.frequency;
        EXPECT_EQ(wj861x_check_frequency(&dev_, &frequency), c.result) << c.frequency;
        EXPECT_EQ(frequency, c.after);
    }
}

// A closed squelch ends the hook at once, without a poll; an open one folds the level in.
TEST_F(Wj861xDevice, TheScanPollStopsAtAClosedSquelch) {
    scan_engine engine;
    // The sum starts at 0, so the 70 expected below is one reading: 140 - 70.
    std::memset(&engine, 0, sizeof engine);
    engine.mode = 5;
    wj861x_parse_reply(&dev_, "CST/");
    EXPECT_EQ(wj861x_scan_poll(&dev_, &engine), 0);
    EXPECT_EQ(Line(), "");
    Run(200);
    wj861x_parse_reply(&dev_, "CST;SS 70");
    EXPECT_EQ(wj861x_scan_poll(&dev_, &engine), 255);
    EXPECT_EQ(value_of(engine.signal_sum), 70u);
    EXPECT_EQ(Line(), "SS?\n") << "the rotating poll";
}

// Operation 9 switches to remote and 10 back to local. Mute is also answered with 0 but sends no
// line.
TEST_F(Wj861xDevice, ControlSwitchesRemoteAndLocal) {
    EXPECT_EQ(OpValue(DRV_CONTROL, 9), 0);
    EXPECT_EQ(Line(), "RMT\n");
    EXPECT_EQ(OpValue(DRV_CONTROL, 10), 0);
    EXPECT_EQ(Line(), "RMT/\n");
    EXPECT_EQ(OpValue(DRV_SET_MUTE, 1), 0);
    EXPECT_EQ(Line(), "");
}

} // namespace
