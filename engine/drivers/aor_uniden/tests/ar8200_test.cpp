/*
 * Checks the AR8200 driver family in two layers. The first tests call the pure helpers directly:
 * command formatters, mode digits, frequency limits and level scales. The Ar8200Device tests drive
 * a whole device through ar8200_driver_proc while the test plays the radio: Op or Hook starts
 * something, Run lets time pass, Sent takes what went out, Reply feeds an answer. Those steps
 * share dev_ and engine_, so their order matters: a command left unanswered holds back the next,
 * and last_message must be cleared before Done can speak for a new command.
 */
#include "drivers/aor_uniden/aor_common.h"
#include "drivers/aor_uniden/ar8200.h"
#include "engine/device_fields.h"

#include "testing/driver_ring_fixture.h"
#include "testing/level_sequences.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

// Builds the string from the length the formatter returns, not from a terminator, so a formatter
// that returns 0 shows up as an empty string. That is how the refused bank number further down is
// compared with "".
std::string Formatted(std::size_t (*format)(DWORD, char*, std::size_t), DWORD value) {
    char out[64] = {};
    return std::string(out, format(value, out, sizeof out));
}

// ---- Command fields ------------------------------------------------------------------------

TEST(Ar8200Commands, FieldsRoundAndPadAsTheRadioReadsThem) {
    // Frequencies go out as ten digits on a 50 Hz grid. 145512530 leaves a remainder of 30 and
    // becomes 145512550, while 145512524 leaves 24 and falls back to 145512500. 2999999990 leaves
    // 40, and its carry runs through to 3000000000.
    struct Case {
        DWORD hz;
        const char* rf;
    } frequencies[] = {
        {145512530, "RF0145512550"}, // a remainder of 25 Hz or more rounds up
        {145512524, "RF0145512500"},  {145500000, "RF0145500000"},
        {2999999990, "RF3000000000"}, {0, "RF0000000000"},
    };
    for (const Case& c : frequencies)
        EXPECT_EQ(Formatted(ar8200_format_rf, c.hz), c.rf) << c.hz;

    // Steps use the same 50 Hz rounding, with two special cases: a step of 0 goes out as 100 Hz,
    // and a step too large for six digits is held at 999950. A step of 24 is not zero, so it
    // rounds down to ST000000 instead of taking the 100 Hz default. The flag byte puts a '+'
    // before the digits: 8330 with the flag set gives ST+008350.
    struct StepCase {
        DWORD step;
        BYTE flag;
        const char* text;
    } steps[] = {
        {12500, 0, "ST012500"}, {0, 0, "ST000100"},       {8330, 255, "ST+008350"},
        {24, 0, "ST000000"},    {5000000, 0, "ST999950"}, // six digits hold no more
    };
    for (const StepCase& c : steps) {
        scan_vfo_record vfo = Vfo(0, MOD_FM, 0, c.step);
        ar8200_vfo_byte(&vfo, AR8200_VFO_STEP_FLAG) = c.flag;
        char out[16] = {};
        EXPECT_EQ(std::string(out, ar8200_format_step(vfo, out, sizeof out)), c.text) << c.step;
    }

    // The number is split into a bank (value / 100) and two channel digits, and the bank is
    // written as one character counted from '0'. For 1949 the bank is 19, and '0' + 19 is 'C',
    // hence C49. Bank 1000 has no such character, so nothing is written.
    EXPECT_EQ(Formatted(ar8200_format_number, 205), "205");
    EXPECT_EQ(Formatted(ar8200_format_number, 7), "007");
    EXPECT_EQ(Formatted(ar8200_format_number, 1949), "C49") << "the bank character counts on past '9'";
    EXPECT_EQ(Formatted(ar8200_format_number, 100000), "") << "no character for that bank";
    char out[16];
    EXPECT_EQ(std::string(out, ar8200_format_memory_read(205, out, sizeof out)), "MA205\r");
    // Formatters report a buffer that is too small by returning 0, never a shortened command,
    // because a cut frequency would still look like a command to the radio.
    char small[4];
    EXPECT_EQ(ar8200_format_rf(145500000, small, sizeof small), 0u) << "too small: nothing to send";
}

// The record goes out as one line in a fixed order, with the text as the last field. The text is
// padded with blanks to 12 characters: AIRBAND has 7, so 5 blanks follow before the CR.
TEST(Ar8200Commands, TheMemoryWriteCarriesEveryFieldAndTwelveCharactersOfText) {
    scan_vfo_record vfo = Vfo(145500000, MOD_FM, 0, 12500, 205);
    std::memcpy(vfo.info_text, "AIRBAND", 8);
    char out[96] = {};
    EXPECT_EQ(std::string(out, ar8200_format_memory_write(vfo, out, sizeof out)),
              "MX205 RF0145500000 AU0 ST012500 MD1 AT0 TMAIRBAND     \r");

    // A full 16-byte text without a terminator is cut at 12 characters.
    vfo = Vfo(7050000, MOD_LSB, 1, 1000, 12);
    // Fills the whole text field and leaves no zero byte, so the formatter has to stop by count.
    // One that looked for a terminator would read on into the next field.
    std::memcpy(vfo.info_text, "ABCDEFGHIJKLMNOP", 16);
    ar8200_vfo_byte(&vfo, AR8200_VFO_AUTO_FLAG) = 255;
    EXPECT_EQ(std::string(out, ar8200_format_memory_write(vfo, out, sizeof out)),
              "MX012 RF0007050000 AU1 ST001000 MD4 AT1 TMABCDEFGHIJKL\r");
    // The full line is 55 characters with its CR, so 40 bytes cannot hold it and the result is 0,
    // not a partial line.
    EXPECT_EQ(ar8200_format_memory_write(vfo, out, 40), 0u) << "a buffer too small holds nothing";
}

// The two directions are not inverses. Several modulations share a digit when sent: USB, RTTY,
// FAX, ECSS_U and SSB go out as '3', which reads back as USB. A mode read from the radio can
// therefore differ from the one that was requested.
TEST(Ar8200Commands, ModeDigitsBothWays) {
    struct Case {
        BYTE modulation;
        char digit;
    } sent[] = {
        {MOD_FM, '1'},     {MOD_AM, '2'},     {MOD_FM_W, '0'}, {MOD_USB, '3'},
        {MOD_LSB, '4'},    {MOD_CW, '5'},     {MOD_RTTY, '3'}, {MOD_FAX, '3'},
        {MOD_ECSS_U, '3'}, {MOD_ECSS_L, '4'}, {MOD_SSB, '3'},  {MOD_FM_N, '6'},
        {MOD_AM_N, '8'},   {MOD_AM_SYN, '2'}, {MOD_AM_W, '7'}, {MOD_CW_N, '5'},
    };
    for (const Case& c : sent)
        EXPECT_EQ(ar8200_mode_digit(c.modulation), c.digit) << int(c.modulation);
    // Indexed by the digit the radio reports. Digit 9 is not sent for any mode in the table above,
    // yet it still reads as FM, so the lookup has an answer for all ten digits.
    const BYTE received[] = {MOD_FM_W, MOD_FM,   MOD_AM,   MOD_USB,  MOD_LSB,
                             MOD_CW,   MOD_FM_N, MOD_AM_W, MOD_AM_N, MOD_FM};
    for (int d = 0; d <= 9; ++d)
        EXPECT_EQ(ar8200_reply_modulation(char('0' + d)), received[d]) << d;
}

// The answer is 0 when the frequency stands and 1 when it was replaced, in which case the record
// itself now holds 400 MHz. The rows sit on both sides of the limits: 100 kHz is accepted and
// 99999 Hz is not; the upper limit is exclusive, at 2040 MHz for the first two AR8200 types and
// 3000 MHz for the MK3. The AR8600 and QT640 rows pass unchanged even far outside those limits.
TEST(Ar8200Commands, CheckFrequencyFollowsTheModel) {
    struct Case {
        BYTE type;
        DWORD in;
        WORD answer;
        DWORD out;
    } cases[] = {
        {AR8200_TYPE, 100000, 0, 100000},
        {AR8200_TYPE, 99999, 1, 400000000},
        {AR8200_TYPE, 2039999999, 0, 2039999999},
        {AR8200_TYPE, 2040000000, 1, 400000000},
        {AR8200_MK2_TYPE, 2040000000, 1, 400000000},
        {AR8200_MK3_TYPE, 2999999999, 0, 2999999999},
        {AR8200_MK3_TYPE, 3000000000, 1, 400000000},
        {AR8600_TYPE, 4000000000, 0, 4000000000},
        {AR8600_MK2_TYPE, 10, 0, 10},
        {QT640_TYPE, 3500000000, 0, 3500000000},
    };
    for (const Case& c : cases) {
        device dev{};
        dev.Type = c.type;
        scan_vfo_record vfo = Vfo(c.in);
        EXPECT_EQ(ar8200_check_frequency(&dev, nullptr, &vfo), c.answer) << int(c.type) << " " << c.in;
        EXPECT_EQ(value_of(vfo.frequency), c.out);
    }
}

// ---- Levels --------------------------------------------------------------------------------

TEST(Ar8200Levels, ReadingsBecomeSignalsByModelAndModulation) {
    // There are three kinds of scale here. AR8200 readings run from 110 to 220, so 165 gives (165
    // - 110) x 100 / 110 = 50. The AR8600, AR8200 MK2 and MK3 rows fit reading x 100 / 140, cut to
    // a whole number and held at 100: 139 gives 99. The AR8600 MK2 and QT640 go through a table
    // chosen by modulation, where 254 stands for 0 dBm and 14 for -120 dBm. The answer -1 tells
    // the caller to leave the signal alone.
    struct Case {
        BYTE type;
        BYTE modulation;
        unsigned reading;
        int signal;
    } cases[] = {
        {AR8200_TYPE, MOD_FM, 165, 50},
        {AR8200_TYPE, MOD_FM, 100, 0}, // clamped to 110
        {AR8200_TYPE, MOD_CW, 220, 100},
        {AR8200_TYPE, MOD_FM, 999, 100},
        {AR8600_TYPE, MOD_FM, 70, 50},
        {AR8600_TYPE, MOD_AM, 200, 100},
        {AR8200_MK2_TYPE, MOD_FM, 14, 10},
        {AR8200_MK3_TYPE, MOD_USB, 139, 99},
        // the calibration tables: 2 x (dBm + 127)
        {AR8600_MK2_TYPE, MOD_FM, 0, 14},
        {AR8600_MK2_TYPE, MOD_FM, 150, 254},
        {AR8600_MK2_TYPE, MOD_AM_W, 140, 184},
        {AR8600_MK2_TYPE, MOD_AM, 10, 30},
        {AR8600_MK2_TYPE, MOD_FM_N, 130, 138},
        {QT640_TYPE, MOD_USB, 159, 254},
        {QT640_TYPE, MOD_LSB, 0, 36},
        {QT640_TYPE, MOD_AM_N, 150, 204},
        {QT640_TYPE, MOD_FM_W, 50, 94},
        // between the listed points, on the straight line (to the nearest dB)
        {AR8600_MK2_TYPE, MOD_FM, 5, 20},
        {QT640_TYPE, MOD_FM_W, 155, 200},
        // past the end: the last entry, never a weaker value
        {AR8600_MK2_TYPE, MOD_FM, 151, 254},
        {AR8600_MK2_TYPE, MOD_AM, 999, 254},
        {QT640_TYPE, MOD_USB, 160, 254},
        {QT640_TYPE, MOD_FM_W, 500, 254},
        // no table: the signal keeps its value
        {AR8600_MK2_TYPE, MOD_CW, 100, -1},
        {QT640_TYPE, MOD_RTTY, 100, -1},
    };
    // BYTE values are widened to int in the message because a stream would print them as
    // characters.
    for (const Case& c : cases)
        EXPECT_EQ(ar8200_signal_of_reading(c.type, c.modulation, c.reading), c.signal)
            << int(c.type) << " mode " << int(c.modulation) << " reading " << c.reading;
}

// Interpolating between entries and holding the last one past the end both rely on a curve that
// never falls. Equal neighbours are allowed, so flat stretches pass. The final 0 dBm gives 2 x 127
// = 254, the highest signal a table can produce.
TEST(Ar8200Levels, EveryCalibrationCurveRisesToZeroDbm) {
    for (BYTE modulation : {MOD_FM, MOD_AM, MOD_FM_W, MOD_USB}) {
        const ar8200_level_table table = ar8200_level_table_of(modulation);
        // An ASSERT, not an EXPECT, because the loop below reads through this pointer.
        ASSERT_NE(table.dbm, nullptr);
        for (unsigned n = 1; n < table.size; ++n)
            EXPECT_LE(table.dbm[n - 1], table.dbm[n]) << int(modulation) << " at " << n;
        EXPECT_EQ(table.dbm[table.size - 1], 0);
    }
    // The sizes fix the last valid index: 150 for FM and 159 for USB. Readings of 151 and 160 are
    // therefore the first ones past the end, which the signal rows above use.
    EXPECT_EQ(ar8200_level_table_of(MOD_FM).size, 151u);
    EXPECT_EQ(ar8200_level_table_of(MOD_USB).size, 160u);
    EXPECT_EQ(ar8200_level_table_of(MOD_CW).dbm, nullptr);
}

// ---- A device on a port slot whose rings the test plays ------------------------------------

class Ar8200Device : public DriverRingTest {
protected:
    // The engine is cleared to zero bytes, so signal_min starts at 0. A test that checks the
    // minimum has to set it to 255 first, or no reading could ever be lower.
    void SetUp() override {
        DriverRingTest::SetUp();
        dev_.Type = AR8200_TYPE;
        engine_ = std::make_unique<scan_engine>();
        std::memset(engine_.get(), 0, sizeof *engine_);
    }
    // The driver closes the device before the base class tears down, so the close still runs
    // against the fixture that the device was opened on.
    void TearDown() override {
        ar8200_driver_proc(DRV_CLOSE, &dev_, nullptr, nullptr);
        DriverRingTest::TearDown();
    }

    // Opens the device and answers its open sequence with `status`.
    void Open(const std::string& status = "RF0145500000 ST012500 AU0 MD1 AT0\r") {
        // An ASSERT that fails inside this helper leaves Open but not the test that called it, so
        // the failures that follow it in a log may only be consequences of the first one.
        ASSERT_EQ(Op(DRV_OPEN), SCAN_OK);
        Run(110);
        // Sent hands over what went out since the last call and empties it, so comparing against
        // one command also proves that nothing else was sent with it. The driver adds a LF to its
        // own commands; the formatters end theirs in CR alone.
        ASSERT_EQ(Sent(), "VF\r\n");
        Reply("VF\r");
        Run(1);
        ASSERT_EQ(Sent(), "RX\r\n");
        Reply(status);
        Run(1);
        // The set-up goes strictly one command at a time: without the Reply, the next command
        // would not appear. SI and LS are answered with values, not a bare CR, which marks tone
        // and squelch level as reported. The change sender checks for that before it sends either
        // setting.
        for (const char* command : {"LC0", "DA000", "DB000", "DP00", "MC0", "SI", "LS", "AF0"}) {
            ASSERT_EQ(Sent(), std::string(command) + "\r\n");
            Reply(std::string(command) == "SI" ? "SI0\r" : std::string(command) == "LS" ? "LS000\r" : "\r");
            Run(1);
        }
        // State 0 means that no command is running. Clearing last_message afterwards keeps this
        // completion from being taken for that of the next command.
        ASSERT_EQ(value_of(dev_.driver_state), 0);
        ASSERT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
        dev_.last_message = 0;
    }

    WORD Op(int op, void* pointer = nullptr, void* engine = nullptr) {
        return ar8200_driver_proc(op, &dev_, engine, pointer);
    }
    // Sets the mode in the engine as well as in the operation number, so the hook sees the same
    // mode whichever of the two it looks at.
    WORD Hook(int mode, void* pointer = nullptr) {
        engine_->mode = BYTE(mode);
        return ar8200_driver_proc(DRV_SCAN_MODE_BASE + mode, &dev_, engine_.get(), pointer);
    }

    // Looks at the last message only, and that stays in place until something overwrites it. Clear
    // it before starting a command whose completion matters.
    bool Done() const { return dev_.last_message == DWORD(WM_SCAN_DEVICE_DONE); }

    std::unique_ptr<scan_engine> engine_;
};

// ---- Open and close ------------------------------------------------------------------------

TEST_F(Ar8200Device, OpenFillsZeroSettingsAndRunsTheSetUpOneReplyAtATime) {
    // A setting that is already non-zero survives the open, whereas the driver area and the SI
    // flag are given stale values here to show that they do not. The unrelated status bit 0x1 must
    // come through untouched.
    dev_.Baud = 4800; // kept
    dev_.driver_area[60] = 7;
    dev_.status_flags = AR8200_FLAG_SI_ON | 0x1;
    Open();
    // The values are copied into DWORDs so that fields of different widths can be compared in one
    // loop and reported by name.
    struct Setting {
        const char* name;
        DWORD value, expected;
    } settings[] = {
        {"Baud", dev_.Baud, 4800},        {"Dbits", dev_.Dbits, 3},
        {"Sbits", dev_.Sbits, 1},         {"MinLockup", dev_.MinLockup, 1},
        {"MaxLockup", dev_.MaxLockup, 1}, {"CmdDelay", dev_.CmdDelay, 5},
        {"MinDwell", dev_.MinDwell, 1},   {"FalseAlarm", dev_.FalseAlarm, 100},
        {"ObsReqd", dev_.ObsReqd, 1},     {"Slew", dev_.Slew, 10000000},
        {"Option2", dev_.Option2, 112},   {"area", dev_.driver_area[60], 0},
    };
    for (const Setting& s : settings)
        EXPECT_EQ(s.value, s.expected) << s.name;
    EXPECT_EQ(value_of(dev_.driver_bytes[0]), '\r');
    EXPECT_EQ(value_of(dev_.driver_bytes[1]), '\r');
    EXPECT_EQ(value_of(dev_.status_flags),
              DWORD(0x1 | AR8200_FLAG_SC_REPORTED | AR8200_FLAG_LS_REPORTED | AR8200_FLAG_LS_ZERO));
    EXPECT_EQ(value_of(dev_.saved_vfo.frequency), 145500000u) << "the VFO at open, restored at close";
    EXPECT_EQ(value_of(dev_.saved_vfo.step), 12500u);

    // Wiping the record also clears the port slot, so this open has no port and must fail. The
    // defaults are still filled in, because that happens before the port is looked at.
    std::memset(&dev_, 0, sizeof dev_);
    dev_.PassThru = 1;
    EXPECT_EQ(Op(DRV_OPEN), SCAN_E_NO_PORT);
    EXPECT_EQ(value_of(dev_.ObsReqd), 1) << "the defaults come first";
    EXPECT_EQ(value_of(dev_.Option1), 1) << "forced through a host device";
}

TEST_F(Ar8200Device, OpenAsksAgainUntilTheRadioAnswersAndReprompts) {
    ASSERT_EQ(Op(DRV_OPEN), SCAN_OK);
    Run(110);
    EXPECT_EQ(Sent(), "VF\r\n");
    // The first repeat of VF comes within 500 ms and the next within a further 100 ms. The driver
    // goes on asking, so a radio that is switched on late still gets opened.
    Run(500);
    EXPECT_EQ(Sent(), "VF\r\n") << "no reply: asked again";
    Run(100);
    EXPECT_EQ(Sent(), "VF\r\n");
    Reply("VF\r");
    Run(1);
    EXPECT_EQ(Sent(), "RX\r\n");
    // The line holds a complete RF but a step cut short, and AU, MD and AT are absent. Taking it
    // as a status would record a VFO that the close later restores wrongly.
    Reply("RF0145500000 ST01\r"); // half a status
    Run(1);
    EXPECT_EQ(Sent(), "\r\n") << "an incomplete status: a bare CR, then the status again";
    Run(200);
    EXPECT_EQ(Sent(), "RX\r\n");
    Reply("RF0145500000 ST012500 AU0 MD1 AT0\r");
    Run(1);
    EXPECT_EQ(Sent(), "LC0\r\n");
    Run(500);
    EXPECT_EQ(Sent(), "\r\n") << "re-prompt";
    Run(500);
    EXPECT_EQ(Sent(), "LC0\r\n") << "and the command again";
    EXPECT_FALSE(Done());
    // Stopping in the middle of the set-up must also end the repeats. Two seconds would otherwise
    // bring several more prompts.
    Op(DRV_STOP);
    Run(2000);
    EXPECT_EQ(Sent(), "");
}

TEST_F(Ar8200Device, TheEpilogRestoresTheOpenVfoOneDifferenceAtATimeThenLeaves) {
    Open();
    // Differs from the opened VFO in frequency and mode, so the epilog has two settings to put
    // back and its one-at-a-time order becomes visible.
    scan_vfo_record vfo = Vfo(146000000, MOD_AM, 0, 12500);
    ASSERT_EQ(Op(DRV_VFO_WRITE, &vfo), SCAN_OK);
    EXPECT_EQ(Sent(), "RF0146000000\r\n");
    Reply("\r");
    Run(1);
    EXPECT_EQ(Sent(), "MD2\r\n");
    Reply("\r");
    // The status request follows the last acknowledgement after a short pause, so running for 1 ms
    // would not be enough here.
    Run(11);
    EXPECT_EQ(Sent(), "RX\r\n");
    Reply("RF0146000000 ST012500 AU0 MD2 AT0\r");
    Run(1);
    ASSERT_TRUE(Done());
    dev_.last_message = 0;

    ASSERT_EQ(Op(DRV_EPILOG), SCAN_OK);
    EXPECT_EQ(Sent(), "RF0145500000\r\n");
    Run(500);
    EXPECT_EQ(Sent(), "\r\n") << "no reply: NO REPLY and a bare CR";
    Reply("\r");
    Run(1);
    EXPECT_EQ(Sent(), "MD1\r\n") << "the reply brings the next difference on";
    Reply("\r");
    Run(2);
    EXPECT_EQ(Sent(), "EX\r\n");
    EXPECT_TRUE(Done());

    // The bare CR answers the EX that is still outstanding. The VFO already matches the saved one,
    // so the second epilog has nothing to restore and sends its closing command at once: QP with
    // Option4 set, EX without.
    dev_.Option4 = 1;
    Reply("\r");
    ASSERT_EQ(Op(DRV_EPILOG), SCAN_OK);
    EXPECT_EQ(Sent(), "QP\r\n");
}

// ---- Replies -------------------------------------------------------------------------------

TEST_F(Ar8200Device, ReplyTokensFillTheRecord) {
    Open();
    struct Case {
        const char* line;
        DWORD bits;
        std::function<void(const device&)> check;
    };
    // These read words and double words by byte offset from the record and the driver area, where
    // several of the radio's settings have no named field.
    const auto vfo_word = [](const device& d, std::size_t at) { return aor_vfo_word(d.current_vfo, at); };
    const auto area32 = [](const device& d, std::size_t at) { return aor_area_dword(&d, at); };
    // Row order matters in places, since the record is not reset between rows. The "---" row
    // expects a frequency of 0 and proves something only because an earlier row stored 145500000.
    // An empty channel also sets all five status bits, which lets a memory read accept it as a
    // complete answer.
    const Case cases[] = {
        {"RF0145500000 MD1 ST012500 AU0 AT0\r", 0x21F,
         [](const device& d) {
             EXPECT_EQ(value_of(d.current_vfo.frequency), 145500000u);
             EXPECT_EQ(value_of(d.current_vfo.modulation), MOD_FM);
             EXPECT_EQ(value_of(d.current_vfo.step), 12500u);
         }},
        {"ST000050+ AU1 AT1 MD8\r", 0x21E,
         [](const device& d) {
             // A copy is taken because ar8200_vfo_byte gives write access to the record and the
             // check receives a constant device.
             scan_vfo_record vfo = d.current_vfo;
             EXPECT_EQ(ar8200_vfo_byte(&vfo, AR8200_VFO_STEP_FLAG), 255);
             EXPECT_EQ(ar8200_vfo_byte(&vfo, AR8200_VFO_AUTO_FLAG), 255);
             EXPECT_EQ(value_of(d.current_vfo.attenuation), 1);
             EXPECT_EQ(value_of(d.current_vfo.modulation), MOD_AM_N);
         }},
        {"AF1 NL1\r", 0x2600,
         [](const device& d) {
             scan_vfo_record vfo = d.current_vfo;
             EXPECT_EQ(ar8200_vfo_byte(&vfo, AR8200_VFO_AF_FLAG), 1);
             EXPECT_EQ(ar8200_vfo_byte(&vfo, AR8200_VFO_NL_FLAG), 1);
         }},
        {"---\r", 0x21F,
         [&](const device& d) {
             EXPECT_EQ(value_of(d.current_vfo.frequency), 0u);
             EXPECT_EQ(area32(d, AR8200_AREA_SEARCH_UPPER), 0u);
         }},
        {"SL0000100000 SU1000000000\r", 0x201,
         [&](const device& d) {
             EXPECT_EQ(area32(d, AR8200_AREA_SEARCH_LOWER), 100000u);
             EXPECT_EQ(area32(d, AR8200_AREA_SEARCH_UPPER), 1000000000u);
         }},
        {"MXC05 MP1 TMtower 123456\r", 0x3A0,
         [](const device& d) {
             // Bank letters count from A = 0, so C is bank 2. MX keeps bank and channel apart (2
             // and 5), while PP joins them: PPC05 is 205. Lower case goes on after ten upper-case
             // banks, so PPb01 is 11 x 100 + 1 = 1101.
             EXPECT_EQ(value_of(d.driver_area[AR8200_AREA_BANK]), 2);
             EXPECT_EQ(value_of(d.current_vfo.channel_number), 5);
             EXPECT_EQ(value_of(d.driver_area[AR8200_AREA_MEMORY_PROTECT]), 255);
             EXPECT_STREQ(reinterpret_cast<const char*>(&d.driver_area[AR8200_AREA_TEXT]), "tower 123456");
         }},
        {"PPC05\r", 0x200, [](const device& d) { EXPECT_EQ(value_of(d.current_vfo.channel_number), 205); }},
        {"PPb01\r", 0x200, [](const device& d) { EXPECT_EQ(value_of(d.current_vfo.channel_number), 1101); }},
        {"GS7\r", 0x200, [](const device& d) { EXPECT_EQ(value_of(d.current_vfo.channel_number), 7); }},
        {"TBa12345678\r", 0x220,
         [](const device& d) {
             // Here 'a' is bank 10, but after SR it is bank 20, because search banks use the
             // upper-case letters A to T first. The text after TB is 8 characters, against 12
             // after TM; "TMshort" has too few and stops the parse.
             EXPECT_EQ(value_of(d.driver_area[AR8200_AREA_BANK]), 10);
             EXPECT_STREQ(reinterpret_cast<const char*>(&d.driver_area[AR8200_AREA_TEXT]), "12345678");
         }},
        {"VB\r", 0x1200,
         [](const device& d) { EXPECT_EQ(value_of(d.driver_area[AR8200_AREA_LETTER]), 'B'); }},
        {"RF0145000000 MS\r", 0x1201,
         [](const device& d) { EXPECT_EQ(value_of(d.driver_area[AR8200_AREA_LETTER]), 'L'); }},
        {"SRa1 SL0000100000\r", 0x1200,
         [](const device& d) { EXPECT_EQ(value_of(d.driver_area[AR8200_AREA_BANK]), 20); }},
        {"SRT ---\r", 0x1200,
         [](const device& d) {
             EXPECT_EQ(value_of(d.driver_area[AR8200_AREA_BANK]), 19) << "search banks run A-T";
         }},
        {"SRB1------\r", 0x1200,
         [&](const device& d) {
             EXPECT_EQ(area32(d, AR8200_AREA_SEARCH_LOWER), 0u) << "an empty search bank";
             EXPECT_EQ(value_of(d.current_vfo.step), 0u);
             EXPECT_EQ(value_of(d.driver_area[AR8200_AREA_BANK]), 1);
         }},
        {"DA+005 DB-120 DD2.5 DP07\r", 0x200,
         [&](const device& d) {
             // The sign and the decimal point are handled apart from the digits: DB-120 stores 120
             // and DD2.5 stores 25, in tenths. PI4.5 further down follows the same rule and gives
             // 45.
             EXPECT_EQ(value_of(d.current_vfo.dwell), 5);
             EXPECT_EQ(value_of(d.current_vfo.lockup), 120);
             EXPECT_EQ(value_of(d.current_vfo.hang), 25);
             EXPECT_EQ(aor_vfo_dword(d.current_vfo, AR8200_VFO_SECOND_SETTING), 7u);
             EXPECT_EQ(value_of(d.driver_area[AR8200_AREA_SETTING_VALUE]), 0) << "'-' before DB's digits";
         }},
        {"SC012\r", 0x200,
         [&](const device& d) {
             EXPECT_EQ(vfo_word(d, AR8200_VFO_SC_VALUE), 13);
             EXPECT_EQ(value_of(d.driver_area[AR8200_AREA_SC_SI_STATE]) & 1, 1);
         }},
        {"SI1\r", 0x200,
         [](const device& d) {
             // Bit 0 of this state says that the radio has reported the setting and bit 1 that it
             // is on, so SI1 gives 3 and SI0 gives 1.
             EXPECT_EQ(value_of(d.driver_area[AR8200_AREA_SC_SI_STATE]), 3);
             EXPECT_NE(value_of(d.status_flags) & AR8200_FLAG_SI_ON, 0u);
         }},
        {"SI0\r", 0x200,
         [](const device& d) {
             EXPECT_EQ(value_of(d.driver_area[AR8200_AREA_SC_SI_STATE]), 1);
             EXPECT_EQ(value_of(d.status_flags) & AR8200_FLAG_SI_ON, 0u);
             EXPECT_NE(value_of(d.status_flags) & AR8200_FLAG_SC_REPORTED, 0u);
         }},
        {"LS+000\r", 0x200,
         [&](const device& d) {
             EXPECT_EQ(vfo_word(d, AR8200_VFO_LS_VALUE), 0);
             EXPECT_EQ(value_of(d.driver_area[AR8200_AREA_LS_STATE]), 3);
             EXPECT_NE(value_of(d.status_flags) & AR8200_FLAG_LS_ZERO, 0u);
         }},
        {"LS120\r", 0x200,
         [&](const device& d) {
             EXPECT_EQ(vfo_word(d, AR8200_VFO_LS_VALUE), 120);
             EXPECT_EQ(value_of(d.driver_area[AR8200_AREA_LS_STATE]), 1);
             EXPECT_EQ(value_of(d.status_flags) & AR8200_FLAG_LS_ZERO, 0u);
         }},
        {"BQ1 AS2\r", 0x200,
         [](const device& d) {
             EXPECT_EQ(value_of(d.driver_area[AR8200_AREA_SETTING_VALUE]), 255);
             EXPECT_EQ(value_of(d.driver_area[AR8200_AREA_SECOND_SETTING_VALUE]), 2);
         }},
        {"PI4.5\r", 0x200,
         [](const device& d) { EXPECT_EQ(value_of(d.driver_area[AR8200_AREA_SETTING_VALUE]), 45); }},
        {"XM3\r", 0x200,
         [](const device& d) { EXPECT_EQ(value_of(d.driver_area[AR8200_AREA_SETTING_VALUE]), 4); }},
        {"TI42 OM2\r", 0x200,
         [](const device& d) { EXPECT_EQ(value_of(d.driver_area[AR8200_AREA_SETTING_VALUE]), 2); }},
        {"BM AB-D QQQQ\r", 0x200, nullptr}, // the rest of a bank map is not read
        {"LC1\r", 0x200, nullptr},          // the level-check setting, not a reading
        {"?\r", 0x200,
         [](const device& d) { EXPECT_EQ(value_of(d.driver_area[AR8200_AREA_REJECTED]), 255); }},
        // an unknown token or malformed digits stop the parse: what came before stays
        {"RF0145500000 QQ1 MD2\r", 0x001,
         [](const device& d) {
             EXPECT_EQ(value_of(d.current_vfo.frequency), 145500000u);
             EXPECT_EQ(value_of(d.current_vfo.modulation), MOD_FM_N) << "the MD after it is not read";
         }},
        {"MD6 RF01455\r", 0x002, nullptr},
        {"TMshort\r", 0x000, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Clearing the bits makes the result belong to this line alone. The modulation starts as a
        // value that the stopped line would have overwritten, so an MD read by mistake after an
        // unknown token would show.
        dev_.link_control_1 = 0;
        dev_.current_vfo.modulation = MOD_FM_N;
        Reply(c.line);
        EXPECT_EQ(value_of(dev_.link_control_1), c.bits);
        // The reply flag is raised for malformed lines too: the radio did answer, even if nothing
        // could be taken from the text.
        EXPECT_EQ(value_of(dev_.reply_flag), 255);
        if (c.check) c.check(dev_);
    }
    EXPECT_NE(aor_area_dword(&dev_, AR8200_AREA_LAST_REPLY_TICK), 0u);

    // A line error discards the line being assembled.
    dev_.link_control_1 = 0;
    // The second piece arrives with an error status, so "RF01" and the "4" are both dropped. If
    // they were kept, the next line would read as RF014LM 150 and the level would be lost.
    Reply("RF01");
    Reply("4", 0x400);
    Reply("LM 150\r");
    EXPECT_EQ(value_of(dev_.link_control_1), 0xA40u);
}

// The rows build on one another, because squelch and signal carry over. A blank after LM means an
// open squelch (255) and '%' a closed one (0). LC200 has no mark and keeps the 255 from the row
// before; the CW row keeps signal 254. The malformed last row starts with a blank, yet the squelch
// stays 0, so nothing may be stored before the digits are known to be good.
TEST_F(Ar8200Device, LevelReadingsCarryTheSquelchAndTheModelsScale) {
    Open();
    struct Case {
        BYTE type;
        BYTE modulation;
        const char* line;
        BYTE squelch, signal;
        DWORD bits;
    } cases[] = {
        {AR8200_TYPE, MOD_FM, "LM 165\r", 255, 50, 0xA40},
        {AR8200_TYPE, MOD_FM, "LM%100\r", 0, 0, 0xA40},
        {AR8600_TYPE, MOD_FM, "LM 070\r", 255, 50, 0xA40},
        {AR8600_TYPE, MOD_FM, "LC200\r", 255, 100, 0xA00}, // no mark: the squelch stays as it was
        {AR8600_MK2_TYPE, MOD_FM, "LM 150\r", 255, 254, 0xA40},
        {AR8600_MK2_TYPE, MOD_FM, "LM 151\r", 255, 254, 0xA40},
        {QT640_TYPE, MOD_USB, "LM 160\r", 255, 254, 0xA40},
        {AR8600_MK2_TYPE, MOD_CW, "LM%120\r", 0, 254, 0xA40}, // no table: the signal stays
        {AR8600_MK2_TYPE, MOD_FM, "LM 1x0\r", 0, 254, 0x000}, // malformed: nothing changes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        dev_.Type = c.type;
        dev_.current_vfo.modulation = c.modulation;
        dev_.link_control_1 = 0;
        Reply(c.line);
        EXPECT_EQ(value_of(dev_.squelch_open), c.squelch);
        EXPECT_EQ(value_of(dev_.signal), c.signal);
        EXPECT_EQ(value_of(dev_.link_control_1), c.bits);
    }
}

// ---- The change sender and the tune hook ---------------------------------------------------

TEST_F(Ar8200Device, TheChangeSenderSendsOneDifferencePerReply) {
    // The radio starts with another frequency, step and mode and with the attenuator off, so four
    // settings differ from the wanted record. They must go out in the order step, frequency, mode,
    // attenuator.
    Open("RF0100000000 ST025000 AU0 MD2 AT0\r");
    scan_vfo_record wanted = Vfo(145512530, MOD_FM, 1, 12500);
    wanted.flags = 0x3;
    // 0xFFFF means "not there yet, call again" and 0 means that the radio matches. The caller
    // repeats the call with the same record, and flag bit 0 is cleared in that record by the first
    // call, taking 0x3 to 0x2.
    EXPECT_EQ(ar8200_apply_change(&dev_, &wanted), 0xFFFF);
    EXPECT_EQ(Sent(), "ST012500\r\n");
    EXPECT_EQ(value_of(wanted.flags), 0x2);
    EXPECT_EQ(ar8200_apply_change(&dev_, &wanted), 0xFFFF) << "busy while the reply is awaited";
    EXPECT_EQ(Sent(), "");
    const char* const expected[] = {"RF0145512550\r\n", "MD1\r\n", "AT1\r\n"};
    for (const char* command : expected) {
        Reply("\r");
        EXPECT_EQ(ar8200_apply_change(&dev_, &wanted), 0xFFFF);
        EXPECT_EQ(Sent(), command);
    }
    // 145512530 went out as 145512550 but is recorded as 145512500. Comparing against the raw
    // value would find a difference of 30 Hz after each reply and send the frequency again without
    // end.
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 145512500u) << "recorded to 100 Hz";
    Reply("\r");
    EXPECT_EQ(ar8200_apply_change(&dev_, &wanted), 0) << "nothing differs";
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(value_of(dev_.current_vfo.flags), 0x2) << "the record is copied";
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 145512500u) << "with its frequency as recorded";
    EXPECT_EQ(ar8200_apply_change(&dev_, &wanted), 0);
    EXPECT_EQ(Sent(), "");

    // Squelch level and tone settings go only to a radio that reported them.
    aor_set_vfo_word(&wanted, AR8200_VFO_LS_VALUE, 0x140);
    EXPECT_EQ(ar8200_apply_change(&dev_, &wanted), 0xFFFF);
    EXPECT_EQ(Sent(), "LS064\r\n") << "the low byte";
    Reply("\r");
    // Two commands are needed to turn a tone on: SI1 first, then the tone number. Turning it off
    // takes SI0 alone, and SI_ON follows what was sent.
    aor_set_vfo_word(&wanted, AR8200_VFO_SC_VALUE, 5);
    const char* const tone[] = {"SI1\r\n", "SC005\r\n"};
    for (const char* command : tone) {
        EXPECT_EQ(ar8200_apply_change(&dev_, &wanted), 0xFFFF);
        EXPECT_EQ(Sent(), command);
        Reply("\r");
    }
    EXPECT_NE(value_of(dev_.status_flags) & AR8200_FLAG_SI_ON, 0u);
    EXPECT_EQ(ar8200_apply_change(&dev_, &wanted), 0);
    aor_set_vfo_word(&wanted, AR8200_VFO_SC_VALUE, 0);
    EXPECT_EQ(ar8200_apply_change(&dev_, &wanted), 0xFFFF);
    EXPECT_EQ(Sent(), "SI0\r\n");
    EXPECT_EQ(value_of(dev_.status_flags) & AR8200_FLAG_SI_ON, 0u);

    // A radio that never reported LS or SC gets neither.
    dev_.driver_area[AR8200_AREA_LS_STATE] = 0;
    dev_.driver_area[AR8200_AREA_SC_SI_STATE] = 0;
    Reply("\r");
    aor_set_vfo_word(&wanted, AR8200_VFO_LS_VALUE, 7);
    aor_set_vfo_word(&wanted, AR8200_VFO_SC_VALUE, 9);
    EXPECT_EQ(ar8200_apply_change(&dev_, &wanted), 0);
    EXPECT_EQ(Sent(), "");
}

// A channel without a step goes out as ST000100, and the radio's status then reports 100:
// that is the step asked for, not a difference to send again after every status poll.
TEST_F(Ar8200Device, AStepOfZeroIsSentOnceAndMatchesTheReportedHundred) {
    Open("RF0100000000 ST025000 AU0 MD1 AT0\r");
    scan_vfo_record wanted = Vfo(100000000, MOD_FM, 0, 0);
    EXPECT_EQ(ar8200_apply_change(&dev_, &wanted), 0xFFFF);
    EXPECT_EQ(Sent(), "ST000100\r\n");
    Reply("\r");
    EXPECT_EQ(ar8200_apply_change(&dev_, &wanted), 0);
    for (int poll = 0; poll < 3; ++poll) {
        Reply("RF0100000000 ST000100 AU0 MD1 AT0\r"); // a status poll's answer
        EXPECT_EQ(ar8200_apply_change(&dev_, &wanted), 0) << poll;
        EXPECT_EQ(Sent(), "") << poll;
    }
}

TEST_F(Ar8200Device, TheTuneHookIsBusyUntilTheRadioIsTunedThenSetsTheSampleTime) {
    Open();
    // Step, mode and attenuator equal the opened status, so a single RF command tunes the radio
    // and its reply completes the tune.
    scan_vfo_record channel = Vfo(460025000, MOD_FM, 0, 12500);
    EXPECT_EQ(Hook(SCAN_MODE_NEXT, &channel), 0xFFFF);
    EXPECT_EQ(Sent(), "RF0460025000\r\n");
    Run(300);
    EXPECT_EQ(Hook(SCAN_MODE_SETTLE, &channel), 0xFFFF);
    EXPECT_EQ(Sent(), "\r\n") << "a reply overdue while settling: a bare CR";
    Reply("\r");
    // Left over from the previous channel, these would be taken for a reading of the new one. The
    // hook clears both at the moment it reports the radio as tuned.
    dev_.signal = 40;
    dev_.squelch_open = 255;
    const DWORD now = GetTickCount();
    EXPECT_EQ(Hook(SCAN_MODE_SETTLE, &channel), 0);
    EXPECT_EQ(value_of(engine_->next_sample_tick), now + 25) << "MaxLockup 1 + MinDwell 1, at least 25";
    EXPECT_EQ(value_of(dev_.signal), 0);
    EXPECT_EQ(value_of(dev_.squelch_open), 0);

    dev_.MaxLockup = 100;
    dev_.MinDwell = 50;
    dev_.round_trip = 30;
    // The frequency has to change again, otherwise the hook would find nothing to send. The wait
    // is then 100 + 50 - 30 = 120 ms, above the floor of 25 that applied to 1 + 1.
    channel.frequency = 460050000;
    EXPECT_EQ(Hook(SCAN_MODE_NEXT, &channel), 0xFFFF);
    Reply("\r");
    EXPECT_EQ(Hook(SCAN_MODE_SETTLE, &channel), 0);
    EXPECT_EQ(value_of(engine_->next_sample_tick), GetTickCount() + 120) << "less the round trip";

    // While a command of the driver is running, the hook must hold the scan off, since both would
    // otherwise send over the same port and take each other's replies.
    dev_.driver_state = AR8200_STATE_VFO_READ_CHECK;
    EXPECT_EQ(Hook(SCAN_MODE_NEXT, &channel), 0xFFFF) << "a command runs";
}

// ---- Sample hooks --------------------------------------------------------------------------

TEST_F(Ar8200Device, TheSampleHooksPollAndAverageTheLevelsWhileTheSquelchIsOpen) {
    dev_.Type = AR8600_TYPE;
    Open();
    // Starts at the top of the range so that the first reading becomes the minimum.
    engine_->signal_min = 255;
    // In a dwell, 1 asks the engine to keep waiting and 0 says that the point has enough readings.
    // The reply of 70 scales to 50 and satisfies ObsReqd 1.
    EXPECT_EQ(Hook(SCAN_MODE_DWELL), 1) << "no reading yet";
    EXPECT_EQ(Sent(), "LM\r\n");
    Reply("LM 070\r"); // 50
    EXPECT_EQ(Hook(SCAN_MODE_DWELL), 0) << "ObsReqd 1 reached";
    EXPECT_EQ(Sent(), "") << "the point has its reading: no poll to hold the next tune up";
    EXPECT_EQ(Hook(SCAN_MODE_DWELL), 0) << "still dwelling";
    EXPECT_EQ(Sent(), "LM\r\n");
    Reply("LM 140\r"); // 100
    EXPECT_EQ(Hook(SCAN_MODE_HIT), 100);
    // The same level as before but with the squelch closed. It counts as a sample, so
    // sample_counter reaches 3, but stays out of the sum: (50 + 100) / 2 = 75.
    Reply("LM%140\r");
    Hook(SCAN_MODE_DWELL);
    EXPECT_EQ(Hook(SCAN_MODE_HIT), 0) << "a closed squelch reads 0";
    EXPECT_EQ(value_of(engine_->signal_obs), 2u) << "closed-squelch readings are not averaged";
    EXPECT_EQ(value_of(engine_->signal_sum), 150u);
    EXPECT_EQ(value_of(engine_->avg_signal), 75) << "a true mean";
    EXPECT_EQ(value_of(engine_->signal_min), 50);
    EXPECT_EQ(value_of(engine_->signal_max), 100);
    EXPECT_EQ(value_of(dev_.squelch_sample_counter), 2);
    EXPECT_EQ(value_of(dev_.sample_counter), 3);

    // Every eighth poll asks for the whole status.
    Sent();
    std::string polls;
    for (int i = 0; i < 8; ++i) {
        Reply("\r");
        Hook(SCAN_MODE_DWELL);
        polls += Sent();
    }
    // With three polls already made, the fifth one in this loop is the eighth overall and becomes
    // RX. The status poll is how a change made at the radio itself reaches the record during a
    // long dwell.
    EXPECT_EQ(polls, "LM\r\nLM\r\nLM\r\nLM\r\nRX\r\nLM\r\nLM\r\nLM\r\n") << "three polls came before";

    // Outside a dwell the hooks poll every 250 ms; a reply missing for 5 s is given up.
    Reply("\r");
    Hook(SCAN_MODE_HANG);
    EXPECT_EQ(Sent(), "");
    Run(251);
    Hook(SCAN_MODE_HANG);
    EXPECT_EQ(Sent(), "LM\r\n");
    // Just over the 5 s limit. Without giving up, one lost reply would leave the device waiting
    // for good and the level would freeze. The two calls together send one new poll.
    Run(5001);
    Hook(SCAN_MODE_HANG);
    EXPECT_EQ(value_of(dev_.driver_area[AR8200_AREA_AWAITING_REPLY]), 0);
    Hook(SCAN_MODE_HANG);
    EXPECT_EQ(Sent(), "LM\r\n") << "polling again";
}

TEST_F(Ar8200Device, TheMeasurementHookSmoothsAndZeroesOnAClosedSquelch) {
    dev_.Type = AR8600_TYPE;
    dev_.ObsReqd = 2;
    Open();
    engine_->kind = ENGINE_KIND_MEAS;
    engine_->signal_min = 255;
    EXPECT_EQ(Hook(SCAN_MODE_HIT), 0);
    EXPECT_EQ(Sent(), "LM\r\n") << "a measurement polls at once";
    // An open squelch at level 0 is raised to 1 because 0 is the value that stands for a closed
    // squelch.
    Reply("LM 000\r"); // squelch open, level 0 counts as 1
    EXPECT_EQ(Hook(SCAN_MODE_HIT), 1);
    EXPECT_EQ(Sent(), "LM\r\n") << "fewer than ObsReqd readings: the next poll";
    EXPECT_EQ(value_of(engine_->avg_signal), 1);
    Reply("LM 140\r");
    EXPECT_EQ(Hook(SCAN_MODE_HIT), 100) << "ObsReqd readings: answered without a poll";
    EXPECT_EQ(Sent(), "");
    // The average moves a quarter of the way to the new reading: (3 x 1 + 100) / 4 is 103 / 4, cut
    // to 25. The sum is not smoothed and stays the plain total, 1 + 100.
    EXPECT_EQ(value_of(engine_->avg_signal), 25) << "(3 x 1 + 100) / 4";
    EXPECT_EQ(value_of(engine_->signal_sum), 101u);
    EXPECT_EQ(value_of(engine_->signal_max), 100) << "the highest reading, not the average";

    // A closed squelch throws away the average and the sum, so a signal that returns later starts
    // afresh and is not pulled by old readings.
    Reply("LM%140\r");
    EXPECT_EQ(Hook(SCAN_MODE_HIT), 0);
    EXPECT_EQ(value_of(engine_->avg_signal), 0);
    EXPECT_EQ(value_of(engine_->signal_sum), 0u);
    EXPECT_EQ(value_of(engine_->signal_obs), 2u) << "ObsReqd";
}

TEST_F(Ar8200Device, AMeasuredSamplesExtremesAreThoseOfItsReadings) {
    dev_.Type = AR8600_TYPE; // a reading of 140 is level 100
    Open();
    engine_->kind = ENGINE_KIND_MEAS;
    for (const LevelSequence& sequence : RecordedLevelSequences()) {
        SCOPED_TRACE(sequence.what);
        StartLevelSequence(engine_.get(), sequence);
        // The sample is complete exactly when the last level of the sequence has been read.
        dev_.ObsReqd = WORD(sequence.levels.size());
        for (BYTE level : sequence.levels) {
            char reply[16];
            // Turns a level back into the reading the radio would send: 50 goes out as LM 070 and
            // 100 as LM 140. The division cuts off, so levels that are multiples of 5 survive the
            // round trip exactly, while 51 would go out as 071 and come back as 50.
            std::snprintf(reply, sizeof reply, "LM %03u\r", unsigned(level) * 140 / 100);
            Reply(reply);
            Hook(SCAN_MODE_HIT);
        }
        ExpectStatisticsOfTheReadings(*engine_, sequence);
        // Discards the polls of this sequence so that they do not pile up for the next one.
        Sent();
    }
}

// ---- Commands ------------------------------------------------------------------------------

TEST_F(Ar8200Device, AMemoryReadEndsOnlyOnTheChannelsStatus) {
    Open();
    // Only the channel number is used by the request: 205 becomes MA205. The other fields are
    // filled by the radio's answer.
    scan_vfo_record request = Vfo(0, MOD_FM, 0, 0, 205);
    ASSERT_EQ(Op(DRV_MEM_READ, &request), SCAN_OK);
    EXPECT_EQ(Sent(), "MA205\r\n");
    Run(500);
    EXPECT_EQ(Sent(), "\r\n") << "no reply: a re-prompt";
    Run(500);
    EXPECT_EQ(Sent(), "MA205\r\n");
    Run(3000);
    EXPECT_FALSE(Done()) << "silence is never an empty channel";
    Sent();
    // Carries the five status fields along with the channel, which is what completes the read. The
    // bare prompts and repeats before it must not have stored anything as a result.
    Reply("MXC05 MP0 RF0144000000 ST012500 AU0 MD2 AT1 TMtower      \r");
    Run(1);
    EXPECT_TRUE(Done());
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 144000000u);
    EXPECT_EQ(value_of(dev_.current_vfo.modulation), MOD_AM);
    EXPECT_EQ(value_of(dev_.current_vfo.attenuation), 1);

    dev_.last_message = 0;
    ASSERT_EQ(Op(DRV_MEM_TO_VFO, &request), SCAN_OK);
    Reply("---\r");
    Run(1);
    EXPECT_TRUE(Done()) << "the radio's empty channel is an answer";
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 0u);

    dev_.last_message = 0;
    ASSERT_EQ(Op(DRV_MEM_READ, &request), SCAN_OK);
    // '?' is the radio's refusal. It ends the command with a failure, unlike silence, which keeps
    // the driver asking.
    Reply("?\r");
    Run(1000);
    EXPECT_TRUE(GaveUp()) << "a rejected read fails";
}

TEST_F(Ar8200Device, AMemoryWriteIsDoneOnTheRadiosAcknowledgement) {
    Open();
    scan_vfo_record vfo = Vfo(145500000, MOD_FM, 0, 12500, 205);
    std::memcpy(vfo.info_text, "AIRBAND", 8);
    ASSERT_EQ(Op(DRV_MEM_WRITE, &vfo), SCAN_OK);
    EXPECT_EQ(Sent(), "MX205 RF0145500000 AU0 ST012500 MD1 AT0 TMAIRBAND     \r\n");
    Run(500);
    EXPECT_EQ(Sent(), "\r\n");
    Run(500);
    EXPECT_EQ(Sent(), "MX205 RF0145500000 AU0 ST012500 MD1 AT0 TMAIRBAND     \r\n") << "sent again";
    // A bare CR is enough here, since a write has no data to return. The reads need a full status,
    // and the VFO write asks for one of its own accord.
    Reply("\r");
    Run(1);
    EXPECT_TRUE(Done());

    dev_.last_message = 0;
    ASSERT_EQ(Op(DRV_VFO_TO_MEM, &vfo), SCAN_OK);
    Reply("?\r");
    Run(1000);
    EXPECT_TRUE(GaveUp()) << "the radio refused to store it";
}

TEST_F(Ar8200Device, AVfoWriteIsDoneOnlyWhenTheRadiosStatusShowsIt) {
    Open();
    scan_vfo_record vfo = Vfo(146000000, MOD_FM, 0, 12500);
    ASSERT_EQ(Op(DRV_VFO_WRITE, &vfo), SCAN_OK);
    EXPECT_EQ(Sent(), "RF0146000000\r\n");
    Reply("\r");
    // The acknowledgement alone does not finish the write. After about 10 ms the driver asks for
    // the status and compares it with the request.
    Run(11);
    EXPECT_EQ(Sent(), "RX\r\n");
    Reply("RF0146000000 ST012500 AU0 MD1 AT0\r");
    Run(1);
    EXPECT_TRUE(Done());

    // A silent radio: the time-out moves the change sender on, but nothing is ever done.
    dev_.last_message = 0;
    vfo = Vfo(147000000, MOD_AM, 0, 12500);
    ASSERT_EQ(Op(DRV_VFO_WRITE, &vfo), SCAN_OK);
    EXPECT_EQ(Sent(), "RF0147000000\r\n");
    Run(5100);
    EXPECT_EQ(Sent(), "\r\nMD2\r\n") << "5 s without a reply: a bare CR, and on";
    Run(20000);
    EXPECT_FALSE(Done());
    EXPECT_NE(value_of(dev_.driver_state), 0);

    // The radio answers again, but its status shows the frequency it never took: the write
    // sends what differs again before it is done.
    ASSERT_TRUE(RunUntilSent("RX\r\n", 2000)) << "the status is asked for again and again";
    // The mode now matches, but the frequency is still the old one, so just RF is sent again. The
    // reported values replace what the driver had recorded as sent during the silence.
    Reply("RF0146000000 ST012500 AU0 MD2 AT0\r");
    Run(2);
    EXPECT_FALSE(Done());
    EXPECT_EQ(Sent(), "RF0147000000\r\n");
    Reply("\r");
    Run(11);
    EXPECT_EQ(Sent(), "RX\r\n");
    Reply("RF0147000000 ST012500 AU0 MD2 AT0\r");
    Run(1);
    EXPECT_TRUE(Done());

    // A radio that keeps reporting another frequency fails the write.
    dev_.last_message = 0;
    vfo.frequency = 148000000;
    ASSERT_EQ(Op(DRV_VFO_WRITE, &vfo), SCAN_OK);
    // Three rounds of sending and reading back the wrong frequency use up the attempts. Without a
    // limit, a radio that cannot take the frequency would keep the write going for ever.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(Sent(), "RF0148000000\r\n") << round;
        Reply("\r");
        Run(11);
        EXPECT_EQ(Sent(), "RX\r\n");
        Reply("RF0147000000 ST012500 AU0 MD2 AT0\r");
        Run(2);
    }
    EXPECT_TRUE(GaveUp());

    // A port that refuses the command fails at once.
    ASSERT_EQ(Op(DRV_VFO_WRITE, &vfo), SCAN_OK);
    Sent();
    // Answers the command from the write just started, so the next one is not merely held back by
    // a missing reply when the port is taken away.
    Reply("\r");
    vfo.frequency = 149000000;
    dev_.port_slot = 0;
    dev_.last_message = 0;
    // The call itself still returns SCAN_OK. The refusal is reported through the device message,
    // so a caller that looks at the return value alone would miss it.
    ASSERT_EQ(Op(DRV_VFO_WRITE, &vfo), SCAN_OK);
    EXPECT_TRUE(GaveUp());
    // Puts the slot back so that the close in TearDown works on the port that was opened.
    dev_.port_slot = port_slot_handle(slot_);
}

TEST_F(Ar8200Device, AVfoReadAsksForTheStatusUntilItIsComplete) {
    Open();
    ASSERT_EQ(Op(DRV_VFO_READ), SCAN_OK);
    EXPECT_EQ(Sent(), "RX\r\n");
    // RF is complete but the step is cut off, so the read may not end yet. The bare CR clears the
    // radio's input line before RX is sent again.
    Reply("RF0120000000 ST02\r");
    Run(1);
    EXPECT_EQ(Sent(), "\r\n");
    EXPECT_FALSE(Done());
    Run(500);
    EXPECT_EQ(Sent(), "RX\r\n");
    Reply("RF0120000000 ST025000 AU0 MD0 AT0\r");
    Run(1);
    EXPECT_TRUE(Done());
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 120000000u);
    EXPECT_EQ(value_of(dev_.current_vfo.modulation), MOD_FM_W);
}

TEST_F(Ar8200Device, ASweepSetsTheRadioUpThenReadsEachPointUntilTheHighLimit) {
    dev_.Type = AR8600_TYPE;
    dev_.ObsReqd = 2;
    Open();
    // The set-up sends ST000050, not the sweep's own step: the driver reaches each point with an
    // RF command and adds the 12500 Hz itself. From 145000000 the next points are 145012500 and
    // 145025000, and the last equals the exclusive high limit and is not visited.
    scan_vfo_record sweep = Vfo(145000000, MOD_AM, 1, 12500);
    sweep.low_limit = 145000000;
    sweep.high_limit = 145025000; // exclusive: two points
    sweep.dwell = 1;
    ASSERT_EQ(Op(DRV_SPECTRUM, &sweep), SCAN_OK);
    for (const char* command : {"AU0", "ST000050", "RF0145000000", "MD2", "AT1", "AF0", "NL0"}) {
        EXPECT_EQ(Sent(), std::string(command) + "\r\n");
        Reply("\r");
        Run(1);
    }
    // Two readings for each point, of which the second counts. LM%120 scales to 120 x 100 / 140 =
    // 85, the sum expected at the end. The '%' mark does not turn the level into 0 here, as it
    // does in the sample hooks.
    const char* readings[] = {"LM 070\r", "LM 140\r", "LM%100\r", "LM%120\r"};
    const char* tunes[] = {"RF0145000000\r\n", "RF0145012500\r\n"};
    for (int point = 0; point < 2; ++point) {
        SCOPED_TRACE(point);
        ASSERT_TRUE(RunUntilSent(tunes[point], 10));
        Reply("\r");
        for (int reading = 0; reading < 2; ++reading) {
            ASSERT_TRUE(RunUntilSent("LM\r\n", 100));
            Reply(readings[point * 2 + reading]);
        }
        Run(1);
        EXPECT_EQ(value_of(dev_.event_being_built.sample_count), 1) << "the first reading only settles";
    }
    Run(2);
    EXPECT_TRUE(Done());
    EXPECT_EQ(value_of(dev_.event_being_built.frequency), 145012500u);
    EXPECT_EQ(value_of(dev_.event_being_built.signal_sum), 85u) << "the second reading of the point";
    EXPECT_EQ(value_of(dev_.requested_vfo.frequency), 145000000u) << "back at the low limit";
    EXPECT_EQ(value_of(dev_.last_wparam), 3u);

    // A break ends a repeating sweep at its next point.
    dev_.last_message = 0;
    sweep.lockout_counter = 1; // repeat
    ASSERT_EQ(Op(DRV_SPECTRUM, &sweep), SCAN_OK);
    // The break arrives while the set-up is still running. The seven set-up commands and the first
    // point are still played out, and the sweep then stops instead of repeating.
    ASSERT_EQ(Op(DRV_BREAK), SCAN_OK);
    for (int i = 0; i < 7; ++i) {
        Reply("\r");
        Run(1);
    }
    ASSERT_TRUE(RunUntilSent("RF0145000000\r\n", 10));
    Reply("\r");
    for (int reading = 0; reading < 2; ++reading) {
        ASSERT_TRUE(RunUntilSent("LM\r\n", 100));
        Reply("LM 100\r");
    }
    Run(3);
    EXPECT_TRUE(Done());
    // The request has to be used up by the sweep it ended, or the next one would stop at its first
    // point.
    EXPECT_EQ(value_of(dev_.stop_request), 0);
    Run(1000);
    EXPECT_EQ(Sent(), "") << "nothing after the break";
}

TEST_F(Ar8200Device, TheMonitorTunesThenPollsInTurnUntilABreak) {
    Open();
    scan_vfo_record vfo = Vfo(145500000, MOD_FM, 0, 12500);
    ASSERT_EQ(Op(DRV_MONITOR, &vfo), SCAN_OK);
    EXPECT_EQ(Sent(), "") << "nothing differs";
    std::string polls;
    for (int i = 0; i < 5; ++i) {
        // One poll goes out every 50 ms, provided that the last was answered. The four kinds take
        // turns and the fifth poll starts over with LM.
        Run(50);
        polls += Sent();
        Reply("\r");
        Run(1);
    }
    EXPECT_EQ(polls, "LM\r\nRX\r\nAF\r\nNL\r\nLM\r\n");
    ASSERT_EQ(Op(DRV_BREAK), SCAN_OK);
    Run(50);
    EXPECT_TRUE(Done());
    EXPECT_EQ(value_of(dev_.stop_request), 0) << "a later sweep must not end at once";
}

TEST_F(Ar8200Device, RawCommandsGoOutAsTheyStandUntilAnswered) {
    Open();
    EXPECT_EQ(Op(DRV_RAW_COMMAND, const_cast<char*>("")), SCAN_E_BAD_ARGUMENT);
    EXPECT_EQ(Op(DRV_RAW_COMMAND, nullptr), SCAN_E_BAD_ARGUMENT);
    // 512 characters are refused and 511 (510 letters and the CR) are accepted, so the longest
    // text with its terminator takes 512 bytes.
    const std::string too_long(512, 'A');
    EXPECT_EQ(Op(DRV_RAW_COMMAND, const_cast<char*>(too_long.c_str())), SCAN_E_BAD_ARGUMENT);
    EXPECT_EQ(value_of(dev_.driver_state), 0) << "refused texts change nothing";
    const std::string fits = std::string(510, 'B') + "\r";
    EXPECT_EQ(Op(DRV_RAW_COMMAND, const_cast<char*>(fits.c_str())), SCAN_OK);
    // Ends the accepted command. It would otherwise keep repeating its text into what the next
    // command is expected to send.
    Op(DRV_STOP);

    char command[] = "MA012\r";
    ASSERT_EQ(Op(DRV_RAW_COMMAND, command), SCAN_OK);
    Run(2);
    EXPECT_EQ(Sent(), "MA012\r") << "no LF added";
    Run(500);
    EXPECT_EQ(Sent(), "\r\n") << "no reply: a bare CR";
    Run(500);
    EXPECT_EQ(Sent(), "MA012\r") << "and the text again";
    // A raw command ends on the radio's answer, and that answer passes through the normal parser
    // as well, so the frequency in it reaches the record.
    Reply("MXA12 RF0145500000\r");
    Run(1);
    EXPECT_TRUE(Done());
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 145500000u);
    // The caller reads what went out and what came back in its copy of the record.
    const char* bytes = reinterpret_cast<const char*>(&dev_);
    EXPECT_STREQ(bytes + DEVICE_FIELD_COMMAND_TEXT, "MA012\r");
    EXPECT_STREQ(bytes + DEVICE_FIELD_REPLY_TEXT, "MXA12 RF0145500000");
}

} // namespace
