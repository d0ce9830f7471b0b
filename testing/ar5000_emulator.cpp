// The AR5000 emulator.
#include "testing/ar5000_emulator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The engine's modulation code of each MD digit, and the digit of each code the driver sends.
constexpr std::uint8_t kModeOfDigit[] = {0 /* FM */, 1 /* AM */, 4 /* LSB */, 3 /* USB */, 5 /* CW */};

char DigitOfMode(std::uint8_t mode) {
    for (int d = 0; d < 5; ++d)
        if (kModeOfDigit[d] == mode) return char('0' + d);
    return '0';
}

bool Digits(const std::string& text, std::size_t at, std::size_t count) {
    if (text.size() < at + count) return false;
    for (std::size_t i = at; i < at + count; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// The value after `name` (" RF", " MD") in a memory write line; -1 when absent.
long Field(const std::string& text, const char* name, std::size_t digits) {
    const std::size_t at = text.find(name);
    if (at == std::string::npos) return -1;
    const std::size_t from = at + std::strlen(name);
    if (!Digits(text, from, digits)) return -1;
    return std::strtol(text.substr(from, digits).c_str(), nullptr, 10);
}

} // namespace

Ar5000Emulator::Ar5000Emulator() {
    Start();
}

Ar5000Emulator::~Ar5000Emulator() {
    Stop();
}

std::string Ar5000Emulator::ReplyEnd() const {
    return "\r\n";
}

bool Ar5000Emulator::TakeCommand(std::string& input, std::string* command) {
    while (!input.empty() && input[0] == '\n')
        input.erase(0, 1);
    return TakeLine(input, '\r', command);
}

std::string Ar5000Emulator::MemoryLine(int number) const {
    char text[96];
    const auto found = memories_.find(number);
    if (found == memories_.end()) {
        std::snprintf(text, sizeof text, "MX%03d ---", number);
        return text;
    }
    const Channel& memory = found->second;
    std::snprintf(text, sizeof text, "MX%03d RF%010u ST%06u AU0 MD%c AT0%c TMMEMORY  ", number,
                  memory.frequency, step_, DigitOfMode(memory.mode), memory.attenuator ? '1' : '0');
    return text;
}

std::string Ar5000Emulator::Status() const {
    if (recalled_ >= 0) return MemoryLine(recalled_);
    char text[96];
    std::snprintf(text, sizeof text, "VE%010u ST%06u AU0 MD%c AT0%c", vfo_.frequency, step_,
                  DigitOfMode(vfo_.mode), vfo_.attenuator ? '1' : '0');
    return text;
}

std::string Ar5000Emulator::Answer(const std::string& command) {
    const std::string end = ReplyEnd();
    if (command == "RX") return Status() + end;
    if (command == "LM") {
        const std::uint8_t level = LevelAt(vfo_.frequency);
        char text[16];
        std::snprintf(text, sizeof text, "LM%c%02X", level != 0 ? ' ' : '%', unsigned(level));
        return text + end;
    }
    if (command == "VE") {
        recalled_ = -1;
        return "VE" + end;
    }
    static const char* const kQueries[][2] = {{"BW", "BW3"}, {"AC", "AC0"},  {"AT", "AT00"}, {"AN", "AN1"},
                                              {"EN", "EN0"}, {"CW", "CW0"},  {"LP", "LP0"},  {"HP", "HP0"},
                                              {"BN", "BN0"}, {"CN", "CN00"}, {"VL", "VL064"}};
    for (const auto& query : kQueries)
        if (command == query[0]) return query[1] + end;
    if (command.size() == 5 && command.compare(0, 2, "MR") == 0 && Digits(command, 2, 3)) {
        recalled_ = std::atoi(command.c_str() + 2);
        const auto found = memories_.find(recalled_);
        if (found != memories_.end()) Tune(found->second);
        return MemoryLine(recalled_) + end;
    }
    if (command == "MQ") {
        if (recalled_ >= 0) memories_.erase(recalled_);
        return end;
    }
    if (command.size() > 6 && command.compare(0, 2, "MX") == 0 && Digits(command, 2, 3)) {
        Channel memory;
        const long frequency = Field(command, " RF", 10);
        const long mode = Field(command, " MD", 1);
        const long attenuator = Field(command, " AT", 1);
        if (frequency >= 0) {
            memory.frequency = std::uint32_t(frequency);
            memory.mode = mode >= 0 && mode < 5 ? kModeOfDigit[mode] : 0;
            memory.attenuator = attenuator > 0;
            memories_[std::atoi(command.c_str() + 2)] = memory;
        }
        return end;
    }
    Channel tuned = vfo_;
    if (command.size() == 12 && command.compare(0, 2, "RF") == 0 && Digits(command, 2, 10)) {
        tuned.frequency = std::uint32_t(std::strtoul(command.c_str() + 2, nullptr, 10));
        recalled_ = -1;
        Tune(tuned);
    } else if (command.size() == 3 && command.compare(0, 2, "MD") == 0 && command[2] >= '0' &&
               command[2] <= '4') {
        tuned.mode = kModeOfDigit[command[2] - '0'];
        Tune(tuned);
    } else if (command.size() == 3 && command.compare(0, 2, "AT") == 0) {
        tuned.attenuator = command[2] != '0';
        Tune(tuned);
    } else if (command.size() == 8 && command.compare(0, 2, "ST") == 0 && Digits(command, 2, 6)) {
        step_ = unsigned(std::atoi(command.c_str() + 2));
    }
    return end; // a setting, a bare CR, or a command this emulator does not model
}
