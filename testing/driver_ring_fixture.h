// A driver's device on a port slot whose rings the test plays, on virtual time: what the
// driver queues for the radio is taken off the transmit ring, the radio's bytes are put on the
// receive ring and handed to the driver's receive callback as the port thread would, and the
// engine's timers run a millisecond at a time. For the engine's unit tests (it reaches the
// engine's internals).
//
//   class Ar8200Device : public DriverRingTest {
//   protected:
//       WORD Op(int op, void* pointer = nullptr) { return ar8200_driver_proc(op, &dev_, nullptr, pointer); }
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
#include "testing/virtual_clock_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Packed record fields are read by value: the assertions would bind references to them.
template <typename T> T value_of(T value) {
    return value;
}

// A tuning record with the fields the drivers' commands read, the others 0.
inline scan_vfo_record Vfo(DWORD frequency, BYTE modulation = MOD_FM, BYTE attenuation = 0, DWORD step = 0,
                           WORD channel = 0) {
    scan_vfo_record vfo;
    std::memset(&vfo, 0, sizeof vfo);
    vfo.frequency = frequency;
    vfo.modulation = modulation;
    vfo.attenuation = attenuation;
    vfo.step = step;
    vfo.channel_number = channel;
    return vfo;
}

class DriverRingTest : public VirtualClockTest {
protected:
    // The device: number 3, on the last port slot, its rings empty.
    void SetUp() override {
        engine_timer_pool_init();
        slot_ = port_slot_at(SCAN_MAX_PORTS - 1);
        port_reset_rings(slot_);
        std::memset(&dev_, 0, sizeof dev_);
        dev_.device_number = 3;
        dev_.port_slot = port_slot_handle(slot_);
    }
    // A fixture that opened a driver closes it first (its DRV_CLOSE cancels the pending step).
    void TearDown() override {
        port_reset_rings(slot_);
        engine_timer_pool_init();
    }

    // Moves the engine tick on and runs the timers due, a millisecond at a time.
    void Run(DWORD ms) {
        for (DWORD i = 0; i < ms; ++i) {
            clock_.Advance(1);
            engine_timer_run_due();
        }
    }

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

    // Takes every data byte queued for the radio since the last call; pauses are left out.
    std::string Sent() {
        std::string bytes;
        port_snapshot& ring = slot_->snapshot;
        while (ring.tx_count > 0) {
            const WORD item = ring.tx_ring[ring.tx_read];
            if ((item >> 8) == PORT_ITEM_KIND_DATA) bytes += char(item & 0xFF);
            ring.tx_read = (ring.tx_read + 1) % ring.tx_size;
            ring.tx_count = ring.tx_count - 1;
        }
        return bytes;
    }

    // Bytes from the radio (with `extra_bits`, a line error, on each item), handed to the
    // receive callback until the ring is empty.
    void Reply(const std::string& bytes, WORD extra_bits = 0) {
        port_snapshot& ring = slot_->snapshot;
        for (char c : bytes) {
            ring.rx_ring[ring.rx_write] = WORD(BYTE(c) | extra_bits);
            ring.rx_write = (ring.rx_write + 1) % ring.rx_size;
            ring.rx_count = ring.rx_count + 1;
        }
        while (ring.rx_count > 0)
            slot_->byte_callback(slot_->user_data, &dev_);
    }

    port_slot* slot_ = nullptr;
    device dev_;
};
