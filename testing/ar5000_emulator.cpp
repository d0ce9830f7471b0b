// The AR5000 emulator.
#include "testing/ar5000_emulator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The engine's modulation code of each MD digit.
constexpr std::uint8_t kModeOfDigit[] = {0 /* FM */, 1 /* AM */, 4 /* LSB */, 3 /* USB */, 5 /* CW */};

// The `length` characters after `name` (" RF", " MD") in a memory write line; empty when absent.
std::string FieldText(const std::string& text, const char* name, std::size_t length) {
    const std::size_t at = text.find(name);
    // A field cut short by the end of the line counts as absent. The characters themselves are not
    // checked here.
    if (at == std::string::npos || text.size() < at + std::strlen(name) + length) return {};
    return text.substr(at + std::strlen(name), length);
}

} // namespace

Ar5000Emulator::Ar5000Emulator() {
    Start();
}

// The thread must end before this class's overrides and members go away.
Ar5000Emulator::~Ar5000Emulator() {
    Stop();
}

std::string Ar5000Emulator::ReplyEnd() const {
    return "\r\n";
}

// The digit is the index in kModeOfDigit, so LSB (code 4) gives "2". A mode without an entry is
// reported as FM.
std::string Ar5000Emulator::ModeText(std::uint8_t mode) const {
    for (int d = 0; d < 5; ++d)
        if (kModeOfDigit[d] == mode) return std::string(1, char('0' + d));
    return "0";
}

std::optional<std::uint8_t> Ar5000Emulator::ModeOf(const std::string& text) const {
    // The upper bound '4' guards the table index and must follow the size of kModeOfDigit.
    if (text.size() != 1 || text[0] < '0' || text[0] > '4') return std::nullopt;
    return kModeOfDigit[text[0] - '0'];
}

// Level 0x80 gives "LM 80"; level 0 gives "LM%00", where the percent sign marks the closed
// squelch.
std::string Ar5000Emulator::LevelLine(std::uint8_t level) const {
    char text[16];
    std::snprintf(text, sizeof text, "LM%c%02X", level != 0 ? ' ' : '%', unsigned(level));
    return text;
}

// Matches whole commands, so "AT" is a query while "AT1" falls through to the setting branch of
// Answer. The replies are constants and do not follow vfo_.
std::optional<std::string> Ar5000Emulator::SettingReply(const std::string& command) const {
    static const char* const kQueries[][2] = {{"BW", "BW3"}, {"AC", "AC0"},  {"AT", "AT00"}, {"AN", "AN1"},
                                              {"EN", "EN0"}, {"CW", "CW0"},  {"LP", "LP0"},  {"HP", "HP0"},
                                              {"BN", "BN0"}, {"CN", "CN00"}, {"VL", "VL064"}};
    for (const auto& query : kQueries)
        if (command == query[0]) return std::string(query[1]);
    return std::nullopt;
}

// Reads the memory map afresh at each call. Channels hold no step, so the line shows the radio's
// current step_, and the number is cut to three digits: 1012 appears as MX012.
std::string Ar5000Emulator::MemoryLine(int number) const {
    char text[96];
    const auto found = memories_.find(number);
    if (found == memories_.end()) {
        std::snprintf(text, sizeof text, "MX%03d ---", number % 1000);
        return text;
    }
    const Channel& memory = found->second;
    std::snprintf(text, sizeof text, "MX%03d RF%010u ST%06u AU0 MD%s AT0%c TMMEMORY  ", number % 1000,
                  memory.frequency, step_, ModeText(memory.mode).c_str(), memory.attenuator ? '1' : '0');
    return text;
}

// A recalled memory takes precedence over the VFO until VE or an RF command sets recalled_ back to
// -1.
std::string Ar5000Emulator::Status() const {
    if (recalled_ >= 0) return MemoryLine(recalled_);
    char text[96];
    std::snprintf(text, sizeof text, "%s%010u ST%06u AU0 MD%s AT0%c", VfoName(), vfo_.frequency, step_,
                  ModeText(vfo_.mode).c_str(), vfo_.attenuator ? '1' : '0');
    return text;
}

// Tries the fixed texts first, then the commands that carry digits. Whatever matches nothing still
// gets an empty line, because the driver expects one line for each command.
std::string Ar5000Emulator::Answer(const std::string& command) {
    const std::string end = ReplyEnd();
    if (command == "RX") return Status() + end;
    if (command == LevelQuery()) return LevelLine(LevelAt(vfo_.frequency)) + end;
    if (command == "VE") {
        recalled_ = -1;
        return "VE" + end;
    }
    if (const std::optional<std::string> reply = SettingReply(command)) return *reply + end;
    // Asked through a virtual method, so the same MR and MX parsing serves models with longer
    // memory numbers. With three digits a recall is exactly five characters, as in "MR012".
    const std::size_t memory_digits = MemoryDigits();
    if (command.size() == 2 + memory_digits && command.compare(0, 2, "MR") == 0 &&
        AllDigits(command, 2, memory_digits)) {
        // Set even when the memory is empty, so a following RX reports that memory as "---" too.
        recalled_ = std::atoi(command.c_str() + 2);
        const auto found = memories_.find(recalled_);
        if (found != memories_.end()) Tune(found->second);
        return MemoryLine(recalled_) + end;
    }
    if (command == "MQ") {
        // recalled_ keeps its number after the erase, so the next RX shows the cleared memory as
        // "---". With -1 there is nothing to clear.
        if (recalled_ >= 0) memories_.erase(recalled_);
        return end;
    }
    if (command.size() > 2 + memory_digits && command.compare(0, 2, "MX") == 0 &&
        AllDigits(command, 2, memory_digits)) {
        // The frequency is ten digits of hertz: " RF0162550000" is 162.55 MHz. A line whose
        // frequency is refused stores nothing, yet is answered like any other.
        const std::string frequency = FieldText(command, " RF", 10);
        if (AllDigits(frequency, 0, 10)) {
            Channel memory;
            memory.frequency = std::uint32_t(std::strtoul(frequency.c_str(), nullptr, 10));
            // A missing or unknown mode is stored as 0, FM.
            memory.mode = ModeOf(FieldText(command, " MD", ModeDigits())).value_or(0);
            memory.attenuator = FieldText(command, " AT", 1) == "1";
            memories_[std::atoi(command.c_str() + 2)] = memory;
        }
        return end;
    }
    // Each setting command changes one field of this copy and hands the whole to Tune, so the
    // other fields keep their values.
    Channel tuned = vfo_;
    if (command.size() == 12 && command.compare(0, 2, "RF") == 0 && AllDigits(command, 2, 10)) {
        tuned.frequency = std::uint32_t(std::strtoul(command.c_str() + 2, nullptr, 10));
        // Tuning by frequency leaves the recalled memory, so RX reports the VFO again.
        recalled_ = -1;
        Tune(tuned);
    } else if (command.size() == 2 + ModeDigits() && command.compare(0, 2, "MD") == 0 &&
               ModeOf(command.substr(2))) {
        // The branch condition has already checked that ModeOf yields a value, which makes the
        // dereference valid.
        tuned.mode = *ModeOf(command.substr(2));
        Tune(tuned);
    } else if (command.size() == 3 && command.compare(0, 2, "AT") == 0) {
        // Any character but '0' switches the attenuator on.
        tuned.attenuator = command[2] != '0';
        Tune(tuned);
    } else if (command.size() == 8 && command.compare(0, 2, "ST") == 0 && AllDigits(command, 2, 6)) {
        step_ = unsigned(std::atoi(command.c_str() + 2));
    }
    return end; // a setting, a bare CR, or a command this emulator does not model
}
