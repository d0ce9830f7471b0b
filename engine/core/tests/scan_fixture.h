// A fixture for scan-core tests: three fake devices (handles 1..3) served by the scripted scan
// hook driver, an engine loaded from a built program, and steps run by hand on virtual time,
// as the step timer would run them. No thread runs: the timer queue is never run, so the
// engine's own step timer never fires.
//
//   class MyTest : public ScanFixture {};
//   TEST_F(MyTest, Something) {
//       ScanProgramBuilder builder;
//       builder.AddSingle(145500000);
//       Load(builder);                        // main device 1; Load(builder, 1, 2) adds a second
//       driver_.Hear({145500000, true, 80});
//       Step(10);                             // the clock moves 10 ms, then one step runs
//       EXPECT_EQ(Mode(), SCAN_MODE_CONFIRM);
//   }
#pragma once

#include "core/device_queues.h"
#include "core/engine_table.h"
#include "core/engine_time.h"
#include "core/port_layer.h"
#include "core/scan_core.h"
#include "core/scan_program.h"
#include "core/timer_queue.h"
#include "testing/message_sink.h"
#include "testing/scan_hook_driver.h"
#include "testing/scan_program_builder.h"
#include "testing/virtual_clock_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

// Records are packed: tests read their fields through a copy, never by reference.
template <typename T> constexpr T ScanValue(T value) {
    return value;
}

class ScanFixture : public VirtualClockTest {
protected:
    static constexpr int kDevices = 3;

    void SetUp() override {
        // Away from tick 0, which some fields read as "none".
        clock_.Advance(100000);
        engine_timer_pool_init();
        slots_.reset(new device_slot[kDevices]);
        std::memset(slots_.get(), 0, kDevices * sizeof(device_slot));
        for (int i = 0; i < kDevices; ++i) {
            slots_[i].record.device_number = WORD(i + 1);
            slots_[i].record.Type = 3;
            ASSERT_EQ(device_queues_attach(i, &slots_[i], false, false), SCAN_OK);
        }
        port_set_driver_resolver(&Resolve);
        engine_set_step_proc(&NoStep);
    }

    void TearDown() override {
        engine_free_all();
        engine_set_step_proc(nullptr);
        port_set_driver_resolver(nullptr);
        for (int i = 0; i < kDevices; ++i)
            device_queues_detach(i);
    }

    // Allocates, sets up and loads an engine for the program; main and second device handles.
    // The engine's messages go to sink_.
    scan_engine* Load(const ScanProgramBuilder& builder, WORD main = 1, WORD second = 0) {
        image_ = std::make_unique<ScanProgramImage>(builder.Build());
        handle_ = engine_alloc(image_->Pages());
        EXPECT_FALSE(scan_status_is_error(handle_));
        scan_engine record{};
        record.main_handle = main;
        record.second_handle = second;
        record.notify_window = DWORD(sink_.Hwnd());
        EXPECT_EQ(engine_setup(handle_, &record), SCAN_OK);
        EXPECT_EQ(engine_load_program(handle_, image_->Program()), SCAN_OK);
        engine_ = engine_from_handle(handle_);
        slot_ = engine_slot_number(engine_);
        return engine_;
    }

    // Moves the clock on by `elapsed` ms and runs one step as the step timer would.
    DWORD Step(DWORD elapsed = 10) {
        clock_.Advance(elapsed);
        return scan_mode_step(engine_, elapsed, slot_);
    }
    // Steps until the engine is in `mode` or `max_steps` ran; true when it got there.
    bool StepUntil(int mode, int max_steps = 200, DWORD elapsed = 10) {
        for (int i = 0; i < max_steps && Mode() != mode; ++i)
            Step(elapsed);
        return Mode() == mode;
    }

    int Mode() const { return engine_->mode; }
    void SetMode(int mode) { engine_->mode = BYTE(mode); }
    scan_channel* Channel(DWORD index) { return program_channel(engine_, index); }
    device& Device(int handle) { return slots_[handle - 1].record; }
    DWORD Tick() { return engine_tick_now(); }

    // The number of a message the engine posted so far.
    std::size_t Posted(UINT message) {
        sink_.Pump();
        return sink_.Count(message);
    }
    // The engine's history records queued so far (taken off the queue).
    std::vector<scan_history_record> History() {
        std::vector<scan_history_record> records;
        scan_history_record record;
        while (engine_history_pop(engine_, &record) == 1)
            records.push_back(record);
        return records;
    }

    ScanHookDriver driver_;
    MessageSink sink_;
    scan_engine* engine_ = nullptr;
    int slot_ = -1;
    WORD handle_ = 0;

private:
    static driver_entry_proc Resolve(const device*) { return &ScanHookDriver::Entry; }
    static DWORD NoStep(scan_engine*, DWORD, int) { return ENGINE_IDLE_STEP_MS; }

    std::unique_ptr<device_slot[]> slots_;
    std::unique_ptr<ScanProgramImage> image_;
};
