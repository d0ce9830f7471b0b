// A long soak of pulled cables, outside the default runs (its tests are disabled; CTest runs
// none of them). Run it by hand, under the sanitizer builds as well:
//
//   build/asan/bin/<the engine_api program holding this file>
//       --gtest_also_run_disabled_tests --gtest_filter='*Soak*'
//
// A thousand pulls and reopens through the exported interface: an R9500 and a DC442 board
// sharing one CI-V line on a pseudo-terminal, and an AR5001D behind its network server on
// loopback TCP. Pulls fall while the line is idle, while a command waits for its answer, while
// the answer is on the wire, and during the open sequence of a reopen; the line comes back at
// once or after a pause, with noise on it right after the reopen, or the devices are closed
// while the line is gone and opened anew. Every loss is told exactly once to each device's
// window, every command after a reopen is answered by the new radio, and the threads and
// descriptors of the process are as many at the end as after the first cycle.
#include "engine/scan_api.h"

#include "testing/ar5001d_emulator.h"
#include "testing/radio_e2e_fixture.h"
#include "testing/shared_civ_line_fixture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

namespace {

constexpr std::uint8_t kAr5001d = 133;
constexpr int kSerialCycles = 600;
constexpr int kNetworkCycles = 400;

enum class Pull { idle, mid_command, mid_reply, mid_open };

Pull PullOf(int cycle) {
    return Pull(cycle % 4);
}

// Pauses before the line comes back: at once, or after a moment of its absence.
std::chrono::milliseconds PauseOf(int cycle) {
    constexpr int kPausesMs[] = {0, 3, 25};
    return std::chrono::milliseconds(kPausesMs[(cycle / 4) % 3]);
}

// A command the radio never answers fails; one whose answer was on the wire when the cable went
// may have been answered whole just before (the emulator finishes the answer it is sending).
void ExpectAnsweredOrFailed(Pull pull, std::uint32_t answer) {
    if (pull == Pull::mid_command)
        EXPECT_EQ(answer, std::uint32_t(SCAN_E_NOT_IDLE));
    else
        EXPECT_TRUE(answer == 0 || answer == std::uint32_t(SCAN_E_NOT_IDLE)) << std::hex << answer;
}

std::size_t EntriesOf(const char* folder) {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++count;
    }
    return count;
}

// What the process holds: threads and descriptors.
struct Holdings {
    std::size_t threads = EntriesOf("/proc/self/task");
    std::size_t descriptors = EntriesOf("/proc/self/fd");
};

// The figures a soak prints when it ends.
struct SoakFigures {
    explicit SoakFigures(const char* soak) : name(soak) {}
    const char* name;
    int cycles = 0;
    int losses = 0;
    std::size_t told = 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    Holdings before;

    void Print(const Holdings& after) const {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s: %d cycles, %d losses, %zu notices told (expected one per loss and window), %.1f s; "
                    "threads %zu -> %zu, descriptors %zu -> %zu (limit: no growth)\n",
                    name, cycles, losses, told, seconds, before.threads, after.threads, before.descriptors,
                    after.descriptors);
    }
};

class SerialLineSoak : public SharedCivLineTest {
protected:
    void OpenBoth() {
        radio_handle_ = Open();
        device record = Record(kDc442);
        board_handle_ = std::uint16_t(scan_open_device_ex(&record, board_window_.Hwnd(), 0));
        Settle();
        ASSERT_EQ(radio_handle_, 1);
        ASSERT_EQ(board_handle_, 2);
    }

    bool Lost(std::uint16_t handle) {
        device status;
        return scan_device_status(handle, &status) == 0 && (status.Flags & kConnectionLost) != 0 &&
               (status.Flags & kPortOpen) == 0;
    }

    // Each window has been told of `losses` losses, no more, no fewer.
    void ExpectToldOfEveryLoss(int losses) {
        const auto told = [&](MessageSink& window) { return window.Count(WM_SCAN_LINK_LOST); };
        EXPECT_TRUE(WaitUntil(
            [&] { return told(sink_) >= std::size_t(losses) && told(board_window_) >= std::size_t(losses); },
            10000));
        EXPECT_EQ(told(sink_), std::size_t(losses));
        EXPECT_EQ(told(board_window_), std::size_t(losses));
    }

    // Pulls the cable once the radio has framed `commands` commands (at once for 0), from
    // another thread, as an operator's hand does it.
    std::thread PullAfter(std::size_t commands) {
        CivBusEmulator* radio = radio_.get();
        return std::thread([radio, commands] {
            if (commands > 0) radio->WaitForCommands(commands, 15000);
            radio->Vanish();
        });
    }

    // A new radio tuned to `frequency` on a new line; the devices follow it through `through`.
    // A mute radio never lets the open sequence end.
    void ReplaceAndReopen(std::uint16_t through, std::uint32_t frequency, bool noise, bool mute = false) {
        NewRadio();
        radio_->SetVfo({frequency, MOD_FM, false});
        radio_->SetChatter(noise);
        if (mute) radio_->SetFault(RadioEmulator::Fault::silence);
        EXPECT_EQ(scan_reopen_device(through), 0u);
    }

    MessageSink board_window_;
    std::uint16_t radio_handle_ = 0;
    std::uint16_t board_handle_ = 0;
};

TEST_F(SerialLineSoak, DISABLED_PullsAndReopensASharedSerialLine) {
    OpenBoth();
    ASSERT_FALSE(HasFatalFailure());
    SoakFigures figures("serial line");
    int losses = 0;
    for (int cycle = 0; cycle < kSerialCycles && !HasFailure(); ++cycle) {
        SCOPED_TRACE(cycle);
        if (cycle == 1) figures.before = Holdings();
        const Pull pull = PullOf(cycle);
        const std::uint32_t frequency = 140000000u + std::uint32_t(cycle) * 5000u;
        const std::uint16_t through = cycle % 2 == 0 ? radio_handle_ : board_handle_;

        std::thread puller;
        if (pull == Pull::mid_command || pull == Pull::mid_reply) {
            if (pull == Pull::mid_command)
                radio_->SetFault(RadioEmulator::Fault::silence);
            else
                radio_->SetWireBaud(1200); // the answer takes its time on the wire
            puller = PullAfter(radio_->Commands().size() + 1);
            scan_vfo_record read = Vfo(0);
            ExpectAnsweredOrFailed(pull, scan_device_vfo_read(radio_handle_, &read));
        } else {
            puller = PullAfter(0);
        }
        puller.join();
        ++losses;
        ASSERT_TRUE(WaitUntil([&] { return Lost(radio_handle_) && Lost(board_handle_); }, 10000));
        ExpectToldOfEveryLoss(losses);

        std::this_thread::sleep_for(PauseOf(cycle)); // the line stays away a while
        if (cycle % 7 == 3) {
            // Closed while the line is gone: no farewell is waited for, and both open anew.
            EXPECT_EQ(scan_close_device(board_handle_), 0u);
            EXPECT_EQ(scan_close_device(radio_handle_), 0u);
            NewRadio();
            radio_->SetVfo({frequency, MOD_FM, false});
            OpenBoth();
        } else {
            if (pull == Pull::mid_open) {
                // Pulled again while the reopened device runs its open sequence.
                ReplaceAndReopen(through, frequency, false, true);
                PullAfter(radio_->Commands().size() + 1).join();
                EXPECT_NE(scan_device_wait(through), 0u);
                ++losses;
                ASSERT_TRUE(WaitUntil([&] { return Lost(radio_handle_) && Lost(board_handle_); }, 10000));
                ExpectToldOfEveryLoss(losses);
            }
            ReplaceAndReopen(through, frequency, cycle % 5 == 0);
            EXPECT_EQ(scan_device_wait(through), 0u) << "the open sequence ran on the new line";
            radio_->SetChatter(false);
        }
        Settle();
        scan_vfo_record read = Vfo(0);
        EXPECT_EQ(scan_device_vfo_read(radio_handle_, &read), 0u);
        EXPECT_EQ(value_of(read.frequency), frequency) << "answered by the new radio";
        Settle();
        EXPECT_EQ(sink_.Count(WM_SCAN_LINK_LOST), std::size_t(losses));
        EXPECT_EQ(board_window_.Count(WM_SCAN_LINK_LOST), std::size_t(losses));
        figures.cycles = cycle + 1;
    }
    figures.losses = losses;
    figures.told = sink_.Count(WM_SCAN_LINK_LOST) + board_window_.Count(WM_SCAN_LINK_LOST);
    const Holdings after;
    figures.Print(after);
    EXPECT_LE(after.threads, figures.before.threads);
    EXPECT_LE(after.descriptors, figures.before.descriptors);
    EXPECT_EQ(scan_close_device(board_handle_), 0u);
    EXPECT_EQ(scan_close_device(radio_handle_), 0u);
}

constexpr char kUser[] = "operator";
constexpr char kPassword[] = "s3cret";

class NetworkLinkSoak : public RadioTest<Ar5001dEmulator> {
protected:
    NetworkLinkSoak()
        : RadioTest({kAr5001d, 9600, "AR5001D"}, [] { return std::make_unique<Ar5001dEmulator>(); }) {}

    void SetUp() override {
        RadioTest::SetUp();
        port_ = radio_->ServeTcp(kUser, kPassword);
    }

    device Record(std::uint8_t type = 0) const override {
        device record = RadioSession::Record(type);
        std::memset(record.PortName, 0, sizeof record.PortName);
        record.ConnectType = 2; // Network
        record.ipv4_address = htonl(INADDR_LOOPBACK);
        record.IPPort = port_;
        record.Option3 = 255; // through the radio's network server, with its login
        std::strncpy(record.UserName, kUser, sizeof record.UserName - 1);
        std::strncpy(record.Password, kPassword, sizeof record.Password - 1);
        return record;
    }

    // Drops the connection once the radio has framed `commands` commands.
    std::thread DropAfter(std::size_t commands) {
        Ar5001dEmulator* radio = radio_.get();
        return std::thread([radio, commands] {
            radio->WaitForCommands(commands, 15000);
            radio->DropConnection();
        });
    }

    std::uint16_t port_ = 0;
};

TEST_F(NetworkLinkSoak, DISABLED_PullsAndReopensATcpLink) {
    std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    SoakFigures figures("tcp link");
    int losses = 0;
    for (int cycle = 0; cycle < kNetworkCycles && !HasFailure(); ++cycle) {
        SCOPED_TRACE(cycle);
        if (cycle == 1) figures.before = Holdings();
        const Pull pull = PullOf(cycle);
        const std::uint32_t frequency = 140000000u + std::uint32_t(cycle) * 5000u;

        if (pull == Pull::mid_command || pull == Pull::mid_reply) {
            if (pull == Pull::mid_command)
                radio_->SetFault(RadioEmulator::Fault::silence);
            else
                radio_->SetWireBaud(1200);
            std::thread dropper = DropAfter(radio_->Commands().size() + 1);
            scan_vfo_record read = Vfo(0);
            ExpectAnsweredOrFailed(pull, scan_device_vfo_read(handle, &read));
            dropper.join();
        } else {
            radio_->DropConnection();
        }
        ++losses;
        ASSERT_TRUE(WaitUntil(ConnectionLost(handle), 10000));
        EXPECT_TRUE(WaitUntil([&] { return sink_.Count(WM_SCAN_LINK_LOST) >= std::size_t(losses); }, 10000));
        radio_->SetFault(RadioEmulator::Fault::none);
        radio_->SetWireBaud(0);
        radio_->SetVfo({frequency, MOD_FM, false});

        std::this_thread::sleep_for(PauseOf(cycle));
        if (cycle % 7 == 3) {
            EXPECT_EQ(scan_close_device(handle), 0u);
            handle = Open();
            ASSERT_EQ(handle, 1);
        } else {
            if (pull == Pull::mid_open) {
                // A mute radio keeps the open sequence going until the connection drops.
                radio_->SetFault(RadioEmulator::Fault::silence);
                std::thread dropper = DropAfter(radio_->Commands().size() + 1);
                EXPECT_EQ(scan_reopen_device(handle), 0u);
                dropper.join();
                EXPECT_NE(scan_device_wait(handle), 0u);
                radio_->SetFault(RadioEmulator::Fault::none);
                ++losses;
                ASSERT_TRUE(WaitUntil(ConnectionLost(handle), 10000));
                EXPECT_TRUE(
                    WaitUntil([&] { return sink_.Count(WM_SCAN_LINK_LOST) >= std::size_t(losses); }, 10000));
            }
            EXPECT_EQ(scan_reopen_device(handle), 0u);
            EXPECT_EQ(scan_device_wait(handle), 0u) << "the open sequence ran on the new connection";
        }
        Settle();
        scan_vfo_record read = Vfo(0);
        EXPECT_EQ(scan_device_vfo_read(handle, &read), 0u);
        EXPECT_EQ(value_of(read.frequency), frequency) << "answered over the new connection";
        Settle();
        EXPECT_EQ(sink_.Count(WM_SCAN_LINK_LOST), std::size_t(losses));
        figures.cycles = cycle + 1;
    }
    figures.losses = losses;
    figures.told = sink_.Count(WM_SCAN_LINK_LOST);
    const Holdings after;
    figures.Print(after);
    EXPECT_LE(after.threads, figures.before.threads);
    EXPECT_LE(after.descriptors, figures.before.descriptors);
    EXPECT_EQ(scan_close_device(handle), 0u);
}

} // namespace
