// The 95S receiver driven through the exported interface against its emulator on a
// pseudo-terminal, reached through the configuration's port map as "COM7".
#include "engine/scan_api.h"

#include "testing/packed_value.h"
#include "testing/r95s_emulator.h"
#include "testing/radio_e2e_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int k95s = 76;

bool Sent(const std::vector<std::string>& commands, const std::string& command) {
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}

class R95sRadio : public RadioTest<R95sEmulator> {
protected:
    // The radio answers at its line's speed: a reply is still on the wire while the next one
    // is due, as on the real cable.
    R95sRadio()
        : RadioTest({k95s, 9600, "95S"}, [] {
              auto radio = std::make_unique<R95sEmulator>();
              radio->SetWireBaud(9600);
              return radio;
          }) {}

    // A sweep of 145.0, 145.0125 and 145.025 MHz; `dwell` readings per point (below 2: the
    // receiver's own sweep).
    static scan_vfo_record Sweep(std::uint16_t dwell) {
        scan_vfo_record sweep = Vfo(145000000);
        sweep.low_limit = 145000000;
        sweep.high_limit = 145037500;
        sweep.step = 12500;
        sweep.dwell = dwell;
        sweep.hang = 20;
        return sweep;
    }

    // Events until `count` arrived (or the wait ran out).
    std::vector<scan_event_record> EventsUntil(std::uint16_t handle, std::size_t count) {
        std::vector<scan_event_record> events;
        WaitUntil(
            [&] {
                for (const scan_event_record& event : DrainEvents(handle))
                    events.push_back(event);
                return events.size() >= count;
            },
            5000);
        return events;
    }
};

TEST_F(R95sRadio, OpensTunesStoresRecallsAndCloses) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    // The open sends every setting once; the bandwidth of 6400 Hz in FM is entry 43.
    const std::vector<std::string> opened = radio_->Commands();
    for (const char* command : {"CIC?", "IDN?", "CIC0", "HHF?", "BWS43", "DET2,2", "FRQ400.0", "CLS", "AGP?"})
        EXPECT_TRUE(Sent(opened, command)) << command;

    scan_vfo_record tune = Vfo(145500000, MOD_USB, 1);
    const std::uint32_t wide = 30000;
    std::memcpy(reinterpret_cast<std::uint8_t*>(&tune) + 58, &wide, sizeof wide);
    std::memcpy(reinterpret_cast<std::uint8_t*>(&tune) + 84, "\x24\xFA\xFF\xFF", 4); // BFO -1500 Hz
    const std::size_t before = radio_->Commands().size();
    ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    Settle();
    EXPECT_TRUE(WaitUntil([&] { return radio_->Vfo().frequency == 145500000u; }, 2000));
    EXPECT_EQ(radio_->Vfo().mode, MOD_USB);
    EXPECT_TRUE(radio_->Vfo().attenuator);
    const std::vector<std::string> tuning = CommandsFrom(before);
    EXPECT_TRUE(Sent(tuning, "BFO-1.500"));
    EXPECT_TRUE(Sent(tuning, "FRQ145.5"));
    // The read asks for a signal reading; the tuning fields are those the caller passed.
    scan_vfo_record read = tune;
    ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
    Settle();
    EXPECT_EQ(value_of(read.frequency), 145500000u);

    scan_vfo_record store = Vfo(162550000, MOD_AM, 0, 12);
    ASSERT_EQ(scan_device_vfo_to_mem(handle, &store), 0u);
    Settle();
    ASSERT_TRUE(radio_->Memory(12).has_value());
    EXPECT_EQ(radio_->Memory(12)->frequency, 162550000u);
    scan_vfo_record other = Vfo(146000000);
    ASSERT_EQ(scan_device_vfo_write(handle, &other), 0u);
    Settle();
    scan_vfo_record recall = Vfo(0, 0, 0, 12);
    ASSERT_EQ(scan_device_mem_to_vfo(handle, &recall), 0u);
    Settle();
    EXPECT_TRUE(WaitUntil([&] { return radio_->Vfo().frequency == 162550000u; }, 2000));

    // Output 3 at 10 (-33 dB) goes out with the next tuning.
    EXPECT_EQ(scan_device_set_volume(handle, (3u << 8) | 10u), 0u);
    ASSERT_EQ(scan_device_vfo_write(handle, &other), 0u);
    Settle();
    EXPECT_TRUE(WaitUntil([&] { return radio_->Setting("VOL3") == "-33"; }, 2000));
    EXPECT_EQ(scan_device_get_volume(handle), 0u) << "output 1 is off";

    const std::size_t before_epilog = radio_->Commands().size();
    ASSERT_EQ(scan_device_epilog(handle), 0u);
    Settle();
    EXPECT_TRUE(WaitForCommand("BWS43", before_epilog));
    EXPECT_EQ(scan_close_device(handle), 0u);
    EXPECT_EQ(scan_device_count(), 0x0A00u);
}

// The receiver's own sweep: each sweep-data reply becomes one event per point and one message;
// it runs until stopped, which sends "SUS".
TEST_F(R95sRadio, TheHardwareSweepTurnsSweepDataIntoEventsUntilStopped) {
    const uint16_t handle = Open();
    radio_->SetSignal(145012500, 80);
    scan_vfo_record sweep = Sweep(1);
    ASSERT_EQ(scan_spectrum(handle, &sweep), 0u);
    const std::vector<scan_event_record> events = EventsUntil(handle, 3);
    ASSERT_GE(events.size(), 3u);
    const std::uint32_t expected_frequency[] = {145000000, 145012500, 145025000};
    const std::uint32_t expected_level[] = {0, 80, 0};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(value_of(events[i].frequency), expected_frequency[i]);
        EXPECT_EQ(value_of(events[i].signal_sum), expected_level[i]);
        EXPECT_EQ(value_of(events[i].sample_count), 1);
    }
    EXPECT_TRUE(Sent(radio_->Commands(), "FRA145.0"));
    EXPECT_TRUE(Sent(radio_->Commands(), "INC.0125"));
    const std::size_t before_stop = radio_->Commands().size();
    EXPECT_EQ(scan_device_stop(handle), 0u);
    EXPECT_TRUE(WaitForCommand("SUS", before_stop));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

// With two readings per point the driver tunes each point itself. The sweep starts as soon as
// the open is done: the open's own replies are all in by then and none moves the sweep.
TEST_F(R95sRadio, TheSoftwareSweepTunesEachPointAndEnds) {
    const uint16_t handle = Open();
    radio_->SetSignal(145012500, 80);
    const std::size_t tunes_before = radio_->Tunes().size();
    scan_vfo_record sweep = Sweep(2);
    ASSERT_EQ(scan_spectrum(handle, &sweep), 0u);
    // The driver queues each point's event before the sweep's "done" ends the wait.
    ASSERT_EQ(scan_device_wait(handle), 0u);
    const std::vector<scan_event_record> events = DrainEvents(handle);
    ASSERT_EQ(events.size(), 3u);
    const std::uint32_t expected_frequency[] = {145000000, 145012500, 145025000};
    const std::uint32_t expected_sum[] = {0, 160, 0}; // two readings of 80 on the second
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(value_of(events[i].frequency), expected_frequency[i]);
        EXPECT_EQ(value_of(events[i].signal_sum), expected_sum[i]);
        EXPECT_EQ(value_of(events[i].sample_count), 2);
    }
    const std::vector<std::uint32_t> tunes = radio_->Tunes();
    for (std::size_t i = tunes_before; i < tunes.size(); ++i)
        EXPECT_TRUE(tunes[i] >= 145000000u && tunes[i] < 145037500u) << "tuned " << tunes[i];
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(R95sRadio, AVanishedPortFailsTheWriteAndTheDeviceReopensOnANewPort) {
    const std::uint16_t handle = ExpectAVanishedPortToFailAndTheDeviceToReopen(
        [](std::uint16_t h) {
            scan_vfo_record read = Vfo(0);
            return scan_device_vfo_read(h, &read);
        },
        std::uint32_t(SCAN_E_NOT_IDLE));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(R95sRadio, ASilentRadioTimesTheOpenOutAndOpensOnceItAnswers) {
    ExpectASilentRadioToTimeTheOpenOut();
}

TEST_F(R95sRadio, AScanFindsTheTwoActiveChannelsAndTheyReachTheHistory) {
    ExpectScanHearsTwoOfTenChannels(Record(), 70);
}

// A read the radio ignores once is asked again a second later, and the scan goes on.
TEST_F(R95sRadio, AScanOutlivesAReadTheRadioIgnoresOnce) {
    ExpectAScanToOutliveACommandTheRadioIgnores(
        Record(), 70,
        [](std::uint16_t h) {
            scan_vfo_record read = Vfo(0);
            return scan_device_vfo_read(h, &read);
        },
        0u, "SGV?", 1);
}

// Volume and squelch as the program sets them: the value itself, never its address.
TEST_F(R95sRadio, LevelsSetThroughTheExportsAsTheProgramMakesThem) {
    const std::uint16_t handle = this->Open();
    ASSERT_EQ(handle, 1);
    this->ExpectLevelCallsAsTheProgramMakesThem(
        handle,
        {{"volume", scan_device_set_volume, (1u << 8) | 40u, 0, nullptr, 0},
         {"squelch", scan_device_set_squelch, 30, 0, scan_device_get_squelch, 30}},
        145500000);
    EXPECT_EQ(scan_close_device(handle), 0u);
}

} // namespace
