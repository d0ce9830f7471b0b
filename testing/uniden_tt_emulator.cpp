// The Uniden Trunk Tracker emulator.
#include "testing/uniden_tt_emulator.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The display code each "MD" value stands for, per model kind (the scanners' own tables).
const std::vector<int>& ModeCodes(int kind) {
    // The place in a table is the "MD" value and the number there is the code; ModeValue()
    // searches from code back to value. The tables are built once and live to the end of the
    // program, so the returned reference stays valid.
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
// The mode code of a trunk ID search: every talk group of the trunked system is followed.
constexpr int kTrunkIdSearch = 15;

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

std::string UnidenTtFormat(const char* format, unsigned a, unsigned b = 0, unsigned c = 0) {
    char text[96];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// 154100000 Hz gives 1541000, which the replies print as "01541000". The lines that set a
// frequency multiply by 100 again, so anything finer than 100 Hz is lost on the way.
unsigned Units(std::uint32_t hz) {
    return unsigned(hz / 100);
}

// Texts of the "TB" reply by "TR" code.
const char* TrunkText(int code) {
    static const char* const texts[] = {"E2-800", "E2-800",    "TYPE1",       "E2-900",   "E2-UHF",
                                        "E2-VHF", "EDCS WIDE", "EDCS NARROW", "EDCS SCT", "LTR"};
    return code >= 0 && code <= 9 ? texts[code] : "E2-800";
}

// Names set over the port are stored trimmed and sent at exactly 16 characters: "Fire" goes out
// with 12 spaces behind it, and a longer name is cut.
std::string UnidenTtPadded(const std::string& text) {
    std::string out = text.substr(0, 16);
    out.resize(16, ' ');
    return out;
}

std::string Trimmed(const std::string& text) {
    const std::size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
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

// Stop() is called here and not left to the base class: by the time a base destructor runs, this
// class's members are gone and its overrides are no longer reached.
UnidenTtEmulator::~UnidenTtEmulator() {
    Stop();
}

void UnidenTtEmulator::SetMemory(int number, const Memory& memory) {
    auto hold = LockState();
    memories_tt_[number] = memory;
}

// Looks the number up without creating it, since the scan visits whatever memories_tt_ holds.
UnidenTtEmulator::Memory UnidenTtEmulator::MemoryAt(int number) {
    auto hold = LockState();
    const auto found = memories_tt_.find(number);
    return found == memories_tt_.end() ? Memory{} : found->second;
}

// The call only joins a queue. It goes on the air when the scan steps onto its exact frequency, in
// Unsolicited(), so a call on a frequency that no memory holds keeps waiting. An empty id_field
// makes it a conventional call; a held one stays on past duration_ms until ReleaseCalls().
void UnidenTtEmulator::Transmit(std::uint32_t frequency, const std::string& id_field,
                                std::uint32_t duration_ms, bool held) {
    auto hold = LockState();
    pending_.push_back({frequency, id_field, duration_ms, held});
}

void UnidenTtEmulator::ReleaseCalls() {
    auto hold = LockState();
    for (Transmission& waiting : pending_)
        waiting.held = false;
    // A call that was not held keeps its start time; only a released one is counted anew.
    if (!on_air_ || !on_air_->held) return;
    on_air_->held = false;
    // Its time is counted from the release: a program that saw the call late still sees all of it.
    on_air_since_ms_ = NowMs();
}

bool UnidenTtEmulator::Scanning() {
    auto hold = LockState();
    return mode_code_ == 0 && !on_air_;
}

void UnidenTtEmulator::HoldManual() {
    auto hold = LockState();
    // Manual mode is code 7 on kinds 4 to 7 and code 2 elsewhere. The table of kinds 4 to 7 has no
    // 2, and ModeValue() would turn it into 0, the value for scanning; code 7 stands at place 9
    // there and gives "MD09".
    mode_code_ = (kind_ >= 4 && kind_ <= 7) ? 7 : 2;
}

int UnidenTtEmulator::CurrentBank() {
    auto hold = LockState();
    return bank_;
}

void UnidenTtEmulator::ReportChannelFlags(bool on) {
    auto hold = LockState();
    channel_flags_ = on;
}

void UnidenTtEmulator::SetSearchRange(int index, const SearchRange& range) {
    auto hold = LockState();
    ranges_[index] = range;
}

UnidenTtEmulator::SearchRange UnidenTtEmulator::SearchRangeAt(int index) {
    auto hold = LockState();
    return ranges_[index];
}

void UnidenTtEmulator::SetModelText(const std::string& model) {
    auto hold = LockState();
    model_ = model;
}

void UnidenTtEmulator::SetBank(int index, const Bank& bank) {
    auto hold = LockState();
    banks_[index] = bank;
}

UnidenTtEmulator::Bank UnidenTtEmulator::BankAt(int index) {
    auto hold = LockState();
    return banks_[index];
}

int UnidenTtEmulator::Clears() {
    auto hold = LockState();
    return clears_;
}

void UnidenTtEmulator::RefuseClear(bool refuse) {
    auto hold = LockState();
    refuse_clear_ = refuse;
}

void UnidenTtEmulator::RefuseIdSlot(const std::string& slot) {
    auto hold = LockState();
    refused_id_slot_ = slot;
}

void UnidenTtEmulator::SetFips(int slot, const std::string& code) {
    auto hold = LockState();
    fips_[slot] = code;
}

std::string UnidenTtEmulator::FipsAt(int slot) {
    auto hold = LockState();
    const auto found = fips_.find(slot);
    return found == fips_.end() ? std::string() : found->second;
}

void UnidenTtEmulator::SetLimits(std::uint32_t lower, std::uint32_t upper) {
    auto hold = LockState();
    limits_.lower = lower;
    limits_.upper = upper;
}

UnidenTtEmulator::SearchRange UnidenTtEmulator::Limits() {
    auto hold = LockState();
    return limits_;
}

UnidenTtEmulator::Bank& UnidenTtEmulator::BankOf(char letter) {
    return banks_[letter - 'A'];
}

std::string UnidenTtEmulator::ReplyEnd() const {
    return "\r";
}

// The first match wins where a code is repeated: code 8 on kind 0 gives 11, the lowest of its
// places. A code missing from the table gives 0, which reads as scanning.
unsigned UnidenTtEmulator::ModeValue(int code) const {
    const std::vector<int>& codes = ModeCodes(kind_);
    for (std::size_t v = 0; v < codes.size(); ++v)
        if (codes[v] == code) return unsigned(v);
    return 0;
}

std::string UnidenTtEmulator::ModeReply() const {
    int code = mode_code_;
    // Code 13 stands in the tables of kinds 0 and 1 alone, at place 6, so the reply is "MD06". It
    // is set before the call test and is not 0, so programming wins over a trunked call.
    if (programming_ && (kind_ == 0 || kind_ == 1)) code = 13;
    // A call that carries a talk-group ID is a trunked call: the scanner follows it in its
    // trunk ID search (all IDs), not on a memory channel.
    if (code == 0 && on_air_ && !on_air_->id_field.empty()) code = kTrunkIdSearch;
    return UnidenTtFormat("MD%02u", ModeValue(code));
}

// On kind 0, memory 12 with 154100000 Hz, not trunked and with tone index 0 reads "C012 F01541000
// TF N00". The four further flags come before the tone when channel_flags_ is set. A number above
// 999 shows its last three digits.
std::string UnidenTtEmulator::ChannelReply(int number) const {
    const auto found = memories_tt_.find(number);
    const Memory memory = found == memories_tt_.end() ? Memory{} : found->second;
    const char* tone = ThreeDigitTones(kind_) ? " N%03u" : " N%02u";
    std::string flags = memory.trunked ? " TN" : " TF";
    if (channel_flags_) {
        flags += memory.delay != "F" ? " DN" : " DF";
        flags += memory.lockout ? " LN" : " LF";
        flags += memory.attenuator ? " AN" : " AF";
        flags += memory.ar ? " RN" : " RF";
    }
    return UnidenTtFormat("C%03u F%08u", unsigned(number % 1000), Units(memory.frequency)) + flags +
           UnidenTtFormat(tone, unsigned(memory.tone_index));
}

char UnidenTtEmulator::MenuChoice(const std::string& path) {
    auto hold = LockState();
    const auto found = menu_choices_.find(path);
    return found == menu_choices_.end() ? '1' : found->second;
}

void UnidenTtEmulator::SetMenuChoice(const std::string& path, char choice) {
    auto hold = LockState();
    menu_choices_[path] = choice;
}

void UnidenTtEmulator::HideMenuTitles(bool hide) {
    auto hold = LockState();
    hide_titles_ = hide;
}

// True means the menu used the key up; false lets AnswerKey() go on with it. The path gathers a
// piece per key: a digit, "4" for KEY04, "K3" for KEY03. After KEY11, the digits 3 and 1 and
// KEY04, choice '1' is stored under "3" and the path is "314".
bool UnidenTtEmulator::MenuKey(const std::string& key) {
    if ((kind_ < 4 || kind_ > 7) && kind_ != 2 && kind_ != 3) return false;
    // A digit is a candidate until KEY04 or leaving the menu confirms it, and it is stored under
    // the path from before the digit. Clearing it makes a second commit do nothing.
    auto commit = [this] {
        if (last_choice_ != 0) menu_choices_[last_choice_path_] = last_choice_;
        last_choice_ = 0;
    };
    if (key == "KEY11") {
        menu_open_ = true;
        menu_path_.clear();
        menu_entry_ = -1;
        menu_choosing_ = false;
        last_choice_ = 0;
        return true;
    }
    if (!menu_open_) return false;
    // On kinds 5 and 6 KEY07 steps through the menu titles, so leaving falls to KEY13. On the
    // other kinds KEY07 leaves and does not get to the stepping below.
    const bool titles = kind_ == 5 || kind_ == 6;
    const std::string exit = titles ? "KEY13" : "KEY07";
    if (key == exit || key == "KEY00" || key == "KEY01") {
        commit();
        menu_open_ = false;
        // KEY00 and KEY01 close the menu but report false, so AnswerKey() still restarts the scan
        // with them.
        return key == exit;
    }
    if (key == "KEY07") {
        // The entry starts at -1, so the first KEY07 lands on title 0. It is taken modulo 3 where
        // it is used, so the titles go round.
        ++menu_entry_;
        menu_choosing_ = false;
    } else if (key == "KEY03") {
        menu_path_ += "K3";
    } else if (key == "KEY04") {
        commit();
        // Taking a title adds its number once: KEY11, KEY07, KEY07, KEY04 gives the path "T14".
        // menu_choosing_ keeps a further KEY04 from adding it again.
        if (menu_entry_ >= 0 && !menu_choosing_) menu_path_ += "T" + std::to_string(menu_entry_ % 3);
        menu_path_ += "4";
        menu_choosing_ = true;
    } else if (StartsWith(key, "KEY02 ") && key.size() == 7) {
        last_choice_path_ = menu_path_;
        last_choice_ = key[6];
        menu_path_ += key[6];
    }
    return true;
}

// A row is 16 characters of text, two spaces and 16 marks, with '*' on the active row. While
// titles are being stepped through that is row 4; otherwise it is row 1, with the choice stored
// for the current path.
std::string UnidenTtEmulator::MenuRow(int row) const {
    std::string text, marks(16, ' ');
    const bool title = menu_entry_ >= 0 && !menu_choosing_;
    if (title && row == 4) {
        text = hide_titles_ ? " :OTHER" : kMenuTitles[menu_entry_ % 3];
        marks[0] = '*';
    } else if (!title && row == 1) {
        const auto found = menu_choices_.find(menu_path_);
        text = std::string(1, found == menu_choices_.end() ? '1' : found->second) + " CHOICE";
        marks[0] = '*';
    }
    return UnidenTtPadded(text) + "  " + marks;
}

std::string UnidenTtEmulator::AnswerKey(const std::string& key) {
    if (MenuKey(key)) return "OK";
    if (key == "KEY00" || key == "KEY01") {
        mode_code_ = 0;
        programming_ = false;
        if (on_air_) { // scanning resumes past the active channel
            on_air_.reset();
            id_ended_ = false;
            squelch_ = false;
            Advance();
            // The reply holds two lines, "OK" and "-"; Answer() adds the end of the second. The
            // call is already gone, so Unsolicited() does not send a "-" for it again.
            return "OK" + ReplyEnd() + "-";
        }
    } else if (key == "KEY07") {
        mode_code_ = (kind_ >= 4 && kind_ <= 7) ? 7 : 2;
    } else if (key == "KEY13H") {
        programming_ = true;
    } else if (key == "KEY13") {
        programming_ = false;
    } else if (StartsWith(key, "KEY02 ") && key.size() == 7) {
        // Keys 1 to 9 are banks 0 to 8 and key 0 is bank 9: (1 + 9) % 10 is 0 and (0 + 9) % 10 is
        // 9. With the shift on, key 1 is bank 10. KEY04 in programming mode then makes the
        // selected bank the current one.
        selected_bank_ = (key[6] - '0' + 9) % 10 + (shifted_ ? 10 : 0);
    } else if (key == "KEY14" && kind_ == 3) {
        shifted_ = !shifted_;
    } else if (key == "KEY04") {
        if (programming_) bank_ = selected_bank_;
    }
    return "OK";
}

std::string UnidenTtEmulator::Answer(const std::string& command) {
    const std::string end = ReplyEnd();
    const std::uint32_t frequency = vfo_.frequency;
    if (command == "MD") return ModeReply() + end;
    // The BC895XLT has no model query: its driver knows it by its radio type alone, and a model
    // text would make it another model.
    if (command == "SI") return kind_ == 0 ? "ERR" + end : "SI " + model_ + end;
    if (command == "SQ") return std::string(squelch_ ? "+" : "-") + end;
    // Integer arithmetic from the left: an open squelch gives 40 + 25600 / 296 = 126, a closed one
    // 40.
    if (command == "SG") {
        const unsigned level = squelch_ ? 100 : 0;
        return UnidenTtFormat("S%03u F%08u", 40 + level * 256 / 296, Units(frequency)) + end;
    }
    if (command == "WI") return UnidenTtFormat("WN000 F%08u", Units(frequency)) + end;
    // A Type II bank's band plan on the display (the BC780): its base in MHz, then, a KEY04
    // further each, its step in kHz and its offset, from the plan its "TR" line set.
    if (command == "LCD FRQ" && kind_ == 2) {
        const std::string& path = menu_path_;
        // The path must be 3, a bank digit, 1, then 4 or 5, with up to two more KEY04 behind it.
        // Its length of 4, 5 or 6 thus picks the base, the step or the offset.
        const bool plan = menu_open_ && path.size() >= 4 && path.size() <= 6 && path[0] == '3' &&
                          path[2] == '1' && (path[3] == '4' || path[3] == '5') &&
                          path.find_first_not_of('4', 4) == std::string::npos;
        if (!plan) return "FRQ [  ------" + end;
        // Values the plan lacks stay 0, as sscanf leaves them alone. Digit 1 is bank 0 and digit 0
        // is bank 9. A base of 4060000 is shown as "406.0000".
        unsigned base = 0, step = 0, offset = 0;
        std::sscanf(banks_[(path[1] - '0' + 9) % 10].plan.c_str(), "%u %u %u", &base, &step, &offset);
        // Base in 100 Hz: MHz with four decimals; step in Hz: kHz with three.
        if (path.size() == 4) return UnidenTtFormat("FRQ [ %3u.%04u", base / 10000, base % 10000) + end;
        if (path.size() == 5) return UnidenTtFormat("FRQ [ %4u.%03u", step / 1000, step % 1000) + end;
        return UnidenTtFormat("FRQ [   %03u", offset) + end;
    }
    // The display lines a menu shows its current choice on, in the ninth character.
    if ((command == "LCD LINE1" || command == "LCD LINE2") && (kind_ == 2 || kind_ == 3)) {
        const auto found = menu_choices_.find(menu_path_);
        const char choice = !menu_open_ ? ' ' : found == menu_choices_.end() ? '1' : found->second;
        return command.substr(4) + " [~" + choice + UnidenTtPadded(" CHOICE") + "]" + end;
    }
    // An empty reply means AnswerMemory() does not take the line, so it goes on below. The "RM"
    // and "DL" answers further down therefore serve only the kinds that skip this step.
    if (kind_ <= 7 || kind_ == 10) {
        const std::string reply = AnswerMemory(command);
        if (!reply.empty()) return reply + end;
    }
    if (command == "TB") {
        const bool trunked = memories_tt_.count(channel_) != 0 && memories_tt_[channel_].trunked;
        return std::string("TB ") + char('A' + bank_) + (trunked ? " E2-800 N" : " E2-800 F") + end;
    }
    if (command == "MA") return ChannelReply(channel_) + end;
    // "MA012" makes 12 the current channel, on which per-channel commands such as "CS" then work,
    // and takes the scanner out of scanning. A channel without a memory tunes to 0.
    if (StartsWith(command, "MA") && command.size() == 5) {
        channel_ = std::atoi(command.c_str() + 2);
        mode_code_ = (kind_ >= 4 && kind_ <= 7) ? 7 : 2;
        const auto found = memories_tt_.find(channel_);
        Channel tuned = vfo_;
        tuned.frequency = found == memories_tt_.end() ? 0 : found->second.frequency;
        Tune(tuned);
        return ChannelReply(channel_) + end;
    }
    // In "PM012T01541000" the channel is at 2 to 4, the trunk letter at 5 and the frequency at 6
    // to 13, here 154100000 Hz. The memory's other fields are kept. Programming mode makes it
    // trunked whatever the letter.
    if (StartsWith(command, "PM") && command.size() >= 14) {
        Memory& memory = memories_tt_[std::atoi(command.substr(2, 3).c_str())];
        memory.frequency = std::uint32_t(std::strtoul(command.substr(6, 8).c_str(), nullptr, 10)) * 100;
        memory.trunked = programming_ || command[5] == 'T';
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
    // The banks the scan takes: the scanner keeps a choice and reports it as it was given.
    if (command == "SB") return "SB " + scan_banks_ + end;
    if (StartsWith(command, "SB ")) {
        scan_banks_ = command.substr(3);
        return "SB " + scan_banks_ + end;
    }
    if (command == "IS") return "IS " + id_lists_ + end;
    if (StartsWith(command, "IS ")) {
        id_lists_ = command.substr(3);
        return "IS " + id_lists_ + end;
    }
    if (command == "IC") return std::string("IC A1") + end;
    if (StartsWith(command, "TA ")) return command + " Tag " + command.substr(3) + end;
    if (StartsWith(command, "LCD") && command.size() == 4 && menu_open_)
        return command + "  " + MenuRow(command[3] - '0') + end;
    if (StartsWith(command, "LCD") && command.size() == 4)
        return command + "  " + "Display line " + command.substr(3) + "  " + "                " + end;
    if (StartsWith(command, "KEY")) return AnswerKey(command) + end;
    return "OK" + end;
}

// Returns the reply without its line end, or an empty text for a line not handled here. The order
// of the tests matters: forms told apart by length or kind come before the general ones, as with
// the "TR" lines.
std::string UnidenTtEmulator::AnswerMemory(const std::string& c) {
    const std::size_t n = c.size();
    Memory& memory = memories_tt_[channel_];
    // In "TBN A" or "LOF" the third letter is the new state: 'N' turns the flag on, another letter
    // turns it off.
    auto set = [](bool& flag, char state) {
        flag = state == 'N';
        return std::string("OK");
    };
    if (c == "AC") {
        if (refuse_clear_) return "NG";
        ++clears_;
        // `memory` refers into the map being cleared, so nothing may use it past this line. Search
        // ranges, limits and FIPS codes are not touched.
        memories_tt_.clear();
        banks_.clear();
        return "OK";
    }
    // The length tells a query from a set line: "TA C 012" asks for the name, and a text from
    // position 9 on stores one. The other "TA" lines below work the same way, with lengths of
    // their own.
    if (StartsWith(c, "TA C ") && n >= 8) {
        Memory& named = memories_tt_[std::atoi(c.substr(5, 3).c_str())];
        if (n == 8) return c + " " + UnidenTtPadded(named.name);
        named.name = Trimmed(c.substr(9));
        return "OK";
    }
    if (StartsWith(c, "TA S ") && n >= 6) {
        SearchRange& range = ranges_[c[5] - 'A'];
        if (n == 6) return c + " " + UnidenTtPadded(range.name);
        range.name = Trimmed(c.substr(7));
        return "OK";
    }
    // The reply has the form of the set line, as "LL01540000 A" for a lower edge of 154000000 Hz.
    // The second letter picks the lower or the upper edge.
    if ((StartsWith(c, "LL ") || StartsWith(c, "LU ")) && n == 4) {
        const SearchRange& range = ranges_[c[3] - 'A'];
        return c.substr(0, 2) + UnidenTtFormat("%08u ", Units(c[1] == 'L' ? range.lower : range.upper)) +
               c[3];
    }
    if ((StartsWith(c, "LL") || StartsWith(c, "LU")) && n == 12 && c[10] == ' ') {
        SearchRange& range = ranges_[c[11] - 'A'];
        (c[1] == 'L' ? range.lower : range.upper) =
            std::uint32_t(std::strtoul(c.substr(2, 8).c_str(), nullptr, 10)) * 100;
        return "OK";
    }
    if (StartsWith(c, "TA B ") && n >= 6) {
        Bank& bank = BankOf(c[5]);
        if (n == 6) return c + " " + UnidenTtPadded(bank.name);
        bank.name = Trimmed(c.substr(7));
        return "OK";
    }
    if (StartsWith(c, "TA L ") && n >= 8) {
        std::string& tag = BankOf(c[5]).tags[(c[7] - 'A') % 10];
        if (n == 8) return c + " " + UnidenTtPadded(tag);
        tag = Trimmed(c.substr(9));
        return "OK";
    }
    if (StartsWith(c, "TA I ") && n >= 9) {
        Id& id = BankOf(c[5]).ids[c.substr(7, 2)];
        if (n == 9) return c + " " + UnidenTtPadded(id.name);
        id.name = Trimmed(c.substr(10));
        return "OK";
    }
    if (StartsWith(c, "TG ") && n >= 7) {
        Bank& bank = BankOf(c[3]);
        const std::string slot = c.substr(5, 2);
        if (n == 7) {
            if (slot == refused_id_slot_) return "NG";
            const auto found = bank.ids.find(slot);
            // A slot can exist with just a name or a flag, left by a "TA I" or "BA I" line, so an
            // empty text counts as no ID too.
            const bool none = found == bank.ids.end() || found->second.text.empty();
            return c + " " + (none ? std::string("------") : found->second.text);
        }
        const std::string text = c.substr(8);
        // An ID of nothing but zeros empties the slot: "TG A A1 000000" drops its name and flag
        // with it, and the next query reads "------". Another ID replaces the text and keeps the
        // name.
        if (text.find_first_not_of('0') == std::string::npos)
            bank.ids.erase(slot);
        else
            bank.ids[slot].text = text;
        return "OK";
    }
    // The ID slot of the bank selected on the keypad (BC245XLT) or of the scan list (BC895XLT).
    if (StartsWith(c, "IC ") && n == 5 && (kind_ == 0 || kind_ == 1)) {
        if (c.substr(3, 2) == refused_id_slot_) return "NG";
        Bank& bank = banks_[selected_bank_];
        const auto found = bank.ids.find(c.substr(3, 2));
        const std::string text = found == bank.ids.end() || found->second.text.empty() ? std::string("------")
                                                                                       : found->second.text;
        // Kind 0 leaves out the bank letter: with bank 1 selected, an empty slot A1 reads "IC A1
        // ------" on kind 0 and "IC B A1 ------" on kind 1.
        if (kind_ == 0) return "IC " + c.substr(3, 2) + " " + text;
        return std::string("IC ") + char('A' + selected_bank_) + " " + c.substr(3, 2) + " " + text;
    }
    if ((c == "LL" || c == "LU") && (kind_ <= 1 || kind_ == 3))
        return c + UnidenTtFormat("%08u", Units(c[1] == 'L' ? limits_.lower : limits_.upper));
    if ((StartsWith(c, "LL") || StartsWith(c, "LU")) && n == 10 && (kind_ <= 1 || kind_ == 3)) {
        (c[1] == 'L' ? limits_.lower : limits_.upper) =
            std::uint32_t(std::strtoul(c.substr(2, 8).c_str(), nullptr, 10)) * 100;
        return "OK";
    }
    // The PRO-2052 names its trunk types in its own words and numbers them its own way.
    if (c == "TB" && kind_ == 3) {
        static const char* const kTexts[] = {"", "E2-800", "TYPE1", "E2-900", "E2-UHF", "E2-VHI", "EDACS"};
        const Bank& bank = banks_[bank_];
        const int code = bank.trunk_code >= 1 && bank.trunk_code <= 6 ? bank.trunk_code : 1;
        return std::string("TB ") + char('A' + bank_) + " " + kTexts[code] + (bank.trunking ? " N" : " F");
    }
    // The PRO-2052, the BC780 and the BCT8 number the trunk types of "TR" their own way.
    // A band plan's own "TR" line ("TR A 4 04060000 0250 380 1") and its read-back.
    if (StartsWith(c, "TR ") && n == 26 && c[25] >= '1' && c[25] <= '3' &&
        (kind_ == 6 || kind_ == 7 || kind_ == 10))
        BankOf(c[3]).plans[c[25] - '1'] = c.substr(7, 17);
    // Reads back one of a bank's three plans. The "TR" line above stores the 17 characters from
    // position 7 as the plan and then goes on to the trunk type handling below, which sends its
    // reply.
    if (StartsWith(c, "BC ") && n == 5 && c[4] >= '1' && c[4] <= '3' &&
        (kind_ == 6 || kind_ == 7 || kind_ == 10)) {
        const std::string& plan = BankOf(c[3]).plans[c[4] - '1'];
        return c + " " + (plan.empty() ? std::string("00000000 0000 000") : plan);
    }
    if (StartsWith(c, "TR ") && n >= 6 && (kind_ == 2 || kind_ == 3 || kind_ == 10)) {
        static const int kCodes[] = {0, 2, 1, 3, 4, 5, 6, 7, 9};
        static const int kBct8Codes[] = {0, 2, 1, 3, 4, 5, 6, 7, 8, 9};
        const int number = std::atoi(c.c_str() + 5);
        // The test keeps the number inside the tables, whose place 0 is filler because numbers
        // start at 1. "TR A 2" becomes code 1. Kind 2 ends at 8, which is code 9.
        if (number < 1 || number > (kind_ == 3 ? 6 : kind_ == 2 ? 8 : 9)) return "NG";
        if (kind_ == 10) {
            BankOf(c[3]).trunk_code = kBct8Codes[number];
            BankOf(c[3]).plan = n > 7 ? c.substr(7) : std::string();
            return "OK";
        }
        // The scanner has no "TBN": a bank given a trunk type trunks.
        Bank& bank = BankOf(c[3]);
        bank.trunk_code = kCodes[number];
        bank.trunking = true;
        bank.plan = n > 7 ? c.substr(7) : std::string();
        return "OK";
    }
    // Slots run from 1 to 15. "FP 05" reads back as "FIPS 05 ------" until a code is stored, so
    // the reply's first word is not the command's.
    if (StartsWith(c, "FP ") && n >= 5 && kind_ == 2) {
        const int slot = std::atoi(c.substr(3, 2).c_str());
        if (slot < 1 || slot > 15) return "NG";
        if (n == 5) {
            const auto found = fips_.find(slot);
            const std::string code = found == fips_.end() || found->second.empty() ? "------" : found->second;
            return UnidenTtFormat("FIPS %02u ", unsigned(slot)) + code;
        }
        fips_[slot] = Trimmed(c.substr(6));
        return "OK";
    }
    if (c == "TB" && kind_ == 1) {
        const Bank& bank = banks_[selected_bank_];
        return std::string("TB ") + char('A' + selected_bank_) + " " + TrunkText(bank.trunk_code) +
               (bank.trunking ? " N" : " F");
    }
    if (StartsWith(c, "TB ") && n == 4) {
        const Bank& bank = BankOf(c[3]);
        return std::string("TB ") + c[3] + " " + TrunkText(bank.trunk_code) + (bank.trunking ? " N" : " F");
    }
    if ((StartsWith(c, "TBN ") || StartsWith(c, "TBF ")) && n == 5) return set(BankOf(c[4]).trunking, c[2]);
    // Reached by the kinds that the "TR" block above does not take. Their number is stored
    // unchanged, and TrunkText() uses it directly as its index.
    if (StartsWith(c, "TR ") && n >= 6) {
        BankOf(c[3]).trunk_code = std::atoi(c.c_str() + 5);
        return "OK";
    }
    if (StartsWith(c, "FB ") && n >= 6) {
        Bank& bank = BankOf(c[3]);
        const int block = (c[5] - '0') & 7;
        if (n == 6) return c + UnidenTtFormat(" %02u", unsigned(bank.fleet[block]));
        bank.fleet[block] = std::atoi(c.c_str() + 7);
        return "OK";
    }
    if (StartsWith(c, "IR ") && n == 4) return std::string("IR") + BankOf(c[3]).ir + " " + c[3];
    if (StartsWith(c, "IR") && n == 5) {
        BankOf(c[4]).ir = c[2];
        return "OK";
    }
    if (StartsWith(c, "EA ") && n == 4) return std::string("EA") + (BankOf(c[3]).ea ? 'N' : 'F') + " " + c[3];
    if ((StartsWith(c, "EAN ") || StartsWith(c, "EAF ")) && n == 5) return set(BankOf(c[4]).ea, c[2]);
    if (StartsWith(c, "PC ") && n >= 4) {
        Bank& bank = BankOf(c[3]);
        // The value follows the letter directly, as in "PC A005", so the reply can be sent back as
        // a set line.
        if (n == 4) return std::string("PC ") + c[3] + UnidenTtFormat("%03u", unsigned(bank.priority));
        bank.priority = std::atoi(c.c_str() + 4);
        return "OK";
    }
    // Zero stands for off: a value of 2 reads "TCN A P2" and 0 reads "TCF A".
    if (StartsWith(c, "TC ") && n == 4) {
        const Bank& bank = BankOf(c[3]);
        return bank.tc != 0 ? std::string("TCN ") + c[3] + UnidenTtFormat(" P%u", unsigned(bank.tc))
                            : std::string("TCF ") + c[3];
    }
    if (StartsWith(c, "TCN ") && n >= 8) {
        BankOf(c[4]).tc = std::atoi(c.c_str() + 7);
        return "OK";
    }
    if (StartsWith(c, "TCF ") && n == 5) {
        BankOf(c[4]).tc = 0;
        return "OK";
    }
    // `rest` starts at the same word for a query and a set line: "BA C 012" and "BAN C 012" both
    // leave "C 012". 'C' is followed by a memory number, 'I' by a bank letter and an ID slot.
    if (StartsWith(c, "BA") && n >= 8 && (c[2] == ' ' || c[2] == 'N' || c[2] == 'F')) {
        const bool query = c[2] == ' ';
        const std::string rest = c.substr(query ? 3 : 4);
        bool* flag = nullptr;
        if (rest[0] == 'C')
            flag = &memories_tt_[std::atoi(rest.c_str() + 2)].ba;
        else if (rest[0] == 'I' && rest.size() >= 6)
            flag = &BankOf(rest[2]).ids[rest.substr(4, 2)].ba;
        if (flag == nullptr) return "";
        if (query) return std::string("BA") + (*flag ? 'N' : 'F') + " " + rest;
        return set(*flag, c[2]);
    }
    if (c == "CS")
        return UnidenTtFormat("CS%03u", unsigned(memory.tone_index)) + (memory.tone_locked ? "L" : "");
    if (StartsWith(c, "CS") && n >= 5) {
        memory.tone_index = std::atoi(c.substr(2, 3).c_str());
        memory.tone_locked = n > 5 && c[5] == 'L';
        return "OK";
    }
    if (c == "RM") return "RM " + memory.mode;
    if (StartsWith(c, "RM ")) {
        memory.mode = c.substr(3);
        return "OK";
    }
    if (c == "DL") return memory.delay == "F" ? std::string("DLF") : "DLN" + memory.delay;
    if (c == "DLF" || StartsWith(c, "DLN")) {
        // "F" as the delay means off, and a bare "DLN" stands for "+2".
        memory.delay = c == "DLF" ? "F" : n > 4 ? c.substr(4) : "+2";
        return "OK";
    }
    if (c == "ST") return "ST " + (memory.step == "A" ? std::string("AUTO") : memory.step);
    if (StartsWith(c, "ST ")) {
        memory.step = c.substr(3);
        return "OK";
    }
    // These lines set a flag of the current channel, except "AF" on kind 10, which sets one of a
    // bank: channels 1 to 50 lie in bank 0, and channel 51 gives (51 - 1) / 50 = 1.
    if (n == 3 && (c[2] == 'N' || c[2] == 'F')) {
        if (StartsWith(c, "LO")) return set(memory.lockout, c[2]);
        if (StartsWith(c, "AT")) return set(memory.attenuator, c[2]);
        if (StartsWith(c, "AR")) return set(memory.ar, c[2]);
        // The BCT8's EDACS setting of the bank its current channel lies in.
        if (StartsWith(c, "AF") && kind_ == 10) return set(banks_[(channel_ - 1) / 50].af, c[2]);
    }
    return "";
}

// upper_bound finds the next number above channel_ even when channel_ itself holds no memory. With
// memories 3 and 7 the scan goes from 3 or 5 to 7, and from 7 back to 3. Without memories the
// scanner stays where it is.
void UnidenTtEmulator::Advance() {
    if (memories_tt_.empty()) return;
    auto next = memories_tt_.upper_bound(channel_);
    if (next == memories_tt_.end()) next = memories_tt_.begin();
    channel_ = next->first;
    Channel tuned = vfo_;
    tuned.frequency = next->second.frequency;
    vfo_ = tuned;
}

// Gives the lines the scanner sends unasked. One run does one of two things: it sees whether the
// call on the air is over or, with none there, takes the next scan step when due and looks for a
// waiting call. Timing goes by NowMs(), not by the argument.
std::string UnidenTtEmulator::Unsolicited(std::uint64_t) {
    const std::string end = ReplyEnd();
    const std::uint64_t now = NowMs();
    std::string out;
    if (on_air_) {
        const std::uint64_t on_air_ms = now - on_air_since_ms_;
        if (on_air_ms < on_air_->duration_ms || on_air_->held) return out;
        const bool trunked = !on_air_->id_field.empty();
        // id_ended_ lets "ID E" go out once, though this runs again during the carrier's tail. A
        // trunked call of 500 ms is due to send it at 500 ms and "-" at 600 ms; if first looked at
        // after that, both go out together.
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
        // The call is copied before erase() makes the iterator invalid, and the break must follow
        // for the same reason. Calls on one frequency go on the air in the order they were queued.
        on_air_ = *waiting;
        pending_.erase(waiting);
        on_air_since_ms_ = now;
        squelch_ = true;
        out += "+" + end;
        if (!on_air_->id_field.empty())
            out += "ID S " + on_air_->id_field + UnidenTtFormat(" %08u", Units(vfo_.frequency)) + end;
        break;
    }
    return out;
}
