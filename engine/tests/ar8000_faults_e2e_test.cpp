// Faults of the AR8000's port driven through the exported interface against its emulator on a
// pseudo-terminal, reached through the configuration's port map as "COM7".
#include "engine/scan_api.h"

#include "testing/ar8000_emulator.h"
#include "testing/radio_e2e_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kAr8000 = 18;

class Ar8000Faults : public RadioTest<Ar8000Emulator> {
protected:
    Ar8000Faults()
        : RadioTest({kAr8000, 9600, "AR8000"}, [] { return std::make_unique<Ar8000Emulator>(); }) {}
};

// The radio never answers a frequency command, so the write goes by the port alone: once the
// cable is pulled the write fails on the lost port instead of reporting a tune that never
// happened, and the device reopens on the radio's new port and tunes it.
TEST_F(Ar8000Faults, AVanishedPortFailsTheVfoWriteAndTheDeviceReopensOnANewPort) {
    const std::uint16_t handle = ExpectAVanishedPortToFailAndTheDeviceToReopen(
        [](std::uint16_t h) {
            scan_vfo_record tune = Vfo(145500000);
            return scan_device_vfo_write(h, &tune);
        },
        std::uint32_t(SCAN_E_NO_PORT));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

} // namespace
