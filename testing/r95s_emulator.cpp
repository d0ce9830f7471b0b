// The 95S receiver's emulator.
#include "testing/r95s_emulator.h"

#include "engine/scan_records.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kPointsPerReply = 8;

std::uint32_t HzOfMhz(const std::string& text) {
    return std::uint32_t(std::strtod(text.c_str(), nullptr) * 1e6 + 0.5);
}

std::string Mhz(std::uint32_t hz) {
    char text[24];
    std::snprintf(text, sizeof text, "%u.%06u", hz / 1000000u, hz % 1000000u);
    return text;
}

// The modulation of each first "DET" digit.
std::uint8_t ModeOfDigit(char digit) {
    switch (digit) {
    case '1':
        return MOD_AM;
    case '3':
        return MOD_CW;
    case '5':
        return MOD_USB;
    case '6':
        return MOD_LSB;
    case '7':
        return MOD_SSB;
    default:
        return MOD_FM;
    }
}

} // namespace

R95sEmulator::R95sEmulator() {
    vfo_ = {162550000, MOD_FM, false};
    settings_ = {{"BWS", "43"}, {"DET", "2,2"}, {"AGC", "3"}, {"AFB", "0"},
                 {"AFC", "0"},  {"BFO", "0"},   {"HHF", "0"}};
    Start();
}

R95sEmulator::~R95sEmulator() {
    Stop();
}

std::function<bool(const std::string&, std::string*)> R95sEmulator::CommandHandler() {
    return [this](const std::string& unit, std::string* reply) {
        auto hold = LockState();
        const std::string answer = Execute(unit);
        if (answer.compare(0, 3, "INv") == 0) return false;
        if (!answer.empty()) *reply = answer + "\r";
        return true;
    };
}

std::string R95sEmulator::Setting(const std::string& name) {
    auto hold = LockState();
    const auto found = settings_.find(name);
    return found != settings_.end() ? found->second : std::string();
}

int R95sEmulator::SweepReplies() {
    auto hold = LockState();
    return sweep_replies_;
}

std::string R95sEmulator::Answer(const std::string& command) {
    const std::string answer = Execute(command);
    return answer.empty() ? answer : answer + "\r";
}

std::string R95sEmulator::SweepData() {
    std::string reply = "SSD1,R,0";
    if (sweep_status_ != 2 || sweep_step_ == 0 || sweep_stop_ <= sweep_start_) return reply;
    for (int i = 0; i < kPointsPerReply; ++i) {
        if (sweep_next_ < sweep_start_ || sweep_next_ >= sweep_stop_) sweep_next_ = sweep_start_;
        const int level = LevelAt(sweep_next_);
        char point[48];
        std::snprintf(point, sizeof point, ",%d:%s:%d", (level - 142) * 10, Mhz(sweep_next_).c_str(),
                      level != 0 ? 1 : 0);
        reply += point;
        sweep_next_ += sweep_step_;
        if (sweep_next_ >= sweep_stop_) break; // one reply ends with the sweep's last point
    }
    ++sweep_replies_;
    return reply;
}

std::string R95sEmulator::Execute(const std::string& command) {
    if (command.size() < 3) return "INv" + command;
    const std::string name = command.substr(0, 3);
    const bool query = command.size() > 3 && command.back() == '?';
    const std::string argument = command.substr(3, query ? command.size() - 4 : std::string::npos);
    if (query) {
        if (name == "IDN") return "IDN 95S,1.0";
        if (name == "CIC") return "CIC0";
        if (name == "FRT") return "FRT0";
        if (name == "FRQ") return "FRQ" + Mhz(vfo_.frequency);
        if (name == "FRA") return "FRA" + Mhz(sweep_start_);
        if (name == "FRB") return "FRB" + Mhz(sweep_stop_);
        if (name == "INC") return "INC" + Mhz(sweep_step_);
        if (name == "SWS") return "SWS" + std::to_string(sweep_status_);
        if (name == "SSD") return SweepData();
        if (name == "SGV") {
            const int level = LevelAt(vfo_.frequency);
            return "SGV" + std::string(level != 0 ? "1," : "0,") + std::to_string((level + 114) * 10) + ",0";
        }
        if (name == "DDE" || name == "ESR") return name + "0";
        if (name == "AGP") return "AGP1,0,1,0";
        if (name == "VOL")
            return "VOL" + argument + "," +
                   (settings_.count("VOL" + argument) ? settings_["VOL" + argument] : "-43");
        if (settings_.count(name)) return name + settings_[name];
        return "INv" + command;
    }
    if (name == "FRQ") {
        Channel tuned = vfo_;
        tuned.frequency = HzOfMhz(argument);
        Tune(tuned);
    } else if (name == "DET") {
        vfo_.mode = ModeOfDigit(argument.empty() ? '2' : argument[0]);
    } else if (name == "RFP") {
        vfo_.attenuator = std::atoi(argument.c_str()) > 1;
    } else if (name == "FRA") {
        sweep_start_ = HzOfMhz(argument);
    } else if (name == "FRB") {
        sweep_stop_ = HzOfMhz(argument);
    } else if (name == "INC") {
        sweep_step_ = HzOfMhz(argument);
    } else if (name == "RES" || name == "ENA") {
        sweep_status_ = 2;
        sweep_next_ = sweep_start_;
    } else if (name == "SUS") {
        sweep_status_ = 1;
    } else if (name == "STO") {
        memories_[std::atoi(argument.c_str())] = vfo_;
    } else if (name == "RCE") {
        const int number = std::atoi(argument.c_str());
        if (memories_.count(number)) Tune(memories_[number]);
    } else if (name == "VOL") {
        const std::size_t comma = argument.find(',');
        if (comma == std::string::npos) return "INv" + command;
        settings_["VOL" + argument.substr(0, comma)] = argument.substr(comma + 1);
        return {};
    } else if (name != "CLS" && name != "CIC" && name != "RTS" && name != "CTS" && name != "TOS" &&
               name != "MUT" && name != "AFB" && name != "AFC" && name != "COR" && name != "ATN" &&
               name != "AGC" && name != "AGP" && name != "BWS" && name != "BFO" && name != "SQL" &&
               name != "RAC" && name != "SAC" && name != "SDW" && name != "SWD" && name != "PDW" &&
               name != "LDW" && name != "CMP" && name != "SSO" && name != "OPR" && name != "SWO" &&
               name != "HHF" && name != "REF" && name != "ATD" && name != "LDG") {
        return "INv" + command;
    }
    settings_[name] = argument;
    return {};
}
