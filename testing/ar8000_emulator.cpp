// The AR8000 emulator.
#include "testing/ar8000_emulator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The engine's modulation code of each MD digit, 0..5.
constexpr std::uint8_t kAr8000ModeOfDigit[] = {2 /* FM wide */, 0 /* FM */,  1 /* AM */,
                                               3 /* USB */,     4 /* LSB */, 5 /* CW */};

// Inverts kAr8000ModeOfDigit by searching it: mode 2 gives '0', mode 0 gives '1'. A mode the table
// lacks is reported as '1', so a reply still carries a valid digit.
char DigitOfMode(std::uint8_t mode) {
    for (int d = 0; d < 6; ++d)
        if (kAr8000ModeOfDigit[d] == mode) return char('0' + d);
    return '1';
}

bool Ar8000Digit(char c) {
    return c >= '0' && c <= '9';
}

// Bank letters: A-J are banks 0-9, a-j banks 10-19; -1 for any other character.
int BankOfLetter(char c) {
    if (c >= 'A' && c <= 'J') return c - 'A';
    if (c >= 'a' && c <= 'j') return c - 'a' + 10;
    return -1;
}
// Inverse of BankOfLetter() for 0 to 19: 9 gives 'J', 10 gives 'a'.
char LetterOfBank(int bank) {
    return char(bank < 10 ? 'A' + bank : 'a' + bank - 10);
}

// The value after " <name>" in `text`, up to the next blank (or `width` characters).
std::string FieldAfter(const std::string& text, const char* name, std::size_t width = std::string::npos) {
    // The leading blank keeps the name from matching inside another word; a name at the very start
    // of the text is not found either. In "MXA05 RF0145500000" the blank is at 5, so the value
    // starts at 8.
    const std::size_t at = text.find(std::string(" ") + name);
    if (at == std::string::npos) return {};
    const std::size_t from = at + 1 + std::strlen(name);
    // A fixed width lets free text contain blanks, where the search for the next blank would cut
    // it short.
    if (width != std::string::npos) return text.substr(from, width);
    const std::size_t end = text.find(' ', from);
    return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// Settings that take one value: its characters.
struct SettingShape {
    const char* name;
    std::size_t width;
};
// The width is the number of characters a set keeps, and it also shapes the value that a read
// answers before anything was set.
constexpr SettingShape kSettings[] = {{"MC", 1}, {"ML", 1}, {"BQ", 1}, {"SA", 1}, {"XA", 1}, {"XO", 1},
                                      {"PA", 2}, {"SP", 2}, {"TI", 2}, {"XP", 2}, {"PI", 1}, {"SB", 1},
                                      {"XB", 1}, {"SD", 3}, {"XD", 3}, {"XM", 1}, {"SN", 4}};

// resize() works both ways: a short text is filled with blanks, a long one is cut to the width.
std::string Padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

} // namespace

// Start() is called here and not left to the base constructor, because a virtual call made there
// would not yet reach this class's overrides.
Ar8000Emulator::Ar8000Emulator() {
    Start();
}

// Stop() runs while the members and overrides still exist; when the base destructor runs they are
// already gone.
Ar8000Emulator::~Ar8000Emulator() {
    Stop();
}

std::string Ar8000Emulator::ReplyEnd() const {
    return "\r\n";
}

// Takes one command off the front of the input, or returns false until more bytes have come. A
// leading digit can begin either a memory read, which has no terminator, or a store such as
// "05M...", which ends with CR, so the first three bytes decide.
bool Ar8000Emulator::TakeCommand(std::string& input, std::string* command) {
    DropLeadingLineFeeds(input);
    if (input.empty()) return false;
    if (Ar8000Digit(input[0])) {
        if (input.size() < 3) return false;
        if (Ar8000Digit(input[1]) && Ar8000Digit(input[2])) { // a memory read
            *command = input.substr(0, 3);
            input.erase(0, 3);
            return true;
        }
    }
    return TakeLine(input, '\r', command);
}

// Needs "RF" and ten digits at the start, otherwise returns false with the channel untouched. Mode
// and attenuator are changed just when their fields are present, so the caller's values serve as
// defaults. A step in the text is not read.
bool Ar8000Emulator::ParseFrequencyCommand(const std::string& text, Channel* channel) const {
    if (text.size() < 12 || text.compare(0, 2, "RF") != 0) return false;
    for (std::size_t i = 2; i < 12; ++i)
        if (!Ar8000Digit(text[i])) return false;
    channel->frequency = std::uint32_t(std::strtoul(text.substr(2, 10).c_str(), nullptr, 10));
    // A digit outside 0 to 5 has no table entry and leaves the mode as it was.
    const std::size_t md = text.find(" MD");
    if (md != std::string::npos && md + 3 < text.size() && text[md + 3] >= '0' && text[md + 3] <= '5')
        channel->mode = kAr8000ModeOfDigit[text[md + 3] - '0'];
    const std::size_t at = text.find(" AT");
    if (at != std::string::npos && at + 3 < text.size()) channel->attenuator = text[at + 3] == '1';
    return true;
}

// The step is fixed text, not state. At 145500000 with mode 0 and no attenuator, "VA" gives
// "VA0145500000 ST012500  MD1 AT0".
std::string Ar8000Emulator::Status(const char* name, const Channel& channel) const {
    char text[64];
    std::snprintf(text, sizeof text, "%s%010u ST012500  MD%c AT%c", name, channel.frequency,
                  DigitOfMode(channel.mode), channel.attenuator ? '1' : '0');
    return text;
}

std::optional<Ar8000Emulator::TransferMemory> Ar8000Emulator::MemoryAt(int bank, int channel) {
    auto lock = LockState();
    // The key is bank * 100 + channel, the same one AnswerTransfer() uses; channels stop at 49, so
    // banks cannot overlap.
    const auto found = banked_.find(bank * 100 + channel);
    if (found == banked_.end()) return std::nullopt;
    return found->second;
}

void Ar8000Emulator::SetMemoryAt(int bank, int channel, const TransferMemory& memory) {
    auto lock = LockState();
    banked_[bank * 100 + channel] = memory;
}

Ar8000Emulator::SearchBank Ar8000Emulator::SearchBankAt(int n) {
    auto lock = LockState();
    // at() throws std::out_of_range for a bank outside 0 to 19; the result is a copy made under
    // the lock.
    return searchBanks_.at(std::size_t(n));
}

void Ar8000Emulator::SetSearchBankAt(int n, const SearchBank& bank) {
    auto lock = LockState();
    searchBanks_.at(std::size_t(n)) = bank;
}

std::uint32_t Ar8000Emulator::Links(bool search) {
    auto lock = LockState();
    return links_[search ? 1 : 0];
}

void Ar8000Emulator::SetLinks(bool search, std::uint32_t mask) {
    auto lock = LockState();
    links_[search ? 1 : 0] = mask;
}

std::string Ar8000Emulator::Setting(const std::string& name) {
    auto lock = LockState();
    const auto found = settings_.find(name);
    return found == settings_.end() ? std::string() : found->second;
}

void Ar8000Emulator::SetSetting(const std::string& name, const std::string& value) {
    auto lock = LockState();
    // The value is stored whole, whereas a set arriving as a command is cut to the setting's
    // width.
    settings_[name] = value;
}

// Answer() tries this first. False means that no branch matched and the reply was not written, so
// Answer() goes on to its own commands.
bool Ar8000Emulator::AnswerTransfer(const std::string& command, std::string* reply) {
    const std::string end = ReplyEnd();
    const std::string name = command.substr(0, 2);
    if ((name == "MR" || name == "MX") && command.size() >= 5 && BankOfLetter(command[2]) >= 0 &&
        AllDigits(command, 3, 2)) {
        // Reads and stores both move the selection, which later MP and MQ commands act on because
        // they carry no memory number.
        selectedBank_ = BankOfLetter(command[2]);
        selectedChannel_ = std::atoi(command.substr(3, 2).c_str());
        if (selectedChannel_ >= kChannels) {
            *reply = "?" + end;
            return true;
        }
        // "MRb07" selects bank 11, channel 7, hence key 1107.
        const int key = selectedBank_ * 100 + selectedChannel_;
        char head[16];
        std::snprintf(head, sizeof head, "MX%c%02d", command[2], selectedChannel_);
        if (name == "MX") {
            TransferMemory memory;
            Channel channel;
            // ParseFrequencyCommand() wants "RF" at the start, but here it follows the memory's
            // name, so the fields are put together again in its order. Without an RF field the
            // text is empty, parsing fails and nothing is stored, though the reply is still an
            // empty line.
            if (ParseFrequencyCommand(FieldAfter(command, "RF").empty()
                                          ? ""
                                          : "RF" + FieldAfter(command, "RF") + " MD" +
                                                FieldAfter(command, "MD") + " AT" + FieldAfter(command, "AT"),
                                      &channel)) {
                memory.channel = channel;
                const std::string step = FieldAfter(command, "ST");
                // The first six characters are the step and a seventh may be '+': "012500+" gives
                // 12500 with stepPlus set. A missing ST field stores 0, not the struct's default.
                memory.step = std::uint32_t(std::strtoul(step.substr(0, 6).c_str(), nullptr, 10));
                memory.stepPlus = step.size() > 6 && step[6] == '+';
                memory.text = FieldAfter(command, "TM", 7);
                // A store carries over the old memory's protect flag, since MX does not set it; a
                // new memory starts unprotected.
                const auto old = banked_.find(key);
                memory.protect = old != banked_.end() && old->second.protect;
                banked_[key] = memory;
            }
            *reply = end;
            return true;
        }
        const auto found = banked_.find(key);
        if (found == banked_.end()) {
            *reply = std::string(head) + " ---" + end;
            return true;
        }
        const TransferMemory& m = found->second;
        char text[128];
        // A blank holds the place of the '+', so the fields after it keep their columns whether or
        // not it is set.
        std::snprintf(text, sizeof text, "%s RF%010u ST%06u%c MD%c AT%c MP%c TM%s", head, m.channel.frequency,
                      m.step, m.stepPlus ? '+' : ' ', DigitOfMode(m.channel.mode),
                      m.channel.attenuator ? '1' : '0', m.protect ? '1' : '0', Padded(m.text, 7).c_str());
        *reply = text + end;
        return true;
    }
    if (name == "MP" && command.size() >= 3) {
        // find() rather than operator[], so that protecting an empty memory does not create one.
        auto found = banked_.find(selectedBank_ * 100 + selectedChannel_);
        if (found != banked_.end()) found->second.protect = command[2] == '1';
        *reply = end;
        return true;
    }
    if (command == "MQ") {
        banked_.erase(selectedBank_ * 100 + selectedChannel_);
        *reply = end;
        return true;
    }
    if ((name == "SR" || name == "SE") && command.size() >= 3 && BankOfLetter(command[2]) >= 0) {
        SearchBank& bank = searchBanks_[std::size_t(BankOfLetter(command[2]))];
        if (name == "SE") {
            // A store replaces the whole bank: absent numbers become 0, absent flags false and an
            // absent mode '1'. Without SL the bank therefore reads as empty again.
            bank.lower = std::uint32_t(std::strtoul(FieldAfter(command, "SL").c_str(), nullptr, 10));
            bank.upper = std::uint32_t(std::strtoul(FieldAfter(command, "SU").c_str(), nullptr, 10));
            const std::string step = FieldAfter(command, "ST");
            bank.step = std::uint32_t(std::strtoul(step.substr(0, 6).c_str(), nullptr, 10));
            bank.stepPlus = step.size() > 6 && step[6] == '+';
            bank.autoMode = FieldAfter(command, "AU") == "1";
            const std::string mode = FieldAfter(command, "MD");
            bank.modeDigit = mode.empty() ? '1' : mode[0];
            bank.attenuator = FieldAfter(command, "AT") == "1";
            bank.text = FieldAfter(command, "TT", 7);
            *reply = end;
            return true;
        }
        char text[128];
        // A lower limit of 0 marks an empty bank.
        if (bank.lower == 0) {
            std::snprintf(text, sizeof text, "SR%c ---", command[2]);
        } else {
            std::snprintf(text, sizeof text, "SR%c SL%010u SU%010u ST%06u%c AU%c MD%c AT%c TT%s", command[2],
                          bank.lower, bank.upper, bank.step, bank.stepPlus ? '+' : ' ',
                          bank.autoMode ? '1' : '0', bank.modeDigit, bank.attenuator ? '1' : '0',
                          Padded(bank.text, 7).c_str());
        }
        *reply = text + end;
        return true;
    }
    if (name == "BS" || name == "BM") {
        // Index 1 is the search links and 0 the memory links, as in Links() and SetLinks().
        std::uint32_t& mask = links_[name == "BS" ? 1 : 0];
        if (command.size() == 2) {
            std::string letters = name;
            // One character for each bank, in bit order: a mask of 0x401 gives 'A', nine dashes,
            // 'a' and nine dashes.
            for (int n = 0; n < kBanks; ++n)
                letters += (mask >> n) & 1 ? LetterOfBank(n) : '-';
            *reply = letters + end;
            return true;
        }
        const int bank = BankOfLetter(command[2]);
        if (bank < 0) {
            *reply = "?" + end;
            return true;
        }
        // One bank changes per command and the other bits stay: "BSc" sets bit 12, "BSc-" clears
        // it.
        if (command.size() > 3 && command[3] == '-')
            mask &= ~(std::uint32_t(1) << bank);
        else
            mask |= std::uint32_t(1) << bank;
        *reply = end;
        return true;
    }
    for (const SettingShape& setting : kSettings) {
        if (name != setting.name) continue;
        if (command.size() == 2) {
            // A value never set is answered with a default, "0.0" for width 3, "F" for XM and
            // zeros otherwise. The default is not stored, so Setting() still returns an empty
            // string.
            const auto found = settings_.find(name);
            const std::string value = found != settings_.end() ? found->second
                                      : setting.width == 3
                                          ? std::string("0.0")
                                          : std::string(setting.width, name == "XM" ? 'F' : '0');
            *reply = name + value + end;
        } else {
            settings_[name] = command.substr(2, setting.width);
            *reply = end;
        }
        return true;
    }
    return false;
}

std::string Ar8000Emulator::Answer(const std::string& command) {
    const std::string end = ReplyEnd();
    if (std::string reply; AnswerTransfer(command, &reply)) return reply;
    if (command == "MD") return std::string("MD") + DigitOfMode(vfo_.mode) + end;
    if (command == "VA") return Status("VA", vfo_) + end;
    if (command == "RF") return Status("RF", vfo_) + end;
    if (command == "LM") {
        // Level 0 answers "LM80", the closed squelch. Other levels are scaled to six bits: 200 / 4
        // is 50, so "LM32"; levels 1 to 3 give "LM00", which is still open.
        const std::uint8_t level = LevelAt(vfo_.frequency);
        char text[8];
        std::snprintf(text, sizeof text, "LM%02X", level == 0 ? 0x80u : unsigned((level / 4) & 0x3F));
        return text + end;
    }
    // No reply at all, not even a line end.
    if (command == "EX") return {};
    if (command.size() == 3 && Ar8000Digit(command[0])) {
        const int number = std::atoi(command.c_str());
        // These numbered memories are a separate map from banked_, so a transfer's MX does not
        // fill them. Reading one also tunes the VFO to it; 105 is headed "MXB05".
        const auto found = memories_.find(number);
        if (found == memories_.end()) return "---" + end;
        Tune(found->second);
        char head[16];
        std::snprintf(head, sizeof head, "MX%c%02d ", char('A' + number / 100 % 10), number % 100);
        return head + Status("RF", found->second) + end;
    }
    // Starting from the VFO keeps its mode and attenuator when the command leaves them out.
    Channel channel = vfo_;
    // A store is two digits, 'M', one more character that is not checked, and the frequency text.
    // Number "05" is read back as "005".
    if (command.size() > 4 && Ar8000Digit(command[0]) && Ar8000Digit(command[1]) && command[2] == 'M') {
        if (ParseFrequencyCommand(command.substr(4), &channel))
            memories_[(command[0] - '0') * 10 + (command[1] - '0')] = channel;
        return end;
    }
    if (ParseFrequencyCommand(command, &channel)) Tune(channel);
    return end; // a tune, a bare CR, or a command this emulator does not model
}
