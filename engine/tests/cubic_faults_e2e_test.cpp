// Faults of the Cubic receivers' line driven through the exported interface: a silent radio,
// faulty replies, a vanished port, and a read the radio never answers during a scan.
#include "engine/scan_api.h"

#include "cubic_e2e_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST_F(CubicRadio, FaultsGiveCommandsUpAndAVanishedPortReopens) {
    ExpectASilentRadioToTimeTheOpenOut();
    const uint16_t handle = Open();
    StoreAndTune(handle, 3);
    for (RadioEmulator::Fault fault : {RadioEmulator::Fault::silence, RadioEmulator::Fault::garbage})
        ExpectReadAndRecallToBeGivenUpUnder(fault, handle, 3);

    radio_->Vanish();
    EXPECT_TRUE(WaitUntil(ConnectionLost(handle), 5000));
    scan_vfo_record read = Vfo(0);
    EXPECT_EQ(CallOnALostPort([&] { return scan_device_vfo_read(handle, &read); }),
              std::uint32_t(SCAN_E_NOT_IDLE));
    EXPECT_NE(value_of(Status(handle).Flags) & kConnectionLost, 0u);
    NewRadio();
    EXPECT_EQ(scan_reopen_device(handle), 0u);
    EXPECT_EQ(scan_device_wait(handle), 0u) << "the open sequence ran again";
    Settle();
    scan_vfo_record tune = Vfo(14500000, MOD_AM);
    EXPECT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    EXPECT_TRUE(WaitUntil([&] { return radio_->Vfo().frequency == 14500000u; }, 2000));
}

// A VFO read the receiver never answers during a scan is given up after its tries (a second each way) and the
// scan goes on.
TEST_F(CubicRadio, AScanOutlivesAReadTheRadioNeverAnswers) {
    ExpectAScanToOutliveACommandTheRadioNeverAnswers(
        Record(), 60,
        [](std::uint16_t h) {
            scan_vfo_record read = Vfo(0);
            return scan_device_vfo_read(h, &read);
        },
        6.5, 14000000);
}

} // namespace
