// An R7000 scanning through the engine's interface on a fake serial port whose carrier-detect
// line is the radio's scan-stop output: the squelch comes on DCD, not over CI-V.
#include "core/fake_port.h"
#include "core/port_slot.h"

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

constexpr std::uint8_t kR7000 = 5;
constexpr BYTE kAddress = 0x08;

// The R7000 at the far end of a fake port: it echoes and answers CI-V frames and raises DCD
// while it is tuned to a frequency that carries a signal.
class R7000OnTheLine {
public:
    R7000OnTheLine() : port_("r7000"), thread_([this] { Run(); }) { port_.SetLines(0); }
    ~R7000OnTheLine() {
        stop_ = true;
        thread_.join();
    }

    std::string DevicePath() const { return port_.DevicePath(); }
    bool Dtr() const { return port_.Dtr(); }
    void SetSignal(std::uint32_t frequency, std::uint8_t level) {
        std::lock_guard hold(mutex_);
        signals_[frequency] = level;
    }
    std::vector<std::uint32_t> Tunes() {
        std::lock_guard hold(mutex_);
        return tunes_;
    }
    std::vector<std::string> Commands() {
        std::lock_guard hold(mutex_);
        return commands_;
    }

private:
    static std::string Bcd5(std::uint32_t hz) {
        std::string out;
        for (int k = 0; k < 5; ++k, hz /= 100)
            out += char(((hz % 100 / 10) << 4) | (hz % 10));
        return out;
    }

    std::string Answer(const std::string& frame) {
        const std::string echo = "\xFE\xFE" + frame + "\xFD";
        if (frame.size() < 3 || BYTE(frame[0]) != kAddress) return echo;
        const std::string reply = std::string("\xFE\xFE\xE0", 3) + char(kAddress);
        std::lock_guard hold(mutex_);
        commands_.push_back(frame.substr(2));
        switch (BYTE(frame[2])) {
        case 0x00:
        case 0x05: {
            if (frame.size() < 8) return echo;
            std::uint32_t hz = 0;
            for (int k = 4; k >= 0; --k) {
                const BYTE b = BYTE(frame[3 + std::size_t(k)]);
                hz = hz * 100 + (b >> 4) * 10 + (b & 0x0F);
            }
            frequency_ = hz;
            tunes_.push_back(hz);
            port_.SetLines(signals_.count(hz) != 0 && signals_[hz] != 0 ? PORT_LINE_DCD_ON : 0);
            return frame[2] == 0x05 ? echo + reply + "\xFB\xFD" : echo;
        }
        case 0x03:
            return echo + reply + "\x03" + Bcd5(frequency_) + "\xFD";
        case 0x04:
            return echo + reply + "\x04\x05\x02\xFD";
        case 0x19:
            return echo + reply + std::string("\x19\x00\x08\xFD", 4);
        case 0x01:
            return echo;
        default:
            return echo + reply + "\xFB\xFD";
        }
    }

    void Run() {
        std::string input;
        while (!stop_) {
            const int fd = port_.PeerFd();
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            pollfd waiting{fd, POLLIN, 0};
            if (::poll(&waiting, 1, 5) <= 0) continue;
            char buffer[256];
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got <= 0) continue;
            input.append(buffer, std::size_t(got));
            for (;;) {
                const std::size_t start = input.find("\xFE\xFE");
                const std::size_t end = input.find('\xFD', start == std::string::npos ? 0 : start);
                if (start == std::string::npos || end == std::string::npos) break;
                std::string frame = input.substr(start + 2, end - start - 2);
                input.erase(0, end + 1);
                const std::string out = Answer(frame);
                if (::write(fd, out.data(), out.size()) < 0) break;
            }
        }
    }

    fake_port port_;
    std::mutex mutex_;
    std::map<std::uint32_t, std::uint8_t> signals_;
    std::vector<std::uint32_t> tunes_;
    std::vector<std::string> commands_;
    std::uint32_t frequency_ = 145000000;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class R7000Scan : public RadioTest<R7000OnTheLine> {
protected:
    R7000Scan() : RadioTest({kR7000, 9600, "R7000"}, [] { return std::make_unique<R7000OnTheLine>(); }) {}
    void SetUp() override {
        RadioTest::SetUp();
        MapPort(radio_->DevicePath());
    }
    device Record(std::uint8_t type = 0) const override {
        device record = RadioSession::Record(type);
        record.Signal = signal_;
        return record;
    }
    std::uint8_t signal_ = 1; // carrier detect
};

TEST_F(R7000Scan, AScanHearsTheChannelsWhoseCarrierRaisesDcd) {
    ExpectScanHearsTwoOfTenChannels(Record(), 1);
    // Each channel is one lone frequency frame: no squelch is asked over CI-V.
    for (const std::string& command : radio_->Commands())
        EXPECT_NE(BYTE(command[0]), 0x15) << "the squelch comes on the line";
}

// With an Optoelectronics interface (Signal 19) the control values switch DTR; without one
// they do nothing.
TEST_F(R7000Scan, ControlValuesSwitchDtrOnlyBehindAnInterface) {
    for (std::uint8_t signal : {std::uint8_t(1), std::uint8_t(19)}) {
        SCOPED_TRACE(int(signal));
        signal_ = signal;
        const std::uint16_t handle = Open();
        ASSERT_EQ(handle, 1);
        const bool before = radio_->Dtr();
        EXPECT_EQ(scan_device_control(handle, 7), 0u);
        EXPECT_EQ(radio_->Dtr(), signal == 19 ? true : before);
        EXPECT_EQ(scan_device_control(handle, 8), 0u);
        EXPECT_EQ(radio_->Dtr(), signal == 19 ? false : before);
        EXPECT_EQ(scan_close_device(handle), 0u);
    }
}

} // namespace
