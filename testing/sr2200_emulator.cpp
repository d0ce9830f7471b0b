// The SR-2200 command-set emulator.
#include "testing/sr2200_emulator.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The engine's modulation codes the two models know.
enum : std::uint8_t {
    MOD_FM = 0,
    MOD_AM = 1,
    MOD_FM_W = 2,
    MOD_USB = 3,
    MOD_LSB = 4,
    MOD_CW = 5,
    MOD_FM_N = 11,
    MOD_AM_W = 14,
};

// The MD character of each engine modulation code, and back.
struct ModeCharacter {
    char c;
    std::uint8_t mode;
};
constexpr ModeCharacter kSr2200Modes[] = {
    {'0', MOD_FM}, {'1', MOD_FM_W}, {'2', MOD_AM}, {'3', MOD_FM_N}, {'4', MOD_AM_W},
};
constexpr ModeCharacter kArOneModes[] = {
    {'0', MOD_FM},  {'1', MOD_AM},   {'2', MOD_CW},   {'3', MOD_USB},
    {'4', MOD_LSB}, {'5', MOD_FM_W}, {'6', MOD_FM_N},
};

unsigned long Sr2200Number(const std::string& text, std::size_t from, std::size_t count) {
    return std::strtoul(text.substr(from, count).c_str(), nullptr, 10);
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char text[160];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

// The radio's attenuation character and the engine's code: '0' is code 1 ... '3' is code 0.
std::uint8_t AttenuationCode(char c) {
    return std::uint8_t((c - '0' + 1) % 4);
}
char AttenuationCharacter(std::uint8_t code) {
    return "3012"[code & 3];
}

} // namespace

Sr2200Emulator::Sr2200Emulator(Model model) : model_(model) {
    Start();
}

Sr2200Emulator::~Sr2200Emulator() {
    Stop();
}

Sr2200Emulator::Settings Sr2200Emulator::CurrentSettings() {
    auto hold = LockState();
    return settings_;
}

std::string Sr2200Emulator::MemoryText(int number) {
    auto hold = LockState();
    const auto found = texts_.find(number);
    return found == texts_.end() ? std::string() : found->second;
}

void Sr2200Emulator::SetRecallSkipsEmpty(bool skips) {
    auto hold = LockState();
    recall_skips_empty_ = skips;
}

std::string Sr2200Emulator::ReplyEnd() const {
    return "\r\n";
}

char Sr2200Emulator::CharacterOfMode(std::uint8_t mode) const {
    if (model_ == Model::arone) {
        for (const ModeCharacter& m : kArOneModes)
            if (m.mode == mode) return m.c;
    } else {
        for (const ModeCharacter& m : kSr2200Modes)
            if (m.mode == mode) return m.c;
    }
    return '0';
}

int Sr2200Emulator::ModeOfCharacter(char c) const {
    if (model_ == Model::arone) {
        for (const ModeCharacter& m : kArOneModes)
            if (m.c == c) return m.mode;
    } else {
        for (const ModeCharacter& m : kSr2200Modes)
            if (m.c == c) return m.mode;
    }
    return -1;
}

std::string Sr2200Emulator::Status() const {
    Channel channel = vfo_;
    std::uint32_t step = settings_.step;
    std::string head;
    std::string text;
    if (memory_mode_) {
        head = Format("MR MX%03d ", memory_number_);
        const auto found = memories_.find(memory_number_);
        channel = found != memories_.end() ? found->second : Channel{};
        const auto stored_step = steps_.find(memory_number_);
        step = stored_step != steps_.end() ? stored_step->second : 0;
        const auto stored_text = texts_.find(memory_number_);
        if (stored_text != texts_.end() && !stored_text->second.empty()) text = " TM" + stored_text->second;
    }
    std::string status = head + Format("RF%010u ST%06u AU0 MD%c AT%c AM%c AC%c", channel.frequency, step,
                                       CharacterOfMode(channel.mode),
                                       AttenuationCharacter(channel.attenuator ? settings_.attenuation : 0),
                                       "201"[settings_.am % 3], "1230"[settings_.ac & 3]);
    if (model_ == Model::arone)
        status += Format(" BW%c LP%c HP%c EN%c", settings_.bandwidth, settings_.low_pass, settings_.high_pass,
                         settings_.en);
    return status + text;
}

std::string Sr2200Emulator::Query(const std::string& name) const {
    const std::uint8_t level = LevelAt(vfo_.frequency);
    if (name == "RX") return Status();
    if (name == "LM") return Format("%cSQ%d", settings_.level_squelch ? 'L' : 'N', level != 0 ? 1 : 0);
    if (name == "LB") {
        const int value = level / 2 - 130; // the driver's signal byte is 2 x value + 260
        return Format("LB%c%03d", value < 0 ? '-' : '+', value < 0 ? -value : value);
    }
    if (name == "ID") return Format("ID%02d", address_);
    if (name == "AG") return Format("AG%03d", settings_.volume);
    if (name == "DB") return Format("DB%03d", settings_.squelch);
    if (name == "RQ") return Format("RQ%03d", settings_.squelch);
    if (name == "MG") return "MG000";
    if (name == "RG") return "RG000";
    if (name == "AC") return Format("AC%c", "1230"[settings_.ac & 3]);
    if (name == "DD") return "DD1.5";
    if (name == "SP") return "SP0.5";
    if (name == "LV") return "LV10";
    if (model_ == Model::arone) {
        if (name == "HP") return Format("HP%c", settings_.high_pass);
        if (name == "LP") return Format("LP%c", settings_.low_pass);
        if (name == "EN") return Format("EN%c", settings_.en);
        if (name == "BF") return Format("BF%c%04d", settings_.bfo < 0 ? '-' : '+', std::abs(settings_.bfo));
    } else if (name == "SW" || name == "LT" || name == "LW") {
        return name + "05";
    }
    for (const char* digit_query : {"LA", "LD", "SO", "PO", "SF"})
        if (name == digit_query) return name + "0";
    return "?";
}

void Sr2200Emulator::StoreMemory(const std::string& command) {
    if (!AllDigits(command, 2, 3)) return;
    const int number = int(Sr2200Number(command, 2, 3));
    Channel channel;
    std::uint32_t step = 0;
    std::string text;
    if (command.find(" RF0", 5) == 5 && command.size() == 9) {
        memories_.erase(number);
        texts_.erase(number);
        steps_.erase(number);
        return;
    }
    std::size_t at = 5;
    while (at < command.size()) {
        while (at < command.size() && command[at] == ' ')
            ++at;
        const std::string name = command.substr(at, 2);
        at += 2;
        if (name == "RF" && AllDigits(command, at, 10)) {
            channel.frequency = std::uint32_t(Sr2200Number(command, at, 10));
            at += 10;
        } else if (name == "ST" && AllDigits(command, at, 6)) {
            step = std::uint32_t(Sr2200Number(command, at, 6));
            at += 6;
        } else if (name == "MD" && at < command.size()) {
            const int mode = ModeOfCharacter(command[at++]);
            if (mode >= 0) channel.mode = std::uint8_t(mode);
        } else if (name == "AT" && at < command.size()) {
            channel.attenuator = AttenuationCode(command[at++]) != 0;
        } else if (name == "TM") {
            text = command.substr(at);
            at = command.size();
        } else {
            while (at < command.size() && command[at] != ' ')
                ++at;
        }
    }
    memories_[number] = channel;
    steps_[number] = step;
    texts_[number] = text;
}

std::string Sr2200Emulator::Setting(const std::string& command) {
    const std::string name = command.substr(0, 2);
    const char value = command.size() > 2 ? command[2] : 0;
    Channel channel = vfo_;
    if (name == "RF" && command.size() == 12 && AllDigits(command, 2, 10)) {
        channel.frequency = std::uint32_t(Sr2200Number(command, 2, 10));
        Tune(channel);
    } else if (name == "ST" && command.size() == 8 && AllDigits(command, 2, 6)) {
        settings_.step = std::uint32_t(Sr2200Number(command, 2, 6));
    } else if (name == "MD" && ModeOfCharacter(value) >= 0) {
        channel.mode = std::uint8_t(ModeOfCharacter(value));
        vfo_ = channel;
    } else if (name == "AT" && value >= '0' && value <= '3') {
        settings_.attenuation = AttenuationCode(value);
        vfo_.attenuator = settings_.attenuation != 0;
    } else if (name == "AM" && value >= '0' && value <= '2') {
        settings_.am = std::uint8_t((value - '0' + 1) % 3);
    } else if (name == "AC" && value >= '0' && value <= '3') {
        settings_.ac = std::uint8_t((value - '0' + 3) % 4);
    } else if (name == "AG" && AllDigits(command, 2, 3)) {
        settings_.volume = int(Sr2200Number(command, 2, 3));
    } else if ((name == "DB" || name == "RQ") && AllDigits(command, 2, 3)) {
        settings_.squelch = int(Sr2200Number(command, 2, 3));
    } else if (name == "SQ" && (value == '0' || value == '1')) {
        settings_.level_squelch = value == '1';
    } else if (model_ == Model::arone && name == "BW" && value != 0) {
        settings_.bandwidth = value;
    } else if (model_ == Model::arone && name == "LP" && value != 0) {
        settings_.low_pass = value;
    } else if (model_ == Model::arone && name == "HP" && value != 0) {
        settings_.high_pass = value;
    } else if (model_ == Model::arone && name == "EN" && value != 0) {
        settings_.en = value;
    } else if (model_ == Model::arone && name == "BF" && command.size() == 7 && AllDigits(command, 3, 4)) {
        settings_.bfo = int(Sr2200Number(command, 3, 4)) * (value == '-' ? -1 : 1);
    } else if (name != "MG" && name != "LC" && name != "AU") {
        return "?";
    }
    return command;
}

std::string Sr2200Emulator::Answer(const std::string& command) {
    const std::string end = ReplyEnd();
    if (command.empty()) return end;
    if (command[0] == '\x01') {
        if (AllDigits(command, 1, 2)) address_ = int(Sr2200Number(command, 1, 2));
        return Format("ID%02d", address_) + end;
    }
    if (command == "EX" || command == "QP") return {};
    if (command == "VJ") {
        memory_mode_ = false;
        return Format("RF%010u", vfo_.frequency) + end;
    }
    if (command.size() == 5 && command.compare(0, 2, "MR") == 0 && AllDigits(command, 2, 3)) {
        memory_mode_ = true;
        memory_number_ = int(Sr2200Number(command, 2, 3));
        if (recall_skips_empty_ && !memories_.empty() && memories_.count(memory_number_) == 0) {
            const auto next = memories_.upper_bound(memory_number_);
            memory_number_ = next != memories_.end() ? next->first : memories_.begin()->first;
        }
        return "MR" + end;
    }
    if (command.size() > 5 && command.compare(0, 2, "MX") == 0) {
        StoreMemory(command);
        return command.substr(0, 5) + end;
    }
    if (command.size() == 2) return Query(command) + end;
    return Setting(command) + end;
}
