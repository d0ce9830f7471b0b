// The FRG-9600 emulator.
#include "testing/frg9600_emulator.h"

#include "engine/core/fake_port.h"

#include <chrono>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr BYTE kLinesIdle = 0x30; // CTS and DSR on
constexpr BYTE kCarrierDetect = 0x80;
constexpr std::uint32_t kConverterHz = 100000000;

// Each byte holds two decimal digits, the high nibble first. For 0A 14 55 00 00 the value grows
// 14, 1455, 145500, 14550000, and the last step makes it 145500000 Hz.
std::uint32_t Frg9600FromBcd(const std::string& frame) {
    std::uint32_t value = 0;
    for (std::size_t i = 1; i < 5; ++i) {
        const BYTE b = BYTE(frame[i]);
        value = value * 100 + (b >> 4) * 10 + (b & 0x0F);
    }
    return value * 10; // the last digit is tens of hertz
}

} // namespace

Frg9600Emulator::Frg9600Emulator(const std::string& name, unsigned baud)
    : port_(std::make_unique<fake_port>(name)), baud_(baud) {
    // Started in the body, when every member Run uses exists.
    thread_ = std::thread([this] { Run(); });
}

Frg9600Emulator::~Frg9600Emulator() {
    // Run looks at the flag on each pass and waits only about 5 ms on an idle line. The join has
    // to come before the members go, since the thread uses port_ and the lists.
    stop_ = true;
    thread_.join();
}

std::string Frg9600Emulator::PortPath() const {
    return port_->DevicePath();
}

void Frg9600Emulator::FitConverter() {
    std::lock_guard hold(mutex_);
    converter_ = true;
}

// Only stores the level: the carrier line changes when the next frequency arrives, not here. Level
// 0 counts as no signal.
void Frg9600Emulator::SetSignal(std::uint32_t frequency, std::uint8_t level) {
    std::lock_guard hold(mutex_);
    signals_[frequency] = level;
}

std::vector<std::uint32_t> Frg9600Emulator::Tunes() {
    std::lock_guard hold(mutex_);
    return tunes_;
}

std::uint32_t Frg9600Emulator::Frequency() {
    std::lock_guard hold(mutex_);
    return frequency_;
}

int Frg9600Emulator::Mode() {
    std::lock_guard hold(mutex_);
    return mode_;
}

bool Frg9600Emulator::Dtr() const {
    return port_->Dtr();
}

void Frg9600Emulator::Vanish() {
    port_->Vanish();
}

void Frg9600Emulator::SetFault(RadioEmulator::Fault fault) {
    std::lock_guard hold(mutex_);
    fault_ = fault;
}

std::vector<std::string> Frg9600Emulator::Commands() {
    std::lock_guard hold(mutex_);
    return commands_;
}

void Frg9600Emulator::Take(const std::string& frame) {
    std::lock_guard hold(mutex_);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex;
    for (const char c : frame) {
        hex += kHex[BYTE(c) >> 4];
        hex += kHex[BYTE(c) & 0x0F];
    }
    commands_.push_back(hex);
    if (fault_ != RadioEmulator::Fault::none) return;
    if (BYTE(frame[0]) == 0x0A) {
        std::uint32_t frequency = Frg9600FromBcd(frame);
        // DTR counts as it stands when the frame is handled, so it has to be switched before the
        // command. With it on, 560075000 is tuned as 460075000, which is the key SetSignal needs.
        if (converter_ && port_->Dtr() && frequency >= kConverterHz) frequency -= kConverterHz;
        frequency_ = frequency;
        tunes_.push_back(frequency);
        // The match is exact: a signal one step beside the tuned frequency leaves the carrier off.
        const auto found = signals_.find(frequency);
        port_->SetLines(found != signals_.end() && found->second != 0 ? kLinesIdle | kCarrierDetect
                                                                      : kLinesIdle);
    } else {
        mode_ = BYTE(frame[0]);
    }
}

void Frg9600Emulator::Run() {
    std::string input;
    auto wire_done = std::chrono::steady_clock::now();
    while (!stop_) {
        const int fd = port_->PeerFd();
        if (fd < 0) {
            // With no descriptor to watch, a poll of zero entries serves as a 5 ms pause.
            pollfd none{};
            ::poll(&none, 0, 5);
            continue;
        }
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, 5) <= 0 || !(waiting.revents & POLLIN)) continue;
        char buffer[64];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) continue;
        input.append(buffer, std::size_t(got));
        const auto now = std::chrono::steady_clock::now();
        // After a quiet spell the wire time starts from now; otherwise new bytes queue behind
        // those still crossing. At ten bit times a byte, five bytes at 4800 baud take 10416
        // microseconds.
        if (wire_done < now) wire_done = now;
        wire_done += std::chrono::microseconds(std::uint64_t(got) * 10 * 1000000 / baud_);
        std::this_thread::sleep_until(wire_done);
        // Frames are cut by count alone, so an incomplete one waits in input for the next read.
        while (input.size() >= 5) {
            Take(input.substr(0, 5));
            input.erase(0, 5);
        }
    }
}
