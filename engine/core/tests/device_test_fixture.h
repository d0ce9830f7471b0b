// A fixture for device-table, wait and stream tests: the scriptable test driver bound to a
// port-less radio type, devices opened from records built in the test, and every device closed
// and the type unbound afterwards.
#pragma once

#include "core/device_queues.h"
#include "core/device_table.h"
#include "core/driver_table.h"
#include "core/engine_mutex.h"
#include "core/port_thread.h"
#include "engine/scan_test_driver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

class DeviceTest : public ::testing::Test {
protected:
    static constexpr BYTE kTestType = 3;

    void SetUp() override { ASSERT_EQ(scan_test_driver_bind(kTestType, SCAN_TEST_POOLS_EVENTS), 0u); }

    void TearDown() override {
        {
            EngineMutexLock lock(INFINITE);
            device_close_all();
        }
        scan_test_driver_bind(0, 0);
    }

    static device Record(BYTE type = kTestType) {
        device record;
        std::memset(&record, 0, sizeof record);
        record.Type = type;
        std::strcpy(record.radio_name, "Test radio");
        return record;
    }

    static WORD Open(device& record) {
        EngineMutexLock lock(INFINITE);
        return device_open(&record);
    }
    static WORD Open(device&& record) { return Open(record); }

    static void Close(WORD handle) {
        EngineMutexLock lock(INFINITE);
        device_close(device_from_handle(handle));
    }

    static int OpenCount() {
        EngineMutexLock lock(INFINITE);
        return device_count();
    }

    // A copy of the open device's record, taken under the engine's lock.
    static device Status(WORD handle) {
        EngineMutexLock lock(INFINITE);
        device copy;
        std::memset(&copy, 0, sizeof copy);
        if (const device* dev = device_open_from_handle(handle)) copy = *dev;
        return copy;
    }

    static std::vector<scan_test_driver_call> Calls() {
        std::vector<scan_test_driver_call> calls(1024);
        const uint32_t received = scan_test_driver_calls(calls.data(), uint32_t(calls.size()));
        calls.resize(received < calls.size() ? received : calls.size());
        return calls;
    }

    static std::vector<scan_test_driver_call> CallsOf(int op) {
        std::vector<scan_test_driver_call> matching;
        for (const scan_test_driver_call& call : Calls())
            if (call.op == op) matching.push_back(call);
        return matching;
    }
};
