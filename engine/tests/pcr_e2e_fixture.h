// The PCR receivers' end-to-end fixture: the emulator on "COM7" at the model's rate, and the
// checks on the commands it received.
#pragma once

#include "testing/pcr_emulator.h"
#include "testing/radio_e2e_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

class PcrRadio : public RadioTest<PcrEmulator> {
protected:
    // A radio of `type` whose port is opened at `baud`, listening at `radio_baud`.
    PcrRadio(std::uint8_t type, std::uint16_t baud, const char* name, unsigned radio_baud)
        : RadioTest({type, baud, name, "COM7", 0},
                    [radio_baud] { return std::make_unique<PcrEmulator>(radio_baud); }) {}

    // Whether `expected` came in this order from command `from` on (others may come between).
    ::testing::AssertionResult CameInOrder(const std::vector<std::string>& expected, std::size_t from = 0) {
        std::size_t matched = 0;
        for (const std::string& command : CommandsFrom(from))
            if (matched < expected.size() && command == expected[matched]) ++matched;
        if (matched == expected.size()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "stopped before " << expected[matched];
    }
    std::size_t Count(const std::string& command, std::size_t from = 0) {
        const std::vector<std::string> all = CommandsFrom(from);
        return std::size_t(std::count(all.begin(), all.end(), command));
    }
    std::uint32_t OpenRecord(device record) {
        const std::uint32_t handle = scan_open_device_ex(&record, sink_.Hwnd(), 0);
        Settle();
        return handle;
    }
};
