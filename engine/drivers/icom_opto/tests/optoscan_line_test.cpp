// An OptoScan535 scanning through the engine's interface on a fake serial port: its squelch
// comes on carrier detect, and a toggle of RTS switches it to the channel loaded in advance
// with 7F 0E, so a preloaded channel costs no frequency frame.
#include "core/fake_port.h"
#include "core/port_slot.h"

#include "testing/optoscan_stream_encoder.h"
#include "testing/radio_e2e_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint8_t kOptoScan535 = 19;
constexpr BYTE kAddress = 0x80;

class OptoScanOnTheLine {
public:
    // An OptoScan535, or an OptoCom that sends a raw Motorola control channel while DTR is set.
    explicit OptoScanOnTheLine(bool optocom = false)
        : optocom_(optocom), port_("optoscan"), thread_([this] { Run(); }) {
        port_.SetLines(0);
    }
    ~OptoScanOnTheLine() {
        stop_ = true;
        thread_.join();
    }

    std::string DevicePath() const { return port_.DevicePath(); }
    void SetSignal(std::uint32_t frequency, std::uint8_t level) {
        std::lock_guard hold(mutex_);
        signals_[frequency] = level;
    }
    std::vector<std::uint32_t> Tunes() {
        std::lock_guard hold(mutex_);
        return tunes_;
    }
    int FrequencyFrames() {
        std::lock_guard hold(mutex_);
        return frequency_frames_;
    }
    int FastSwitches() {
        std::lock_guard hold(mutex_);
        return fast_switches_;
    }
    // The control-channel words the OptoCom repeats while in its stream.
    void SetStreamWords(std::vector<std::uint8_t> bytes) {
        std::lock_guard hold(mutex_);
        stream_ = std::move(bytes);
    }

private:
    static std::uint32_t ReadBcd5(const std::string& frame, std::size_t at) {
        std::uint32_t hz = 0;
        for (int k = 4; k >= 0; --k) {
            const BYTE b = BYTE(frame[at + std::size_t(k)]);
            hz = hz * 100 + (b >> 4) * 10 + (b & 0x0F);
        }
        return hz;
    }

    // Under mutex_.
    void TuneTo(std::uint32_t hz) {
        frequency_ = hz;
        tunes_.push_back(hz);
        port_.SetLines(signals_.count(hz) != 0 && signals_[hz] != 0 ? PORT_LINE_DCD_ON : 0);
    }

    std::string Answer(const std::string& frame) {
        const std::string echo = "\xFE\xFE" + frame + "\xFD";
        if (frame.size() < 3 || BYTE(frame[0]) != kAddress) return echo;
        const std::string reply = std::string("\xFE\xFE\xE0", 3) + char(kAddress);
        std::lock_guard hold(mutex_);
        const BYTE command = BYTE(frame[2]);
        if (command == 0x00 || command == 0x05) {
            if (frame.size() < 8) return echo;
            ++frequency_frames_;
            TuneTo(ReadBcd5(frame, 3));
            return command == 0x05 ? echo + reply + "\xFB\xFD" : echo;
        }
        if (command == 0x03) {
            std::string bcd;
            for (std::uint32_t hz = frequency_, k = 0; k < 5; ++k, hz /= 100)
                bcd += char(((hz % 100 / 10) << 4) | (hz % 10));
            return echo + reply + "\x03" + bcd + "\xFD";
        }
        if (command == 0x15) return echo + reply + std::string("\x15\x02\x00\x50\xFD", 5);
        if (command != 0x7F || frame.size() < 4) return echo + reply + "\xFB\xFD";
        switch (BYTE(frame[3])) {
        case 0x05:
            // The OptoCom adds its decoder-mode byte.
            return echo + reply + std::string("\x7F\x05\x01\x02\x00", 5) +
                   (optocom_ ? std::string(1, '\0') : "") + "\xFD";
        case 0x09:
            return echo + reply + std::string("\x7F\x09", 2) + (optocom_ ? "PTC" : "535") + "\x15\x11\xFD";
        case 0x37:
            return echo + reply + std::string("\x7F\x37\x11\x22\x33\xFD", 6);
        case 0x0E: // the board answers nothing to a preload
            if (frame.size() >= 9) {
                preload_ = ReadBcd5(frame, 4);
                preloaded_ = true;
            }
            return echo;
        default:
            return echo + reply + "\xFB\xFD";
        }
    }

    void Run() {
        std::string input;
        bool rts = port_.Rts();
        while (!stop_) {
            const int fd = port_.PeerFd();
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            pollfd waiting{fd, POLLIN, 0};
            const int ready = ::poll(&waiting, 1, 1);
            char buffer[256];
            const ssize_t got = ready > 0 ? ::read(fd, buffer, sizeof buffer) : 0;
            // A toggle made before the bytes just read were written is taken before them.
            if (port_.Rts() != rts) {
                rts = port_.Rts();
                std::lock_guard hold(mutex_);
                if (preloaded_) {
                    ++fast_switches_;
                    preloaded_ = false;
                    TuneTo(preload_);
                }
            }
            if (optocom_ && port_.Dtr()) {
                // The stream replaces the board's answers.
                std::vector<std::uint8_t> words;
                {
                    std::lock_guard hold(mutex_);
                    words = stream_;
                }
                if (!words.empty() && ::write(fd, words.data(), words.size()) < 0) break;
                input.clear();
                continue;
            }
            if (got <= 0) continue;
            input.append(buffer, std::size_t(got));
            for (;;) {
                const std::size_t start = input.find("\xFE\xFE");
                const std::size_t end = input.find('\xFD', start == std::string::npos ? 0 : start);
                if (start == std::string::npos || end == std::string::npos) break;
                std::size_t body = start + 2;
                while (body < end && input[body] == '\xFE')
                    ++body;
                std::string frame = input.substr(body, end - body);
                input.erase(0, end + 1);
                const std::string out = Answer(frame);
                if (::write(fd, out.data(), out.size()) < 0) break;
            }
        }
    }

    bool optocom_;
    fake_port port_;
    std::mutex mutex_;
    std::vector<std::uint8_t> stream_;
    std::map<std::uint32_t, std::uint8_t> signals_;
    std::vector<std::uint32_t> tunes_;
    std::uint32_t frequency_ = 145000000;
    std::uint32_t preload_ = 0;
    bool preloaded_ = false;
    int frequency_frames_ = 0;
    int fast_switches_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class OptoScanLine : public RadioTest<OptoScanOnTheLine> {
protected:
    OptoScanLine()
        : RadioTest({kOptoScan535, 9600, "OPTO"}, [] { return std::make_unique<OptoScanOnTheLine>(); }) {}
    void SetUp() override {
        RadioTest::SetUp();
        MapPort(radio_->DevicePath());
    }
    device Record(std::uint8_t type = 0) const override {
        device record = RadioSession::Record(type);
        record.Signal = 1; // carrier detect
        return record;
    }
};

TEST_F(OptoScanLine, AScanHearsCarrierDetectAndSwitchesToPreloadedChannelsByRts) {
    ExpectScanHearsTwoOfTenChannels(Record(), 1);
    EXPECT_GT(radio_->FastSwitches(), 0) << "preloaded channels are reached by an RTS toggle";
    EXPECT_LT(radio_->FrequencyFrames(), int(radio_->Tunes().size())) << "fewer frequency frames than tunes";
}

class OptoComLine : public RadioTest<OptoScanOnTheLine> {
protected:
    OptoComLine()
        : RadioTest({41, 9600, "OPTOCOM"}, [] { return std::make_unique<OptoScanOnTheLine>(true); }) {}
    void SetUp() override {
        RadioTest::SetUp();
        MapPort(radio_->DevicePath());
    }
    device Record(std::uint8_t type = 0) const override {
        device record = RadioSession::Record(type);
        record.Signal = 1;
        return record;
    }
};

TEST_F(OptoComLine, ATrunkWatchQueuesTheControlChannelWordsUntilBreak) {
    std::vector<std::uint8_t> words = optoscan_stream::MotorolaStream(0x2345, 0x064);
    const std::vector<std::uint8_t> second = optoscan_stream::MotorolaStream(0x4560, 0x30F, {9});
    words.insert(words.end(), second.begin(), second.end());
    radio_->SetStreamWords(words);
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    scan_vfo_record watch = Vfo(851012500);
    watch.id.system = 2;
    ASSERT_EQ(scan_trunk_watch(handle, &watch), 0u);
    std::set<std::uint32_t> addresses;
    bool corrected = false;
    EXPECT_TRUE(WaitUntil(
        [&] {
            scan_event_record event;
            while (scan_trunk_data(handle, &event) == 0) {
                addresses.insert(value_of(event.frequency));
                if (value_of(event.frequency) == 0x4560) corrected = value_of(event.sample_count) == 1;
            }
            return addresses.size() >= 2;
        },
        10000));
    EXPECT_EQ(addresses, (std::set<std::uint32_t>{0x2345, 0x4560}));
    EXPECT_TRUE(corrected) << "the wrong bit of the second word is mended";
    EXPECT_EQ(scan_device_break(handle), 0u);
    ASSERT_TRUE(WaitUntil(DriverStateIs(handle, 0), 5000));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

} // namespace
