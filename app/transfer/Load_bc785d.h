// What the BC785D family procedures share: reading the Trunk Tracker driver's fields in the
// device copy, the bank and slot names on the wire, and the settings blob's per-bank fields.
#pragma once

#include "transfer/Load_aor.h"

#include "dravik/blob_layouts.h"
#include "dravik/group_objects.h"
#include "dravik/radio.h"
#include "engine/device_fields.h"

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
inline bool Ticked(const CBankSelect& select, std::size_t bank) {
    return bank < select.m_banks.size() && select.m_banks[bank] != 0;
}
// A field of bank `bankIndex` (0-based) in a per-bank array of the blob.
inline BlobField PerBank(BlobField field, int bankIndex) {
    return field.At(bankIndex, field.width);
}

} // namespace bc785d
