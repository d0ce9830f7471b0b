// The AR8200 family emulator.
#include "testing/ar8200_emulator.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The engine's modulation code of each MD digit 0..8.
constexpr std::uint8_t kModeOfDigit[] = {2 /* FM wide */,    0 /* FM */,       1 /* AM */,
                                         3 /* USB */,        4 /* LSB */,      5 /* CW */,
                                         11 /* FM narrow */, 14 /* AM wide */, 12 /* AM narrow */};

char DigitOfMode(std::uint8_t mode) {
    for (int d = 0; d < 9; ++d)
        if (kModeOfDigit[d] == mode) return char('0' + d);
    return '1';
}

bool Digit(char c) {
    return c >= '0' && c <= '9';
}

std::uint32_t Number(const std::string& text, std::size_t from, std::size_t count) {
    return std::uint32_t(std::strtoul(text.substr(from, count).c_str(), nullptr, 10));
}

// A memory number of the commands: a bank character and two digits; -1 when malformed.
int MemoryNumber(const std::string& text) {
    if (text.size() < 3 || !Digit(text[1]) || !Digit(text[2])) return -1;
    const char bank = text[0];
    int number = 0;
    if (Digit(bank))
        number = bank - '0';
    else if (bank >= 'A' && bank <= 'J')
        number = bank - 'A';
    else if (bank >= 'a' && bank <= 'z')
        number = 10 + (bank - 'a');
    else
        return -1;
    return number * 100 + int(Number(text, 1, 2));
}

char BankLetter(int number) {
    const int bank = number / 100;
    return bank < 10 ? char('A' + bank) : char('a' + bank - 10);
}

// The value after `name` among the blank-separated fields of `text`, or "".
std::string Field(const std::string& text, const char* name) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find(' ', at);
        const std::string field = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (field.compare(0, 2, name) == 0) return field.substr(2);
        if (field.compare(0, 2, "TM") == 0) return {}; // the text runs to the line's end
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return {};
}

} // namespace

Ar8200Emulator::Ar8200Emulator() {
    vfo_.frequency = 145000000;
    vfo_.mode = 0;
    Start();
}

Ar8200Emulator::~Ar8200Emulator() {
    Stop();
}

std::string Ar8200Emulator::MemoryText(int number) {
    auto hold = LockState();
    const auto found = extras_.find(number);
    return found == extras_.end() ? std::string() : found->second.text;
}

std::uint32_t Ar8200Emulator::Step() {
    auto hold = LockState();
    return step_;
}

std::string Ar8200Emulator::ReplyEnd() const {
    return "\r\n";
}

std::string Ar8200Emulator::Status(const Channel& channel, std::uint32_t step) const {
    char text[64];
    std::snprintf(text, sizeof text, "RF%010u ST%06u AU%c MD%c AT%c", channel.frequency, step,
                  auto_mode_ ? '1' : '0', DigitOfMode(channel.mode), channel.attenuator ? '1' : '0');
    return text;
}

bool Ar8200Emulator::ApplySetting(const std::string& command) {
    const std::string name = command.substr(0, 2);
    Channel channel = vfo_;
    if (name == "RF" && AllDigits(command, 2, 10)) {
        channel.frequency = Number(command, 2, 10);
        Tune(channel);
        return true;
    }
    if (name == "ST") {
        const std::size_t digits = command.size() > 2 && command[2] == '+' ? 3 : 2;
        if (!AllDigits(command, digits, 6)) return false;
        step_ = Number(command, digits, 6);
        return true;
    }
    if (name == "MD" && command.size() == 3 && command[2] >= '0' && command[2] <= '8') {
        channel.mode = kModeOfDigit[command[2] - '0'];
        Tune(channel);
        return true;
    }
    if (name == "AT" && command.size() == 3) {
        channel.attenuator = command[2] == '1';
        Tune(channel);
        return true;
    }
    if (name == "AU" && command.size() == 3) {
        auto_mode_ = command[2] == '1';
        return true;
    }
    if ((name == "AF" || name == "NL" || name == "SI" || name == "LS" || name == "SC") &&
        command.size() > 2) {
        settings_[name] = command.substr(2);
        return true;
    }
    return false;
}

std::string Ar8200Emulator::MemoryRead(const std::string& number_text) {
    const int number = MemoryNumber(number_text);
    const auto found = memories_.find(number);
    if (number < 0 || found == memories_.end()) return "---";
    const MemoryExtra& extra = extras_[number];
    char head[16];
    std::snprintf(head, sizeof head, "MX%c%02d MP0 ", BankLetter(number), number % 100);
    char text[16];
    std::snprintf(text, sizeof text, " TM%-12.12s", extra.text.c_str());
    return head + Status(found->second, extra.step) + text;
}

std::string Ar8200Emulator::MemoryWrite(const std::string& fields) {
    const int number = MemoryNumber(fields);
    const std::string rf = Field(fields, "RF");
    if (number < 0 || rf.size() != 10 || !AllDigits(rf, 0, 10)) return "?";
    Channel channel;
    channel.frequency = Number(rf, 0, 10);
    const std::string mode = Field(fields, "MD");
    if (mode.size() == 1 && mode[0] >= '0' && mode[0] <= '8') channel.mode = kModeOfDigit[mode[0] - '0'];
    channel.attenuator = Field(fields, "AT") == "1";
    MemoryExtra extra;
    std::string step = Field(fields, "ST");
    if (!step.empty() && step[0] == '+') step.erase(0, 1);
    if (step.size() == 6 && AllDigits(step, 0, 6)) extra.step = Number(step, 0, 6);
    const std::size_t tm = fields.find(" TM");
    if (tm != std::string::npos) extra.text = fields.substr(tm + 3);
    memories_[number] = channel;
    extras_[number] = extra;
    return {};
}

std::string Ar8200Emulator::Answer(const std::string& command) {
    const std::string end = ReplyEnd();
    if (command.empty()) return end;
    if (command == "EX" || command == "QP") return {};
    if (command == "RX") return Status(vfo_, step_) + end;
    if (command == "VF") return "VF" + end;
    if (command == "LM") {
        const std::uint8_t reading = LevelAt(vfo_.frequency);
        char text[8];
        std::snprintf(text, sizeof text, "LM%c%03u", reading == 0 ? '%' : ' ', unsigned(reading));
        return text + end;
    }
    if (command == "AF" || command == "NL" || command == "SI" || command == "LS") {
        const auto found = settings_.find(command);
        const std::string fallback = command == "LS" ? "000" : "0";
        return command + (found == settings_.end() ? fallback : found->second) + end;
    }
    if (command.compare(0, 2, "MA") == 0) return MemoryRead(command.substr(2)) + end;
    if (command.compare(0, 2, "MX") == 0) return MemoryWrite(command.substr(2)) + end;
    if (command == "LC0" || command == "DA000" || command == "DB000" || command == "DP00" || command == "MC0")
        return end;
    if (ApplySetting(command)) return end;
    return "?" + end;
}
