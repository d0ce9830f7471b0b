// The AR8200 family driven through the exported interface against its emulator on a
// pseudo-terminal, reached through the configuration's port map as "COM7".
#include "engine/scan_api.h"

#include "testing/ar8200_emulator.h"
#include "testing/radio_e2e_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kAr8200 = 36;
constexpr int kAr8600 = 47;

class Ar8200Radio : public RadioTest<Ar8200Emulator> {
protected:
    Ar8200Radio() : RadioTest({kAr8200, 9600, "AR8200"}, [] { return std::make_unique<Ar8200Emulator>(); }) {}
};

TEST_F(Ar8200Radio, OpensTunesReadsBackStoresReadsSweepsAndCloses) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    // The set-up commands in order (one the radio was slow to answer may go again).
    const std::vector<std::string> expected = {"VF",   "RX",  "LC0", "DA000", "DB000",
                                               "DP00", "MC0", "SI",  "LS",    "AF0"};
    std::size_t matched = 0;
    for (const std::string& command : radio_->Commands())
        if (matched < expected.size() && command == expected[matched]) ++matched;
    EXPECT_EQ(matched, expected.size())
        << "the set-up stopped before " << expected[std::min(matched, expected.size() - 1)];

    scan_vfo_record tune = Vfo(145512530, MOD_USB, 1);
    tune.step = 12500;
    scan_vfo_record store = Vfo(162550000, MOD_AM, 0, 212);
    store.step = 25000;
    std::memcpy(store.info_text, "WEATHER CHANNEL", 16);
    scan_vfo_record read;
    scan_vfo_record recall;
    // The radio tunes in 50 Hz steps and reports the channel within its bank.
    ASSERT_NO_FATAL_FAILURE(
        ExpectTuningAndMemoryRoundTrip(handle, tune, 145512550, store, 12, &read, &recall));
    EXPECT_EQ(value_of(read.step), 12500u);
    EXPECT_EQ(radio_->MemoryText(212), "WEATHER CHAN") << "twelve characters";
    EXPECT_EQ(value_of(recall.step), 25000u);
    ASSERT_NO_FATAL_FAILURE(ExpectAnEmptyMemory(handle, 213));

    // The AR8200's scale: (165 - 110) x 100 / 110.
    ExpectSweepOfThreePoints(handle, 165, 50);

    // A raw command goes out as it stands; one longer than the command buffer is refused.
    char raw[] = "MA212\r";
    ASSERT_EQ(scan_device_raw_command(handle, raw), 0u);
    ASSERT_EQ(scan_device_wait(handle), 0u);
    Settle();
    EXPECT_EQ(radio_->Commands().back(), "MA212");
    EXPECT_EQ(value_of(Status(handle).current_vfo.frequency), 162550000u);
    std::string too_long(600, 'A');
    EXPECT_EQ(scan_device_raw_command(handle, too_long.data()), uint32_t(SCAN_E_BAD_ARGUMENT));

    // Closing puts the radio back as it was at open, then lets it go.
    const std::size_t before_close = radio_->Commands().size();
    EXPECT_EQ(scan_close_device(handle), 0u);
    EXPECT_EQ(scan_device_count(), 0x0A00u);
    EXPECT_EQ(radio_->Vfo().frequency, 145000000u);
    EXPECT_EQ(radio_->Vfo().mode, MOD_FM);
    EXPECT_FALSE(radio_->Vfo().attenuator);
    EXPECT_TRUE(radio_->WaitForCommand("EX", before_close, 2000));
}

// A radio that stops answering, answers noise or answers half a reply: each waiting call ends
// within the wait's time-out as a failure, nothing is taken for an answer, and the device
// serves again once the radio does. The driver asks again until it gets an answer: two
// unanswered rounds of a request and its re-prompt show it does not take the fault for one.
TEST_F(Ar8200Radio, FaultyRepliesFailTheCommandsWithinTheTimeOutAndTheDeviceRecovers) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    ASSERT_NO_FATAL_FAILURE(StoreAndTune(handle, 12));

    for (RadioEmulator::Fault fault : kReplyFaults) {
        SCOPED_TRACE(int(fault));
        ExpectReadAndRecallToFailUnder(fault, handle, 12, 4);

        scan_vfo_record read = Vfo(0);
        ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
        Settle();
        EXPECT_EQ(value_of(read.frequency), 145500000u);
        EXPECT_EQ(value_of(read.modulation), MOD_USB);
        scan_vfo_record recall = Vfo(0, 0, 0, 12);
        ASSERT_EQ(scan_device_mem_to_vfo(handle, &recall), 0u);
        Settle();
        EXPECT_EQ(value_of(recall.frequency), 162550000u);
    }

    // A write the radio never hears is not done; once it hears again, the same write tunes it.
    radio_->SetFault(RadioEmulator::Fault::silence);
    scan_vfo_record other = Vfo(146000000, MOD_FM);
    EXPECT_EQ(CallUntilTimeOut([&] { return scan_device_vfo_write(handle, &other); }, AfterCommands(1)),
              uint32_t(SCAN_E_NOT_IDLE));
    radio_->SetFault(RadioEmulator::Fault::none);
    radio_->SetVfo({145500000, MOD_USB, false}); // it never took the write
    ASSERT_EQ(scan_device_vfo_write(handle, &other), 0u);
    Settle();
    EXPECT_EQ(radio_->Vfo().frequency, 146000000u);
    EXPECT_EQ(radio_->Vfo().mode, MOD_FM);
    EXPECT_EQ(scan_close_device(handle), 0u);
    EXPECT_EQ(scan_device_count(), 0x0A00u);
}

TEST_F(Ar8200Radio, ASilentRadioTimesTheOpenOutAndOpensOnceItAnswers) {
    ExpectASilentRadioToTimeTheOpenOut();
}

TEST_F(Ar8200Radio, AVanishedPortFailsTheWriteAndTheDeviceReopensOnANewPort) {
    // A write nobody confirmed is never done.
    const std::uint16_t handle = ExpectAVanishedPortToFailAndTheDeviceToReopen(
        [](std::uint16_t h) {
            scan_vfo_record tune = Vfo(146000000);
            return scan_device_vfo_write(h, &tune);
        },
        std::uint32_t(SCAN_E_NO_PORT));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

// A ten-channel program on an AR8600 whose squelch opens on two of the channels: both hits
// reach the engine's history.
// A VFO read the radio ignores during a scan: the driver asks again until the radio answers,
// and the scan goes on.
TEST_F(Ar8200Radio, AnIgnoredReadDuringAScanLetsTheScanGoOn) {
    ExpectAScanToOutliveACommandTheRadioIgnores(
        Record(kAr8600), 100,
        [](std::uint16_t h) {
            scan_vfo_record read = Vfo(0);
            return scan_device_vfo_read(h, &read);
        },
        0u, "RX", 1);
}

TEST_F(Ar8200Radio, AScanFindsTheTwoActiveChannelsAndTheyReachTheHistory) {
    ExpectScanHearsTwoOfTenChannels(Record(kAr8600), 100); // 71 on the AR8600's linear scale
}

} // namespace
