// An R9500 and a DC442 tone board sharing one emulated CI-V line (a pseudo-terminal), both
// opened with Share=1: what the end-to-end tests of a line that several devices use share
// beyond the radios' fixture (radio_e2e_fixture.h). Open() opens the radio; a record of
// Record(kDc442) opens the board on the same line.
#pragma once

#include "engine/scan_api.h"

#include "testing/civ_bus_emulator.h"
#include "testing/radio_e2e_fixture.h"

#include <cstdint>
#include <cstring>
#include <memory>

class SharedCivLineTest : public RadioTest<CivBusEmulator> {
protected:
    static constexpr std::uint8_t kR9500 = 116;
    static constexpr std::uint8_t kDc442 = 12;
    static constexpr std::uint8_t kBoard = 0xA0;
    static constexpr DWORD kPortOpen = 0x40;

    SharedCivLineTest()
        : RadioTest({kR9500, 9600, "ICOM"}, [] {
              auto line = std::make_unique<CivBusEmulator>(kR9500);
              line->AddStation(kDc442);
              line->SetBoardId(kBoard, '2');
              return line;
          }) {}

    device Record(std::uint8_t type = 0) const override {
        device record = RadioSession::Record(type);
        record.Share = 1;
        if (record.Type == kDc442) std::strncpy(record.radio_name, "DC442", sizeof record.radio_name);
        return record;
    }
};
