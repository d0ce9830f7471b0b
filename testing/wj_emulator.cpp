// The WJ receivers' emulator: one command interpreter for the pseudo-terminal and GPIB.
#include "testing/wj_emulator.h"

#include "engine/scan_records.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

// The modulation of each "DET" digit 1..7.
constexpr std::uint8_t kModeOfDigit[] = {0, MOD_AM, MOD_FM, MOD_CW, MOD_USB, MOD_LSB, MOD_SSB, MOD_AM_SYN};

int DigitOfMode(std::uint8_t mode) {
    for (int d = 1; d < 8; ++d)
        if (kModeOfDigit[d] == mode) return d;
    return 2;
}

// The 87xx's bandwidth table, whose numbers "RCL" answers.
constexpr std::uint32_t kBandwidths[] = {
    56,   63,   69,   75,   81,    88,    94,    100,   113,   125,   138,  150,  163,  175,
    188,  200,  225,  250,  275,   300,   325,   350,   375,   400,   450,  500,  550,  600,
    650,  700,  750,  800,  900,   1000,  1100,  1200,  1300,  1400,  1500, 1600, 1800, 2000,
    2200, 2400, 2600, 2800, 3000,  3200,  3600,  4000,  4400,  4800,  5200, 5600, 6000, 6400,
    7200, 8000, 8800, 9600, 10400, 11200, 12000, 12800, 14400, 16000,
};

int BandwidthNumber(std::uint32_t hz) {
    for (int i = 0; i < int(sizeof kBandwidths / sizeof kBandwidths[0]); ++i)
        if (kBandwidths[i] == hz) return i + 1;
    return 0;
}

std::string Mhz(std::uint32_t hz) {
    char text[24];
    std::snprintf(text, sizeof text, "%u.%06u", hz / 1000000u, hz % 1000000u);
    return text;
}

std::uint32_t HzOfMhz(const std::string& text) {
    return std::uint32_t(std::strtod(text.c_str(), nullptr) * 1e6 + 0.5);
}

int Int(const std::string& text) {
    return int(std::strtol(text.c_str(), nullptr, 10));
}

std::string Upper(std::string text) {
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

WjEmulator::WjEmulator(std::string model) : model_(std::move(model)) {
    vfo_ = {10000000, MOD_AM, false};
    Start();
}

WjEmulator::~WjEmulator() {
    Stop();
}

std::string WjEmulator::Identity() const {
    return "WJ," + model_ + ",4711,1.0";
}

std::function<bool(const std::string&, std::string*)> WjEmulator::CommandHandler() {
    return [this](const std::string& unit, std::string* reply) {
        auto hold = LockState();
        return Execute(unit, reply);
    };
}

void WjEmulator::SetAsterisks(bool asterisks) {
    auto hold = LockState();
    asterisks_ = asterisks;
}

void WjEmulator::SetWrongModel(bool wrong) {
    auto hold = LockState();
    wrong_model_ = wrong;
}

int WjEmulator::ControlMode() {
    auto hold = LockState();
    return control_;
}

std::uint32_t WjEmulator::Bandwidth() {
    auto hold = LockState();
    return extra_.bandwidth;
}

int WjEmulator::Squelch() {
    auto hold = LockState();
    return extra_.squelch;
}

int WjEmulator::EventStatus() {
    auto hold = LockState();
    return esr_;
}

bool WjEmulator::TakeCommand(std::string& input, std::string* command) {
    return TakeLine(input, '\n', command);
}

std::string WjEmulator::Answer(const std::string& command) {
    std::string line;
    std::size_t start = 0;
    while (start <= command.size()) {
        std::size_t end = command.find(';', start);
        if (end == std::string::npos) end = command.size();
        const std::string unit = command.substr(start, end - start);
        start = end + 1;
        std::string reply;
        if (unit.empty() || !Execute(unit, &reply) || unit.find('?') == std::string::npos) continue;
        if (!line.empty()) line += ';';
        line += Upper(unit.substr(0, unit.find('?'))) + " " + reply;
    }
    return line.empty() ? std::string() : line + "\n";
}

bool WjEmulator::Execute(const std::string& unit, std::string* reply) {
    // A mnemonic: an optional '*' or '#' and three letters; '?' after it asks.
    std::size_t at = 0;
    while (at < unit.size() && (unit[at] == '*' || unit[at] == '#'))
        ++at;
    const std::size_t name_end = at + 3;
    if (unit.size() < name_end) {
        esr_ |= 0x20;
        return false;
    }
    const std::string name = Upper(unit.substr(0, name_end));
    const bool query = unit.size() > name_end && unit[name_end] == '?';
    const std::string argument = unit.substr(query ? name_end + 1 : name_end);
    const bool known = query ? Query(name, argument, reply) : Set(name, argument);
    if (!known) esr_ |= 0x20; // command error
    return known;
}

std::string WjEmulator::Reading() {
    const int floor = Is8611() ? -140 : -135;
    const std::uint8_t level = LevelAt(vfo_.frequency);
    const std::string squelch = level != 0 ? "1" : "0";
    const std::string dbm = asterisks_ ? "*****" : std::to_string(floor + level);
    if (Is8611()) return "0," + squelch + "," + dbm + "," + (asterisks_ ? "*****" : "0");
    return dbm + "," + squelch;
}

std::string WjEmulator::Status() {
    const std::string bandwidth = Is8611() ? Mhz(extra_.bandwidth) : std::to_string(extra_.bandwidth);
    return "FRQ" + Mhz(vfo_.frequency) + ";DET" + std::to_string(DigitOfMode(vfo_.mode)) + ";BWC" +
           bandwidth + ";SQL" + std::to_string(extra_.squelch) + ";RFP" + std::to_string(extra_.rfp) +
           ";AGC" + std::to_string(extra_.agc) + ";BFO" + std::to_string(extra_.bfo) + ";CTL" +
           std::to_string(control_);
}

bool WjEmulator::Query(const std::string& name, const std::string& argument, std::string* reply) {
    if (name == "*IDN") {
        *reply = wrong_model_ ? "WJ,0000,4711,1.0" : Identity();
    } else if (name == "CTL") {
        *reply = std::to_string(control_);
    } else if (name == "STS") {
        *reply = Status();
    } else if (name == "SGV") {
        *reply = Reading();
    } else if (name == "SGS") {
        *reply = asterisks_ ? "*****" : std::to_string((Is8611() ? -140 : -135) + LevelAt(vfo_.frequency));
    } else if (name == "FRQ") {
        *reply = Mhz(vfo_.frequency);
    } else if (name == "DET") {
        *reply = std::to_string(DigitOfMode(vfo_.mode));
    } else if (name == "BWC") {
        *reply = Is8611() ? Mhz(extra_.bandwidth) : std::to_string(extra_.bandwidth);
    } else if (name == "SQL") {
        *reply = std::to_string(extra_.squelch);
    } else if (name == "BFO") {
        char text[24];
        std::snprintf(text, sizeof text, "%.3f", extra_.bfo / 1000.0);
        *reply = Is8611() ? std::string(text) : std::to_string(extra_.bfo);
    } else if (name == "AGC") {
        *reply = std::to_string(extra_.agc);
    } else if (name == "AGT") {
        *reply = std::to_string(agt_);
    } else if (name == "AFC") {
        *reply = std::to_string(afc_);
    } else if (name == "ATN" || name == "RFG") {
        *reply = std::to_string(rf_gain_);
    } else if (name == "BLK") {
        *reply = std::to_string(blanker_);
    } else if (name == "INC") {
        *reply = "1.000";
    } else if (name == "*OPT") {
        *reply = "0,0";
    } else if (name == "REF" || name == "DER" || name == "LOR" || name == "DPR" || name == "DVR" ||
               name == "*RSR" || name == "*TST") {
        *reply = "0";
    } else if (name == "*ESR") {
        *reply = std::to_string(esr_);
        esr_ = 0;
    } else if (name == "*OPC") {
        *reply = "1";
    } else if (name == "#CSN") {
        *reply = "4711";
    } else if (name == "RCL") {
        const int number = Int(argument);
        const auto found = memories_.find(number);
        const Channel channel = found != memories_.end() ? found->second : Channel{};
        const Extra extra = memory_extras_.count(number) ? memory_extras_[number] : Extra{};
        const int agc = extra.agc;
        *reply = std::to_string(number) + ",1," + Mhz(channel.frequency) + "," + std::to_string(agc) + "," +
                 std::to_string(DigitOfMode(channel.mode)) + "," +
                 std::to_string(BandwidthNumber(extra.bandwidth)) + "," + std::to_string(extra.squelch) +
                 "," + std::to_string(extra.rfp) + "," + std::to_string(extra.bfo) + ",0";
    } else {
        return false;
    }
    return true;
}

bool WjEmulator::Set(const std::string& name, const std::string& argument) {
    if (name == "FRQ") {
        Channel tuned = vfo_;
        tuned.frequency = HzOfMhz(argument);
        Tune(tuned);
    } else if (name == "DET") {
        const int digit = Int(argument);
        if (digit >= 1 && digit <= 7) vfo_.mode = kModeOfDigit[digit];
    } else if (name == "BWC") {
        extra_.bandwidth = Is8611() ? HzOfMhz(argument) : std::uint32_t(Int(argument));
    } else if (name == "SQL") {
        extra_.squelch = Int(argument);
    } else if (name == "RFP") {
        extra_.rfp = Int(argument);
        vfo_.attenuator = extra_.rfp > 1;
    } else if (name == "BFO") {
        extra_.bfo = Is8611() ? int(std::strtod(argument.c_str(), nullptr) * 1000) : Int(argument);
    } else if (name == "AGC") {
        extra_.agc = Int(argument);
    } else if (name == "AGT") {
        agt_ = Int(argument);
    } else if (name == "AFC") {
        afc_ = Int(argument);
    } else if (name == "ATN" || name == "RFG") {
        rf_gain_ = Int(argument);
    } else if (name == "BLK") {
        blanker_ = Int(argument);
    } else if (name == "CTL") {
        control_ = Int(argument);
    } else if (name == "STO") {
        memories_[Int(argument)] = vfo_;
        memory_extras_[Int(argument)] = extra_;
    } else if (name == "RCE") {
        const int number = Int(argument);
        if (memories_.count(number)) {
            Tune(memories_[number]);
            extra_ = memory_extras_[number];
        }
    } else if (name == "*CLS") {
        esr_ = 0;
    } else if (name == "OPR" || name == "*OPR" || name == "RSE" || name == "*ESE" || name == "*SRE" ||
               name == "MUT" || name == "SPK" || name == "NFM" || name == "NFR" || name == "PBT" ||
               name == "DEE" || name == "DPE" || name == "DVE" || name == "LOE" || name == "INC") {
        // accepted settings the emulator does not model
    } else {
        return false;
    }
    return true;
}
