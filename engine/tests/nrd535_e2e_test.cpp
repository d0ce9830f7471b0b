// The NRD-535 driven through the exported interface against its emulator on a pseudo-terminal
// at 4800 baud: open (with the clock), tuning, memories, a sweep, the automatic-report monitor,
// a scan, and a radio that goes quiet, talks noise or vanishes.
#include "engine/scan_api.h"

#include "testing/nrd535_emulator.h"
#include "testing/packed_value.h"
#include "testing/radio_e2e_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr int kNrd535 = 10;

std::unique_ptr<Nrd535Emulator> NewNrd535() {
    auto radio = std::make_unique<Nrd535Emulator>();
    radio->SetWireBaud(4800);
    return radio;
}

class Nrd535Radio : public RadioTest<Nrd535Emulator> {
protected:
    Nrd535Radio() : RadioTest({kNrd535, 4800, "NRD-535", "COM7", 2}, NewNrd535) {}
};

TEST_F(Nrd535Radio, OpensTunesStoresRecallsSweepsMonitorsAndCloses) {
    device record = Record();
    record.Option3 = 1; // set the clock
    const uint32_t opened = scan_open_device_ex(&record, sink_.Hwnd(), 0);
    Settle();
    ASSERT_EQ(opened, 1u);
    const std::uint16_t handle = 1;
    for (const char* command : {"H1", "T1", "Y0", "I0", "I", "N", "P", "W", "U1", "?", "L"})
        EXPECT_TRUE(WaitForCommand(command)) << command;
    EXPECT_TRUE(WaitUntil([&] { return radio_->Clock().size() == 4; }, 2000)) << "the clock was set";

    scan_vfo_record tune = Vfo(14200000, MOD_USB, 1);
    scan_vfo_record store = Vfo(9500000, MOD_AM, 0, 12);
    scan_vfo_record read;
    scan_vfo_record recall;
    ASSERT_NO_FATAL_FAILURE(
        ExpectTuningAndMemoryRoundTrip(handle, tune, 14200000, store, 12, &read, &recall));

    // A memory read of its own, and the read of a channel that holds nothing.
    scan_vfo_record memory = Vfo(0, 0, 0, 12);
    ASSERT_EQ(scan_device_mem_read(handle, &memory), 0u);
    ASSERT_EQ(scan_device_wait(handle), 0u);
    Settle();
    EXPECT_EQ(value_of(Status(handle).current_vfo.frequency), 9500000u);
    ASSERT_NO_FATAL_FAILURE(ExpectAnEmptyMemory(handle, 40));

    // A sweep of three points with a signal on the middle one (the receiver reads 255 - level).
    radio_->SetSignal(14012500, 80);
    scan_vfo_record sweep = Vfo(14000000);
    sweep.low_limit = 14000000;
    sweep.high_limit = 14037500;
    sweep.step = 12500;
    sweep.dwell = 1;
    ASSERT_EQ(scan_spectrum(handle, &sweep), 0u);
    ASSERT_EQ(scan_device_wait(handle), 0u);
    Settle();
    const std::vector<scan_event_record> events = DrainEvents(handle);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(value_of(events[1].frequency), 14012500u);
    EXPECT_EQ(value_of(events[1].signal_sum), 80u);
    EXPECT_EQ(value_of(events[0].signal_sum), 0u);

    // The monitor turns the automatic reports on; a break turns them off and ends it.
    scan_vfo_record monitor = Vfo(14200000);
    ASSERT_EQ(scan_device_monitor(handle, &monitor), 0u);
    EXPECT_TRUE(WaitUntil([&] { return radio_->Reporting(); }, 3000));
    ASSERT_EQ(scan_device_break(handle), 0u);
    ASSERT_EQ(scan_device_wait(handle), 0u);
    Settle();
    EXPECT_FALSE(radio_->Reporting());

    const std::size_t before_epilog = radio_->Commands().size();
    ASSERT_EQ(scan_device_epilog(handle), 0u);
    Settle();
    EXPECT_TRUE(WaitForCommand("H0", before_epilog));
    EXPECT_EQ(scan_close_device(handle), 0u);
    EXPECT_EQ(scan_device_count(), 0x0A00u);
}

TEST_F(Nrd535Radio, ScansTenChannels) {
    ExpectScanHearsTwoOfTenChannels(Record(), 90, 14000000);
}

// Silence, noise and half replies: reads and recalls keep asking and end on the wait's
// time-out, nothing taken for an answer; the radio serves again afterwards.
TEST_F(Nrd535Radio, FaultyRepliesAreNotTakenTheCommandsAreGivenUpAndTheDeviceRecovers) {
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    scan_vfo_record store = Vfo(9500000, MOD_AM, 0, 12);
    ASSERT_EQ(scan_device_vfo_to_mem(handle, &store), 0u);
    Settle();
    for (RadioEmulator::Fault fault : kReplyFaults) {
        SCOPED_TRACE(int(fault));
        ExpectReadAndRecallToBeGivenUpUnder(fault, handle, 12);
        scan_vfo_record read = Vfo(0);
        ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
        Settle();
        EXPECT_EQ(value_of(read.frequency), 9500000u);
    }
}

TEST_F(Nrd535Radio, ASilentRadioTimesTheOpenOut) {
    ExpectASilentRadioToTimeTheOpenOut();
}

// The cable is pulled: a VFO write, done once it is sent, fails instead; on a new radio the
// device reopens and tunes it.
TEST_F(Nrd535Radio, AVanishedPortFailsAWriteAndTheDeviceReopens) {
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    radio_->Vanish();
    ASSERT_TRUE(WaitUntil(ConnectionLost(handle), 5000));
    EXPECT_EQ(CallOnALostPort([&] {
                  scan_vfo_record tune = Vfo(7000000);
                  return scan_device_vfo_write(handle, &tune);
              }),
              std::uint32_t(SCAN_E_NO_PORT));
    NewRadio();
    ASSERT_EQ(scan_reopen_device(handle), 0u);
    ASSERT_EQ(scan_device_wait(handle), 0u) << "the open sequence ran again";
    Settle();
    scan_vfo_record tune = Vfo(7100000);
    ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    Settle();
    EXPECT_TRUE(WaitUntil([&] { return radio_->Vfo().frequency == 7100000u; }, 2000));
}

// A VFO read the receiver never answers during a scan is given up after its tries and the scan goes on.
TEST_F(Nrd535Radio, AScanOutlivesAReadTheRadioNeverAnswers) {
    ExpectAScanToOutliveACommandTheRadioNeverAnswers(
        Record(), 90,
        [](std::uint16_t h) {
            scan_vfo_record read = Vfo(0);
            return scan_device_vfo_read(h, &read);
        },
        3.0, 14000000);
}

} // namespace
