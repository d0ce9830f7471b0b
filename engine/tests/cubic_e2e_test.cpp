// The Cubic LCR-2000 (types 53, 54) and CDR-3100 (type 55) receivers driven through the
// exported interface against their emulator on a pseudo-terminal.
#include "engine/scan_api.h"

#include "cubic_e2e_fixture.h"

#include "testing/packed_value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Drives three receiver types through the exported calls and checks both ends: the statuses,
// records, events and messages the client gets, and the command lines the emulator logged.
// Searches, sweeps and the monitor run on after the call that starts them, so the tests wait for
// the device, or break it first, and let things settle before reading results. The log keeps
// growing from the open onwards; tests that care about later commands note its size first. This
// helper matches a whole logged line exactly, so a command sent as part of a longer line is not
// found.
bool Sent(const std::vector<std::string>& commands, const std::string& command) {
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}

TEST_F(CubicRadio, OpensTunesReadsBackStoresAndRecalls) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    // A copy taken straight after the open, so the commands of the later tuning and memory calls
    // cannot change the count of nine below.
    const std::vector<std::string> opened = radio_->Commands();
    for (const char* command :
         {":NORM", ":?", "CFMD0", "CFBS0", "X1 K T0", "F10000000 MU W0280 P1", "X?", "SP", "SS?"})
        EXPECT_TRUE(Sent(opened, command)) << command;
    EXPECT_EQ(std::count(opened.begin(), opened.end(), "SS?"), 9) << "the round-trip probes";

    scan_vfo_record read;
    scan_vfo_record recall;
    ExpectTuningAndMemoryRoundTrip(handle, Vfo(14200000, MOD_USB), 14200000, Vfo(10000000, MOD_AM, 0, 12), 12,
                                   &read, &recall);
    // The channel number goes out as three digits: 12 becomes 012.
    EXPECT_TRUE(Sent(radio_->Commands(), "ST012"));
    EXPECT_TRUE(Sent(radio_->Commands(), "RC012 SS?"));

    // A refused frequency returns 1 and is replaced in the caller's record, here by 10 MHz, the
    // same frequency the open sequence tunes to.
    scan_vfo_record out_of_range = Vfo(31000000);
    EXPECT_EQ(scan_api_call(API_CHECK_FREQ, handle, 0, &out_of_range), 1u);
    EXPECT_EQ(value_of(out_of_range.frequency), 10000000u);
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(CubicRadio, SearchesInSoftwareWithEventsPerPoint) {
    const uint16_t handle = Open();
    radio_->SetSignal(14012500, 60);
    // The upper limit is exclusive: 14000000, 14012500 and 14025000 are visited and 14037500 is
    // not, hence three events. The last argument asks for two readings at each point.
    scan_vfo_record search = Range(14000000, 14037500, 12500, 2);
    ASSERT_EQ(scan_spectrum(handle, &search), 0u);
    ASSERT_EQ(scan_device_wait(handle), 0u);
    Settle();
    const std::vector<scan_event_record> events = DrainEvents(handle);
    ASSERT_EQ(events.size(), 3u);
    const std::uint32_t frequencies[] = {14000000, 14012500, 14025000};
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(value_of(events[i].frequency), frequencies[i]);
        EXPECT_EQ(value_of(events[i].sample_count), 2);
        // Bit 0 of the flags marks a point with a signal, and the emulator has one only at the
        // middle frequency.
        EXPECT_EQ(value_of(events[i].flags) & 1, i == 1 ? 1 : 0);
    }
    EXPECT_EQ(value_of(events[1].signal_sum), 120u) << "two readings of 60";
    EXPECT_GE(sink_.Count(WM_SCAN_DEVICE_EVENT), 3u);
}

TEST_F(CubicRadio, ReceiverSweepBlocksNameAlternateHalvesOfTheBuffer) {
    const uint16_t handle = Open();
    radio_->SetBlockSamples(100);
    scan_vfo_record sweep = Range(14000000, 14100000, 10000, 1);
    ASSERT_EQ(scan_spectrum(handle, &sweep), 0u);
    std::vector<PostedMessage> blocks;
    EXPECT_TRUE(WaitUntil(
        [&] {
            // A zero time-out takes whatever is already queued and returns, so the outer wait does
            // the pacing. More than four blocks may be collected; the checks use the first four.
            while (auto message = sink_.WaitFor(WM_SCAN_DEVICE_DATA, 0))
                blocks.push_back(*message);
            return blocks.size() >= 4;
        },
        10000));
    ASSERT_GE(blocks.size(), 4u);
    std::set<LPARAM> halves;
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(blocks[i].wParam, 100u);
        halves.insert(blocks[i].lParam);
    }
    ASSERT_EQ(halves.size(), 2u) << "two halves, taken in turn";
    // The set is sorted, so this is the higher address minus the lower: 100 bytes, one block of
    // 100 one-byte samples.
    EXPECT_EQ(*halves.rbegin() - *halves.begin(), 100) << "the second half follows the first";
    EXPECT_NE(blocks[0].lParam, blocks[1].lParam);
    // The levels are the block's dBm + 116: -100 gives 16, -80 gives 36.
    const auto* samples = reinterpret_cast<const std::uint8_t*>(std::uintptr_t(DWORD(blocks[3].lParam)));
    // The samples are read through the low 32 bits of lParam. Going through DWORD keeps an address
    // with its top bit set from being sign-extended when it is widened to a pointer.
    EXPECT_TRUE(samples[0] == 16 || samples[0] == 36) << int(samples[0]);
    const std::vector<std::string> commands = radio_->Commands();
    for (const char* command : {"ST248 CN?", "ST249 CN?", "CS SR10 T3 RC248 :?", "SW249 :?"})
        EXPECT_TRUE(Sent(commands, command)) << command;

    EXPECT_EQ(scan_device_break(handle), 0u);
    EXPECT_EQ(scan_device_wait(handle), 0u) << "a break ends the sweep";
    Settle();
}

TEST_F(CubicRadio, ARefusedSweepFallsBackToTheSoftwareSearch) {
    const uint16_t handle = Open();
    radio_->SetSweepRefused(true);
    // Two points lie in this range, 14000000 and 14010000, so a fallback that resumed part of the
    // way through would give fewer than two events.
    scan_vfo_record sweep = Range(14000000, 14020000, 10000, 1);
    ASSERT_EQ(scan_spectrum(handle, &sweep), 0u);
    EXPECT_TRUE(WaitForCommand("FAQ1")) << "the search in software";
    ASSERT_EQ(scan_device_wait(handle), 0u);
    Settle();
    const std::vector<scan_event_record> events = DrainEvents(handle);
    ASSERT_EQ(events.size(), 2u) << "the whole range, from its start";
    EXPECT_EQ(value_of(events[0].frequency), 14000000u);
}

TEST_F(CubicRadio, MonitorPollsUntilBroken) {
    const uint16_t handle = Open();
    scan_vfo_record monitor = Vfo(9500000, MOD_AM);
    ASSERT_EQ(scan_device_monitor(handle, &monitor), 0u);
    // SS? is already in the log from the open, so only commands after this position count as the
    // monitor's polling.
    const std::size_t from = radio_->Commands().size();
    for (const char* query : {"SS?", "SA?", "R?", "SF?"})
        EXPECT_TRUE(WaitForCommand(query, from)) << query;
    EXPECT_EQ(scan_device_break(handle), 0u);
    EXPECT_EQ(scan_device_wait(handle), 0u);
    Settle();
    EXPECT_EQ(radio_->Vfo().frequency, 9500000u);
}

TEST_F(CubicRadio, ScansAndOutlivesACommandTheRadioIgnores) {
    ExpectScanHearsTwoOfTenChannels(Record(), 60, 14000000);
    ExpectAScanToOutliveACommandTheRadioIgnores(
        Record(), 60,
        [](uint16_t handle) {
            scan_vfo_record read = Vfo(0);
            return scan_device_vfo_read(handle, &read);
        },
        // The driver asks again a second later and the radio answers: the read succeeds.
        std::uint32_t(SCAN_OK), "R?", 2, 14000000);
}

// The squelch as the program sets it (the value itself) reads back and reaches the radio.
TEST_F(CubicRadio, TheSquelchSetThroughTheExportReachesTheRadio) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    const std::size_t from = radio_->Commands().size();
    // Each row holds a setter, the value to set, the status expected, and a getter with the value
    // to read back; volume is refused, so it has no getter.
    ExpectLevelCallsAsTheProgramMakesThem(
        handle,
        {{"squelch", scan_device_set_squelch, 10, 0, scan_device_get_squelch, 10},
         {"volume", scan_device_set_volume, 10, std::uint32_t(SCAN_E_NOT_SUPPORTED), nullptr, 0}},
        14000000);
    EXPECT_TRUE(WaitUntil(
        [&] {
            // A substring search, because the squelch setting may share its line with other
            // commands.
            const std::vector<std::string> sent = CommandsFrom(from);
            return std::any_of(sent.begin(), sent.end(),
                               [](const std::string& c) { return c.find("L225") != std::string::npos; });
        },
        3000))
        << ::testing::PrintToString(CommandsFrom(from));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(Cubic54Radio, OpensAndTunesInTenHertzUnits) {
    const uint16_t handle = Open();
    EXPECT_TRUE(Sent(radio_->Commands(), "F16255000 MF W0150 P10 DE1"));
    // This type is tuned in units of 10 Hz, so the last 5 Hz are lost: 162550005 is sent as
    // 16255000 and reads back as 162550000.
    scan_vfo_record tune = Vfo(162550005, MOD_FM);
    ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    Settle();
    EXPECT_TRUE(WaitUntil([&] { return radio_->Vfo().frequency == 162550000u; }, 2000));
    scan_vfo_record read = Vfo(0);
    ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
    EXPECT_EQ(value_of(read.frequency), 162550000u);
    // One hertz below 20 MHz is refused, and the replacement is 400 MHz, not the 10 MHz that type
    // 53 gives.
    scan_vfo_record low = Vfo(19999999);
    EXPECT_EQ(scan_api_call(API_CHECK_FREQ, handle, 0, &low), 1u);
    EXPECT_EQ(value_of(low.frequency), 400000000u);
}

TEST_F(Cubic55Radio, OpensAndTunes) {
    const uint16_t handle = Open();
    scan_vfo_record tune = Vfo(7100000, MOD_LSB);
    ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    Settle();
    EXPECT_TRUE(WaitUntil([&] { return radio_->Vfo().frequency == 7100000u; }, 2000));
    EXPECT_EQ(radio_->Vfo().mode, MOD_LSB);
}

} // namespace
