#include "testing/cubic_emulator.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

struct ModeLetter {
    char letter;
    std::uint8_t mode;
};
// The engine's modulation codes: FM 0, AM 1, USB 3, LSB 4, CW 5, RTTY 6, FAX 7, SSB 10.
constexpr ModeLetter kCubicModes[] = {{'F', 0}, {'A', 1}, {'U', 3}, {'L', 4}, {'C', 5}, {'V', 6},
                                      {'N', 6}, {'M', 6}, {'W', 6}, {'P', 7}, {'I', 10}};

char LetterOf(std::uint8_t mode) {
    for (const ModeLetter& m : kCubicModes)
        if (m.mode == mode) return m.letter;
    return 'F';
}

bool Digits(const std::string& text, std::size_t from, std::size_t count) {
    if (text.size() != from + count) return false;
    for (std::size_t i = from; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

} // namespace

CubicEmulator::CubicEmulator(int type, int address) : type_(type), address_(address) {
    vfo_.frequency = 10000000;
    Start();
}

CubicEmulator::~CubicEmulator() {
    Stop();
}

void CubicEmulator::SetBlockSamples(std::uint16_t samples) {
    auto lock = LockState();
    block_samples_ = samples;
}

void CubicEmulator::SetSweepRefused(bool refused) {
    auto lock = LockState();
    sweep_refused_ = refused;
}

void CubicEmulator::SetSweepPeriodMs(std::uint64_t period_ms) {
    auto lock = LockState();
    sweep_period_ms_ = period_ms;
}

std::uint32_t CubicEmulator::BlocksSent() {
    auto lock = LockState();
    return blocks_sent_;
}

std::string CubicEmulator::LastTuningLine() {
    auto lock = LockState();
    return last_tuning_line_;
}

std::string CubicEmulator::Address() const {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03d", address_ % 1000);
    return digits;
}

std::string CubicEmulator::BlockLine(const std::string& address, std::uint16_t samples, std::int8_t dbm) {
    std::string line = "\x02" + address + "TB";
    line += char(0);
    line += char(1);
    line += char(samples >> 8);
    line += char(samples & 0xFF);
    line += std::string(samples, char(dbm));
    return line + "\r";
}

std::string CubicEmulator::Block() {
    ++blocks_sent_;
    return BlockLine(Address(), block_samples_, std::int8_t(-100 + int(blocks_sent_ % 2) * 20));
}

bool CubicEmulator::TakeCommand(std::string& input, std::string* command) {
    for (;;) {
        const std::size_t start = input.find('\x02');
        if (start == std::string::npos) {
            input.clear();
            return false;
        }
        input.erase(0, start);
        const std::size_t end = input.find('\r');
        if (end == std::string::npos) return false;
        const std::string line = input.substr(0, end);
        input.erase(0, end + 1);
        if (line.size() < 4 || line.compare(1, 3, Address()) != 0) continue; // another receiver's
        *command = line.substr(4);
        return true;
    }
}

std::string CubicEmulator::Item(const std::string& item, std::string* replies) {
    auto reply = [&](const std::string& text) {
        if (!replies->empty()) *replies += ' ';
        *replies += text;
    };
    const std::uint8_t level = LevelAt(vfo_.frequency);
    const int floor = type_ == 55 ? 128 : Is54() ? 134 : 116;
    char text[64];
    if (item == "R?") {
        if (Is54())
            std::snprintf(text, sizeof text, "F%09u M%c W%04u P%09u N%02d", vfo_.frequency / 10,
                          LetterOf(vfo_.mode), bandwidth_hz_ / 100, step_hz_ / 10, squelch_ % 100);
        else
            std::snprintf(text, sizeof text, "F%08u M%c W%04u P%08u L%03d", vfo_.frequency,
                          LetterOf(vfo_.mode), bandwidth_hz_ / 10, step_hz_, squelch_);
        reply(text);
    } else if (item == "SS?") {
        const int dbm = level != 0 ? int(level) - floor : -130;
        std::snprintf(text, sizeof text, "SS%c%03d CD%d", dbm < 0 ? '-' : '+', std::abs(dbm),
                      level != 0 ? 1 : 0);
        reply(text);
    } else if (item == "CD?") {
        reply(level != 0 ? "CD1" : "CD0");
    } else if (item == "X?") {
        reply("X11");
    } else if (item == "SA?") {
        reply("SA+000");
    } else if (item == "SF?") {
        reply("SF+00000");
    } else if (item == ":?") {
        reply(sweep_refused_ && sweeping_ ? "TE:01P0" : "OK:");
    } else if (item == "CN?") {
        reply("CN248");
    } else if (item == "TB?") {
        return Block();
    } else if (item == "K") {
        sweeping_ = false;
    } else if (item == "SW249") {
        sweeping_ = true;
        last_block_ms_ = NowMs();
    } else if (item.rfind("ST", 0) == 0 && Digits(item, 2, 3)) {
        memories_[std::atoi(item.c_str() + 2)] = vfo_;
    } else if (item.rfind("RC", 0) == 0 && Digits(item, 2, 3)) {
        const auto found = memories_.find(std::atoi(item.c_str() + 2));
        Tune(found != memories_.end() ? found->second : Channel{});
    } else if (item[0] == 'F' && Digits(item, 1, Is54() ? 9 : 8)) {
        Channel tuned = vfo_;
        tuned.frequency = std::uint32_t(std::strtoul(item.c_str() + 1, nullptr, 10)) * (Is54() ? 10 : 1);
        Tune(tuned);
    } else if (item[0] == 'M' && item.size() == 2) {
        for (const ModeLetter& m : kCubicModes)
            if (m.letter == item[1]) vfo_.mode = m.mode;
    } else if (item[0] == 'W' && Digits(item, 1, 4)) {
        bandwidth_hz_ = std::uint32_t(std::atoi(item.c_str() + 1)) * (Is54() ? 100 : 10);
    } else if (item[0] == 'P' && Digits(item, 1, Is54() ? 9 : 8)) {
        step_hz_ = std::uint32_t(std::strtoul(item.c_str() + 1, nullptr, 10)) * (Is54() ? 10 : 1);
    } else if ((item[0] == 'L' && Digits(item, 1, 3)) || (item[0] == 'N' && Digits(item, 1, 2))) {
        squelch_ = std::atoi(item.c_str() + 1);
    }
    return {};
}

std::string CubicEmulator::Answer(const std::string& command) {
    std::string replies;
    std::string blocks;
    std::istringstream items(command);
    std::string item;
    const std::uint32_t before = vfo_.frequency;
    while (items >> item)
        blocks += Item(item, &replies);
    if (vfo_.frequency != before || command.find(":?") != std::string::npos) last_tuning_line_ = command;
    if (replies.empty()) return blocks;
    return blocks + "\x02" + Address() + replies + "\r";
}

std::string CubicEmulator::Unsolicited(std::uint64_t) {
    if (!sweeping_ || sweep_refused_) return {};
    const std::uint64_t now = NowMs();
    if (now - last_block_ms_ < sweep_period_ms_) return {};
    last_block_ms_ = now;
    return Block();
}
