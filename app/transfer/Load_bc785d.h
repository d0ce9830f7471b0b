// What the BC785D family procedures share: reading the Trunk Tracker driver's fields in the
// device copy, the bank and slot names on the wire, and the settings blob's per-bank fields.
#pragma once

#include "transfer/Load_aor.h"

#include "dravik/blob_layouts.h"
#include "dravik/group_objects.h"
#include "dravik/id_record.h"
#include "dravik/radio.h"
#include "engine/device_fields.h"

#include <functional>
#include <string>
#include <vector>

namespace bc785d {

using namespace aor_transfer;
namespace layout = trunk_settings_layout;

inline int ModelIndex(const device& copy) {
    return FieldByte(copy, UNIDEN_TT_FIELD_MODEL_INDEX);
}
inline bool MenuTitles(int model) {
    return model == 5 || model == 6;
}
// Models 4 and 7 reach their menus by fixed keys; 5 and 6 find the entries by their titles.
inline bool FixedMenus(int model) {
    return model == 4 || model == 7;
}
// Character `n` of the last reply; 0 past its end, so a short reply never reads stale text.
inline char ReplyChar(const device& copy, std::size_t n) {
    const std::string line = ReplyLine(copy);
    return n < line.size() ? line[n] : '\0';
}
// The tag of the last "TA" reply (every kind lands in the current record's text).
inline std::string AlphaTag(const device& copy) {
    std::string tag(copy.current_vfo.info_text, strnlen(copy.current_vfo.info_text, 16));
    tag.erase(tag.find_last_not_of(' ') + 1);
    return tag;
}
// First text character of the display row at `offset` (0, 32, 64, 96).
inline char RowChar(const device& copy, int offset, int column = 0) {
    return char(FieldByte(copy, UNIDEN_TT_FIELD_DISPLAY_ROWS + offset + column));
}
inline std::string RowText(const device& copy, int offset, int from, int count) {
    std::string text;
    for (int i = from; i < from + count && i < 16; ++i) {
        const char c = RowChar(copy, offset, i);
        if (c == '\0') break;
        text += c;
    }
    return text;
}
// The slot name of ID list slot `s`: "A1" ... "A9", "A0", "B1" ...
inline char SlotLetter(int s) {
    return char('A' + s / 10);
}
inline unsigned SlotDigit(int s) {
    return unsigned((s % 10 + 1) % 10);
}
inline unsigned GroupDigit(int s) {
    return unsigned((s / 10 + 1) % 10);
}
// The group's banks in order; its main list also holds its search ranges.
inline std::vector<Bank*> GroupBanks(Group* group) {
    std::vector<Bank*> banks;
    for (Object* object : group->Banks())
        if (auto* bank = dynamic_cast<Bank*>(object)) banks.push_back(bank);
    return banks;
}
inline std::vector<Range*> GroupRanges(Group* group) {
    std::vector<Range*> ranges;
    for (Object* object : group->Banks())
        if (auto* range = dynamic_cast<Range*>(object)) ranges.push_back(range);
    return ranges;
}
// An ID slot holds nothing: no value, not an individual ID, no Type I block or fleet. (A Type I
// ID may carry its block and fleet with a value of 0.)
inline bool EmptyId(const IdRecord& id) {
    return id.value == 0 && (id.flags & 1) == 0 && id.block == 0 && id.fleet == 0;
}
inline bool Ticked(const CBankSelect& select, std::size_t bank) {
    return bank < select.m_banks.size() && select.m_banks[bank] != 0;
}
// The delays a bank's menu offers, in the order of its choices "1" to "8".
inline constexpr short kBankDelays[8] = {0, 1000, 2000, 4000, -1, -2, -5, -10};
// The menu choice of a bank delay; one the menu does not offer goes as 2000 ("3").
inline unsigned BankDelayChoice(short delay) {
    for (unsigned i = 0; i < 8; ++i)
        if (kBankDelays[i] == delay) return i + 1;
    return 3;
}
// The bank delay of a menu choice; another character leaves `delay` as it was.
inline short BankDelayOfChoice(char choice, short delay) {
    return choice >= '1' && choice <= '8' ? kBankDelays[choice - '1'] : delay;
}
// The "ST" line of a channel's step; a step off the scanner's list goes as `otherwise`. Only
// the BC785D family lists 6.25 kHz (Load_bc785d_bank.cpp).
const char* StepLine(DWORD step, bool lists6250, const char* otherwise);
// The "DL" line of a channel's delay; one the scanner does not offer goes as 2 s.
const char* DelayLine(short delay);
// How the keypad Trunk Trackers write an ID in their "TG" lines (ScannerIdText, for the bank's
// trunk type): six digits, Motorola and EDACS IDs, and LTR where the scanner takes it.
inline constexpr uint32_t kKeypadIdKinds = IdKindBit(ID_KIND_MOTOROLA_TYPE_I) |
                                           IdKindBit(ID_KIND_MOTOROLA_TYPE_II) | IdKindBit(ID_KIND_EDACS) |
                                           IdKindBit(ID_KIND_EDACS_NARROW);
// The PRO-2052: "000000" for no ID, "0" for a zero one; the BC895XLT family's Trunk Trackers the
// same with LTR.
inline constexpr ScannerIdForm kPro2052IdForm{.noId = "000000", .digits = 6, .kinds = kKeypadIdKinds};
inline constexpr ScannerIdForm kTrunkTrackerIdForm{
    .noId = "000000", .digits = 6, .kinds = kKeypadIdKinds | IdKindBit(ID_KIND_LTR)};
// The BC785D family: "0" for no ID, and LTR.
inline constexpr ScannerIdForm kBc785dIdForm{
    .noId = "0", .digits = 6, .kinds = kKeypadIdKinds | IdKindBit(ID_KIND_LTR)};
// The BCT8 and BC245XLT: every number in six digits ("000000" for none), an individual EDACS ID
// as its number, no LTR.
inline constexpr ScannerIdForm kSixDigitIdForm{
    .noId = "000000", .digits = 6, .zeroFilled = true, .individualEdacs = false, .kinds = kKeypadIdKinds};
// Takes the ID of a "TG" or "IC" reply (its text from the ninth character, "------" for none)
// into the user, read with the plain ID styles (Load_bc895xlt.cpp).
void TakeIdReply(const device& copy, User& user, Bank& bank);
// The scanner would not give the ID slot a "TG" line asked for: it answered "NG", which is a
// reply but no ID (taken as one, the slot would read as empty).
inline bool IdSlotRefused(const device& copy) {
    return ReplyLine(copy).compare(0, 2, "NG") == 0;
}
// A slot that holds no ID keeps no name or ID options either.
inline void ForgetEmptySlot(User& user) {
    if (!EmptyId(user.m_id)) return;
    user.m_name.clear();
    user.m_idOption = 0;
    user.m_idOptionCompanion = 0;
}
// A field of bank `bankIndex` (0-based) in a per-bank array of the blob.
inline BlobField PerBank(BlobField field, int bankIndex) {
    return field.At(bankIndex, field.width);
}

// ---- What the keypad-programmed models share (Load_bc895xlt.cpp) ----

// Up to ten attempts at one line, pausing a little longer before each; true when answered.
bool TenTries(CMemoryLoader& loader, const std::string& line, int sourceLine, CTransfer* dialog);
// The opening and closing lines of a keypad transfer; true when the opening went through.
bool StartSequence(CMemoryLoader& loader, CTransfer* dialog);
void Restore(CMemoryLoader& loader, CTransfer* dialog);
// `step` for each of the group's first search ranges (numbered from the first bank number);
// with `create` the group gets every range the scanner has. 1 when a step stopped.
int EachRange(CMemoryLoader& loader, Group* group, bool create, const std::function<int(Range*)>& step);
// A bank's channels in order, each given its number; after a memory clear an empty one is
// passed over but keeps its place. 1 when `write` stopped.
int WriteChannels(CMemoryLoader& loader, Bank& bank, CTransfer* dialog,
                  const std::function<int(Chan*)>& write);
// A bank's channels read in order; a trunk frequency takes the bank's trunk type.
int ReadChannels(CMemoryLoader& loader, Bank& bank, CTransfer* dialog);
// The "TR" line of a bank's trunk type, empty for a type without one. A VHF or UHF Type II
// plan's missing base, step and offset take the defaults, kept in the bank; the step goes
// divided by `stepDivisor`.
std::string TrunkLine(Bank& bank, char letter, unsigned stepDivisor);
// The trunk type and band flag of a "TB" trunk code (1 E2-800 ... 9 LTR; another code: a
// conventional bank) (Load_bc785d_bank.cpp).
void TakeTrunkCode(Bank& bank, int code);
// The two-digit size code of a "FB" reply; a short reply, non-digits or a code above 14 count
// as 0.
BYTE SizeCodeOf(const device& copy);
// Stores the size code read for `block` and the blocks it covers; answers the next block to
// read (8 or more: the map is complete).
int StoreSizeCode(Bank& bank, int block, BYTE code);
// A search range's mode and step, keyed into the range's menu and read back off the display
// (Load_pro2052.cpp). 1 when a key went unanswered.
int WriteRangeMenu(CMemoryLoader& loader, Range* range, CTransfer* dialog);
int ReadRangeMenu(CMemoryLoader& loader, Range* range, CTransfer* dialog);
// The FIPS codes of a list text: six-digit numbers each ended by CR or the text's end; an entry
// of another form ends the list (Load_bc785d.cpp).
std::vector<std::string> FipsCodes(const std::string& text);

} // namespace bc785d
