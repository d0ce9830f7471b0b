// A fixture for engine-table and scan-program tests: three open fake devices (handles 1..3)
// whose driver entry answers DRV_CHECK_CHANNEL as the test says and notes each call, a step
// function in place of the scan core's that notes each step, the engine timer queue run by
// hand on virtual time, and every engine freed afterwards.
#pragma once

#include "core/device_queues.h"
#include "core/engine_table.h"
#include "core/port_layer.h"
#include "core/scan_program.h"
#include "core/timer_queue.h"
#include "testing/scan_program_builder.h"
#include "testing/virtual_clock_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

// Records are packed: tests read their fields through this copy, never by reference (an
// assertion's reference to a field at an odd address is undefined behaviour).
template <typename T> constexpr T Value(T value) {
    return value;
}

class EngineFixture : public VirtualClockTest {
protected:
    static constexpr int kDevices = 3;

    struct check_call {
        int device_number;
        DWORD channel_frequency; // which channel: the tests' channels differ in frequency
        const void* engine;
    };
    struct step_call {
        scan_engine* engine;
        DWORD elapsed;
        int slot;
        BYTE mode;
        DWORD tick;
    };

    void SetUp() override {
        // Away from tick 0, which the table reads as "no step yet".
        clock_.Advance(10000);
        engine_timer_pool_init();
        slots_.reset(new device_slot[kDevices]);
        std::memset(slots_.get(), 0, kDevices * sizeof(device_slot));
        for (int i = 0; i < kDevices; ++i) {
            slots_[i].record.device_number = WORD(i + 1);
            ASSERT_EQ(device_queues_attach(i, &slots_[i], false, false), SCAN_OK);
        }
        current_ = this;
        port_set_driver_resolver(&Resolve);
        engine_set_step_proc(&Step);
    }

    void TearDown() override {
        // A test's actions capture its locals, which are gone by now; the stop steps of the
        // frees below must not run them (a write through such a capture corrupts this frame).
        step_action_ = nullptr;
        check_answer_ = nullptr;
        engine_free_all();
        engine_set_step_proc(nullptr);
        port_set_driver_resolver(nullptr);
        for (int i = 0; i < kDevices; ++i)
            device_queues_detach(i);
        current_ = nullptr;
    }

    // The creation record a client builds: names, limits and notify targets as given.
    static scan_engine CreationRecord(WORD main_handle, WORD second_handle = 0) {
        scan_engine record{};
        record.main_handle = main_handle;
        record.second_handle = second_handle;
        std::strcpy(record.radio_name, "Receiver");
        return record;
    }

    // An allocated and set-up engine of `pages` pages; 0 when either step failed.
    WORD NewEngine(DWORD pages, WORD main_handle = 1, WORD second_handle = 0) {
        const WORD handle = engine_alloc(pages);
        if (handle == 0 || scan_status_is_error(handle)) return 0;
        const scan_engine record = CreationRecord(main_handle, second_handle);
        return engine_setup(handle, &record) == SCAN_OK ? handle : 0;
    }

    // Moves virtual time on one millisecond at a time, running due timers after each.
    void Advance(DWORD ms) {
        for (DWORD i = 0; i < ms; ++i) {
            clock_.Advance(1);
            engine_timer_run_due();
        }
    }

    int StepsOf(const scan_engine* engine) const {
        int count = 0;
        for (const step_call& call : steps_)
            count += call.engine == engine;
        return count;
    }

    device& Device(int handle) { return slots_[handle - 1].record; }

    // What DRV_CHECK_CHANNEL answers (device handle, channel); 0 when unset.
    std::function<WORD(int, const scan_channel&)> check_answer_;
    std::vector<check_call> checks_;
    // What a step does and answers; 50 ms when unset.
    std::function<DWORD(scan_engine*)> step_action_;
    std::vector<step_call> steps_;

private:
    static driver_entry_proc Resolve(const device*) { return &Entry; }

    static WORD Entry(int op, device* dev, void* engine, void* pointer) {
        if (op != DRV_CHECK_CHANNEL) return SCAN_E_NOT_SUPPORTED;
        const auto* channel = static_cast<const scan_channel*>(pointer);
        current_->checks_.push_back({dev->device_number, channel->template_record.frequency, engine});
        return current_->check_answer_ ? current_->check_answer_(dev->device_number, *channel)
                                       : WORD(SCAN_OK);
    }

    static DWORD Step(scan_engine* engine, DWORD elapsed, int slot) {
        current_->steps_.push_back({engine, elapsed, slot, engine->mode, engine_tick_now()});
        return current_->step_action_ ? current_->step_action_(engine) : 50;
    }

    static inline EngineFixture* current_ = nullptr;
    std::unique_ptr<device_slot[]> slots_;
};
