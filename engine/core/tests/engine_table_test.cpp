/*
 * Exercises the engine table from allocation through set-up, program load, timed steps and reload
 * to free, checking returned statuses, the engine's record and its slot. Each test builds an
 * engine, loads a program when steps are wanted, then moves virtual time; due timers call the
 * fixture's step function, whose answer is the delay to the next step. Nothing runs between calls
 * to Advance, so step times can be checked to the millisecond. The fixture frees the engines after
 * each test, so handles start again at 1 and tests may name them outright.
 */
#include "core/dispatcher.h"
#include "engine_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Adds the usual starting point to the fixture: a small program image and an engine already
// running it. The image is built afresh on each call, so a test may alter its copy, as the cut-off
// program below does.
class EngineTableTest : public EngineFixture {
protected:
    // A one-channel program and an engine of the right size, set up on device 1.
    ScanProgramImage SmallProgram() {
        ScanProgramBuilder builder;
        builder.AddSingle(145500000);
        return builder.Build();
    }
    // Sizes the block from the image, so the program is sure to have room. Loading also arms the
    // step timer, so the first step is due 101 ms after this returns. The checks are EXPECT
    // because ASSERT needs a function returning void; after a failure the caller still gets the
    // handle, possibly 0.
    WORD LoadedEngine(const ScanProgramImage& image) {
        const WORD handle = NewEngine(image.Pages());
        EXPECT_NE(handle, 0);
        EXPECT_EQ(engine_load_program(handle, image.Program()), SCAN_OK);
        return handle;
    }
};

// ---- Allocation -------------------------------------------------------------------------------

TEST_F(EngineTableTest, AllocationNeedsRoomForTheRecordAndUsesTheLow24BitsOfThePageCount) {
    // Pages are 4096 bytes. 0x01000003 masked to its low 24 bits is 3 and is refused like a plain
    // 3, while 0xFF000004 becomes 4 and succeeds. The rows run in order without a free between
    // them, so the two successes take handles 1 and 2.
    struct Case {
        DWORD pages;
        WORD expected;
    } cases[] = {
        {0, SCAN_E_BAD_ARGUMENT},
        {3, SCAN_E_BAD_ARGUMENT}, // 12288 bytes
        {0x01000003, SCAN_E_BAD_ARGUMENT},
        {4, 1},
        {0xFF000004, 2}, // the high byte is not part of the count
    };
    for (const Case& c : cases) {
        // Clears the error line first, so a nonzero value after the call must come from this
        // refusal and not from an earlier row.
        engine_set_error(0, 0);
        EXPECT_EQ(engine_alloc(c.pages), c.expected) << c.pages;
        if (scan_status_is_error(c.expected)) {
            EXPECT_NE(engine_error_line(), 0u);
        }
    }
    // Handle 2 came from the 0xFF000004 request: its block is 16384 bytes, so the high byte is
    // left out of the stored size too.
    EXPECT_EQ(engine_block_size(engine_from_handle(2)), 4u * 4096u);
}

TEST_F(EngineTableTest, TenEnginesFitAndAnEleventhIsRefusedUntilASlotIsFreed) {
    // Handles count up from 1 in slot order. ASSERT stops at the first mismatch, since the
    // full-table checks below mean nothing unless every slot is taken.
    for (WORD expected = 1; expected <= SCAN_MAX_ENGINES; ++expected)
        ASSERT_EQ(engine_alloc(4), expected);
    EXPECT_EQ(engine_count(), SCAN_MAX_ENGINES);
    EXPECT_EQ(engine_alloc(4), SCAN_E_NO_ENGINE_SLOT);

    // Frees a slot in the middle of the table. The next allocation must return 4, and the one
    // after it must be refused again, so one free makes room for exactly one engine. These engines
    // were never set up, and freeing them still succeeds.
    ASSERT_EQ(engine_free(4), SCAN_OK);
    EXPECT_EQ(engine_alloc(4), 4) << "the first free slot is taken";
    EXPECT_EQ(engine_alloc(4), SCAN_E_NO_ENGINE_SLOT);
}

TEST_F(EngineTableTest, AnAllocatedEngineIsZeroedAndHasItsQueues) {
    // Five pages, one more than the smallest accepted block, so the zero check below also covers
    // space beyond the minimum.
    const WORD handle = engine_alloc(5);
    ASSERT_EQ(handle, 1);
    scan_engine* engine = engine_from_handle(handle);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine_find(engine), engine);
    // Slot numbers count from 0 and handles from 1, so handle 1 sits in slot 0.
    EXPECT_EQ(engine_slot_number(engine), 0);
    const auto* bytes = reinterpret_cast<const BYTE*>(engine);
    // ASSERT ends the test at the first nonzero byte instead of reporting up to 20480 of them.
    for (DWORD i = 0; i < 5 * 4096; ++i)
        ASSERT_EQ(bytes[i], 0) << "byte " << i;

    scan_history_record record{};
    // The queues already work before set-up: the push answers 0 for success, where a freed engine
    // gets -1, and the pop answers 1 for the record it hands back.
    EXPECT_EQ(engine_history_push(engine, &record), 0);
    scan_history_record out{};
    EXPECT_EQ(engine_history_pop(engine, &out), 1);
}

// ---- Set-up -----------------------------------------------------------------------------------

TEST_F(EngineTableTest, SetupFillsZeroDefaultsAndKeepsTheCallersValues) {
    // Each limit is decided by itself: the third row leaves two at zero and gives two, so 0
    // becomes 3000 while 7 stays 7. A min_hit of 1 is kept as it is, so only zero means "use the
    // default".
    struct Case {
        DWORD id_hold;
        WORD history, dtmf, min_hit;
        DWORD want_id_hold;
        WORD want_history, want_dtmf, want_min_hit;
    } cases[] = {
        {0, 0, 0, 0, 3000, 100, 100, 500},
        {1200, 20, 5, 250, 1200, 20, 5, 250},
        {0, 7, 0, 1, 3000, 7, 100, 1},
    };
    // One engine is set up three times. The third row wants 3000 again after the second stored
    // 1200, so a default replaces what an earlier set-up left behind.
    const WORD handle = engine_alloc(4);
    for (const Case& c : cases) {
        scan_engine record = CreationRecord(1);
        record.id_hold_ms = c.id_hold;
        record.history_limit = c.history;
        record.dtmf_limit = c.dtmf;
        record.min_hit_ms = c.min_hit;
        ASSERT_EQ(engine_setup(handle, &record), SCAN_OK);
        const scan_engine& engine = *engine_from_handle(handle);
        EXPECT_EQ(Value(engine.id_hold_ms), c.want_id_hold);
        EXPECT_EQ(Value(engine.history_limit), c.want_history);
        EXPECT_EQ(Value(engine.dtmf_limit), c.want_dtmf);
        EXPECT_EQ(Value(engine.min_hit_ms), c.want_min_hit);
    }
}

TEST_F(EngineTableTest, SetupMakesTheRecordThisEnginesAndBindsItsDevices) {
    // Takes handle 1 out of the way, so the engine under test has handle 2 while its devices are 1
    // and 3. A mix-up between engine and device numbers would then show.
    engine_alloc(4);
    const WORD handle = engine_alloc(4);
    ASSERT_EQ(handle, 2);
    scan_engine record = CreationRecord(1, 3);
    record.program = 0x1234; // a client's leftovers must not look like a loaded program
    // The engine's own number, handle and mode are overwritten whatever the caller put there;
    // notify_window belongs to the caller and must come through unchanged.
    record.self = 99;
    record.engine_handle = 7;
    record.mode = SCAN_MODE_HIT;
    record.notify_window = 0x4242;
    ASSERT_EQ(engine_setup(handle, &record), SCAN_OK);

    const scan_engine& engine = *engine_from_handle(handle);
    EXPECT_EQ(Value(engine.program), 0u);
    EXPECT_EQ(Value(engine.self), 2u);
    EXPECT_EQ(Value(engine.engine_handle), 2);
    EXPECT_EQ(Value(engine.mode), SCAN_MODE_IDLE);
    EXPECT_EQ(Value(engine.main_device), 1u);
    EXPECT_EQ(Value(engine.second_device), 3u);
    EXPECT_EQ(Value(engine.notify_window), 0x4242u);
    EXPECT_EQ(std::string(engine.radio_name), "Receiver");

    // A second device that is not open is not bound.
    record = CreationRecord(2, 9);
    // Setting up the same engine again rebinds it. Only devices 1 to 3 are open, so handle 9
    // leaves second_device at 0, replacing the earlier 3, and the set-up still succeeds. An
    // unusable main device is refused instead, as the next test shows.
    ASSERT_EQ(engine_setup(handle, &record), SCAN_OK);
    EXPECT_EQ(Value(engine_from_handle(handle)->main_device), 2u);
    EXPECT_EQ(Value(engine_from_handle(handle)->second_device), 0u);
}

TEST_F(EngineTableTest, SetupRefusalsLeaveTheEngineAsItWas) {
    const WORD handle = NewEngine(4);
    ASSERT_NE(handle, 0);
    // Keeps every byte of the record, so a refusal that changed any field at all is caught, not
    // just the ones set-up is known to fill.
    scan_engine before;
    std::memcpy(&before, engine_from_handle(handle), sizeof before);

    struct Case {
        DWORD handle;
        WORD main_handle;
        bool null_record;
        WORD expected;
    } cases[] = {
        {handle, 0, false, SCAN_E_BAD_ARGUMENT},                                    // no main device
        {handle, 11, false, SCAN_E_BAD_ARGUMENT},                                   // not a device handle
        {handle, 1, true, SCAN_E_NULL_BUFFER},    {5, 1, false, SCAN_E_BAD_HANDLE}, // a free slot
        {0, 1, false, SCAN_E_BAD_HANDLE},         {11, 1, false, SCAN_E_BAD_HANDLE},
    };
    for (const Case& c : cases) {
        scan_engine record = CreationRecord(c.main_handle);
        // Differs from the 3000 the engine holds, so a set-up that wrote the record before finding
        // the bad argument would fail the comparison below.
        record.id_hold_ms = 1;
        EXPECT_EQ(engine_setup(c.handle, c.null_record ? nullptr : &record), c.expected) << c.handle;
        EXPECT_EQ(std::memcmp(engine_from_handle(handle), &before, sizeof before), 0);
    }
}

// ---- Step timer -------------------------------------------------------------------------------

TEST_F(EngineTableTest, TheFirstStepComes101MsAfterTheLoadAndTheTimerReArmsWithTheStepsDelay) {
    const ScanProgramImage image = SmallProgram();
    const WORD handle = NewEngine(image.Pages());
    scan_engine* engine = engine_from_handle(handle);
    const DWORD loaded_at = clock_.Tick();
    ASSERT_EQ(engine_load_program(handle, image.Program()), SCAN_OK);

    // Three different delays, so each later step's elapsed time shows which answer armed it: the
    // first step answers 30, and the second must report 30.
    DWORD delays[] = {30, 7, 250};
    int next = 0;
    step_action_ = [&](scan_engine*) { return delays[next++ % 3]; };

    Advance(100);
    EXPECT_TRUE(steps_.empty());
    Advance(1);
    ASSERT_EQ(steps_.size(), 1u);
    EXPECT_EQ(steps_[0].engine, engine);
    EXPECT_EQ(steps_[0].tick, loaded_at + 101);
    // Elapsed time for the first step counts from the load, as no step has run before it.
    EXPECT_EQ(steps_[0].elapsed, 101u);
    EXPECT_EQ(steps_[0].slot, 0);
    EXPECT_EQ(steps_[0].mode, SCAN_MODE_START);

    // After the first step the others fall 30, 37 and 287 ms later, so exactly three more fit, the
    // last on the final millisecond.
    Advance(30 + 7 + 250);
    ASSERT_EQ(steps_.size(), 4u);
    EXPECT_EQ(steps_[1].tick - steps_[0].tick, 30u);
    EXPECT_EQ(steps_[1].elapsed, 30u);
    EXPECT_EQ(steps_[2].elapsed, 7u);
    EXPECT_EQ(steps_[3].elapsed, 250u);
    EXPECT_NE(engine_slot_at(0)->step_timer, nullptr);
    EXPECT_EQ(engine_slot_at(0)->running, 255);
}

TEST_F(EngineTableTest, WithoutTheScanCoreTheTimerOnlyKeepsItselfGoing) {
    // The test only holds where scan_mode_step is null; otherwise it is reported as skipped, not
    // failed.
    if (scan_mode_step != nullptr) GTEST_SKIP() << "the step cycle is linked in";
    // This also takes away the fixture's step function, so steps_ stays empty and the slot's
    // last_step_tick has to show that the timer ran.
    engine_set_step_proc(nullptr);
    const WORD handle = LoadedEngine(SmallProgram());
    scan_engine before;
    std::memcpy(&before, engine_from_handle(handle), sizeof before);
    // The first timer at 101 ms and three idle periods end exactly on the last millisecond, which
    // is why last_step_tick can be compared with the current tick.
    Advance(101 + 3 * ENGINE_IDLE_STEP_MS);
    EXPECT_EQ(std::memcmp(engine_from_handle(handle), &before, sizeof before), 0);
    EXPECT_NE(engine_slot_at(0)->step_timer, nullptr);
    EXPECT_EQ(engine_slot_at(0)->last_step_tick, clock_.Tick());
}

TEST_F(EngineTableTest, ArmingBringsTheNextStepForwardWithoutASecondTimer) {
    const WORD handle = LoadedEngine(SmallProgram());
    scan_engine* engine = engine_from_handle(handle);
    // A long delay keeps the next regular step far off, so an extra step from a leftover timer
    // would stand out.
    step_action_ = [](scan_engine*) { return DWORD(1000); };

    Advance(20);
    engine_arm_step_timer(engine);
    // Counting from the load, the timer is armed at 20 and the step comes at 21. The next is due
    // at 1021, and the 999 ms that follow run past 101, when the replaced timer would have fired.
    Advance(1);
    ASSERT_EQ(steps_.size(), 1u);
    // Only the re-armed chain remains: the load's 101 ms timer was replaced.
    Advance(999);
    EXPECT_EQ(steps_.size(), 1u);
    Advance(1);
    EXPECT_EQ(steps_.size(), 2u);

    // A step that arms the timer itself gets the 1 ms step, not a second timer as well.
    bool arm = true;
    // Arms the timer only on its first run; arming in every step would give a step each
    // millisecond and hide the 500 ms delay.
    step_action_ = [&](scan_engine* stepping) {
        if (arm) engine_arm_step_timer(stepping);
        arm = false;
        return DWORD(500);
    };
    Advance(1000);
    ASSERT_EQ(steps_.size(), 3u);
    Advance(1);
    ASSERT_EQ(steps_.size(), 4u);
    // The arming step came at 2021 after the load and the 1 ms step at 2022. These 499 ms reach
    // 2521, where the arming step's own 500 would fall due: still four steps shows that answer was
    // dropped. The fifth comes at 2522.
    Advance(499);
    EXPECT_EQ(steps_.size(), 4u);
    Advance(1);
    EXPECT_EQ(steps_.size(), 5u);

    // A null engine must be accepted quietly, so callers need not check first.
    engine_arm_step_timer(nullptr); // not an engine: nothing happens
}

TEST_F(EngineTableTest, LoadingAgainRestartsTheStepsInsteadOfDoublingThem) {
    const ScanProgramImage image = SmallProgram();
    const WORD handle = LoadedEngine(image);
    step_action_ = [](scan_engine*) { return DWORD(100); };
    // Leaves the old chain in the middle of a delay: its step at 101 ms made the next one due at
    // 201, which is 51 ms after the second load.
    Advance(150);
    ASSERT_EQ(engine_load_program(handle, image.Program()), SCAN_OK);
    steps_.clear();
    Advance(101 + 1000);
    // Steps at 101, 201 and so on to 1101 make 11. Had the old chain survived, its steps at 51,
    // 151 up to 1051 would double that to 22.
    EXPECT_EQ(steps_.size(), 11u);
}

// An engine waiting in a polling mode for its device steps as soon as the device's bytes have
// gone to its driver; in other modes, and for another device, the step keeps its time.
TEST_F(EngineTableTest, ADevicesAnswerStepsAnEngineWaitingForItAtOnce) {
    const WORD handle = LoadedEngine(SmallProgram());
    scan_engine* engine = engine_from_handle(handle);
    BYTE mode = SCAN_MODE_SETTLE;
    // Step notes the mode before calling this, so the mode written here is what the engine waits
    // in until its next step.
    step_action_ = [&](scan_engine* stepping) {
        stepping->mode = mode;
        return DWORD(20);
    };
    Advance(101);
    // The engine keeps a device number, while engine_device_input takes the device record, so the
    // number is looked up first.
    device* main_device = device_queues_device(engine->main_device);
    ASSERT_NE(main_device, nullptr);
    struct Case {
        BYTE mode;
        bool from_main_device;
        int steps_after_1_ms;
    } cases[] = {
        {SCAN_MODE_SETTLE, true, 1},
        {SCAN_MODE_DWELL, true, 1},
        {SCAN_MODE_HIT, true, 0},
        {SCAN_MODE_SETTLE, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        mode = c.mode;
        // Steps are at most 20 ms apart, so one falls in this time and puts the row's mode in the
        // engine. The next regular step is then at least 2 ms away, so a step within the following
        // millisecond can only come from the device's input.
        Advance(20); // a step in that mode
        steps_.clear();
        // Device 3 is open but not bound to this engine, so its input must not bring the step
        // forward even in a polling mode.
        engine_device_input(c.from_main_device ? main_device : &Device(3));
        Advance(1);
        EXPECT_EQ(StepsOf(engine), c.steps_after_1_ms);
        Advance(20);
        steps_.clear();
    }
}

TEST_F(EngineTableTest, AStepThatFreesItsEngineEndsTheChain) {
    const WORD handle = LoadedEngine(SmallProgram());
    step_action_ = [&](scan_engine* engine) {
        // The free runs a stop step through this same function. Without the mode test, that nested
        // call would free the engine again from inside its own free.
        if (engine->mode != SCAN_MODE_STOP) engine_free(handle);
        return DWORD(10);
    };
    // The free happens at 101 ms, leaving 99 ms in which the 10 answered afterwards would show up
    // as more steps if it still armed a timer.
    Advance(200);
    EXPECT_EQ(engine_count(), 0);
    EXPECT_EQ(steps_.size(), 2u) << "the step, then the free's stop step";
}

// ---- Reload -----------------------------------------------------------------------------------

TEST_F(EngineTableTest, ReloadStopsTheOldEngineAndKeepsItsIdentityDevicesAndLimits) {
    ScanProgramBuilder first;
    first.AddSingle(145500000);
    const ScanProgramImage image = first.Build();
    // Built by hand instead of with LoadedEngine, because the record needs values of its own:
    // those that must survive a reload, and three that must not.
    const WORD handle = engine_alloc(image.Pages());
    scan_engine record = CreationRecord(1, 2);
    std::strcpy(record.reader_name, "Decoder");
    record.notify_window = 0x77;
    record.notify_event = 0x55;
    record.id_hold_ms = 1500;
    record.history_limit = 30;
    record.dtmf_limit = 40;
    record.min_hit_ms = 900;
    record.priority_mode = 2;
    record.joined_handle = 3;
    ASSERT_EQ(engine_setup(handle, &record), SCAN_OK);
    ASSERT_EQ(engine_load_program(handle, image.Program()), SCAN_OK);
    // Kept only to compare addresses with the stop step's engine; it must not be read through once
    // the reload has swapped the block.
    scan_engine* old_engine = engine_from_handle(handle);
    Advance(101);
    steps_.clear();

    ScanProgramBuilder second;
    second.AddSingle(150000000);
    second.AddSingle(160000000);
    // Makes the second program need more pages than the first, so the block size below tells the
    // new block from the old.
    second.Padding(20000);
    const ScanProgramImage bigger = second.Build();
    ASSERT_EQ(engine_reload(handle, bigger.Pages(), bigger.Program()), SCAN_OK);

    // The stop step runs inside the reload call, before any time passes, hence the elapsed 0, and
    // it is given the old record, not the new one.
    ASSERT_EQ(steps_.size(), 1u);
    EXPECT_EQ(steps_[0].mode, SCAN_MODE_STOP);
    EXPECT_EQ(steps_[0].elapsed, 0u);
    EXPECT_EQ(steps_[0].engine, old_engine);

    const scan_engine& engine = *engine_from_handle(handle);
    EXPECT_EQ(engine_block_size(&engine), bigger.Pages() * 4096u);
    EXPECT_EQ(Value(engine.main_handle), 1);
    EXPECT_EQ(Value(engine.second_handle), 2);
    EXPECT_EQ(Value(engine.engine_handle), handle);
    EXPECT_EQ(Value(engine.self), DWORD(handle));
    EXPECT_EQ(Value(engine.main_device), 1u);
    EXPECT_EQ(Value(engine.second_device), 2u);
    EXPECT_EQ(std::string(engine.radio_name), "Receiver");
    EXPECT_EQ(std::string(engine.reader_name), "Decoder");
    EXPECT_EQ(Value(engine.notify_window), 0x77u);
    EXPECT_EQ(Value(engine.notify_event), 0u) << "not carried over";
    EXPECT_EQ(Value(engine.id_hold_ms), 1500u);
    EXPECT_EQ(Value(engine.history_limit), 30);
    EXPECT_EQ(Value(engine.dtmf_limit), 40);
    EXPECT_EQ(Value(engine.min_hit_ms), 900);
    EXPECT_EQ(Value(engine.priority_mode), 0) << "not carried over";
    EXPECT_EQ(Value(engine.joined_handle), 0) << "not carried over";
    EXPECT_EQ(Value(engine.mode), SCAN_MODE_START);
    // Channels count from 0, so 1 is the second channel, which the first program does not have.
    // The cast is there because program_channel takes a non-const engine; the record is only read.
    EXPECT_EQ(Value(program_channel(const_cast<scan_engine*>(&engine), 1)->template_record.frequency),
              160000000u);

    // The queues serve the new record; the new engine starts 101 ms later.
    scan_history_record history{};
    EXPECT_EQ(engine_history_push(&engine, &history), 0);
    steps_.clear();
    Advance(100);
    EXPECT_TRUE(steps_.empty());
    Advance(1);
    ASSERT_EQ(steps_.size(), 1u);
    EXPECT_EQ(steps_[0].engine, &engine);
}

TEST_F(EngineTableTest, ReloadRefusalsBeforeTheSwapLeaveTheOldEngineRunning) {
    const ScanProgramImage image = SmallProgram();
    const WORD handle = LoadedEngine(image);
    scan_engine* engine = engine_from_handle(handle);
    // Three pages cannot hold the record, just as for a plain allocation, and 7 is a valid handle
    // number with no engine behind it.
    EXPECT_EQ(engine_reload(handle, 3, image.Program()), SCAN_E_BAD_ARGUMENT);
    EXPECT_EQ(engine_reload(7, image.Pages(), image.Program()), SCAN_E_BAD_HANDLE);
    EXPECT_EQ(engine_from_handle(handle), engine);
    // No time has passed since the load, so exactly one step here means the refusals neither
    // cancelled the first timer nor added another.
    Advance(101);
    EXPECT_EQ(StepsOf(engine), 1);
}

// A refused program, by a reload or a load, leaves the running program running: the same
// record, the same channels, its steps still coming.
TEST_F(EngineTableTest, ARefusedProgramKeepsTheRunningOne) {
    ScanProgramBuilder too_big_builder;
    too_big_builder.AddSingle(1);
    // The reloads below offer only the small image's page count. That count is rounded up to whole
    // pages, so less than one page is spare and 8192 more bytes cannot fit.
    too_big_builder.Padding(8192);
    const ScanProgramImage too_big = too_big_builder.Build();
    ScanProgramBuilder refused_builder;
    // Frequency 7 is the mark check_answer_ refuses by; no other program here uses it.
    refused_builder.AddSingle(7);
    const ScanProgramImage refused = refused_builder.Build();
    ScanProgramBuilder empty_builder;
    const ScanProgramImage empty = empty_builder.Build();
    ScanProgramImage cut = SmallProgram();
    cut.Header().length = SCAN_PROGRAM_HEADER_SIZE + 10; // its channel lies past its end

    struct Case {
        const char* what;
        bool reload;
        const scan_program* program;
        WORD answer;
    } cases[] = {
        {"reload, too big for the block", true, too_big.Program(), WORD(SCAN_E_FULL)},
        {"reload, a channel cut off", true, cut.Program(), WORD(SCAN_E_BAD_ARGUMENT)},
        {"reload, refused by the radio", true, refused.Program(), WORD(SCAN_E_NOT_IDLE)},
        {"load, a channel cut off", false, cut.Program(), WORD(SCAN_E_BAD_ARGUMENT)},
        {"load, no channels", false, empty.Program(), WORD(SCAN_E_EMPTY_PROGRAM)},
        {"load, no program", false, nullptr, WORD(SCAN_E_NULL_BUFFER)},
        {"load, refused by the radio", false, refused.Program(), WORD(SCAN_E_NOT_IDLE)},
    };
    // The status given here is expected back from the reload or load itself, so the driver's
    // reason reaches the caller unchanged. It must be set before the rows run, and it still lets
    // the 145500000 program of LoadedEngine through.
    check_answer_ = [](int, const scan_channel& channel) {
        return channel.template_record.frequency == 7 ? WORD(SCAN_E_NOT_IDLE) : WORD(SCAN_OK);
    };
    const ScanProgramImage image = SmallProgram();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WORD handle = LoadedEngine(image);
        scan_engine* engine = engine_from_handle(handle);
        // Both paths must end alike: the answer comes back, the record stays at the same address
        // and its channel is still the old one.
        const WORD answer = c.reload ? engine_reload(handle, image.Pages(), c.program)
                                     : engine_load_program(handle, c.program);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(engine_from_handle(handle), engine);
        ASSERT_NE(program_channel(engine, 0), nullptr);
        EXPECT_EQ(Value(program_channel(engine, 0)->template_record.frequency), 145500000u);
        steps_.clear();
        Advance(1000);
        // Asks only that steps keep coming, not how many, so the test does not fix what a refused
        // program does to the step times.
        EXPECT_GT(StepsOf(engine), 0);
        engine_free(handle);
    }
}

TEST_F(EngineTableTest, AnEngineCanBeReloadedWithItsOwnProgram) {
    ScanProgramBuilder builder;
    builder.AddSingle(145500000);
    builder.AddSingle(146500000);
    const ScanProgramImage image = builder.Build();
    const WORD handle = LoadedEngine(image);
    scan_engine* engine = engine_from_handle(handle);
    // The program handed in lies in the engine's own block, which this reload replaces. It must be
    // copied before the old block is given up, or the new engine would load from freed memory.
    ASSERT_EQ(engine_reload(handle, image.Pages() + 1, engine_program(engine)), SCAN_OK);
    EXPECT_EQ(Value(program_channel(engine_from_handle(handle), 1)->template_record.frequency), 146500000u);
    // Looks the engine up again because the reload moved it and the earlier pointer is stale. This
    // time the source is the very program being loaded over, so loading must not clear the target
    // before it has read the source.
    ASSERT_EQ(engine_load_program(handle, engine_program(engine_from_handle(handle))), SCAN_OK);
    EXPECT_EQ(Value(program_channel(engine_from_handle(handle), 0)->template_record.frequency), 145500000u);
}

// ---- Free -------------------------------------------------------------------------------------

TEST_F(EngineTableTest, FreeRunsTheStopStepAndEmptiesTheSlot) {
    const WORD handle = LoadedEngine(SmallProgram());
    scan_engine* engine = engine_from_handle(handle);
    Advance(101);
    steps_.clear();
    ASSERT_EQ(engine_free(handle), SCAN_OK);
    ASSERT_EQ(steps_.size(), 1u);
    EXPECT_EQ(steps_[0].mode, SCAN_MODE_STOP);
    EXPECT_EQ(steps_[0].engine, engine);

    EXPECT_EQ(engine_count(), 0);
    EXPECT_EQ(engine_from_handle(handle), nullptr);
    // The pointer is stale from here on and serves only as a value to look up; nothing in the test
    // reads through it.
    EXPECT_EQ(engine_find(engine), nullptr);
    const engine_slot* slot = engine_slot_at(0);
    EXPECT_EQ(Value(slot->record), nullptr);
    EXPECT_EQ(Value(slot->step_timer), nullptr);
    scan_history_record history{};
    EXPECT_EQ(engine_history_push(engine, &history), -1);

    // Every engine operation now refuses the handle, and no step comes any more.
    const ScanProgramImage image = SmallProgram();
    const scan_engine record = CreationRecord(1);
    // Left unset on purpose: the handle is refused, and the contents are never looked at.
    scan_engine copy;
    EXPECT_EQ(engine_setup(handle, &record), SCAN_E_BAD_HANDLE);
    EXPECT_EQ(engine_load_program(handle, image.Program()), SCAN_E_BAD_HANDLE);
    EXPECT_EQ(engine_reload(handle, image.Pages(), image.Program()), SCAN_E_BAD_HANDLE);
    EXPECT_EQ(engine_status_copy(handle, &copy), SCAN_E_BAD_HANDLE);
    // A second free of the same handle is an ordinary refusal, not a second release.
    EXPECT_EQ(engine_free(handle), SCAN_E_BAD_HANDLE);
    steps_.clear();
    Advance(1000);
    EXPECT_TRUE(steps_.empty());
}

TEST_F(EngineTableTest, FreeWithABadHandleLeavesTheTableIntact) {
    const ScanProgramImage image = SmallProgram();
    const WORD first = LoadedEngine(image);
    const WORD second = LoadedEngine(image);
    ASSERT_EQ(engine_free(first), SCAN_OK);
    // In turn: below the first handle, just freed, never allocated, the last slot while empty, one
    // past it, and two large values, the last of which is -1 if taken as signed.
    for (DWORD bad :
         {DWORD(0), DWORD(first), DWORD(3), DWORD(10), DWORD(11), DWORD(0xFFFF), DWORD(0xFFFFFFFF)}) {
        engine_set_error(0, 0);
        EXPECT_EQ(engine_free(bad), SCAN_E_BAD_HANDLE) << bad;
        EXPECT_NE(engine_error_line(), 0u);
    }
    EXPECT_EQ(engine_count(), 1);
    // Slot 1 belongs to the second engine, which must come through all the refused frees still
    // running.
    EXPECT_EQ(engine_slot_at(1)->running, 255);
    steps_.clear();
    Advance(101);
    EXPECT_EQ(StepsOf(engine_from_handle(second)), 1);
}

// ---- Lookups and the creating exports' helpers ------------------------------------------------

TEST_F(EngineTableTest, StatusCopyAndLookups) {
    const WORD handle = NewEngine(4);
    scan_engine copy{};
    EXPECT_EQ(engine_status_copy(handle, nullptr), SCAN_E_NULL_BUFFER);
    EXPECT_EQ(engine_status_copy(handle, &copy), SCAN_OK);
    EXPECT_EQ(std::memcmp(&copy, engine_from_handle(handle), sizeof copy), 0);

    // A copy of a record is not an engine.
    EXPECT_EQ(engine_find(&copy), nullptr);
    // The copy matches the real record byte for byte, its own handle included, so these answers
    // show that an engine is known by its address and not by its contents.
    EXPECT_EQ(engine_slot_number(&copy), -1);
    EXPECT_EQ(engine_block_size(&copy), 0u);
    EXPECT_EQ(engine_event_stream(handle), nullptr);
    // Valid slots are 0 to 9, so these are the nearest values outside on either side.
    EXPECT_EQ(engine_slot_at(10), nullptr);
    EXPECT_EQ(engine_slot_at(-1), nullptr);
}

TEST_F(EngineTableTest, PagesCoverTheRecordAndTheProgram) {
    // The record takes 14727 bytes, so 1657 bytes of program still fit in four pages and 1658 need
    // a fifth. For 0xFFFFFFFF the sum is 4294982022, which needs 1048580 pages; added in 32 bits
    // it would wrap to 14726 and give 4.
    struct Case {
        DWORD length;
        DWORD pages;
    } cases[] = {
        {0, 4}, {30, 4}, {16384 - 14727, 4}, {16384 - 14727 + 1, 5}, {0xFFFFFFFF, 1048580},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine_pages_for_length(c.length), c.pages) << c.length;
    // No program gives 0 pages, a count engine_alloc refuses, so passing the result straight on
    // fails cleanly.
    EXPECT_EQ(engine_pages_for_program(nullptr), 0u);
    const ScanProgramImage image = SmallProgram();
    // The other tests size their blocks with the builder's Pages(), so it has to agree with the
    // table's own sum.
    EXPECT_EQ(engine_pages_for_program(image.Program()), image.Pages());
}

} // namespace
