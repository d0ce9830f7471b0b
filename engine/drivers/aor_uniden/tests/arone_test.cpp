/*
 * Runs the AR-ONE driver against a simulated radio and compares the command text it sends, the
 * device record it fills and the answers it returns. After Open, a test starts work through Op or
 * calls a driver function directly, then reads the outgoing text from Sent or commands_. A
 * function in radio_ answers commands while Run or RunUntilIdle passes time; with radio_ set to
 * null, answers come from Reply or not at all. Sent hands over what went out since its last call,
 * so a bare call to it drops output that would otherwise mix into the next check.
 */
#include "drivers/aor_uniden/tests/sr2200_fixture.h"

#include "testing/level_sequences.h"

#include <cstdint>

namespace {

class ArOneDevice : public CommandSetDevice<ARONE_TYPE, arone_driver_proc> {
protected:
    // Keeps a signed offset in an unsigned word as its 16-bit two's complement: -1200 is stored as
    // 0xFB50.
    void SetBf(scan_vfo_record* record, int offset) {
        aor_set_vfo_word(record, SR2200_VFO_BF, WORD(std::int16_t(offset)));
    }
};

TEST(ArOneCodes, CharactersFollowTheirTables) {
    // Several modulations share one character, so the mapping cannot be reversed from the
    // character alone: USB, RTTY, FAX and SSB all give '3'.
    struct Case {
        BYTE modulation;
        char c;
    } modes[] = {
        {MOD_FM, '0'},     {MOD_AM, '1'},     {MOD_FM_W, '5'}, {MOD_USB, '3'},
        {MOD_LSB, '4'},    {MOD_CW, '2'},     {MOD_RTTY, '3'}, {MOD_FAX, '3'},
        {MOD_ECSS_U, '1'}, {MOD_ECSS_L, '1'}, {MOD_SSB, '3'},  {MOD_FM_N, '6'},
        {MOD_AM_N, '1'},   {MOD_AM_SYN, '1'}, {MOD_AM_W, '1'}, {MOD_CW_N, '2'},
    };
    for (const Case& c : modes)
        EXPECT_EQ(arone_mode_character(c.modulation), c.c) << int(c.modulation);
    // The codes are not the characters themselves: code 0 gives '4' and code 5 gives '0'. Code 9
    // is one past the table and wraps to entry 0, hence '4' again.
    EXPECT_EQ(arone_bandwidth_character(0), '4');
    EXPECT_EQ(arone_bandwidth_character(5), '0');
    EXPECT_EQ(arone_bandwidth_character(9), '4') << "code mod 9";
    // Filter code 0 has its own letter and a higher code gives the digit one below it, so 4
    // becomes '3'.
    EXPECT_EQ(arone_filter_character(0), 'F');
    EXPECT_EQ(arone_filter_character(4), '3');
    EXPECT_EQ(arone_en_character(0), '5');
    // 7 mod 6 is 1, and code 1 gives '0'.
    EXPECT_EQ(arone_en_character(7), '0') << "code mod 6";
}

// ---- Replies -------------------------------------------------------------------------------

TEST_F(ArOneDevice, AnUnknownTokenIsSkippedAndTheLineGoesOn) {
    struct Case {
        const char* line;
        // Bits expected in link_control_1. 0x200 is set for all these lines, even "AU0"; 0x001
        // comes with a frequency, 0x002 with a mode and 0x004 with a step. The third line has
        // 0x206 without 0x001, because its RF value is too short and is passed over while the
        // tokens on both sides still count.
        DWORD bits;
        DWORD frequency;
        BYTE modulation;
    } cases[] = {
        {"XX12 RF0145000000", 0x201, 145000000, 0},
        {"LW05 MD6", 0x202, 0, MOD_FM_N},
        {"MD2 RF01450 ST000100", 0x206, 0, MOD_CW},
        {"AU0", 0x200, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The record and the bits are cleared for each line; otherwise a value from the previous
        // line could pass for one parsed from this one.
        std::memset(&dev_.current_vfo, 0, sizeof dev_.current_vfo);
        dev_.link_control_1 = 0;
        Parse(c.line);
        EXPECT_EQ(value_of(dev_.link_control_1), c.bits);
        EXPECT_EQ(value_of(dev_.current_vfo.frequency), c.frequency);
        EXPECT_EQ(value_of(dev_.current_vfo.modulation), c.modulation);
    }
}

// ---- Open ----------------------------------------------------------------------------------

TEST_F(ArOneDevice, OpenSendsItsSequenceAndKeepsItsCommandDelay) {
    TraceCapture trace;
    // These start values tell apart what the open overwrites from what it keeps: CmdDelay goes
    // from 9 to 1, while Slew and MinDwell come through unchanged.
    dev_.Slew = 1234;
    dev_.MinDwell = 40;
    dev_.CmdDelay = 9;
    reply_delay_ = 3;
    radio_ = [this](const std::string& command) { return Cooperative(command); };
    ASSERT_EQ(Op(DRV_OPEN), SCAN_OK);
    EXPECT_EQ(value_of(dev_.MinLockup), 1);
    EXPECT_EQ(value_of(dev_.MaxLockup), 1);
    EXPECT_EQ(value_of(dev_.CmdDelay), 1);
    EXPECT_EQ(value_of(dev_.MinDwell), 40);
    EXPECT_EQ(value_of(dev_.Slew), 1234u) << "kept when set";
    EXPECT_EQ(value_of(dev_.driver_area[SR2200_AREA_DEVICE_SQUELCH]), 64);
    // Op has only started the sequence; the rest goes out as the replies arrive, so the command
    // list is complete only once the driver is idle.
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
    // The first command is written as two literals because a hex escape takes in all hex digits
    // that follow it: "\x0100" would be one character, not 0x01 followed by "00".
    std::vector<std::string> expected = {
        "\x01"
        "00",
        "LC0",
        "VJ",
        "AU0",
        "ST000001",
        "LA",
        "LD",
        "LV",
        "ID",
        "SO",
        "PO",
        "DD",
        "SP",
        "LM",
        "SF",
        "VJ",
        "SQ0",
        "ST000000",
        "RF0400000000",
        "MD0",
        "AT3",
        "AM2",
        "BW4",
        "LPF",
        "HPF",
        "EN5",
        "AC1",
        "MG000",
    };
    // Nine ID commands close the sequence, and the round trip is taken from them.
    expected.insert(expected.end(), 9, "ID");
    EXPECT_EQ(commands_, expected);
    // In whole numbers 36 / 10 is 3, the same 3 that the trace text shows before its point.
    EXPECT_EQ(value_of(dev_.round_trip), 4u * 9u / 10u);
    EXPECT_EQ(value_of(dev_.CmdDelay), 1) << "the round trip is only traced";
    EXPECT_NE(trace.Text().find("AR-ONE Round trip: 3."), std::string::npos) << trace.Text();
}

// Any reply lets the open go on, an empty line or one of unknown tokens too; a missing one
// repeats the previous command after a bare CR.
TEST_F(ArOneDevice, TheOpenGoesOnOnAnyReplyAndRepeatsOnNone) {
    bool answer_lc0 = false;
    // The lambda captures by reference, so setting answer_lc0 later changes the radio's behaviour
    // in the middle of the open. A returned "-" means that the radio stays silent.
    radio_ = [&](const std::string& command) {
        if (command == "LC0") return answer_lc0 ? std::string("?? !!") : std::string("-");
        return Cooperative(command);
    };
    ASSERT_EQ(Op(DRV_OPEN), SCAN_OK);
    // Long enough for the driver to give up on LC0, send the bare CR and repeat the command, which
    // with the first command makes four.
    Run(1200);
    ASSERT_GE(commands_.size(), 4u);
    EXPECT_EQ(commands_[1], "LC0");
    EXPECT_EQ(commands_[2], "") << "no reply: a bare CR";
    EXPECT_EQ(commands_[3], "LC0") << "and the previous command again";
    answer_lc0 = true;
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
}

// ---- Commands ------------------------------------------------------------------------------

TEST_F(ArOneDevice, ATuneSendsOneDifferenceAtATimeInItsOrder) {
    Open();
    // Starts as a copy of what the device already has, so that each edit below is the only
    // difference the tune finds.
    scan_vfo_record record = dev_.current_vfo;
    ExpectOneCommandPerChange(
        record, arone_tune,
        {
            {"step as it is", [](scan_vfo_record& r) { r.step = 50; }, "ST000050\r\n"},
            {"volume", [](scan_vfo_record& r) { r.volume = 30, r.flags = SR2200_USE_VOLUME; }, "AG030\r\n"},
            {"squelch level", [](scan_vfo_record& r) { r.squelch_level = 40, r.flags |= SR2200_USE_SQUELCH; },
             "RQ040\r\n"},
            {"bandwidth", [](scan_vfo_record& r) { r.bandwidth = 12; }, "BW7\r\n"},
            {"low pass", [](scan_vfo_record& r) { r.model_fields_70[4] = 2; }, "LP1\r\n"},
            {"high pass", [](scan_vfo_record& r) { r.model_fields_70[5] = 4; }, "HP3\r\n"},
            {"EN", [](scan_vfo_record& r) { r.model_fields_70[2] = 3; }, "EN2\r\n"},
            {"AC", [](scan_vfo_record& r) { r.agc = 2; }, "AC3\r\n"},
            {"MG", [](scan_vfo_record& r) { r.model_byte_93 = 250; }, "MG250\r\n"},
        });
    // The edits stay in the record after the helper returns, and the tune writes its reduced code
    // back into it: bandwidth 12 is now 12 mod 9 = 3, sent as BW7.
    EXPECT_EQ(value_of(record.step), 50u) << "no minimum, no rounding";
    EXPECT_EQ(value_of(record.bandwidth), 3) << "the code mod 9";

    // A new mode sends the bandwidth again; a beat offset goes out only in a sideband mode,
    // within 3000 Hz either way.
    struct Tune {
        BYTE modulation;
        // Rows build on each other, since the device remembers the last tune. 3500 is not cut off
        // at 3000 but reduced to its remainder by 3001, 499. The last row changes only the offset
        // in FM, so nothing is sent.
        int offset;
        std::string sent;
    } tunes[] = {
        {MOD_USB, -1200, "MD3\r\nBW7\r\nBF-1200\r\n"},
        {MOD_USB, 3500, "BF+0499\r\n"},
        {MOD_FM, 200, "MD0\r\nBW7\r\n"},
        {MOD_FM, 300, ""},
    };
    for (const Tune& t : tunes) {
        SCOPED_TRACE(t.sent);
        record.modulation = t.modulation;
        SetBf(&record, t.offset);
        EXPECT_EQ(TuneUntilInLine(record, arone_tune), t.sent);
    }
}

TEST_F(ArOneDevice, MemoryLinesCarryBandwidthAndEn) {
    Open();
    // The 42 is the memory channel and comes out as MX042; frequency and step are padded to ten
    // and six digits.
    scan_vfo_record record = Vfo(7100000, MOD_LSB, 100, 42);
    record.bandwidth = 1;
    record.model_fields_70[2] = 2; // EN code 2
    std::strcpy(record.info_text, "NET");
    // Drops earlier output so that the comparison below sees the memory line alone.
    Sent();
    ASSERT_EQ(Op(DRV_MEM_WRITE, &record), SCAN_OK);
    EXPECT_EQ(Sent(), "MX042 RF0007100000 AU0 ST000100 MD4 BW5 EN1 AT3 AM2 AC1 GA0 TMNET\r\n");
}

TEST_F(ArOneDevice, AMemoryReadRunsItsOwnStatesAndGivesUpInTwoSeconds) {
    Open();
    // With no radio to answer, only the timeouts move the read along: MR007 at once, RX after 1000
    // ticks, and the end at 2000.
    radio_ = nullptr;
    scan_vfo_record request = Vfo(0, MOD_FM, 0, 7);
    ASSERT_EQ(Op(DRV_MEM_READ, &request), SCAN_OK);
    EXPECT_EQ(value_of(dev_.driver_state), ARONE_STATE_MEM_READ + 1);
    EXPECT_EQ(Sent(), "MR007\r\n");
    Run(1000);
    EXPECT_EQ(Sent(), "RX\r\n");
    // Stopping one tick short and then running a single tick pins the limit exactly; a driver that
    // gave up early would already have set last_message.
    Run(999);
    EXPECT_EQ(value_of(dev_.last_message), 0u);
    Run(1);
    EXPECT_EQ(value_of(dev_.driver_state), 0);
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 0u) << "nothing read";
}

TEST_F(ArOneDevice, TheStatusCycleHasElevenEntries) {
    Open();
    radio_ = nullptr;
    std::string sent;
    for (int i = 0; i < 11; ++i) {
        // Each call sends one query and moves the position on by one, so eleven calls make a full
        // round and the second loop starts again at the first entry.
        arone_query_next(&dev_);
        sent += Sent();
    }
    EXPECT_EQ(sent, "RX\r\nHP\r\nLP\r\nAC\r\nEN\r\nRG\r\nRQ\r\nDB\r\nAG\r\nMG\r\nLM\r\n");
    // In CW with a level squelch two entries of the round change: the RQ at index 6 becomes DB,
    // and the closing LM becomes BF.
    dev_.current_vfo.modulation = MOD_CW;
    dev_.current_vfo.squelch_kind = SR2200_FLAG_LEVEL_SQUELCH;
    for (int i = 0; i < 11; ++i) {
        arone_query_next(&dev_);
        sent = Sent();
        if (i == 6) {
            EXPECT_EQ(sent, "DB\r\n") << "a level squelch";
        }
    }
    // The loop overwrites sent on each pass, so this is the eleventh query.
    EXPECT_EQ(sent, "BF\r\n");
}

TEST_F(ArOneDevice, TheEpilogEndsWithAPlainDone) {
    Open();
    ASSERT_EQ(Op(DRV_EPILOG), SCAN_OK);
    // EX must be the last command out before the driver reports that it is done.
    ASSERT_TRUE(RunUntilIdle(1000));
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
    EXPECT_EQ(value_of(dev_.last_lparam), 0u);
    EXPECT_EQ(commands_.back(), "EX");
}

TEST_F(ArOneDevice, ASweepSetsTheStepAfterItsTune) {
    Open();
    scan_vfo_record sweep = Vfo(145000000, MOD_FM, 12500);
    // The limits lie one 12500 step apart, which keeps the sweep to a short list of commands.
    sweep.low_limit = 145000000;
    sweep.high_limit = 145012500;
    sweep.dwell = 1;
    ASSERT_EQ(Op(DRV_SPECTRUM, &sweep), SCAN_OK);
    ASSERT_TRUE(RunUntilIdle(3000));
    // The tune sends the record's own step and frequency first. Only then does the sweep set its
    // step of 1, send the frequency again and ask for the level with LB.
    const std::vector<std::string> expected = {"ST012500", "RF0145000000", "ST000001", "RF0145000000", "LB"};
    EXPECT_EQ(commands_, expected);
}

// ---- Hooks ---------------------------------------------------------------------------------

TEST_F(ArOneDevice, HooksAnswerTheLevelOfAnOpenChannel) {
    Open();
    radio_ = nullptr;
    dev_.MinDwell = 40;
    static scan_engine engine;
    // A static object keeps its contents if the test runs again in the same process, so it is
    // cleared by hand.
    std::memset(&engine, 0, sizeof engine);
    engine.mode = SCAN_MODE_HIT;
    const int hit = DRV_SCAN_MODE_BASE + SCAN_MODE_HIT;

    // Volume before squelch, each once the previous reply is in.
    OpValue(DRV_SET_SQUELCH, 30);
    // Asked for after the squelch but sent before it, so the order below comes from the driver and
    // not from the order of these calls.
    OpValue(DRV_SET_VOLUME, 20);
    Op(hit, nullptr, &engine);
    EXPECT_EQ(Sent(), "AG020\r\n");
    Op(hit, nullptr, &engine);
    EXPECT_EQ(Sent(), "") << "awaiting the reply";
    // The reply ends the wait; until it arrives the hook holds the squelch command back.
    Reply("AG020\n");
    Op(hit, nullptr, &engine);
    EXPECT_EQ(Sent(), "RQ030\r\n");

    // A report of an open squelch answers its level, at least 1.
    Reply("NSQ1\n");
    EXPECT_EQ(Op(hit, nullptr, &engine), 1) << "no level read yet";
    Reply("LB-070\n");
    Reply("NSQ1\n");
    // The level is two steps a unit above -130: (130 - 70) * 2 = 120.
    EXPECT_EQ(Op(hit, nullptr, &engine), 120);

    // After an open channel the next one settles for MinDwell, after a closed one CmdDelay.
    const int next = DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT;
    // The first pass leaves the channel just reported open and settles for 40. No open report
    // follows that retune, so the second pass leaves a closed channel and settles for 1.
    for (DWORD settle : {40u, 1u}) {
        SCOPED_TRACE(settle);
        scan_vfo_record channel = Vfo(dev_.current_vfo.frequency + 12500);
        // With the step copied over, the frequency is the only difference, so a single RF reply
        // completes the tune.
        channel.step = dev_.current_vfo.step;
        // A query still waiting for its reply would keep the tune from going out.
        dev_.driver_area[SR2200_AREA_AWAITING_REPLY] = 0;
        // 0xFFFF means that the hook is not finished; the call after the reply returns 0 and sets
        // the next sample time.
        ASSERT_EQ(Op(next, &channel, &engine), 0xFFFF);
        Reply("RF\n");
        const DWORD now = engine_tick_now();
        ASSERT_EQ(Op(next, &channel, &engine), 0);
        EXPECT_EQ(value_of(engine.next_sample_tick), now + settle);
        Sent();
    }

    // The measurement hook raises an open level of 0 to 1 and smooths with it.
    std::memset(&engine, 0, sizeof engine);
    engine.mode = SCAN_MODE_HIT;
    engine.kind = ENGINE_KIND_MEAS;
    // Two readings make up this sample, one at the bottom of the scale and one at 120.
    dev_.ObsReqd = 2;
    Reply("LB-130 LSQ1\n");
    EXPECT_EQ(Op(hit, nullptr, &engine), 1);
    EXPECT_EQ(value_of(engine.avg_signal), 1);
    Reply("LB-070 LSQ1\n");
    EXPECT_EQ(Op(hit, nullptr, &engine), 120);
    // The first reading sets the average, and later ones count for a quarter: (3 + 120) / 4 is 30
    // in whole numbers.
    EXPECT_EQ(value_of(engine.avg_signal), (3 * 1 + 120) / 4);
    EXPECT_EQ(value_of(engine.signal_max), 120) << "the highest reading, not the average";
}

TEST_F(ArOneDevice, AMeasuredSamplesExtremesAreThoseOfItsReadings) {
    Open();
    radio_ = nullptr;
    static scan_engine engine;
    std::memset(&engine, 0, sizeof engine);
    engine.mode = SCAN_MODE_HIT;
    engine.kind = ENGINE_KIND_MEAS;
    for (const LevelSequence& sequence : RecordedLevelSequences()) {
        SCOPED_TRACE(sequence.what);
        StartLevelSequence(&engine, sequence);
        // One observation per level, so the whole sequence forms a single sample and its lowest
        // and highest readings are judged together.
        dev_.ObsReqd = WORD(sequence.levels.size());
        for (BYTE level : sequence.levels) {
            // Turns a level back into reply text: 120 gives (260 - 120) / 2 = 70, sent as LB-070.
            // The halving is exact for even levels.
            char reply[24];
            // Two engine steps a unit from -130.
            std::snprintf(reply, sizeof reply, "LB-%03d LSQ1\n", (260 - level) / 2);
            Reply(reply);
            Op(DRV_SCAN_MODE_BASE + SCAN_MODE_HIT, nullptr, &engine);
        }
        ExpectStatisticsOfTheReadings(engine, sequence);
        Sent();
    }
}

} // namespace
