// The GSS scanner emulator.
#include "testing/uniden_gss_emulator.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

struct ModelRow {
    int type;
    const char* name;
    int next_field; // where "SIN" carries the index of the next system
};
constexpr ModelRow kModels[] = {
    {94, "BC246T", 10}, {101, "BCD396T", 12},  {104, "BCD996T", 12},  {106, "BCT15", 12},
    {107, "BR330", 12}, {128, "BCD996XT", 12}, {129, "BCD396XT", 12}, {138, "BCT15X", 12},
};

constexpr std::uint64_t kStepMs = 100;  // the scan moves on one channel this often
constexpr std::uint64_t kRestMs = 4000; // a channel whose call ended stays quiet this long
constexpr int kSystemFields = 24;

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(text);
    while (std::getline(in, field, ','))
        fields.push_back(field);
    if (!text.empty() && text.back() == ',') fields.push_back("");
    return fields;
}

std::string Join(const std::vector<std::string>& fields) {
    std::string text;
    for (std::size_t i = 0; i < fields.size(); ++i)
        text += (i == 0 ? "" : ",") + fields[i];
    return text;
}

std::string Hundreds(std::uint32_t frequency) {
    char text[16];
    std::snprintf(text, sizeof text, "%08u", frequency / 100);
    return text;
}

std::string Nmea(const std::string& body) {
    unsigned char sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", sum);
    return "$" + body + tail;
}

} // namespace

UnidenGssEmulator::UnidenGssEmulator(int radio_type) : type_(radio_type) {
    model_ = "UNKNOWN";
    next_field_ = 12;
    for (const ModelRow& row : kModels)
        if (row.type == radio_type) {
            model_ = row.name;
            next_field_ = row.next_field;
        }
    const char* names[] = {"County Fire", "City Police", "Airport"};
    for (std::size_t i = 0; i < std::size(kSystemIndices); ++i) {
        std::vector<std::string> fields(kSystemFields, "0");
        fields[0] = "CNV";
        fields[1] = names[i];
        fields[2] = std::to_string(i + 1); // quick key
        fields[next_field_] = i + 1 < std::size(kSystemIndices) ? std::to_string(kSystemIndices[i + 1]) : "0";
        fields[next_field_ + 1] = std::to_string(kSystemIndices[i] + 1);
        fields[next_field_ + 3] = std::to_string(kSystemIndices[i] + 2);
        systems_[kSystemIndices[i]] = fields;
    }
    Start();
}

UnidenGssEmulator::~UnidenGssEmulator() {
    Stop();
}

void UnidenGssEmulator::SetScanChannels(const std::vector<std::uint32_t>& frequencies) {
    auto lock = LockState();
    channels_ = frequencies;
    position_ = 0;
}

void UnidenGssEmulator::ClearSystems() {
    auto lock = LockState();
    systems_.clear();
}

void UnidenGssEmulator::SetGps(bool present) {
    auto lock = LockState();
    gps_ = present;
}

void UnidenGssEmulator::SetCallMs(std::uint64_t call_ms) {
    auto lock = LockState();
    call_ms_ = call_ms;
}

void UnidenGssEmulator::SetTalkGroup(std::uint32_t frequency, const std::string& id,
                                     const std::string& type) {
    auto lock = LockState();
    talk_groups_[frequency] = {id, type};
}

std::string UnidenGssEmulator::SystemField(int index, int field) {
    auto lock = LockState();
    const auto found = systems_.find(index);
    if (found == systems_.end() || field < 0 || std::size_t(field) >= found->second.size()) return {};
    return found->second[std::size_t(field)];
}

bool UnidenGssEmulator::Scanning() {
    auto lock = LockState();
    return scanning_;
}

void UnidenGssEmulator::Advance() {
    const std::uint64_t now = NowMs();
    if (in_call_) {
        if (now < call_end_ms_) return;
        in_call_ = false;
        rest_until_ms_[vfo_.frequency] = now + kRestMs;
        last_step_ms_ = now;
    }
    if (!scanning_ || channels_.empty()) {
        last_step_ms_ = now;
        return;
    }
    while (now - last_step_ms_ >= kStepMs) {
        last_step_ms_ += kStepMs;
        position_ = (position_ + 1) % channels_.size();
        const std::uint32_t frequency = channels_[position_];
        Channel channel = vfo_;
        channel.frequency = frequency;
        Tune(channel);
        if (LevelAt(frequency) != 0 && rest_until_ms_[frequency] <= now) {
            in_call_ = true;
            call_end_ms_ = now + call_ms_;
            return;
        }
    }
}

std::string UnidenGssEmulator::Reception() {
    if (!in_call_) return "GLG,,,,,,,,,,,,";
    const auto trunked = talk_groups_.find(vfo_.frequency);
    if (trunked != talk_groups_.end())
        return "GLG," + trunked->second.first + ",NFM,0,,Metro,Fire Ops,Dispatch,1,0,,,";
    std::string text = "GLG," + Hundreds(vfo_.frequency) + ",FM,0,0,Dispatch,County Fire,Conventional,1,0,,,";
    if (type_ == 128 || type_ == 129) text += ",NONE,NONE,NONE";
    return text;
}

std::string UnidenGssEmulator::Reading(std::uint32_t frequency) {
    const unsigned level = LevelAt(frequency);
    char text[64];
    std::snprintf(text, sizeof text, "%u,%s,%u", level * 600u / 255u, Hundreds(frequency).c_str(),
                  level != 0 ? 1u : 0u);
    return text;
}

std::string UnidenGssEmulator::Status() {
    std::string line1 = "Scanning        ";
    if (gps_) line1.replace(13, 3, "GPS");
    const std::string attributes(16, ' ');
    std::string text = "STS,11111";
    const std::string lines[] = {line1, "County Fire     ", "Dispatch        ", "                ",
                                 "S1:12345*7890   "};
    for (const std::string& line : lines)
        text += "," + line + "," + attributes;
    text += ",1,0,0,0,0,1,3";
    return text;
}

std::string UnidenGssEmulator::Answer(const std::string& command) {
    const std::string end = ReplyEnd();
    Advance();
    const std::vector<std::string> fields = Split(command);
    if (fields.empty()) return {};
    const std::string& code = fields[0];
    const bool setting = fields.size() > 1;
    auto ok = [&] { return code + ",OK" + end; };

    if (code == "KEY") {
        if (fields.size() > 1 && fields[1] == "S") scanning_ = true;
        if (fields.size() > 1 && fields[1] == "H") scanning_ = false;
        return ok();
    }
    if (code == "JPM") return ok();
    if (code == "PRG") {
        programming_ = true;
        scanning_ = false;
        return ok();
    }
    if (code == "EPG") {
        programming_ = false;
        return ok();
    }
    if (code == "MDL") return "MDL," + model_ + end;
    if (code == "VER") return "VER,Version 1.03.12" + end;
    if (code == "ESN") return "ESN,0123456789ABCDEF,000,1" + end;
    if (code == "VOL" || code == "SQL") {
        int& level = code == "VOL" ? volume_ : squelch_;
        if (setting) {
            level = std::atoi(fields[1].c_str());
            return ok();
        }
        return code + "," + std::to_string(level) + end;
    }
    if (code == "GLG") return Reception() + end;
    if (code == "GID") {
        const auto trunked = talk_groups_.find(vfo_.frequency);
        if (!in_call_ || trunked == talk_groups_.end()) return "GID,,,,,," + end;
        return "GID," + trunked->second.second + "," + trunked->second.first + ",0,Metro,Fire Ops,Dispatch" +
               end;
    }
    if (code == "STS") return Status() + end;
    if (code == "PWR") {
        const std::string reading = Reading(vfo_.frequency);
        return "PWR," + reading.substr(0, reading.rfind(',')) + end;
    }
    if (code == "WIN") return "WIN,128," + Hundreds(vfo_.frequency) + end;
    if (code == "QSC") {
        if (!setting) return "ERR" + end;
        Channel channel = vfo_;
        channel.frequency = std::uint32_t(std::strtoul(fields[1].c_str(), nullptr, 10) * 100);
        if (fields.size() > 3 && !fields[3].empty())
            channel.mode = fields[3] == "AM" ? 1 : fields[3] == "WFM" ? 2 : fields[3] == "NFM" ? 11 : 0;
        if (fields.size() > 4 && !fields[4].empty()) channel.attenuator = fields[4] == "1";
        Tune(channel);
        return "QSC," + Reading(channel.frequency) + end;
    }
    if (code == "SCT") return "SCT," + std::to_string(systems_.size()) + end;
    if (code == "SIH") return "SIH," + std::to_string(systems_.empty() ? 0 : kSystemIndices[0]) + end;
    if (code == "SIN" || code == "TRN") {
        if (!setting) return "ERR" + end;
        const int index = std::atoi(fields[1].c_str());
        const auto found = systems_.find(index);
        if (found == systems_.end()) return "ERR" + end;
        if (code == "TRN") return fields.size() > 2 ? ok() : "TRN,0,0,0,0,0,,,,,,,,,,,," + end;
        if (fields.size() == 2) return "SIN," + Join(found->second) + end;
        // The command's fields after the index are the system's fields from 1 on.
        for (std::size_t k = 2; k < fields.size() && k - 1 < found->second.size(); ++k)
            if (!fields[k].empty()) found->second[k - 1] = fields[k];
        return ok();
    }
    if (code == "CSG") {
        if (setting) {
            csg_ = fields[1];
            return ok();
        }
        return "CSG," + csg_ + end;
    }
    if (code == "QSL") {
        if (setting) {
            qsl_ = command.substr(4);
            return ok();
        }
        return "QSL," + qsl_ + end;
    }
    if (code == "GIN" || code == "CIN" || code == "TIN" || code == "LIN" || code == "SIF" || code == "TFQ" ||
        code == "CSP")
        return ok();
    if (code == "GGA" && gps_)
        return "GGA," + Nmea("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") + end;
    if (code == "RMC" && gps_)
        return "RMC," + Nmea("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W") + end;
    return "ERR" + end;
}
