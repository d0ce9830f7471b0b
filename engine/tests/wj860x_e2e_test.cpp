// The WJ-860x family and the KZ-7398 driven through the exported interface against the WJ
// emulator on a pseudo-terminal, reached through the configuration's port map as "COM7".
#include "engine/scan_api.h"

#include "wj860x_e2e_fixture.h"

#include "testing/packed_value.h"
#include "testing/tuning_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Copies the field out with memcpy because the offsets used here are not aligned for their types:
// 4131, 4123 and 58 are not multiples of four, so reading through a cast pointer would be
// undefined. The offset counts bytes from the start of the record, and the caller must pick a T as
// wide as the field.
template <typename T> T packed_at(const void* record, std::size_t at) {
    T value;
    std::memcpy(&value, static_cast<const std::uint8_t*>(record) + at, sizeof value);
    return value;
}

// Matches a whole recorded line, not a part of it: a chain such as "SA01;SAO?" is one entry and is
// not found by asking for "SAO?". It looks at a list already taken and does not wait.
bool Sent(const std::vector<std::string>& commands, const std::string& command) {
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}

// Opens, learns the receiver's lists and range, tunes, reads back, stores, recalls, sweeps 100.000
// to 100.075 MHz, and resets the receiver on the way out.
TEST_F(Kz7391Radio, OpensTunesReadsBackStoresRecallsSweepsAndCloses) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    const std::vector<std::string> opened = radio_->Commands();
    // Each entry must appear as one complete line; the order in which they were sent is not
    // checked.
    for (const char* command :
         {"*RST;*CLS;*ESE0;OPR1;*IDN?", "FRG?", "*OPT?;#CSN?", "DDE?;CDE?;BWL?", "VBL?",
          "FRQ162.550;DET2;BWS3;FRQ?", "VOL10;SA01;SAO?;VOL?", "DET10;DET?", "*ESE56;*SRE49;*SRE?"})
        EXPECT_TRUE(Sent(opened, command)) << command;
    const device status = Status(handle);
    EXPECT_EQ(packed_at<std::uint8_t>(&status, 4057), 6) << "the bandwidth list";
    // Read unsigned, since 3000000000 is above the largest signed 32-bit value, 2147483647.
    EXPECT_EQ(packed_at<std::uint32_t>(&status, 4131), 3000000000u) << "the range's top";
    EXPECT_EQ(packed_at<std::uint8_t>(&status, 4188), 255) << "remote";
    // One bit per modulation code, so the code itself is the shift count.
    const std::uint32_t detectors = packed_at<std::uint32_t>(&status, 4123);
    EXPECT_EQ(detectors & (1u << MOD_CW_N), 1u << MOD_CW_N) << "every code the probe tried";
    EXPECT_EQ(detectors & (1u << MOD_ECSS_L), 1u << MOD_ECSS_L);

    scan_vfo_record tune = Vfo(145500000, MOD_USB);
    // An index into the reported list going in, but hertz coming back: index 4 is read back as
    // 15000 below.
    tune.bandwidth = 4; // the fifth reported bandwidth
    scan_vfo_record store = Vfo(162550000, MOD_AM, 0, 12);
    scan_vfo_record read;
    scan_vfo_record recall;
    // A fatal assertion inside a helper only leaves the helper; this wrapper stops the test too,
    // so that the fields below are not checked on unfilled records.
    ASSERT_NO_FATAL_FAILURE(
        ExpectTuningAndMemoryRoundTrip(handle, tune, 145500000, store, 12, &read, &recall));
    EXPECT_EQ(packed_at<std::uint32_t>(&read, 58), 15000u) << "the bandwidth read back in Hz";

    // A software sweep of four points; the receiver hears 100.025 MHz.
    radio_->SetSignal(100025000, 60);
    // Points start at the low limit and advance by the step: 100.000, 100.025, 100.050 and 100.075
    // MHz. The next, 100.100 MHz, equals the exclusive high limit and is left out, hence four
    // events.
    scan_vfo_record sweep = Vfo(100000000);
    sweep.low_limit = 100000000;
    sweep.high_limit = 100100000; // exclusive
    sweep.step = 25000;
    sweep.dwell = 1;
    sweep.hang = 20;
    ASSERT_EQ(scan_spectrum(handle, &sweep), 0u);
    ASSERT_EQ(scan_device_wait(handle), 0u);
    Settle();
    const std::vector<scan_event_record> events = DrainEvents(handle);
    ASSERT_EQ(events.size(), 4u);
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(value_of(events[i].frequency), 100000000u + 25000u * i);
        // Index 1 is 100000000 + 1 * 25000 = 100025000 Hz, the one frequency given a signal; the
        // other points must report zero.
        EXPECT_EQ(value_of(events[i].signal_sum), i == 1 ? 60u : 0u);
    }

    // The mark is taken before the call so that only lines sent from here on can satisfy the wait.
    const std::size_t before_epilog = radio_->Commands().size();
    ASSERT_EQ(scan_device_epilog(handle), 0u);
    Settle();
    EXPECT_TRUE(WaitForCommand("*RST;*CLS;*ESE0;OPR1;FRQ162.550;DET2;BWS0", before_epilog));
    EXPECT_EQ(scan_close_device(handle), 0u);
    EXPECT_EQ(scan_device_count(), 0x0A00u);
}

// The monitor switches the receiver's sweep output on; its points land in span buffer 0.
TEST_F(Kz7391Radio, TheMonitorFillsTheSpanBufferWithTheReceiversSweepData) {
    const uint16_t handle = Open();
    // Two steps of 25 kHz above the low limit, so the level belongs at the third point, index 2.
    radio_->SetSignal(100050000, 70);
    scan_vfo_record watch = Vfo(100000000);
    watch.low_limit = 100000000;
    watch.high_limit = 100100000;
    watch.step = 25000;
    const std::size_t before = radio_->Commands().size();
    ASSERT_EQ(scan_device_monitor(handle, &watch), 0u);
    EXPECT_TRUE(WaitForCommand("OPR1;SSO-1;SSD?", before));
    std::vector<std::uint8_t> buffer(4096);
    span_block* block = reinterpret_cast<span_block*>(buffer.data());
    // The sweep data arrives some time after the monitor starts, so the block is asked for until
    // the call succeeds. Every try clears the buffer and states its size again, so nothing left by
    // a failed try can pass for a result.
    EXPECT_TRUE(WaitUntil(
        [&] {
            std::memset(buffer.data(), 0, buffer.size());
            block->block_length = std::uint32_t(buffer.size());
            return span_get_block(handle, block, 0) == 0;
        },
        3000));
    // This is used as a byte offset from the start of the block to its levels, not as a count.
    // Zero would make the checks below read the block's own header, so the test stops there.
    const std::uint32_t samples = value_of(block->samples);
    ASSERT_GT(samples, 0u);
    EXPECT_EQ(buffer[samples + 0], 0);
    EXPECT_EQ(buffer[samples + 2], 70) << "100.050 MHz";
    EXPECT_EQ(buffer[samples + 3], 0);
    // Two status queries after the mark are required, because a single one would not show that the
    // poll repeats.
    EXPECT_TRUE(WaitForCommand("SGV?", before, 2)) << "the status poll goes on";
    EXPECT_EQ(scan_device_break(handle), 0u);
    // The break is followed by a wait for driver state 0, so that the device is closed only after
    // the monitor has wound down.
    EXPECT_TRUE(WaitUntil(DriverStateIs(handle, 0), 2000));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(Kz7391Radio, AScanFindsTheTwoActiveChannelsAndTheyReachTheHistory) {
    ExpectScanHearsTwoOfTenChannels(Record(), 70);
}

// Silence, noise and half replies: a read asks again until the client's wait gives up; then
// the receiver answers and the device serves again.
TEST_F(Kz7391Radio, FaultyRepliesEndOnTheWaitsTimeOutAndTheDeviceRecovers) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    // Sets up the 145.500 MHz USB state that every successful read in the loop expects.
    ASSERT_NO_FATAL_FAILURE(StoreAndTune(handle, 12));
    for (RadioEmulator::Fault fault :
         {RadioEmulator::Fault::silence, RadioEmulator::Fault::garbage, RadioEmulator::Fault::short_reply}) {
        SCOPED_TRACE(int(fault));
        radio_->SetFault(fault);
        scan_vfo_record read = Vfo(0);
        if (fault == RadioEmulator::Fault::short_reply) {
            // Half of the status line still carries the frequency, which the read takes.
            ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
            Settle();
            EXPECT_EQ(value_of(read.frequency), 145500000u);
        } else {
            // The record went in with frequency 0, so a value taken from a bad reply would show in
            // the check after this call.
            EXPECT_EQ(CallThatTheDriverGivesUp([&] { return scan_device_vfo_read(handle, &read); }),
                      std::uint32_t(SCAN_E_NOT_IDLE));
            EXPECT_EQ(value_of(read.frequency), 0u) << "nothing was taken for an answer";
        }
        radio_->SetFault(RadioEmulator::Fault::none);
        // Cleared again, so the recovery read cannot pass on a frequency left from the short-reply
        // case.
        read = Vfo(0);
        ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
        Settle();
        EXPECT_EQ(value_of(read.frequency), 145500000u);
        EXPECT_EQ(value_of(read.modulation), MOD_USB);
    }
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(Kz7391Radio, ASilentOrForeignReceiverNeverOpens) {
    ExpectASilentRadioToTimeTheOpenOut();
    radio_->SetWrongModel(true);
    device record = Record();
    // The emulator now answers as another model. The predicate polls without waiting and holds
    // once the identification line has been seen three times, which shows the handshake asking
    // again instead of accepting the reply.
    EXPECT_EQ(
        CallUntilTimeOut([&] { return scan_open_device_ex(&record, sink_.Hwnd(), 0); },
                         [this] { return radio_->WaitForCommand("*RST;*CLS;*ESE0;OPR1;*IDN?", 0, 0, 3); }),
        std::uint32_t(SCAN_E_OPEN_TIMEOUT));
    EXPECT_EQ(scan_device_count(), 0x0A00u);
}

TEST_F(Kz7391Radio, AVanishedPortFailsTheReadAndTheDeviceReopensOnANewPort) {
    // The lambda is the operation tried on the dead port, and the status after it is the result
    // expected from it. The handle returned is that of the reopened device, which is still open
    // and has to be closed here.
    const std::uint16_t handle = ExpectAVanishedPortToFailAndTheDeviceToReopen(
        [](std::uint16_t h) {
            scan_vfo_record read = Vfo(0);
            return scan_device_vfo_read(h, &read);
        },
        std::uint32_t(SCAN_E_NOT_IDLE));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

// Volume, squelch and mute as the program sets them (the value itself): the levels wait for the
// next poll, the mute turns the receiver down at once and unmuting brings its volume back.
TEST_F(Kz7391Radio, LevelsAndMuteSetThroughTheExportsAsTheProgramMakesThem) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    // Read before any level is changed: the unmute row expects this value back, not the 25 that
    // the first row sets.
    const std::uint32_t volume = scan_device_get_volume(handle);
    // Each row holds a name, the setter, its value, a further argument, the getter and the reading
    // expected from it. The volume row has a null getter and so names no reading to compare, while
    // squelch is set to 30 and expected to read 30.
    ExpectLevelCallsAsTheProgramMakesThem(
        handle,
        {{"volume", scan_device_set_volume, 25, 0, nullptr, 0},
         {"squelch", scan_device_set_squelch, 30, 0, scan_device_get_squelch, 30},
         {"mute", scan_device_set_mute, 1, 0, scan_device_get_volume, 0},
         {"unmute", scan_device_set_mute, 0, 0, scan_device_get_volume, volume}},
        433500000);
    EXPECT_EQ(scan_close_device(handle), 0u);
}

// The WJ-8604 has no volume and no squelch query: its memory read ends on the frequency.
TEST_F(Wj8604Radio, OpensTunesStoresAndRecallsWithoutVolume) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    // The KZ-7391 sends "VOL10;SA01;SAO?;VOL?" at this step; here both volume parts are absent.
    EXPECT_TRUE(Sent(radio_->Commands(), "SA01;SAO?"));
    scan_vfo_record tune = Vfo(433500000, MOD_FM);
    scan_vfo_record store = Vfo(145500000, MOD_AM, 0, 7);
    scan_vfo_record read;
    scan_vfo_record recall;
    ASSERT_NO_FATAL_FAILURE(
        ExpectTuningAndMemoryRoundTrip(handle, tune, 433500000, store, 7, &read, &recall));
    // Taken after the round trip, so the search for "VOL" covers the opening, tuning, storing and
    // recalling alike.
    const std::vector<std::string> commands = radio_->Commands();
    EXPECT_FALSE(std::any_of(commands.begin(), commands.end(),
                             [](const std::string& c) { return c.find("VOL") != std::string::npos; }));
    EXPECT_EQ(scan_device_set_mute(handle, 1), std::uint32_t(SCAN_E_NOT_SUPPORTED));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

// Guards audio_heard, which the sink callback extends while the test measures and reads it. The
// rate is atomic instead, as the test reads it without the lock.
std::mutex audio_mutex;
std::vector<std::uint8_t> audio_heard;
std::atomic<std::uint32_t> audio_rate{0};

// Copies the bytes before returning, so nothing here depends on the caller's buffer afterwards.
// The results go to file-level variables because the context argument is not used.
void HearAudio(void*, const std::uint8_t* data, std::uint32_t length, std::uint32_t rate, std::uint32_t,
               std::uint32_t) {
    std::lock_guard<std::mutex> hold(audio_mutex);
    audio_heard.insert(audio_heard.end(), data, data + length);
    audio_rate = rate;
}

// Takes the lock itself, so it must not be called with audio_mutex held: the mutex is not
// recursive.
std::size_t AudioHeard() {
    std::lock_guard<std::mutex> hold(audio_mutex);
    return audio_heard.size();
}

// With a sink registered the monitor's odd phases switch the receiver's audio on and fetch
// it; every announced byte reaches the sink in order, LF and ESC included, and none is taken
// for a reply. Taking the sink back switches the audio off.
TEST_F(Kz7398Radio, TheAudioStreamReachesTheWaveSinkWhileTheMonitorRuns) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    EXPECT_EQ(radio_->Commands().front(), "*IDN?") << "the wake-up is no command";
    {
        std::lock_guard<std::mutex> hold(audio_mutex);
        // Must happen before the sink is registered. The variable outlives a single test, and
        // leftover bytes would shift every index in the pattern check.
        audio_heard.clear();
    }
    ASSERT_EQ(scan_device_wave_interface(handle, &HearAudio, nullptr), 0u);
    scan_vfo_record watch = Vfo(100000000);
    const std::size_t before = radio_->Commands().size();
    ASSERT_EQ(scan_device_monitor(handle, &watch), 0u);
    EXPECT_TRUE(WaitForCommand("AUS1,8,8", before));
    // The expected pattern repeats every 256 bytes, so 1600 bytes cover it six times and 64 bytes
    // more; LF (10) and ESC (27) each come by seven times.
    EXPECT_TRUE(WaitUntil([&] { return AudioHeard() >= 1600; }, 5000));
    {
        std::lock_guard<std::mutex> hold(audio_mutex);
        // Each byte must equal its position modulo 256, so the byte at 266 is 10. One lost,
        // doubled or swapped byte breaks the match, and the assertion stops at the first such
        // place.
        for (std::size_t i = 0; i < audio_heard.size(); ++i)
            ASSERT_EQ(audio_heard[i], std::uint8_t(i & 0xFF)) << i;
    }
    EXPECT_EQ(audio_rate.load(), 8000u);
    EXPECT_EQ(value_of(Status(handle).receive_index), 0) << "no audio in the reply line";

    // The sink is taken back while the monitor still runs, and the mark ties the switch-off line
    // to this call.
    const std::size_t detach = radio_->Commands().size();
    ASSERT_EQ(scan_device_wave_interface(handle, nullptr, nullptr), 0u);
    EXPECT_TRUE(WaitForCommand("AUS0,8,8", detach));
    EXPECT_EQ(scan_device_break(handle), 0u);
    EXPECT_TRUE(WaitUntil(DriverStateIs(handle, 0), 2000));
    const std::size_t before_epilog = radio_->Commands().size();
    ASSERT_EQ(scan_device_epilog(handle), 0u);
    Settle();
    // The closing line goes further than the KZ-7391's, which ends at BWS0: it also switches the
    // audio off and asks for the status.
    EXPECT_TRUE(WaitForCommand("*RST;*CLS;*ESE0;OPR1;FRQ162.550;DET2;BWS0;AUS0,8,8;SGV?", before_epilog));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(Kz7398Radio, OpensTunesAndReadsBackOnTheCompletionMask) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    scan_vfo_record tune = Vfo(433500000, MOD_USB);
    scan_vfo_record store = Vfo(145500000, MOD_AM, 0, 3);
    scan_vfo_record read;
    scan_vfo_record recall;
    ASSERT_NO_FATAL_FAILURE(
        ExpectTuningAndMemoryRoundTrip(handle, tune, 433500000, store, 3, &read, &recall));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

// The same shared check as for the KZ-7391, on a fixture set to 19200 baud instead of 9600.
TEST_F(Kz7398Radio, AScanFindsTheTwoActiveChannelsAndTheyReachTheHistory) {
    ExpectScanHearsTwoOfTenChannels(Record(), 70);
}

} // namespace
