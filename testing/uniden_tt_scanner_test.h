// Fixture of the end-to-end tests of the Uniden Trunk Tracker driver: one emulated BC785D
// (radio type 70) on a pseudo-terminal that the configuration's port map names "COM7", a
// message sink for the device's and the engine's messages, and a temporary VELTRIM_HOME.
#pragma once

#include "testing/radio_e2e_fixture.h"
#include "testing/uniden_tt_emulator.h"

#include <memory>

class UnidenTtScannerTest : public RadioTest<UnidenTtEmulator> {
protected:
    static constexpr int kType = 70; // BC785D
    static constexpr int kKind = 5;  // the driver's model kind of it

    UnidenTtScannerTest()
        : RadioTest({kType, 9600, "BC785D"},
                    [] { return std::make_unique<UnidenTtEmulator>("BC785D", kKind); }) {}
};
