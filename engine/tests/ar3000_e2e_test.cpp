// The AR-3000A driven through the exported interface against its emulator on a
// pseudo-terminal, reached through the configuration's port map as "COM7".
#include "engine/scan_api.h"

#include "testing/ar3000_emulator.h"
#include "testing/radio_e2e_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kAr3000 = 14;
constexpr int kAr3000A = 15;

class Ar3000Radio : public RadioTest<Ar3000Emulator> {
protected:
    Ar3000Radio()
        : RadioTest({kAr3000A, 4800, "AR3000A"}, [] { return std::make_unique<Ar3000Emulator>(kAr3000A); }) {}
};

TEST_F(Ar3000Radio, OpensTunesReadsBackStoresRecallsSweepsAndCloses) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    const std::vector<std::string> opening = radio_->Commands();
    ASSERT_GE(opening.size(), 3u);
    EXPECT_EQ(opening[0], "Y");
    EXPECT_EQ(opening[1], "D");
    EXPECT_EQ(opening[2], "G");

    scan_vfo_record read;
    scan_vfo_record recall;
    ASSERT_NO_FATAL_FAILURE(ExpectTuningAndMemoryRoundTrip(handle, Vfo(145500000, MOD_USB, 1), 145500000,
                                                           Vfo(162550000, MOD_AM, 0, 205), 5, &read, &recall,
                                                           "the radio reports the two-digit number"));
    ASSERT_NO_FATAL_FAILURE(ExpectAnEmptyMemory(handle, 206));

    ExpectSweepOfThreePoints(handle, 100, 100);

    EXPECT_EQ(scan_close_device(handle), 0u);
    EXPECT_EQ(scan_device_count(), 0x0A00u);
}

// The AR-3000 takes commands without terminators and reports by itself.
TEST_F(Ar3000Radio, TheAr3000TunesReadsBackStoresAndRecalls) {
    ReplaceRadio(std::make_unique<Ar3000Emulator>(kAr3000));
    const uint16_t handle = Open(kAr3000);
    ASSERT_EQ(handle, 1);

    scan_vfo_record tune = Vfo(145500000, MOD_LSB);
    ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    Settle();
    // A report the radio sent unprompted may confirm the write before the radio has read it.
    ASSERT_TRUE(radio_->WaitForCommands(1, 2000));
    EXPECT_EQ(radio_->Vfo().frequency, 145500000u);
    EXPECT_EQ(radio_->Vfo().mode, MOD_LSB);
    scan_vfo_record read = Vfo(0);
    ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
    Settle();
    EXPECT_EQ(value_of(read.frequency), 145500000u);
    EXPECT_EQ(value_of(read.modulation), MOD_LSB);

    scan_vfo_record store = Vfo(162550000, MOD_AM, 0, 5);
    ASSERT_EQ(scan_device_vfo_to_mem(handle, &store), 0u);
    Settle();
    ASSERT_TRUE(radio_->Memory(5).has_value());
    EXPECT_EQ(radio_->Memory(5)->frequency, 162550000u);
    scan_vfo_record recall = Vfo(0, 0, 0, 5);
    ASSERT_EQ(scan_device_mem_to_vfo(handle, &recall), 0u);
    Settle();
    EXPECT_EQ(value_of(recall.frequency), 162550000u);
    EXPECT_EQ(value_of(recall.modulation), MOD_AM);
    EXPECT_EQ(scan_close_device(handle), 0u);
}

// A radio that stops answering, answers noise or answers half a reply: the driver gives the
// read up after three tries and the waiting call answers the failure, nothing is taken for an
// answer, and the device serves again once the radio does.
TEST_F(Ar3000Radio, FaultyRepliesEndInAFailureAndTheDeviceRecovers) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    scan_vfo_record tune = Vfo(145500000);
    ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    Settle();

    for (RadioEmulator::Fault fault : kReplyFaults) {
        SCOPED_TRACE(int(fault));
        radio_->SetFault(fault);
        scan_vfo_record read = Vfo(0);
        EXPECT_EQ(CallThatTheDriverGivesUp([&] { return scan_device_vfo_read(handle, &read); }),
                  uint32_t(SCAN_E_NOT_IDLE));
        EXPECT_EQ(value_of(read.frequency), 0u) << "nothing was read";

        radio_->SetFault(RadioEmulator::Fault::none);
        ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
        Settle();
        EXPECT_EQ(value_of(read.frequency), 145500000u);
    }

    // A memory read that gets no answer fails rather than reporting an empty channel.
    radio_->SetFault(RadioEmulator::Fault::silence);
    scan_vfo_record recall = Vfo(0, 0, 0, 105);
    EXPECT_EQ(CallThatTheDriverGivesUp([&] { return scan_device_mem_to_vfo(handle, &recall); }),
              uint32_t(SCAN_E_NOT_IDLE));
    EXPECT_EQ(value_of(recall.frequency), 0u);
    radio_->SetFault(RadioEmulator::Fault::none);
    EXPECT_EQ(scan_close_device(handle), 0u);
}

// The open sequence asks again and again; three unanswered rounds show it keeps waiting.
TEST_F(Ar3000Radio, ASilentRadioTimesTheOpenOutAndOpensOnceItAnswers) {
    ExpectASilentRadioToTimeTheOpenOut();
}

TEST_F(Ar3000Radio, AVanishedPortFailsTheCommandAndTheDeviceReopensOnANewPort) {
    // A write nobody confirmed fails on the lost port.
    const std::uint16_t handle = ExpectAVanishedPortToFailAndTheDeviceToReopen(
        [](std::uint16_t h) {
            scan_vfo_record tune = Vfo(146000000);
            return scan_device_vfo_write(h, &tune);
        },
        std::uint32_t(SCAN_E_NO_PORT));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

// A ten-channel program on the radio whose squelch opens on two of them: both hits reach the
// engine's history.
TEST_F(Ar3000Radio, AScanFindsTheTwoActiveChannelsAndTheyReachTheHistory) {
    ExpectScanHearsTwoOfTenChannels(Record(), 120);
}

// A VFO read the radio ignores during a scan: the driver gives up after its three tries, and
// the scan goes on.
TEST_F(Ar3000Radio, AReadTheRadioIgnoresDuringAScanFailsAndTheScanGoesOn) {
    ExpectAScanToOutliveACommandTheRadioIgnores(
        Record(), 120,
        [](std::uint16_t h) {
            scan_vfo_record read = Vfo(0);
            return scan_device_vfo_read(h, &read);
        },
        uint32_t(SCAN_E_NOT_IDLE), "Z", 3);
}

} // namespace
