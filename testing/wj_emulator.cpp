// The WJ receivers' emulator: one command interpreter for the pseudo-terminal and GPIB.
#include "testing/wj_emulator.h"

#include "engine/scan_records.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

// The modulation of each "DET" digit 1..7.
constexpr std::uint8_t kWjModeOfDigit[] = {0, MOD_AM, MOD_FM, MOD_CW, MOD_USB, MOD_LSB, MOD_SSB, MOD_AM_SYN};

int WjDigitOfMode(std::uint8_t mode) {
    for (int d = 1; d < 8; ++d)
        if (kWjModeOfDigit[d] == mode) return d;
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

// The WJ-860x and KZ dialect: detection codes 0..9 and the bandwidth list it reports.
constexpr std::uint8_t kMode860x[] = {MOD_ECSS_L, MOD_AM,  MOD_FM,  MOD_CW,   MOD_ECSS_U,
                                      MOD_USB,    MOD_LSB, MOD_SSB, MOD_AM_W, MOD_CW_N};
constexpr std::uint32_t kBandwidths860x[] = {300, 1000, 3000, 6000, 15000, 50000};
constexpr int kBandwidthCount860x = int(sizeof kBandwidths860x / sizeof kBandwidths860x[0]);
constexpr const char* kModels860x[] = {"KZ7391", "8604", "8607", "8609", "860X", "KZ7393", "8654", "KZ7398"};
constexpr std::size_t kAudioBlock = 800;

int Digit860x(std::uint8_t mode) {
    for (int d = 0; d < 10; ++d)
        if (kMode860x[d] == mode) return d;
    return 2;
}

int BandwidthNumber(std::uint32_t hz) {
    for (int i = 0; i < int(sizeof kBandwidths / sizeof kBandwidths[0]); ++i)
        if (kBandwidths[i] == hz) return i + 1;
    return 0;
}

std::string WjMhz(std::uint32_t hz) {
    char text[24];
    std::snprintf(text, sizeof text, "%u.%06u", hz / 1000000u, hz % 1000000u);
    return text;
}

std::uint32_t WjHzOfMhz(const std::string& text) {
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
    // The KZ-7398's wake-up (DC4) precedes a line end; it is no command.
    while (!input.empty() && (input[0] == '\x14' || input[0] == '\n'))
        input.erase(0, 1);
    return TakeLine(input, '\n', command);
}

std::string WjEmulator::Answer861x(const std::string& command) {
    std::string line;
    std::size_t start = 0;
    while (start <= command.size()) {
        std::size_t end = command.find(';', start);
        if (end == std::string::npos) end = command.size();
        const std::string unit = command.substr(start, end - start);
        start = end + 1;
        std::string reply;
        if (unit.empty() || !Execute861x(unit, &reply) || reply.empty()) continue;
        if (!line.empty()) line += ';';
        line += reply;
    }
    return line.empty() ? std::string() : line + "\n";
}

bool WjEmulator::Execute861x(const std::string& unit, std::string* reply) {
    std::size_t at = 0;
    while (at < unit.size() &&
           (std::isupper(static_cast<unsigned char>(unit[at])) || unit[at] == '/' || unit[at] == '*'))
        ++at;
    const std::string name = unit.substr(0, at);
    const bool query = at < unit.size() && unit[at] == '?';
    const std::string argument = unit.substr(query ? at + 1 : at);
    const int bandwidths = model_ == "8618" ? 5 : 3;
    static constexpr std::uint32_t kBandwidths861x[] = {3000, 6000, 15000, 30000, 100000};
    static constexpr struct {
        const char* text;
        std::uint8_t mode;
    } kModes[] = {{"FM", MOD_FM},   {"AM", MOD_AM},   {"CW", MOD_CW},
                  {"USB", MOD_USB}, {"LSB", MOD_LSB}, {"ISB", MOD_SSB}};
    char text[32];
    if (query) {
        if (name == "FRQ") {
            *reply = "FRQ " + WjMhz(vfo_.frequency);
        } else if (name == "DET") {
            *reply = "DET " + std::to_string(WjDigitOfMode(vfo_.mode));
        } else if (name == "AFC" || name == "AGC") {
            *reply = name + ((name == "AFC" ? afc_ : extra_.agc) != 0 ? "" : "/");
        } else if (name == "BW") {
            *reply = "BW " + std::to_string(extra_.bandwidth_number);
        } else if (name == "BWC") {
            std::snprintf(text, sizeof text, "BWC %.3f",
                          kBandwidths861x[extra_.bandwidth_number - 1] / 1000.0);
            *reply = text;
        } else if (name == "RFG") {
            *reply = "RFG " + std::to_string(rf_gain_);
        } else if (name == "ANT") {
            *reply = "ANT " + std::to_string(antenna_);
        } else if (name == "AUD") {
            *reply = "AUD " + std::to_string(volume_);
        } else if (name == "BFO") {
            std::snprintf(text, sizeof text, "BFO %.3f", extra_.bfo / 1000.0);
            *reply = text;
        } else if (name == "SS") {
            *reply = "SS " + std::to_string(140 - LevelAt(vfo_.frequency));
        } else if (name == "CST") {
            *reply = LevelAt(vfo_.frequency) != 0 ? "CST" : "CST/";
        } else if (name == "FMO") {
            *reply = "FMO 0";
        } else if (name == "VER") {
            *reply = wrong_model_ ? "VER WJ-0000 1.0" : "VER WJ-" + model_ + " 1.0";
        } else if (name == "OPT") {
            *reply = "OPT 0,48"; // sideband modes and BFO fitted
        } else if (name == "STS") {
            *reply = "FRQ " + WjMhz(vfo_.frequency);
        } else if (name == "RCL") {
            recall_choice_ = Int(argument);
            *reply = "RCL " + std::to_string(recall_choice_);
        } else {
            esr_ |= 0x20;
            return false;
        }
        return true;
    }
    for (const auto& mode : kModes)
        if (name == mode.text) {
            vfo_.mode = mode.mode;
            return true;
        }
    if (name == "FRQ") {
        Channel tuned = vfo_;
        tuned.frequency = WjHzOfMhz(argument);
        Tune(tuned);
    } else if (name == "BW") {
        const int number = Int(argument);
        if (number >= 1 && number <= bandwidths) extra_.bandwidth_number = number;
    } else if (name == "RFG") {
        rf_gain_ = Int(argument);
    } else if (name == "AGC" || name == "AGC/") {
        extra_.agc = name == "AGC" ? 1 : 0;
    } else if (name == "AFC" || name == "AFC/") {
        afc_ = name == "AFC" ? 1 : 0;
    } else if (name == "ANT") {
        antenna_ = Int(argument);
    } else if (name == "AUD") {
        volume_ = Int(argument);
    } else if (name == "BFO") {
        extra_.bfo = int(std::strtod(argument.c_str(), nullptr) * 1000);
    } else if (name == "COR") {
        extra_.squelch = Int(argument);
    } else if (name == "STO") {
        memories_[Int(argument)] = vfo_;
        memory_extras_[Int(argument)] = extra_;
    } else if (name == "EXC") {
        if (memories_.count(recall_choice_)) {
            Tune(memories_[recall_choice_]);
            extra_ = memory_extras_[recall_choice_];
        }
    } else if (name == "RMT" || name == "RMT/") {
        control_ = name == "RMT" ? 1 : 0;
    } else if (name == "MAN" || name == "NRT/" || name == "STS" || name == "CFG" || name == "BYP/" ||
               name == "RCL") {
        // accepted settings the emulator does not model
    } else {
        esr_ |= 0x20;
        return false;
    }
    return true;
}

bool WjEmulator::Is860x() const {
    for (const char* model : kModels860x)
        if (model_ == model) return true;
    return false;
}

int WjEmulator::Volume() {
    auto hold = LockState();
    return volume_;
}

int WjEmulator::BandwidthIndex() {
    auto hold = LockState();
    return extra_.bandwidth_number;
}

std::uint64_t WjEmulator::AudioBytesSent() {
    auto hold = LockState();
    return audio_sent_;
}

void WjEmulator::SetSweepRange(std::uint32_t start, std::uint32_t stop, std::uint32_t step) {
    auto hold = LockState();
    sweep_start_ = start;
    sweep_stop_ = stop;
    sweep_step_ = step;
}

std::string WjEmulator::SweepData() {
    std::string data = "0,R0";
    for (std::uint32_t f = sweep_start_; sweep_step_ != 0 && f < sweep_stop_; f += sweep_step_)
        data += "," + std::to_string(140 - LevelAt(f));
    return data;
}

std::string WjEmulator::Unsolicited(std::uint64_t) {
    if (!sweep_output_) return {};
    const std::uint64_t now = NowMs();
    if (now - last_sweep_ms_ < 200) return {};
    last_sweep_ms_ = now;
    return "SSD " + SweepData() + "\n";
}

std::string WjEmulator::AudioBlock() {
    if (!audio_on_) return "0,0000,";
    char header[16];
    std::snprintf(header, sizeof header, "0,%04zu,", kAudioBlock);
    std::string block = header;
    for (std::size_t i = 0; i < kAudioBlock; ++i)
        block += char((audio_sent_ + i) & 0xFF);
    audio_sent_ += kAudioBlock;
    return block;
}

bool WjEmulator::Query860x(const std::string& name, const std::string&, std::string* reply) {
    const std::uint32_t bandwidth = kBandwidths860x[extra_.bandwidth_number - 1];
    if (name == "DET") {
        *reply = std::to_string(Digit860x(vfo_.mode));
    } else if (name == "FRG") {
        *reply = model_ == "8654" ? "0.5,2400" : "0.5,3000";
    } else if (name == "BWL") {
        reply->clear();
        for (int i = 0; i < kBandwidthCount860x; ++i)
            *reply += (i != 0 ? "," : "") + WjMhz(kBandwidths860x[i]);
    } else if (name == "VBL") {
        *reply = "0.001,0.01";
    } else if (name == "BWS" || name == "BWA") {
        *reply = std::to_string(extra_.bandwidth_number);
    } else if (name == "BWC") {
        *reply = WjMhz(bandwidth);
    } else if (name == "COR" || name == "SQL") {
        *reply = std::to_string(extra_.squelch);
    } else if (name == "VOL") {
        *reply = std::to_string(volume_);
    } else if (name == "SAO") {
        *reply = std::to_string(sao_);
    } else if (name == "VBS") {
        *reply = "1";
    } else if (name == "FSM") {
        *reply = "2,0,0,0";
    } else if (name == "VBM" || name == "REF" || name == "ANL" || name == "BDR" || name == "FLT" ||
               name == "DEC" || name == "RFS" || name == "DDE" || name == "CDE") {
        *reply = "0";
    } else if (name == "*SRE") {
        *reply = "49";
    } else if (name == "SSD") {
        *reply = SweepData();
    } else if (name == "AUD" && model_ == "KZ7398") {
        *reply = AudioBlock();
    } else {
        return false;
    }
    return true;
}

bool WjEmulator::Set860x(const std::string& name, const std::string& argument) {
    if (name == "DET") {
        const int digit = Int(argument);
        if (digit >= 0 && digit <= 9) vfo_.mode = kMode860x[digit];
    } else if (name == "BWS") {
        const int number = Int(argument);
        if (number >= 1 && number <= kBandwidthCount860x) extra_.bandwidth_number = number;
    } else if (name == "COR") {
        extra_.squelch = Int(argument);
    } else if (name == "VOL") {
        volume_ = Int(argument);
    } else if (name == "SAO") {
        sao_ = Int(argument);
    } else if (name == "AUS" && model_ == "KZ7398") {
        audio_on_ = Int(argument) != 0;
    } else if (name == "SSO") {
        sweep_output_ = Int(argument) != 0;
    } else if (name == "*RST") {
        sweep_output_ = false;
        audio_on_ = false;
    } else if (name == "VBS" || name == "VBM" || name == "REF" || name == "ANL" || name == "BDR" ||
               name == "FLT" || name == "DEC" || name == "RFS" || name == "FSM" || name == "ATD" ||
               name == "LDG" || name == "FRA" || name == "FRB") {
        // accepted settings the emulator does not model
    } else {
        return false;
    }
    return true;
}

std::string WjEmulator::Answer(const std::string& command) {
    if (Is861x()) return Answer861x(command);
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
    const int floor = Is8611() || Is860x() ? -140 : -135;
    const std::uint8_t level = LevelAt(vfo_.frequency);
    const std::string squelch = level != 0 ? "1" : "0";
    const std::string dbm = asterisks_ ? "*****" : std::to_string(floor + level);
    if (Is8611() || Is860x()) return "0," + squelch + "," + dbm + "," + (asterisks_ ? "*****" : "0");
    return dbm + "," + squelch;
}

std::string WjEmulator::Status() {
    const std::string bandwidth = Is8611() ? WjMhz(extra_.bandwidth) : std::to_string(extra_.bandwidth);
    return "FRQ" + WjMhz(vfo_.frequency) + ";DET" + std::to_string(WjDigitOfMode(vfo_.mode)) + ";BWC" +
           bandwidth + ";SQL" + std::to_string(extra_.squelch) + ";RFP" + std::to_string(extra_.rfp) +
           ";AGC" + std::to_string(extra_.agc) + ";BFO" + std::to_string(extra_.bfo) + ";CTL" +
           std::to_string(control_);
}

bool WjEmulator::Query(const std::string& name, const std::string& argument, std::string* reply) {
    if (Is860x() && Query860x(name, argument, reply)) return true;
    if (name == "*IDN") {
        *reply = wrong_model_ ? "WJ,0000,4711,1.0" : Identity();
    } else if (name == "CTL") {
        *reply = std::to_string(control_);
    } else if (name == "STS") {
        *reply = Status();
    } else if (name == "SGV") {
        *reply = Reading();
    } else if (name == "SGS") {
        *reply = asterisks_ ? "*****"
                            : std::to_string((Is8611() || Is860x() ? -140 : -135) + LevelAt(vfo_.frequency));
    } else if (name == "FRQ") {
        *reply = WjMhz(vfo_.frequency);
    } else if (name == "DET") {
        *reply = std::to_string(WjDigitOfMode(vfo_.mode));
    } else if (name == "BWC") {
        *reply = Is8611() ? WjMhz(extra_.bandwidth) : std::to_string(extra_.bandwidth);
    } else if (name == "SQL") {
        *reply = std::to_string(extra_.squelch);
    } else if (name == "BFO") {
        char text[24];
        std::snprintf(text, sizeof text, "%.3f", extra_.bfo / 1000.0);
        *reply = Is8611() || Is860x() ? std::string(text) : std::to_string(extra_.bfo);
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
        *reply = std::to_string(number) + ",1," + WjMhz(channel.frequency) + "," + std::to_string(agc) + "," +
                 std::to_string(WjDigitOfMode(channel.mode)) + "," +
                 std::to_string(BandwidthNumber(extra.bandwidth)) + "," + std::to_string(extra.squelch) +
                 "," + std::to_string(extra.rfp) + "," + std::to_string(extra.bfo) + ",0";
    } else {
        return false;
    }
    return true;
}

bool WjEmulator::Set(const std::string& name, const std::string& argument) {
    if (Is860x() && Set860x(name, argument)) return true;
    if (name == "FRQ") {
        Channel tuned = vfo_;
        tuned.frequency = WjHzOfMhz(argument);
        Tune(tuned);
    } else if (name == "DET") {
        const int digit = Int(argument);
        if (digit >= 1 && digit <= 7) vfo_.mode = kWjModeOfDigit[digit];
    } else if (name == "BWC") {
        extra_.bandwidth = Is8611() ? WjHzOfMhz(argument) : std::uint32_t(Int(argument));
    } else if (name == "SQL") {
        extra_.squelch = Int(argument);
    } else if (name == "RFP") {
        extra_.rfp = Int(argument);
        vfo_.attenuator = extra_.rfp > 1;
    } else if (name == "BFO") {
        extra_.bfo =
            Is8611() || Is860x() ? int(std::strtod(argument.c_str(), nullptr) * 1000) : Int(argument);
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
