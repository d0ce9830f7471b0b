// The NRD-535 emulator.
#include "testing/nrd535_emulator.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The engine's modulation code per mode digit of the receiver.
constexpr std::uint8_t kNrd535ModeOfDigit[9] = {6, 5, 3, 4, 1, 0, 7, 8, 9};

char Nrd535DigitOfMode(std::uint8_t mode) {
    for (int digit = 0; digit < 9; ++digit)
        if (kNrd535ModeOfDigit[digit] == mode) return char('0' + digit);
    return '2';
}

std::string Nrd535Digits(unsigned value, int count) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*u", count, value);
    return text;
}

} // namespace

Nrd535Emulator::Nrd535Emulator() {
    Start();
}

Nrd535Emulator::~Nrd535Emulator() {
    Stop();
}

std::string Nrd535Emulator::Clock() {
    const auto hold = LockState();
    return clock_;
}

bool Nrd535Emulator::Reporting() {
    const auto hold = LockState();
    return reporting_;
}

std::string Nrd535Emulator::Report(const Channel& channel) const {
    return std::string(1, channel.attenuator ? '1' : '0') + filter_ + Nrd535DigitOfMode(channel.mode) +
           Nrd535Digits(channel.frequency % 100000000u, 8) + char('0' + agc_);
}

bool Nrd535Emulator::SetReport(const std::string& fields, Channel* channel) const {
    if (fields.size() != 12 || !AllDigits(fields, 0, 12)) return false;
    channel->attenuator = fields[0] == '1';
    channel->mode = kNrd535ModeOfDigit[(fields[2] - '0') % 9];
    channel->frequency = std::uint32_t(std::strtoul(fields.substr(3, 8).c_str(), nullptr, 10));
    return true;
}

std::string Nrd535Emulator::MemoryReply(char letter, int number) {
    const auto found = memories_.find(number);
    const std::string head = letter + Nrd535Digits(unsigned(number), 3);
    if (found == memories_.end()) return head + "V\r";
    if (letter == 'C') return head + "\r";
    return head + Report(found->second) + "\r";
}

std::string Nrd535Emulator::Answer(const std::string& command) {
    if (command.empty()) return {};
    const char letter = command[0];
    const std::string value = command.substr(1);
    Channel vfo = vfo_;
    if (letter == 'A' || letter == 'D' || letter == 'F') empty_channel_ = false;
    switch (letter) {
    case 'A':
        vfo.attenuator = value == "1";
        Tune(vfo);
        return {};
    case 'B':
        if (value.size() == 1) filter_ = value[0];
        return {};
    case 'D':
        if (value.size() == 1 && AllDigits(value, 0, 1)) vfo.mode = kNrd535ModeOfDigit[(value[0] - '0') % 9];
        Tune(vfo);
        return {};
    case 'F':
        if (value.size() != 8 || !AllDigits(value, 0, 8)) return {};
        vfo.frequency = std::uint32_t(std::strtoul(value.c_str(), nullptr, 10));
        Tune(vfo);
        return {};
    case 'G':
        if (value.size() == 1) agc_ = (value[0] - '0') % 3;
        return {};
    case 'H':
        return value.empty() ? "H1\r" : std::string();
    case 'I':
        if (value == "1" || value == "0") {
            reporting_ = value == "1";
            last_report_ms_ = NowMs();
            return {};
        }
        return empty_channel_ ? "IV\r" : "I" + Report(vfo_) + "\r";
    case 'C':
        if (value.size() != 3 || !AllDigits(value, 0, 3)) return {};
        channel_ = std::atoi(value.c_str());
        empty_channel_ = memories_.count(channel_) == 0;
        if (!empty_channel_) Tune(memories_[channel_]);
        return MemoryReply('C', channel_);
    case 'L':
        if (value.empty()) return MemoryReply('L', channel_);
        if ((value.size() != 3 && value.size() != 6) || !AllDigits(value, 0, value.size())) return {};
        return MemoryReply('L', std::atoi(value.substr(0, 3).c_str()));
    case 'K': {
        Channel stored;
        if (value.size() == 15 && AllDigits(value, 0, 3) && SetReport(value.substr(3), &stored))
            memories_[std::atoi(value.substr(0, 3).c_str())] = stored;
        return {};
    }
    case 'Q':
        return value.empty() ? std::string(LevelAt(vfo_.frequency) != 0 ? "Q0\r" : "Q1\r") : std::string();
    case 'M':
        return value.empty() ? "M" + Nrd535Digits(255u - LevelAt(vfo_.frequency), 3) + "\r" : std::string();
    case 'N':
        return value.empty() ? "N0\r" : std::string();
    case 'P':
        return value.empty() ? "P+0000\r" : std::string();
    case 'W':
        return value.empty() ? "W2400\r" : std::string();
    case 'Y':
        if (value.size() == 1) report_mode_ = value[0];
        return value.empty() ? std::string("Y") + report_mode_ + "\r" : std::string();
    case 'R':
        if (value.size() == 5 && value[0] == '1') clock_ = value.substr(1);
        return {};
    case 'U':
        if (value.size() == 4 && value[0] == '5' && AllDigits(value, 1, 3))
            memories_.erase(std::atoi(value.c_str() + 1));
        if (value == "1") return "U10\r";
        return {};
    case '?':
        return "?535AA\r";
    default:
        return {};
    }
}

std::string Nrd535Emulator::Unsolicited(std::uint64_t) {
    if (!reporting_) return {};
    const std::uint64_t now = NowMs();
    if (now - last_report_ms_ < 100) return {};
    last_report_ms_ = now;
    return "I" + Report(vfo_) + "\rM" + Nrd535Digits(255u - LevelAt(vfo_.frequency), 3) + "\r";
}
