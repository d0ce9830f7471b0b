// The TCI 8173/8174 receiver and pan display emulators.
#include "testing/tci817x_emulator.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The engine's modulation code per mode digit '1'..'4', and back.
constexpr std::uint8_t kTci817xModes[4] = {1, 5, 3, 4}; // AM, CW, USB, LSB

char ModeDigit(std::uint8_t mode) {
    for (int i = 0; i < 4; ++i)
        if (kTci817xModes[i] == mode) return char('1' + i);
    return '1';
}

std::string Tci817xHex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

} // namespace

Tci817xEmulator::Tci817xEmulator(char address_letter) : address_(address_letter) {
    vfo_.mode = 1;
    Start();
}

Tci817xEmulator::~Tci817xEmulator() {
    Stop();
}

void Tci817xEmulator::SetBiteResult(const std::string& result) {
    const auto hold = LockState();
    bite_result_ = result;
}

int Tci817xEmulator::Volume() {
    const auto hold = LockState();
    return volume_;
}

int Tci817xEmulator::Bfo() {
    const auto hold = LockState();
    return bfo_;
}

bool Tci817xEmulator::TakeCommand(std::string& input, std::string* command) {
    const std::size_t start = input.find('{');
    if (start == std::string::npos) {
        input.clear();
        return false;
    }
    input.erase(0, start);
    std::string framed;
    if (!TakeLine(input, '}', &framed) || framed.size() < 2) return false;
    addressed_ = framed[1] == address_;
    std::string text = framed.substr(2);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    *command = text;
    return true;
}

std::string Tci817xEmulator::Item(const std::string& body) const {
    return std::string("{!") + address_ + body + "}";
}

std::string Tci817xEmulator::Answer(const std::string& command) {
    if (!addressed_ || command.empty()) return {};
    const std::string ack = Item("a" + command + "  ");
    Channel vfo = vfo_;
    switch (command[0]) {
    case 'f':
        if (command.size() != 9 || !AllDigits(command, 1, 8)) return Item("n");
        vfo.frequency = std::uint32_t(std::strtoul(command.c_str() + 1, nullptr, 10));
        Tune(vfo);
        return ack;
    case 'p':
        if (command.size() != 10) return Item("n");
        if (command[1] >= '1' && command[1] <= '4') vfo.mode = kTci817xModes[command[1] - '1'];
        bandwidth_ = command[2];
        vfo.attenuator = std::strtoul(command.substr(6, 2).c_str(), nullptr, 16) != 0;
        threshold_ = int(std::strtoul(command.substr(8, 2).c_str(), nullptr, 16));
        Tune(vfo);
        return ack;
    case 'n':
        if (command.size() == 5 && command[1] == '1') volume_ = std::atoi(command.c_str() + 2);
        return ack;
    case 'i':
        if (command.size() == 6) bfo_ = std::atoi(command.c_str() + 1);
        return ack;
    case 't':
        threshold_ = std::atoi(command.c_str() + 1);
        return ack;
    case 'b':
        if (command == "bt0") {
            bite_polls_ = 2;
            return Item("sb0!!");
        }
        return ack;
    case 'q': {
        const std::string what = command.substr(1);
        if (what == "r") {
            const unsigned level = LevelAt(vfo_.frequency) > 130 ? 130 : LevelAt(vfo_.frequency);
            return Item("sr" + Tci817xHex(130 - level));
        }
        if (what == "f") {
            char text[16];
            std::snprintf(text, sizeof text, "sf%08u", vfo_.frequency);
            return Item(text);
        }
        if (what == "p")
            return Item(std::string("sp") + ModeDigit(vfo_.mode) + bandwidth_ + "034" +
                        Tci817xHex(vfo_.attenuator ? 10 : 0) + Tci817xHex(unsigned(threshold_)));
        if (what == "V") {
            char text[8];
            std::snprintf(text, sizeof text, "sV%03d", volume_);
            return Item(text);
        }
        if (what == "i") {
            char text[16];
            std::snprintf(text, sizeof text, "si%c%04d", bfo_ < 0 ? '-' : '+', bfo_ < 0 ? -bfo_ : bfo_);
            return Item(text);
        }
        if (what == "b") {
            if (bite_polls_ > 0) {
                --bite_polls_;
                return Item("sb0!!");
            }
            return Item("sb" + bite_result_);
        }
        return Item("n");
    }
    default:
        return ack; // the set-up commands of the open
    }
}

Tci817xPanEmulator::Tci817xPanEmulator() {
    Start();
}

Tci817xPanEmulator::~Tci817xPanEmulator() {
    Stop();
}

std::vector<std::uint64_t> Tci817xPanEmulator::PollTimes() {
    const auto hold = LockState();
    return poll_times_;
}

bool Tci817xPanEmulator::TakeCommand(std::string& input, std::string* command) {
    const std::size_t poll = input.find('?');
    if (poll == std::string::npos) {
        input.clear();
        return false;
    }
    input.erase(0, poll + 1);
    *command = "?";
    return true;
}

std::string Tci817xPanEmulator::Answer(const std::string&) {
    poll_times_.push_back(NowMs());
    std::string frame(1, char(252));
    for (int i = 0; i < 128; ++i)
        frame += char((next_level_ + i) % 250);
    next_level_ = std::uint8_t((next_level_ + 1) % 250);
    return frame;
}
