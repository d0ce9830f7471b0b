// A Uniden Trunk Tracker scanner (BC785D, radio type 70) that goes silent, answers noise or half
// replies, or whose port vanishes, driven through the exported interface against its emulator
// on a pseudo-terminal ("COM7" in the configuration's port map). The driver resends without
// limit, so a fault never ends a command by itself: each case shows that the engine stays
// responsive, takes nothing from a bad reply, and that the device serves again afterwards.
#include "testing/uniden_tt_scanner_test.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using UnidenTtFaults = UnidenTtScannerTest;

TEST_F(UnidenTtFaults, ASilentScannerTimesTheOpenOutAndOpensOnceItAnswers) {
    radio_->SetFault(RadioEmulator::Fault::silence);
    device record = Record();
    // Within the wait's time-out; once the handshake has asked twice the clock skips past it.
    EXPECT_EQ(
        CallUntilTimeOut([&] { return scan_open_device_ex(&record, sink_.Hwnd(), 0); }, AfterCommands(2)),
        uint32_t(SCAN_E_OPEN_TIMEOUT));
    EXPECT_EQ(scan_device_count(), 0x0A00u);
    EXPECT_GE(radio_->Commands().size(), 2u) << "the handshake kept asking";

    radio_->SetFault(RadioEmulator::Fault::none);
    EXPECT_EQ(Open(), 1);
    EXPECT_EQ(scan_close_device(1), 0u);
}

// Noise and half replies are resent for, never taken as an answer; a stop ends the command and
// the next one runs as usual.
TEST_F(UnidenTtFaults, NoiseAndHalfRepliesAreAskedAgainAndTheDeviceServesOnceTheyStop) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    radio_->SetMemory(105, {851025000, false, 0});

    radio_->SetFault(RadioEmulator::Fault::garbage);
    std::size_t from = radio_->Commands().size();
    scan_vfo_record tune = Vfo(851012500);
    EXPECT_EQ(scan_device_vfo_fast_write(handle, &tune), 0u);
    EXPECT_TRUE(WaitForCommand("RF08510125", from, 2)) << "no answer: the tune goes out again";
    EXPECT_NE(value_of(Status(handle).driver_state), 0) << "still waiting, not done";
    EXPECT_EQ(scan_device_stop(handle), 0u);
    EXPECT_EQ(value_of(Status(handle).driver_state), 0);

    radio_->SetFault(RadioEmulator::Fault::short_reply);
    from = radio_->Commands().size();
    scan_vfo_record recall = Vfo(0, MOD_FM, 0, 105);
    EXPECT_EQ(scan_device_mem_read(handle, &recall), 0u);
    EXPECT_TRUE(WaitForCommand("MA105", from, 3)) << "half a channel reply carries no frequency";
    EXPECT_EQ(scan_device_stop(handle), 0u);
    EXPECT_NE(value_of(Status(handle).current_vfo.frequency), 851025000u) << "nothing read from half replies";

    radio_->SetFault(RadioEmulator::Fault::none);
    Settle();
    ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    Settle();
    EXPECT_EQ(radio_->Vfo().frequency, 851012500u);
    recall = Vfo(0, MOD_FM, 0, 105);
    ASSERT_EQ(scan_device_mem_to_vfo(handle, &recall), 0u);
    Settle();
    EXPECT_EQ(value_of(recall.frequency), 851025000u);
    EXPECT_EQ(scan_close_device(handle), 0u);
    EXPECT_EQ(scan_device_count(), 0x0A00u);
}

TEST_F(UnidenTtFaults, AVanishedPortIsReportedAndTheDeviceReopensOnANewPort) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    sink_.Clear(); // the open's done message is not the one awaited below
    radio_->Vanish();

    // A raw command allows the scanner its reply time and ends without one.
    char text[] = "MD\r";
    ASSERT_EQ(scan_device_raw_command(handle, text), 0u);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(sink_.WaitFor(WM_SCAN_DEVICE_DONE, 5000));
    EXPECT_LT(SecondsSince(start), 5.0);
    bool lost = false;
    while (!lost && SecondsSince(start) < 5.0) {
        lost = (value_of(Status(handle).Flags) & kConnectionLost) != 0;
        if (!lost) sink_.WaitFor(WM_SCAN_LINK_LOST, 50);
    }
    EXPECT_TRUE(lost) << "the port reports the hang-up";

    NewRadio();
    EXPECT_EQ(scan_reopen_device(handle), 0u);
    ASSERT_EQ(scan_device_wait(handle), 0u) << "the handshake ran again";
    Settle();
    scan_vfo_record tune = Vfo(851012500);
    ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    Settle();
    EXPECT_EQ(radio_->Vfo().frequency, 851012500u);
    EXPECT_EQ(scan_close_device(handle), 0u);
    EXPECT_EQ(scan_device_count(), 0x0A00u);
}

} // namespace
