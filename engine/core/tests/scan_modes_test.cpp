/*
 * Steps a scan engine through its modes against a scripted radio and a simulated clock, then
 * checks the mode reached, the delay each step returns, the engine's fields and the records it
 * logs. A typical test loads a program, sets engine and device fields on top of it, tells driver_
 * what is on the air, and steps until the mode of interest. What driver_ hears on a frequency
 * stays in force until Hear or Silence replaces it. Reading the history also empties it, so each
 * read yields just the records logged since the last one.
 */
#include "core/scan_commands.h"
#include "core/scan_modes.h"
#include "core/scan_select.h"
#include "scan_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr DWORD kF1 = 145500000;
constexpr DWORD kF2 = 146000000;
constexpr DWORD kF3 = 146500000;
// Used in two ways: as the ID system number in list entries and heard IDs, and as a bit number in
// a device's capability_word, where 1u << 4 gives 0x10.
constexpr BYTE kCtcss = 4;

// The default id is value-initialised, which stands for a signal without a tone. The confirm
// member is not set here; the qualifying test sets it on the returned object.
ScanHeard Heard(DWORD frequency, bool open, BYTE signal, scan_id_record id = {}) {
    ScanHeard heard;
    heard.frequency = frequency;
    heard.squelch_open = open;
    heard.signal = signal;
    heard.id = id;
    return heard;
}

class ScanModesTest : public ScanFixture {
protected:
    // Three list entries of one channel (tags 1-3), each with a dwell of 100 ms and a hang of
    // 300 ms; main device 1, second device 2 when `second`.
    void LoadList(BYTE kind = ENGINE_KIND_NORMAL, WORD second = 0, DWORD chan_flags = 0) {
        ScanProgramBuilder builder;
        builder.Kind(kind);
        // The tokens before each Yield describe one entry. Frequency, Tag and Yield together take
        // 11 bytes with the yield last, so the yields of the first two entries sit at offsets 10
        // and 21, where the lock-out and search tests read them. Adding a token to an entry moves
        // those offsets.
        const int channel = builder.AddTokenChannel(TokenList()
                                                        .Frequency(kF1)
                                                        .Tag(1)
                                                        .Yield()
                                                        .Frequency(kF2)
                                                        .Tag(2)
                                                        .Yield()
                                                        .Frequency(kF3)
                                                        .Tag(3)
                                                        .Yield()
                                                        .End());
        builder.Channel(channel).template_record.dwell = 100;
        builder.Channel(channel).template_record.hang = 300;
        builder.Channel(channel).chan_flags = chan_flags;
        Load(builder, 1, second);
        // With hold at 255 the next mode selects nothing, so it is cleared here, after the load,
        // for tests that jump straight into that mode.
        engine_->hold = 0;
    }
    // One list channel whose entry expects CTCSS tone 1234 on kF1; second device 2 decodes CTCSS.
    void LoadTone() {
        ScanProgramBuilder builder;
        // The kF2 entry expects no ID. It gives the scan somewhere to go when the tone on kF1 is
        // refused, which makes leaving the channel visible.
        const int channel = builder.AddTokenChannel(TokenList()
                                                        .Frequency(kF1)
                                                        .Tag(1)
                                                        .ExpectedId(1234)
                                                        .IdSystem(kCtcss)
                                                        .Yield()
                                                        .Frequency(kF2)
                                                        .Tag(2)
                                                        .Yield()
                                                        .End());
        builder.Channel(channel).template_record.dwell = 100;
        builder.Channel(channel).template_record.hang = 300;
        Load(builder, 1, 2);
        // The entry's ID system has to be among the bits of the decoding device.
        Device(2).capability_word = 1u << kCtcss;
        // This value becomes the countdown of the tone wait, and twice this value, 400 ms, is how
        // long a held hit outlives its last reported tone.
        Device(2).ToneWait = 200;
        Device(1).FalseAlarm = 100;
    }
    // From the start mode to the first dwell (on kF1).
    void StartScanning() {
        // A failed ASSERT returns from this helper alone; the calling test carries on, so its own
        // later checks fail too.
        ASSERT_TRUE(StepUntil(SCAN_MODE_DWELL));
        ASSERT_EQ(ScanValue(engine_->current.frequency), kF1);
    }
    DWORD CurrentFrequency() { return engine_->current.frequency; }
    // Counting goes through History() and so consumes the records. A test that also wants to look
    // at them must keep the vector instead.
    int HistoryCount() { return int(History().size()); }
    // A command as the window sends it (its pause is mode 7, its resume ECMD_RESUME).
    WORD Execute(BYTE op, BYTE arg = 0) {
        // Value-initialisation zeroes the fields of the block that are not set below.
        engine_command_block block{};
        block.op = op;
        block.arg = arg;
        return engine_execute_command(engine_, &block);
    }
};

// ---- Delays while a mode waits --------------------------------------------------------------------

struct WaitCase {
    // The mode must still be the same after the step; the delay is what that step returns.
    int mode;
    DWORD delay;
};

// One setup gives each listed mode a reason to stay where it is. The fields are written again for
// each case because a step may change them, and a leftover value could let the next mode finish.
TEST_F(ScanModesTest, EachModeWaitsWithItsOwnDelay) {
    const std::vector<WaitCase> cases = {
        {SCAN_MODE_IDLE, 100},   {SCAN_MODE_DWELL, 20},        {SCAN_MODE_HIT, 20},
        {SCAN_MODE_HANG, 20},    {SCAN_MODE_FOLLOW, 50},       {SCAN_MODE_SETTLE, 20},
        {SCAN_MODE_START, 100},  {SCAN_MODE_TONE_WAIT, 50},    {SCAN_MODE_TONE_RECHECK, 50},
        {SCAN_MODE_QUALIFY, 50}, {SCAN_MODE_LEVEL_WINDOW, 10},
    };
    LoadTone();
    driver_.Hear(Heard(kF1, true, 200));
    driver_.SetAnswer(DRV_SCAN_MODE_BASE + SCAN_MODE_SETTLE, 0xFFFF); // the radio keeps holding
    driver_.SetAnswer(DRV_SCAN_MODE_BASE + SCAN_MODE_DWELL, 1);       // still sampling
    for (const WaitCase& test : cases) {
        SCOPED_TRACE(test.mode);
        SetMode(test.mode);
        // The hang waits on a quiet frequency, the other modes on a busy one.
        engine_->current.frequency = test.mode == SCAN_MODE_HANG ? kF2 : kF1;
        engine_->current.modulation = MOD_FM;
        engine_->current.dwell = 1000;
        // The signal on kF1 has strength 200, outside this window of 10 to 100, so the level
        // window mode keeps observing instead of accepting a hit.
        engine_->current.signal_window_low = 10;
        engine_->current.signal_window_high = 100;
        engine_->countdown = 1000;
        engine_->radio_hold = 255;
        // The level window gives up after ten observations, so the count has to start from zero.
        engine_->signal_obs = 0;
        engine_->follow_squelch = 255;
        // The device reports the same tuning as the engine; otherwise the follow mode would see a
        // change of frequency and take it over.
        Device(1).current_vfo = engine_->current;
        // A busy device is what keeps the start mode waiting. With idle devices it would go on to
        // the next mode.
        Device(1).driver_state = test.mode == SCAN_MODE_START ? 1 : 0;
        EXPECT_EQ(Step(), test.delay);
        EXPECT_EQ(Mode(), test.mode);
    }
}

// ---- The ordinary cycle -------------------------------------------------------------------------

TEST_F(ScanModesTest, QuietChannelsAreVisitedInTurn) {
    LoadList();
    EXPECT_EQ(Mode(), SCAN_MODE_START);
    // The start mode waits 100 ms at a time, so 101 ms is just past its first look.
    Step(101);
    EXPECT_EQ(Mode(), SCAN_MODE_NEXT); // the devices are idle
    Step();
    EXPECT_EQ(Mode(), SCAN_MODE_DWELL);
    EXPECT_EQ(CurrentFrequency(), kF1);
    EXPECT_EQ(ScanValue(engine_->countdown), 100);
    EXPECT_EQ(driver_.Controls(), (std::vector<int>{CTRL_OUTPUTS_RESET}));
    // Changes of frequency are collected rather than single steps, since a dwell spans several
    // steps. Three dwells of 100 ms fit in the 400 ms that 40 steps of 10 ms allow, and the fourth
    // element shows the list wrapping from kF3 back to kF1.
    std::vector<DWORD> visited{CurrentFrequency()};
    for (int i = 0; i < 40 && visited.size() < 4; ++i) {
        Step(10);
        if (CurrentFrequency() != visited.back()) visited.push_back(CurrentFrequency());
    }
    EXPECT_EQ(visited, (std::vector<DWORD>{kF1, kF2, kF3, kF1}));
    EXPECT_EQ(HistoryCount(), 0);
}

TEST_F(ScanModesTest, TrafficIsConfirmedHeldHungAndLogged) {
    LoadList();
    Device(1).FalseAlarm = 100;
    StartScanning();
    driver_.Hear(Heard(kF1, true, 90));
    Step();
    EXPECT_EQ(Mode(), SCAN_MODE_CONFIRM);
    Step();
    EXPECT_EQ(Mode(), SCAN_MODE_HIT);
    EXPECT_EQ(driver_.Controls().back(), CTRL_OUT2_OFF);
    // Copied now because the field returns to 0 once the hang is over; 0 means no hit is in
    // progress.
    const DWORD start = engine_->hit_start_tick;
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(Step(20), 20u);
        EXPECT_EQ(Mode(), SCAN_MODE_HIT);
    }
    driver_.Silence(kF1);
    Step(20);
    EXPECT_EQ(Mode(), SCAN_MODE_HANG);
    EXPECT_EQ(ScanValue(engine_->countdown), 300);
    // The 40 steps of 20 ms above kept the signal open for 800 ms, which the air time must at
    // least cover.
    EXPECT_GE(ScanValue(engine_->air_time), 800u);
    EXPECT_EQ(HistoryCount(), 0); // not before the hang is over
    // The hang of 300 ms needs 15 steps of 20 ms, well inside the limit of 40. Its end logs the
    // hit, clears the start tick and moves the scan on to the next entry.
    ASSERT_TRUE(StepUntil(SCAN_MODE_DWELL, 40, 20));
    EXPECT_EQ(CurrentFrequency(), kF2);
    EXPECT_EQ(ScanValue(engine_->hit_start_tick), 0u);
    const std::vector<scan_history_record> history = History();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(ScanValue(history[0].frequency), kF1);
    EXPECT_EQ(ScanValue(history[0].tag), 1);
    EXPECT_NE(start, 0u);
}

TEST_F(ScanModesTest, AFalseAlarmReturnsToTheScan) {
    LoadList();
    // Four samples are taken before the decision. One open sample followed by three quiet ones
    // completes the four, so the mode is still confirming after the third and leaves on the
    // fourth.
    driver_.ConfirmSamples(4);
    StartScanning();
    driver_.Hear(Heard(kF1, true, 90));
    Step();
    ASSERT_EQ(Mode(), SCAN_MODE_CONFIRM);
    Step(); // one open sample of four
    driver_.Silence(kF1);
    Step();
    Step();
    EXPECT_EQ(Mode(), SCAN_MODE_CONFIRM);
    Step();
    EXPECT_EQ(Mode(), SCAN_MODE_NEXT);
    EXPECT_EQ(ScanValue(engine_->hit_start_tick), 0u);
    Step();
    // A refused signal moves the scan on to the next entry; kF1 is not tried again at once.
    EXPECT_EQ(CurrentFrequency(), kF2);
}

TEST_F(ScanModesTest, ASignalBackDuringTheHangResumesTheSameHit) {
    LoadList();
    StartScanning();
    driver_.Hear(Heard(kF1, true, 90));
    ASSERT_TRUE(StepUntil(SCAN_MODE_HIT));
    const DWORD start = engine_->hit_start_tick;
    driver_.Silence(kF1);
    Step(20);
    ASSERT_EQ(Mode(), SCAN_MODE_HANG);
    // The signal returns 120 ms into a hang of 300 ms. The unchanged start tick below is what
    // shows that the old hit went on and no new one was opened.
    Step(100);
    driver_.Hear(Heard(kF1, true, 90));
    Step(20);
    EXPECT_EQ(Mode(), SCAN_MODE_HIT);
    EXPECT_EQ(ScanValue(engine_->hit_start_tick), start);
    EXPECT_EQ(CurrentFrequency(), kF1);
}

TEST_F(ScanModesTest, AHangOnAKeepIdChannelStaysOnThatChannel) {
    ScanProgramBuilder builder;
    const int keep = builder.AddSingle(kF1);
    // With this flag the scan dwells on the same channel again after a hang, with stay set to 255,
    // until id_hold_ms has passed.
    builder.Channel(keep).chan_flags = 0x100;
    builder.Channel(keep).template_record.hang = 100;
    builder.Channel(keep).template_record.dwell = 100;
    // A second channel is needed to tell staying from moving on: with one channel alone the scan
    // would come back to kF1 either way.
    builder.AddSingle(kF2);
    Load(builder);
    engine_->id_hold_ms = 1000;
    StartScanning();
    driver_.Hear(Heard(kF1, true, 90));
    ASSERT_TRUE(StepUntil(SCAN_MODE_HIT));
    driver_.Silence(kF1);
    ASSERT_TRUE(StepUntil(SCAN_MODE_DWELL, 40, 20));
    EXPECT_EQ(ScanValue(engine_->stay), 255);
    EXPECT_EQ(CurrentFrequency(), kF1); // the selection stays on the channel
    // Once the hold time has passed without the ID, the dwell's end lets the scan move on.
    clock_.Advance(1000);
    ASSERT_TRUE(StepUntil(SCAN_MODE_DWELL, 40, 20));
    // The result is not checked, because the loop below keeps stepping until the frequency
    // changes, whether or not settling was seen.
    StepUntil(SCAN_MODE_SETTLE, 40, 20);
    for (int i = 0; i < 40 && CurrentFrequency() == kF1; ++i)
        Step(20);
    EXPECT_EQ(CurrentFrequency(), kF2);
    EXPECT_EQ(ScanValue(engine_->stay), 0);
}

TEST_F(ScanModesTest, APausedEngineSelectsNothing) {
    LoadList();
    SetMode(SCAN_MODE_NEXT);
    engine_->hold = 255;
    EXPECT_EQ(Step(), SCAN_DELAY_PAUSED_MS) << "the resume steps it; until then a look a second";
    EXPECT_EQ(Mode(), SCAN_MODE_NEXT);
}

TEST_F(ScanModesTest, TheStartModeWaitsForBusyDevicesAtMostFiveSeconds) {
    LoadList(ENGINE_KIND_NORMAL, 2);
    // One busy device out of two is enough to hold up the start. After 49 steps of 100 ms, 4900 ms
    // have passed and the engine still waits; the fiftieth reaches 5000 ms and sends it to idle,
    // not into the scan.
    Device(2).driver_state = 1;
    for (int i = 0; i < 49; ++i)
        Step(100);
    EXPECT_EQ(Mode(), SCAN_MODE_START);
    Step(100);
    EXPECT_EQ(Mode(), SCAN_MODE_IDLE);
}

TEST_F(ScanModesTest, SettlingGivesUpOnADeviceThatKeepsHolding) {
    LoadList();
    // The hold is far longer than the one second that settling allows, so the radio does not
    // release within the test.
    driver_.HoldTuning(1000000);
    SetMode(SCAN_MODE_NEXT);
    EXPECT_EQ(Step(), 10u);
    EXPECT_EQ(Mode(), SCAN_MODE_SETTLE);
    // It looks again every 20 ms for the radio's answer, the last look when the second is up.
    for (int i = 0; i < 49; ++i)
        EXPECT_EQ(Step(20), 20u);
    // The delay shrinks to the time that is left: 49 steps of 20 ms make 980 ms, this one makes
    // 990 ms, and the step after it reaches the full 1000 ms and gives up.
    EXPECT_EQ(Step(10), 10u) << "10 ms of the second are left";
    EXPECT_EQ(Mode(), SCAN_MODE_SETTLE);
    Step(10);
    EXPECT_EQ(Mode(), SCAN_MODE_NEXT);
}

TEST_F(ScanModesTest, ADeviceThatPreTunesGetsTheNextFrequency) {
    LoadList();
    // Turns on the lookahead for this device: while the engine dwells on kF1, the radio is already
    // given kF2.
    Device(1).control_byte_0 = 255;
    SetMode(SCAN_MODE_NEXT);
    Step();
    EXPECT_EQ(Mode(), SCAN_MODE_DWELL);
    // A mode's driver command is DRV_SCAN_MODE_BASE plus the mode number, so ordinary tunes and
    // pre-tunes can be counted apart.
    EXPECT_EQ(driver_.FrequenciesOf(DRV_SCAN_MODE_BASE + SCAN_MODE_LOOKAHEAD), (std::vector<DWORD>{kF2}));
    EXPECT_EQ(ScanValue(engine_->channel_index), 0);

    engine_->kind = ENGINE_KIND_PEER; // never pre-tunes
    for (int i = 0; i < 40; ++i)
        Step();
    // Shows that the scan kept tuning after the change of kind. Without this check, an engine that
    // had stopped would also leave the lookahead count at 1.
    EXPECT_GE(driver_.CountOf(DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT), 3);
    EXPECT_EQ(driver_.CountOf(DRV_SCAN_MODE_BASE + SCAN_MODE_LOOKAHEAD), 1);
}

TEST_F(ScanModesTest, AHoldChannelParksTheEngineFollowingTheRadio) {
    // Selecting an entry of a channel with this flag leads to the follow mode instead of a dwell.
    LoadList(ENGINE_KIND_NORMAL, 0, 0x100000);
    SetMode(SCAN_MODE_NEXT);
    Step();
    EXPECT_EQ(Mode(), SCAN_MODE_FOLLOW);
    EXPECT_EQ(driver_.Controls(), (std::vector<int>{CTRL_OUT1_ON, CTRL_OUT2_OFF}));
}

// ---- Lock-outs ----------------------------------------------------------------------------------

TEST_F(ScanModesTest, LockedEntriesAreNeverTuned) {
    LoadList();
    // The 2 is the tag of the entry on kF2, not its position in the list.
    ASSERT_EQ(token_mark(engine_, 2, TOKEN_LOCKED), SCAN_OK);
    SetMode(SCAN_MODE_NEXT);
    for (int i = 0; i < 60; ++i)
        Step(10);
    std::vector<DWORD> tuned = driver_.FrequenciesOf(DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT);
    // Guards the loop below, which would pass on an empty list if nothing had been tuned.
    ASSERT_GE(tuned.size(), 4u);
    for (DWORD f : tuned)
        EXPECT_NE(f, kF2);
}

TEST_F(ScanModesTest, ATemporaryLockOutEndsAfterAQuietDwellOnItsLastCount) {
    LoadList();
    ASSERT_EQ(token_mark(engine_, 2, TOKEN_TEMP_FIRST), SCAN_OK);
    SetMode(SCAN_MODE_NEXT);
    // Four passes over the entry, then it is tuned with the last count.
    for (int i = 0; i < 200 && driver_.CountOf(DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT) < 10; ++i)
        Step(10);
    const std::vector<DWORD> tuned = driver_.FrequenciesOf(DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT);
    // The stepping stops at the tenth tune. Four rounds skip kF2 and give eight tunes of kF1 and
    // kF3; the fifth round tunes kF1 and then kF2.
    EXPECT_EQ(tuned, (std::vector<DWORD>{kF1, kF3, kF1, kF3, kF1, kF3, kF1, kF3, kF1, kF2}));
    EXPECT_EQ(ScanValue(engine_->current.lockout_counter), 53);
    for (int i = 0; i < 40 && CurrentFrequency() == kF2; ++i) // until the quiet dwell is over
        Step(20);
    // Offset 21 is the last byte of the second entry. The lock-out mark sits in place of the yield
    // token there, and the quiet dwell puts the yield back.
    const BYTE* list = static_cast<const BYTE*>(program_address(engine_, Channel(0)->token_list, 22));
    EXPECT_EQ(list[21], TOKEN_YIELD);
    // Nothing was heard in this test, so the one record comes from the end of the lock-out itself
    // and carries flag 0x8.
    const std::vector<scan_history_record> history = History();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(ScanValue(history[0].flags) & 0x8u, 0x8u);
}

// ---- Tones and IDs ------------------------------------------------------------------------------

TEST_F(ScanModesTest, TheExpectedToneMakesAHit) {
    LoadTone();
    StartScanning();
    driver_.Hear(Heard(kF1, true, 90, ScanHeardId(1234, kCtcss)));
    Step();
    Step();
    EXPECT_EQ(Mode(), SCAN_MODE_TONE_WAIT);
    EXPECT_EQ(ScanValue(engine_->countdown), 200);
    Step();
    EXPECT_EQ(Mode(), SCAN_MODE_HIT);
    // A decoder repeating the tone only confirms the call.
    engine_->current_id = ScanId(1234, kCtcss);
    driver_.Redeliver();
    // Moves the clock on so that a refreshed id_seen_tick differs from the one set when the hit
    // began. The 320 ms that pass in all stay under the 400 ms after which a missing tone ends the
    // hit.
    clock_.Advance(300);
    Step(20);
    EXPECT_EQ(Mode(), SCAN_MODE_HIT);
    EXPECT_EQ(ScanValue(engine_->id_seen_tick), Tick());
    EXPECT_EQ(HistoryCount(), 0);
}

TEST_F(ScanModesTest, AnotherToneOrNoneLeavesTheChannel) {
    LoadTone();
    StartScanning();
    driver_.Hear(Heard(kF1, true, 90, ScanHeardId(999, kCtcss)));
    Step();
    Step();
    ASSERT_EQ(Mode(), SCAN_MODE_TONE_WAIT);
    // A wrong tone is refused on the next step, without waiting for the 200 ms to run out, and the
    // ID that was heard stays in current_id.
    Step();
    EXPECT_EQ(Mode(), SCAN_MODE_NEXT);
    EXPECT_EQ(ScanValue(engine_->current_id.value), 999u);
    Step();
    EXPECT_EQ(CurrentFrequency(), kF2);

    // No tone at all: the tone wait runs out.
    for (int i = 0; i < 40 && !(Mode() == SCAN_MODE_DWELL && CurrentFrequency() == kF1); ++i)
        Step();
    ASSERT_EQ(CurrentFrequency(), kF1);
    driver_.Hear(Heard(kF1, true, 90));
    Step();
    Step();
    ASSERT_EQ(Mode(), SCAN_MODE_TONE_WAIT);
    // Three steps make 150 ms of the 200 ms wait, so the mode holds; the 100 ms step after them
    // passes the limit. A signal without a tone does not become a hit on an entry that expects
    // one.
    for (int i = 0; i < 3; ++i)
        Step(50);
    EXPECT_EQ(Mode(), SCAN_MODE_TONE_WAIT);
    Step(100);
    EXPECT_NE(Mode(), SCAN_MODE_TONE_WAIT);
    EXPECT_NE(Mode(), SCAN_MODE_HIT);
}

TEST_F(ScanModesTest, AnotherAcceptedIdOnTheFrequencyStartsANewCall) {
    ScanProgramBuilder builder;
    // Both entries share kF1 and differ in tag and expected ID, so a change of tone alone has to
    // move the engine from one to the other.
    builder.AddTokenChannel(TokenList()
                                .Frequency(kF1)
                                .Tag(1)
                                .ExpectedId(1234)
                                .IdSystem(kCtcss)
                                .Yield()
                                .Frequency(kF1)
                                .Tag(2)
                                .ExpectedId(5678)
                                .IdSystem(kCtcss)
                                .Yield()
                                .End());
    Load(builder, 1, 2);
    Device(2).capability_word = 1u << kCtcss;
    Device(2).ToneWait = 200;
    StartScanning();
    driver_.Hear(Heard(kF1, true, 90, ScanHeardId(1234, kCtcss)));
    ASSERT_TRUE(StepUntil(SCAN_MODE_HIT, 5));
    for (int i = 0; i < 30; ++i) {
        // A report every five steps of 20 ms refreshes the tone each 100 ms, inside the 400 ms
        // limit, so the first call lasts the full 600 ms.
        if (i % 5 == 0) driver_.Redeliver(); // the decoder keeps reporting the tone
        Step(20);
        ASSERT_EQ(Mode(), SCAN_MODE_HIT);
    }
    EXPECT_EQ(ScanValue(engine_->current_id.value), 1234u);
    // Read for its side effect: it discards earlier records, so what is read below was logged at
    // the change of tone.
    History();
    driver_.Hear(Heard(kF1, true, 90, ScanHeardId(5678, kCtcss)));
    Step(20);
    EXPECT_EQ(Mode(), SCAN_MODE_HIT);
    EXPECT_EQ(ScanValue(engine_->current.channel_tag), 2);
    EXPECT_EQ(ScanValue(engine_->current_id.value), 5678u);
    EXPECT_EQ(ScanValue(engine_->hit_start_tick), Tick());
    const std::vector<scan_history_record> history = History();
    ASSERT_FALSE(history.empty());
    // The finished call is logged under the entry it was heard on, tag 1, although the engine has
    // already switched to tag 2.
    EXPECT_EQ(ScanValue(history.back().tag), 1);
}

TEST_F(ScanModesTest, ALostToneEndsTheHitAfterTwiceTheToneWait) {
    LoadTone();
    engine_->min_hit_ms = 100; // the call lasts under half a second
    StartScanning();
    driver_.Hear(Heard(kF1, true, 90, ScanHeardId(1234, kCtcss)));
    ASSERT_TRUE(StepUntil(SCAN_MODE_HIT, 5));
    const DWORD seen = engine_->id_seen_tick;
    // The tone is not delivered again while the squelch stays open, so the missing tone is what
    // ends the hit. The mode test keeps the loop from running on if the hit ends early.
    while (Tick() - seen <= 400 && Mode() == SCAN_MODE_HIT)
        Step(20);
    Step(20);
    EXPECT_NE(Mode(), SCAN_MODE_HIT);
    EXPECT_EQ(HistoryCount(), 1);
}

TEST_F(ScanModesTest, AQualifyingDeviceConfirmsOrTheHitIsDropped) {
    ScanProgramBuilder builder;
    // Record flag 0x1 sends a confirmed signal to the qualify mode, where an open squelch alone is
    // not enough to make a hit.
    builder.AddTokenChannel(TokenList().Frequency(kF1).Tag(1).RecordFlags(0x1).Dwell(50).Yield().End());
    Load(builder);
    StartScanning();
    driver_.Hear(Heard(kF1, true, 90));
    Step();
    Step();
    ASSERT_EQ(Mode(), SCAN_MODE_QUALIFY);
    EXPECT_EQ(ScanValue(engine_->countdown), 200);
    // 150 ms of the 200 ms countdown pass here; the fourth step uses up the rest and the hit is
    // dropped.
    for (int i = 0; i < 3; ++i)
        Step(50);
    EXPECT_EQ(Mode(), SCAN_MODE_QUALIFY);
    Step(50);
    EXPECT_NE(Mode(), SCAN_MODE_QUALIFY);
    EXPECT_NE(Mode(), SCAN_MODE_HIT);

    // kF1 is still on the air and is the one entry in the list, so the scan comes back to it and
    // qualifies it again.
    ASSERT_TRUE(StepUntil(SCAN_MODE_QUALIFY, 40));
    ScanHeard confirmed = Heard(kF1, true, 90);
    confirmed.confirm = true;
    driver_.Hear(confirmed);
    Step(50);
    EXPECT_EQ(Mode(), SCAN_MODE_HIT);
}

TEST_F(ScanModesTest, TheLevelWindowAcceptsSignalsInsideIt) {
    ScanProgramBuilder builder;
    // Record flag 0x2 sends a confirmed signal to the level window mode. Strength 120 lies above
    // the window and 70 inside it.
    builder.AddTokenChannel(
        TokenList().Frequency(kF1).Tag(1).RecordFlags(0x2).Raw({37, 50, 38, 100}).Dwell(50).Yield().End());
    Load(builder);
    StartScanning();
    driver_.Hear(Heard(kF1, true, 120)); // too strong
    Step();
    Step();
    ASSERT_EQ(Mode(), SCAN_MODE_LEVEL_WINDOW);
    for (int i = 0; i < 9; ++i)
        Step();
    EXPECT_EQ(Mode(), SCAN_MODE_LEVEL_WINDOW);
    Step();
    EXPECT_NE(Mode(), SCAN_MODE_LEVEL_WINDOW); // ten observations: given up

    ASSERT_TRUE(StepUntil(SCAN_MODE_DWELL, 40));
    driver_.Hear(Heard(kF1, true, 70));
    ASSERT_TRUE(StepUntil(SCAN_MODE_LEVEL_WINDOW, 5));
    // With readings inside the window, four steps are enough for a hit, well before the ten
    // observations at which the mode gives up.
    for (int i = 0; i < 4; ++i)
        Step();
    EXPECT_EQ(Mode(), SCAN_MODE_HIT);
}

TEST_F(ScanModesTest, TheToneIsCheckedAgainWhenTheSignalComesBackDuringTheHang) {
    LoadTone();
    StartScanning();
    driver_.Hear(Heard(kF1, true, 90, ScanHeardId(1234, kCtcss)));
    ASSERT_TRUE(StepUntil(SCAN_MODE_HIT, 5));
    driver_.Silence(kF1);
    Step(20);
    ASSERT_EQ(Mode(), SCAN_MODE_HANG);
    // An entry without an expected ID would return straight to the hit here. This one has to hear
    // its tone again first.
    driver_.Hear(Heard(kF1, true, 90, ScanHeardId(1234, kCtcss)));
    Step(20);
    EXPECT_EQ(Mode(), SCAN_MODE_TONE_RECHECK);
    // The countdown takes the longer of the two times, the 300 ms hang over the 200 ms tone wait.
    EXPECT_EQ(ScanValue(engine_->countdown), 300); // the hang outlasts the tone wait here
    Step(50);
    EXPECT_EQ(Mode(), SCAN_MODE_HIT);
}

TEST_F(ScanModesTest, ASlaveWithAnEmptyHitListWatchesItsLastFrequency) {
    LoadList(ENGINE_KIND_SLAVE);
    SetMode(SCAN_MODE_NEXT);
    EXPECT_EQ(Step(), 10000u); // nothing to watch
    engine_->current.frequency = kF2;
    engine_->current.channel_tag = 2;
    // Once it has a frequency, the slave looks every 10 ms while staying in the next mode, and a
    // signal takes it directly to confirming, without a dwell.
    EXPECT_EQ(Step(), 10u);
    EXPECT_EQ(Mode(), SCAN_MODE_NEXT);
    driver_.Hear(Heard(kF2, true, 60));
    Step();
    EXPECT_EQ(Mode(), SCAN_MODE_CONFIRM);
}

TEST_F(ScanModesTest, AOneFrequencyRangeLogsEachObservedSignal) {
    ScanProgramBuilder builder;
    builder.AddRange(kF1, kF1 + 100000, 25000, 10, 5);
    Load(builder);
    engine_->hold = 0;
    SetMode(SCAN_MODE_NEXT);
    Step();
    EXPECT_EQ(Mode(), SCAN_MODE_HIT); // no dwell: straight to sampling
    const DWORD sampled = CurrentFrequency();
    // The first frequency sampled is one step above the lower edge: 145500000 + 25000 = 145525000.
    EXPECT_EQ(sampled, kF1 + 25000);
    driver_.Hear(Heard(sampled, true, 70));
    Step(20);
    // A single observation is logged and the engine moves on at once, with no hang. Flag 0x400
    // marks such a record.
    EXPECT_NE(CurrentFrequency(), sampled);
    const std::vector<scan_history_record> history = History();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(ScanValue(history[0].flags) & 0x400u, 0x400u);
}

// ---- Following the radio --------------------------------------------------------------------------

TEST_F(ScanModesTest, FollowingTheRadioLogsEachTransmission) {
    LoadList();
    SetMode(SCAN_MODE_FOLLOW);
    engine_->current.frequency = kF1;
    engine_->follow_squelch = 0;
    // The radio is tuned away from the frequency the engine holds. The engine takes over the
    // radio's frequency and starts its timing from that step.
    Device(1).current_vfo.frequency = kF2;
    Step(50);
    EXPECT_EQ(CurrentFrequency(), kF2);
    EXPECT_EQ(ScanValue(engine_->hit_start_tick), Tick());
    driver_.Hear(Heard(kF2, true, 80));
    Step(50);
    const DWORD opened = Tick();
    EXPECT_EQ(ScanValue(engine_->last_seen_tick), opened);
    // Keeps the signal open for another 600 ms, long enough for the transmission to be logged. The
    // step that sees the silence brings the air time to 650 ms.
    for (int i = 0; i < 12; ++i)
        Step(50);
    driver_.Silence(kF2);
    Step(50);
    EXPECT_EQ(ScanValue(engine_->air_time), Tick() - opened);
    const std::vector<scan_history_record> history = History();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(ScanValue(history[0].frequency), kF2);
    EXPECT_EQ(Mode(), SCAN_MODE_FOLLOW);
}

// Tuned away by hand while the engine follows the radio: the open hit is logged on the frequency
// it was heard on, with its own signal, and the quiet frequency tuned to logs nothing.
TEST_F(ScanModesTest, ATuneAwayWhileFollowingLogsTheHitWhereItWasHeard) {
    LoadList();
    SetMode(SCAN_MODE_FOLLOW);
    engine_->current.frequency = kF1;
    engine_->follow_squelch = 0;
    Device(1).current_vfo.frequency = kF1;
    driver_.Hear(Heard(kF1, true, 80));
    for (int i = 0; i < 13; ++i)
        Step(50);
    // kF1 is still on the air at this point, so the hit ends because of the tuning and not because
    // its squelch closed.
    Device(1).current_vfo.frequency = kF2; // the keypad's tune
    for (int i = 0; i < 4; ++i)
        Step(50);
    EXPECT_EQ(CurrentFrequency(), kF2);
    const std::vector<scan_history_record> history = History();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(ScanValue(history[0].frequency), kF1);
    EXPECT_EQ(ScanValue(history[0].max), 80);
    EXPECT_EQ(ScanValue(engine_->signal_obs), 0u) << "the quiet frequency starts with no readings";
}

// The window's pause (mode 7) taken at a point of a hit, then a tune away by hand and a resume: a
// hit fading in its hang is logged once, where it was heard and as the engine kept it; a hit the
// hang already logged, or none, adds nothing, and the frequency tuned to logs nothing.
struct PauseAndTuneCase {
    const char* when;
    bool heard;     // a transmission on kF1 before the pause
    bool hang_over; // its hang ran out, logging it, before the pause
};

TEST_F(ScanModesTest, APauseAndATuneAwayLogWhatWasHeardOnce) {
    constexpr DWORD kTuned = 147000000;
    const std::vector<PauseAndTuneCase> cases = {
        {"a hit fading in its hang", true, false},
        {"a hit already logged", true, true},
        {"nothing heard", false, false},
    };
    for (const PauseAndTuneCase& test : cases) {
        SCOPED_TRACE(test.when);
        LoadList();
        StartScanning();
        // Collects the records read before the pause and those read after the resume, so that a
        // hit logged on both sides would show up as two.
        std::vector<scan_history_record> logged;
        DWORD air = 0;
        std::uint64_t start = 0;
        if (test.heard) {
            driver_.Hear(Heard(kF1, true, 90));
            ASSERT_TRUE(StepUntil(SCAN_MODE_HIT));
            for (int i = 0; i < 40; ++i)
                Step(20);
            driver_.Silence(kF1);
            Step(20);
            ASSERT_EQ(Mode(), SCAN_MODE_HANG);
            // Both values are taken as the hang begins. The record has to match them exactly, so
            // neither the rest of the hang nor the pause may add to the air time.
            air = engine_->air_time;
            start = engine_->hit_start_precise;
            // Uses 100 ms of the 300 ms hang, so the pause falls in the middle of it unless the
            // case lets it run out.
            Step(100); // the end-of-hit delay runs
            if (test.hang_over) {
                ASSERT_TRUE(StepUntil(SCAN_MODE_DWELL, 40, 20));
            }
            ASSERT_EQ(Mode(), test.hang_over ? SCAN_MODE_DWELL : SCAN_MODE_HANG);
            logged = History();
            ASSERT_EQ(logged.size(), test.hang_over ? 1u : 0u);
        }
        ASSERT_EQ(Execute(ECMD_SET_MODE, SCAN_MODE_FOLLOW), SCAN_OK);
        for (int i = 0; i < 4; ++i)
            Step(50);
        Device(1).current_vfo.frequency = kTuned; // the keypad's tune, off any channel
        Device(1).current_vfo.channel_tag = 0;
        for (int i = 0; i < 4; ++i)
            Step(50);
        ASSERT_EQ(CurrentFrequency(), kTuned);
        ASSERT_EQ(Execute(ECMD_RESUME), SCAN_OK);
        Step(50);
        ASSERT_NE(Mode(), SCAN_MODE_FOLLOW);

        for (const scan_history_record& record : History())
            logged.push_back(record);
        // An ASSERT, because logged[0] is read below and must exist.
        ASSERT_EQ(logged.size(), test.heard ? 1u : 0u);
        if (!test.heard) continue;
        const scan_history_record& hit = logged[0];
        EXPECT_EQ(ScanValue(hit.frequency), kF1);
        EXPECT_EQ(ScanValue(hit.tag), 1);
        EXPECT_EQ(ScanValue(hit.air_ms), air);
        EXPECT_EQ(ScanValue(hit.start_precise), start);
        // The lowest reading is 90 as well: no quiet reading from the hang or from the frequency
        // tuned to may be mixed into the hit.
        EXPECT_EQ(ScanValue(hit.min), 90);
        EXPECT_EQ(ScanValue(hit.max), 90);
    }
}

// The window's pause (mode 7) and its resume with no tune between: a held hit is logged once,
// whether its squelch closed during the pause or it was still on the air at the resume, with the
// air time it was on the air; a pause on a quiet channel logs nothing.
struct PauseAndResumeCase {
    const char* when;
    bool heard;        // a transmission on kF1 held when the pause comes
    bool ends_in_hold; // its squelch closes during the pause
};

TEST_F(ScanModesTest, APauseAndAResumeLogWhatWasHeardOnce) {
    const std::vector<PauseAndResumeCase> cases = {
        {"a held hit that ends during the pause", true, true},
        {"a held hit still on the air at the resume", true, false},
        {"a quiet channel", false, false},
    };
    for (const PauseAndResumeCase& test : cases) {
        SCOPED_TRACE(test.when);
        LoadList();
        StartScanning();
        DWORD on_air_from = 0;
        if (test.heard) {
            driver_.Hear(Heard(kF1, true, 90));
            ASSERT_TRUE(StepUntil(SCAN_MODE_HIT));
            // The air time is measured from the step that entered the hit, not from when the
            // signal was first heard.
            on_air_from = Tick();
            for (int i = 0; i < 40; ++i) // longer than the shortest hit logged
                Step(20);
        }
        ASSERT_EQ(Execute(ECMD_SET_MODE, SCAN_MODE_FOLLOW), SCAN_OK);
        for (int i = 0; i < 4; ++i)
            Step(50);
        ASSERT_EQ(Mode(), SCAN_MODE_FOLLOW);
        DWORD on_air_until = 0;
        if (test.ends_in_hold) {
            driver_.Silence(kF1);
            Step(50);
            // The close is noticed by the step just taken: 800 ms of hit, 200 ms of pause and this
            // 50 ms make 1050 ms. The three steps that follow must not be counted.
            on_air_until = Tick();
            for (int i = 0; i < 3; ++i)
                Step(50);
        }
        ASSERT_EQ(Execute(ECMD_RESUME), SCAN_OK);
        Step(50);
        // A signal still on the air is counted up to the step that handles the resume: again 800 +
        // 200 + 50 = 1050 ms.
        if (!test.ends_in_hold) on_air_until = Tick();
        ASSERT_NE(Mode(), SCAN_MODE_FOLLOW);

        const std::vector<scan_history_record> logged = History();
        ASSERT_EQ(logged.size(), test.heard ? 1u : 0u);
        if (!test.heard) continue;
        const scan_history_record& hit = logged[0];
        EXPECT_EQ(ScanValue(hit.frequency), kF1);
        EXPECT_EQ(ScanValue(hit.tag), 1);
        EXPECT_EQ(ScanValue(hit.air_ms), on_air_until - on_air_from);
        EXPECT_EQ(ScanValue(hit.max), 90);
        // The second case leaves kF1 on the air, and the quiet channel case after it has to start
        // without a signal.
        driver_.Silence(kF1);
    }
}

// ---- A SEARCH engine ------------------------------------------------------------------------------

TEST_F(ScanModesTest, ASearchEngineMarksItsHitsOpenAndClosed) {
    LoadList(ENGINE_KIND_SEARCH);
    StartScanning();
    driver_.Hear(Heard(kF1, true, 90));
    Step();
    Step();
    Step();
    // Mode 5 reports the hit and moves on at once.
    EXPECT_NE(Mode(), SCAN_MODE_HIT);
    // Points into the loaded program, so the reads through it further down see the engine's later
    // changes. Offset 10 is the last byte of the first entry, where the search mark replaces the
    // yield token.
    const BYTE* list = static_cast<const BYTE*>(program_address(engine_, Channel(0)->token_list, 11));
    EXPECT_EQ(list[10], TOKEN_SEARCH_HIT);
    std::vector<scan_history_record> history = History();
    ASSERT_EQ(history.size(), 1u);
    // Of the two bits masked here, 0x20 marks the record of a hit that opened and 0x40 that of one
    // that closed.
    EXPECT_EQ(ScanValue(history[0].flags) & 0x60u, 0x20u);
    EXPECT_EQ(Posted(WM_SCAN_MODE_CHANGED), 0u);

    driver_.Silence(kF1);
    // The engine has moved on from kF1, so it has to come round to that entry again before it can
    // notice the silence and restore the yield token.
    for (int i = 0; i < 100 && list[10] == TOKEN_SEARCH_HIT; ++i)
        Step();
    EXPECT_EQ(list[10], TOKEN_YIELD);
    history = History();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(ScanValue(history[0].flags) & 0x60u, 0x40u);
}

} // namespace
