/*
 * Plays the radio's side of the serial line against the driver and checks what it sends, what it
 * keeps in the device record and which message it ends with. A typical test opens the device,
 * starts an operation through `Op`, lets simulated time pass with `Run` or `RunUntilIdle`, and
 * compares. Replies come from `radio_`, which answers commands as they go out, or by hand through
 * `Reply` while `radio_` is null. `Sent` takes away the text it returns, and `commands_` collects
 * whole commands, so tests empty them before the part they judge.
 */
#include "drivers/aor_uniden/tests/sr2200_fixture.h"

#include <algorithm>
#include <cstdint>

namespace {

// The model's type and entry procedure are template arguments, so the shared fixture code runs on
// this driver without knowing it.
class Sr2200Device : public CommandSetDevice<SR2200_TYPE, sr2200_driver_proc> {};

// The range is half open: 5000 passes and 3300000000 does not. A refusal answers 1 and also writes
// 400 MHz into the record, so a caller that ignores the answer still holds a tunable frequency.
// The upper values fit an unsigned 32-bit word but not a signed one, hence the `u` suffixes.
TEST(Sr2200Frequency, TheCheckKeepsFiveKilohertzUpTo3300Megahertz) {
    struct Case {
        DWORD in;
        WORD answer;
        DWORD out;
    } cases[] = {
        {4999, 1, 400000000},
        {5000, 0, 5000},
        {3299999999u, 0, 3299999999u},
        {3300000000u, 1, 400000000},
    };
    for (const Case& c : cases) {
        scan_vfo_record vfo = Vfo(c.in);
        EXPECT_EQ(sr2200_check_frequency(nullptr, nullptr, &vfo, SR2200_TYPE), c.answer) << c.in;
        EXPECT_EQ(value_of(vfo.frequency), c.out);
    }
}

// The sum is MinLockup, the distance divided by Slew in whole milliseconds, and the round trip.
// 114 MHz at 57 MHz per millisecond adds 2, giving 27; a distance of 1000 Hz divides to 0, giving
// 25.
TEST(Sr2200Frequency, SettleTimeIsLockupSlewAndRoundTrip) {
    device dev;
    std::memset(&dev, 0, sizeof dev);
    dev.MinLockup = 18;
    dev.MaxLockup = 50;
    dev.round_trip = 7;
    dev.Slew = 57000000;
    EXPECT_EQ(sr2200_settle_time(&dev, 114000000), 18u + 2u + 7u);
    EXPECT_EQ(sr2200_settle_time(&dev, 1000), 18u + 0u + 7u);
    // A zero Slew must not reach the division. MaxLockup takes the place of the quotient, so the
    // result is 18 + 50 + 7 = 75 whatever the distance.
    dev.Slew = 0;
    EXPECT_EQ(sr2200_settle_time(&dev, 114000000), 18u + 50u + 7u) << "no slew rate: the longest lockup";
}

// ---- Replies -------------------------------------------------------------------------------

TEST_F(Sr2200Device, ReplyTokensFillTheRecord) {
    // `bits` is the whole of link_control_1 after one line. 0x200 is in every row, and 0x80000000
    // marks the rows whose line was broken off. The rest tell which tokens were taken: RF with AM
    // and AT gives 0x219, RF with AT alone 0x211, so AM accounts for 0x8. The LB rows fit twice
    // the distance above -130, cut to a byte: -120 gives 20, and 000 gives 260, of which 4
    // remains.
    struct Case {
        const char* line;
        DWORD bits;
        std::function<void(const device&)> check;
    } cases[] = {
        {"LB-120", 0x800200, [](const device& d) { EXPECT_EQ(value_of(d.signal), 20); }},
        {"LB000", 0x800200, [](const device& d) { EXPECT_EQ(value_of(d.signal), 4); }},
        {"LB -130", 0x800200, [](const device& d) { EXPECT_EQ(value_of(d.signal), 0); }},
        {"AM1 AT2", 0x200,
         [](const device& d) {
             // AM and AT count only after a frequency in the same line. Here neither their fields
             // nor their bits change, yet the line is not treated as an error.
             EXPECT_EQ(value_of(d.current_vfo.antenna), 0) << "no frequency before them";
             EXPECT_EQ(value_of(d.current_vfo.attenuation), 0);
         }},
        {"RF0145000000 AM1 AT2", 0x219,
         [](const device& d) {
             EXPECT_EQ(value_of(d.current_vfo.frequency), 145000000u);
             // Both digits are stored one higher, AM1 as 2 and AT2 as 3. That leaves 0 for AT3,
             // which is what a record with attenuation 0 sends in the memory write lines further
             // down.
             EXPECT_EQ(value_of(d.current_vfo.antenna), 2);
             EXPECT_EQ(value_of(d.current_vfo.attenuation), 3);
         }},
        {"RF 0145000000 AT30", 0x211,
         [](const device& d) { EXPECT_EQ(value_of(d.current_vfo.attenuation), 0); }},
        {"AG299 MG299", 0xC0200,
         [](const device& d) {
             // The range check comes before the cut to a byte: 299 passes and is stored as 299 -
             // 256 = 43, while 300 in the last row is refused and stores nothing.
             EXPECT_EQ(value_of(d.current_vfo.volume), 43) << "299 keeps its low byte";
             EXPECT_EQ(value_of(d.driver_area[SR2200_AREA_DEVICE_VOLUME]), 43);
             EXPECT_EQ(value_of(d.current_vfo.model_byte_93), 43);
         }},
        {"DB299", 0x10200, [](const device& d) { EXPECT_EQ(value_of(d.current_vfo.squelch_level), 43); }},
        {"RQ 120", 0x10200, [](const device& d) { EXPECT_EQ(value_of(d.current_vfo.squelch_level), 120); }},
        {"LSQ1", 0x240,
         [](const device& d) {
             // The digit gives the squelch state and the letter in front of SQ gives its kind: L
             // sets the level squelch flag, N leaves it off.
             EXPECT_EQ(value_of(d.squelch_open), 255);
             EXPECT_EQ(value_of(d.current_vfo.squelch_kind), SR2200_FLAG_LEVEL_SQUELCH);
         }},
        {"NSQ0", 0x240,
         [](const device& d) {
             EXPECT_EQ(value_of(d.squelch_open), 0);
             EXPECT_EQ(value_of(d.current_vfo.squelch_kind), 0);
         }},
        {"MD3 ST012500", 0x206,
         [](const device& d) {
             // The mode digits are not one to one with the modulations. MD5 in the next row reads
             // as MOD_FM, while a tune to MOD_FM sends MD0.
             EXPECT_EQ(value_of(d.current_vfo.modulation), MOD_FM_N);
             EXPECT_EQ(value_of(d.current_vfo.step), 12500u);
         }},
        {"MD5", 0x202, [](const device& d) { EXPECT_EQ(value_of(d.current_vfo.modulation), MOD_FM); }},
        {"MR MX005", 0x280,
         [](const device& d) {
             EXPECT_EQ(value_of(d.current_vfo.channel_number), 5);
             // A memory reply leaves no VFO letter behind, which is how a later tune knows that it
             // has to select the VFO again.
             EXPECT_EQ(value_of(d.driver_area[SR2200_AREA_VFO_LETTER]), 0);
         }},
        {"VB0162550000", 0x201,
         [](const device& d) {
             EXPECT_EQ(value_of(d.current_vfo.frequency), 162550000u);
             EXPECT_EQ(value_of(d.driver_area[SR2200_AREA_VFO_LETTER]), 'B');
         }},
        {"VJ", 0x200,
         [](const device& d) { EXPECT_EQ(value_of(d.driver_area[SR2200_AREA_VFO_LETTER]), 'J'); }},
        {"TMNOAA WX1", 0x220, [](const device& d) { EXPECT_STREQ(d.current_vfo.info_text, "NOAA WX1"); }},
        {"TMshort", 0x220, [](const device& d) { EXPECT_STREQ(d.current_vfo.info_text, "short"); }},
        {"BW0 EN5 HPF LP2 BF-1200", 0x200F000 | 0x200,
         [](const device& d) {
             // Five tokens set five bits, 0x2000000 and the four in 0xF000. HP and LP share one
             // word, with LP in the low digit, and BF is stored as a 16-bit two's complement
             // number, so it has to be cast back to a signed type before it compares equal to
             // -1200.
             EXPECT_EQ(value_of(d.current_vfo.bandwidth), 5);
             EXPECT_EQ(aor_vfo_word(d.current_vfo, SR2200_VFO_EN), 0);
             EXPECT_EQ(aor_vfo_word(d.current_vfo, SR2200_VFO_HP_LP), 0x0003) << "HP F is 0, LP 2 is 3";
             EXPECT_EQ(std::int16_t(aor_vfo_word(d.current_vfo, SR2200_VFO_BF)), -1200);
         }},
        {"DD1..5 SP0.5 GA1", 0x200,
         [](const device& d) {
             // The dots do not count and the digits read on across them: 1..5 is stored as 15 and
             // 0.5 as 5.
             EXPECT_EQ(d.driver_area[SR2200_AREA_DD], 15);
             EXPECT_EQ(d.driver_area[SR2200_AREA_SP], 5);
             EXPECT_EQ(value_of(d.current_vfo.squelch_kind) & SR2200_FLAG_GA, SR2200_FLAG_GA);
         }},
        {"AU0 LW05 SW 07 LT12", 0x4000200,
         [](const device& d) {
             // A blank between a token's name and its number is accepted, so SW 07 reads like
             // LW05.
             EXPECT_EQ(d.driver_area[SR2200_AREA_LW], 5);
             EXPECT_EQ(d.driver_area[SR2200_AREA_SW], 7);
             EXPECT_EQ(d.driver_area[SR2200_AREA_LT], 12);
         }},
        // An unknown token, or a value out of form, ends the line: what came before stays.
        {"ST000100 XX12 RF0145000000", 0x80000204,
         [](const device& d) { EXPECT_EQ(value_of(d.current_vfo.frequency), 0u); }},
        {"RF014500", 0x80000200, [](const device& d) { EXPECT_EQ(value_of(d.current_vfo.frequency), 0u); }},
        {"MD6", 0x80000200, [](const device& d) { EXPECT_EQ(value_of(d.current_vfo.modulation), 0); }},
        {"AG300", 0x80000200, [](const device& d) { EXPECT_EQ(value_of(d.current_vfo.volume), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The fixture's device is shared by the rows, and many of them expect a 0. Without this
        // reset a value left by an earlier row could fail them, or hide a token that was not
        // stored.
        std::memset(&dev_.current_vfo, 0, sizeof dev_.current_vfo);
        std::memset(dev_.driver_area, 0, sizeof dev_.driver_area);
        dev_.link_control_1 = 0;
        dev_.reply_flag = 0;
        Parse(c.line);
        // Compared as a whole and not by mask, so a bit set for a token that is not in the line
        // fails as well.
        EXPECT_EQ(value_of(dev_.link_control_1), c.bits);
        // The reply flag rises for broken lines too: something did arrive, and whoever waits for a
        // reply must be able to go on.
        EXPECT_EQ(value_of(dev_.reply_flag), 255);
        c.check(dev_);
    }
}

TEST_F(Sr2200Device, AnUnknownTokenIsTracedWithTheRestOfTheLine) {
    TraceCapture trace;
    // Any state number would do. It is set only to be recognised as the 60 at the end of the trace
    // text, and is put back to 0 before the fixture is taken down.
    dev_.driver_state = 60;
    Parse("MD0 XX12 RF0145000000");
    dev_.driver_state = 0;
    // The traced text begins at the token that was not understood. MD0 was read normally and is
    // not repeated.
    EXPECT_NE(trace.Text().find("SR-2200 unknown msg: XX12 RF0145000000 60."), std::string::npos)
        << trace.Text();
}

TEST_F(Sr2200Device, ReceiveAssemblesLinesAndDropsBrokenOnes) {
    Open();
    dev_.link_control_1 = 0;
    // The line arrives with a CR in the middle of its digits. Only the LF ends a line, so the two
    // halves join to RF0145000000.
    Reply("RF01\r45000000\r\n");
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 145000000u) << "CR is dropped";
    dev_.reply_flag = 0;
    Reply("\n");
    EXPECT_EQ(value_of(dev_.reply_flag), 0) << "an empty line is no reply";
    Reply("RF0146");
    // The second argument carries the line status. Were only the X thrown away, the pieces around
    // it would join to a valid RF0146000000, so the damage has to stick to the line until its LF.
    Reply("X", 0x0200); // a framing error
    Reply("000000\n");
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 145000000u) << "the damaged line is dropped";
    // Both lines come in one piece. The overlong one is discarded up to its LF and no further, or
    // the good line behind it would be lost too.
    Reply(std::string(600, '1') + "\nRF0147000000\n");
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 147000000u) << "an overlong line is dropped";
}

// ---- Open ----------------------------------------------------------------------------------

TEST_F(Sr2200Device, OpenSendsItsSequenceAndPacesCommandsByTheRoundTrip) {
    dev_.MinLockup = 5; // forced
    dev_.CmdDelay = 9;  // replaced by the round trip at the end
    dev_.Address = 120; // no such address: 0
    dev_.Baud = 4800;   // kept
    // Sets the delay that the round trip measured at the end of the sequence is checked against.
    reply_delay_ = 3;
    radio_ = [this](const std::string& command) { return Cooperative(command); };
    ASSERT_EQ(Op(DRV_OPEN), SCAN_OK);
    // These values are in place when the op returns, before the state machine has taken a step.
    // They must be, since the port is driven with them from the first command on.
    EXPECT_EQ(value_of(dev_.Baud), 4800);
    EXPECT_EQ(value_of(dev_.Dbits), 3);
    EXPECT_EQ(value_of(dev_.Sbits), 1);
    EXPECT_EQ(value_of(dev_.MinLockup), 18);
    EXPECT_EQ(value_of(dev_.MaxLockup), 50);
    EXPECT_EQ(value_of(dev_.FalseAlarm), 5);
    EXPECT_EQ(value_of(dev_.ObsReqd), 1);
    EXPECT_EQ(value_of(dev_.Slew), 57000000u);
    EXPECT_EQ(value_of(dev_.Address), 0);
    EXPECT_EQ(value_of(dev_.capability_word) & 0x10, 0x10u);
    EXPECT_EQ(value_of(dev_.driver_area[SR2200_AREA_DEVICE_SQUELCH]), 10);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
    // The literal is split after \x01 because a hexadecimal escape takes in the digits that follow
    // it. Written in one piece, 00 would become part of the escape.
    std::vector<std::string> expected = {"\x01"
                                         "00",
                                         "VJ",
                                         "LC0",
                                         "RX",
                                         "AU0",
                                         "ST000100",
                                         "LA",
                                         "LD",
                                         "LV",
                                         "SO",
                                         "PO",
                                         "DD",
                                         "SP",
                                         "LM",
                                         "SF",
                                         "VJ",
                                         "ST000100",
                                         "RF0400000000",
                                         "MD0",
                                         "AT3",
                                         "AM2",
                                         "AC1",
                                         "MG000",
                                         "AG015",
                                         "SQ0",
                                         "RQ010"};
    // Nine equal queries, one for each of the round trips counted below. 36 ms over ten is 3 in
    // whole numbers.
    expected.insert(expected.end(), 9, "ID");
    expected.insert(expected.end(), {"SW", "LT", "LW"});
    EXPECT_EQ(commands_, expected);
    // Each reply came 3 ms after its command and moved the machine on 1 ms later: nine round
    // trips of 4 ms over ten replies.
    EXPECT_EQ(value_of(dev_.round_trip), 4u * 9u / 10u);
    // The CmdDelay of 9 set before the open is gone; later commands are paced by the measured
    // value.
    EXPECT_EQ(value_of(dev_.CmdDelay), value_of(dev_.round_trip));
    EXPECT_EQ(value_of(dev_.AmAddLock), 0);
}

TEST_F(Sr2200Device, AStatusWithoutAuRestartsTheOpenForEver) {
    // A complete status except for its AU token. The driver does not accept it, so it never gets
    // as far as the AU0 that follows RX in a good open.
    status_ = "RF0145000000 ST012500 MD0 AT3 AM2 AC1";
    radio_ = [this](const std::string& command) { return Cooperative(command); };
    ASSERT_EQ(Op(DRV_OPEN), SCAN_OK);
    // The open never becomes idle here, so the test runs for a fixed time where `RunUntilIdle`
    // would fail.
    Run(5000);
    int address_lines = 0;
    for (const std::string& command : commands_) {
        EXPECT_NE(command, "AU0");
        // An attempt begins with the address line, whose first character is \x01, so counting
        // these lines counts the attempts. The test for an empty command guards the index.
        if (!command.empty() && command[0] == '\x01') ++address_lines;
    }
    EXPECT_GE(address_lines, 3);
    EXPECT_NE(value_of(dev_.driver_state), 0);
    EXPECT_EQ(value_of(dev_.last_message), 0u);
}

TEST_F(Sr2200Device, ASilentRadioKeepsTheOpenCyclingUntilAStop) {
    ASSERT_EQ(Op(DRV_OPEN), SCAN_OK);
    Run(3000);
    // Reading the text also removes it, so the empty result after the stop covers only what was
    // sent later.
    EXPECT_NE(Sent(), "");
    EXPECT_EQ(value_of(dev_.last_message), 0u);
    EXPECT_EQ(Op(DRV_STOP), SCAN_OK);
    Run(2000);
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(value_of(dev_.driver_state), 0);
    EXPECT_EQ(value_of(dev_.last_message), 0u) << "a stop sends no message";

    // Zeroing the record takes its port away as well, which is what makes this open fail. Baud is
    // now 0 and gets the default, unlike the 4800 that an earlier test finds kept.
    std::memset(&dev_, 0, sizeof dev_);
    EXPECT_EQ(Op(DRV_OPEN), SCAN_E_NO_PORT);
    EXPECT_EQ(value_of(dev_.Baud), 9600) << "the defaults come first";
}

// ---- Commands ------------------------------------------------------------------------------

TEST_F(Sr2200Device, ATuneSendsOneDifferenceAtATimeInItsOrder) {
    Open();
    // Starts as a copy of what the radio is set to, so that at first nothing differs and a tune
    // would have nothing to send.
    scan_vfo_record record = dev_.current_vfo;
    // The changes build on one another in the same record. A row therefore shows its own command
    // only if the changes before it were noted in the device and are not sent again.
    ExpectOneCommandPerChange(
        record, sr2200_tune,
        {
            {"step rounded down", [](scan_vfo_record& r) { r.step = 1250; }, "ST001200\r\n"},
            {"step below 100", [](scan_vfo_record& r) { r.step = 50; }, "ST000100\r\n"},
            {"frequency", [](scan_vfo_record& r) { r.frequency = 145500000; }, "RF0145500000\r\n"},
            {"mode", [](scan_vfo_record& r) { r.modulation = MOD_AM_W; }, "MD4\r\n"},
            {"attenuation", [](scan_vfo_record& r) { r.attenuation = 2; }, "AT1\r\n"},
            {"AM", [](scan_vfo_record& r) { r.antenna = 1; }, "AM0\r\n"},
            {"AC", [](scan_vfo_record& r) { r.agc = 3; }, "AC0\r\n"},
            {"MG", [](scan_vfo_record& r) { r.model_byte_93 = 7; }, "MG007\r\n"},
            {"volume", [](scan_vfo_record& r) { r.volume = 30, r.flags = SR2200_USE_VOLUME; }, "AG030\r\n"},
            {"level squelch", [](scan_vfo_record& r) { r.squelch_kind = SR2200_FLAG_LEVEL_SQUELCH; },
             "SQ1\r\n"},
            {"squelch level",
             [](scan_vfo_record& r) {
                 // The volume flag has to stay on: without it the device's own volume counts, and
                 // an AG015 would be due together with the squelch. With level squelch chosen in
                 // the row before, the level goes out as DB and not as RQ.
                 r.squelch_level = 40, r.flags = SR2200_USE_SQUELCH | SR2200_USE_VOLUME;
             },
             "DB040\r\n"},
        });
    EXPECT_EQ(value_of(record.step), 100u) << "the record keeps the step sent";

    // Several differences go out one per call, in the fixed order.
    record.modulation = MOD_FM;
    record.frequency = 146000000;
    record.flags = 0; // volume and squelch from the device
    // With the flags at 0 the levels are the device's 15 and 10, so they differ from the 30 and 40
    // sent above and go out again. The squelch kind is still level squelch, hence DB010.
    EXPECT_EQ(TuneUntilInLine(record, sr2200_tune), "RF0146000000\r\nMD0\r\nAG015\r\nDB010\r\n");
}

// A VFO write goes by the commands it sent, so the port is all it can go by: a port lost while
// they went out fails the write, which is otherwise done once the radio is in line.
TEST_F(Sr2200Device, AVfoWriteIsDoneOnlyWhileThePortLasts) {
    struct Case {
        const char* what;
        bool lost;
        DWORD failure; // the done message's lParam
    } cases[] = {
        {"the port lasts", false, 0},
        {"the port is lost", true, DWORD(SCAN_E_NOT_IDLE)},
    };
    Open();
    DWORD frequency = 146000000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scan_vfo_record tune = dev_.current_vfo;
        // Moves on by 12500 Hz in each case, to 146012500 and then 146025000. A frequency the
        // radio already has would send no command, and the write would prove nothing.
        tune.frequency = frequency += 12500;
        ASSERT_EQ(Op(DRV_VFO_WRITE, &tune), SCAN_OK);
        // Raised after the op was accepted and before time runs, so the loss falls while the
        // commands are going out and not before the start.
        if (c.lost) dev_.Flags |= DEVICE_FLAG_CONNECTION_LOST;
        Run(3000);
        // The device's VFO follows the command as it is sent, not a reply, so it changes even when
        // the port is lost. The failure shows only in the message's lParam.
        EXPECT_EQ(value_of(dev_.current_vfo.frequency), frequency) << "the command went out";
        EXPECT_EQ(value_of(dev_.driver_state), 0) << "idle in either case";
        EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
        EXPECT_EQ(value_of(dev_.last_lparam), c.failure);
        // Cleared so that the second case cannot pass on the message of the first.
        dev_.last_message = 0;
    }
}

TEST_F(Sr2200Device, NewLevelsGoToTheRadioAtTheNextPoll) {
    Open();
    // 0xFFFF is no level of its own: it brings back 15, the volume the open sent as AG015. An
    // ordinary value such as 40 is kept as given.
    EXPECT_EQ(OpValue(DRV_SET_VOLUME, 0xFFFF), SCAN_OK);
    EXPECT_EQ(Op(DRV_GET_VOLUME), 15);
    EXPECT_EQ(OpValue(DRV_SET_SQUELCH, 0x8000), SCAN_OK);
    EXPECT_EQ(Op(DRV_GET_SQUELCH), 64);
    EXPECT_EQ(OpValue(DRV_SET_VOLUME, 40), SCAN_OK);
    EXPECT_EQ(Op(DRV_GET_VOLUME), 40);

    static scan_engine engine; // large: kept off the stack
    std::memset(&engine, 0, sizeof engine);
    engine.mode = SCAN_MODE_HIT;
    Sent();
    // One hook call sends at most one command, and the next waits for the reply to it. Two changed
    // levels therefore need two calls with a reply between them.
    Op(DRV_SCAN_MODE_BASE + SCAN_MODE_HIT, nullptr, &engine);
    EXPECT_EQ(Sent(), "RQ064\r\n") << "the squelch first";
    Reply("RQ064\n");
    Op(DRV_SCAN_MODE_BASE + SCAN_MODE_HIT, nullptr, &engine);
    EXPECT_EQ(Sent(), "AG040\r\n");
}

TEST_F(Sr2200Device, MemoryWriteLines) {
    Open();
    // A frequency of 0 gives the short form, with nothing after RF0. The other lines write the
    // record out in a fixed order, with AU0 ahead of the step and the name, if there is one, last.
    struct Case {
        scan_vfo_record record;
        std::string line;
    } cases[] = {
        {Vfo(0, MOD_FM, 0, 5), "MX005 RF0\r\n"},
        {Vfo(145012500, MOD_FM, 25000, 6), "MX006 RF0145012500 AU0 ST000000 MD0 AT3 AM2 AC1 GA0\r\n"},
        {Vfo(145012500, MOD_AM, 12500, 999), "MX999 RF0145012500 AU0 ST012500 MD2 AT3 AM2 AC1 GA0\r\n"},
    };
    // The third case is completed here and its line replaced to match. Attenuation 1 goes out as
    // AT0, where 0 went out as AT3, and nine characters of name are cut to eight.
    cases[2].record.attenuation = 1;
    cases[2].line = "MX999 RF0145012500 AU0 ST012500 MD2 AT0 AM2 AC1 GA0 TMCALLING1\r\n";
    std::strcpy(cases[2].record.info_text, "CALLING1X"); // 8 characters go
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        scan_vfo_record record = c.record;
        // Set so that the check below can see it cleared in the device's copy.
        record.flags = 1;
        Sent();
        ASSERT_EQ(Op(DRV_VFO_TO_MEM, &record), SCAN_OK);
        EXPECT_EQ(Sent(), c.line);
        EXPECT_EQ(value_of(dev_.current_vfo.flags) & 1, 0) << "bit 0 is cleared";
        // The reply names channel 0 whatever channel was written; that an answer came is enough to
        // finish.
        Reply("MX000\n");
        Run(2);
        EXPECT_EQ(value_of(dev_.driver_state), 0);
    }
    // 999 above is the last channel accepted. One more is refused at once.
    scan_vfo_record beyond = Vfo(145000000, MOD_FM, 0, 1000);
    EXPECT_EQ(Op(DRV_MEM_WRITE, &beyond), SCAN_E_BAD_ARGUMENT);
}

// A read that brings back no good status must not pass off the previous VFO as the radio's.
TEST_F(Sr2200Device, AReadWithoutAGoodStatusClearsTheVfo) {
    Open();
    // A failed read is not reported as an error: the op ends with the usual done message and a
    // frequency of 0. In two rows the RF token itself is good, but a later token is not, and then
    // nothing of the line may stay in the VFO.
    struct Case {
        int op;
        std::string reply; // "-": none
        DWORD frequency;
    } cases[] = {
        {DRV_VFO_READ, "RF0162550000 ST012500 AU0 MD1 AT3 AM2 AC1", 162550000},
        {DRV_VFO_READ, "-", 0},
        {DRV_VFO_READ, "RF0162550000 ST01", 0},
        {DRV_VFO_READ, "RF0162550000 ST012500 AU0 MD1 ?", 0},
        {DRV_MEM_TO_VFO, "MR MX007 RF0162550000 ST012500 AU0 MD1 AT3 AM2 AC1", 162550000},
        {DRV_MEM_TO_VFO, "-", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        commands_.clear();
        // The lambda refers to `c`, so it must not be called after this pass. The wait for idle
        // below keeps the whole exchange inside it.
        radio_ = [&](const std::string& command) { return command == "RX" ? c.reply : Cooperative(command); };
        // The frequency plays no part in a read, but channel 7 is the one that the memory case
        // recalls as MR007 before it asks for the status with RX.
        scan_vfo_record request = Vfo(145000000, MOD_FM, 0, 7);
        ASSERT_EQ(Op(c.op, &request), SCAN_OK);
        ASSERT_TRUE(RunUntilIdle());
        EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
        EXPECT_EQ(value_of(dev_.current_vfo.frequency), c.frequency);
        EXPECT_EQ(commands_.back(), "RX");
        if (c.op == DRV_MEM_TO_VFO) {
            EXPECT_EQ(commands_.front(), "MR007");
        }
    }
    EXPECT_EQ(value_of(dev_.driver_area[SR2200_AREA_VFO_LETTER]), 0) << "the next tune selects the VFO";
}

TEST_F(Sr2200Device, ARepeatingSweepWrapsUntilABreak) {
    Open();
    // Two points fit, 145000000 and 145012500. The next would be 145025000, the high limit itself,
    // which is not tuned: the sweep goes back to the low limit.
    scan_vfo_record sweep = Vfo(145000000, MOD_FM, 12500);
    sweep.low_limit = 145000000;
    sweep.high_limit = 145025000;
    sweep.dwell = 2;
    sweep.hang = 40;
    sweep.lockout_counter = 1; // repeat
    ASSERT_EQ(Op(DRV_SPECTRUM, &sweep), SCAN_OK);
    Run(3000);
    std::vector<std::string> tunes;
    // Searching backwards from position 0 can match only at the start, so this picks out the
    // commands that begin with RF.
    for (const std::string& command : commands_)
        if (command.rfind("RF", 0) == 0) tunes.push_back(command);
    // Fatal, because the four elements read below must exist.
    ASSERT_GE(tunes.size(), 4u);
    EXPECT_EQ(tunes[0], "RF0145000000") << "the tune before the sweep";
    EXPECT_EQ(tunes[1], "RF0145000000");
    EXPECT_EQ(tunes[2], "RF0145012500");
    EXPECT_EQ(tunes[3], "RF0145000000") << "wrapped at the high limit";
    EXPECT_EQ(Op(DRV_BREAK), SCAN_OK);
    ASSERT_TRUE(RunUntilIdle(1000));
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
    EXPECT_EQ(value_of(dev_.stop_request), 0);

    // The state is set by hand to see what a break does in the middle of a tune: it is accepted
    // but leaves no stop request, since one left there would hit whatever runs next.
    dev_.driver_state = SR2200_STATE_VFO_WRITE_TUNE;
    EXPECT_EQ(Op(DRV_BREAK), SCAN_OK);
    EXPECT_EQ(value_of(dev_.stop_request), 0) << "a tune is not broken";
}

TEST_F(Sr2200Device, ARawCommandGoesOutWholeAndItsReplyStays) {
    Open();
    radio_ = nullptr;
    // The text is given with a CR only, and the LF comes from the driver. The cast is there
    // because the op takes a pointer to non-const data.
    ASSERT_EQ(Op(DRV_RAW_COMMAND, const_cast<char*>("MR123\r")), SCAN_OK);
    Run(20);
    EXPECT_EQ(Sent(), "MR123\r\n");
    Run(500);
    // The retry has two stages. After the reply wait an empty line goes out first, and the text
    // follows only after a further pause.
    EXPECT_EQ(Sent(), "\r\n") << "no reply: a bare CR";
    Run(760);
    EXPECT_EQ(Sent(), "MR123\r\n") << "then the text again";
    // A line the command line must survive: a reply that is no good answer.
    Reply("?\n");
    Run(1);
    // A bad reply takes the same way as silence, starting with the empty line, but without waiting
    // out the rest of the reply time.
    EXPECT_EQ(Sent(), "\r\n");
    Run(770);
    EXPECT_EQ(Sent(), "MR123\r\n") << "the text again, whole";
    Reply("MR MX123\n");
    Run(2);
    EXPECT_EQ(value_of(dev_.driver_state), 0);
    // The reply stays in the buffer without its line ending, so the caller can read it after the
    // op is done.
    EXPECT_STREQ(reinterpret_cast<const char*>(dev_.line_buffers), "MR MX123");

    const std::string too_long(600, 'A');
    // Both refusals come before anything is started, which the idle state below confirms.
    EXPECT_EQ(Op(DRV_RAW_COMMAND, const_cast<char*>(too_long.c_str())), SCAN_E_BAD_ARGUMENT);
    EXPECT_EQ(Op(DRV_RAW_COMMAND, nullptr), SCAN_E_BAD_ARGUMENT);
    EXPECT_EQ(value_of(dev_.driver_state), 0);
}

// A step that runs late does not stretch the gaps of the characters after it.
TEST_F(Sr2200Device, ARawCommandKeepsItsCharacterCadenceWhenAStepRunsLate) {
    Open();
    radio_ = nullptr;
    // The argument is the line ending this driver puts behind a raw command; the shared check
    // needs it to know the full text.
    ExpectRawCommandKeepsItsCadenceWhenAStepRunsLate("\r\n");
}

TEST_F(Sr2200Device, TheEpilogLeavesRemoteModeOrPowersOff) {
    Open();
    radio_ = nullptr;
    // Option4 chooses the last command: 0 sends EX, nonzero sends QP. With no radio to answer,
    // both still reach idle, so the epilog does not depend on a reply.
    for (BYTE power_off : {0, 1}) {
        dev_.Option4 = power_off;
        Sent();
        ASSERT_EQ(Op(DRV_EPILOG), SCAN_OK);
        Run(600);
        EXPECT_EQ(Sent(), power_off ? "QP\r\n" : "EX\r\n");
        ASSERT_TRUE(RunUntilIdle(200));
        EXPECT_EQ(value_of(dev_.last_lparam), 0xBABEu);
    }
}

TEST_F(Sr2200Device, TheMonitorPollsSquelchLevelAndStatusUntilABreak) {
    Open();
    scan_vfo_record record = dev_.current_vfo; // already in line: nothing to tune
    ASSERT_EQ(Op(DRV_MONITOR, &record), SCAN_OK);
    Run(1000);
    ASSERT_GE(commands_.size(), 6u);
    // Two rounds of three polls. LM and LB come in both, and the third place alternates between RX
    // and AC. The size check above keeps this range inside the vector.
    const std::vector<std::string> first(commands_.begin(), commands_.begin() + 6);
    EXPECT_EQ(first, (std::vector<std::string>{"LM", "LB", "RX", "LM", "LB", "AC"}));
    EXPECT_EQ(OpValue(DRV_SET_VOLUME, 25), SCAN_OK);
    // The polls before the change are thrown away, so an AG025 found below was sent after it.
    commands_.clear();
    Run(300);
    EXPECT_NE(std::find(commands_.begin(), commands_.end(), "AG025"), commands_.end())
        << "a new volume goes out in place of a level poll";
    EXPECT_EQ(Op(DRV_BREAK), SCAN_OK);
    ASSERT_TRUE(RunUntilIdle(1000));
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
}

TEST_F(Sr2200Device, OpsTheModelLacksAreAnsweredAsSuch) {
    Open();
    // An op without effect is not always refused. DRV_GET_DSP answers that it is not supported,
    // while DRV_SET_DSP is accepted and does nothing, so callers cannot take the answer of one for
    // the other.
    const struct {
        int op;
        WORD answer;
    } ops[] = {
        {DRV_OP_8, SCAN_E_NOT_SUPPORTED},
        {DRV_CHECK_CHANNEL, SCAN_E_NOT_SUPPORTED},
        {DRV_GET_DSP, SCAN_E_NOT_SUPPORTED},
        {DRV_GET_VSC, SCAN_OK},
        {DRV_SET_VSC, SCAN_OK},
        {DRV_SET_DSP, SCAN_OK},
        {DRV_CONTROL, SCAN_OK},
        {DRV_SECOND_MODE_BASE + SCAN_MODE_NEXT, SCAN_OK},
    };
    for (const auto& o : ops)
        EXPECT_EQ(Op(o.op), o.answer) << o.op;
    EXPECT_EQ(value_of(dev_.driver_state), 0) << "none of them starts anything";
}

// ---- Hooks ---------------------------------------------------------------------------------

TEST_F(Sr2200Device, TheChannelHookTunesThenSettlesAndTheObserveHookCountsReports) {
    Open();
    radio_ = nullptr;
    static scan_engine engine;
    std::memset(&engine, 0, sizeof engine);
    engine.mode = SCAN_MODE_NEXT;
    // The open left the radio at 400 MHz with a step of 100. Only the frequency differs, so a
    // single command goes out, and the distance is one millisecond of slew.
    scan_vfo_record channel = Vfo(400000000 + 57000000, MOD_FM, 100);
    const int next = DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT;
    // 0xFFFF means that the tune is not finished and the hook has to be called again; 0 means that
    // the sample time is set.
    EXPECT_EQ(Op(next, &channel, &engine), 0xFFFF);
    EXPECT_EQ(Sent(), "RF0457000000\r\n");
    // The scan core calls the next-channel hook once, then the settle hook until it answers 0.
    const int settle = DRV_SCAN_MODE_BASE + SCAN_MODE_SETTLE;
    EXPECT_EQ(Op(settle, &channel, &engine), 0xFFFF) << "awaiting the reply";
    Reply("RF0457000000\n");
    // Read right before the call, because the settle time is counted from the moment the hook sees
    // the reply and not from the command.
    const DWORD now = engine_tick_now();
    EXPECT_EQ(Op(settle, &channel, &engine), 0);
    // 18 of MinLockup, 57000000 / 57000000 = 1 of slew, and the round trip.
    EXPECT_EQ(value_of(engine.next_sample_tick), now + 18 + 1 + value_of(dev_.round_trip))
        << "57 MHz at 57 MHz/ms";

    engine.mode = SCAN_MODE_DWELL;
    // With no samples in, the first call asks for the squelch with LM and answers 1. The report
    // then counts as the one sample required, and the next call answers 0 and sends nothing more.
    dev_.sample_counter = 0;
    const int dwell = DRV_SCAN_MODE_BASE + SCAN_MODE_DWELL;
    EXPECT_EQ(Op(dwell, nullptr, &engine), 1);
    EXPECT_EQ(Sent(), "LM\r\n");
    Reply("NSQ1\n");
    EXPECT_EQ(Op(dwell, nullptr, &engine), 0) << "ObsReqd 1: one report is enough";
    EXPECT_EQ(value_of(dev_.squelch_sample_counter), 1);
    EXPECT_EQ(Sent(), "");
}

TEST_F(Sr2200Device, TheMeasureHookAveragesOpenReportsAndZeroesOnAClosedOne) {
    Open();
    radio_ = nullptr;
    static scan_engine engine;
    std::memset(&engine, 0, sizeof engine);
    engine.kind = ENGINE_KIND_MEAS;
    engine.mode = SCAN_MODE_HIT;
    // Starts at the top so that the first reading can only lower it.
    engine.signal_min = 255;
    dev_.ObsReqd = 3;
    const int hit = DRV_SCAN_MODE_BASE + SCAN_MODE_HIT;
    // The average weighs the old value three to one. -80 reads as 100 and starts it; -70 reads as
    // 120, and (3 x 100 + 120) / 4 = 105. The closed squelch in the third row zeroes it and sets
    // the count to ObsReqd, 3.
    const struct {
        const char* reply;
        WORD answer;
        BYTE average;
    } steps[] = {{"LB-080 LSQ1", 255, 100}, {"LB-070 LSQ1", 255, 105}, {"LB-070 NSQ0", 0, 0}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.reply);
        // The hook sends its next poll at the end of a call and then waits. Clearing the mark lets
        // each step begin as if nothing were outstanding.
        dev_.driver_area[SR2200_AREA_AWAITING_REPLY] = 0;
        Reply(std::string(step.reply) + "\n");
        EXPECT_EQ(Op(hit, nullptr, &engine), step.answer);
        EXPECT_EQ(value_of(engine.avg_signal), step.average);
    }
    EXPECT_EQ(value_of(engine.signal_obs), 3u) << "a closed squelch ends the measurement";
    EXPECT_EQ(value_of(engine.signal_sum), 0u);
}

} // namespace
