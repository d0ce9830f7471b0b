// The NRD-535 driver on a played port: the pause behind every CR, reply lines into fields and
// bits, tuning records into exact commands, the clock at open and the dwell estimate.
#include "drivers/professional/nrd535.h"

#include "core/port_layer.h"
#include "drivers/aor_uniden/aor_common.h"
#include "testing/driver_ring_fixture.h"
#include "testing/packed_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

namespace {

class Nrd535Device : public DriverRingTest {
protected:
    Nrd535Device() : DriverRingTest(NRD535_TYPE, nrd535_driver_proc) {}
    void SetUp() override {
        DriverRingTest::SetUp();
        dev_.CmdDelay = 5;
        port_set_receive_callbacks(slot_, nrd535_receive, nullptr, &dev_);
    }
    // The items as text: data bytes as they are, each pause as "<n>".
    std::string Items() {
        std::string text;
        for (WORD item : SentItems()) {
            if ((item >> 8) == PORT_ITEM_KIND_PAUSE)
                text += "<" + std::to_string(item & 0xFF) + ">";
            else
                text += char(item & 0xFF);
        }
        return text;
    }
    nrd535_area& Nrd() { return nrd535_fields(&dev_); }
};

TEST_F(Nrd535Device, EveryCarriageReturnIsFollowedByThePauseEmptyCommandsIncluded) {
    dev_.CmdDelay = 7;
    scan_vfo_record recall = Vfo(0, 0, 0, 0, 12);
    ASSERT_EQ(Op(DRV_MEM_TO_VFO, &recall), 0);
    EXPECT_EQ(Items(), "H1\r<7>\r<7>C012\r<7>");
    nrd535_puts(&dev_, "\r\r");
    EXPECT_EQ(Items(), "\r<7>\r<7>");
}

TEST_F(Nrd535Device, RepliesSetTheirFieldsAndMalformedOnesClearTheFlags) {
    struct Case {
        const char* line;
        DWORD bits;
    };
    const Case cases[] = {
        {"I0125014550000", 0}, // 14 characters: not a report
        {"I01250145500x", 0},  // not a digit
        {"M000", NRD535_REPLY_SIGNAL},
        {"M255", NRD535_REPLY_SIGNAL},
        {"Q0", NRD535_REPLY_SQUELCH},
        {"P-0150", NRD535_REPLY_PBT},
        {"P0150", 0},
        {"U2+2000", NRD535_REPLY_SWITCH},
        {"W2400", NRD535_REPLY_WIDTH},
        {"W24a0", 0},
        {"Y+", NRD535_REPLY_REPORT_MODE},
        {"?535XA", NRD535_REPLY_IDENTITY},
        {"C012V", NRD535_REPLY_CHANNEL},
        {"U30351", NRD535_REPLY_U3},
        {"U1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        dev_.link_control_1 = 0x80000000u;
        Reply(std::string(c.line) + "\r");
        EXPECT_EQ(value_of(dev_.link_control_1), c.bits == 0 ? 0u : (0x80000000u | c.bits));
        EXPECT_EQ(value_of(dev_.reply_flag), 255);
    }
    Reply("M000\r");
    EXPECT_EQ(value_of(dev_.signal), 255);
    Reply("M255\r");
    EXPECT_EQ(value_of(dev_.signal), 0);
    EXPECT_EQ(std::int16_t(aor_vfo_word(dev_.current_vfo, NRD535_VFO_PBT)), -150);
    EXPECT_EQ(std::int16_t(aor_vfo_word(dev_.current_vfo, NRD535_VFO_BFO_HZ)), 2000);
    EXPECT_EQ(aor_vfo_dword(dev_.current_vfo, NRD535_VFO_WIDTH_HZ), 2400u);
    EXPECT_EQ(Nrd().report_mode, 1);
    EXPECT_EQ(value_of(Nrd().model_number), 535);
    EXPECT_EQ(Nrd().identity_char, 'A');
    EXPECT_EQ(Nrd().u3_value, 3);
    EXPECT_EQ(Nrd().u3_digit, 5);
    EXPECT_EQ(Nrd().u3_flag, 255);

    // A full report: attenuator on, filter '0' (index 3), mode '4' (AM), 14.55 MHz, AGC 2.
    Reply("I104145500002\r");
    EXPECT_EQ(value_of(dev_.link_control_1) & NRD535_REPLY_REPORT, NRD535_REPLY_REPORT);
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 14550000u);
    EXPECT_EQ(value_of(dev_.current_vfo.modulation), MOD_AM);
    EXPECT_EQ(value_of(dev_.current_vfo.bandwidth), 3);
    EXPECT_EQ(value_of(dev_.current_vfo.attenuation), 1);
    EXPECT_EQ(value_of(dev_.current_vfo.agc), 2);
    // An empty memory channel leaves only the channel number.
    Reply("L007V\r");
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 0u);
    EXPECT_EQ(value_of(dev_.current_vfo.channel_number), 7);
    EXPECT_EQ(Nrd().channel_empty, 255);
    // A line of 600 characters is dropped without harm; the next one is read.
    Reply(std::string(600, '7') + "\rQ1\r");
    EXPECT_EQ(value_of(dev_.squelch_open), 0);
}

TEST_F(Nrd535Device, TuningSendsOnlyWhatDiffersWithItsLimits) {
    struct Case {
        const char* name;
        void (*change)(scan_vfo_record*);
        const char* sent;
    };
    const Case cases[] = {
        {"frequency", [](scan_vfo_record* r) { r->frequency = 14200000; }, "F14200000\r"},
        {"bfo held", [](scan_vfo_record* r) { aor_set_vfo_word(r, NRD535_VFO_BFO_HZ, 2500); }, "U2+2000\r"},
        {"pbt", [](scan_vfo_record* r) { aor_set_vfo_word(r, NRD535_VFO_PBT, WORD(-30)); }, "P-0030\r"},
        {"narrow width raised", [](scan_vfo_record* r) { aor_set_vfo_dword(r, NRD535_VFO_WIDTH_HZ, 300); },
         "W0500\r"},
        {"wide filter lowers the width",
         [](scan_vfo_record* r) {
             r->bandwidth = 3;
             aor_set_vfo_dword(r, NRD535_VFO_WIDTH_HZ, 9000);
         },
         "B0\rW5500\r"},
        {"middle filter: width kept, not sent",
         [](scan_vfo_record* r) {
             r->bandwidth = 1;
             aor_set_vfo_dword(r, NRD535_VFO_WIDTH_HZ, 300);
         },
         "B2\r"},
        {"wide AM goes out as AM", [](scan_vfo_record* r) { r->modulation = MOD_AM_W; }, "D4\r"},
        {"narrow CW goes out as CW", [](scan_vfo_record* r) { r->modulation = MOD_CW_N; }, "D1\r"},
        {"switches",
         [](scan_vfo_record* r) {
             r->attenuation = 1;
             r->agc = 4;
             reinterpret_cast<BYTE*>(r)[NRD535_VFO_U0] = 255;
         },
         "A1\rG1\rU01\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(&dev_.current_vfo, 0, sizeof dev_.current_vfo);
        scan_vfo_record request = Vfo(0);
        request.modulation = MOD_FM;
        dev_.current_vfo.modulation = MOD_FM;
        c.change(&request);
        nrd535_apply_vfo(&dev_, &request);
        EXPECT_EQ(Sent(), c.sent);
        EXPECT_EQ(std::memcmp(&dev_.current_vfo, &request, sizeof request), 0) << "the request is current";
    }
    // The narrow filter's width is recorded as held: 300 became 500.
    scan_vfo_record request = Vfo(0);
    aor_set_vfo_dword(&request, NRD535_VFO_WIDTH_HZ, 300);
    std::memset(&dev_.current_vfo, 0, sizeof dev_.current_vfo);
    nrd535_apply_vfo(&dev_, &request);
    EXPECT_EQ(aor_vfo_dword(dev_.current_vfo, NRD535_VFO_WIDTH_HZ), 500u);
    Sent();
}

TEST_F(Nrd535Device, ModeTablesBothWays) {
    const char expected[] = "5452310678254441";
    for (BYTE code = 0; code < 16; ++code)
        EXPECT_EQ(nrd535_mode_char(code), expected[code]) << int(code);
    EXPECT_EQ(nrd535_modulation_of_char('7'), MOD_ECSS_U);
    EXPECT_EQ(nrd535_modulation_of_char('9'), MOD_RTTY); // taken modulo 9
    EXPECT_EQ(nrd535_modulation_of_char('x'), MOD_USB);
}

TEST_F(Nrd535Device, TheDwellEstimateScalesWithTheRateAndSurvivesAnUnsetOne) {
    EXPECT_EQ(nrd535_transmit_time_us(10, 4800), 22920u);
    EXPECT_EQ(nrd535_transmit_time_us(10, 19200), 5730u) << "not 0 above 9600 baud";
    EXPECT_EQ(nrd535_transmit_time_us(10, 0), 11460u) << "0 counts as 9600";

    scan_engine engine;
    std::memset(&engine, 0, sizeof engine);
    dev_.Baud = 4800;
    scan_vfo_record channel = Vfo(14200000);
    channel.lockup = 40;
    channel.flags = 1;
    clock_.SetTick(1000);
    EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT, &channel, &engine), 0);
    EXPECT_EQ(Sent(), "H1\rF14200000\r");
    EXPECT_EQ(value_of(channel.flags) & 1, 0);
    // 13 characters at 4800 baud, 40 ms settling, 5 ms command delay.
    EXPECT_EQ(value_of(engine.next_sample_tick), 1000u + 5u + (13u * 1146u * 2u + 40000u) / 1000u);
    dev_.driver_state = 60;
    EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT, &channel, &engine), 0xFFFF) << "busy with a command";
    dev_.driver_state = 0;
}

TEST_F(Nrd535Device, TheSamplersAlternateTheirPollsAndCountOpenReadings) {
    scan_engine engine;
    std::memset(&engine, 0, sizeof engine);
    engine.signal_min = 255;
    dev_.ObsReqd = 2;
    clock_.SetTick(1000);
    nrd535_fields(&dev_).poll_tick = 1000;
    Run(30);
    EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_DWELL, nullptr, &engine), 1);
    EXPECT_EQ(Sent(), "Q\r");
    Reply("Q0\r");
    Run(30);
    EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_DWELL, nullptr, &engine), 1);
    Reply("Q0\r");
    EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_DWELL, nullptr, &engine), 0) << "two observations";
    EXPECT_EQ(value_of(dev_.squelch_sample_counter), 2);
    Sent();

    // The hit modes poll Q and M by turns, 100 ms apart; an open squelch's signal is returned.
    Run(100);
    Op(DRV_SCAN_MODE_BASE + SCAN_MODE_HIT, nullptr, &engine);
    EXPECT_EQ(Sent(), "Q\r");
    Run(50);
    Op(DRV_SCAN_MODE_BASE + SCAN_MODE_HIT, nullptr, &engine);
    EXPECT_EQ(Sent(), "");
    Run(60);
    Op(DRV_SCAN_MODE_BASE + SCAN_MODE_HIT, nullptr, &engine);
    EXPECT_EQ(Sent(), "M\r");
    Reply("M155\r");
    EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_HIT, nullptr, &engine), 100);
    EXPECT_EQ(value_of(engine.signal_obs), 1u);
    // The level window polls the signal every 25 ms.
    Run(25);
    Op(DRV_SCAN_MODE_BASE + SCAN_MODE_LEVEL_WINDOW, nullptr, &engine);
    EXPECT_EQ(Sent(), "M\r");
}

// The open asks for the report, N, P, W, U1, the identity and a channel probe, and with the
// clock option sets the receiver's clock from the PC's local time.
TEST_F(Nrd535Device, TheOpenReadsTheStateAndSetsTheClock) {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 5;
    local.tm_mday = 1;
    local.tm_hour = 9;
    local.tm_min = 5;
    local.tm_isdst = -1;
    const std::time_t at = std::mktime(&local);
    clock_.Clock().SetRealTime100ns((std::uint64_t(at) + 11'644'473'600ull) * 10'000'000ull);
    dev_.Option3 = 1;
    ASSERT_EQ(Op(DRV_OPEN), 0);
    EXPECT_EQ(value_of(dev_.Baud), 4800);
    EXPECT_EQ(value_of(dev_.ObsReqd), 4);
    const struct {
        const char* query;
        const char* answer;
    } steps[] = {
        {"H1\rT1\rY0\rI0\rI\r", "I023145500001\r"},
        {"N\r", "N1\r"},
        {"P\r", "P+0010\r"},
        {"W\r", "W2400\r"},
        {"U1\r", "U10\r"},
        {"?\r", "?535XB\r"},
        {"L\r", "L001V\r"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.query);
        ASSERT_TRUE(RunUntilSent(step.query, 1100));
        Reply(step.answer);
    }
    ASSERT_TRUE(RunUntilSent("R10905\r", 50));
    EXPECT_EQ(dev_.driver_state, 0);
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
    EXPECT_EQ(value_of(dev_.saved_vfo.frequency), 14550000u);
    EXPECT_EQ(aor_vfo_dword(dev_.saved_vfo, NRD535_VFO_WIDTH_HZ), 2400u);
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 14550000u) << "the probe's report is not taken";

    // A receiver that does not complete its report: the open starts over.
    ASSERT_EQ(Op(DRV_OPEN), 0);
    ASSERT_TRUE(RunUntilSent("H1\rT1\rY0\rI0\rI\r", 50));
    Reply("I023x45500001\r");
    ASSERT_TRUE(RunUntilSent("H1\rT1\rY0\rI0\rI\r", 1600));
}

TEST_F(Nrd535Device, CheckFrequencyAndBreak) {
    scan_vfo_record high = Vfo(30000000);
    EXPECT_EQ(Op(DRV_CHECK_FREQ, &high), 1);
    EXPECT_EQ(value_of(high.frequency), 10000000u);
    scan_vfo_record low = Vfo(29999999);
    EXPECT_EQ(Op(DRV_CHECK_FREQ, &low), 0);
    EXPECT_EQ(Op(DRV_RAW_COMMAND, nullptr), SCAN_E_NULL_BUFFER);
    char raw[] = "F01000000\r";
    EXPECT_EQ(Op(DRV_RAW_COMMAND, raw), 0);
    EXPECT_EQ(Items(), "F01000000\r<5>");
    EXPECT_EQ(Op(DRV_OP_8), SCAN_E_NOT_SUPPORTED);
}

} // namespace
