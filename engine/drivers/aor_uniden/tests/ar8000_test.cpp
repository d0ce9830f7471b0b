/*
 * Checks the ar8000 driver in two layers. The command tests call its formatting, mode and range
 * functions directly, while the device tests run the whole driver with the test playing the radio:
 * Op starts something, Run lets time pass, Sent empties the transmit side and Reply delivers
 * bytes. Tests of commands and scanning begin with Open, which has to answer the probe and the VFO
 * read before the driver is idle. A finished command shows as WM_SCAN_DEVICE_DONE in
 * dev_.last_message; the scan hooks report through return values and counters instead.
 */
#include "drivers/aor_uniden/aor_common.h"
#include "drivers/aor_uniden/ar8000.h"

#include "core/port_layer.h"
#include "core/port_slot.h"
#include "core/timer_queue.h"
#include "testing/driver_ring_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// ---- Commands ------------------------------------------------------------------------------

TEST(Ar8000Commands, TheFrequencyCommandRoundsAndChecksItsStep) {
    // Frequencies are rounded to 100 Hz with halves going up: 145512349 ends in 300 and 145512350
    // in 400. Steps are rounded to 50 Hz, so 12520 is sent as 12500 and 12530 as 12550, while the
    // record keeps its own value. Those two rows use exactly 10000 times their step, because a
    // frequency off its step would lose it.
    struct Case {
        scan_vfo_record vfo;
        BYTE step_flag;
        std::string text;
        DWORD step_after;
    } cases[] = {
        // off its step: the step goes to 0 and is sent as 100 Hz
        {Vfo(145512349, MOD_FM, 0, 12500), 0, "RF0145512300 ST000100 MD1 AT0\r", 0},
        {Vfo(145512350, MOD_AM, 1), 0, "RF0145512400 ST000100 MD2 AT1\r", 0},
        {Vfo(145500000, MOD_USB, 0, 12500), 255, "RF0145500000 ST012500+ MD3 AT0\r", 12500},
        {Vfo(125200000, MOD_LSB, 0, 12520), 0, "RF0125200000 ST012500 MD4 AT0\r", 12520},
        {Vfo(125300000, MOD_CW_N, 0, 12530), 0, "RF0125300000 ST012550 MD5 AT0\r", 12530},
        {Vfo(1899999950, MOD_FM_W), 0, "RF1900000000 ST000100 MD0 AT0\r", 0},
    };
    for (const Case& c : cases) {
        scan_vfo_record vfo = c.vfo;
        // The record's agc field carries the step flag here: 255 puts the plus sign behind the
        // step.
        vfo.agc = c.step_flag;
        char out[48] = {};
        EXPECT_EQ(std::string(out, ar8000_format_frequency(&vfo, out, sizeof out)), c.text);
        EXPECT_EQ(value_of(vfo.step), c.step_after);
    }
    // The full line is 30 characters long. With room for 20 the length returned is 0, so the
    // caller does not get a shortened command.
    char small[20];
    scan_vfo_record vfo = Vfo(145500000);
    EXPECT_EQ(ar8000_format_frequency(&vfo, small, sizeof small), 0u) << "too small: nothing to send";
}

TEST(Ar8000Commands, ModeDigitsFollowTheirTables) {
    struct Case {
        BYTE modulation;
        char digit;
    } sent[] = {
        {MOD_FM, '1'},     {MOD_AM, '2'},     {MOD_FM_W, '0'}, {MOD_USB, '3'},
        {MOD_LSB, '4'},    {MOD_CW, '5'},     {MOD_RTTY, '3'}, {MOD_FAX, '3'},
        {MOD_ECSS_U, '3'}, {MOD_ECSS_L, '4'}, {MOD_SSB, '3'},  {MOD_FM_N, '1'},
        {MOD_AM_N, '2'},   {MOD_AM_SYN, '2'}, {MOD_AM_W, '2'}, {MOD_CW_N, '5'},
    };
    for (const Case& c : sent)
        EXPECT_EQ(ar8000_mode_digit(c.modulation), c.digit) << int(c.modulation);
    // Several modulations share a digit, so reading back does not undo sending: FAX and RTTY go
    // out as 3 and come back as USB. A digit without a mode gives -1, which must not be stored as
    // a modulation.
    const int received[] = {MOD_FM_W, MOD_FM, MOD_AM, MOD_USB, MOD_LSB, MOD_CW};
    for (int d = 0; d < 6; ++d)
        EXPECT_EQ(ar8000_reply_modulation(char('0' + d)), received[d]);
    EXPECT_EQ(ar8000_reply_modulation('6'), -1);
}

TEST(Ar8000Commands, TuneMemoryReadAndMemoryWrite) {
    char out[64] = {};
    // The tune line is built against this record, so mode and attenuator are left out when they
    // are equal to it. The frequency is rounded as in the full command, but the step sent is 50 Hz
    // in both cases.
    const scan_vfo_record current = Vfo(100000000, MOD_FM, 0);
    EXPECT_EQ(std::string(out, ar8000_format_tune(Vfo(145512350, MOD_FM, 0), current, out, sizeof out)),
              "RF0145512400 ST000050\r")
        << "mode and attenuator only where they change";
    EXPECT_EQ(std::string(out, ar8000_format_tune(Vfo(145512349, MOD_AM, 1), current, out, sizeof out)),
              "RF0145512300 ST000050 MD2 AT1\r");
    EXPECT_EQ(std::string(out, ar8000_format_memory_read(5, out, sizeof out)), "005");
    EXPECT_EQ(std::string(out, ar8000_format_memory_read(987, out, sizeof out)), "987");
    // Only the last two digits of the channel go into a memory write, so 205 becomes 05M. A memory
    // read uses all three digits and has no carriage return behind them.
    scan_vfo_record vfo = Vfo(145500000, MOD_FM, 0, 12500, 205);
    EXPECT_EQ(std::string(out, ar8000_format_memory_write(&vfo, out, sizeof out)),
              "05M RF0145500000 ST012500 MD1 AT0\r");
}

TEST(Ar8000Commands, CheckFrequencyKeepsTheModelRange) {
    struct Case {
        DWORD in;
        WORD answer;
        DWORD out;
    } cases[] = {
        {100000, 0, 100000},
        {99999, 1, 400000000},
        {1899999999, 0, 1899999999},
        {1900000000, 1, 400000000},
    };
    for (const Case& c : cases) {
        scan_vfo_record vfo = Vfo(c.in);
        EXPECT_EQ(ar8000_check_frequency(nullptr, nullptr, &vfo), c.answer) << c.in;
        EXPECT_EQ(value_of(vfo.frequency), c.out);
    }
}

// ---- A device on a port slot whose rings the test plays ------------------------------------

class Ar8000Device : public DriverRingTest {
protected:
    Ar8000Device() : DriverRingTest(AR8000_TYPE, ar8000_driver_proc) {}

    // Opens the device and answers its open sequence.
    void Open() {
        // The MD probe comes first, after about 200 ms, and its reply lets the driver go on to VA,
        // which reads the VFO into the record. The done message is cleared at the end so that a
        // test sees only the message of its own command.
        ASSERT_EQ(Op(DRV_OPEN), SCAN_OK);
        Run(210);
        ASSERT_EQ(Sent(), "MD\r");
        Reply("MD1\r");
        Run(11);
        ASSERT_EQ(Sent(), "VA\r");
        Reply("VA0145500000 ST012500  MD1 AT0\r");
        Run(1);
        ASSERT_EQ(value_of(dev_.driver_state), 0);
        ASSERT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
        dev_.last_message = 0;
    }

    DWORD Area32(std::size_t at) const { return aor_area_dword(&dev_, at); }
};

// ---- Open ----------------------------------------------------------------------------------

TEST_F(Ar8000Device, OpenFillsZeroSettingsProbesAndReadsTheVfo) {
    dev_.Baud = 4800; // kept
    dev_.PassThru = 0;
    dev_.driver_area[50] = 7; // the working area is cleared
    Open();
    EXPECT_EQ(value_of(dev_.Baud), 4800);
    EXPECT_EQ(value_of(dev_.Dbits), 3);
    EXPECT_EQ(value_of(dev_.Sbits), 1);
    EXPECT_EQ(value_of(dev_.MinLockup), 40);
    EXPECT_EQ(value_of(dev_.MaxLockup), 60);
    EXPECT_EQ(value_of(dev_.CmdDelay), 5);
    EXPECT_EQ(value_of(dev_.MinDwell), 50);
    EXPECT_EQ(value_of(dev_.FalseAlarm), 100);
    EXPECT_EQ(value_of(dev_.Slew), 10000000u);
    EXPECT_EQ(value_of(dev_.ObsReqd), 2);
    EXPECT_EQ(value_of(dev_.driver_bytes[0]), '\r');
    EXPECT_EQ(value_of(dev_.driver_bytes[1]), '\r');
    EXPECT_EQ(value_of(dev_.driver_area[50]), 0);
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 145500000u);
    EXPECT_EQ(value_of(dev_.driver_area[AR8000_AREA_VFO_LETTER]), 'A');

    std::memset(&dev_, 0, sizeof dev_);
    dev_.PassThru = 1;
    EXPECT_EQ(Op(DRV_OPEN), SCAN_E_NO_PORT);
    EXPECT_EQ(value_of(dev_.ObsReqd), 2) << "the defaults come first";
    EXPECT_EQ(value_of(dev_.Option1), 1) << "through a host the squelch comes from the replies";
}

TEST_F(Ar8000Device, ARadioThatNeedsAnLfAfterTheCrGetsOneFromThenOn) {
    ASSERT_EQ(Op(DRV_OPEN), SCAN_OK);
    Run(210);
    // One late answer is not enough to change the line ending: three probes in a row go out with a
    // plain CR, each answered only after the LF. Then the flag is set, and the next command, VA,
    // carries CR and LF from the start.
    for (int pass = 0; pass < 3; ++pass) {
        ASSERT_EQ(Sent(), "MD\r") << pass;
        Run(100);
        ASSERT_EQ(Sent(), "\n");
        Reply("MD1\r"); // only after the LF
        Run(1);
        if (pass < 2) Run(100);
    }
    EXPECT_EQ(value_of(dev_.driver_area[AR8000_AREA_LF_AFTER_CR]), 255);
    Run(10);
    EXPECT_EQ(Sent(), "VA\r\n");
}

TEST_F(Ar8000Device, ASilentRadioKeepsTheOpenCyclingUntilAStop) {
    ASSERT_EQ(Op(DRV_OPEN), SCAN_OK);
    // Without an answer the driver keeps probing and reports neither success nor failure. DRV_STOP
    // ends this, and two quiet seconds afterwards show that no step is left waiting on a timer.
    Run(3000);
    EXPECT_NE(Sent(), "");
    EXPECT_EQ(value_of(dev_.last_message), 0u);
    Op(DRV_STOP);
    Run(2000);
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(value_of(dev_.driver_state), 0);
}

// ---- Replies -------------------------------------------------------------------------------

TEST_F(Ar8000Device, ReplyLinesAreParsedIntoTheRecord) {
    Open();
    dev_.link_control_1 = 0;
    // The top bit of a level reply means a closed squelch, and the other seven bits times four are
    // the signal: 3F is open with 63 * 4 = 252, and 80 is closed with 0.
    Reply("LM3F\r");
    EXPECT_EQ(value_of(dev_.squelch_open), 255);
    EXPECT_EQ(value_of(dev_.signal), 252);
    EXPECT_EQ(value_of(dev_.link_control_1), 0x240u);
    Reply("LM80\r");
    EXPECT_EQ(value_of(dev_.squelch_open), 0);
    EXPECT_EQ(value_of(dev_.signal), 0);

    dev_.link_control_1 = 0;
    Reply("---\r");
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 0u);
    EXPECT_EQ(value_of(dev_.link_control_1) & AR8000_REPLY_COMPLETE, DWORD(AR8000_REPLY_COMPLETE));

    // The letter is the bank counted from A, so C is stored as 2, and the digits are the channel
    // within that bank.
    Reply("MXC05 TMabcdefg\r");
    EXPECT_EQ(value_of(dev_.driver_area[AR8000_AREA_BANK]), 2);
    EXPECT_EQ(value_of(dev_.current_vfo.channel_number), 5);
    EXPECT_STREQ(reinterpret_cast<const char*>(&dev_.driver_area[AR8000_AREA_MEMORY_TEXT]), "abcdefg");

    Reply("VB0007050000 ST005000+ AU1 MD4 SL0000100000 SU1000000000\r");
    EXPECT_EQ(value_of(dev_.driver_area[AR8000_AREA_VFO_LETTER]), 'B');
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 7050000u);
    EXPECT_EQ(value_of(dev_.current_vfo.step), 5000u);
    EXPECT_EQ(value_of(dev_.current_vfo.agc), 255) << "step flag";
    EXPECT_EQ(value_of(dev_.current_vfo.antenna), 255) << "auto-mode flag";
    EXPECT_EQ(value_of(dev_.current_vfo.modulation), MOD_LSB);
    EXPECT_EQ(Area32(AR8000_AREA_SEARCH_LOWER), 100000u);
    EXPECT_EQ(Area32(AR8000_AREA_SEARCH_UPPER), 1000000000u);

    // Each position stands for one bit and a dash leaves it clear. A, B and D set bits 0, 1 and 3,
    // which makes 0xB; the lower case letters continue at bit 10, so a is bit 10 and j is bit 19.
    Reply("BMAB-D------a--------j\r");
    EXPECT_EQ(Area32(AR8000_AREA_BANK_MASK), 0xBu | (1u << 10) | (1u << 19));

    // These replies share one result byte, so it has to be read before the next line overwrites
    // it. SD4.5 is stored in tenths as 45, and XM stores F as 0 and the digit 3 as 4.
    struct Setting {
        const char* line;
        BYTE value;
    } settings[] = {{"BQ1\r", 255},  {"MC7\r", 7}, {"PA42\r", 42},
                    {"SD4.5\r", 45}, {"XMF\r", 0}, {"XM3\r", 4}};
    for (const Setting& s : settings) {
        Reply(s.line);
        EXPECT_EQ(value_of(dev_.driver_area[AR8000_AREA_SETTING_VALUE]), s.value) << s.line;
    }

    // An unknown token stops the parse; what came before it stays, the line is not complete.
    dev_.link_control_1 = 0;
    Reply("RF0145000000 QQ1 MD2\r");
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 145000000u);
    EXPECT_EQ(value_of(dev_.current_vfo.modulation), MOD_LSB) << "unchanged by the MD after it";
    EXPECT_EQ(value_of(dev_.link_control_1), 0x201u);
    EXPECT_NE(Area32(AR8000_AREA_LAST_REPLY_TICK), 0u);

    // A line error discards the line being assembled.
    dev_.link_control_1 = 0;
    Reply("RF01");
    Reply("4", 0x400);
    // Had the broken bytes been kept, this would complete the line RF014LM05. The result 0x240,
    // without the 0x1 that an RF token sets, shows that LM05 was read by itself.
    Reply("LM05\r");
    EXPECT_EQ(value_of(dev_.link_control_1), 0x240u);
}

// ---- Commands ------------------------------------------------------------------------------

TEST_F(Ar8000Device, AMemoryReadWithNoReplyNeverReportsAnEmptyChannel) {
    Open();
    scan_vfo_record request = Vfo(0, MOD_FM, 0, 0, 7);
    ASSERT_EQ(Op(DRV_MEM_READ, &request), SCAN_OK);
    EXPECT_EQ(Sent(), "007");
    // The driver stays in its command during the silence and does not give up. What it sent
    // meanwhile is thrown away below, and the late reply still completes the read.
    Run(2000);
    EXPECT_EQ(value_of(dev_.last_message), 0u) << "silence is not an answer";
    EXPECT_NE(value_of(dev_.driver_state), 0);
    Sent();
    Reply("MXA07 RF0144000000 ST012500  MD2 AT1 TMtower  \r");
    Run(1);
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 144000000u);
    EXPECT_EQ(value_of(dev_.current_vfo.modulation), MOD_AM);
    EXPECT_EQ(value_of(dev_.current_vfo.attenuation), 1);

    dev_.last_message = 0;
    ASSERT_EQ(Op(DRV_MEM_READ, &request), SCAN_OK);
    Reply("---\r");
    Run(1);
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE)) << "an empty memory is an answer";
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 0u);
}

TEST_F(Ar8000Device, AVfoWriteSendsTheCommandAndIsDoneOnlyWhenThePortTookIt) {
    Open();
    scan_vfo_record vfo = Vfo(145500000, MOD_AM, 1, 12500);
    ASSERT_EQ(Op(DRV_VFO_WRITE, &vfo), SCAN_OK);
    Run(10);
    EXPECT_EQ(Sent(), "RF0145500000 ST012500 MD2 AT1\r");
    Run(500);
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));

    dev_.last_message = 0;
    ASSERT_EQ(Op(DRV_VFO_WRITE, &vfo), SCAN_OK);
    dev_.port_slot = 0; // the port went away
    Run(2000);
    EXPECT_TRUE(GaveUp());
    dev_.port_slot = port_slot_handle(slot_);
}

// The radio never answers a frequency command, so the port is all a VFO write can go by: a
// port that is gone before the command or while it goes out fails the write.
TEST_F(Ar8000Device, AVfoWriteOnALostPortFails) {
    struct Case {
        const char* when;
        DWORD run_before_loss;
    } cases[] = {{"before the command", 0}, {"after the command was queued", 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        Open();
        scan_vfo_record vfo = Vfo(145500000, MOD_AM, 1, 12500);
        ASSERT_EQ(Op(DRV_VFO_WRITE, &vfo), SCAN_OK);
        Run(c.run_before_loss);
        // With 0 ms the flag is set before any time has passed for the command to go out; with 10
        // ms the command is already queued, as the test above shows. Both have to end in a
        // failure.
        dev_.Flags |= DEVICE_FLAG_CONNECTION_LOST;
        Run(2000);
        EXPECT_TRUE(GaveUp());
        dev_.last_message = 0;
        // The next round opens the same device again, and Open expects exactly the MD probe. The
        // old message, the lost flag and any leftover bytes therefore have to go first.
        Op(DRV_CLOSE);
        dev_.Flags = 0;
        Sent();
    }
}

TEST_F(Ar8000Device, AMemoryWriteAndAVfoReadEndOnTheirReplies) {
    Open();
    scan_vfo_record vfo = Vfo(145500000, MOD_FM, 0, 12500, 312);
    ASSERT_EQ(Op(DRV_MEM_WRITE, &vfo), SCAN_OK);
    EXPECT_EQ(Sent(), "12M RF0145500000 ST012500 MD1 AT0\r");
    Run(500);
    // A retry has two stages 500 ms apart: a bare CR, then the whole command again. For a memory
    // write an empty line is answer enough, while the VFO read below is answered with a full RF
    // line.
    EXPECT_EQ(Sent(), "\r") << "no reply: a re-prompt";
    EXPECT_EQ(value_of(dev_.last_message), 0u);
    Run(500);
    EXPECT_EQ(Sent(), "12M RF0145500000 ST012500 MD1 AT0\r");
    Reply("\r");
    Run(1);
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));

    dev_.last_message = 0;
    ASSERT_EQ(Op(DRV_VFO_READ), SCAN_OK);
    EXPECT_EQ(Sent(), "RF\r");
    Reply("RF0120000000 ST025000  MD0 AT0\r");
    Run(1);
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 120000000u);
    EXPECT_EQ(value_of(dev_.current_vfo.modulation), MOD_FM_W);
}

TEST_F(Ar8000Device, ARawCommandTooLongIsRefusedAndAShortOneIsSentUntilAnswered) {
    Open();
    // The limit lies between these two texts: 512 characters are refused and leave the driver
    // idle, while 511, the CR included, are accepted. The accepted one is stopped before any time
    // runs, so none of it turns up in the next Sent.
    const std::string too_long(512, 'A');
    EXPECT_EQ(Op(DRV_RAW_COMMAND, const_cast<char*>(too_long.c_str())), SCAN_E_BAD_ARGUMENT);
    EXPECT_EQ(value_of(dev_.driver_state), 0);
    const std::string fits = std::string(510, 'B') + "\r";
    EXPECT_EQ(Op(DRV_RAW_COMMAND, const_cast<char*>(fits.c_str())), SCAN_OK);
    Op(DRV_STOP);

    char command[] = "MD\r";
    ASSERT_EQ(Op(DRV_RAW_COMMAND, command), SCAN_OK);
    Run(2 + 3);
    EXPECT_EQ(Sent(), "MD\r");
    Reply("MD3\r");
    Run(1);
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));

    // XOFF holds the command back until XON.
    dev_.last_message = 0;
    Reply("\x13");
    ASSERT_EQ(Op(DRV_RAW_COMMAND, command), SCAN_OK);
    Reply("\x13"); // the op cleared the flag; the radio says it again
    Run(300);
    EXPECT_EQ(Sent(), "");
    Reply("\x11");
    Run(500);
    EXPECT_EQ(Sent(), "MD\r");
}

// A step that runs late does not stretch the gaps of the characters after it.
TEST_F(Ar8000Device, ARawCommandKeepsItsCharacterCadenceWhenAStepRunsLate) {
    Open();
    ExpectRawCommandKeepsItsCadenceWhenAStepRunsLate("\r");
}

// The re-prompt of an unanswered raw command clears the receive line, which lies beside the
// command's text: the text stays, and every retry sends the whole command again.
TEST_F(Ar8000Device, AnUnansweredRawCommandIsSentWholeOnEveryRetry) {
    Open();
    char command[] = "RF0145500000\r";
    ASSERT_EQ(Op(DRV_RAW_COMMAND, command), SCAN_OK);
    ASSERT_TRUE(RunUntilSent("RF0145500000\r", 100));
    for (int retry = 0; retry < 2; ++retry) {
        SCOPED_TRACE(retry);
        // Two rounds are needed to show that the text also survives a second clearing of the
        // receive line.
        Run(500);
        EXPECT_EQ(Sent(), "\r") << "the re-prompt";
        ASSERT_TRUE(RunUntilSent("RF0145500000\r", 1000)) << "the retry sends the text again";
    }
    Reply("\r");
    Run(1);
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
}

// A client reads the reply to its raw command in the device record's reply text.
TEST_F(Ar8000Device, TheLastReplyLineStaysInTheRecordAfterItsLineFeed) {
    Open();
    char command[] = "BS\r";
    ASSERT_EQ(Op(DRV_RAW_COMMAND, command), SCAN_OK);
    ASSERT_TRUE(RunUntilSent("BS\r", 100));
    // The LF arrives after the CR has already ended the line. It must not count as the start of a
    // new, empty line, which would wipe the text the client is about to read.
    Reply("BSA-C-----------------\r\n");
    Run(1);
    EXPECT_STREQ(reinterpret_cast<const char*>(dev_.line_buffers), "BSA-C-----------------");
    EXPECT_EQ(value_of(dev_.driver_state), 0);
}

TEST_F(Ar8000Device, ControlDrivesDtrOnlyWhenOptionOneAsksForIt) {
    // The slot is made to look like an open local port with a handle of -1, and the test reads the
    // DTR state kept in it. Option1 works as a set of bits: 1 alone leaves DTR as it is, while 3,
    // which adds the bit of value 2, lets the control code drive it.
    slot_->in_use = 0xFF;
    slot_->connection_kind = CONNECT_LOCAL;
    slot_->handle = -1;
    slot_->dtr_state = 0;
    dev_.Option1 = 1;
    EXPECT_EQ(Op(DRV_CONTROL, reinterpret_cast<void*>(std::uintptr_t(CTRL_OUT2_ON))), SCAN_OK);
    EXPECT_EQ(value_of(slot_->dtr_state), 0);
    dev_.Option1 = 3;
    Op(DRV_CONTROL, reinterpret_cast<void*>(std::uintptr_t(CTRL_OUT2_ON)));
    EXPECT_EQ(value_of(slot_->dtr_state), 0xFF);
    Op(DRV_CONTROL, reinterpret_cast<void*>(std::uintptr_t(CTRL_OUT2_OFF)));
    EXPECT_EQ(value_of(slot_->dtr_state), 0);
    slot_->in_use = 0;
}

TEST_F(Ar8000Device, ScanHooksTuneThenFoldLevelReplies) {
    Open();
    scan_engine engine;
    std::memset(&engine, 0, sizeof engine);
    engine.mode = SCAN_MODE_DWELL;
    dev_.Option1 = 1;
    scan_vfo_record block = Vfo(155500000, MOD_AM, 0);
    // MD2 is sent because the mode changes from the FM that Open read, while the attenuation stays
    // 0 and is left out. The record takes the new frequency at once, without waiting for the
    // radio's answer.
    EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT, &block, &engine), 0);
    EXPECT_EQ(Sent(), "RF0155500000 ST000050 MD2\r");
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 155500000u);
    EXPECT_EQ(value_of(block.lockup), 1) << "10 MHz of jump at the default slew";

    Reply("LM8A\r"); // squelch closed
    // The dwell hook answers 1 while it has no open squelch and 0 once it has one. 8A has the top
    // bit set and is closed; 10 is open with 16 * 4 = 64, the value the hit hook returns below.
    EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_DWELL, nullptr, &engine), 1);
    EXPECT_EQ(Sent(), "LM\r") << "a level request at every dwell call";
    Reply("LM10\r"); // open, signal 64
    EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_DWELL, nullptr, &engine), 0)
        << "an open squelch is enough with the radio's replies";
    EXPECT_EQ(value_of(dev_.squelch_sample_counter), 2) << "set to ObsReqd";
    EXPECT_EQ(value_of(engine.signal_obs), 2u);
    EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_HIT, nullptr, &engine), 64);

    // The tune hook waits while a command runs.
    dev_.driver_state = AR8000_STATE_VFO_READ_CHECK;
    EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT, &block, &engine), 0xFFFF);
    dev_.driver_state = 0;
}

// On a slow line the tune goes out behind a level request still unanswered: that reply is the
// channel before's, and the new channel's readings start with the replies after the tune's.
TEST_F(Ar8000Device, ALevelReplyToAPollBeforeTheTuneIsNotTheNewChannels) {
    Open();
    scan_engine engine;
    std::memset(&engine, 0, sizeof engine);
    engine.mode = SCAN_MODE_DWELL;
    dev_.Option1 = 1;
    scan_vfo_record quiet = Vfo(155500000, MOD_AM, 0);
    EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT, &quiet, &engine), 0);
    Sent();
    Reply("\r"); // the tune's
    EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_DWELL, nullptr, &engine), 1);
    EXPECT_EQ(Sent(), "LM\r");

    // Replies come in the order of the commands. The LM of the quiet channel is still unanswered
    // here, so the next level line belongs to that channel although the new tune goes out first.
    scan_vfo_record busy = Vfo(155525000, MOD_AM, 0);
    dev_.sample_counter = 0; // as the engine starts each channel
    EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT, &busy, &engine), 0);
    Sent();
    // Taken at face value, this open squelch with a signal of 64 would stop the scan on the wrong
    // channel. The hook has to return 1, leave both counters at 0 and send a new request.
    Reply("LM10\r"); // the old request's: an open squelch on the channel before
    EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_DWELL, nullptr, &engine), 1);
    EXPECT_EQ(value_of(dev_.sample_counter), 0) << "not a reading of the new channel";
    EXPECT_EQ(value_of(dev_.squelch_sample_counter), 0);
    EXPECT_EQ(Sent(), "LM\r") << "asked again: this one is answered after the tune";
    // The empty line answers the tune, so the level line behind it counts for the new channel. It
    // is a closed reading, which is why sample_counter rises and squelch_sample_counter does not.
    Reply("\r"); // the tune's
    Reply("LM8A\r");
    EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_DWELL, nullptr, &engine), 1);
    EXPECT_EQ(value_of(dev_.sample_counter), 1) << "the new channel's own reading";
    EXPECT_EQ(value_of(dev_.squelch_sample_counter), 0);
}

// A level reply late on a loaded machine: the scan re-prompts with a bare CR, which the radio
// answers with an empty line, and flushes until the line is quiet. Re-prompts meanwhile would
// keep it busy for ever; instead the scan asks for the level again once the flush is over.
TEST_F(Ar8000Device, AScanAsksForTheLevelAgainOnceTheFlushAfterALateReplyIsOver) {
    Open();
    scan_engine engine;
    std::memset(&engine, 0, sizeof engine);
    engine.mode = SCAN_MODE_DWELL;
    dev_.Option1 = 1;
    scan_vfo_record channel = Vfo(155500000, MOD_AM, 0);
    EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT, &channel, &engine), 0);
    Sent();
    Reply("\r"); // the tune's
    EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_DWELL, nullptr, &engine), 1);
    EXPECT_EQ(Sent(), "LM\r");

    // The reply does not come; the engine calls the dwell hook every 20 ms and the radio
    // answers every bare CR with an empty line at once.
    std::string asked;
    // 100 calls at 20 ms give the driver two seconds to ask again. The text is collected over all
    // calls so that the order of re-prompt and level request can be checked afterwards.
    for (int call = 0; call < 100 && asked.find("LM\r") == std::string::npos; ++call) {
        Run(20);
        Op(DRV_SCAN_MODE_BASE + SCAN_MODE_DWELL, nullptr, &engine);
        const std::string sent = Sent();
        asked += sent;
        for (char c : sent)
            if (c == '\r') Reply("\r\n");
    }
    EXPECT_EQ(asked.substr(0, 1), "\r") << "a re-prompt first";
    EXPECT_NE(asked.find("LM\r"), std::string::npos)
        << "the level is asked for again; only re-prompts went: " << asked.size();
}

} // namespace
