#include "testing/rx3x0_emulator.h"

#include "engine/scan_records.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// "D" digits 1..8 and the modes they stand for; the digit sent for a mode is the first match.
constexpr std::uint8_t kRx3x0Modes[] = {MOD_AM,  MOD_FM,  MOD_CW,  MOD_CW,
                                        MOD_SSB, MOD_LSB, MOD_USB, MOD_AM_SYN};

char DigitOf(std::uint8_t mode) {
    for (int i = 0; i < 8; ++i)
        if (kRx3x0Modes[i] == mode) return char('1' + i);
    return '2';
}

// A decimal number at `text[*at]`, scaled by `scale`; *at moves past it.
long ReadScaled(const std::string& text, std::size_t* at, double scale) {
    const char* start = text.c_str() + *at;
    char* end = nullptr;
    const double value = std::strtod(start, &end);
    *at += std::size_t(end - start);
    return std::lround(value * scale);
}

} // namespace

Rx3x0Emulator::Rx3x0Emulator(int address) : address_(address) {
    vfo_.frequency = 10000000;
    vfo_.mode = MOD_USB;
    Start();
}

Rx3x0Emulator::~Rx3x0Emulator() {
    Stop();
}

void Rx3x0Emulator::SetLocal(bool local) {
    auto lock = LockState();
    local_ = local;
}

int Rx3x0Emulator::RemoteRequests() {
    auto lock = LockState();
    return remote_requests_;
}

int Rx3x0Emulator::Squelch() {
    auto lock = LockState();
    return squelch_;
}

bool Rx3x0Emulator::TakeCommand(std::string& input, std::string* command) {
    return TakeLine(input, '\r', command);
}

std::string Rx3x0Emulator::Status() {
    char text[160];
    std::snprintf(text, sizeof text, "S%dF%u.%06uD%cK%dQ%dI%d.%03dB%s%d.%03d", local_ ? 0 : 1,
                  unsigned(vfo_.frequency / 1000000), unsigned(vfo_.frequency % 1000000), DigitOf(vfo_.mode),
                  vfo_.attenuator ? 2 : 1, squelch_, bandwidth_hz_ / 1000, bandwidth_hz_ % 1000,
                  bfo_hz_ < 0 ? "-" : "", std::abs(bfo_hz_) / 1000, std::abs(bfo_hz_) % 1000);
    return text;
}

std::string Rx3x0Emulator::Answer(const std::string& command) {
    if (command.empty() || command[0] != '$') return {};
    std::size_t at = 1;
    int address = 0;
    while (at < command.size() && std::isdigit(static_cast<unsigned char>(command[at])))
        address = address * 10 + (command[at++] - '0');
    if (address != address_) return {};
    const std::string items = command.substr(at);
    std::string reply;
    if (items.find("JXTM") != std::string::npos) {
        reply = "X" + std::to_string(LevelAt(vfo_.frequency)) + Status() + "\r";
    } else if (items.find("JTMX") != std::string::npos) {
        reply = Status() + "X" + std::to_string(LevelAt(vfo_.frequency)) + "\r";
    } else if (items.find("JTM") != std::string::npos) {
        reply = Status() + "\r";
    } else if (items.find("H0U5V") != std::string::npos || items.find("H0V") != std::string::npos) {
        reply = "V1.23\r";
    } else if (items == "X") {
        reply = "X" + std::to_string(LevelAt(vfo_.frequency)) + "\r";
    }
    // Set items.
    for (std::size_t i = 0; i < items.size();) {
        const char letter = items[i++];
        if (letter == '*') {
            if (items.compare(i, 2, "R1") == 0) ++remote_requests_, local_ = false;
            i += 2;
            continue;
        }
        switch (letter) {
        case 'F': {
            Channel tuned = vfo_;
            tuned.frequency = std::uint32_t(ReadScaled(items, &i, 1e6));
            if (tuned.frequency != 0) Tune(tuned);
            break;
        }
        case 'D':
            if (i < items.size() && items[i] >= '1' && items[i] <= '8')
                vfo_.mode = kRx3x0Modes[items[i] - '1'];
            ++i;
            break;
        case 'K':
            vfo_.attenuator = i < items.size() && items[i] != '1';
            ++i;
            break;
        case 'Q':
            squelch_ = int(ReadScaled(items, &i, 1));
            break;
        case 'I':
            bandwidth_hz_ = int(ReadScaled(items, &i, 1000));
            break;
        case 'B':
            bfo_hz_ = int(ReadScaled(items, &i, 1000));
            break;
        case 'R': {
            auto it = memories_.find(int(ReadScaled(items, &i, 1)));
            if (it != memories_.end()) Tune(it->second);
            break;
        }
        case 'W':
            memories_[int(ReadScaled(items, &i, 1))] = vfo_;
            break;
        default:
            break;
        }
    }
    return reply;
}
