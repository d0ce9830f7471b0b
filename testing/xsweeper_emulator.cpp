#include "testing/xsweeper_emulator.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

std::string Megahertz(std::uint32_t hertz) {
    char text[24];
    std::snprintf(text, sizeof text, "%04u.%06u", unsigned(hertz / 1000000), unsigned(hertz % 1000000));
    return text;
}

} // namespace

XsweeperEmulator::XsweeperEmulator() {
    vfo_.frequency = 145000000;
    Start();
}

XsweeperEmulator::~XsweeperEmulator() {
    Stop();
}

std::string XsweeperEmulator::Answer(const std::string& command) {
    if (command.size() < 2) return {};
    const std::string tag = command.substr(0, 2);
    const std::string argument = command.substr(2);
    const std::uint8_t level = LevelAt(vfo_.frequency);
    if (command == "ID?") return "IDXSW010203\r";
    if (command == "VF?" || command == "AF?") return tag + Megahertz(vfo_.frequency) + "\r";
    if (command == "SQ?") return std::string("SQ") + (level != 0 ? "1" : "0") + "\r";
    if (command == "SG?") return "SG" + std::to_string(level / 4) + "\r";
    if (tag == "VF") {
        Channel tuned = vfo_;
        tuned.frequency = std::uint32_t(std::llround(std::strtod(argument.c_str(), nullptr) * 1e6));
        Tune(tuned);
        return "OK\r";
    }
    if (command.rfind("JTMW", 0) == 0) {
        memories_[std::atoi(command.c_str() + 4)] = vfo_;
        return "OK\r";
    }
    if (command.size() == 8 && command.back() == '?' && AllDigits(command, 2, 5)) {
        const int number = std::atoi(argument.c_str());
        auto it = memories_.find(number);
        const bool stored = it != memories_.end();
        if (tag == "LF") return "LF" + Megahertz(stored ? it->second.frequency : 0) + "\r";
        if (tag == "LS") return "LS" + std::to_string(stored ? LevelAt(it->second.frequency) / 4 : 0) + "\r";
        if (tag == "LT") return "LT14/12/26 - 17:11:05\r";
        if (tag == "LC") return "LC51 30.25N000 07.50W\r";
    }
    if (command.back() == '?') {
        auto it = settings_.find(tag);
        return tag + (it != settings_.end() ? it->second : std::string("1")) + "\r";
    }
    settings_[tag] = argument;
    return "OK\r";
}
