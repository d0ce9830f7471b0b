// The PCR receivers' shared protocol on a device whose port rings the test plays.
#include "core/driver_step.h"
#include "drivers/icom_opto/pcr1000.h"
#include "drivers/icom_opto/pcr1500.h"
#include "drivers/icom_opto/pcr2500.h"
#include "drivers/icom_opto/pcr_common.h"

#include "testing/driver_ring_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// ---- Pure tables ---------------------------------------------------------------------------

TEST(PcrTables, HexPairsTonesAndTransmitTimes) {
    EXPECT_EQ(pcr_hex_pair("8C"), 0x8C);
    EXPECT_EQ(pcr_hex_pair("FF"), 0xFF);
    EXPECT_EQ(pcr_hex_pair("00"), 0);
    EXPECT_EQ(pcr_tone_index(670), 1);
    EXPECT_EQ(pcr_tone_index(2541), 51);
    EXPECT_EQ(pcr_tone_index(1234), 0) << "not in the table";

    struct Case {
        DWORD items, baud, us;
    } cases[] = {{10, 9600, 11460}, {10, 4800, 22920}, {10, 19200, 5730}, {10, 38400, 2865}, {10, 0, 11460}};
    for (const Case& c : cases)
        EXPECT_EQ(pcr_transmit_time_us(c.items, c.baud), c.us) << c.baud;
}

TEST(PcrTables, ReplyLinesAreCompleteAtTheirLengths) {
    const std::string n_line = "NE100" + std::string(32, '0');
    struct Case {
        std::string line;
        std::size_t length;
        pcr_line_lengths lengths;
        bool complete;
    } cases[] = {
        {"G000", 4, pcr_line_lengths::common, true},
        {"G00", 3, pcr_line_lengths::common, false},
        {n_line, 36, pcr_line_lengths::common, false},
        {n_line, 37, pcr_line_lengths::common, true},
        {n_line + "0", 38, pcr_line_lengths::common, false}, // 'N' lines exactly 37
        {n_line + "0", 38, pcr_line_lengths::pcr2500, true}, // or more on the PCR-2500
        {"JB6" + std::string(11, '0'), 14, pcr_line_lengths::pcr2500, false},
        {"JB6" + std::string(12, '0'), 15, pcr_line_lengths::pcr2500, true},
        {"JB70", 4, pcr_line_lengths::pcr2500, false},
        {"JB701", 5, pcr_line_lengths::pcr2500, true},
        {"JB801", 5, pcr_line_lengths::pcr2500, true},
        {"JB10", 4, pcr_line_lengths::pcr2500, true},
        {"JC6" + std::string(77, '0'), 80, pcr_line_lengths::pcr2500, false},
        {"JC6" + std::string(78, '0'), 81, pcr_line_lengths::pcr2500, true},
        {"JC8" + std::string(63, '0'), 66, pcr_line_lengths::pcr2500, false},
        {"JC8" + std::string(64, '0'), 67, pcr_line_lengths::pcr2500, true},
        {"JC9" + std::string(12, '0'), 15, pcr_line_lengths::pcr2500, true},
        {"JC70", 4, pcr_line_lengths::pcr2500, false},
        {"I100", 4, pcr_line_lengths::pcr2500, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pcr_line_complete(c.line.c_str(), c.length, c.lengths), c.complete)
            << c.line << " " << c.length;
}

TEST(PcrTables, FiltersAreNormalisedByTheModeCharacter) {
    struct Case {
        const pcr_receiver* rx;
        BYTE modulation, filter, expected;
    } cases[] = {
        {&pcr1000_receiver, MOD_FM, 2, 0},        {&pcr1000_receiver, MOD_FM, 4, 4},
        {&pcr1000_receiver, MOD_AM, 2, 4},        {&pcr1000_receiver, MOD_AM, 3, 3},
        {&pcr1000_receiver, MOD_USB, 0, 3},       {&pcr1000_receiver, MOD_USB, 4, 4},
        {&pcr1000_receiver, MOD_FM_W, 0, 2},      {&pcr1000_receiver, MOD_FM_W, 1, 1},
        {&pcr1000_receiver, MOD_CW, 0, 3},        {&pcr100_receiver, MOD_FM_W, 0, 1},
        {&pcr100_receiver, MOD_FM_W, 2, 2},       {&pcr100_receiver, MOD_AM, 2, 0},
        {&pcr2500_main_receiver, MOD_FM_N, 2, 0}, // P25 ('8') as FM
    };
    for (const Case& c : cases)
        EXPECT_EQ(pcr_normalise_filter(*c.rx, c.modulation, c.filter), c.expected)
            << int(c.modulation) << "/" << int(c.filter);
}

TEST(PcrTables, FrequencyChecksKeepToEachReceiversRange) {
    struct Case {
        BYTE type;
        BYTE sub;
        DWORD frequency;
        WORD result;
        DWORD after; // the record's frequency afterwards
    } cases[] = {
        {PCR1000_TYPE, 0, 4999, 1, 400000000},
        {PCR1000_TYPE, 0, 5000, 0, 5000},
        {PCR1000_TYPE, 0, 2599999999u, 0, 2599999999u},
        {PCR100_TYPE, 0, 2600000000u, 1, 400000000},
        {PCR1500_TYPE, 0, 9999, 1, 400000000},
        {PCR1500_TYPE, 0, 10000, 0, 10000},
        {PCR1500_TYPE, 0, 3299999998u, 0, 3299999998u},
        {PCR1500_TYPE, 0, 3299999999u, 1, 400000000},
        {PCR2500_TYPE, 0, 9999, 1, 9999},
        {PCR2500_TYPE, 0, 3299999998u, 0, 3299999998u},
        {PCR2500_TYPE, 0xFF, 49999999, 1, 49999999},
        {PCR2500_TYPE, 0xFF, 50000000, 0, 50000000},
        {PCR2500_TYPE, 0xFF, 1300000000, 0, 1300000000},
        {PCR2500_TYPE, 0xFF, 1300000001, 1, 1300000001},
    };
    for (const Case& c : cases) {
        device dev{};
        dev.Type = c.type;
        pcr_byte(&dev, PCR_IS_SUB) = c.sub;
        scan_vfo_record record{};
        record.frequency = c.frequency;
        WORD result = 0;
        if (c.type == PCR1000_TYPE || c.type == PCR100_TYPE)
            result = pcr1000_driver_proc(DRV_CHECK_FREQ, &dev, nullptr, &record);
        else if (c.type == PCR1500_TYPE)
            result = pcr1500_driver_proc(DRV_CHECK_FREQ, &dev, nullptr, &record);
        else
            result = pcr2500_driver_proc(DRV_CHECK_FREQ, &dev, nullptr, &record);
        EXPECT_EQ(result, c.result) << int(c.type) << " " << c.frequency;
        EXPECT_EQ(value_of(record.frequency), c.after) << int(c.type) << " " << c.frequency;
    }
}

// ---- On a device ---------------------------------------------------------------------------

class PcrDevice : public DriverRingTest {
protected:
    PcrDevice() : DriverRingTest(PCR1000_TYPE, pcr1000_driver_proc) {}

    void SetUp() override {
        DriverRingTest::SetUp();
        dev_.CmdDelay = 1;
        dev_.MinLockup = 25;
        dev_.AmAddLock = 28;
        pcr_byte(&dev_, PCR_VOLUME_SETTING) = 100;
        pcr_byte(&dev_, PCR_SQUELCH_SETTING) = 64;
        port_set_receive_callbacks(slot_, pcr1000_receive, nullptr, &dev_);
        clock_.Advance(1000); // a tick of 0 reads as "no time" in the driver's fields
    }
    // The bytes queued for the radio: the drivers queue them as held bytes (sent while CTS is
    // on); pauses are left out.
    std::string Sent() {
        std::string bytes;
        for (WORD item : SentItems())
            if ((item >> 8) == PORT_ITEM_KIND_DATA || (item >> 8) == PORT_ITEM_KIND_CTS)
                bytes += char(item & 0xFF);
        return bytes;
    }
    bool RunUntilSent(const std::string& text, DWORD limit) {
        std::string sent;
        for (DWORD i = 0; i < limit; ++i) {
            Run(1);
            sent += Sent();
            if (sent.find(text) != std::string::npos) return true;
        }
        return false;
    }
    // A record the image already holds: nothing differs from it.
    scan_vfo_record Settled(DWORD frequency) {
        scan_vfo_record record{};
        record.frequency = frequency;
        record.volume = 100;
        record.squelch_level = 64;
        dev_.current_vfo = record;
        return record;
    }
};

TEST_F(PcrDevice, AVfoWriteSendsOnlyWhatDiffers) {
    struct Case {
        const char* what;
        void (*change)(scan_vfo_record*);
        const char* sent;
        WORD result;
    } cases[] = {
        {"nothing", [](scan_vfo_record*) {}, "", 0},
        {"145.5 MHz", [](scan_vfo_record* r) { r->frequency = 145500000; }, "K00145500000050200", 2},
        {"filter 2 in FM becomes 0",
         [](scan_vfo_record* r) {
             r->frequency = 145500000;
             r->bandwidth = 2;
         },
         "K00145500000050200", 2},
        {"a tone in the table",
         [](scan_vfo_record* r) {
             r->id.system = 4;
             r->id.value = 885;
         },
         "J510A", 1},
        {"a tone off the table",
         [](scan_vfo_record* r) {
             r->id.system = 4;
             r->id.value = 1234;
         },
         "J5100", 1},
        {"attenuator", [](scan_vfo_record* r) { r->attenuation = 1; }, "J4701", 1},
        {"flag bit 0 and +92",
         [](scan_vfo_record* r) {
             r->flags = 1;
             r->agc = 1;
         },
         "J5001J4500", 1},
        {"volume of its own",
         [](scan_vfo_record* r) {
             r->flags = 0x200;
             r->volume = 0x20;
         },
         "J4020", 1},
        {"+86 limited", [](scan_vfo_record* r) { pcr_set_vfo_word(r, PCR_VFO_J43, WORD(-300)); }, "J4300", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scan_vfo_record record = Settled(145000000);
        c.change(&record);
        EXPECT_EQ(pcr_write_vfo(&dev_, pcr1000_receiver, &record), c.result);
        EXPECT_EQ(Sent(), c.sent);
        EXPECT_EQ(std::memcmp(&dev_.current_vfo, &record, sizeof record), 0) << "the record is the image";
    }
}

TEST_F(PcrDevice, TheJ8GroupFollowsTheDspUnit) {
    scan_vfo_record record = Settled(145000000);
    pcr_set_vfo_word(&record, PCR_VFO_SQUELCH_KIND, 0x40);
    pcr_set_vfo_word(&record, PCR_VFO_J82, 0x07);
    pcr_write_vfo(&dev_, pcr1000_receiver, &record);
    EXPECT_EQ(Sent(), "") << "no DSP unit reported";
    pcr_byte(&dev_, PCR_GD_VALUE) = 1;
    record = Settled(145000000);
    pcr_set_vfo_word(&record, PCR_VFO_SQUELCH_KIND, 0x40);
    pcr_set_vfo_word(&record, PCR_VFO_J82, 0x07);
    pcr_write_vfo(&dev_, pcr1000_receiver, &record);
    EXPECT_EQ(Sent(), "J8101J8207J8300") << "switching it on sends the two values with it";
}

TEST_F(PcrDevice, TheSubReceiverHasItsOwnCommandsAndRange) {
    scan_vfo_record record = Settled(145000000);
    record.frequency = 1300000001;
    record.modulation = MOD_USB;
    record.volume = 0x30;
    record.flags = 0x200;
    record.id.system = 4;
    record.id.value = 670;
    EXPECT_EQ(pcr_write_vfo(&dev_, pcr2500_sub_receiver, &record), 3);
    EXPECT_EQ(Sent(), "J7101J6030K10144000000050200");
    EXPECT_EQ(record.modulation, MOD_FM);
    record = Settled(145000000);
    record.modulation = MOD_FM_N;
    pcr_write_vfo(&dev_, pcr2500_main_receiver, &record);
    EXPECT_EQ(Sent(), "") << "P25 without the P25 bit is FM";
    dev_.status_flags = PCR2500_GD_P25;
    record = Settled(145000000);
    record.modulation = MOD_FM_N;
    pcr_write_vfo(&dev_, pcr2500_main_receiver, &record);
    EXPECT_EQ(Sent(), "K00145000000080200");
}

TEST_F(PcrDevice, ATuneAsksForALockupReportAndEstimatesTheWireTime) {
    struct Case {
        const pcr_receiver* rx;
        WORD lockup;
        DWORD frequency;
        const char* report;
    } cases[] = {
        {&pcr1000_receiver, 0, 145500000, "H88C"},   // raised to MinLockup 25
        {&pcr1000_receiver, 600, 145500000, "H8FF"}, // n limited to 127
        {&pcr1500_receiver, 0, 145200000, "H88F"},   // more than 99999 Hz away: 30 ms
        {&pcr1500_receiver, 0, 145050000, "H885"},   // closer: 10 ms
        {&pcr2500_sub_receiver, 0, 145050000, "HC85"},
    };
    dev_.Baud = 9600;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        scan_vfo_record record = Settled(145000000);
        record.frequency = c.frequency;
        record.lockup = c.lockup;
        scan_engine engine{};
        ASSERT_EQ(pcr_tune(&dev_, *c.rx, &engine, &record, false), 0);
        const DWORD queued = slot_->snapshot.tx_count;
        const std::string sent = Sent();
        ASSERT_GE(sent.size(), 4u);
        EXPECT_EQ(sent.substr(sent.size() - 4), c.report);
        EXPECT_EQ(pcr_byte(&dev_, PCR_LOCKUP_ARMED), 0xFF);
        const DWORD lockup = c.rx->short_lockups ? record.lockup : (c.lockup < 25 ? 25 : c.lockup);
        EXPECT_EQ(value_of(engine.next_sample_tick), clock_.Tick() + lockup + queued * 1146 / 1000 + 2);
    }
    // Nothing to change and the radio's state known: no report.
    scan_vfo_record same = Settled(145000000);
    pcr_byte(&dev_, PCR_SCAN_STATUS) = 1;
    EXPECT_EQ(pcr_tune(&dev_, pcr1000_receiver, nullptr, &same, false), 0);
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(value_of(dev_.link_control_1), DWORD(PCR_REPLY_SCAN_STATUS));
}

TEST_F(PcrDevice, RepliesFillTheRecord) {
    Reply("H101\r\nGD01\r\nGE02\r\nI003\r\nI30B\r\n");
    EXPECT_EQ(pcr_byte(&dev_, PCR_POWER_STATE), 1);
    EXPECT_EQ(pcr_byte(&dev_, PCR_GD_VALUE), 1);
    EXPECT_EQ(dev_.Locale, 2);
    EXPECT_EQ(dev_.squelch_open, 0xFF);
    EXPECT_EQ(dev_.driver_byte, 0) << "bit 2 clear";
    EXPECT_EQ(pcr_byte(&dev_, PCR_DTMF_CHAR), 'B');
    EXPECT_EQ(value_of(dev_.link_control_1) & 0x3DF, DWORD(0x259 | PCR_REPLY_ANY));

    std::string scope = "NE1F0";
    for (int i = 0; i < 16; ++i)
        scope += "A5";
    Reply(scope);
    EXPECT_EQ(pcr_scope_data(&dev_)[240], 0xA5);
    EXPECT_EQ(pcr_scope_data(&dev_)[255], 0xA5);
    EXPECT_EQ(pcr_word(&dev_, PCR_SCOPE_CHUNKS), 0x8000);
    EXPECT_NE(value_of(dev_.status_word) & PCR_STATUS_SCOPE, 0);
}

TEST_F(PcrDevice, AnOpenSquelchAsksForTheSignalAndEarlySignalsAreIgnored) {
    Reply("H910");
    EXPECT_EQ(dev_.squelch_open, 0xFF);
    EXPECT_EQ(Sent(), "I1?");
    Reply("I150");
    EXPECT_EQ(dev_.signal, 0) << "earlier than AmAddLock after the status";
    Run(28);
    Reply("I160");
    EXPECT_EQ(dev_.signal, 0x60);
    Reply("H911");
    EXPECT_EQ(pcr_byte(&dev_, PCR_SCAN_STATUS), 17);
    EXPECT_EQ(dev_.signal, 0x60) << "an undocumented status changes nothing else";
}

TEST_F(PcrDevice, BadInputIsDroppedCharacterByCharacter) {
    struct Case {
        const char* what;
        std::string bytes;
        WORD error_bits;
    } cases[] = {
        {"lower case", "h101", 0},        {"unknown letter", "X101", 0}, {"a cut line", "H1\r\n01", 0},
        {"a line error", "H101", 0x0800}, {"noise", "!?*&", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reply(c.bytes, c.error_bits);
        EXPECT_EQ(pcr_byte(&dev_, PCR_POWER_STATE), 0);
        EXPECT_EQ(value_of(dev_.link_control_1), 0u);
    }
    // An unrecognised line that fills the buffer starts over instead of running past it.
    Reply("G3" + std::string(2000, '1'));
    EXPECT_LT(value_of(dev_.receive_index), PCR_LINE_SIZE);
    Reply("H101");
    EXPECT_EQ(pcr_byte(&dev_, PCR_POWER_STATE), 1);
}

TEST_F(PcrDevice, ARadioThatAcknowledgesJa000GoesOnWithTheSetUp) {
    dev_.driver_state = 20;
    dev_.reply_flag = 0xFF;
    pcr1000_step(nullptr, &dev_);
    EXPECT_EQ(Sent(), "JA000\r\n");
    Reply("G000\r\n");
    EXPECT_TRUE(RunUntilSent("G300\r\n", 1000));
    EXPECT_EQ(dev_.driver_state, 22);
}

TEST_F(PcrDevice, CloseCancelsThePendingStepInEveryFamily) {
    for (DriverEntry entry : {pcr1000_driver_proc, pcr1500_driver_proc, pcr2500_driver_proc}) {
        dev_.driver_state = 150;
        device_step_arm(&dev_, 100, pcr1000_step);
        ASSERT_NE(value_of(dev_.timer_node), 0u);
        EXPECT_EQ(entry(DRV_CLOSE, &dev_, nullptr, nullptr), SCAN_OK);
        EXPECT_EQ(value_of(dev_.timer_node), 0u);
        EXPECT_EQ(dev_.driver_state, 0);
    }
}

TEST_F(PcrDevice, MuteKeepsTheVolumeAndTheLevelsGoOutAtTheNextHook) {
    auto as_pointer = [](std::uintptr_t value) { return reinterpret_cast<void*>(value); };
    dev_.current_vfo.volume = 90;
    EXPECT_EQ(Op(DRV_SET_MUTE, as_pointer(1)), SCAN_OK);
    EXPECT_EQ(Op(DRV_SET_MUTE, as_pointer(1)), SCAN_OK) << "muting twice keeps the first volume";
    EXPECT_EQ(dev_.current_vfo.volume, 0);
    EXPECT_EQ(Op(DRV_GET_MUTE), 0xFF);
    EXPECT_EQ(Op(DRV_SET_MUTE, as_pointer(0)), SCAN_OK);
    EXPECT_EQ(dev_.current_vfo.volume, 90);
    EXPECT_EQ(Op(DRV_GET_MUTE), 0);

    EXPECT_EQ(Op(DRV_SET_VOLUME, as_pointer(0xFFFF)), SCAN_OK);
    EXPECT_EQ(pcr_byte(&dev_, PCR_VOLUME_SETTING), 100) << "a negative value is the default";
    EXPECT_EQ(Op(DRV_SET_SQUELCH, as_pointer(0x30)), SCAN_OK);
    EXPECT_EQ(Op(DRV_GET_SQUELCH), 0x30);
    pcr_byte(&dev_, PCR_POWER_STATE) = 1;
    scan_engine engine{};
    pcr1000_driver_proc(DRV_SCAN_MODE_BASE + SCAN_MODE_HIT, &dev_, &engine, nullptr);
    EXPECT_EQ(Sent(), "J4064J4130I1?I0?") << "the levels, then the poll";
    pcr1000_driver_proc(DRV_SCAN_MODE_BASE + SCAN_MODE_HIT, &dev_, &engine, nullptr);
    EXPECT_EQ(Sent(), "") << "polled at most every 250 ms";
    Run(250);
    pcr1000_driver_proc(DRV_SCAN_MODE_BASE + SCAN_MODE_HIT, &dev_, &engine, nullptr);
    EXPECT_EQ(Sent(), "I1?I0?");
}

TEST_F(PcrDevice, TheDecoderHookHandsTheDigitToTheEngine) {
    Reply("I305");
    scan_engine engine{};
    dev_.current_id.value = 885;
    EXPECT_EQ(pcr1000_driver_proc(DRV_SECOND_MODE_BASE + SCAN_MODE_HIT, &dev_, &engine, nullptr), 885);
    EXPECT_EQ(engine.dtmf_digits[0], '5');
    EXPECT_NE(value_of(engine.dtmf_tick), 0u);
    EXPECT_EQ(pcr_byte(&dev_, PCR_DTMF_CHAR), 0);
    EXPECT_NE(value_of(dev_.status_word) & PCR_STATUS_DTMF, 0);
}

TEST_F(PcrDevice, AMissingScanStatusTunesTheChannelAgain) {
    scan_vfo_record record = Settled(145000000);
    record.frequency = 145500000;
    ASSERT_EQ(pcr_tune(&dev_, pcr1000_receiver, nullptr, &record, false), 0);
    Sent();
    EXPECT_EQ(pcr1000_driver_proc(DRV_SCAN_MODE_BASE + SCAN_MODE_DWELL, &dev_, nullptr, nullptr), 1);
    EXPECT_EQ(Sent(), "");
    Run(500);
    EXPECT_EQ(pcr1000_driver_proc(DRV_SCAN_MODE_BASE + SCAN_MODE_DWELL, &dev_, nullptr, nullptr), 1);
    EXPECT_EQ(Sent(), "H88C") << "the lockup report is asked for again";
    Reply("H910\r\n");
    EXPECT_EQ(pcr1000_driver_proc(DRV_SCAN_MODE_BASE + SCAN_MODE_DWELL, &dev_, nullptr, nullptr), 0);
    EXPECT_EQ(dev_.squelch_open, 0xFF);
}

TEST_F(PcrDevice, SettingsStoredByAnOlderBuildGetTheDefaults) {
    struct Case {
        DriverEntry entry;
        DWORD version;
        WORD min_lockup;
    } cases[] = {
        {pcr1000_driver_proc, 0, 25},
        {pcr1000_driver_proc, 0x09010516, 99},
        {pcr1500_driver_proc, 0x09010516, 10}, // the PCR-1500 forces its own whatever is stored
    };
    for (const Case& c : cases) {
        dev_.VersionCode = c.version;
        dev_.MinLockup = 99;
        EXPECT_EQ(c.entry(DRV_OPEN, &dev_, nullptr, nullptr), SCAN_OK);
        EXPECT_EQ(value_of(dev_.MinLockup), c.min_lockup) << std::hex << c.version;
        c.entry(DRV_CLOSE, &dev_, nullptr, nullptr);
        Sent();
    }
}

// ---- PCR-2500 lines ------------------------------------------------------------------------

TEST_F(PcrDevice, Pcr2500ReportsFillTheCodeBlockAndItsFlags) {
    dev_.Type = PCR2500_TYPE;
    struct Case {
        const char* line;
        BYTE kind;
        DWORD value;
        WORD flags;
        BYTE unit_low;
    } cases[] = {
        {"JB6060102030405", 12, 0x0102, 0x8001, 5}, // call and unit
        {"JB6010102030405", 12, 0, 0x0020, 0},      // bit 0 only
        {"JB6080102030405", 0, 0, 0, 0},            // none of bits 0-2: only traced
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::memset(&dev_.current_id, 0, sizeof dev_.current_id);
        EXPECT_TRUE(pcr2500_parse_reply(&dev_, c.line, std::strlen(c.line)));
        EXPECT_EQ(dev_.current_id.system, c.kind);
        EXPECT_EQ(value_of(dev_.current_id.value), c.value);
        EXPECT_EQ(value_of(dev_.current_id.id_flags), c.flags);
        EXPECT_EQ(dev_.current_id.part3, c.unit_low);
    }
    struct FlagCase {
        const char* line;
        DWORD flags;
    } flag_cases[] = {{"GD00", 0x01},  {"GD0E", 0x0F},  {"JB703", 0x1F},
                      {"JB704", 0x2F}, {"JB802", 0x6F}, {"JB801", 0x2F}};
    dev_.status_flags = 0;
    for (const FlagCase& c : flag_cases) {
        EXPECT_TRUE(pcr2500_parse_reply(&dev_, c.line, std::strlen(c.line))) << c.line;
        EXPECT_EQ(value_of(dev_.status_flags), c.flags) << c.line;
    }
    EXPECT_FALSE(pcr2500_parse_reply(&dev_, "JC7000", 6)) << "assembled, then dropped";
}

TEST_F(PcrDevice, TheSubReceiversLinesReadAsTheMainOnes) {
    dev_.Type = PCR2500_TYPE;
    pcr_byte(&dev_, PCR_IS_SUB) = 0xFF;
    pcr_set_dword(&dev_, PCR_OPEN_TIME, 1);
    Run(100);
    EXPECT_TRUE(pcr2500_parse_reply(&dev_, "I540", 4));
    EXPECT_EQ(dev_.signal, 0x40);
    EXPECT_TRUE(pcr2500_parse_reply(&dev_, "HD10", 4));
    EXPECT_EQ(Sent(), "I5?") << "the sub receiver's signal query";
    std::string scope = "NE100" + std::string(32, '1');
    EXPECT_TRUE(pcr2500_parse_reply(&dev_, scope.c_str(), scope.size()));
    EXPECT_EQ(pcr_word(&dev_, PCR_SCOPE_CHUNKS), 0) << "the sub receiver stores no scope data";
    // DRV_CONTROL 25 makes a main receiver the sub receiver.
    pcr_byte(&dev_, PCR_IS_SUB) = 0;
    EXPECT_EQ(pcr2500_driver_proc(DRV_CONTROL, &dev_, nullptr, reinterpret_cast<void*>(std::uintptr_t(24))),
              0);
    EXPECT_FALSE(pcr2500_is_sub(&dev_));
    EXPECT_EQ(pcr2500_driver_proc(DRV_CONTROL, &dev_, nullptr, reinterpret_cast<void*>(std::uintptr_t(25))),
              0);
    EXPECT_TRUE(pcr2500_is_sub(&dev_));
}

} // namespace
