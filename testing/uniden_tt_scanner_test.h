// Fixture of the end-to-end tests of the Uniden Trunk Tracker driver: one emulated BC785D
// (radio type 70) on a pseudo-terminal that the configuration's port map names "COM7", a
// message sink for the device's and the engine's messages, and a temporary VELTRIM_HOME.
// Header-only: it calls the engine's exported interface, which only the engine's tests link.
#pragma once

#include "engine/scan_api.h"

#include "testing/message_sink.h"
#include "testing/temporary_home.h"
#include "testing/uniden_tt_emulator.h"
#include "win/messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

class UnidenTtScannerTest : public ::testing::Test {
protected:
    static constexpr int kType = 70; // BC785D
    static constexpr int kKind = 5;  // the driver's model kind of it

    void SetUp() override {
        scan_set_product_info(0, 0, 0, 0, 0, 0, 1); // no dialogs from the waits
        NewScanner();
    }

    void TearDown() override {
        scan_system_reset();
        for (uint16_t handle = 1; handle <= SCAN_MAX_DEVICES; ++handle)
            scan_api_call(API_CLOSE_DEVICE, handle, 0, nullptr);
        scan_set_product_info(0, 0, 0, 0, 0, 0, 0);
        MSG leftover;
        while (PeekMessage(&leftover, 0, 0, 0, PM_REMOVE)) {
        }
    }

    // A new scanner on a new pseudo-terminal, mapped to COM7.
    void NewScanner() {
        scanner_ = std::make_unique<UnidenTtEmulator>("BC785D", kKind);
        std::ofstream(home_.ConfigPath("Veltrim.ini")) << "[Ports]\nCOM7=" << scanner_->PortPath() << "\n";
    }

    // Takes a done message a wait saw end but left queued, so it cannot end the next wait.
    void Settle() { sink_.Pump(); }

    static device Record() {
        device record;
        std::memset(&record, 0, sizeof record);
        record.Type = kType;
        // The line settings a configured section carries; the port is set up before the
        // driver's open could fill them in.
        record.Baud = 9600;
        record.Dbits = 3;
        record.Sbits = 1;
        std::strncpy(record.PortName, "COM7", sizeof record.PortName);
        std::strncpy(record.radio_name, "BC785D", sizeof record.radio_name);
        return record;
    }

    uint16_t Open() {
        device record = Record();
        const uint32_t handle = scan_open_device_ex(&record, sink_.Hwnd(), 0);
        Settle();
        EXPECT_FALSE(scan_status_is_error(handle)) << std::hex << handle;
        return uint16_t(handle);
    }

    static scan_vfo_record Vfo(uint32_t frequency, uint16_t channel = 0) {
        scan_vfo_record vfo;
        std::memset(&vfo, 0, sizeof vfo);
        vfo.frequency = frequency;
        vfo.channel_number = channel;
        return vfo;
    }

    static double SecondsSince(std::chrono::steady_clock::time_point start) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // Waits until the scanner has received `command` `times` times, counting from command
    // number `from` on.
    bool WaitForCommand(const std::string& command, std::size_t from = 0, int times = 1,
                        DWORD timeout_ms = 5000) {
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            const std::vector<std::string> commands = scanner_->Commands();
            const auto first = commands.begin() + long(std::min(from, commands.size()));
            if (std::count(first, commands.end(), command) >= times) return true;
            const double waited_ms = SecondsSince(start) * 1000;
            if (waited_ms >= timeout_ms) return false;
            scanner_->WaitForCommands(commands.size() + 1, DWORD(timeout_ms - waited_ms));
        }
    }

    device Status(uint16_t handle) {
        device status;
        std::memset(&status, 0, sizeof status);
        EXPECT_EQ(scan_device_status(handle, &status), 0u);
        return status;
    }

    TemporaryVeltrimHome home_;
    MessageSink sink_;
    std::unique_ptr<UnidenTtEmulator> scanner_;
};
