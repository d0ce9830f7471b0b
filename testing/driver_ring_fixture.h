// A driver's device on a port slot whose rings the test plays, on virtual time: what the
// driver queues for the radio is taken off the transmit ring, the radio's bytes are put on the
// receive ring and handed to the driver's receive callback as the port thread would, and the
// engine's timers run a millisecond at a time. For the engine's unit tests (it reaches the
// engine's internals).
//
//   class Ar8200Device : public DriverRingTest {
//   protected:
//       Ar8200Device() : DriverRingTest(AR8200_TYPE, ar8200_driver_proc) {}
//   };
//   TEST_F(Ar8200Device, ReadsTheVfo) {
//       Op(DRV_VFO_READ);
//       EXPECT_EQ(Sent(), "RX\r\n");
//       Reply("RF0145500000 ST012500 AU0 MD1 AT0\r");
//       Run(1);
//   }
#pragma once

#include "core/port_layer.h"
#include "core/port_slot.h"
#include "core/timer_queue.h"
#include "testing/packed_value.h"
#include "testing/tuning_record.h"
#include "testing/virtual_clock_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The entry point every driver exports.
using DriverEntry = WORD (*)(int op, device* dev, void* engine, void* pointer);

// Whether the driver gave its command up: idle again, its done message carrying the failure
// the client's wait answers.
inline ::testing::AssertionResult DriverGaveUp(const device& dev) {
    if (dev.driver_state != 0)
        return ::testing::AssertionFailure() << "still in state " << int(dev.driver_state);
    if (dev.last_message != DWORD(WM_SCAN_DEVICE_DONE)) return ::testing::AssertionFailure() << "no done";
    if (dev.last_lparam != DWORD(SCAN_E_NOT_IDLE))
        return ::testing::AssertionFailure() << "done with " << std::hex << DWORD(dev.last_lparam);
    return ::testing::AssertionSuccess();
}

class DriverRingTest : public VirtualClockTest {
protected:
    // A device of `type`, number `device_number`; with `entry`, Op() reaches its driver and the
    // fixture closes it at the end (its DRV_CLOSE cancels the pending step).
    explicit DriverRingTest(BYTE type = 0, DriverEntry entry = nullptr, WORD device_number = 3)
        : type_(type), entry_(entry), device_number_(device_number) {}

    // The device on the last port slot, its rings empty.
    void SetUp() override {
        engine_timer_pool_init();
        slot_ = port_slot_at(SCAN_MAX_PORTS - 1);
        port_reset_rings(slot_);
        std::memset(&dev_, 0, sizeof dev_);
        dev_.device_number = device_number_;
        dev_.Type = type_;
        dev_.port_slot = port_slot_handle(slot_);
    }
    // A fixture without an entry that opened a driver closes it first.
    void TearDown() override {
        if (entry_ != nullptr) entry_(DRV_CLOSE, &dev_, nullptr, nullptr);
        port_reset_rings(slot_);
        engine_timer_pool_init();
    }

    WORD Op(int op, void* pointer = nullptr, void* engine = nullptr) {
        return entry_(op, &dev_, engine, pointer);
    }
    WORD OpValue(int op, DWORD value) { return Op(op, reinterpret_cast<void*>(std::uintptr_t(value))); }

    // Moves the engine tick on and runs the timers due, a millisecond at a time.
    void Run(DWORD ms) {
        for (DWORD i = 0; i < ms; ++i) {
            clock_.Advance(1);
            engine_timer_run_due();
            AfterEachMillisecond();
        }
    }
    // What a fixture's radio does after each millisecond of Run (answer what was sent).
    virtual void AfterEachMillisecond() {}

    // Runs until the device is idle again (at most `limit_ms`); true when it is.
    bool RunUntilIdle(DWORD limit_ms = 5000) {
        for (DWORD i = 0; i < limit_ms && dev_.driver_state != 0; ++i)
            Run(1);
        return dev_.driver_state == 0;
    }

    ::testing::AssertionResult GaveUp() const { return DriverGaveUp(dev_); }

    // Runs until the data bytes queued for the radio end with `text`, at most `limit` ms.
    bool RunUntilSent(const std::string& text, DWORD limit) {
        std::string sent;
        for (DWORD i = 0; i < limit; ++i) {
            Run(1);
            sent += Sent();
            if (sent.size() >= text.size() && sent.compare(sent.size() - text.size(), text.size(), text) == 0)
                return true;
        }
        return false;
    }

    // A raw command's characters go out a millisecond apart, counted from the first, which waits
    // 2 ms: a step that runs late sends the characters that fell due meanwhile, and none before
    // their time. `line_end` is what the driver sends for the command's carriage return.
    void ExpectRawCommandKeepsItsCadenceWhenAStepRunsLate(const std::string& line_end) {
        char command[] = "RF0145500000\r";
        ASSERT_EQ(Op(DRV_RAW_COMMAND, command), SCAN_OK);
        Run(1);
        EXPECT_EQ(Sent(), "") << "the first character waits its 2 ms";
        Run(1);
        EXPECT_EQ(Sent(), "R");
        Run(1);
        EXPECT_EQ(Sent(), "F");
        clock_.Advance(4); // the port thread wakes 4 ms late
        engine_timer_run_due();
        EXPECT_EQ(Sent(), "0145") << "the characters due meanwhile";
        engine_timer_run_due();
        EXPECT_EQ(Sent(), "") << "none before their time";
        Run(1);
        EXPECT_EQ(Sent(), "5");
        EXPECT_TRUE(RunUntilSent("00000" + line_end, 6));
    }

    // Takes every item queued for the radio since the last call, pauses included.
    std::vector<WORD> SentItems() {
        std::vector<WORD> items;
        port_snapshot& ring = slot_->snapshot;
        while (ring.tx_count > 0) {
            items.push_back(ring.tx_ring[ring.tx_read]);
            ring.tx_read = (ring.tx_read + 1) % ring.tx_size;
            ring.tx_count = ring.tx_count - 1;
        }
        return items;
    }

    // Takes every data byte queued for the radio since the last call; pauses are left out.
    std::string Sent() {
        std::string bytes;
        for (WORD item : SentItems())
            if ((item >> 8) == PORT_ITEM_KIND_DATA) bytes += char(item & 0xFF);
        return bytes;
    }

    // Bytes from the radio (with `extra_bits`, a line error, on each item), handed to the
    // receive callback until the ring is empty; a ring about to fill is handed over first.
    void Reply(const std::string& bytes, WORD extra_bits = 0) {
        port_snapshot& ring = slot_->snapshot;
        for (char c : bytes) {
            ring.rx_ring[ring.rx_write] = WORD(BYTE(c) | extra_bits);
            ring.rx_write = (ring.rx_write + 1) % ring.rx_size;
            ring.rx_count = ring.rx_count + 1;
            if (ring.rx_count >= ring.rx_size - 1) Drain();
        }
        Drain();
    }

    // Hands what waits on the receive ring to the receive callback.
    void Drain() {
        port_snapshot& ring = slot_->snapshot;
        while (ring.rx_count > 0)
            slot_->byte_callback(slot_->user_data, &dev_);
    }

    port_slot* slot_ = nullptr;
    device dev_;

private:
    BYTE type_;
    DriverEntry entry_;
    WORD device_number_;
};
