// The AR8000 emulator.
#include "testing/ar8000_emulator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The engine's modulation code of each MD digit, 0..5.
constexpr std::uint8_t kModeOfDigit[] = {2 /* FM wide */, 0 /* FM */,  1 /* AM */,
                                         3 /* USB */,     4 /* LSB */, 5 /* CW */};

char DigitOfMode(std::uint8_t mode) {
    for (int d = 0; d < 6; ++d)
        if (kModeOfDigit[d] == mode) return char('0' + d);
    return '1';
}

bool Digit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

Ar8000Emulator::Ar8000Emulator() {
    Start();
}

Ar8000Emulator::~Ar8000Emulator() {
    Stop();
}

std::string Ar8000Emulator::ReplyEnd() const {
    return "\r\n";
}

bool Ar8000Emulator::TakeCommand(std::string& input, std::string* command) {
    DropLeadingLineFeeds(input);
    if (input.empty()) return false;
    if (Digit(input[0])) {
        if (input.size() < 3) return false;
        if (Digit(input[1]) && Digit(input[2])) { // a memory read
            *command = input.substr(0, 3);
            input.erase(0, 3);
            return true;
        }
    }
    return TakeLine(input, '\r', command);
}

bool Ar8000Emulator::ParseFrequencyCommand(const std::string& text, Channel* channel) const {
    if (text.size() < 12 || text.compare(0, 2, "RF") != 0) return false;
    for (std::size_t i = 2; i < 12; ++i)
        if (!Digit(text[i])) return false;
    channel->frequency = std::uint32_t(std::strtoul(text.substr(2, 10).c_str(), nullptr, 10));
    const std::size_t md = text.find(" MD");
    if (md != std::string::npos && md + 3 < text.size() && text[md + 3] >= '0' && text[md + 3] <= '5')
        channel->mode = kModeOfDigit[text[md + 3] - '0'];
    const std::size_t at = text.find(" AT");
    if (at != std::string::npos && at + 3 < text.size()) channel->attenuator = text[at + 3] == '1';
    return true;
}

std::string Ar8000Emulator::Status(const char* name, const Channel& channel) const {
    char text[64];
    std::snprintf(text, sizeof text, "%s%010u ST012500  MD%c AT%c", name, channel.frequency,
                  DigitOfMode(channel.mode), channel.attenuator ? '1' : '0');
    return text;
}

std::string Ar8000Emulator::Answer(const std::string& command) {
    const std::string end = ReplyEnd();
    if (command == "MD") return std::string("MD") + DigitOfMode(vfo_.mode) + end;
    if (command == "VA") return Status("VA", vfo_) + end;
    if (command == "RF") return Status("RF", vfo_) + end;
    if (command == "LM") {
        const std::uint8_t level = LevelAt(vfo_.frequency);
        char text[8];
        std::snprintf(text, sizeof text, "LM%02X", level == 0 ? 0x80u : unsigned((level / 4) & 0x3F));
        return text + end;
    }
    if (command == "EX") return {};
    if (command.size() == 3 && Digit(command[0])) {
        const int number = std::atoi(command.c_str());
        const auto found = memories_.find(number);
        if (found == memories_.end()) return "---" + end;
        Tune(found->second);
        char head[16];
        std::snprintf(head, sizeof head, "MX%c%02d ", char('A' + number / 100 % 10), number % 100);
        return head + Status("RF", found->second) + end;
    }
    Channel channel = vfo_;
    if (command.size() > 4 && Digit(command[0]) && Digit(command[1]) && command[2] == 'M') {
        if (ParseFrequencyCommand(command.substr(4), &channel))
            memories_[(command[0] - '0') * 10 + (command[1] - '0')] = channel;
        return end;
    }
    if (ParseFrequencyCommand(command, &channel)) Tune(channel);
    return end; // a tune, a bare CR, or a command this emulator does not model
}
