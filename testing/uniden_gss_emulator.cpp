// The GSS scanner emulator.
#include "testing/uniden_gss_emulator.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// The constructor looks a row up by type. A type without a row is still accepted: it gets the name
// "UNKNOWN" and a next_field of 12.
struct ModelRow {
    int type;
    const char* name;
    int next_field; // where "SIN" carries the index of the next system
};
constexpr ModelRow kModels[] = {
    {94, "BC246T", 10}, {101, "BCD396T", 12},  {104, "BCD996T", 12},  {106, "BCT15", 12},
    {107, "BR330", 12}, {128, "BCD996XT", 12}, {129, "BCD396XT", 12}, {138, "BCT15X", 12},
};

// Settings queried by number: the number is part of the key. "SSP" and "TON" repeat it in
// their answers; "BBS", "SGP" and "CSP" do not.
bool Indexed(const std::string& code) {
    return code == "BBS" || code == "SGP" || code == "CSP" || code == "SSP" || code == "TON";
}
bool AnswerRepeatsIndex(const std::string& code) {
    return code == "SSP" || code == "TON";
}

// The position of a word is the kind number used in LocationAlert and alert_heads_. AddAlert and
// AlertAnswer count on exactly three kinds, so a new one has to be added there too.
const char* const kAlertKinds[] = {"POI", "DROAD", "DXING"};

constexpr std::uint64_t kStepMs = 100;  // the scan moves on one channel this often
constexpr std::uint64_t kRestMs = 4000; // a channel whose call ended stays quiet this long

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(text);
    while (std::getline(in, field, ','))
        fields.push_back(field);
    // getline reports no empty field after a final comma, so it is added here: "PRI,1," gives
    // "PRI", "1" and "". Empty text gives no fields.
    if (!text.empty() && text.back() == ',') fields.push_back("");
    return fields;
}

// The reverse of Split: empty fields keep their commas, so a line that is split and joined comes
// back unchanged.
std::string Join(const std::vector<std::string>& fields) {
    std::string text;
    for (std::size_t i = 0; i < fields.size(); ++i)
        text += (i == 0 ? "" : ",") + fields[i];
    return text;
}

// Eight digits in units of 100, padded with zeros: 155500000 becomes "01555000". A remainder below
// 100 is dropped, and the largest 32-bit value still fits in eight digits.
std::string Hundreds(std::uint32_t frequency) {
    char text[16];
    std::snprintf(text, sizeof text, "%08u", frequency / 100);
    return text;
}

// The checksum is the XOR of the characters between "$" and "*", written as two hex digits: "AB"
// gives 0x41 ^ 0x42, so "$AB*03". The body must therefore come without "$" and "*".
std::string Nmea(const std::string& body) {
    unsigned char sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", sum);
    return "$" + body + tail;
}

} // namespace

UnidenGssEmulator::UnidenGssEmulator(int radio_type) : type_(radio_type), memory_(radio_type) {
    model_ = "UNKNOWN";
    next_field_ = 12;
    for (const ModelRow& row : kModels)
        if (row.type == radio_type) {
            model_ = row.name;
            next_field_ = row.next_field;
        }
    // The loop below is bounded by kSystemIndices, so this list needs at least as many names.
    const char* names[] = {"County Fire", "City Police", "Airport"};
    for (std::size_t i = 0; i < std::size(kSystemIndices); ++i) {
        memory_.AddSystem({"CNV", names[i], std::to_string(i + 1) /* quick key */}, kSystemIndices[i]);
    }
    LoadSettings();
    // The memory and the settings are filled above without LockState, so Start has to stay last.
    Start();
}

UnidenGssEmulator::~UnidenGssEmulator() {
    // Stops while the members that Answer reads still exist; they are destroyed right after this
    // body.
    Stop();
}

// Advance moves on before it tunes, so with several channels the first one visited after this is
// the second in the list. A call in progress is not cut short.
void UnidenGssEmulator::SetScanChannels(const std::vector<std::uint32_t>& frequencies) {
    auto lock = LockState();
    channels_ = frequencies;
    position_ = 0;
}

void UnidenGssEmulator::ClearSystems() {
    auto lock = LockState();
    // The location alerts stay, whereas the "CLR" command empties both.
    memory_.Clear();
}

void UnidenGssEmulator::SetGps(bool present) {
    auto lock = LockState();
    gps_ = present;
}

// Counts from the next call on, since a running call already has its end time fixed.
void UnidenGssEmulator::SetCallMs(std::uint64_t call_ms) {
    auto lock = LockState();
    call_ms_ = call_ms;
}

// The key is the exact tuned frequency. While a call is up there, "GLG" gives the id in place of
// the frequency, and "GID" gives the type followed by the id.
void UnidenGssEmulator::SetTalkGroup(std::uint32_t frequency, const std::string& id,
                                     const std::string& type) {
    auto lock = LockState();
    talk_groups_[frequency] = {id, type};
}

// Tells two cases apart: a system that is not held gives an empty string, a held system with an
// empty field gives "0".
std::string UnidenGssEmulator::SystemField(int index, int field) {
    auto lock = LockState();
    if (!memory_.Holds(index)) return {};
    const std::string value = memory_.Field(index, field + 1);
    return value.empty() ? std::string("0") : value;
}

std::string UnidenGssEmulator::MemoryDump() {
    auto lock = LockState();
    return memory_.Dump();
}

int UnidenGssEmulator::SystemCount() {
    auto lock = LockState();
    // Reads the number behind the four characters "SCT,", so "SCT,3" gives 3. An answer shorter
    // than four characters would make substr throw.
    return std::atoi(memory_.Answer({"SCT"}).substr(4).c_str());
}

int UnidenGssEmulator::ObjectCount() {
    auto lock = LockState();
    return memory_.ObjectCount();
}

void UnidenGssEmulator::SetCapacity(int objects) {
    auto lock = LockState();
    memory_.SetCapacity(objects);
}

void UnidenGssEmulator::SetLockedOut(int system, const std::vector<std::string>& ids) {
    auto lock = LockState();
    memory_.SetLockedOut(system, ids);
}

// Goes straight to the memory: the scan does not advance, fixed answers are not consulted and no
// reply end is added.
std::string UnidenGssEmulator::Program(const std::string& line) {
    auto lock = LockState();
    return memory_.Answer(Split(line));
}

bool UnidenGssEmulator::Scanning() {
    auto lock = LockState();
    return scanning_;
}

// Brings the scan up to the present. Answer calls this before it looks at a command, so the scan
// moves when a command arrives and makes up the steps since the last one.
void UnidenGssEmulator::Advance() {
    const std::uint64_t now = NowMs();
    if (in_call_) {
        // A call holds the channel until its end, even if scanning was switched off meanwhile.
        if (now < call_end_ms_) return;
        in_call_ = false;
        // The rest starts when the end is noticed, not when it was due: a call due to end at 5000
        // and noticed at 5300 rests until 9300.
        rest_until_ms_[vfo_.frequency] = now + kRestMs;
        last_step_ms_ = now;
    }
    if (!scanning_ || channels_.empty()) {
        // Time spent halted must not count, or resuming would rush through the missed steps in one
        // go. The end of a call resets the clock above for the same reason.
        last_step_ms_ = now;
        return;
    }
    // Adding the step instead of taking the present time keeps the remainder: after 350 ms three
    // steps are made and 50 ms carry over. It also keeps last_step_ms_ from passing now, where the
    // unsigned difference would wrap.
    while (now - last_step_ms_ >= kStepMs) {
        last_step_ms_ += kStepMs;
        position_ = (position_ + 1) % channels_.size();
        const std::uint32_t frequency = channels_[position_];
        // Starts from the current tuning, so mode and attenuator carry over and the frequency
        // alone changes.
        Channel channel = vfo_;
        channel.frequency = frequency;
        Tune(channel);
        // A frequency that has had no call yet gets a rest time of 0 from the lookup, which has
        // already passed.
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
    // The names of the channel the scanner holds on the frequency (system, group, channel, as
    // the scanner shows them); a frequency of no channel of its memory keeps the old texts.
    std::string system, group, channel;
    // NamesAt runs before either text is chosen, so the three strings are filled by the time they
    // are joined.
    const std::string names = memory_.NamesAt(vfo_.frequency, &system, &group, &channel)
                                  ? system + "," + group + "," + channel
                                  : "Dispatch,County Fire,Conventional";
    std::string text = "GLG," + Hundreds(vfo_.frequency) + ",FM,0,0," + names + ",1,0,,,";
    if (type_ == 128 || type_ == 129) text += ",NONE,NONE,NONE";
    return text;
}

// Scales the level so that 255 becomes 600, then adds the frequency and a flag for a non-zero
// level: level 128 on 155500000 gives "301,01555000,1".
std::string UnidenGssEmulator::Reading(std::uint32_t frequency) {
    const unsigned level = LevelAt(frequency);
    char text[64];
    std::snprintf(text, sizeof text, "%u,%s,%u", level * 600u / 255u, Hundreds(frequency).c_str(),
                  level != 0 ? 1u : 0u);
    return text;
}

std::string UnidenGssEmulator::Status() {
    std::string line1 = "Scanning        ";
    // Overwrites the last three of the 16 characters, so the line keeps its width.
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

// The order of the checks decides who answers: the codes handled directly come first, then the
// replies given to SetAnswer, the memory, the alerts and the settings; what is left over gets
// "ERR". A reply set for a code handled directly, such as "PWR", is therefore not used.
std::string UnidenGssEmulator::Answer(const std::string& command) {
    const std::string end = ReplyEnd();
    Advance();
    const std::vector<std::string> fields = Split(command);
    if (fields.empty()) return {};
    const std::string& code = fields[0];
    // A bare comma counts as a setting: "VOL," sets the volume to 0, because atoi reads an empty
    // field as 0.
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
        // "EPG" does not restart the scan; that takes "KEY,S".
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
        // A reference to the chosen member, so one branch reads and writes both levels.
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
        // Cuts the flag off the reading: "301,01555000,1" becomes "301,01555000".
        return "PWR," + reading.substr(0, reading.rfind(',')) + end;
    }
    if (code == "WIN") return "WIN,128," + Hundreds(vfo_.frequency) + end;
    if (code == "QSC") {
        if (!setting) return "ERR" + end;
        Channel channel = vfo_;
        // Undoes Hundreds. The explicit base 10 matters, because base 0 would take the leading
        // zero of "01555000" for octal.
        channel.frequency = std::uint32_t(std::strtoul(fields[1].c_str(), nullptr, 10) * 100);
        // An empty or absent mode keeps the current one, while a word that is not listed gives
        // mode 0.
        if (fields.size() > 3 && !fields[3].empty())
            channel.mode = fields[3] == "AM" ? 1 : fields[3] == "WFM" ? 2 : fields[3] == "NFM" ? 11 : 0;
        if (fields.size() > 4 && !fields[4].empty()) channel.attenuator = fields[4] == "1";
        Tune(channel);
        return "QSC," + Reading(channel.frequency) + end;
    }
    // Looked up by the whole command, parameters included, so "SIN,5" and "SIN,6" can have
    // different replies.
    const auto fixed = answers_.find(command);
    if (fixed != answers_.end()) return fixed->second + end;
    // "CLR" is kept from the memory because it has to empty the alerts too. An empty answer from
    // the memory passes the command on to the checks below.
    if (code != "CLR") {
        const std::string stored = memory_.Answer(fields);
        if (!stored.empty()) return stored + end;
    }
    if (code == "LIH" || code == "LIN" || code == "CLA" || code == "DLA" || code == "FWD" || code == "REV")
        return AlertAnswer(fields) + end;
    if (code == "SIN" || code == "TRN") return "ERR" + end;
    if (code == "MEM")
        return (type_ == 94 || type_ == 101 || type_ == 107 ? "MEM,42" : "MEM,42,120,45,300,12") + end;
    if (code == "RMB") return "RMB,480" + end;
    if (code == "CLR") {
        memory_.Clear();
        alerts_.clear();
        // The heads must go with the alerts, or they would name erased records. The index counter
        // and the settings are left as they are.
        for (int& head : alert_heads_)
            head = 0;
        return ok();
    }
    // For an indexed code the number belongs to the key, so it takes a third field to store:
    // "SGP,3" asks and "SGP,3,Name" stores. For the others "PRI" asks and "PRI,2" stores.
    if (settings_.count(code) != 0 || (fields.size() > 1 && settings_.count(code + "," + fields[1]) != 0))
        return (Indexed(code) ? fields.size() > 2 : setting) ? Store(fields) + end : Query(fields) + end;
    if (code == "GIN" || code == "CIN" || code == "TIN" || code == "SIF" || code == "TFQ") return ok();
    // Without a GPS both position codes fall through to "ERR".
    if (code == "GGA" && gps_)
        return "GGA," + Nmea("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") + end;
    if (code == "RMC" && gps_)
        return "RMC," + Nmea("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W") + end;
    return "ERR" + end;
}

// ---- Programming memory -----------------------------------------------------------------------

void UnidenGssEmulator::LoadSettings() {
    // Builds each setting as the line that would set it, shaped for the model, and runs the lines
    // through Split and Store. The number of fields in a line, empty ones at its end included,
    // becomes the number in the answer.
    const int t = type_;
    const bool xt = t == 128 || t == 129 || t == 138;
    const bool gps = t == 104 || t == 106 || xt;
    std::vector<std::string> lines;
    if (t == 104 || t == 106 || t == 128 || t == 138)
        lines.push_back(t == 128 ? "BKL,HIGH,CYAN" : "BKL,HIGH,RED");
    else
        lines.push_back(t == 129 ? "BLT,KY,," : "BLT,KY");
    if (t == 94 || t == 101 || t == 107) lines.push_back("BSV,1");
    lines.push_back(xt ? "KBP,5,,0" : "KBP,5");
    // The scanner keeps its opening lines blank-padded to 16 characters.
    if (t != 94) lines.push_back("OMS,Welcome         ,To The          ,Scanner         ,Line Four       ");
    lines.push_back(xt ? "PRI,1,30,4" : "PRI,1");
    if (t != 94) {
        lines.push_back(xt ? "AGV,0,0,6,0,0,," : "AGV,1,0");
        lines.push_back("CNT,8");
    }
    if (gps) {
        lines.push_back("DUD,1");
        // Each comma adds one empty field, so the setting holds 21 values with xt and 20 without.
        lines.push_back("SCN,3,2" + std::string(xt ? 19 : 18, ','));
        lines.push_back("GDO,2,1,0,-5.5,DMS");
        lines.push_back(xt ? "SHK,1,2,3,,," : "SHK,1,2,3,4,5,6");
    }
    const std::string sco = "SCO,500,NFM,1,2,0,1,";
    if (t == 94)
        lines.push_back(sco + "0,1,77");
    else if (t == 107)
        lines.push_back(sco + "1010101010101010,1,77");
    else if (t == 101)
        lines.push_back(sco + "1010101010101010,1,MAN,12,77");
    else
        lines.push_back(sco + "1010101010101010,1,MAN,12,77,1" + (xt ? ",0,0,0" : ""));
    // Range 3, for example, runs from 1030000 to 1130000, in the units that Hundreds writes.
    if (t != 94)
        for (int range = 0; range < 10; ++range)
            lines.push_back("BBS," + std::to_string(range) + "," + std::to_string((100 + range) * 10000) +
                            "," + std::to_string((110 + range) * 10000));
    if (t == 101)
        lines.push_back("CLC,1,1,B,3,4,INF,1010101");
    else if (t == 104 || t == 106)
        lines.push_back("CLC,1,1,,3,4,10,1010101,1,5,42");
    else if (xt)
        lines.push_back("CLC,1,1,,3,4,10,1010101,1,5,42,NONE,RED,1");
    else
        lines.push_back("CLC,0");
    lines.push_back("QSL,1111111111,1111111111,1111111111,1111111111,1111111111,1111111111,1111111111,"
                    "1111111111,1111111111,1111111111");
    if (t == 94)
        lines.push_back("WPR,1");
    else if (t == 101 || t == 107)
        lines.push_back("WXS,INF,1,0");
    else
        lines.push_back(xt ? "WXS,10,1,0,1,0," : "WXS,10,1,0,1");
    for (int group = 1; group <= 5; ++group)
        lines.push_back("SGP," + std::to_string(group) + ",Group " + std::to_string(group) + ",0" +
                        std::to_string(group) + "2345,------,------,------,------,------,------,123456");
    if (t != 94) {
        for (int service = 1; service <= ((t == 101 || t == 107) ? 12 : 20); ++service) {
            const std::string n = std::to_string(service);
            if (t == 101 || t == 107)
                lines.push_back("SSP," + n + ",2,0,1,0");
            else
                lines.push_back("SSP," + n + ",INF,1,5,1," + n + ",3,1" + (xt ? ",NONE,0,0,0" : ""));
        }
    }
    // The endings are added in field order. Type 94 keeps the common part alone, and an xt type
    // gets both the gps and the xt fields, because xt implies gps.
    for (int range = 0; range < 10; ++range) {
        std::string line = "CSP," + std::to_string(range) + ",Range " + std::to_string(range) + "," +
                           std::to_string(2500000 + range * 10000) + "," +
                           std::to_string(2600000 + range * 10000) + ",AUTO,NFM,0,2,0";
        if (t == 107)
            line += ",0,5,1,,";
        else if (t != 94)
            line += ",5,1,0,AUTO,10";
        if (gps) line += ",12,3,0";
        if (xt) line += ",NONE,0,0,0";
        lines.push_back(line);
    }
    lines.push_back("CSG,1111111111");
    if (t != 94) {
        for (int entry = 0; entry < 10; ++entry) {
            std::string line = "TON," + std::to_string(entry) + ",Tone " + std::to_string(entry) + "," +
                               std::to_string(1550000 + entry * 100) + ",NFM,0,2,1,3,1000";
            if (t == 101)
                line += ",0,2000,0,0";
            else if (t == 107)
                line += ",,2000,,";
            else
                line += ",,2000,,,0" + std::string(xt ? ",OFF,0,0,," : "");
            lines.push_back(line);
        }
    }
    for (const std::string& line : lines) {
        const std::vector<std::string> fields = Split(line);
        const std::string key = Indexed(fields[0]) ? fields[0] + "," + fields[1] : fields[0];
        // Creates the entry first, because Store refuses a key it does not find and the line would
        // be lost.
        settings_[key];
        Store(fields);
    }
}

// Merges a set line into a stored setting: an empty field leaves the old value. With "1,30,4"
// stored, "PRI,2,,5" leaves "2,30,5". An indexed code must come with its number in fields[1].
std::string UnidenGssEmulator::Store(const std::vector<std::string>& fields) {
    const std::string& code = fields[0];
    const bool indexed = Indexed(code);
    const std::string key = indexed ? code + "," + fields[1] : code;
    const auto found = settings_.find(key);
    if (found == settings_.end()) return "ERR";
    // Where the answer repeats the number it is stored as the first value; for the other indexed
    // codes it is skipped along with the code.
    std::vector<std::string> values(fields.begin() + (indexed && !AnswerRepeatsIndex(code) ? 2 : 1),
                                    fields.end());
    if (type_ == 107 && code == "SCO" && values.size() == 9) {
        // The BR330 is told fewer fields than it answers with: its P25 fields stay as they are.
        values.insert(values.begin() + 8, 2, std::string());
    }
    std::vector<std::string>& stored = found->second;
    // The list is only ever grown here, so a short line leaves the later fields in place.
    if (stored.size() < values.size()) stored.resize(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!values[i].empty()) stored[i] = values[i];
    return code + ",OK";
}

std::string UnidenGssEmulator::Query(const std::vector<std::string>& fields) {
    const std::string& code = fields[0];
    const auto found = settings_.find(Indexed(code) ? code + "," + fields[1] : code);
    if (found == settings_.end()) return "ERR";
    return code + "," + Join(found->second);
}

// The key is written as Store builds it, such as "PRI" or "SGP,3". An unknown key gives an empty
// list.
std::vector<std::string> UnidenGssEmulator::Setting(const std::string& key) {
    auto lock = LockState();
    const auto found = settings_.find(key);
    return found == settings_.end() ? std::vector<std::string>{} : found->second;
}

void UnidenGssEmulator::SetSetting(const std::string& key, const std::vector<std::string>& fields) {
    auto lock = LockState();
    // Replaces the whole list, where Store would merge, and a new key makes Answer recognise that
    // setting.
    settings_[key] = fields;
}

void UnidenGssEmulator::SetAnswer(const std::string& command, const std::string& reply) {
    auto lock = LockState();
    // The reply is given without its end, which Answer appends.
    answers_[command] = reply;
}

// The alerts of one kind form a chain linked both ways, starting at alert_heads_. Index 0 stands
// for "none" in heads and links, so it must not be used for an alert.
int UnidenGssEmulator::AppendAlert(int kind) {
    const int index = next_alert_++;
    LocationAlert alert;
    alert.kind = kind;
    // A "LIN" query reads ten fields by position, so a record must not have fewer. Slot 0 is the
    // kind's word and slot 1 the name.
    alert.fields = {kAlertKinds[kind], "", "0", "0", "0", "00000000N", "000000000E", "0", "0", "0"};
    int tail = alert_heads_[kind];
    // Walks to the last alert of the kind, which needs a chain that ends in 0.
    while (tail != 0 && alerts_[tail].forward != 0)
        tail = alerts_[tail].forward;
    if (tail == 0)
        alert_heads_[kind] = index;
    else
        alerts_[tail].forward = index;
    alert.reverse = tail;
    alerts_[index] = alert;
    return index;
}

// Joins the neighbours, or moves the head on when the first alert goes, and erases last. The index
// must exist, because the lookup would otherwise add a blank record.
void UnidenGssEmulator::RemoveAlert(int index) {
    const LocationAlert alert = alerts_[index];
    if (alert.reverse != 0)
        alerts_[alert.reverse].forward = alert.forward;
    else
        alert_heads_[alert.kind] = alert.forward;
    if (alert.forward != 0) alerts_[alert.forward].reverse = alert.reverse;
    alerts_.erase(index);
}

int UnidenGssEmulator::AddAlert(int kind, const std::string& name) {
    auto lock = LockState();
    // Larger kinds wrap around: 3 becomes 0 and 4 becomes 1.
    const int index = AppendAlert(kind % 3);
    alerts_[index].fields[1] = name;
    return index;
}

void UnidenGssEmulator::SetAlertForward(int index, int forward) {
    auto lock = LockState();
    // Changes this one link; the reverse links and the heads stay, so "FWD" and "REV" may disagree
    // afterwards.
    alerts_[index].forward = forward;
}

std::vector<std::string> UnidenGssEmulator::Alert(int index) {
    auto lock = LockState();
    const auto found = alerts_.find(index);
    return found == alerts_.end() ? std::vector<std::string>{} : found->second.fields;
}

int UnidenGssEmulator::AlertCount() {
    auto lock = LockState();
    return int(alerts_.size());
}

std::string UnidenGssEmulator::AlertAnswer(const std::vector<std::string>& fields) {
    const std::string& code = fields[0];
    if (fields.size() < 2) return "ERR";
    // These two take a kind's word, the remaining codes an alert's index. "CLA" appends an alert
    // and answers its index; "LIH" answers the head of the chain, with "-1" for an empty one.
    if (code == "LIH" || code == "CLA") {
        int kind = -1;
        for (int k = 0; k < 3; ++k)
            if (fields[1] == kAlertKinds[k]) kind = k;
        if (kind < 0) return "ERR";
        if (code == "CLA") return "CLA," + std::to_string(AppendAlert(kind));
        return "LIH," + (alert_heads_[kind] == 0 ? std::string("-1") : std::to_string(alert_heads_[kind]));
    }
    const int index = std::atoi(fields[1].c_str());
    const auto found = alerts_.find(index);
    if (code == "FWD" || code == "REV") {
        // An unknown index gets "-1" here, the same as the end of a chain, while "DLA" and "LIN"
        // answer "ERR".
        if (found == alerts_.end()) return code + ",-1";
        const int link = code == "FWD" ? found->second.forward : found->second.reverse;
        return code + "," + (link == 0 ? std::string("-1") : std::to_string(link));
    }
    if (found == alerts_.end()) return "ERR";
    LocationAlert& alert = found->second;
    if (code == "DLA") {
        // The record is gone after this call, so alert and found must not be used again.
        RemoveAlert(index);
        return "DLA,OK";
    }
    // "LIN": a query, or a set line with the alert's fields after its index.
    if (fields.size() > 2) {
        // The values start at slot 0, so "LIN,4,,Depot" changes just the name. Another word in
        // slot 0 does not move the alert to that kind's chain.
        const std::vector<std::string> values(fields.begin() + 2, fields.end());
        if (alert.fields.size() < values.size()) alert.fields.resize(values.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            if (!values[i].empty()) alert.fields[i] = values[i];
        return "LIN,OK";
    }
    const std::vector<std::string>& f = alert.fields;
    // The links and the index sit between the fifth and sixth field, so the answer is not laid out
    // like a set line: the sixth value set comes back ninth. A missing link is written as 0 here.
    std::vector<std::string> answer = {f[0],
                                       f[1],
                                       f[2],
                                       f[3],
                                       f[4],
                                       std::to_string(alert.reverse),
                                       std::to_string(alert.forward),
                                       std::to_string(index),
                                       f[5],
                                       f[6],
                                       f[7],
                                       f[8],
                                       f[9]};
    // Fields beyond the first ten exist once a longer set line has stored them.
    for (std::size_t i = 10; i < f.size(); ++i)
        answer.push_back(f[i]);
    answer.push_back(""); // the scanner's answer ends in a comma
    return "LIN," + Join(answer);
}
