// The AR8000 driven through the exported interface against its emulator on a pseudo-terminal,
// reached through the configuration's port map as "COM7".
#include "engine/scan_api.h"

#include "testing/ar8000_emulator.h"
#include "testing/radio_e2e_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kAr8000 = 18;

class Ar8000Radio : public RadioTest<Ar8000Emulator> {
protected:
    Ar8000Radio() : RadioTest({kAr8000, 9600, "AR8000"}, [] { return std::make_unique<Ar8000Emulator>(); }) {}
};

TEST_F(Ar8000Radio, OpensTunesReadsBackStoresRecallsSweepsAndCloses) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    // The driver probes with MD until the radio answers one in time (a loaded machine can make
    // it ask again), then reads the VFO.
    const std::vector<std::string> opening = radio_->Commands();
    ASSERT_GE(opening.size(), 2u);
    EXPECT_EQ(opening[0], "MD");
    const auto vfoRead =
        std::find_if(opening.begin(), opening.end(), [](const std::string& c) { return c != "MD"; });
    ASSERT_NE(vfoRead, opening.end());
    EXPECT_EQ(*vfoRead, "VA");

    scan_vfo_record read;
    scan_vfo_record recall;
    ASSERT_NO_FATAL_FAILURE(ExpectTuningAndMemoryRoundTrip(
        handle, Vfo(145500000, MOD_USB, 1), 145500000, Vfo(162550000, MOD_AM, 0, 12), 12, &read, &recall));
    ASSERT_NO_FATAL_FAILURE(ExpectAnEmptyMemory(handle, 13));

    ExpectSweepOfThreePoints(handle, 100, 100);

    EXPECT_EQ(scan_close_device(handle), 0u);
    EXPECT_EQ(scan_device_count(), 0x0A00u);
}

// A radio that stops answering, answers noise or answers half a reply: the read ends within
// the wait's time-out as a failure, not as an empty channel or a stale VFO, and the device
// serves again once the radio answers. The driver asks again until the radio answers: two
// unanswered rounds of a command and its re-prompt show it does not take the fault for one.
TEST_F(Ar8000Radio, FaultyRepliesFailTheReadsWithinTheTimeOutAndTheDeviceRecovers) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    ASSERT_NO_FATAL_FAILURE(StoreAndTune(handle, 12));

    for (RadioEmulator::Fault fault : kReplyFaults) {
        SCOPED_TRACE(int(fault));
        ExpectReadAndRecallToFailUnder(fault, handle, 12, 4);

        scan_vfo_record recall = Vfo(0, 0, 0, 12);
        ASSERT_EQ(scan_device_mem_to_vfo(handle, &recall), 0u);
        Settle();
        EXPECT_EQ(value_of(recall.frequency), 162550000u);
        scan_vfo_record tune = Vfo(145500000, MOD_USB);
        ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
        // The write returns before its commands are on the wire (a loaded machine shows it).
        ASSERT_TRUE(WaitUntil([&] { return radio_->Vfo().frequency == 145500000u; }, 3000));
        Settle();
        scan_vfo_record read = Vfo(0);
        ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
        Settle();
        EXPECT_EQ(value_of(read.frequency), 145500000u)
            << "a recall tunes the radio; the write tuned it back";
        EXPECT_EQ(value_of(read.modulation), MOD_USB);
    }
    EXPECT_EQ(scan_close_device(handle), 0u);
    EXPECT_EQ(scan_device_count(), 0x0A00u);
}

// The cable is pulled: the port thread notices, the read fails at once, and the
// device reopens on the radio's new port and serves again.
TEST_F(Ar8000Radio, AVanishedPortFailsTheReadAndTheDeviceReopensOnANewPort) {
    const std::uint16_t handle = ExpectAVanishedPortToFailAndTheDeviceToReopen(
        [](std::uint16_t h) {
            scan_vfo_record read = Vfo(0);
            return scan_device_vfo_read(h, &read);
        },
        std::uint32_t(SCAN_E_NOT_IDLE));
    scan_vfo_record read = Vfo(0);
    ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
    Settle();
    EXPECT_EQ(value_of(read.frequency), 146000000u);
    EXPECT_EQ(scan_close_device(handle), 0u);
}

// The squelch read from the level replies (Option1 1), not from a modem line the emulator
// lacks.
device LevelPolledRecord(device record) {
    record.Option1 = 1;
    return record;
}

// A ten-channel program on the radio whose squelch opens on two of them: both hits reach the
// engine's history.
TEST_F(Ar8000Radio, AScanFindsTheTwoActiveChannelsAndTheyReachTheHistory) {
    ExpectScanHearsTwoOfTenChannels(LevelPolledRecord(Record()), 120);
}

// A VFO read the radio ignores during a scan: the driver asks again until the radio answers,
// and the scan goes on.
TEST_F(Ar8000Radio, AnIgnoredReadDuringAScanLetsTheScanGoOn) {
    ExpectAScanToOutliveACommandTheRadioIgnores(
        LevelPolledRecord(Record()), 120,
        [](std::uint16_t h) {
            scan_vfo_record read = Vfo(0);
            return scan_device_vfo_read(h, &read);
        },
        0u, "RF", 1);
}

} // namespace
