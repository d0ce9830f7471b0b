// The DF Data Link driven through the exported interface against an emulated direction finder
// on a pseudo-terminal, reached through the configuration's port map as "COM8": alone, and as
// the second device of an engine scanning a receiver (the scriptable test driver, which hears
// nothing anywhere).
#include "engine/scan_test_driver.h"

#include "testing/dflink_emulator.h"
#include "testing/radio_e2e_fixture.h"
#include "testing/scan_program_builder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr uint8_t kDfLink = 33;
constexpr uint8_t kReceiver = 3; // bound to the test driver
// The VFO write's driver flags byte (offset 111): follow, frequency given.
constexpr uint8_t kFollow = 0x01;
constexpr uint8_t kFrequency = 0x02;

// What the link posts for a result: the number of WM_SCAN_MODE_CHANGED to its own window.
constexpr UINT kResultMessage = 0x7F01;

class DfLink : public RadioTest<DfLinkEmulator> {
protected:
    DfLink()
        : RadioTest({.type = kDfLink, .baud = 9600, .name = "DF", .port = "COM8", .stop_bits = 0},
                    [] { return std::make_unique<DfLinkEmulator>(); }) {}

    // The link's record with its first option (1: hold the scan for the finder's answers).
    device LinkRecord(uint8_t option1) const {
        device record = Record();
        record.Option1 = option1;
        return record;
    }

    // A VFO write that registers the results window; `flags` as the link reads them.
    uint32_t Tell(uint16_t handle, uint32_t frequency, uint8_t flags) {
        scan_vfo_record vfo;
        std::memset(&vfo, 0, sizeof vfo);
        vfo.frequency = frequency;
        vfo.channel_tag = int32_t(results_.Hwnd());
        vfo.lockout_counter = flags;
        std::strncpy(vfo.info_text, "Tower", sizeof vfo.info_text);
        return scan_device_vfo_write(handle, &vfo);
    }

    // The next result posted for `frequency`, or none within the time-out.
    std::optional<PostedMessage> Result(uint32_t frequency, DWORD timeout_ms) {
        return results_.WaitFor(
            [frequency](const PostedMessage& m) {
                return m.message == kResultMessage && uint32_t(m.lParam) == frequency;
            },
            timeout_ms);
    }

    MessageSink results_; // the window registered for results (sink_ takes the device's own)
};

TEST_F(DfLink, OpensTunesTheFinderAndPostsEachResultToTheRegisteredWindow) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    device status;
    ASSERT_EQ(scan_device_status(handle, &status), 0u);
    EXPECT_EQ(value_of(status.capability_word) & 0x3Cu, 0x3Cu);
    EXPECT_EQ(value_of(status.ToneWait), 1000);

    radio_->SetResult(145500000, 2710);
    ASSERT_EQ(Tell(handle, 145500000, kFollow | kFrequency), 0u);
    ASSERT_TRUE(radio_->WaitForCommands(1, 2000));
    const std::string tune = radio_->Commands()[0];
    EXPECT_EQ(DfLinkEmulator::FrameMhz(tune), 145.5);
    EXPECT_EQ(DfLinkEmulator::FrameFlags(tune), 1) << "the frequency changed";

    const auto result = Result(145500000, 2000);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->wParam, 2710u);
    ASSERT_EQ(scan_device_status(handle, &status), 0u);
    EXPECT_EQ(value_of(status.current_vfo.frequency), 145500000u);
    EXPECT_EQ(value_of(status.live_value_a), 2710);
    const std::string copy(reinterpret_cast<const char*>(status.driver_area),
                           DfLinkEmulator::kResultFrameSize);
    EXPECT_EQ(copy, DfLinkEmulator::ResultFrame(145.5, 2710)) << "the last frame is kept whole";

    // A frame the finder sends by itself, after noise, and one whose frequency is not a number.
    radio_->Send("noise" + DfLinkEmulator::ResultFrame(std::nan(""), 5) +
                 DfLinkEmulator::ResultFrame(433.92, 0x80000001u));
    const auto own = Result(433920000, 2000);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->wParam, 0x80000001u);
    EXPECT_EQ(results_.Count(kResultMessage), 2u) << "the frame without a frequency is dropped";

    // Without the frequency bit a write sends nothing; the link has no command to wait for.
    ASSERT_EQ(Tell(handle, 146000000, kFollow), 0u);
    EXPECT_FALSE(radio_->WaitForCommands(2, 200));

    EXPECT_EQ(scan_close_device(handle), 0u);
    EXPECT_EQ(scan_device_count(), 0x0A00u);
}

// As an engine's second device the link follows the receiver's channels: without the hold one
// frame per change, with it two on each band change (the hold's and the follow's), the scan
// waiting a second for the finder in between; the finder's results come back for both bands.
TEST_F(DfLink, FollowsAScanningReceiverAndHoldsTheScanOnBandChanges) {
    ScanProgramBuilder builder;
    ASSERT_EQ(scan_test_driver_bind(kReceiver, SCAN_TEST_POOLS_EVENTS), 0u);
    for (uint32_t frequency : {150000000u, 400000000u}) {
        const int channel = builder.AddSingle(frequency);
        builder.Channel(channel).template_record.id = ScanId(0xFFFFFFFF, 0);
    }
    const ScanProgramImage image = builder.Build();
    radio_->SetResult(150000000, 150);
    radio_->SetResult(400000000, 400);

    for (uint8_t option1 : {0, 1}) {
        SCOPED_TRACE(int(option1));
        device radio;
        std::memset(&radio, 0, sizeof radio);
        radio.Type = kReceiver;
        std::strncpy(radio.radio_name, "SIM", sizeof radio.radio_name);
        device reader = LinkRecord(option1);
        // Without the hold the scan outruns the finder's answers, whose frequencies would
        // then count as changes of their own: the finder listens only.
        radio_->SetFault(option1 == 0 ? RadioEmulator::Fault::silence : RadioEmulator::Fault::none);
        const std::size_t before = radio_->Commands().size();

        const uint32_t engine = scan_create_single_tone_ex(&radio, &reader, image.Program(), sink_.Hwnd(), 0);
        ASSERT_FALSE(scan_status_is_error(engine)) << std::hex << engine;
        scan_engine status;
        ASSERT_EQ(scan_engine_status(uint16_t(engine), &status), 0u);
        const uint16_t link = value_of(status.second_handle);
        ASSERT_NE(link, value_of(status.main_handle));
        ASSERT_EQ(Tell(link, 0, kFollow), 0u);

        // Frames sent after the follow flag, as frequencies.
        std::vector<uint32_t> frames;
        auto enough = [&] {
            frames.clear();
            const std::vector<std::string> all = radio_->Commands();
            for (std::size_t i = before; i < all.size(); ++i) {
                EXPECT_EQ(DfLinkEmulator::FrameFlags(all[i]), 1);
                frames.push_back(DfLinkEmulator::FrameHz(all[i]));
            }
            // Four changes without the hold; with it two pairs after a possible lone frame.
            return frames.size() >= (option1 == 0 ? 4u : 5u);
        };
        ASSERT_TRUE(WaitUntil(enough, 15000)) << frames.size() << " frames";
        if (option1 != 0) {
            auto held = [&] {
                return scan_engine_status(uint16_t(engine), &status) == 0 &&
                       value_of(status.reader_hold) != 0;
            };
            EXPECT_TRUE(WaitUntil(held, 5000)) << "the scan waits for the finder";
        }
        EXPECT_EQ(scan_destroy_engine(uint16_t(engine)), 0u);

        if (option1 == 0) {
            for (std::size_t i = 1; i < frames.size(); ++i)
                EXPECT_NE(frames[i], frames[i - 1]) << "one frame per change, at " << i;
            continue;
        }
        // Before the follow flag the hold's frames come alone; from the first pair on they come
        // in pairs of one band, the bands taking turns.
        std::size_t first = 0;
        while (first + 1 < frames.size() && frames[first] != frames[first + 1])
            ++first;
        ASSERT_LE(first + 4, frames.size()) << "at least two pairs";
        for (std::size_t i = first; i + 1 < frames.size(); i += 2) {
            EXPECT_EQ(frames[i], frames[i + 1]) << "at " << i;
            if (i >= first + 2) {
                EXPECT_NE(frames[i], frames[i - 2]) << "at " << i;
            }
        }
        EXPECT_TRUE(Result(150000000, 2000));
        EXPECT_TRUE(Result(400000000, 2000));
    }
    EXPECT_EQ(scan_device_count(), 0x0A00u);
    scan_test_driver_bind(0, 0);
}

// A finder that falls silent, answers noise or half a frame, or whose cable is pulled: every
// call still answers at once, nothing false is posted, and the link serves again once the
// finder does (after a re-open on a new port for the pulled cable).
TEST_F(DfLink, FaultsNeverStallTheLinkAndAVanishedPortReopens) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    uint32_t frequency = 150000000;
    std::size_t sent = 0;
    for (RadioEmulator::Fault fault :
         {RadioEmulator::Fault::silence, RadioEmulator::Fault::garbage, RadioEmulator::Fault::short_reply}) {
        SCOPED_TRACE(int(fault));
        radio_->SetFault(fault);
        frequency += 1000000;
        ASSERT_EQ(Tell(handle, frequency, kFollow | kFrequency), 0u);
        ASSERT_TRUE(radio_->WaitForCommands(++sent, 2000));
        EXPECT_FALSE(Result(frequency, 300)) << "no result from a faulty answer";

        // Once the finder answers properly the results come back; half a frame costs at most
        // the frame that completes it.
        radio_->SetFault(RadioEmulator::Fault::none);
        bool answered = false;
        for (int attempt = 0; attempt < 3 && !answered; ++attempt) {
            frequency += 1000000;
            ASSERT_EQ(Tell(handle, frequency, kFollow | kFrequency), 0u);
            ASSERT_TRUE(radio_->WaitForCommands(++sent, 2000));
            answered = Result(frequency, 1000).has_value();
        }
        EXPECT_TRUE(answered);
    }

    radio_->Vanish();
    ASSERT_EQ(Tell(handle, 170000000, kFollow | kFrequency), 0u) << "the write itself cannot fail";
    device status;
    ASSERT_TRUE(WaitUntil(
        [&] {
            return scan_device_status(handle, &status) == 0 &&
                   (value_of(status.Flags) & kConnectionLost) != 0;
        },
        5000));

    NewRadio();
    ASSERT_EQ(scan_reopen_device(handle), 0u);
    radio_->SetResult(171000000, 17);
    ASSERT_EQ(Tell(handle, 171000000, kFollow | kFrequency), 0u);
    const auto result = Result(171000000, 2000);
    ASSERT_TRUE(result) << "the window stays registered across the re-open";
    EXPECT_EQ(result->wParam, 17u);
    EXPECT_EQ(scan_close_device(handle), 0u);
    EXPECT_EQ(scan_device_count(), 0x0A00u);
}

} // namespace
