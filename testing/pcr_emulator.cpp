// The PCR receivers' emulator.
#include "testing/pcr_emulator.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The engine's modulation code of each mode character ('8' is the PCR-2500's P25).
std::uint8_t ModeOfCharacter(char c) {
    // The index in this table is the code and the first match wins: '2' stands at 1, 8, 9 and
    // later, and gives 1. '8' is not in the table, so it is answered before the search.
    static const char kModes[] = "5261031122152223";
    if (c == '8') return 11;
    for (std::uint8_t code = 0; code < 16; ++code)
        if (kModes[code] == c) return code;
    // An unknown character gives 0, the same code as '5'.
    return 0;
}

// Letters from 'A' to 'F' are left out because they occur as hexadecimal digits inside a command,
// where they must not start the next one.
bool CommandLetter(char c) {
    return c >= 'G' && c <= 'Z';
}

// The length of a command without a '?' or a line end, by its start.
std::size_t CommandLength(const std::string& input) {
    struct Rule {
        const char* start;
        std::size_t length;
    };
    // The first match wins, so the three-character "J" starts must stand before plain "J", or
    // "J53" would be cut at 5.
    static const Rule kRules[] = {{"K0", 18}, {"K1", 18}, {"K2", 10}, {"K3", 10}, {"ME", 21},
                                  {"LD", 7},  {"J53", 7}, {"J54", 7}, {"J74", 7}, {"J", 5}};
    // A start that has only partly arrived gets a shorter length from here. That does no harm: no
    // length is under 4, and by the fourth byte every start can be told.
    for (const Rule& rule : kRules)
        if (input.compare(0, std::string(rule.start).size(), rule.start) == 0) return rule.length;
    return 4;
}

std::string PcrHex(unsigned value) {
    char text[4];
    // Only the low byte is printed, so the two digits and the closing null fit in `text`.
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

std::string Line(const std::string& text) {
    return text + "\r\n";
}

const std::string kAccepted = Line("G000");

// Takes one command off the front of `input` into *command; false while none is complete.
bool FrameCommand(std::string& input, std::string* command) {
    // Bytes that can start no command are dropped, among them the LF left over when a CR ended the
    // command before.
    std::size_t start = 0;
    while (start < input.size() && !CommandLetter(input[start]))
        ++start;
    input.erase(0, start);
    if (input.empty()) return false;
    const std::size_t length = CommandLength(input);
    // The tests run in order of precedence: a '?' belongs to its command, a line end is removed
    // but not returned, and a command letter ends the command before it. A letter directly after
    // the first counts as part of the name. "I1?I0?" thus gives "I1?" and leaves "I0?".
    for (std::size_t i = 1; i < input.size(); ++i) {
        const char c = input[i];
        std::size_t end = std::string::npos;
        std::size_t skip = 0;
        if (c == '?')
            end = i + 1;
        else if (c == '\r' || c == '\n')
            end = i, skip = 1;
        else if (CommandLetter(c) && i >= 2)
            end = i;
        else if (i + 1 == length)
            end = i + 1;
        if (end != std::string::npos) {
            *command = input.substr(0, end);
            input.erase(0, end + skip);
            return true;
        }
    }
    // The unfinished command stays in `input` and is scanned again from its start on the next
    // call.
    return false;
}

} // namespace

// Start comes last, so that the VFOs, the port's descriptor and the rate are set before the
// overridden calls need them.
PcrEmulator::PcrEmulator(unsigned baud) : baud_(baud) {
    vfo_.frequency = 145000000;
    sub_vfo_.frequency = 145000000;
    // A descriptor of our own on the port, to read the line speed its user set.
    slave_fd_ = ::open(PortPath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    SetWireBaud(baud);
    Start();
}

PcrEmulator::~PcrEmulator() {
    // The emulator must stop before the descriptor is closed and the members go, as the overridden
    // calls use both.
    Stop();
    if (slave_fd_ >= 0) ::close(slave_fd_);
}

// This and the other public calls take the state lock and return copies; the overridden calls
// further down use the same members without locking them themselves.
unsigned PcrEmulator::Baud() {
    auto hold = LockState();
    return baud_;
}

std::map<unsigned, std::size_t> PcrEmulator::IgnoredBytes() {
    auto hold = LockState();
    return ignored_;
}

bool PcrEmulator::PowerOn() {
    auto hold = LockState();
    return power_;
}

// The power goes off at once, but the "H100" still has to leave at the old rate. `restarts_`
// therefore leaves the change to 9600 baud to Unsolicited, after it has handed the line over.
void PcrEmulator::SwitchOff() {
    auto hold = LockState();
    power_ = false;
    pending_ += Line("H100");
    restarts_ = true;
}

void PcrEmulator::SendLine(const std::string& line) {
    auto hold = LockState();
    pending_ += Line(line);
}

void PcrEmulator::SetGdValue(std::uint8_t value) {
    auto hold = LockState();
    gd_value_ = value;
}

RadioEmulator::Channel PcrEmulator::SubVfo() {
    auto hold = LockState();
    return sub_vfo_;
}

std::vector<std::uint32_t> PcrEmulator::SubTunes() {
    auto hold = LockState();
    return sub_tunes_;
}

void PcrEmulator::SetSubSignal(std::uint32_t frequency, std::uint8_t level) {
    auto hold = LockState();
    sub_signals_[frequency] = level;
}

// Without a readable port the radio's own rate is returned, so nothing is taken for noise. A speed
// outside the list gives 0, which is none of the rates that "G103" to "G105" set.
unsigned PcrEmulator::PortBaud() const {
    termios settings{};
    if (slave_fd_ < 0 || ::tcgetattr(slave_fd_, &settings) != 0) return baud_;
    switch (cfgetospeed(&settings)) {
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    default:
        return 0;
    }
}

// Drops the bytes sent at another rate, then looks for a command within the run of bytes at the
// radio's rate. With the radio at 9600, "H1" sent at 9600 and "H101" at 38400 give no command:
// "H1" is cut short, and the four bytes after it are counted under 38400.
bool PcrEmulator::TakeCommand(std::string& input, std::string* command) {
    // Each byte went on the wire at the rate set when it was written, however late this thread
    // reads it; at another rate than the radio's the radio hears noise.
    const unsigned port_baud = PortBaud();
    auto sent_at = [&](std::size_t at) {
        const unsigned baud = InputBaud(input, at);
        return baud != 0 ? baud : port_baud;
    };
    for (;;) {
        std::size_t noise = 0;
        while (noise < input.size() && sent_at(noise) != baud_)
            ++ignored_[sent_at(noise++)];
        input.erase(0, noise);
        // A command is made of the bytes before the next change of rate.
        std::size_t same = 0;
        while (same < input.size() && sent_at(same) == baud_)
            ++same;
        // An empty input ends here too, as FrameCommand then returns false.
        if (same == input.size()) return FrameCommand(input, command);
        std::string head = input.substr(0, same);
        const std::string later = input.substr(same);
        if (FrameCommand(head, command)) {
            input = head + later;
            return true;
        }
        // At least one byte is dropped in each such round, so the loop ends.
        input = later; // a command cut short by the change of rate is lost
    }
}

std::string PcrEmulator::TuneCommand(const std::string& command, bool sub, bool short_form) {
    Channel& vfo = sub ? sub_vfo_ : vfo_;
    // The work is done on a copy, so a refused command leaves the VFO as it was, and the short
    // form keeps the mode.
    Channel tuned = vfo;
    if (short_form) {
        // The eight digits are hexadecimal: "K208AC2760" tunes to 145500000.
        if (command.size() != 10) return Line("G001");
        tuned.frequency = std::uint32_t(std::strtoul(command.substr(2, 8).c_str(), nullptr, 16));
    } else {
        // The frequency is decimal, at positions 2 to 11, and the mode stands at 13: "K0",
        // "0145500000", "0", "5" give 145500000 and mode 0.
        if (command.size() != 18 || !AllDigits(command, 2, 10)) return Line("G001");
        tuned.frequency = std::uint32_t(std::strtoul(command.substr(2, 10).c_str(), nullptr, 10));
        tuned.mode = ModeOfCharacter(command[13]);
    }
    if (sub) {
        sub_vfo_ = tuned;
        sub_tunes_.push_back(tuned.frequency);
    } else {
        Tune(tuned);
    }
    return kAccepted;
}

std::string PcrEmulator::LockupReport(bool sub) {
    // Any level but 0 opens the squelch. A sub frequency without a signal reads as 0, since the
    // map adds it with that value.
    const bool open = sub ? sub_signals_[sub_vfo_.frequency] != 0 : LevelAt(vfo_.frequency) != 0;
    return Line(std::string(sub ? "HD" : "H9") + (open ? "10" : "01"));
}

std::string PcrEmulator::Scope(const std::string& command) {
    // The 14 characters from position 7 on decide between on and off. Position 7 exists because
    // Answer passes on only commands of 21 characters.
    if (command.compare(7, std::string::npos, "00000000000000") == 0) return kAccepted;
    std::string lines;
    // The samples are a ramp in which each value is its own position: the second line is "NE1",
    // "10", then "10" to "1F".
    for (unsigned first = 0; first < 256; first += 16) {
        std::string line = "NE1" + PcrHex(first);
        for (unsigned i = 0; i < 16; ++i)
            line += PcrHex(first + i);
        lines += Line(line);
    }
    return lines;
}

std::string PcrEmulator::Query(const std::string& command) {
    const bool sub = command[1] >= '4' && command[1] <= '7';
    const std::uint8_t level = sub ? sub_signals_[sub_vfo_.frequency] : LevelAt(vfo_.frequency);
    // The sub receiver's digits 4 to 7 are moved onto 0 to 3 to share the cases, while the reply
    // keeps the digit asked for: at a sub level of 90, "I5?" gives "I55A".
    const char which = char(command[1] - (sub ? 4 : 0));
    const std::string name = command.substr(0, 2);
    switch (which) {
    case '0':
        return Line(name + (level != 0 ? "01" : "00"));
    case '1':
        return Line(name + PcrHex(level));
    case '2':
        return Line(name + "00");
    default:
        return Line("G001");
    }
}

std::string PcrEmulator::Answer(const std::string& command) {
    if (command == "H101") {
        power_ = true;
        return kAccepted;
    }
    // The power-on and this query must stand before the power check, because they are answered
    // with the radio off as well. An empty reply further down means silence.
    if (command == "H1?") return Line(power_ ? "H101" : "H100");
    // Switched off, the radio hears only the power-on.
    if (!power_) return {};
    if (command == "H100" || command == "H000") {
        // "H000" is accepted but leaves the power on.
        if (command == "H100") power_ = false;
        return kAccepted;
    }
    if (command == "GD?") return Line("GD" + PcrHex(gd_value_));
    if (command == "GE?") return Line("GE02");
    if (command == "G2?") return Line("G200");
    if (command == "G103" || command == "G104" || command == "G105") {
        // The radio answers at its old rate, then listens at the new one.
        baud_ = command == "G103" ? 9600 : command == "G104" ? 19200 : 38400;
        SetWireBaudLocked(baud_);
        return kAccepted;
    }
    if (command.compare(0, 2, "K0") == 0) return TuneCommand(command, false, false);
    if (command.compare(0, 2, "K1") == 0) return TuneCommand(command, true, false);
    if (command.compare(0, 2, "K2") == 0) return TuneCommand(command, false, true);
    if (command.compare(0, 2, "K3") == 0) return TuneCommand(command, true, true);
    if (command.size() == 4 && (command.compare(0, 2, "H8") == 0 || command.compare(0, 2, "HC") == 0)) {
        // "H800", "H880" and their sub forms end a report; others ask for one, which comes
        // once the radio has locked: after the lockup time the command asks for.
        const int sub = command[1] == 'C' ? 1 : 0;
        if (command[3] == '0' && (command[2] == '0' || command[2] == '8')) {
            lockup_due_[sub] = 0;
            return kAccepted;
        }
        const unsigned long code = std::strtoul(command.substr(2).c_str(), nullptr, 16);
        // The code counts steps of 2 ms above 0x80: "H88C" waits (0x8C - 0x80) * 2 = 24 ms. A code
        // of 0x80 or less is answered at once.
        const std::uint64_t wait_ms = code > 0x80 ? (code - 0x80) * 2 : 0;
        if (wait_ms == 0) return LockupReport(sub != 0);
        // Unsolicited sends the report when this time comes. A second request before then replaces
        // the first, as each receiver has one slot.
        lockup_due_[sub] = NowMs() + wait_ms;
        return {};
    }
    if (command.size() == 3 && command[0] == 'I' && command[2] == '?') return Query(command);
    if (command.compare(0, 2, "ME") == 0 && command.size() == 21) return Scope(command);
    // This must come after the "G" commands with replies of their own, or it would swallow them.
    if (command[0] == 'G' || command[0] == 'J' || command[0] == 'L') return kAccepted;
    return Line("G001");
}

int PcrEmulator::UnsolicitedDueMs() {
    const std::uint64_t now = NowMs();
    // The wait is at most 5 ms, so queued lines and a changed port rate are noticed soon: a report
    // due in 24 ms gives 5, one due in 3 ms gives 3, an overdue one 0.
    int due = 5;
    for (std::uint64_t at : lockup_due_)
        if (at != 0) due = std::min(due, at <= now ? 0 : int(at - now));
    return due;
}

std::string PcrEmulator::Unsolicited(std::uint64_t) {
    std::string out;
    const std::uint64_t now = NowMs();
    for (int sub = 0; sub < 2; ++sub) {
        if (lockup_due_[sub] == 0 || lockup_due_[sub] > now) continue;
        // The slot is cleared before the power is checked, so a report that falls due while the
        // radio is off is lost rather than sent later.
        lockup_due_[sub] = 0;
        if (power_) out += LockupReport(sub != 0);
    }
    // Queued lines wait until the port is at the radio's rate; lockup reports already in `out` go
    // regardless.
    if (pending_.empty() || PortBaud() != baud_) return out;
    out += pending_;
    pending_.clear();
    if (restarts_) {
        // Once it has said so, the radio is back at its rate after power-up.
        restarts_ = false;
        baud_ = 9600;
        SetWireBaudLocked(baud_);
    }
    return out;
}
