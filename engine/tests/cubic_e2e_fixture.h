// The Cubic receivers' end-to-end fixture: the emulator on "COM7" at 19200 baud, one fixture
// per model.
#pragma once

#include "testing/cubic_emulator.h"
#include "testing/radio_e2e_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

class CubicRadio : public RadioTest<CubicEmulator> {
protected:
    explicit CubicRadio(int type = 53)
        : RadioTest({std::uint8_t(type), 19200, "Cubic", "COM7", 2}, [type] {
              auto radio = std::make_unique<CubicEmulator>(type);
              radio->SetWireBaud(19200);
              return radio;
          }) {}
    // A search or sweep record from `low` (inclusive) to `high` (exclusive) in `step`.
    static scan_vfo_record Range(std::uint32_t low, std::uint32_t high, std::uint32_t step,
                                 std::uint16_t per_event) {
        scan_vfo_record r = Vfo(low, MOD_AM);
        r.low_limit = low;
        r.high_limit = high;
        r.step = step;
        r.dwell = per_event;
        r.hang = 20;
        return r;
    }
};

class Cubic54Radio : public CubicRadio {
protected:
    Cubic54Radio() : CubicRadio(54) {}
};

class Cubic55Radio : public CubicRadio {
protected:
    Cubic55Radio() : CubicRadio(55) {}
};
