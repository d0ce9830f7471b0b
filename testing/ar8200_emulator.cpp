// The AR8200 family emulator.
#include "testing/ar8200_emulator.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The engine's modulation code of each MD digit 0..8.
constexpr std::uint8_t kAr8200ModeOfDigit[] = {2 /* FM wide */,    0 /* FM */,       1 /* AM */,
                                               3 /* USB */,        4 /* LSB */,      5 /* CW */,
                                               11 /* FM narrow */, 14 /* AM wide */, 12 /* AM narrow */};

// Searches the table for the digit: 11 gives '6' and 14 gives '7'. A mode without a digit is
// reported as '1'.
char Ar8200DigitOfMode(std::uint8_t mode) {
    for (int d = 0; d < 9; ++d)
        if (kAr8200ModeOfDigit[d] == mode) return char('0' + d);
    return '1';
}

bool Ar8200Digit(char c) {
    return c >= '0' && c <= '9';
}

// Reads at most `count` characters and stops at the first that is not a digit, so callers check
// the digits first where a malformed number must be refused.
std::uint32_t Number(const std::string& text, std::size_t from, std::size_t count) {
    return std::uint32_t(std::strtoul(text.substr(from, count).c_str(), nullptr, 10));
}

// A memory number of the commands: a bank character and two digits; -1 when malformed.
int MemoryNumber(const std::string& text) {
    // Only the first three characters count, so a whole MX field list can be passed in. Digits and
    // capitals name the same banks: "105" and "B05" are both 105, and "c12" is 1212.
    if (text.size() < 3 || !Ar8200Digit(text[1]) || !Ar8200Digit(text[2])) return -1;
    const char bank = text[0];
    int number = 0;
    if (Ar8200Digit(bank))
        number = bank - '0';
    else if (bank >= 'A' && bank <= 'J')
        number = bank - 'A';
    else if (bank >= 'a' && bank <= 'z')
        number = 10 + (bank - 'a');
    else
        return -1;
    return number * 100 + int(Number(text, 1, 2));
}

// Gives the letter form even when the command used a digit: 105 gives 'B', 1212 gives 'c'.
char BankLetter(int number) {
    const int bank = number / 100;
    return bank < 10 ? char('A' + bank) : char('a' + bank - 10);
}

// The value after `name` among the blank-separated fields of `text`, or "".
std::string Field(const std::string& text, const char* name) {
    // Compares the start of each word, so the name must be two characters. Doubled blanks yield
    // empty words, which match nothing.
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

// Search banks: A-T are 0-19, a-t 20-39; -1 for any other character.
int SearchBankOf(char c) {
    if (c >= 'A' && c <= 'T') return c - 'A';
    if (c >= 'a' && c <= 't') return c - 'a' + 20;
    return -1;
}

// Cuts as well as pads, so the result has exactly the given width.
std::string Ar8200Padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

// The value after " <name>" in `text`: up to the next blank, or `width` characters.
std::string After(const std::string& text, const char* name, std::size_t width = std::string::npos) {
    const std::size_t at = text.find(std::string(" ") + name);
    if (at == std::string::npos) return {};
    // The 3 skips the blank and a two-letter name; a longer name would leave its tail in the
    // value.
    const std::size_t from = at + 3;
    if (width != std::string::npos) return text.substr(from, width);
    const std::size_t end = text.find(' ', from);
    return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// The radio's settings and their answer's width ("PI" answers d.d).
struct Ar8200SettingShape {
    const char* name;
    // What a read answers while the setting has no stored value.
    const char* fallback;
};
constexpr Ar8200SettingShape kRadioSettings[] = {{"PA", "00"}, {"PI", "0.0"}, {"TI", "00"},   {"DT", "0"},
                                                 {"LB", "00"}, {"VL", "0"},   {"VR", "0000"}, {"MC", "0"}};
// Level settings of a group: its prefix letter (X scan, S search, D VFO) and the name's second letter.
constexpr const char* kLevels[] = {"A", "B", "D", "P", "M"};

} // namespace

Ar8200Emulator::Ar8200Emulator() {
    // The VFO is set before Start(), so the first command already finds this frequency and mode.
    vfo_.frequency = 145000000;
    vfo_.mode = 0;
    Start();
}

Ar8200Emulator::~Ar8200Emulator() {
    Stop();
}

std::string Ar8200Emulator::MemoryText(int number) {
    auto hold = LockState();
    // A memory is split over two maps with the same key: memories_ holds the channel, extras_ the
    // text, step and flags. Stores and MQ must treat them together.
    const auto found = extras_.find(number);
    return found == extras_.end() ? std::string() : found->second.text;
}

std::uint32_t Ar8200Emulator::Step() {
    auto hold = LockState();
    return step_;
}

std::optional<Ar8200Emulator::TransferMemory> Ar8200Emulator::MemoryAt(int number) {
    auto hold = LockState();
    const auto found = memories_.find(number);
    if (found == memories_.end()) return std::nullopt;
    TransferMemory memory;
    memory.channel = found->second;
    // operator[] adds a default entry when a memory has no extras yet, so a memory that exists
    // just as a channel can still be read.
    const MemoryExtra& extra = extras_[number];
    memory.step = extra.step;
    memory.stepPlus = extra.stepPlus;
    memory.autoMode = extra.autoMode;
    memory.protect = extra.protect;
    memory.text = extra.text;
    return memory;
}

void Ar8200Emulator::SetMemoryAt(int number, const TransferMemory& memory) {
    auto hold = LockState();
    memories_[number] = memory.channel;
    // The initializer is positional and must follow the order of MemoryExtra's members.
    extras_[number] = MemoryExtra{memory.step, memory.text, memory.stepPlus, memory.autoMode, memory.protect};
}

std::string Ar8200Emulator::BankName(int bank) {
    auto hold = LockState();
    return bankNames_[bank];
}

void Ar8200Emulator::SetBankName(int bank, const std::string& name) {
    auto hold = LockState();
    bankNames_[bank] = name;
}

Ar8200Emulator::SearchBank Ar8200Emulator::SearchBankAt(int n) {
    auto hold = LockState();
    // Indexes follow SearchBankOf(): 0 to 19 for capitals, 20 to 39 for small letters.
    return searchBanks_.at(std::size_t(n));
}

void Ar8200Emulator::SetSearchBankAt(int n, const SearchBank& bank) {
    auto hold = LockState();
    searchBanks_.at(std::size_t(n)) = bank;
}

Ar8200Emulator::Group Ar8200Emulator::GroupAt(int index) {
    auto hold = LockState();
    // Index 0 to 9 are the GM groups, 10 to 19 the GS groups and 20 the GV group.
    return groups_.at(std::size_t(index));
}

void Ar8200Emulator::SetGroupAt(int index, const Group& group) {
    auto hold = LockState();
    groups_.at(std::size_t(index)) = group;
}

std::string Ar8200Emulator::Setting(const std::string& name) {
    auto hold = LockState();
    // Holds the values AnswerTransfer() stores; those of AF, NL, SI, LS and SC go to settings_ and
    // are not found here.
    const auto found = radioSettings_.find(name);
    return found == radioSettings_.end() ? std::string() : found->second;
}

void Ar8200Emulator::SetSetting(const std::string& name, const std::string& value) {
    auto hold = LockState();
    radioSettings_[name] = value;
}

// "GM1 XA+010 XB+020 XD1.5 XP05 XMF": what a group's read answers.
std::string Ar8200Emulator::GroupReply(int index) const {
    // Values are kept as sent, and the punctuation is added here. With nothing stored, group 20
    // answers "GV0 DA+000 DB+000 DD0.0 DP00 VT0".
    const Group& group = groups_[std::size_t(index)];
    const char prefix = index < 10 ? 'X' : index < 20 ? 'S' : 'D';
    auto value = [&](const char* level, const char* fallback) {
        const auto found = group.find(level);
        return found == group.end() ? std::string(fallback) : found->second;
    };
    std::string reply = index < 10   ? "GM" + std::to_string(index)
                        : index < 20 ? "GS" + std::to_string(index - 10)
                                     : "GV0";
    const std::string a = value("A", "000"), b = value("B", "000");
    const std::string d = value("D", "00");
    reply += std::string(" ") + prefix + "A+" + a.substr(0, 3) + " " + prefix + "B+" + b.substr(0, 3);
    // The point is put between the first two characters: "15" reads as "1.5", and a single "2" as
    // "2.0".
    reply += std::string(" ") + prefix + "D" + d.substr(0, 1) + "." + (d.size() > 1 ? d.substr(1, 1) : "0");
    reply += std::string(" ") + prefix + "P" + value("P", "00").substr(0, 2);
    // The last field has a different name in each kind of group, but its value is under "M" in all
    // of them.
    if (index < 10)
        reply += " XM" + value("M", "F").substr(0, 1);
    else
        reply += std::string(index < 20 ? " AS" : " VT") + value("M", "0").substr(0, 1);
    return reply;
}

// Handles the commands that depend on what earlier ones selected: selected_ for memories, group_
// for scan, search and VFO groups. False lets Answer() try the rest, so a command of the same name
// must be matched here first if it needs that state.
bool Ar8200Emulator::AnswerTransfer(const std::string& command, std::string* reply) {
    const std::string end = ReplyEnd();
    const std::string name = command.substr(0, 2);
    if (name == "MR" && MemoryNumber(command.substr(2)) >= 0) {
        // The memory is selected even when it is empty and the answer is "?", so MP and MQ act on
        // the last one named.
        selected_ = MemoryNumber(command.substr(2));
        // From here RX reads the selected memory instead of the VFO, until Answer() clears the
        // flag after a successful ApplySetting().
        memoryMode_ = true;
        *reply = (memories_.count(selected_) != 0 ? MemoryRead(command.substr(2)) : std::string("?")) + end;
        return true;
    }
    if (command == "RX" && memoryMode_) {
        // Spells the number again for MemoryRead(): 1207 gives 'c', then 7 / 10 as '0', then '7'.
        const std::string number = std::string(1, BankLetter(selected_)) + char('0' + selected_ % 100 / 10) +
                                   char('0' + selected_ % 10);
        *reply = (memories_.count(selected_) != 0 ? MemoryRead(number) : std::string("?")) + end;
        return true;
    }
    if (name == "MP" && command.size() == 3) {
        extras_[selected_].protect = command[2] == '1';
        *reply = end;
        return true;
    }
    if (command == "MQ") {
        // Both maps must lose the entry: MemoryWrite() takes the protect flag from extras_, so a
        // leftover would pass to the next memory stored there. Memory mode stays on, and RX then
        // answers "?".
        memories_.erase(selected_);
        extras_.erase(selected_);
        *reply = end;
        return true;
    }
    // Appending "00" lets MemoryNumber() check a lone bank character: "c" becomes "c00", 1200, and
    // so bank 12.
    if (name == "TB" && command.size() >= 3 && MemoryNumber(command.substr(2, 1) + "00") >= 0) {
        const int bank = MemoryNumber(command.substr(2, 1) + "00") / 100;
        // Anything after the bank character makes this a store, cut to 8 characters; the bare
        // character is a read, padded to 8.
        if (command.size() > 3) bankNames_[bank] = command.substr(3, 8);
        *reply = (command.size() > 3 ? std::string()
                                     : "TB" + command.substr(2, 1) + Ar8200Padded(bankNames_[bank], 8)) +
                 end;
        return true;
    }
    if ((name == "SR" || name == "SE") && command.size() >= 3 && SearchBankOf(command[2]) >= 0) {
        SearchBank& bank = searchBanks_[std::size_t(SearchBankOf(command[2]))];
        if (name == "SE") {
            // A store overwrites the whole bank, and absent fields become 0, false, empty text or
            // mode '1' instead of keeping their old value.
            bank.lower = std::uint32_t(std::strtoul(After(command, "SL").c_str(), nullptr, 10));
            bank.upper = std::uint32_t(std::strtoul(After(command, "SU").c_str(), nullptr, 10));
            const std::string step = After(command, "ST");
            bank.step = std::uint32_t(std::strtoul(step.substr(0, 6).c_str(), nullptr, 10));
            bank.stepPlus = step.size() > 6 && step[6] == '+';
            bank.autoMode = After(command, "AU") == "1";
            const std::string mode = After(command, "MD");
            bank.modeDigit = mode.empty() ? '1' : mode[0];
            bank.attenuator = After(command, "AT") == "1";
            // Taken by width, not up to a blank, because the name may contain blanks.
            bank.text = After(command, "TT", 12);
            *reply = end;
            return true;
        }
        char text[128];
        // A lower limit of 0 stands for an empty bank.
        if (bank.lower == 0)
            std::snprintf(text, sizeof text, "SR%c ---", command[2]);
        else
            std::snprintf(text, sizeof text, "SR%c SL%010u SU%010u ST%06u%c AU%c MD%c AT%c TT%s", command[2],
                          bank.lower, bank.upper, bank.step, bank.stepPlus ? '+' : ' ',
                          bank.autoMode ? '1' : '0', bank.modeDigit, bank.attenuator ? '1' : '0',
                          Ar8200Padded(bank.text, 12).c_str());
        *reply = text + end;
        return true;
    }
    if ((name == "GM" || name == "GS") && command.size() == 3 && Ar8200Digit(command[2])) {
        // Selecting sends no data: "GS3" sets group 13. The level, link and AS commands that
        // follow apply to it.
        group_ = (name == "GM" ? 0 : 10) + (command[2] - '0');
        *reply = end;
        return true;
    }
    if (command == "GM" || command == "GS" || command == "GV") {
        // GV has a single group, so it selects and reads at once. A bare GM or GS reads the group
        // selected last, and the reply's heading comes from that group's index.
        if (command == "GV") group_ = 20;
        *reply = GroupReply(group_) + end;
        return true;
    }
    if (name == "BM" || name == "BS") {
        // The selected group decides whose links are meant; BM or BS is just echoed in the reply.
        Group& group = groups_[std::size_t(group_)];
        if (command.size() == 2) {
            // Links are kept as the letters sent and filled up with dashes on reading: "ABC" in
            // group 3 answers "BM3ABC" and 17 dashes.
            std::string letters = group["L"].substr(0, 20);
            letters.resize(20, '-');
            *reply = name + char('0' + group_ % 10) + letters + end;
            return true;
        }
        // The list is replaced, not added to; "%" empties it.
        group["L"] = command == name + "%" ? std::string() : command.substr(2);
        *reply = end;
        return true;
    }
    // A level is accepted just for the kind of group selected, so "SA010" needs a GS group. Names
    // such as SI or DT share a prefix but their second letter is no level, and they fall through
    // to the later checks.
    const char prefix = group_ < 10 ? 'X' : group_ < 20 ? 'S' : 'D';
    if (command.size() > 2 && command[0] == prefix) {
        for (const char* level : kLevels)
            if (command[1] == level[0]) {
                groups_[std::size_t(group_)][level] = command.substr(2);
                *reply = end;
                return true;
            }
    }
    if ((name == "AS" || name == "VT") && command.size() == 3) {
        // VT goes to group 20 whatever is selected, while AS goes to the selected group.
        groups_[std::size_t(name == "VT" ? 20 : group_)]["M"] = command.substr(2);
        *reply = end;
        return true;
    }
    if (name == "PP") {
        if (command.size() == 2) {
            *reply = "PP" + (radioSettings_.count("PP") ? radioSettings_["PP"] : std::string("A00")) + end;
        } else {
            radioSettings_["PP"] = command.substr(2);
            *reply = end;
        }
        return true;
    }
    if (name == "OM") {
        if (command.size() == 2) {
            // In mode 2 the reply also carries the message, padded to 48 characters; in other
            // modes just the digit.
            const std::string om = radioSettings_.count("OM") ? radioSettings_["OM"] : std::string("0");
            *reply = (om == "2" ? "OM2 " + Ar8200Padded(radioSettings_["message"], 48) : "OM" + om) + end;
        } else {
            radioSettings_["OM"] = command.substr(2, 1);
            // The message starts at index 4, after the mode digit and one separator. A command
            // without a message keeps the old one.
            if (command.size() > 4) radioSettings_["message"] = command.substr(4);
            *reply = end;
        }
        return true;
    }
    for (const Ar8200SettingShape& setting : kRadioSettings) {
        if (name != setting.name) continue;
        if (command.size() == 2) {
            // The fallback is answered but not stored, so Setting() goes on returning an empty
            // string.
            const auto found = radioSettings_.find(name);
            *reply =
                name + (found != radioSettings_.end() ? found->second : std::string(setting.fallback)) + end;
        } else {
            radioSettings_[name] = command.substr(2);
            *reply = end;
        }
        return true;
    }
    return false;
}

std::string Ar8200Emulator::ReplyEnd() const {
    return "\r\n";
}

// With step 12500, mode 0 and both flags off, 145000000 gives "RF0145000000 ST012500 AU0 MD1 AT0".
std::string Ar8200Emulator::Status(const Channel& channel, std::uint32_t step) const {
    char text[64];
    std::snprintf(text, sizeof text, "RF%010u ST%06u AU%c MD%c AT%c", channel.frequency, step,
                  auto_mode_ ? '1' : '0', Ar8200DigitOfMode(channel.mode), channel.attenuator ? '1' : '0');
    return text;
}

// Applies one VFO or receiver setting and returns whether it was accepted. A malformed value
// returns false and changes nothing, which Answer() turns into "?".
bool Ar8200Emulator::ApplySetting(const std::string& command) {
    const std::string name = command.substr(0, 2);
    // The change is made on a copy of the whole channel, so tuning to it keeps the fields the
    // command does not name.
    Channel channel = vfo_;
    if (name == "RF" && AllDigits(command, 2, 10)) {
        channel.frequency = Number(command, 2, 10);
        Tune(channel);
        return true;
    }
    if (name == "ST") {
        // "ST+012500" and "ST012500" set the same step; the sign is skipped, and six digits must
        // follow.
        const std::size_t digits = command.size() > 2 && command[2] == '+' ? 3 : 2;
        if (!AllDigits(command, digits, 6)) return false;
        step_ = Number(command, digits, 6);
        return true;
    }
    if (name == "MD" && command.size() == 3 && command[2] >= '0' && command[2] <= '8') {
        channel.mode = kAr8200ModeOfDigit[command[2] - '0'];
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
    // A bare name is a read, which Answer() has already handled for AF, NL, SI and LS; here a
    // value must follow.
    if ((name == "AF" || name == "NL" || name == "SI" || name == "LS" || name == "SC") &&
        command.size() > 2) {
        settings_[name] = command.substr(2);
        return true;
    }
    return false;
}

// Returns the line without its end, or "---" for a malformed number or an empty memory. The MR and
// RX branches test for an empty memory themselves and answer "?" instead.
std::string Ar8200Emulator::MemoryRead(const std::string& number_text) {
    const int number = MemoryNumber(number_text);
    const auto found = memories_.find(number);
    if (number < 0 || found == memories_.end()) return "---";
    const MemoryExtra& extra = extras_[number];
    char head[16];
    std::snprintf(head, sizeof head, "MX%c%02d MP%c ", BankLetter(number), number % 100,
                  extra.protect ? '1' : '0');
    char text[16];
    // The format both pads and cuts the text to 12 characters. With " TM" and the terminating null
    // that fills the 16 bytes exactly, so a wider text needs a larger buffer.
    std::snprintf(text, sizeof text, " TM%-12.12s", extra.text.c_str());
    char status[64];
    // Here a step without '+' has no blank in its place, unlike the SR reply.
    std::snprintf(status, sizeof status, "RF%010u ST%06u%s AU%c MD%c AT%c", found->second.frequency,
                  extra.step, extra.stepPlus ? "+" : "", extra.autoMode ? '1' : '0',
                  Ar8200DigitOfMode(found->second.mode), found->second.attenuator ? '1' : '0');
    return head + std::string(status) + text;
}

// Returns an empty string when stored and "?" when refused; Answer() adds the line end to either.
std::string Ar8200Emulator::MemoryWrite(const std::string& fields) {
    const int number = MemoryNumber(fields);
    const std::string rf = Field(fields, "RF");
    // These checks come before any assignment, so a refused command leaves the memory and the
    // selection as they were.
    if (number < 0 || rf.size() != 10 || !AllDigits(rf, 0, 10)) return "?";
    selected_ = number;
    Channel channel;
    channel.frequency = Number(rf, 0, 10);
    const std::string mode = Field(fields, "MD");
    if (mode.size() == 1 && mode[0] >= '0' && mode[0] <= '8')
        channel.mode = kAr8200ModeOfDigit[mode[0] - '0'];
    channel.attenuator = Field(fields, "AT") == "1";
    MemoryExtra extra;
    std::string step = Field(fields, "ST");
    // A leading '+' is dropped without effect, while a trailing one sets stepPlus: "012500+" is
    // step 12500 with the flag on. If six digits do not remain, the default step stays.
    if (!step.empty() && step[0] == '+') step.erase(0, 1);
    if (!step.empty() && step.back() == '+') {
        step.pop_back();
        extra.stepPlus = true;
    }
    extra.autoMode = Field(fields, "AU") == "1";
    // MX does not set protection here, so the old flag is copied before the entry is replaced
    // below.
    extra.protect = extras_[number].protect;
    if (step.size() == 6 && AllDigits(step, 0, 6)) extra.step = Number(step, 0, 6);
    // Searched for directly, since Field() would stop at the first blank in the text. All of it is
    // kept, and MemoryRead() limits it to 12 characters.
    const std::size_t tm = fields.find(" TM");
    if (tm != std::string::npos) extra.text = fields.substr(tm + 3);
    memories_[number] = channel;
    extras_[number] = extra;
    return {};
}

std::string Ar8200Emulator::Answer(const std::string& command) {
    const std::string end = ReplyEnd();
    // Without this a bare CR would reach the end and be answered "?".
    if (command.empty()) return end;
    if (command == "EX" || command == "QP") return {};
    // Must come before the plain RX below, which would otherwise answer with the VFO even in
    // memory mode.
    if (std::string reply; AnswerTransfer(command, &reply)) return reply;
    if (command == "RX") return Status(vfo_, step_) + end;
    if (command == "VF") return "VF" + end;
    if (command == "LM") {
        const std::uint8_t reading = LevelAt(vfo_.frequency);
        char text[8];
        // Reading 0 gives "LM%000", and 87 gives "LM 087".
        std::snprintf(text, sizeof text, "LM%c%03u", reading == 0 ? '%' : ' ', unsigned(reading));
        return text + end;
    }
    if (command == "AF" || command == "NL" || command == "SI" || command == "LS") {
        const auto found = settings_.find(command);
        const std::string fallback = command == "LS" ? "000" : "0";
        return command + (found == settings_.end() ? fallback : found->second) + end;
    }
    // MA reads like MR but neither selects the memory nor turns memory mode on; an empty one
    // answers "---".
    if (command.compare(0, 2, "MA") == 0) return MemoryRead(command.substr(2)) + end;
    if (command.compare(0, 2, "MX") == 0) return MemoryWrite(command.substr(2)) + end;
    if (command == "LC0" || command == "DA000" || command == "DB000" || command == "DP00" || command == "MC0")
        return end;
    if (ApplySetting(command)) {
        // A setting that was accepted returns the radio to its VFO, so the next RX reports that
        // and not the memory.
        memoryMode_ = false;
        return end;
    }
    return "?" + end;
}
