// A bearing driver on a played port: the driver works on the record of a device slot whose
// bearing queue is attached, so that what it queues can be taken back.
#pragma once

#include "core/device_queues.h"
#include "core/port_slot.h"
#include "testing/driver_ring_fixture.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

class BearingDeviceTest : public DriverRingTest {
protected:
    BearingDeviceTest(BYTE type, DriverEntry entry, port_byte_callback receive)
        : type_(type), entry_(entry), receive_(receive) {}
    void SetUp() override {
        DriverRingTest::SetUp();
        record_slot_ = std::make_unique<device_slot>();
        std::memset(record_slot_.get(), 0, sizeof(device_slot));
        Dev().device_number = 3;
        Dev().Type = type_;
        Dev().port_slot = port_slot_handle(slot_);
        ASSERT_EQ(device_queues_attach(slot_number_, record_slot_.get(), false, true), SCAN_OK);
    }
    void TearDown() override {
        entry_(DRV_CLOSE, &Dev(), nullptr, nullptr);
        device_queues_detach(slot_number_);
        DriverRingTest::TearDown();
    }
    device& Dev() { return record_slot_->record; }
    WORD Op(int op, void* pointer = nullptr, void* engine = nullptr) {
        return entry_(op, &Dev(), engine, pointer);
    }
    void Reply(const std::string& bytes, WORD extra_bits = 0) {
        port_snapshot& ring = slot_->snapshot;
        for (char c : bytes) {
            ring.rx_ring[ring.rx_write] = WORD(BYTE(c) | extra_bits);
            ring.rx_write = (ring.rx_write + 1) % ring.rx_size;
            ring.rx_count = ring.rx_count + 1;
            if (ring.rx_count >= ring.rx_size - 1) receive_(nullptr, &Dev());
        }
        receive_(nullptr, &Dev());
    }
    bool RunUntilIdle(DWORD limit_ms) {
        for (DWORD i = 0; i < limit_ms && Dev().driver_state != 0; ++i)
            Run(1);
        return Dev().driver_state == 0;
    }
    std::vector<scan_bearing_record> Bearings() {
        std::vector<scan_bearing_record> out;
        scan_bearing_record record;
        while (device_bearing_pop(&Dev(), &record) == 1)
            out.push_back(record);
        return out;
    }
    // The bytes queued for the device since the last call, pauses left out.
    std::string Wire() {
        std::string bytes;
        for (WORD item : SentItems())
            if ((item >> 8) != PORT_ITEM_KIND_PAUSE) bytes += char(item & 0xFF);
        return bytes;
    }
    // Runs until the bytes queued end with `text`, at most `limit` ms.
    bool RunUntilWire(const std::string& text, DWORD limit) {
        std::string sent;
        for (DWORD i = 0; i < limit; ++i) {
            Run(1);
            sent += Wire();
            if (sent.size() >= text.size() && sent.compare(sent.size() - text.size(), text.size(), text) == 0)
                return true;
        }
        return false;
    }
    static constexpr int slot_number_ = 2;
    std::unique_ptr<device_slot> record_slot_;

private:
    BYTE type_;
    DriverEntry entry_;
    port_byte_callback receive_;
};
