// Faults on the Icom CI-V line driven through the exported interface: faulty and refused
// replies, other stations' chatter, a silent or foreign radio, a vanished port, and a read the
// radio ignores during a scan.
#include "engine/scan_api.h"

#include "icom_civ_e2e_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

std::uint32_t ReadVfoKnowingIt(std::uint16_t handle, scan_vfo_record* read) {
    const std::uint32_t status = scan_device_vfo_read(handle, read);
    EXPECT_NE(value_of(read->frequency), 0u);
    return status;
}

TEST_F(R7100Radio, FaultyRepliesAreGivenUpAndTheDeviceRecovers) {
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    ASSERT_NO_FATAL_FAILURE(StoreAndTune(handle, 12));
    for (RadioEmulator::Fault fault : kReplyFaults) {
        SCOPED_TRACE(int(fault));
        ExpectReadAndRecallToBeGivenUpUnder(fault, handle, 12);
        // A recall selects the memory, so the radio is on its channel once it answers again.
        scan_vfo_record read = Vfo(0);
        ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
        Settle();
        EXPECT_EQ(value_of(read.frequency), 162550000u);
        EXPECT_EQ(value_of(read.frequency), radio_->Vfo().frequency);
    }
    // Refusals and other stations' chatter.
    radio_->SetRefuseAll(true);
    scan_vfo_record read = Vfo(0);
    EXPECT_EQ(CallThatTheDriverGivesUp([&] { return scan_device_vfo_read(handle, &read); }),
              std::uint32_t(SCAN_E_NOT_IDLE));
    radio_->SetRefuseAll(false);
    radio_->SetChatter(true);
    scan_vfo_record other = Vfo(146000000, MOD_FM);
    ASSERT_EQ(scan_device_vfo_write(handle, &other), 0u);
    Settle();
    ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
    Settle();
    EXPECT_EQ(value_of(read.frequency), 146000000u);
    EXPECT_EQ(scan_close_device(handle), 0u);
}
TEST_F(R8500Radio, ASilentRadioTimesTheOpenOutAndOpensOnceItAnswers) {
    ExpectASilentRadioToTimeTheOpenOut();
}
TEST_F(R8500Radio, AnotherModelAnsweringKeepsTheOpenAsking) {
    radio_->SetIdentity(0x4A, 0x72);
    device record = Record();
    EXPECT_EQ(CallUntilTimeOut([&] { return scan_open_device_ex(&record, sink_.Hwnd(), 0); },
                               [&] { return radio_->Frames().size() >= 10; }),
              std::uint32_t(SCAN_E_OPEN_TIMEOUT));
    radio_->SetIdentity(0x4A, 0x4A);
    EXPECT_EQ(Open(), 1);
}
TEST_F(R8500Radio, AVanishedPortFailsTheReadAndTheDeviceReopensOnANewPort) {
    const std::uint16_t handle = ExpectAVanishedPortToFailAndTheDeviceToReopen(
        [](std::uint16_t h) {
            scan_vfo_record read = Vfo(0);
            return scan_device_vfo_read(h, &read);
        },
        std::uint32_t(SCAN_E_NOT_IDLE));
    EXPECT_EQ(scan_close_device(handle), 0u);
}
// A VFO read the radio ignores once during a scan: the driver asks again and the read ends
// when the radio answers; the scan goes on.
TEST_F(R8500Radio, AScanOutlivesAReadTheRadioIgnoresOnce) {
    ExpectAScanToOutliveACommandTheRadioIgnores(
        Record(kR8500), 90,
        [](std::uint16_t h) {
            scan_vfo_record read = Vfo(0);
            return ReadVfoKnowingIt(h, &read);
        },
        0u, std::string("\x4A\xE0\x04", 3), 1);
}

} // namespace
