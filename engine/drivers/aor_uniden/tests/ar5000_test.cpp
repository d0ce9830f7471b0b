/*
 * Checks two related receiver drivers, first through their plain table and formatting functions
 * and then as whole devices. In the device tests an operation goes in through Op, Run lets time
 * pass, Sent takes out what the driver queued for the radio, and Reply plays the radio's bytes
 * back, so the order of these calls is the dialogue under test. Parsed replies end up in
 * dev_.current_vfo, dev_.link_control_1 and ar5000_state, where the checks read them. The driver
 * is chosen by dev_.Type, which therefore has to be set before the open.
 */
#include "drivers/aor_uniden/ar5000.h"
#include "drivers/aor_uniden/ar5001d.h"

#include "core/engine_time.h"
#include "testing/driver_ring_fixture.h"
#include "testing/packed_value.h"
#include "testing/tuning_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// ---- Tables and formatting -----------------------------------------------------------------

TEST(Ar5000Tables, RangeChecksOfBothFamilies) {
    // Each family is tried just outside and just inside both ends of its range. The upper limit is
    // exclusive: 2599999999 passes and 2600000000 does not. A refused frequency is answered with 1
    // and also replaced in the record, by 400000000 or 162550000 depending on the family, so the
    // record still holds a usable value.
    struct Case {
        WORD (*check)(device*, scan_engine*, scan_vfo_record*);
        DWORD in;
        WORD answer;
        DWORD out;
    } cases[] = {
        {ar5000_check_frequency, 4999, 1, 400000000},
        {ar5000_check_frequency, 5000, 0, 5000},
        {ar5000_check_frequency, 2599999999u, 0, 2599999999u},
        {ar5000_check_frequency, 2600000000u, 1, 400000000},
        {ar5001d_check_frequency, 39999, 1, 162550000},
        {ar5001d_check_frequency, 40000, 0, 40000},
        {ar5001d_check_frequency, 3149999999u, 0, 3149999999u},
        {ar5001d_check_frequency, 3150000000u, 1, 162550000},
    };
    for (const Case& c : cases) {
        scan_vfo_record vfo = Vfo(c.in);
        EXPECT_EQ(c.check(nullptr, nullptr, &vfo), c.answer) << c.in;
        EXPECT_EQ(value_of(vfo.frequency), c.out) << c.in;
    }
}

TEST(Ar5000Tables, ModeBandwidthVolumeAndLevelTables) {
    EXPECT_EQ(ar5000_mode_digit(MOD_FM), '0');
    EXPECT_EQ(ar5000_mode_digit(MOD_LSB), '2');
    EXPECT_EQ(ar5000_mode_digit(MOD_CW_N), '4');
    EXPECT_EQ(ar5000_reply_modulation('2'), MOD_LSB);
    EXPECT_EQ(ar5000_reply_modulation('5'), -1);
    EXPECT_EQ(ar5000_bandwidth_digit(4), '0');
    EXPECT_EQ(ar5000_reply_bandwidth('0'), 4);
    EXPECT_EQ(ar5000_reply_bandwidth('3'), 0);
    EXPECT_EQ(ar5000_volume_value(0), 0);
    EXPECT_EQ(ar5000_volume_value(64), 9);
    EXPECT_EQ(ar5000_volume_value(255), 255);
    // The given points of the first curve, the ends of the others, and a rise between.
    EXPECT_EQ(ar5000_level_dbm(0, 0x00), -110);
    EXPECT_EQ(ar5000_level_dbm(0, 0x40), -103);
    EXPECT_EQ(ar5000_level_dbm(0, 0xC0), -53);
    EXPECT_EQ(ar5000_level_dbm(0, 0xFF), -9);
    // Both tables are indexed by the bandwidth digit: the level at raw 0, and the first raw value
    // that reaches 0 dBm. Entry 0 of zero_at is a filler, since the first curve ends at -9 dBm and
    // the crossing check skips it.
    const int starts[] = {-110, -107, -111, -109, -105, -101, -110};
    const int zero_at[] = {0, 0xFF, 0xFF, 0xF9, 0xFB, 0xF3, 0xF5};
    for (int digit = 0; digit < 7; ++digit) {
        EXPECT_EQ(ar5000_level_dbm(digit, 0), starts[digit]) << digit;
        for (int raw = 1; raw < 256; ++raw)
            EXPECT_GE(ar5000_level_dbm(digit, BYTE(raw)), ar5000_level_dbm(digit, BYTE(raw - 1)))
                << digit << " " << raw;
        if (digit > 0) {
            // As the curve does not fall, these two checks pin the crossing exactly: for digit 3,
            // raw 0xF9 gives 0 dBm and 0xF8 is still below it.
            EXPECT_EQ(ar5000_level_dbm(digit, BYTE(zero_at[digit])), 0) << digit;
            EXPECT_LT(ar5000_level_dbm(digit, BYTE(zero_at[digit] - 1)), 0) << digit;
        }
    }
    // The signal byte counts two steps per dB above -127 dBm: -103 gives (-103 + 127) * 2 = 48,
    // and 0 dBm gives 254, which still fits a byte.
    EXPECT_EQ(ar5000_signal_byte(-127), 0);
    EXPECT_EQ(ar5000_signal_byte(-103), 48);
    EXPECT_EQ(ar5000_signal_byte(0), 254);
}

TEST(Ar5000Tables, MemoryWriteLinesOfBothFamilies) {
    scan_vfo_record vfo = Vfo(145500000, MOD_USB, 1, 12500, 7);
    vfo.bandwidth = 4;
    vfo.lockout_counter = 255;
    // One word holds two fields of the ar5000 line: 0x0201 goes out as LP1 from the low byte and
    // HP2 from the high byte. The ar5001d line below takes its LP from a separate byte and shows
    // HP0, so it does not read this word for them.
    ar5000_set_vfo_word(vfo, AR5000_VFO_FILTER, 0x0201);
    // The text goes out as eight characters. Letters become capitals, while the digit, the hyphen
    // and the zero bytes become blanks, so this one turns into AB, three blanks, Z and two blanks.
    std::memcpy(vfo.info_text, "ab 1-Z\0\0", 8);
    char out[192];
    ASSERT_NE(ar5000_format_memory_write(vfo, out, sizeof out), 0u);
    EXPECT_STREQ(out, "MX007 RF0145500000 AU0 ST012500 MD3 BW0 LP1 HP2 EN0 MP1 AT1 TMAB   Z  \r");
    ar5000_set_vfo_byte(vfo, AR5000_VFO_LP, 3);
    vfo.step = 0;
    vfo.frequency = 1200000000;
    ASSERT_NE(ar5001d_format_memory_write(nullptr, vfo, out, sizeof out), 0u);
    EXPECT_STREQ(out, "MX0007 RF1200000000 AU0 ST000001 MD04 BW0 LP3 HP0 EN0 MP1 AT0 TMAB   Z  \r");
    EXPECT_EQ(ar5000_format_memory_write(vfo, out, 20), 0u) << "a line that does not fit is not cut";
}

TEST(Ar5000Tables, Ar5001dModesAndTones) {
    // The code can depend on the frequency: at 25 MHz FM is 00 and FAX is 01, but in the rows
    // below that both are sent as 02, the code for AM. The FAX rows at 25000000 and 24999999 sit
    // on either side of the limit.
    struct Sent {
        BYTE modulation;
        DWORD frequency;
        const char* code;
    } sent[] = {{MOD_AM, 1000000, "02"},   {MOD_USB, 0, "04"},       {MOD_FAX, 25000000, "01"},
                {MOD_FAX, 24999999, "02"}, {MOD_FM, 25000000, "00"}, {MOD_FM, 1000000, "02"}};
    for (const Sent& s : sent)
        EXPECT_STREQ(ar5001d_mode_code(s.modulation, s.frequency), s.code);
    ar5001d_reply_mode mode{};
    ASSERT_TRUE(ar5001d_read_mode("25", &mode));
    EXPECT_EQ(mode.modulation, MOD_FM_N);
    EXPECT_EQ(mode.filter_width, 6000u);
    EXPECT_EQ(mode.bandwidth, 1);
    ASSERT_TRUE(ar5001d_read_mode("04", &mode));
    EXPECT_EQ(mode.filter_width, 0u);
    EXPECT_FALSE(ar5001d_read_mode("99", &mode));
    // Tones are given in tenths of a hertz, so 1000 is 100.0 Hz. A value that is not in the table
    // is not rounded to a neighbour: 1001 gives 0, the answer for no match.
    EXPECT_EQ(ar5001d_tone_index(1000), 14);
    EXPECT_EQ(ar5001d_tone_index(1200), 21);
    EXPECT_EQ(ar5001d_tone_index(1001), 0);
}

// ---- A device on a port slot whose rings the test plays ------------------------------------

// One entry for the family: the type picks the model's driver, as the device table does.
WORD ar5000_family_driver_proc(int op, device* dev, void* engine, void* pointer) {
    // Type 0 goes to the ar5000 driver because the fixture is built with type 0 and the tests fill
    // in the real type later. Other types, AR2300_TYPE included, go to the ar5001d driver.
    return dev->Type == AR5000_TYPE || dev->Type == 0 ? ar5000_driver_proc(op, dev, engine, pointer)
                                                      : ar5001d_driver_proc(op, dev, engine, pointer);
}

class Ar5000Device : public DriverRingTest {
protected:
    Ar5000Device() : DriverRingTest(0, ar5000_family_driver_proc) {}

    // Opens and leaves the device idle without running the open sequence.
    void OpenIdle(BYTE type) {
        dev_.Type = type;
        ASSERT_EQ(Op(DRV_OPEN), SCAN_OK);
        // The open has just started its command sequence. Stopping it and throwing away the queued
        // bytes means that the first Sent in a test shows only that test's own commands.
        Op(DRV_STOP);
        Sent();
        dev_.driver_state = 0;
    }
};

TEST_F(Ar5000Device, OpenFillsDefaultsAndStartsTheSequence) {
    dev_.Type = AR5000_TYPE;
    dev_.Baud = 4800;
    ASSERT_EQ(Op(DRV_OPEN), SCAN_OK);
    EXPECT_EQ(value_of(dev_.Baud), 4800);
    EXPECT_EQ(value_of(dev_.MinDwell), 100);
    EXPECT_EQ(value_of(dev_.Slew), 10000000u);
    EXPECT_EQ(value_of(dev_.capability_word) & 0x10, 0x10u);
    EXPECT_EQ(Op(DRV_GET_SQUELCH), 142);
    Run(10);
    EXPECT_EQ(Sent(), "VE\r\n");
    Reply("VE\r\n");
    Run(1);
    EXPECT_EQ(Sent(), "VL\r\n");
    Run(500); // no reply: a lone carriage return and the command again
    EXPECT_EQ(Sent(), "\r\n");
    Run(500);
    EXPECT_EQ(Sent(), "VL\r\n");

    // Clearing the record also drops its port slot, so this open has to fail. The checks after it
    // show that a refused open has still filled in the defaults.
    std::memset(&dev_, 0, sizeof dev_);
    dev_.Type = AR5001D_TYPE;
    EXPECT_EQ(Op(DRV_OPEN), SCAN_E_NO_PORT);
    EXPECT_EQ(value_of(dev_.MinLockup), 90) << "the family's timing comes first";
    EXPECT_EQ(value_of(dev_.capability_word) & 0x30, 0x30u);
}

TEST_F(Ar5000Device, Ar5000RepliesFillTheRecord) {
    OpenIdle(AR5000_TYPE);
    struct Case {
        const char* line;
        DWORD bits;
    } cases[] = {
        {"VE0145500000 ST012500 AU0 MD3 AT01 AN1 BW0 AC2", 0xA1F},
        {"LM 40", 0x240},
        {"MX005 ---", 0x280},
        {"GA1 ?? XX9", 0x600},
    };
    for (const Case& c : cases) {
        dev_.link_control_1 = 0;
        Reply(std::string(c.line) + "\r");
        EXPECT_EQ(value_of(dev_.link_control_1), c.bits | 0x200) << c.line;
        if (std::strncmp(c.line, "VE", 2) == 0) {
            EXPECT_EQ(value_of(dev_.current_vfo.frequency), 145500000u);
            EXPECT_EQ(value_of(dev_.current_vfo.step), 12500u);
            EXPECT_EQ(value_of(dev_.current_vfo.modulation), MOD_USB);
            EXPECT_EQ(value_of(dev_.current_vfo.attenuation), 1);
            EXPECT_EQ(value_of(dev_.current_vfo.bandwidth), 4);
            EXPECT_EQ(value_of(dev_.current_vfo.agc), 2);
        }
        // This depends on the VE row having run first. Its BW0 stored bandwidth code 4, which
        // selects curve 0; there raw 0x40 is -103 dBm, and (-103 + 127) * 2 = 48. With the LM row
        // in front, the curve would follow whatever bandwidth the record held before.
        if (std::strncmp(c.line, "LM", 2) == 0) {
            EXPECT_EQ(value_of(dev_.signal), 48) << "-103 dBm on bandwidth code 4";
            EXPECT_EQ(value_of(dev_.squelch_open), 255);
        }
        if (std::strncmp(c.line, "MX", 2) == 0) {
            EXPECT_EQ(value_of(dev_.current_vfo.frequency), 0u);
            EXPECT_EQ(value_of(dev_.current_vfo.lockout_counter), 255);
            EXPECT_EQ(value_of(ar5000_state(&dev_).empty_memory), 255);
        }
    }
    Reply("VE0145500000 ST0125", PORT_ITEM_LINE_ERROR_BITS & 0x200);
    Reply("RF0100000000\r");
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 100000000u) << "a line error drops the partial line";
}

TEST_F(Ar5000Device, ApplySendsOneDifferenceAtATimeThenCopies) {
    OpenIdle(AR5000_TYPE);
    scan_vfo_record want = Vfo(145500000, MOD_AM);
    want.step = 12500;
    want.attenuation = 1;
    want.bandwidth = 4;
    std::string sent;
    int calls = 0;
    // A nonzero answer means that a command went out and the caller has to come back; 0 means the
    // records agree. The limit of 20 keeps a difference that does not clear from hanging the test.
    while (ar5000_apply_vfo(&dev_, nullptr, &want) != 0 && calls < 20) {
        sent += Sent();
        ++calls;
    }
    // VL009 and RQ113 come from the device's own settings and not from the wanted record: volume
    // 64 is sent as 9, and 113 is 255 minus the default squelch of 142.
    EXPECT_EQ(sent, "ST012500\r\nVL009\r\nRQ113\r\nRF0145500000\r\nMD1\r\nAT1\r\nBW0\r\n");
    EXPECT_EQ(value_of(dev_.current_vfo.volume), 64) << "the device's settings win without keep flags";
    EXPECT_EQ(ar5000_apply_vfo(&dev_, nullptr, &want), 0);
    EXPECT_EQ(Sent(), "");
}

// Every field differs: each type sends one command per field, in the radio's order, in its
// own dialect.
TEST_F(Ar5000Device, Ar5001dAndAr2300ApplyEveryFieldInOrderInTheirDialect) {
    // The AR2300 list writes frequencies with a decimal point and uses other names for some
    // commands: AG for VL, IF for BW and CP for CW. It has no LP or HP, which makes 21 commands
    // against 23.
    struct Case {
        BYTE type;
        std::vector<std::string> sent;
    } cases[] = {
        {AR5001D_TYPE,
         {"ST012500", "FP0010000000", "VL009",  "HQ142 142", "NE0", "RF0145500000", "MD02", "AT1",
          "AN2",      "BW8",          "LP1",    "HP2",       "EN3", "CW4",          "AC2",  "RG100",
          "HN1",      "WR1",          "IS+050", "NR2",       "NB1", "LS3",          "CN14"}},
        {AR2300_TYPE, {"ST012.500", "FP0010.000000", "AG009",  "HQ142 142", "NE0",  "RF0145.500000", "MD02",
                       "AT1",       "AN2",           "IF8",    "EN3",       "CP70", "AC2",           "RG100",
                       "HN1",       "WR1",           "IS+050", "NR1",       "NB1",  "LS3",           "CN14"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        OpenIdle(c.type);
        std::memset(&dev_.current_vfo, 0, sizeof dev_.current_vfo);
        scan_vfo_record want = Vfo(145500000, MOD_AM);
        want.step = 12500;
        want.attenuation = 1;
        want.antenna = 2;
        want.bandwidth = 3;
        want.agc = 2;
        ar5000_set_vfo_byte(want, AR5000_VFO_LP, 1);
        ar5000_set_vfo_byte(want, AR5000_VFO_HP, 2);
        ar5000_set_vfo_byte(want, AR5000_VFO_EN, 3);
        ar5000_set_vfo_byte(want, AR5000_VFO_CW, 4);
        ar5000_set_vfo_byte(want, AR5000_VFO_RG, 100);
        ar5000_set_vfo_word(want, AR5000_VFO_OPTIONS,
                            AR5001D_OPTION_NE_OFF | AR5001D_OPTION_HN | AR5001D_OPTION_WR);
        ar5000_set_vfo_word(want, AR5000_VFO_FILTER, 500); // the IF shift, Hz
        ar5000_set_vfo_word(want, AR5000_VFO_NR, 2);
        ar5000_set_vfo_byte(want, AR5000_VFO_NB, 1);
        ar5000_set_vfo_word(want, AR5000_VFO_LS, 3);
        want.id.system = 4;
        want.id.value = 1000;
        std::vector<std::string> sent;
        for (int calls = 0; calls < 40 && ar5001d_apply_vfo(&dev_, nullptr, &want) != 0; ++calls) {
            std::string command = Sent();
            // The size comes first because size() - 2 would wrap to a huge number on an empty
            // string and substr would throw. Only the last line end is cut off, so a call that
            // sent two commands would keep an inner one and fail the comparison below.
            ASSERT_GE(command.size(), 2u);
            ASSERT_EQ(command.substr(command.size() - 2), "\r\n");
            sent.push_back(command.substr(0, command.size() - 2));
        }
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(ar5001d_apply_vfo(&dev_, nullptr, &want), 0) << "nothing differs any more";
        EXPECT_EQ(Sent(), "");
    }
}

TEST_F(Ar5000Device, Ar2300TuningDialectAndToneSquelch) {
    OpenIdle(AR2300_TYPE);
    ar5000_set_vfo_word(dev_.current_vfo, AR5000_VFO_FP, 10000);
    dev_.current_vfo.step = 1;
    dev_.current_vfo.volume = 64;
    dev_.current_vfo.squelch_level = 142;
    scan_vfo_record want = Vfo(145500000, MOD_AM);
    want.id.system = 4;
    want.id.value = 1000;
    std::string sent;
    for (int calls = 0; calls < 30 && ar5001d_apply_vfo(&dev_, nullptr, &want) != 0; ++calls)
        sent += Sent();
    EXPECT_NE(sent.find("RF0145.500000\r\n"), std::string::npos) << sent;
    EXPECT_NE(sent.find("MD02\r\n"), std::string::npos) << sent;
    EXPECT_NE(sent.find("CN14\r\n"), std::string::npos) << sent;
}

TEST_F(Ar5000Device, Ar5001dLevelsServerLinesAndTheBandScopeBlock) {
    OpenIdle(AR5001D_TYPE);
    Reply("LM100.0A\r");
    EXPECT_EQ(value_of(dev_.signal), 80);
    EXPECT_EQ(value_of(dev_.squelch_open), 255);
    EXPECT_EQ(ar5000_vfo_word(dev_.current_vfo, AR5000_VFO_OPTIONS) & 0x7, AR5001D_OPTION_SQUELCH_A);
    Reply("CN14 100.0 DC023 047\r");
    EXPECT_EQ(value_of(dev_.current_id.system), 5) << "the code came last";
    // The leading zero makes this an octal constant. The digits of the code are read as octal, so
    // 047 is stored as 39 and a comparison with 47 would fail.
    EXPECT_EQ(value_of(dev_.current_id.value), 047u);

    Reply("230 logged in\r");
    EXPECT_EQ(value_of(ar5000_state(&dev_).server_reply_code), 0) << "only through the network server";
    // Option3 at 255 marks a connection through the network server. Without it the same kind of
    // line left the reply code at 0.
    dev_.Option3 = 255;
    Reply("231 B stream\r");
    EXPECT_EQ(value_of(ar5000_state(&dev_).server_reply_code), 231);
    EXPECT_EQ(value_of(ar5000_state(&dev_).stream_prefix), 'B');

    // The bytes run from 0 to 162 and so include 10 and 13, the line-end characters. The driver
    // has to count them instead of looking for a carriage return, and the RF line follows without
    // a separator to show that it stops after exactly 163.
    std::string block = "FD\r";
    for (int i = 0; i < 163; ++i)
        block += char(i);
    Reply(block + "RF0100000000\r");
    for (int i = 0; i < 163; ++i)
        ASSERT_EQ(int(dev_.other_settings_2750[i]), i);
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 100000000u) << "lines go on after the block";
}

TEST_F(Ar5000Device, SettersTakeTheirDefaultsAndMarkTheSettingPending) {
    OpenIdle(AR5000_TYPE);
    EXPECT_EQ(OpValue(DRV_SET_SQUELCH, 0x8000), SCAN_OK);
    EXPECT_EQ(Op(DRV_GET_SQUELCH), 114);
    OpValue(DRV_SET_VOLUME, 0x8001);
    EXPECT_EQ(value_of(ar5000_state(&dev_).volume_setting), 64);
    OpValue(DRV_SET_VSC, 0x8005);
    EXPECT_EQ(value_of(ar5000_state(&dev_).da_setting), 0);
    EXPECT_EQ(value_of(ar5000_state(&dev_).da_pending), 255);
    EXPECT_EQ(Op(DRV_CHECK_CHANNEL), SCAN_E_NOT_SUPPORTED);
}

// The server may hand over its "230" and the stream's "231" in one read: both lines are parsed
// before the login state looks, and the login must still complete.
TEST_F(Ar5000Device, TheLoginCompletesWhetherTheStreamLineComesWithTheAcceptOrLater) {
    struct Case {
        const char* accept;
        BYTE prefix;
    } cases[] = {
        {"230 logged in\r", 0},
        {"230 logged in\r\n231 B audio\r\n", 'B'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accept);
        // Clearing the record also wipes what the fixture had set, so the slot handle must go back
        // in or DRV_OPEN would answer SCAN_E_NO_PORT.
        std::memset(&dev_, 0, sizeof dev_);
        dev_.device_number = 3;
        dev_.port_slot = port_slot_handle(slot_);
        dev_.Type = AR5001D_TYPE;
        dev_.ConnectType = 2;
        dev_.Option3 = 255;
        std::strcpy(dev_.UserName, "operator");
        std::strcpy(dev_.Password, "pw");
        ASSERT_EQ(Op(DRV_OPEN), SCAN_OK);
        EXPECT_EQ(value_of(dev_.driver_state), AR5001D_STATE_LOGIN_USER);
        Reply("330 user name please\r\n");
        Run(10);
        EXPECT_EQ(Sent(), "USER operator\r\n");
        Reply("331 password please\r\n");
        Run(1);
        EXPECT_EQ(Sent(), "PASS pw\r\n");
        // The driver must go on to the initialisation in both cases. It does not wait for a 231
        // line, so the prefix may still be 0 by then.
        Reply(c.accept);
        Run(20);
        EXPECT_EQ(value_of(ar5000_state(&dev_).stream_prefix), c.prefix);
        EXPECT_EQ(value_of(dev_.driver_state), 2) << "the initialisation runs";
        EXPECT_EQ(Sent(), "RF\r\n");
        Op(DRV_STOP);
        port_reset_rings(slot_);
    }
}

// A VFO read while the radio shows an empty memory: the reply has no frequency, mode or step,
// and the read ends with the emptied record. An empty reply seen before the read does not count
// as its answer.
TEST_F(Ar5000Device, AVfoReadOfAnEmptyMemoryEndsWithTheEmptiedRecord) {
    struct Case {
        const char* before;
        const char* reply;
        bool done;
    } cases[] = {
        {"", "MX013 ---\r", true},
        {"", "VE0145500000 ST012500 AU0 MD0 AT00\r", true},
        {"MX013 ---\r", "", false},
        {"", "LM 40\r", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + "|" + c.reply);
        OpenIdle(AR5000_TYPE);
        dev_.current_vfo.frequency = 145000000;
        // This arrives before the read is requested. In the third case nothing else follows, and
        // the driver has to go on waiting for an answer to its own RX.
        Reply(c.before);
        ASSERT_EQ(Op(DRV_VFO_READ), SCAN_OK);
        Run(10);
        EXPECT_EQ(Sent(), "RX\r\n");
        Reply(c.reply);
        Run(400);
        EXPECT_EQ(value_of(dev_.driver_state) == 0, c.done);
        if (std::strncmp(c.reply, "MX", 2) == 0) {
            EXPECT_EQ(value_of(dev_.current_vfo.frequency), 0u);
            EXPECT_EQ(value_of(dev_.current_vfo.channel_number), 13);
        }
        Op(DRV_STOP);
    }
}

// With the band scope on, the measuring hook of scan mode 5 asks for a block at most every
// 66 ms after the last block arrived, and steps the engine every 10 ms meanwhile.
TEST_F(Ar5000Device, BandScopeRequestsArePacedAfterTheLastBlock) {
    OpenIdle(AR5001D_TYPE);
    ASSERT_EQ(OpValue(DRV_CONTROL, AR5001D_BAND_SCOPE_ON), SCAN_OK);
    auto engine = std::make_unique<scan_engine>();
    std::memset(engine.get(), 0, sizeof *engine);
    engine->mode = SCAN_MODE_HIT;
    std::string block = "FD\r";
    for (int i = 0; i < 163; ++i)
        block += char(i);

    std::vector<DWORD> requested;  // ticks of the requests
    std::vector<DWORD> block_ends; // ticks the blocks were complete
    for (int turn = 0; turn < 100; ++turn) {
        engine->next_delay = 0;
        Op(DRV_SCAN_MODE_BASE + SCAN_MODE_HIT, &dev_.current_vfo, engine.get());
        EXPECT_EQ(value_of(engine->next_delay), 10u);
        const std::string sent = Sent();
        if (sent.find("FD\r") != std::string::npos) {
            EXPECT_EQ(sent, "FD\r\n") << "a block request goes alone";
            requested.push_back(engine_tick_now());
            Run(3);
            Reply(block);
            block_ends.push_back(engine_tick_now());
        } else if (!sent.empty()) {
            Reply("\r"); // the status poll's reply
        }
        Run(10);
    }
    ASSERT_GE(requested.size(), 10u) << "the blocks keep coming";
    for (std::size_t i = 1; i < requested.size(); ++i) {
        // Calls come about 10 ms apart, so the first one past the 66 ms limit falls about 70 ms
        // after the block. One more turn makes it 80, and the upper bound of 86 leaves no room for
        // another.
        EXPECT_GE(TickDifference(requested[i], block_ends[i - 1]), 66) << i;
        EXPECT_LT(TickDifference(requested[i], block_ends[i - 1]), 66 + 10 + 10) << "no turn is skipped";
    }

    ASSERT_EQ(OpValue(DRV_CONTROL, AR5001D_BAND_SCOPE_OFF), SCAN_OK);
    // 20 turns make 200 ms, about three times the gap between blocks, so a request that was still
    // being paced would show up here.
    for (int turn = 0; turn < 20; ++turn) {
        Op(DRV_SCAN_MODE_BASE + SCAN_MODE_HIT, &dev_.current_vfo, engine.get());
        EXPECT_EQ(Sent().find("FD"), std::string::npos);
        Reply("\r");
        Run(10);
    }
}

} // namespace
