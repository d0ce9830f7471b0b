// The 95S driver on a played port: its writers, bandwidth choice, reply parser, audio levels
// and the monitor's poll rate.
#include "drivers/professional/r95s.h"

#include "core/port_layer.h"
#include "drivers/professional/command_line.h"
#include "drivers/professional/scpi_helpers.h"
#include "testing/driver_ring_fixture.h"
#include "testing/message_sink.h"
#include "testing/packed_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class R95sDevice : public DriverRingTest {
protected:
    R95sDevice() : DriverRingTest(R95S_TYPE, r95s_driver_proc) {}
    void SetUp() override {
        DriverRingTest::SetUp();
        port_set_receive_callbacks(slot_, r95s_receive, nullptr, &dev_);
    }
    std::string Line() { return std::string(device_cmd_line(&dev_), dev_.transmit_index); }
    std::int32_t Bandwidth(const scan_vfo_record& vfo) { return wj_vfo_get(vfo, R95S_VFO_BANDWIDTH_HZ, 4); }
};

TEST_F(R95sDevice, FrequenciesAreWrittenInMegahertzWithAPointAlways) {
    struct Case {
        DWORD hz;
        const char* text;
    } cases[] = {{10000000, "10.0"}, {162550000, "162.55"},  {500000, ".5"}, {145012500, "145.0125"},
                 {0, ".0"},          {2000000000, "2000.0"}, {1, ".000001"}};
    for (const Case& c : cases) {
        dev_.transmit_index = 0;
        r95s_put_mhz(&dev_, c.hz);
        EXPECT_EQ(Line(), c.text) << c.hz;
    }
}

TEST_F(R95sDevice, TheBandwidthIsPickedFromTheModulationsPartOfTheTable) {
    struct Case {
        BYTE modulation;
        DWORD wanted;
        DWORD picked;
        BYTE number;
    } cases[] = {
        {MOD_FM, 6400, 6400, 42}, {MOD_USB, 30000, 25600, 42}, {MOD_USB, 0, 7800, 30},
        {MOD_LSB, 100, 400, 0},   {MOD_CW, 0, 1200, 25},       {MOD_AM, 0, 7040, 43},
        {MOD_FM, 0, 15600, 51},   {MOD_FM, 105, 100, 0},       {MOD_AM, 999999, 300000, 73},
    };
    for (const Case& c : cases) {
        scan_vfo_record r = Vfo(145000000, c.modulation);
        wj_vfo_set(&r, R95S_VFO_BANDWIDTH_HZ, 4, std::int32_t(c.wanted));
        r95s_pick_bandwidth(&r);
        EXPECT_EQ(Bandwidth(r), std::int32_t(c.picked)) << int(c.modulation) << " " << c.wanted;
        EXPECT_EQ(value_of(r.bandwidth), c.number) << int(c.modulation) << " " << c.wanted;
    }
}

TEST_F(R95sDevice, TuningSendsEachChangedSettingOnALineOfItsOwn) {
    std::memset(&dev_.current_vfo, 0, sizeof dev_.current_vfo);
    r95s_fields(&dev_).volume_set[1] = -43;
    r95s_fields(&dev_).volume_active[1] = -43;
    reinterpret_cast<std::int8_t*>(&dev_.current_vfo)[R95S_VFO_VOLUME_LEVELS + 1] = -43;
    scan_vfo_record r = Vfo(145500000, MOD_USB);
    wj_vfo_set(&r, R95S_VFO_BANDWIDTH_HZ, 4, 30000);
    wj_vfo_set(&r, R95S_VFO_BFO_HZ, 4, -1500);
    r95s_apply_vfo(&dev_, &r);
    std::string sent;
    for (WORD item : SentItems())
        sent += char(item & 0xFF);
    EXPECT_EQ(sent, "DET5,2\rBWS43\rBFO-1.500\rFRQ145.5\r");
    EXPECT_EQ(value_of(dev_.current_vfo.volume), 0) << "output 1 at -43 dB";
}

TEST_F(R95sDevice, ReplyLinesSetTheirFieldsAndBits) {
    struct Case {
        const char* line;
        DWORD bits;
        std::function<void(device&)> check;
    };
    const Case cases[] = {
        {"FRQ162.550000", 0x81, [](device& d) { EXPECT_EQ(value_of(d.current_vfo.frequency), 162550000u); }},
        {"BWS43", 0x10080,
         [](device& d) { EXPECT_EQ(wj_vfo_get(d.current_vfo, R95S_VFO_BANDWIDTH_HZ, 4), 6400); }},
        // (75 - 1) mod 75 = 74 lies past the 74-entry table: nothing changes.
        {"BWS75", 0x10080,
         [](device& d) { EXPECT_EQ(wj_vfo_get(d.current_vfo, R95S_VFO_BANDWIDTH_HZ, 4), 0); }},
        {"DET5,6", 0x82,
         [](device& d) {
             EXPECT_EQ(value_of(d.current_vfo.modulation), MOD_USB);
             EXPECT_EQ(reinterpret_cast<BYTE*>(&d.current_vfo)[R95S_VFO_DETECTION_2], MOD_LSB);
         }},
        {"DET1", 0x80, [](device& d) { EXPECT_EQ(value_of(d.current_vfo.modulation), MOD_AM); }},
        {"SGV1,1940,5", 0x8288,
         [](device& d) {
             EXPECT_EQ(value_of(d.squelch_open), 255);
             EXPECT_EQ(value_of(d.signal), 80);
             EXPECT_EQ(value_of(r95s_fields(&d).tuning_offset), 5u);
         }},
        {"SGV0,1940", 0x8280, [](device& d) { EXPECT_EQ(value_of(d.squelch_open), 0); }},
        {"SGS1945", 0x8080,
         [](device& d) { EXPECT_EQ(value_of(d.signal), 81) << "a remainder of 5 rounds up"; }},
        {"SGS 99999999999", 0x8080,
         [](device& d) { EXPECT_EQ(value_of(d.signal), BYTE(214748365 - 114)) << "held to int's range"; }},
        {"SGS-99999999999", 0x8080,
         [](device& d) { EXPECT_EQ(value_of(d.signal), BYTE(-214748364 - 114)) << "held to int's range"; }},
        {"SGS-15", 0x8080, [](device& d) { EXPECT_EQ(value_of(d.signal), BYTE(-1 - 114)) << "toward zero"; }},
        {"VOL2,-10", 0xA0,
         [](device& d) {
             EXPECT_EQ(reinterpret_cast<std::int8_t*>(&d.current_vfo)[R95S_VFO_VOLUME_LEVELS + 2], -10);
         }},
        {"VOL2", 0x80, [](device&) {}},
        {"AGP1,2,3,0", 0x2000080, [](device& d) { EXPECT_EQ(value_of(r95s_fields(&d).agc_params[2]), 3); }},
        {"AGP1,2", 0x80, [](device&) {}},
        {"CHN-", 0xC0, [](device& d) { EXPECT_EQ(value_of(d.current_vfo.channel_number), 0xFFFF); }},
        {"IDN 95S,1.0", 0x90, [](device&) {}},
        {"IDN 96S,1.0", 0x80, [](device&) {}},
        {"x: SWS2", 0x40080, [](device& d) { EXPECT_EQ(value_of(r95s_fields(&d).sweep_status), 2); }},
        {"FRQ", 0, [](device&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::memset(&dev_.current_vfo, 0, sizeof dev_.current_vfo);
        dev_.link_control_1 = 0;
        r95s_parse_reply(&dev_, c.line);
        EXPECT_EQ(value_of(dev_.link_control_1), c.bits);
        c.check(dev_);
    }
    // A refused command: the state that waits for a reply repeats it.
    r95s_parse_reply(&dev_, "INvXYZ");
    EXPECT_EQ(value_of(dev_.reply_flag), 0);
}

TEST_F(R95sDevice, SweepDataBecomesOneEventPerPointAndOneMessage) {
    MessageSink sink;
    dev_.notify_window = sink.Hwnd();
    Reply("SSD1,R,0,-620:145.0125:1,-1420:145.025:0,-1420:145.0375:0\r");
    EXPECT_EQ(dev_.link_control_1 & R95S_REPLY_LEVEL, DWORD(R95S_REPLY_LEVEL));
    EXPECT_EQ(value_of(dev_.event_being_built.frequency), 145037500u) << "the last point";
    sink.Pump();
    EXPECT_EQ(sink.Count(WM_SCAN_DEVICE_EVENT), 1u);
}

TEST_F(R95sDevice, AudioLevelsAreSetPerOutput) {
    r95s_area& r = r95s_fields(&dev_);
    std::memset(r.volume_set, -43, sizeof r.volume_set);
    std::memset(r.volume_active, -43, sizeof r.volume_active);
    EXPECT_EQ(OpValue(DRV_SET_VOLUME, 50), SCAN_OK);
    EXPECT_EQ(value_of(r.volume_set[0]), -43) << "output bits 0: nothing";
    OpValue(DRV_SET_VOLUME, (2u << 8) | 50u);
    EXPECT_EQ(value_of(r.volume_set[2]), 0) << "limited to 0 dB";
    EXPECT_EQ(value_of(r.volume_active[2]), 0);
    OpValue(DRV_SET_VOLUME, 0x8000u | (1u << 8));
    EXPECT_EQ(value_of(r.volume_active[1]), -20);
    EXPECT_EQ(Op(DRV_GET_VOLUME), 23);
}

TEST_F(R95sDevice, FrequenciesOutsideTheRangeBecomeFourHundredMegahertz) {
    scan_vfo_record r = Vfo(2000000001);
    EXPECT_EQ(Op(DRV_CHECK_FREQ, &r), 1);
    EXPECT_EQ(value_of(r.frequency), 400000000u);
    r = Vfo(5000);
    EXPECT_EQ(Op(DRV_CHECK_FREQ, &r), 0);
}

TEST_F(R95sDevice, TheStatusPollRotatesThroughItsQueries) {
    struct Case {
        BYTE phase;
        const char* line;
        BYTE next;
    } cases[] = {{0, "SGV?\r", 1},    {1, "DDE?\r", 2},    {5, "SGV?\r", 6},   {19, "BWS?\r", 20},
                 {21, "VOL1?\r", 22}, {33, "VOL7?\r", 34}, {34, "SGV?\r", 35}, {35, "AGP?\r", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(r95s_status_query(&dev_, c.phase), c.next) << int(c.phase);
        std::string sent;
        for (WORD item : SentItems())
            sent += char(item & 0xFF);
        EXPECT_EQ(sent, c.line) << int(c.phase);
    }
    EXPECT_EQ(r95s_status_query(&dev_, 255), 0);
    EXPECT_EQ(Sent().size(), 12u * 5u) << "the full query: twelve lines of four characters and a CR";
}

// The open ends only once its closing status query is answered: an answer still on the wire
// would land in the tuning record of the command that follows. A radio that never answers the
// last line ends the open a second after the query.
TEST_F(R95sDevice, TheOpenEndsOnceItsClosingStatusQueryIsAnswered) {
    dev_.driver_state = 9;
    r95s_step(nullptr, &dev_);
    const std::string query = Sent();
    ASSERT_GE(query.size(), 5u);
    EXPECT_EQ(query.substr(query.size() - 5), "AGP?\r") << "the query's last line";
    Reply("SGV0,1140,0\rDDE0\rBFO0\rSGV0,1140,0\rESR0\rDET2,2\rAFB0\rAGC3\rAFC0\rFRQ400.000000\rBWS43\r");
    Run(5);
    EXPECT_EQ(int(value_of(dev_.driver_state)), 10) << "the last answer is still on its way";
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 400000000u);
    Reply("AGP1,0,1,0\r");
    Run(1);
    EXPECT_EQ(value_of(dev_.driver_state), 0);
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
    EXPECT_EQ(value_of(dev_.last_lparam), 0u);

    dev_.last_message = 0;
    dev_.driver_state = 9;
    r95s_step(nullptr, &dev_);
    Sent();
    Reply("SGV0,1140,0\rINvAGP?\r");
    Run(990);
    EXPECT_EQ(int(value_of(dev_.driver_state)), 10) << "a refused line is no answer";
    Run(10);
    EXPECT_EQ(value_of(dev_.driver_state), 0);
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
}

// The monitor polls once per 100 ms however fast the receiver answers.
TEST_F(R95sDevice, TheMonitorPollsOncePerHundredMilliseconds) {
    scan_vfo_record r = Vfo(145500000);
    Op(DRV_MONITOR, &r);
    int polls = 0;
    for (int ms = 0; ms < 1000; ++ms) {
        Run(1);
        const std::string sent = Sent();
        for (std::size_t at = sent.find('?'); at != std::string::npos; at = sent.find('?', at + 1)) {
            ++polls;
            Reply("SGV1,1940,0\r");
        }
    }
    EXPECT_GE(polls, 9);
    EXPECT_LE(polls, 11);
    OpValue(DRV_BREAK, 0);
    Run(200);
    EXPECT_EQ(value_of(dev_.driver_state), 0);
}

} // namespace
