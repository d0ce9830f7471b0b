// The simulated receivers: the shared random sequence, the tone tables, the signal-level rule,
// frequency ranges, the Type I fleet map, the squelch by band and the tones a tune brings, the
// shared memory, the setters, and the WAV reader with the replay into the wide-band stream.
//
// The driver runs on a device record of the test's own with timers fired by hand on a virtual
// clock, so every reply comes exactly when the driver scheduled it.
#include "drivers/professional/simulated.h"
#include "drivers/professional/simulated_wav.h"

#include "core/device_table.h"
#include "core/engine_mutex.h"
#include "core/engine_table.h"
#include "core/scan_program.h"
#include "core/streams.h"
#include "core/timer_queue.h"
#include "engine/scan_test_driver.h"
#include "testing/scan_program_builder.h"
#include "testing/temporary_home.h"
#include "testing/virtual_clock_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

template <typename T> T value_of(T value) {
    return value;
}

// ---- Generators and tables --------------------------------------------------------------------

TEST(SimulatedRandom, FollowsTheSharedLinearCongruentialSequenceFromItsSeed) {
    simulated_random_reset();
    DWORD seed = 0xC0DEBAD1u;
    for (int i = 0; i < 1000; ++i) {
        seed = seed * 1103515245u + 12345u;
        const DWORD r = simulated_random();
        ASSERT_EQ(r & 0xFFFF, seed >> 16) << "draw " << i;
        ASSERT_EQ(r >> 16, seed >> 16) << "both halves carry the value";
    }
    simulated_random_reset(7);
    const DWORD first = simulated_random();
    simulated_random_reset(7);
    EXPECT_EQ(simulated_random(), first);
}

TEST(SimulatedTables, HoldTheStandardToneSetsInOrder) {
    EXPECT_EQ(simulated_ctcss_tones[0], 670);
    EXPECT_EQ(simulated_ctcss_tones[12], 1000);
    EXPECT_EQ(simulated_ctcss_tones[SIMULATED_CTCSS_COUNT - 1], 2541);
    for (int i = 1; i < SIMULATED_CTCSS_COUNT; ++i)
        EXPECT_LT(simulated_ctcss_tones[i - 1], simulated_ctcss_tones[i]) << i;

    EXPECT_EQ(simulated_dcs_codes[0], 19) << "023 octal";
    EXPECT_EQ(simulated_dcs_codes[SIMULATED_DCS_COUNT - 1], 492) << "754 octal";
    for (int i = 0; i < SIMULATED_DCS_COUNT; ++i) {
        if (i > 0) {
            EXPECT_LT(simulated_dcs_codes[i - 1], simulated_dcs_codes[i]) << i;
        }
        EXPECT_LT(simulated_dcs_codes[i], 512) << "three octal digits";
    }
    EXPECT_EQ(std::strlen(SIMULATED_DTMF_DIGITS), 16u);
}

TEST(SimulatedSignalLevel, FollowsTheFrequencyRuleWithTheSquelchOpenOrClosed) {
    struct level_case {
        DWORD frequency;
        BYTE closed;
        BYTE open;
    };
    // Worked from the rule by hand (a = trunc(sin(c/1e6)*32), b = trunc(sin(c/2e4)*32), ...).
    const level_case cases[] = {
        {0, 32, 91},                            // a = b = 0, m = 118: trunc(59) + 32
        {100000000, 32, 91},                    // only the frequency modulo 100 MHz counts
        {146520000, 80, 84}, {462562500, 0, 6}, // a + b + 32 below 0 is limited to 0
        {10000000, 1, 1},
    };
    for (const level_case& c : cases) {
        EXPECT_EQ(simulated_signal_level(c.frequency, 0), c.closed) << c.frequency;
        EXPECT_EQ(simulated_signal_level(c.frequency, 255), c.open) << c.frequency;
    }
}

TEST(SimulatedCheckFrequency, MovesFrequenciesOutsideTheTypesRangeIntoIt) {
    struct range_case {
        BYTE type;
        DWORD frequency;
        WORD answer;
        DWORD result;
    };
    const range_case cases[] = {
        {1, 25000000, 0, 25000000},       {1, 1499999999, 0, 1499999999}, {1, 24999999, 1, 25000000},
        {1, 1500000000, 1, 25000000},     {2, 100000, 0, 100000},         {2, 29999999, 0, 29999999},
        {2, 99999, 1, 10000000},          {2, 30000000, 1, 10000000},     {3, 5, 0, 5},
        {3, 4000000000u, 0, 4000000000u},
    };
    for (const range_case& c : cases) {
        DWORD frequency = c.frequency;
        EXPECT_EQ(simulated_check_frequency(c.type, &frequency), c.answer)
            << int(c.type) << " " << c.frequency;
        EXPECT_EQ(frequency, c.result) << int(c.type) << " " << c.frequency;
    }
}

TEST(SimulatedTypeOne, TakesBlockFleetAndSubfleetFromTheFleetMap) {
    // Blocks 3 and 2 continue block 1 (size code 15), block 1 has size code 4.
    const BYTE continued[8] = {0, 4, 15, 15, 0, 0, 0, 0};
    scan_id_record id{};
    id.value = 0x6000 | (5 << 9) | 3;
    id.system = 1;
    simulated_type1_id(&id, continued);
    EXPECT_EQ(value_of(id.parts_valid), 4) << "size code of block 1";
    EXPECT_EQ(value_of(id.part1), 1) << "the block whose entry was used";
    EXPECT_EQ(value_of(id.part2), 0) << "fleet shift 13: fleet mask 0";
    EXPECT_EQ(value_of(id.part3), (0x6A03 >> 9) & 0xF);
    EXPECT_EQ(value_of(id.value), 0x6A03u | 0x1FF);
    EXPECT_EQ(value_of(id.system), 1);

    const BYTE size_two[8] = {2, 2, 2, 2, 2, 2, 2, 2};
    id = {};
    id.value = 0x2ABC;
    simulated_type1_id(&id, size_two);
    EXPECT_EQ(value_of(id.part1), 1);
    EXPECT_EQ(value_of(id.part2), (0x2ABC >> 9) & 0xF) << "fleet mask 2^(13-9) - 1";
    EXPECT_EQ(value_of(id.part3), (0x2ABC >> 6) & 0x7);
    EXPECT_EQ(value_of(id.value), 0x2ABCu | 0x3F);

    const BYTE all_continued[8] = {15, 15, 15, 15, 15, 15, 15, 15};
    id = {};
    id.value = 0x4321;
    simulated_type1_id(&id, all_continued);
    EXPECT_EQ(value_of(id.parts_valid), 0);
    EXPECT_EQ(value_of(id.part1), 0);
    EXPECT_EQ(value_of(id.value), 0x4321u) << "size code 0 leaves the ID as it is";
}

// ---- The driver on a record of the test's own ------------------------------------------------

class SimulatedDriver : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Close(); }

    // A fresh record; the old one's timers are cancelled first.
    void Reset(WORD number = 1) {
        Close();
        simulated_random_reset();
        std::memset(&dev_, 0, sizeof dev_);
        dev_.device_number = number;
        dev_.Type = 1;
    }
    void Close() {
        EngineMutexLock lock(INFINITE);
        simulated_driver_proc(DRV_CLOSE, &dev_, nullptr, nullptr);
    }

    WORD Call(int op, void* pointer = nullptr, void* engine = nullptr) {
        EngineMutexLock lock(INFINITE);
        return simulated_driver_proc(op, &dev_, engine, pointer);
    }
    WORD Set(int op, WORD value) { return Call(op, reinterpret_cast<void*>(std::uintptr_t(value))); }

    // Moves the clock on millisecond by millisecond, firing the timers that come due.
    void Run(DWORD ms) {
        for (DWORD i = 0; i < ms; ++i) {
            clock_.Advance(1);
            EngineMutexLock lock(INFINITE);
            engine_timer_run_due();
        }
    }
    // Runs until the command sequence is over (at most 10 s).
    bool RunUntilIdle() {
        for (int i = 0; i < 10000; ++i) {
            if (dev_.driver_state == 0) return true;
            Run(1);
        }
        return false;
    }
    void Open(BYTE type = 1) {
        dev_.Type = type;
        ASSERT_EQ(Call(DRV_OPEN), SCAN_OK);
        ASSERT_TRUE(RunUntilIdle());
    }

    // One squelch sample through the dwell hook: asks, then lets the reply come.
    BYTE SampleSquelch() {
        scan_vfo_record current = dev_.current_vfo;
        Call(DRV_SCAN_MODE_BASE + SCAN_MODE_DWELL, &current);
        Run(20);
        Call(DRV_SCAN_MODE_BASE + SCAN_MODE_DWELL, &current);
        return dev_.squelch_open;
    }

    // Tunes through the scan tuning hook to `record`, then lets the squelch reply come.
    void Tune(scan_vfo_record record) {
        WORD answer = Call(DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT, &record);
        for (int i = 0; i < 10 && answer != 0; ++i) {
            Run(12);
            answer = Call(DRV_SCAN_MODE_BASE + SCAN_MODE_SETTLE, &record);
        }
        ASSERT_EQ(answer, 0);
        Run(30);
    }

    ScopedVirtualClock clock_{5000};
    device dev_{};
};

TEST_F(SimulatedDriver, OpenSetsItsTimingMeasuresTheRoundTripAndEndsIdle) {
    dev_.ObsReqd = 5;
    dev_.MinLockup = 300;
    Open(1);
    EXPECT_EQ(value_of(dev_.MinLockup), 10);
    EXPECT_EQ(value_of(dev_.MaxLockup), 20);
    EXPECT_EQ(value_of(dev_.ObsReqd), 1) << "always 1, whatever the configuration said";
    EXPECT_EQ(value_of(dev_.Slew), 10000000u);
    EXPECT_EQ(value_of(dev_.capability_word) & 0x7E, 0x7Eu);
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 460000000u);
    EXPECT_GE(value_of(dev_.round_trip), 25u);
    EXPECT_LE(value_of(dev_.round_trip), 200u);

    Reset(2);
    Open(2);
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 10000000u) << "the HF receiver starts on 10 MHz";
}

TEST_F(SimulatedDriver, SquelchFollowsTheBand) {
    struct band_case {
        BYTE type;
        DWORD frequency;
        BYTE squelch; // every sample
    };
    const band_case cases[] = {
        {1, 162475000, 255}, {1, 100100000, 255}, {1, 10000000, 255}, {1, 15000000, 255},
        {1, 150000000, 0},   {1, 400000000, 0},   {2, 7123000, 255},  {2, 150000000, 255},
    };
    for (const band_case& c : cases) {
        Reset();
        Open(c.type);
        dev_.current_vfo.frequency = c.frequency;
        for (int i = 0; i < 60; ++i)
            ASSERT_EQ(SampleSquelch(), c.squelch) << int(c.type) << " " << c.frequency << " sample " << i;
    }
    // Elsewhere the squelch comes and goes.
    Reset();
    Open(1);
    dev_.current_vfo.frequency = 146520000;
    std::set<BYTE> seen;
    for (int i = 0; i < 200; ++i)
        seen.insert(SampleSquelch());
    EXPECT_EQ(seen, (std::set<BYTE>{0, 255}));
}

TEST_F(SimulatedDriver, ATuneBringsATonOnlyOnFmChannelsAbove30MHzWithoutANoToneCode) {
    struct tone_case {
        const char* what;
        DWORD frequency;
        BYTE modulation;
        WORD code;
        bool tones;
    };
    const tone_case cases[] = {
        {"any CTCSS tone", 162475000, MOD_FM, 0xFFFE, true},
        {"FM-N", 162450000, MOD_FM_N, 0xFFFE, true},
        {"no-tone code", 162475000, MOD_FM, 0xFFFF, false},
        {"below 30 MHz", 20000000, MOD_FM, 0xFFFE, false},
        {"AM", 162475000, MOD_AM, 0xFFFE, false},
    };
    for (const tone_case& c : cases) {
        Reset();
        Open(3);
        int tones = 0;
        for (int i = 0; i < 40; ++i) {
            scan_vfo_record record{};
            record.frequency = c.frequency;
            record.modulation = c.modulation;
            record.id.value = c.code;
            record.id.system = 4;
            Tune(record); // every frequency here opens the squelch
            ASSERT_EQ(value_of(dev_.squelch_open), 255) << c.what;
            Run(250); // beyond the longest tone delay
            const WORD id = Call(DRV_SECOND_MODE_BASE + SCAN_MODE_TONE_WAIT, &record);
            const scan_id_record heard = dev_.current_id;
            if (id == 0) continue;
            ++tones;
            if (value_of(heard.system) == 4) {
                bool listed = false;
                for (WORD tone : simulated_ctcss_tones)
                    listed = listed || tone == value_of(heard.value);
                EXPECT_TRUE(listed) << c.what << ": " << value_of(heard.value);
            } else {
                EXPECT_EQ(value_of(heard.system), 5) << c.what;
                EXPECT_NE(value_of(heard.value) & 0x8000, 0u) << c.what << ": DCS codes carry bit 15";
            }
            EXPECT_NE(value_of(dev_.status_word) & 2, 0) << "a new ID is announced";
        }
        if (c.tones) {
            EXPECT_GT(tones, 5) << c.what;
        } else {
            EXPECT_EQ(tones, 0) << c.what;
        }
    }
}

TEST_F(SimulatedDriver, TrunkChannelsAreThoseOfMotorolaAndEdacsSystems) {
    Open();
    for (BYTE system = 0; system <= 8; ++system) {
        scan_channel channel{};
        channel.required_system = system;
        const WORD expected = system == 1 || system == 2 || system == 6 ? 0x4000 : 0;
        EXPECT_EQ(Call(DRV_TRUNK_CHANNEL, &channel), expected) << int(system);
    }
}

TEST_F(SimulatedDriver, MemoryIsWrittenReadAndErasedOnlyForChannelsBelow100) {
    Open();
    scan_vfo_record record{};
    record.frequency = 155340000;
    record.channel_number = 7;
    record.modulation = MOD_AM;
    ASSERT_EQ(Call(DRV_VFO_TO_MEM, &record), SCAN_OK);
    ASSERT_TRUE(RunUntilIdle());
    ASSERT_NE(simulated_memory_channel(7), nullptr);
    EXPECT_EQ(value_of(simulated_memory_channel(7)->frequency), 155340000u);

    scan_vfo_record ask{};
    ask.channel_number = 7;
    ASSERT_EQ(Call(DRV_MEM_TO_VFO, &ask), SCAN_OK);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 155340000u);
    EXPECT_EQ(value_of(dev_.current_vfo.modulation), MOD_AM);
    EXPECT_EQ(value_of(dev_.current_vfo.channel_number), 7);

    // Written without a frequency, the channel is erased.
    record.frequency = 0;
    ASSERT_EQ(Call(DRV_MEM_WRITE, &record), SCAN_OK);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(value_of(simulated_memory_channel(7)->frequency), 0u);

    // Channel 100 and above exist nowhere: nothing is stored, nothing is read.
    EXPECT_EQ(simulated_memory_channel(100), nullptr);
    record.frequency = 433000000;
    record.channel_number = 100;
    ASSERT_EQ(Call(DRV_MEM_WRITE, &record), SCAN_OK);
    ASSERT_TRUE(RunUntilIdle());
    for (DWORD channel = 0; channel < SIMULATED_MEMORY_CHANNELS; ++channel)
        EXPECT_NE(value_of(simulated_memory_channel(channel)->frequency), 433000000u) << channel;
    ask.channel_number = 100;
    ASSERT_EQ(Call(DRV_MEM_READ, &ask), SCAN_OK);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(value_of(dev_.current_vfo.channel_number), 100);
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 0u) << "the request stays as it was";
}

TEST_F(SimulatedDriver, VfoWriteOfAnHfOffsetTuneEndsOnTheWantedFrequencyWithLocalControlOff) {
    Open(2);
    scan_vfo_record record{};
    record.frequency = 7050000;
    record.model_bytes_97[0] = 1;
    ASSERT_EQ(Call(DRV_VFO_WRITE, &record), SCAN_OK);
    Run(150);
    EXPECT_EQ(value_of(dev_.live_byte_7), 255) << "local control while the offset tune runs";
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 7150000u);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(value_of(dev_.live_byte_7), 0);
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 7050000u);
    EXPECT_EQ(value_of(dev_.current_vfo.model_bytes_97[0]) & 1, 0);
}

TEST_F(SimulatedDriver, SettersTakeTheirDefaultForBit15AndGettersAnswerTheValue) {
    Open();
    EXPECT_EQ(Set(DRV_SET_VOLUME, 0x8000), SCAN_OK);
    EXPECT_EQ(Call(DRV_GET_VOLUME), 100);
    EXPECT_EQ(Set(DRV_SET_VOLUME, 37), SCAN_OK);
    EXPECT_EQ(Call(DRV_GET_VOLUME), 37);
    EXPECT_EQ(Set(DRV_SET_SQUELCH, 0x8000), SCAN_OK);
    EXPECT_EQ(Call(DRV_GET_SQUELCH), 64);
    EXPECT_EQ(value_of(dev_.current_vfo.squelch_level), 64);
    EXPECT_EQ(Set(DRV_SET_VSC, 5), SCAN_OK);
    EXPECT_EQ(Call(DRV_GET_VSC), 5);
    EXPECT_EQ(Call(DRV_OP_8), SCAN_E_NOT_SUPPORTED);
    EXPECT_EQ(Call(DRV_RAW_COMMAND), SCAN_E_NOT_SUPPORTED);
    EXPECT_EQ(Call(DRV_TRUNK_WATCH), SCAN_OK);
}

TEST_F(SimulatedDriver, MonitorAndSweepRunUntilABreakWhichNothingElseHonours) {
    Open();
    EXPECT_EQ(Call(DRV_BREAK), SCAN_OK);
    EXPECT_EQ(value_of(dev_.stop_request), 0) << "an idle receiver has nothing to break";

    scan_vfo_record monitor{};
    monitor.frequency = 162475000;
    ASSERT_EQ(Call(DRV_MONITOR, &monitor), SCAN_OK);
    Run(1000);
    EXPECT_GE(value_of(dev_.driver_state), 200) << "monitoring goes on";
    EXPECT_EQ(value_of(dev_.squelch_open), 255) << "the monitor samples the squelch";
    ASSERT_EQ(Call(DRV_BREAK), SCAN_OK);
    Run(30);
    EXPECT_EQ(value_of(dev_.driver_state), 0);
    EXPECT_EQ(value_of(dev_.stop_request), 0);

    // A repeating sweep wraps to its start until it is broken.
    scan_vfo_record sweep{};
    sweep.low_limit = 144000000;
    sweep.high_limit = 144050000;
    sweep.frequency = 144000000;
    sweep.step = 25000;
    sweep.dwell = 1;
    sweep.lockout_counter = 1; // repeat
    ASSERT_EQ(Call(DRV_SPECTRUM, &sweep), SCAN_OK);
    Run(2000);
    EXPECT_GE(value_of(dev_.driver_state), 100);
    EXPECT_LE(value_of(dev_.driver_state), 105);
    EXPECT_GE(value_of(dev_.current_vfo.frequency), 144000000u);
    EXPECT_LT(value_of(dev_.current_vfo.frequency), 144050000u);
    ASSERT_EQ(Call(DRV_BREAK), SCAN_OK);
    EXPECT_TRUE(RunUntilIdle());
}

// The trunking hooks on an engine of the table, with its program loaded but no step timer, so
// that only the test calls the hooks.
class SimulatedTrunking : public ::testing::Test {
protected:
    void SetUp() override {
        simulated_random_reset();
        device record;
        std::memset(&record, 0, sizeof record);
        record.Type = 1;
        EngineMutexLock lock(INFINITE);
        const WORD handle = device_open(&record);
        ASSERT_GE(handle, 1);
        dev_ = device_from_handle(handle);
    }
    void TearDown() override {
        EngineMutexLock lock(INFINITE);
        if (engine_handle_ != 0) engine_free(engine_handle_);
        device_close_all();
    }

    // Loads a one-channel Type I program on `frequency` and lets the receiver finish opening.
    void Load(DWORD frequency) {
        ScanProgramBuilder builder;
        const int channel = builder.AddSingle(frequency);
        scan_channel& record = builder.Channel(channel);
        record.required_system = 1;
        const BYTE fleet_map[8] = {4, 4, 4, 4, 4, 4, 4, 4};
        std::memcpy(record.reserved_57, fleet_map, sizeof fleet_map);
        record.hit_id = ScanId(0x2345, 1);
        record.entry_count = 3;
        builder.SetIdList(channel, {ScanId(0x0101, 1)});
        const ScanProgramImage image = builder.Build();
        EngineMutexLock lock(INFINITE);
        engine_handle_ = engine_alloc(image.Pages());
        ASSERT_GE(engine_handle_, 1);
        scan_engine setup{};
        setup.main_handle = dev_->device_number;
        ASSERT_EQ(engine_setup(engine_handle_, &setup), SCAN_OK);
        engine_ = engine_from_handle(engine_handle_);
        ASSERT_EQ(scan_program_open(engine_, image.Program()), SCAN_OK);
        engine_->channel_index = 0;
        engine_->current = program_channel(engine_, 0)->template_record;
        dev_->current_vfo.frequency = frequency;
        for (int i = 0; i < 5000 && dev_->driver_state != 0; ++i)
            Advance(1);
        ASSERT_EQ(value_of(dev_->driver_state), 0);
    }
    void Advance(DWORD ms) {
        for (DWORD i = 0; i < ms; ++i) {
            clock_.Advance(1);
            EngineMutexLock lock(INFINITE);
            engine_timer_run_due();
        }
    }
    WORD Hook(BYTE mode, bool second = false) {
        EngineMutexLock lock(INFINITE);
        engine_->mode = mode;
        return simulated_driver_proc((second ? DRV_SECOND_MODE_BASE : DRV_SCAN_MODE_BASE) + mode, dev_,
                                     engine_, &engine_->current);
    }
    // Calls the hook every 10 ms until the device announces a new ID.
    bool WaitForId(BYTE mode, bool second = false) {
        dev_->status_word = 0;
        for (int i = 0; i < 300; ++i) {
            Hook(mode, second);
            if ((value_of(dev_->status_word) & 2) != 0) return true;
            Advance(10);
        }
        return false;
    }

    ScopedVirtualClock clock_{1000};
    device* dev_ = nullptr;
    WORD engine_handle_ = 0;
    scan_engine* engine_ = nullptr;
};

TEST_F(SimulatedTrunking, ChannelIdsComeWithTheirTypeOneFleetParts) {
    Load(851012500);
    ASSERT_TRUE(WaitForId(SCAN_MODE_CC_ID_HOLD));
    scan_id_record id = dev_->current_id;
    EXPECT_EQ(value_of(id.value), 0x2345u | 0x1FF) << "ORed with size code 4's ID mask";
    EXPECT_EQ(value_of(id.system), 1);
    EXPECT_EQ(value_of(id.part1), 1) << "block";
    EXPECT_EQ(value_of(id.parts_valid), 4) << "size code";

    // The channel reader (second device, mode 26) reads the channel's own ID every 150 ms.
    ASSERT_TRUE(WaitForId(SCAN_MODE_VOICE_HIT, true));
    id = dev_->current_id;
    EXPECT_EQ(value_of(id.value), 0x2345u | 0x1FF);

    // The ID hook draws from the lists, or makes one up.
    std::set<DWORD> ids;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(WaitForId(SCAN_MODE_CC_WATCH));
        ids.insert(value_of(dev_->current_id.value));
        EXPECT_EQ(value_of(dev_->current_id.system), 1);
    }
    EXPECT_GE(ids.size(), 2u);
}

TEST_F(SimulatedTrunking, AHeardControlChannelLocksAndASilentOneNeverDoes) {
    Load(162500000); // always heard
    engine_->next_sample_tick = clock_.Tick();
    for (int i = 0; i < 40; ++i) {
        Hook(SCAN_MODE_CC_ACQUIRE);
        Advance(10);
    }
    EXPECT_EQ(value_of(engine_->control_lock), 255);

    dev_->current_vfo.frequency = 150000000; // never heard
    engine_->control_lock = 255;
    engine_->countdown = 500;
    for (int i = 0; i < 40; ++i) {
        Hook(SCAN_MODE_CC_ACQUIRE);
        Advance(10);
    }
    EXPECT_EQ(value_of(engine_->control_lock), 0);
    EXPECT_EQ(value_of(engine_->countdown), 0);

    // A voice channel that falls silent ends the call one way or the other.
    engine_->call_end = 0;
    for (int i = 0; i < 40; ++i) {
        Hook(SCAN_MODE_VOICE_HIT);
        Advance(10);
    }
    const BYTE call_end = engine_->call_end;
    EXPECT_TRUE(call_end == 1 || call_end == 2) << int(call_end);
}

// ---- WAV recordings -----------------------------------------------------------------------------

void put32(std::vector<BYTE>& bytes, DWORD value) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(BYTE(value >> (8 * i)));
}
void put16(std::vector<BYTE>& bytes, WORD value) {
    bytes.push_back(BYTE(value));
    bytes.push_back(BYTE(value >> 8));
}

// A RIFF/WAVE image assembled chunk by chunk; lengths may lie on purpose.
class WaveImage {
public:
    WaveImage() {
        for (char c : std::string("RIFF\0\0\0\0WAVE", 12))
            bytes_.push_back(BYTE(c));
    }
    WaveImage& Chunk(const char* id, const std::vector<BYTE>& body, DWORD length_written) {
        for (int i = 0; i < 4; ++i)
            bytes_.push_back(BYTE(id[i]));
        put32(bytes_, length_written);
        bytes_.insert(bytes_.end(), body.begin(), body.end());
        if (body.size() % 2 == 1 && length_written == body.size()) bytes_.push_back(0);
        return *this;
    }
    WaveImage& Chunk(const char* id, const std::vector<BYTE>& body) {
        return Chunk(id, body, DWORD(body.size()));
    }
    WaveImage& Format(DWORD rate, WORD channels = 1, WORD bits = 8, DWORD length = 16) {
        std::vector<BYTE> body;
        put16(body, 1);
        put16(body, channels);
        put32(body, rate);
        put32(body, rate * channels * bits / 8);
        put16(body, WORD(channels * bits / 8));
        put16(body, bits);
        body.resize(length, 0);
        return Chunk("fmt ", body);
    }
    WaveImage& Aux(DWORD centre, DWORD intermediate, DWORD bandwidth, DWORD length = 68) {
        std::vector<BYTE> body(32, 0);
        put32(body, centre);
        put32(body, 0);
        put32(body, intermediate);
        put32(body, bandwidth);
        body.resize(length, 0);
        return Chunk("auxi", body);
    }
    WaveImage& Data(DWORD count) {
        std::vector<BYTE> body(count);
        for (DWORD i = 0; i < count; ++i)
            body[i] = BYTE(i % 251);
        return Chunk("data", body);
    }
    WaveImage& Cut(std::size_t length) {
        bytes_.resize(length);
        return *this;
    }
    std::vector<BYTE>& Bytes() { return bytes_; }

private:
    std::vector<BYTE> bytes_;
};

class SimulatedWave : public TemporaryHomeTest {
protected:
    std::string Write(std::vector<BYTE> bytes, const std::string& name = "recording.wav") {
        const std::string path = home_.DataPath(name);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    int Layout(const std::string& path, wave_layout* layout) {
        const int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0) return WAVE_E_OPEN;
        const int status = wave_read_layout(fd, layout);
        close(fd);
        return status;
    }
};

TEST_F(SimulatedWave, ReadsFormatAuxAndDataAndSkipsOtherChunks) {
    WaveImage image;
    image.Format(48000, 2, 16).Chunk("LIST", {1, 2, 3}).Aux(145000000, 10700000, 200000).Data(1003);
    wave_layout layout{};
    ASSERT_EQ(Layout(Write(image.Bytes()), &layout), WAVE_OK);
    EXPECT_EQ(layout.format.sample_rate, 48000u);
    EXPECT_EQ(layout.format.channels, 2);
    EXPECT_EQ(layout.format.bits_per_sample, 16);
    EXPECT_EQ(layout.format.block_align, 4);
    EXPECT_EQ(layout.aux.centre_frequency, 145000000u);
    EXPECT_EQ(layout.aux.intermediate_frequency, 10700000u);
    EXPECT_EQ(layout.aux.bandwidth, 200000u);
    EXPECT_EQ(layout.data_length, 1003u);
    EXPECT_EQ(layout.data_size, 1000u) << "whole blocks of 4 bytes";
    EXPECT_EQ(layout.data_start, image.Bytes().size() - 1003 - 1) << "behind the odd chunk's pad byte";
}

TEST_F(SimulatedWave, RefusesMalformedFilesWithoutReadingPastThem) {
    struct malformed_case {
        const char* what;
        std::vector<BYTE> bytes;
        int status;
    };
    auto riff = [] { return WaveImage(); };
    std::vector<BYTE> not_riff = riff().Format(8000).Data(100).Bytes();
    not_riff[0] = 'X';
    std::vector<BYTE> not_wave = riff().Format(8000).Data(100).Bytes();
    not_wave[8] = 'A';
    const malformed_case cases[] = {
        {"empty file", {}, WAVE_E_HEADER},
        {"shorter than the header", riff().Cut(10).Bytes(), WAVE_E_HEADER},
        {"not RIFF", not_riff, WAVE_E_HEADER},
        {"not WAVE", not_wave, WAVE_E_HEADER},
        {"no chunks", riff().Bytes(), WAVE_E_NO_DATA},
        {"no data chunk", riff().Format(8000).Aux(1, 2, 3).Bytes(), WAVE_E_NO_DATA},
        {"cut inside a chunk header", riff().Format(8000).Data(10).Cut(12 + 24 + 5).Bytes(), WAVE_E_NO_DATA},
        {"format chunk too short", riff().Format(8000, 1, 8, 14).Data(10).Bytes(), WAVE_E_SHORT_CHUNK},
        {"aux chunk too short", riff().Format(8000).Aux(1, 2, 3, 44).Data(10).Bytes(), WAVE_E_SHORT_CHUNK},
        {"data longer than the file", riff().Format(8000).Chunk("data", {1, 2, 3}, 4000).Bytes(),
         WAVE_E_CHUNK_LENGTH},
        {"format longer than the file", riff().Chunk("fmt ", std::vector<BYTE>(16, 0), 0x7FFFFFF0).Bytes(),
         WAVE_E_CHUNK_LENGTH},
        {"other chunk longer than the file", riff().Chunk("junk", {1, 2}, 0xFFFFFFFF).Bytes(),
         WAVE_E_CHUNK_LENGTH},
        {"truncated data", riff().Format(8000).Data(1000).Cut(12 + 24 + 8 + 500).Bytes(),
         WAVE_E_CHUNK_LENGTH},
    };
    for (const malformed_case& c : cases) {
        wave_layout layout{};
        EXPECT_EQ(Layout(Write(c.bytes), &layout), c.status) << c.what;
    }
    wave_layout layout{};
    EXPECT_EQ(Layout(home_.DataPath("missing.wav"), &layout), WAVE_E_OPEN);
}

// Replay into a real wide-band stream of an open device (the scripted test driver serves it;
// the replay functions only need the device's record and stream).
class SimulatedReplay : public SimulatedWave {
protected:
    void SetUp() override {
        ASSERT_EQ(scan_test_driver_bind(3, SCAN_TEST_POOLS_EVENTS), 0u);
        device record;
        std::memset(&record, 0, sizeof record);
        record.Type = 3;
        EngineMutexLock lock(INFINITE);
        handle_ = device_open(&record);
        ASSERT_EQ(handle_, 1);
    }
    void TearDown() override {
        {
            EngineMutexLock lock(INFINITE);
            simulated_wave_close(Dev());
            device_close_all();
        }
        scan_test_driver_bind(0, 0);
    }
    device* Dev() { return device_from_handle(handle_); }
    void SetPath(const std::string& path) {
        char* field = reinterpret_cast<char*>(Dev()->other_settings_2750 + 10);
        std::memset(field, 0, 256);
        std::strncpy(field, path.c_str(), 255);
    }

    WORD handle_ = 0;
};

TEST_F(SimulatedReplay, WrapsAtTheEndOfTheDataAndFlagsBlocksThatStartAtItsBeginning) {
    const std::string path = Write(WaveImage().Format(8000).Aux(98500000, 0, 0).Data(12000).Bytes());
    EngineMutexLock lock(INFINITE);
    SetPath(path);
    ASSERT_EQ(simulated_wave_open(Dev()), WAVE_OK);
    EXPECT_TRUE(simulated_wave_is_open(Dev()));
    const scan_vfo_record vfo = Dev()->current_vfo;
    EXPECT_EQ(value_of(vfo.frequency), 98500000u) << "the recording's centre frequency";
    EXPECT_EQ(value_of(vfo.squelch_kind) & 1, 1) << "flag word bit 0";
    DWORD bandwidth;
    std::memcpy(&bandwidth, reinterpret_cast<const BYTE*>(&vfo) + 58, 4);
    EXPECT_EQ(bandwidth, 8000u);
    EXPECT_EQ(value_of(vfo.reserved_90), 1) << "a rate other than 80 MHz";

    // Buffers of 5000 bytes: blocks of 8192 (start), 3808, then 8000 (start again, which
    // restarts the partly filled third buffer).
    ASSERT_EQ(wide_open(Dev(), 5000, 8), SCAN_OK);
    ASSERT_EQ(simulated_wave_read(Dev(), 20000), 0);
    EXPECT_EQ(wide_buffered_bytes(Dev()), 18000u);
    std::vector<BYTE> out(15000);
    DWORD length = DWORD(out.size());
    ASSERT_EQ(wide_next(Dev(), out.data(), &length), SCAN_OK);
    ASSERT_EQ(length, 15000u);
    for (DWORD i = 0; i < 15000; ++i) {
        const DWORD position = i < 10000 ? i : i - 10000;
        ASSERT_EQ(out[i], BYTE(position % 251)) << "byte " << i;
    }
    wide_close(Dev());

    simulated_wave_close(Dev());
    EXPECT_FALSE(simulated_wave_is_open(Dev()));
    EXPECT_EQ(simulated_wave_read(Dev(), 100), -1) << "no recording";
}

TEST_F(SimulatedReplay, AnEmptyDataChunkEndsARequestAndARefusedFileLeavesNothingOpen) {
    EngineMutexLock lock(INFINITE);
    SetPath(Write(WaveImage().Format(8000).Data(0).Bytes(), "empty.wav"));
    ASSERT_EQ(simulated_wave_open(Dev()), WAVE_OK);
    EXPECT_EQ(simulated_wave_read(Dev(), 5000), 0);

    SetPath(Write(WaveImage().Format(80000000).Chunk("data", {1, 2}, 9999).Bytes(), "lying.wav"));
    EXPECT_EQ(simulated_wave_open(Dev()), WAVE_E_CHUNK_LENGTH);
    EXPECT_FALSE(simulated_wave_is_open(Dev())) << "the earlier recording was closed as well";

    SetPath(Write(WaveImage().Format(80000000).Data(64).Bytes(), "wide.wav"));
    ASSERT_EQ(simulated_wave_open(Dev()), WAVE_OK);
    EXPECT_EQ(value_of(Dev()->current_vfo.reserved_90), 0) << "80 MHz recordings clear byte 90";

    SetPath(home_.DataPath("missing.wav"));
    EXPECT_EQ(simulated_wave_open(Dev()), WAVE_E_OPEN);
    EXPECT_FALSE(simulated_wave_is_open(Dev()));
}

} // namespace
