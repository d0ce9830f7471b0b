/*
 * Checks the engine's state machine: what one step does in a given mode, and what entering or
 * leaving a mode sets up and cleans away. Tests either set a mode and run a whole step, which may
 * pass through several modes, or call scan_step_complete directly to look at one transition alone.
 * Results are read from three places: the engine's fields, the calls and controls recorded by the
 * fake driver, and the messages posted to the client. Mode, countdown and delay carry over from
 * call to call, so a test sets the ones it depends on first.
 */
#include "core/scan_select.h"
#include "scan_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr DWORD kF1 = 145500000;
constexpr DWORD kF2 = 146000000;

class ScanStepTest : public ScanFixture {
protected:
    // Two single-frequency channels; main device 1, second device 2.
    void LoadTwo(BYTE kind = ENGINE_KIND_NORMAL, WORD second = 2) {
        ScanProgramBuilder builder;
        builder.Kind(kind);
        builder.AddSingle(kF1);
        builder.AddSingle(kF2);
        // Some tests pass 0 for the second device so that only device 1 takes part in the
        // transition.
        Load(builder, 1, second);
        // The tests start with the hold off, so that the engine is free to move between the two
        // channels.
        engine_->hold = 0;
    }
};

// ---- The step ---------------------------------------------------------------------------------

TEST_F(ScanStepTest, WithoutAProgramTheEngineGoesIdle) {
    LoadTwo();
    // The program goes away while the engine is in the middle of a dwell, and the step has to
    // notice that before it uses a channel.
    engine_clear_program(engine_);
    SetMode(SCAN_MODE_DWELL);
    EXPECT_EQ(Step(), 99u);
    EXPECT_EQ(Mode(), SCAN_MODE_IDLE);
}

TEST_F(ScanStepTest, CountdownFollowsTheElapsedTime) {
    struct Case {
        WORD countdown;
        DWORD elapsed;
        WORD left;
    };
    LoadTwo();
    // With no time elapsed a step still takes 1 off, so 5 becomes 4 and a countdown cannot stand
    // still. With more elapsed than is left it stops at 0; plain 16-bit subtraction would turn 5 -
    // 7 into 65534.
    for (const Case& test : {Case{5, 0, 4}, Case{5, 7, 0}, Case{5, 5, 0}, Case{5, 3, 2}, Case{0, 0, 0}}) {
        // The parked mode does nothing with the countdown itself, so the result shows the
        // subtraction alone.
        SetMode(SCAN_MODE_PARKED);
        engine_->countdown = test.countdown;
        Step(test.elapsed);
        EXPECT_EQ(ScanValue(engine_->countdown), test.left) << test.countdown << " - " << test.elapsed;
    }
}

TEST_F(ScanStepTest, ParkedModesKeepTheLastDelayAndZeroBecomesTen) {
    LoadTwo();
    // Modes 15 and 19 must behave like the parked mode: the step keeps the mode and returns the
    // stored delay.
    for (int mode : {int(SCAN_MODE_PARKED), 15, 19}) {
        SetMode(mode);
        engine_->next_delay = 37;
        EXPECT_EQ(Step(), 37u);
        // A delay of 0 would make the caller step again without a pause, so 10 is returned in its
        // place.
        engine_->next_delay = 0;
        EXPECT_EQ(Step(), 10u);
        EXPECT_EQ(Mode(), mode);
    }
}

TEST_F(ScanStepTest, TheStopStepReturnsAtOnceAndPostsNothing) {
    LoadTwo();
    SetMode(SCAN_MODE_STOP);
    // A notice is left pending on purpose: even that must not be posted in the stop mode.
    engine_->mode_notice = 255;
    driver_.ClearCalls();
    EXPECT_EQ(Step(), 1u);
    EXPECT_EQ(Posted(WM_SCAN_MODE_CHANGED), 0u);
    EXPECT_EQ(driver_.Calls().size(), 0u);
}

TEST_F(ScanStepTest, ModeNoticesArePostedOnceExceptBySearchEngines) {
    LoadTwo();
    SetMode(SCAN_MODE_PARKED);
    engine_->mode_notice = 255;
    Step();
    EXPECT_EQ(Posted(WM_SCAN_MODE_CHANGED), 1u);
    EXPECT_EQ(ScanValue(engine_->mode_notice), 0);
    // The time of posting is kept along with clearing the request, so the second step has nothing
    // to post.
    EXPECT_EQ(ScanValue(engine_->notice_tick), Tick());
    Step();
    EXPECT_EQ(Posted(WM_SCAN_MODE_CHANGED), 1u);

    // The same pending notice under the search kind leaves the count of posted messages at 1.
    engine_->kind = ENGINE_KIND_SEARCH;
    engine_->mode_notice = 255;
    Step();
    EXPECT_EQ(Posted(WM_SCAN_MODE_CHANGED), 1u);
}

TEST_F(ScanStepTest, PassThroughHandsTheStepToTheMainDevice) {
    LoadTwo();
    // Flag 0x4 hands the whole step over. The driver gets a single call carrying the engine's
    // slot, and the engine leaves its own mode as it was.
    engine_->engine_flags = engine_->engine_flags | 0x4;
    SetMode(SCAN_MODE_NEXT);
    driver_.ClearCalls();
    Step();
    ASSERT_EQ(driver_.Calls().size(), 1u);
    EXPECT_EQ(driver_.Calls()[0].op, DRV_ENGINE_STEP);
    EXPECT_EQ(driver_.Calls()[0].device, 1);
    EXPECT_EQ(driver_.Calls()[0].pointer, std::uintptr_t(slot_));
    EXPECT_EQ(Mode(), SCAN_MODE_NEXT);
}

TEST_F(ScanStepTest, AQuietChannelIsTunedSettledAndListenedToInOneStep) {
    LoadTwo();
    SetMode(SCAN_MODE_NEXT);
    // The dwell must not be 0 here, or the engine would go straight back to the next channel
    // within the step instead of staying in the dwell.
    Channel(0)->template_record.dwell = 100;
    driver_.ClearCalls();
    Step();
    EXPECT_EQ(Mode(), SCAN_MODE_DWELL);
    std::vector<int> ops;
    // Only the mode hooks are of interest; driver calls with lower numbers are dropped.
    for (const ScanHookDriver::Call& call : driver_.Calls())
        if (call.op >= DRV_SCAN_MODE_BASE) ops.push_back(call.op);
    // Mode 9 asks only devices that hold, and none did.
    EXPECT_EQ(ops, (std::vector<int>{53, 103}));
    EXPECT_EQ(ScanValue(engine_->current.frequency), kF1);
}

TEST_F(ScanStepTest, ChannelStepStatisticsCoverBackToBackChannelSteps) {
    LoadTwo();
    SetMode(SCAN_MODE_NEXT);
    // The first step only starts the measurement. The second, 30 ms later, reaches the next
    // channel and so completes one channel step of 30 ms.
    Step();
    Step(30); // mode 3 (dwell 0): back to mode 1 in the same step
    EXPECT_EQ(ScanValue(engine_->step_count), 1u);
    EXPECT_EQ(ScanValue(engine_->step_time_sum), 30u);
    SetMode(SCAN_MODE_HANG);
    engine_->countdown = 100;
    Step();
    // The hang breaks the run of channel steps, so the start tick is dropped; otherwise the time
    // spent listening would count as a channel step.
    EXPECT_EQ(ScanValue(engine_->step_tick), 0u);
}

// ---- Entering and leaving modes -----------------------------------------------------------------

struct EntryCase {
    int mode;
    BYTE kind;
    int countdown;  // -1: not checked
    int next_delay; // -1: not checked
    // True when entering the mode must request a notice to the client; the loop checks both the
    // presence and the absence of the request.
    bool notice;
    // The exact output controls in order; an empty list means that the outputs must not be
    // touched.
    std::vector<int> controls;
};

// The inputs have different values so that a countdown points to its source: 400, the hang,
// appears at modes 6 and 33, 700, the tone hang, at 27, and 1500, the ID hold, at 21 and 32. The
// kind matters for the outputs: at mode 1 a normal engine resets them, a search engine switches
// both off, and a measuring one leaves them alone. The unknown mode 200 gets the same delay and
// notice as mode 0 but keeps its number.
TEST_F(ScanStepTest, EntryActionsTable) {
    const std::vector<EntryCase> cases = {
        {0, ENGINE_KIND_NORMAL, -1, 100, true, {}},
        {1, ENGINE_KIND_NORMAL, -1, 0, false, {CTRL_OUTPUTS_RESET}},
        {1, ENGINE_KIND_SEARCH, -1, 0, false, {CTRL_OUT1_OFF, CTRL_OUT2_OFF}},
        {1, ENGINE_KIND_MEAS, -1, 0, false, {}},
        {3, ENGINE_KIND_NORMAL, 300, 30, false, {}},
        {4, ENGINE_KIND_NORMAL, 150, 10, false, {}},
        {5, ENGINE_KIND_NORMAL, 150, 10, true, {CTRL_OUT1_ON, CTRL_OUT2_OFF}},
        {5, ENGINE_KIND_SEARCH, 150, 10, true, {}},
        {6, ENGINE_KIND_NORMAL, 400, -1, true, {}},
        {7, ENGINE_KIND_NORMAL, -1, -1, false, {CTRL_OUT1_ON, CTRL_OUT2_OFF}},
        {7, ENGINE_KIND_MEAS, -1, -1, false, {}},
        {9, ENGINE_KIND_NORMAL, 1000, 10, false, {}},
        {11, ENGINE_KIND_NORMAL, 800, 10, true, {CTRL_OUT1_OFF, CTRL_OUT2_OFF}},
        {12, ENGINE_KIND_NORMAL, 800, 10, true, {CTRL_OUT1_OFF, CTRL_OUT2_OFF}},
        {13, ENGINE_KIND_NORMAL, 300, 10, true, {CTRL_OUT1_ON}},
        {14, ENGINE_KIND_NORMAL, 2000, 10, true, {}},
        {20, ENGINE_KIND_NORMAL, 2000, -1, false, {}},
        {21, ENGINE_KIND_NORMAL, 1500, -1, true, {}},
        {22, ENGINE_KIND_NORMAL, 500, -1, true, {}},
        {23, ENGINE_KIND_NORMAL, 1000, -1, false, {CTRL_OUT1_OFF, CTRL_OUT2_OFF}},
        {24, ENGINE_KIND_NORMAL, -1, 10, false, {}},
        {25, ENGINE_KIND_NORMAL, 300, 30, false, {}},
        {26, ENGINE_KIND_NORMAL, 800, 10, true, {CTRL_OUT1_ON, CTRL_OUT2_OFF}},
        {27, ENGINE_KIND_NORMAL, 700, -1, true, {}},
        {28, ENGINE_KIND_NORMAL, 1000, -1, false, {CTRL_OUTPUTS_RESET}},
        {31, ENGINE_KIND_NORMAL, 2000, -1, false, {}},
        {32, ENGINE_KIND_NORMAL, 1500, -1, false, {}},
        {33, ENGINE_KIND_NORMAL, 400, -1, true, {}},
        {34, ENGINE_KIND_NORMAL, 10000, -1, false, {CTRL_OUTPUTS_RESET}},
        {200, ENGINE_KIND_NORMAL, -1, 100, true, {}},
    };
    LoadTwo();
    Device(1).FalseAlarm = 150;
    Device(1).ToneWait = 600;
    // The two devices differ, and 800, the longer wait, is what modes 11, 12 and 26 count down.
    Device(2).ToneWait = 800;
    Channel(0)->tone_hang_ms = 700;
    for (const EntryCase& test : cases) {
        SCOPED_TRACE(test.mode);
        // Starting each row from the parked mode keeps the leaving actions of the previous row's
        // mode out of the result.
        SetMode(SCAN_MODE_PARKED);
        engine_->kind = test.kind;
        // A fresh record removes anything an earlier row left in it, such as output flags that
        // would change the controls.
        engine_->current = scan_vfo_record{};
        engine_->current.frequency = kF1;
        engine_->current.dwell = 300;
        engine_->current.hang = 400;
        engine_->current.lockup = 30;
        // The value is 67036 in full; cut to 16 bits it is 1500.
        engine_->id_hold_ms = 0x10000 + 1500; // only the low 16 bits count
        // An unlikely value, so that a mode which fails to set its countdown or delay does not
        // pass by chance.
        engine_->countdown = 12345;
        engine_->next_delay = 12345;
        engine_->mode_notice = 0;
        driver_.ClearCalls();
        scan_step_complete(engine_, Channel(0), test.mode);
        EXPECT_EQ(Mode(), test.mode);
        if (test.countdown >= 0) {
            EXPECT_EQ(ScanValue(engine_->countdown), test.countdown);
        }
        if (test.next_delay >= 0) {
            EXPECT_EQ(ScanValue(engine_->next_delay), DWORD(test.next_delay));
        }
        EXPECT_EQ(ScanValue(engine_->mode_notice) == 255, test.notice);
        EXPECT_EQ(driver_.Controls(), test.controls);
    }
}

TEST_F(ScanStepTest, CountdownEdgesOfTheToneAndQualifyModes) {
    LoadTwo();
    Device(2).ToneWait = 800;
    engine_->current.hang = 300;
    scan_step_complete(engine_, Channel(0), SCAN_MODE_TONE_RECHECK);
    // The longer of tone wait and hang wins: 800 against 300 here, 900 against 800 below.
    EXPECT_EQ(ScanValue(engine_->countdown), 800);
    engine_->current.hang = 900;
    scan_step_complete(engine_, Channel(0), SCAN_MODE_TONE_RECHECK);
    EXPECT_EQ(ScanValue(engine_->countdown), 900);
    Channel(0)->chan_flags = 0x800; // an ID filter waits for the tone only
    scan_step_complete(engine_, Channel(0), SCAN_MODE_TONE_RECHECK);
    // The hang is still 900, yet the channel's ID filter brings the countdown back to the tone
    // wait of 800.
    EXPECT_EQ(ScanValue(engine_->countdown), 800);

    engine_->current.dwell = 50;
    scan_step_complete(engine_, Channel(0), SCAN_MODE_QUALIFY);
    // A dwell of 50 is too short to qualify a signal, so the countdown does not go below 200.
    EXPECT_EQ(ScanValue(engine_->countdown), 200);
}

TEST_F(ScanStepTest, WatchingTheOnlyControlChannelLastsTenSeconds) {
    // A program with a single channel is needed here, so LoadTwo is not used.
    ScanProgramBuilder builder;
    builder.AddSingle(kF1);
    Load(builder);
    scan_step_complete(engine_, Channel(0), SCAN_MODE_CC_WATCH);
    EXPECT_EQ(ScanValue(engine_->countdown), 10000);
}

TEST_F(ScanStepTest, ASampleTimeMoreThanASecondAheadIsClamped) {
    LoadTwo();
    // The delay is the time left until the next sample. 1500 ms ahead is cut to 1000, while the 40
    // below is used as it is.
    engine_->next_sample_tick = Tick() + 1500;
    scan_step_complete(engine_, Channel(0), SCAN_MODE_DWELL);
    EXPECT_EQ(ScanValue(engine_->next_delay), 1000u);
    engine_->next_sample_tick = Tick() + 40;
    scan_step_complete(engine_, Channel(0), SCAN_MODE_DWELL);
    EXPECT_EQ(ScanValue(engine_->next_delay), 40u);
}

TEST_F(ScanStepTest, AHitStartsOnceAndItsOutputsFollowTheRecord) {
    LoadTwo(ENGINE_KIND_NORMAL, 0);
    // A start tick of 0 means that no hit is running, which is what makes this entry count as a
    // new one.
    engine_->hit_start_tick = 0;
    // The two flags turn round the usual controls of a hit, output 1 on and output 2 off.
    engine_->current.output1_off = 1;
    engine_->current.output2_on = 1;
    scan_step_complete(engine_, Channel(0), SCAN_MODE_HIT);
    EXPECT_EQ(driver_.Controls(), (std::vector<int>{CTRL_OUT1_OFF, CTRL_OUT2_ON}));
    const DWORD start = Tick();
    EXPECT_EQ(ScanValue(engine_->hit_start_tick), start);
    EXPECT_EQ(ScanValue(engine_->last_seen_tick), start);
    // The minimum starts at the largest byte value, so any lower sample can replace it.
    EXPECT_EQ(ScanValue(engine_->signal_min), 255);
    EXPECT_NE(ScanValue(engine_->acquire_time), 0u);

    clock_.Advance(700);
    scan_step_complete(engine_, Channel(0), SCAN_MODE_HANG);
    // Leaving the hit adds the time since last_seen_tick, 700 ms, to the air time.
    EXPECT_EQ(ScanValue(engine_->air_time), 700u);
    scan_step_complete(engine_, Channel(0), SCAN_MODE_HIT); // the signal came back
    // Coming back from the hang continues the same hit: the start stays, and only last_seen_tick
    // moves on so that the pause is not added as air time.
    EXPECT_EQ(ScanValue(engine_->hit_start_tick), start);
    EXPECT_EQ(ScanValue(engine_->last_seen_tick), Tick());
}

TEST_F(ScanStepTest, AHitOnAPendingTemporaryLockOutIsMarkedAndPassed) {
    ScanProgramBuilder builder;
    builder.AddTokenChannel(TokenList().Frequency(kF1).Tag(7).Yield().End());
    Load(builder);
    engine_->current.channel_tag = 7;
    // 53 is the count an entry has after being passed over four times. A hit on it now means that
    // the frequency is still busy.
    engine_->current.lockout_counter = 53;
    scan_step_complete(engine_, Channel(0), SCAN_MODE_HIT);
    EXPECT_EQ(Mode(), SCAN_MODE_NEXT);
    EXPECT_EQ(driver_.Controls(), (std::vector<int>{CTRL_OUTPUTS_RESET}));
    const BYTE* list = static_cast<const BYTE*>(program_address(engine_, Channel(0)->token_list, 11));
    // Offset 10 is the entry's yield token. It goes back to the first count, so the entry is
    // passed over for another four passes.
    EXPECT_EQ(list[10], TOKEN_TEMP_FIRST);
}

TEST_F(ScanStepTest, LeavingModesDoesItsBookkeeping) {
    LoadTwo();
    // Leaving a hit adds the air time and keeps the average for the channel.
    SetMode(SCAN_MODE_HIT);
    // 250 ms since the signal was last seen, on top of the 100 already collected, makes the 350
    // expected below.
    engine_->last_seen_tick = Tick() - 250;
    engine_->air_time = 100;
    engine_->avg_signal = 77;
    Device(1).sample_counter = 9;
    Device(1).squelch_sample_counter = 4;
    engine_->end_hit = 255;
    // The average goes to the channel passed in, here channel 1, so that is where it is looked
    // for.
    scan_step_complete(engine_, Channel(1), SCAN_MODE_HANG);
    EXPECT_EQ(ScanValue(engine_->air_time), 350u);
    EXPECT_EQ(ScanValue(Channel(1)->meas_last_avg), 77);
    EXPECT_EQ(ScanValue(engine_->hit_flags) & 0x1000u, 0x1000u);
    EXPECT_EQ(ScanValue(Device(1).sample_counter), 0);
    EXPECT_EQ(ScanValue(Device(1).squelch_sample_counter), 0);

    // Leaving the tone wait tells the client the step is over.
    engine_->end_hit = 0;
    SetMode(SCAN_MODE_TONE_WAIT);
    // Messages from the transition above are dropped, so the single one expected is from leaving
    // the tone wait. Posted messages must be pumped before they can be read.
    sink_.Clear();
    scan_step_complete(engine_, Channel(0), SCAN_MODE_NEXT);
    sink_.Pump();
    const std::vector<PostedMessage> messages = sink_.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, UINT(WM_SCAN_STEP));
    EXPECT_EQ(messages[0].lParam, 0);

    // Leaving the dwell ends an ID follow whose hold time has passed.
    SetMode(SCAN_MODE_DWELL);
    engine_->stay = 255;
    engine_->id_hold_ms = 1000;
    // One millisecond past the hold time of 1000, so the follow ends, and the client is due a
    // notice about it.
    engine_->id_hold_tick = Tick() - 1001;
    engine_->mode_notice = 0;
    scan_step_complete(engine_, Channel(0), SCAN_MODE_NEXT);
    EXPECT_EQ(ScanValue(engine_->stay), 0);
    EXPECT_EQ(ScanValue(engine_->mode_notice), 255);
}

TEST_F(ScanStepTest, AuxiliaryDevicesGetTheNewModesHook) {
    LoadTwo(ENGINE_KIND_NORMAL, 0);
    // The device sits in slot 5 while aux_count is 1, so looking at only the first aux_count slots
    // would miss it.
    engine_->aux_devices[5] = 3;
    engine_->aux_count = 1;
    driver_.ClearCalls();
    scan_step_complete(engine_, Channel(0), SCAN_MODE_HANG);
    // Exactly one hook call is made and it goes to device 3; the main device does not get one
    // here.
    ASSERT_EQ(driver_.CountOf(DRV_SCAN_MODE_BASE + SCAN_MODE_HANG), 1);
    EXPECT_EQ(driver_.Calls().back().device, 3);
}

} // namespace
