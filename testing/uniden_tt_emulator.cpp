// The Uniden Trunk Tracker emulator.
#include "testing/uniden_tt_emulator.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The display code each "MD" value stands for, per model kind (the scanners' own tables).
const std::vector<int>& ModeCodes(int kind) {
    static const std::vector<int> kind0 = {0, 2, 3, 4, 5, 6, 13, 15, 16, 17, 18, 8, 8, 8, 8, 8, 8, 7};
    static const std::vector<int> kind1 = {0,  2,  3, 4, 5,  6,  13, 14, 8, 15, 16,
                                           17, 18, 8, 8, 19, 20, 21, 22, 8, 8,  7};
    static const std::vector<int> kind2 = {0,  2,  3,  4,  5,  6,  8,  8,  7,  15, 16,
                                           17, 18, 19, 20, 21, 22, 23, 24, 25, 26};
    static const std::vector<int> kind3 = {0,  2,  3, 4, 5,  6,  8,  8,  8, 15, 16,
                                           17, 18, 8, 8, 19, 20, 21, 22, 8, 8,  7};
    static const std::vector<int> kind47 = {0,  1,  3,  4,  5,  6,  8,  8,  8,  7,  15,
                                            16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26};
    static const std::vector<int> bct8 = {0,  2,  3,  4,  5,  6,  9,  10, 11, 12, 8, 15, 16,
                                          17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 7, 8,  8};
    switch (kind) {
    case 0:
        return kind0;
    case 1:
        return kind1;
    case 2:
        return kind2;
    case 3:
        return kind3;
    case 4:
    case 5:
    case 6:
    case 7:
        return kind47;
    default:
        return bct8;
    }
}

constexpr std::uint64_t kCarrierTailMs = 100;

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

std::string Format(const char* format, unsigned a, unsigned b = 0, unsigned c = 0) {
    char text[96];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

unsigned Units(std::uint32_t hz) {
    return unsigned(hz / 100);
}

bool ThreeDigitTones(int kind) {
    return kind == 2 || (kind >= 4 && kind <= 7);
}

} // namespace

UnidenTtEmulator::UnidenTtEmulator(std::string model, int kind) : model_(std::move(model)), kind_(kind) {
    clock_ms_ = NowMs();
    last_step_ms_ = clock_ms_;
    Start();
}

UnidenTtEmulator::~UnidenTtEmulator() {
    Stop();
}

void UnidenTtEmulator::SetMemory(int number, const Memory& memory) {
    auto hold = LockState();
    memories_tt_[number] = memory;
}

UnidenTtEmulator::Memory UnidenTtEmulator::MemoryAt(int number) {
    auto hold = LockState();
    const auto found = memories_tt_.find(number);
    return found == memories_tt_.end() ? Memory{} : found->second;
}

void UnidenTtEmulator::Transmit(std::uint32_t frequency, const std::string& id_field,
                                std::uint32_t duration_ms) {
    auto hold = LockState();
    pending_.push_back({frequency, id_field, duration_ms});
}

bool UnidenTtEmulator::Scanning() {
    auto hold = LockState();
    return mode_code_ == 0 && !on_air_;
}

int UnidenTtEmulator::CurrentBank() {
    auto hold = LockState();
    return bank_;
}

std::string UnidenTtEmulator::ReplyEnd() const {
    return "\r";
}

unsigned UnidenTtEmulator::ModeValue(int code) const {
    const std::vector<int>& codes = ModeCodes(kind_);
    for (std::size_t v = 0; v < codes.size(); ++v)
        if (codes[v] == code) return unsigned(v);
    return 0;
}

std::string UnidenTtEmulator::ModeReply() const {
    int code = mode_code_;
    if (programming_ && (kind_ == 0 || kind_ == 1)) code = 13;
    return Format("MD%02u", ModeValue(code));
}

std::string UnidenTtEmulator::ChannelReply(int number) const {
    const auto found = memories_tt_.find(number);
    const Memory memory = found == memories_tt_.end() ? Memory{} : found->second;
    const char* tone = ThreeDigitTones(kind_) ? " N%03u" : " N%02u";
    return Format("C%03u F%08u", unsigned(number % 1000), Units(memory.frequency)) +
           (memory.trunked ? " TN" : " TF") + Format(tone, unsigned(memory.tone_index));
}

std::string UnidenTtEmulator::AnswerKey(const std::string& key) {
    if (key == "KEY00" || key == "KEY01") {
        mode_code_ = 0;
        programming_ = false;
        if (on_air_) { // scanning resumes past the active channel
            on_air_.reset();
            id_ended_ = false;
            squelch_ = false;
            Advance();
            return "OK" + ReplyEnd() + "-";
        }
    } else if (key == "KEY07") {
        mode_code_ = (kind_ >= 4 && kind_ <= 7) ? 7 : 2;
    } else if (key == "KEY13H") {
        programming_ = true;
    } else if (key == "KEY13") {
        programming_ = false;
    } else if (StartsWith(key, "KEY02 ") && key.size() == 7) {
        selected_bank_ = (key[6] - '0' + 9) % 10;
    } else if (key == "KEY04") {
        if (programming_) bank_ = selected_bank_;
    }
    return "OK";
}

std::string UnidenTtEmulator::Answer(const std::string& command) {
    const std::string end = ReplyEnd();
    const std::uint32_t frequency = vfo_.frequency;
    if (command == "MD") return ModeReply() + end;
    if (command == "SI") return "SI " + model_ + end;
    if (command == "SQ") return std::string(squelch_ ? "+" : "-") + end;
    if (command == "SG") {
        const unsigned level = squelch_ ? 100 : 0;
        return Format("S%03u F%08u", 40 + level * 256 / 296, Units(frequency)) + end;
    }
    if (command == "WI") return Format("WN000 F%08u", Units(frequency)) + end;
    if (command == "TB") {
        const bool trunked = memories_tt_.count(channel_) != 0 && memories_tt_[channel_].trunked;
        return std::string("TB ") + char('A' + bank_) + (trunked ? " E2-800 N" : " E2-800 F") + end;
    }
    if (command == "MA") return ChannelReply(channel_) + end;
    if (StartsWith(command, "MA") && command.size() == 5) {
        channel_ = std::atoi(command.c_str() + 2);
        mode_code_ = (kind_ >= 4 && kind_ <= 7) ? 7 : 2;
        const auto found = memories_tt_.find(channel_);
        Channel tuned = vfo_;
        tuned.frequency = found == memories_tt_.end() ? 0 : found->second.frequency;
        Tune(tuned);
        return ChannelReply(channel_) + end;
    }
    if (StartsWith(command, "PM") && command.size() >= 14) {
        Memory& memory = memories_tt_[std::atoi(command.substr(2, 3).c_str())];
        memory.frequency = std::uint32_t(std::strtoul(command.substr(6, 8).c_str(), nullptr, 10)) * 100;
        memory.trunked = programming_;
        channel_ = std::atoi(command.substr(2, 3).c_str());
        return "OK" + end;
    }
    if (StartsWith(command, "CS") && command.size() >= 4) {
        memories_tt_[channel_].tone_index = std::atoi(command.c_str() + 2);
        return "OK" + end;
    }
    if (StartsWith(command, "RF") && command.size() >= 10) {
        Channel tuned = vfo_;
        tuned.frequency = std::uint32_t(std::strtoul(command.substr(2, 8).c_str(), nullptr, 10)) * 100;
        Tune(tuned);
        mode_code_ = (kind_ >= 4 && kind_ <= 7) ? 7 : 2;
        return "OK" + end;
    }
    if (command == "RM") return std::string("RM FM") + end;
    if (command == "DL") return std::string("DLF") + end;
    if (command == "PR") return std::string("PRF") + end;
    if (command == "SB") return std::string("SB ABCDE") + end;
    if (command == "IS") return "IS " + id_lists_ + end;
    if (StartsWith(command, "IS ")) {
        id_lists_ = command.substr(3);
        return "IS " + id_lists_ + end;
    }
    if (command == "IC") return std::string("IC A1") + end;
    if (StartsWith(command, "TA ")) return command + " Tag " + command.substr(3) + end;
    if (StartsWith(command, "LCD") && command.size() == 4)
        return command + "  " + "Display line " + command.substr(3) + "  " + "                " + end;
    if (StartsWith(command, "KEY")) return AnswerKey(command) + end;
    return "OK" + end;
}

void UnidenTtEmulator::Advance() {
    if (memories_tt_.empty()) return;
    auto next = memories_tt_.upper_bound(channel_);
    if (next == memories_tt_.end()) next = memories_tt_.begin();
    channel_ = next->first;
    Channel tuned = vfo_;
    tuned.frequency = next->second.frequency;
    vfo_ = tuned;
}

std::string UnidenTtEmulator::Unsolicited(std::uint64_t) {
    const std::string end = ReplyEnd();
    const std::uint64_t now = NowMs();
    std::string out;
    if (on_air_) {
        const std::uint64_t on_air_ms = now - on_air_since_ms_;
        if (on_air_ms < on_air_->duration_ms) return out;
        const bool trunked = !on_air_->id_field.empty();
        if (trunked && !id_ended_) {
            out += "ID E" + end;
            id_ended_ = true;
        }
        // The carrier drops a moment after the call's ID ends.
        if (trunked && on_air_ms < on_air_->duration_ms + kCarrierTailMs) return out;
        out += "-" + end;
        squelch_ = false;
        on_air_.reset();
        id_ended_ = false;
        last_step_ms_ = now;
        Advance(); // the scan resumes past the channel
        return out;
    }
    if (mode_code_ != 0 || programming_ || now - last_step_ms_ < ScanStepMs()) return out;
    last_step_ms_ = now;
    Advance();
    for (auto waiting = pending_.begin(); waiting != pending_.end(); ++waiting) {
        if (waiting->frequency != vfo_.frequency) continue;
        on_air_ = *waiting;
        pending_.erase(waiting);
        on_air_since_ms_ = now;
        squelch_ = true;
        out += "+" + end;
        if (!on_air_->id_field.empty())
            out += "ID S " + on_air_->id_field + Format(" %08u", Units(vfo_.frequency)) + end;
        break;
    }
    return out;
}
