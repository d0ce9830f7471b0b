// The Uniden BC250D, BC785D, BC796D and BC296D (radio types 63, 64, 70, 71, 89-92): the whole
// upload and download, model identification, the menu helpers and the global settings. The
// banks, channels and IDs are in Load_bc785d_bank.cpp.
#include "mfc/precompiled.h"

#include "transfer/Load_bc785d.h"

#include "dravik/scan_app.h"
#include "mfc/document.h"

#include <cctype>
#include <cstdlib>
#include <vector>

using namespace bc785d;

namespace {

// One scanner model: the index the driver reports, its two possible radio types, and the key that
// leaves its menus. The key is stored without its CR, because the code that sends it from m_work
// adds one.
struct ModelRow {
    int index;
    WORD typeWithU;
    WORD typeWithoutU;
    const char* exitKey;
};
constexpr ModelRow kModels[] = {
    {4, 71, 64, "KEY07"}, {5, 70, 63, "KEY13"}, {6, 89, 91, "KEY13"}, {7, 90, 92, "KEY13"}};

// Both directions send this before reading or writing banks. IDF, QUF, CDF and MUN have their
// counterparts in the IDN, QUN, CDN and MUA lines that close a transfer which ran to its end.
constexpr const char* kPrepare = "KEY01\rKEY07\rMA001\rDMF\rIDF\rQUF\rCDF\rMUN\r";

} // namespace

// Sets the group's radio type and the menu exit key in m_work. Index 5 gives type 70 with a
// non-zero prefix byte and 63 with a zero one, and KEY13 either way. An index missing from kModels
// leaves both as they were. This has to run before any menu walk, since the walks end by sending
// m_work.
int CMemoryLoader::IdentifyBC785D(Group* group) {
    if (m_link.deviceStatus) m_link.deviceStatus(&m_device);
    const int model = ModelIndex(m_device);
    for (const ModelRow& row : kModels)
        if (row.index == model) {
            m_work = row.exitKey;
            group->m_radioType =
                FieldByte(m_device, UNIDEN_TT_FIELD_MODEL_PREFIX) != 0 ? row.typeWithU : row.typeWithoutU;
        }
    CScanApp& app = *CScanApp::GetScanApp();
    // A missing profile entry reads as 63, so a type 63 scanner writes nothing the first time.
    if (app.GetProfileIntA("Settings", "DefaultRadioType", 63) != int(group->m_radioType))
        app.WriteProfileInt("Settings", "DefaultRadioType", int(group->m_radioType));
    return model;
}

// ---- Menu helpers ------------------------------------------------------------------------------

int CMemoryLoader::WaitMenuTitle(const char* title, int line, CTransfer* dialog) {
    // The result is 0 once the highlighted row starts with `title`, otherwise 1. Models 4 and 7
    // get 1 at once because they are not searched by title, so callers test MenuTitles first.
    if (FixedMenus(ModelIndex(m_device))) return 1;
    const std::size_t length = std::strlen(title);
    for (int i = 0; dialog == nullptr || dialog->m_cancel == 0; ++i) {
        if (SendCommand("KEY07\r", line, dialog) != 0) {
            if (dialog == nullptr) return 1;
            continue;
        }
        // Rounds 0 to 25 run without a wait, later ones pause between the key and the display
        // read, and round 51 gives up with a transfer error.
        if (i > 25) Pause(50);
        if (i > 50) {
            ReportTransferError(CMemoryLoader::kTraceSource, line);
            return 1;
        }
        // The title row is the highlighted one; the scanner draws it on row 4, 2 or 3.
        int taken = -1;
        for (const int row : {4, 2, 3}) {
            if (SendCommand(Format("LCD%d\r", row), line, dialog) != 0) break;
            // Display rows lie 32 bytes apart in the device copy, with text in the first 16
            // columns and the highlight mark in column 16. LCD4 is therefore tested at 3 * 32 + 16
            // = 112.
            if (RowChar(m_device, (row - 1) * 32, 16) == '*') {
                taken = row - 1;
                break;
            }
        }
        // No highlighted row was found, or a row read failed, so the next round presses the key
        // again.
        if (taken < 0) continue;
        if (RowText(m_device, taken * 32, 0, 16).compare(0, length, title) == 0) return 0;
    }
    return 1;
}

// Sends `keys`, if there are any, and answers the offset of the highlighted row: 0, 32, 64 or 96.
// It gives -1 on a failed command or a cancel and 256 when no row is marked, so callers must
// reject both before using the offset with RowChar.
int CMemoryLoader::ReadCursorRow(const char* keys, int line, CTransfer* dialog) {
    if (keys != nullptr && *keys != '\0' && SendCommand(keys, line, dialog) != 0) return -1;
    bool read = false;
    // Only the display read is repeated. Sending the keys again would move the menu on from the
    // entry they opened.
    for (int round = 0; round < 26 && !read; ++round) {
        if (dialog != nullptr && dialog->m_cancel != 0) return -1;
        read = SendCommand("LCD1\rLCD2\rLCD3\rLCD4\r", line, dialog) == 0;
    }
    if (!read) return -1;
    for (int row = 0; row < 4; ++row)
        if (RowChar(m_device, row * 32, 16) == '*') return row * 32;
    return 256;
}

// ---- Search ranges -----------------------------------------------------------------------------

namespace {

// The chain-search entry of range `k`: its mode ("3") or step ("2") menu.
std::string ChainEntry(unsigned k, char entry) {
    // Range 10 is keyed as 0, hence the remainder: k = 10 with entry '3' ends in "KEY02 0", "KEY02
    // 3".
    return Format("KEY04\rKEY02 2\rKEY02 %u\rKEY02 %c\r", k % 10, entry);
}

constexpr DWORD kModel5Steps[] = {5000, 7500, 10000, 12500, 25000, 50000, 100000};
// The position in these tables is the menu choice less one, so their order must match the
// scanner's menu. The extra 6250 shifts what follows: choice 3 is 10000 on model 5 but 7500 on
// model 6.
constexpr DWORD kModel6Steps[] = {5000, 6250, 7500, 10000, 12500, 25000, 50000, 100000};

} // namespace

// Fills the range's tag and limits by direct commands, then its mode and step from the display on
// models 5 and 6; other models leave mode and step untouched. The caller must have set m_number,
// which selects the range as a letter (1 is 'A', 10 is 'J').
int CMemoryLoader::ReadSearchRangeBC785D(Range* range, CTransfer* dialog) {
    const unsigned k = range->m_number;
    const char letter = char(k + 64);
    Show(dialog, IDC_TRANSFER_BANK, Format("SR-%u", k));
    if (SendCommand(Format("TA S %c\r", letter), __LINE__, dialog) != 0) return 1;
    range->m_name = AlphaTag(m_device);
    Show(dialog, IDC_TRANSFER_FREQUENCY, range->m_name);
    if (SendCommand(Format("LL %c\r", letter), __LINE__, dialog) != 0) return 1;
    // The LL and LU replies both land in current_vfo, so this limit is copied out before the next
    // command goes.
    range->parm.low_limit = m_device.current_vfo.low_limit;
    if (SendCommand(Format("LU %c\r", letter), __LINE__, dialog) != 0) return 1;
    range->parm.high_limit = m_device.current_vfo.high_limit;
    const int model = ModelIndex(m_device);
    if (!MenuTitles(model)) return 0;
    // The highlighted row of a chain-search entry; 0 when the walk failed.
    auto readEntry = [&](char entry) -> char {
        if (SendCommand("KEY11\rKEY02 1\r", __LINE__, dialog) != 0) return 0;
        if (WaitMenuTitle(" :CHAIN SEARCH", __LINE__, dialog) != 0) return 0;
        const int row = ReadCursorRow(ChainEntry(k, entry).c_str(), __LINE__, dialog);
        if (row < 0 || row > 255) return 0;
        const char choice = RowChar(m_device, row);
        // The exit key closes the menu here so that the next walk starts from outside it; the
        // character is taken first, because the device copy changes with later replies.
        if (SendCommand(m_work + "\r", __LINE__, dialog) != 0) return 0;
        // An empty row becomes a blank, as 0 is kept for a failed walk. The blank then reads as
        // MOD_FM for the mode and as 0 for the step.
        return choice == 0 ? ' ' : choice;
    };
    const char mode = readEntry('3');
    if (mode == 0) return 1;
    range->parm.modulation = BYTE(mode == '1'   ? MOD_AM
                                  : mode == '3' ? MOD_FM_W
                                  : mode == '4' ? MOD_FM_N
                                                : MOD_FM);
    const char step = readEntry('2');
    if (step == 0) return 1;
    // Choice '4' gives index 3: 12500 on model 5, 10000 on model 6. A character outside the menu
    // falls outside the bounds below and stores 0.
    const int index = step - '1';
    if (model == 5)
        range->parm.step = index >= 0 && index < 7 ? kModel5Steps[index] : 0;
    else
        range->parm.step = index >= 0 && index < 8 ? kModel6Steps[index] : 0;
    return 0;
}

// Mirror of ReadSearchRangeBC785D. The tag goes out first, so a range without limits still gets
// its name; a number above 10 is passed over as a success.
int CMemoryLoader::WriteSearchRangeBC785D(Range* range, CTransfer* dialog) {
    const unsigned k = range->m_number;
    if (k > 10) return 0;
    const char letter = char(k + 64);
    Show(dialog, IDC_TRANSFER_BANK, Format("SR-%u", k));
    Show(dialog, IDC_TRANSFER_FREQUENCY, range->m_name);
    if (SendCommand(Format("TA S %c %-16.16s\r", letter, FixedText(range->m_name, 16).c_str()), __LINE__,
                    dialog) != 0)
        return 1;
    scan_vfo_record& parm = range->parm;
    // The swap is made in the range itself, so the group keeps the corrected order after the
    // transfer. If either limit is 0, neither the limits nor the menu entries are sent.
    if (parm.high_limit < parm.low_limit) std::swap(parm.low_limit, parm.high_limit);
    if (parm.low_limit == 0 || parm.high_limit == 0) return 0;
    // Limits are held in Hz and sent in units of 100 Hz, padded to eight digits: 460000000 goes to
    // range 1 as "LL04600000 A".
    if (SendCommand(Format("LL%08u %c\r", unsigned(parm.low_limit / 100), letter), __LINE__, dialog) != 0)
        return 1;
    if (SendCommand(Format("LU%08u %c\r", unsigned(parm.high_limit / 100), letter), __LINE__, dialog) != 0)
        return 1;
    const int model = ModelIndex(m_device);
    if (!MenuTitles(model)) return 0;
    auto writeEntry = [&](char entry, unsigned choice) {
        if (SendCommand("KEY11\rKEY02 1\r", __LINE__, dialog) != 0) return 1;
        if (WaitMenuTitle(" :CHAIN SEARCH", __LINE__, dialog) != 0) return 1;
        return SendCommand(ChainEntry(k, entry) + Format("KEY02 %u\r", choice) + m_work + "\r", __LINE__,
                           dialog);
    };
    // A modulation other than the four below goes out as choice 5.
    unsigned mode = 5;
    switch (parm.modulation) {
    case MOD_FM:
        mode = 2;
        break;
    case MOD_AM:
        mode = 1;
        break;
    case MOD_FM_W:
        mode = 3;
        break;
    case MOD_FM_N:
        mode = 4;
        break;
    default:
        break;
    }
    if (writeEntry('3', mode) != 0) return 1;
    const DWORD* steps = model == 5 ? kModel5Steps : kModel6Steps;
    const unsigned count = model == 5 ? 7 : 8;
    // A step missing from the model's table goes as the choice after its last one, 8 on model 5
    // and 9 on model 6, which ReadSearchRangeBC785D turns back into 0.
    unsigned choice = count + 1;
    for (unsigned i = 0; i < count; ++i)
        if (steps[i] == parm.step) choice = i + 1;
    return writeEntry('2', choice);
}

// ---- Global settings ---------------------------------------------------------------------------

namespace {

BYTE OnOff(const device& copy) {
    // The state is the character after the two-letter command. Anything but 'N', a reply that is
    // too short included, counts as off.
    return ReplyChar(copy, 2) == 'N' ? 255 : 0;
}

// The chain-search menu entry `entry`, read as its highlighted row's first character.
int ReadChainOption(CMemoryLoader& loader, int entry, CTransfer* dialog, char& choice) {
    if (loader.SendCommand("KEY11\rKEY02 1\r", __LINE__, dialog) != 0) return 1;
    if (loader.WaitMenuTitle(" :CHAIN SEARCH", __LINE__, dialog) != 0) return 1;
    const int row = loader.ReadCursorRow(Format("KEY04\rKEY02 %d\r", entry).c_str(), __LINE__, dialog);
    // This covers the failed read (-1) and the display without a highlighted row (256); `choice`
    // then keeps its old value.
    if (row < 0 || row > 255) return 1;
    choice = RowChar(loader.DeviceCopy(), row);
    return loader.SendCommand(loader.m_work + "\r", __LINE__, dialog);
}

int ReadGlobals(CMemoryLoader& loader, Blob& blob, CTransfer* dialog) {
    // This must refer to the live device record, not a snapshot, because the replies below are all
    // read through it after each command.
    const device& copy = loader.DeviceCopy();
    Show(dialog, IDC_TRANSFER_STATUS, "Global Settings");
    if (FieldByte(copy, UNIDEN_TT_FIELD_MODEL_PREFIX) == 0) {
        Show(dialog, IDC_TRANSFER_FREQUENCY_LABEL, "Slot:");
        Show(dialog, IDC_TRANSFER_BANK, "FIPS");
        std::string list;
        for (unsigned k = 1; k <= 15; ++k) {
            if (loader.SendCommand(Format("FP %02u\r", k), __LINE__, dialog) != 0) return 1;
            const std::string reply = ReplyLine(copy);
            // A reply of another form ends the slot list without failing the transfer, and the
            // codes gathered so far are stored.
            if (reply.compare(0, 5, "FIPS ") != 0) break;
            // The code starts at the ninth character. With CR LF each kept code takes 8 bytes, and
            // the strict comparison below leaves at least one byte of the field over. Slots
            // without a full code are dropped, so the stored list has no gaps.
            const std::string code = reply.size() > 8 ? reply.substr(8, 6) : std::string();
            Show(dialog, IDC_TRANSFER_CHANNEL, Format("%02u", k));
            Show(dialog, IDC_TRANSFER_FREQUENCY, code);
            // Only six-digit codes are kept, and only as many as the list's bytes hold.
            if (code.size() == 6 && code[0] != '-' && list.size() + 8 < layout::kFipsCodes.width)
                list += code + "\r\n";
        }
        WriteSlotText(blob, layout::kFipsCodes, list);
    }
    if (loader.SendCommand("LT\r", __LINE__, dialog) != 0) return 1;
    // The stored numbers are the positions in kLt in WriteGlobals: 0 for LTN, 1 for LTD, 2 for
    // LTF. An unknown letter leaves the blob's value alone.
    switch (FieldByte(copy, UNIDEN_TT_FIELD_LT_LETTER)) {
    case 'F':
        SetBlobNumber(blob, layout::kLT, 2);
        break;
    case 'N':
        SetBlobNumber(blob, layout::kLT, 0);
        break;
    case 'D':
        SetBlobNumber(blob, layout::kLT, 1);
        break;
    default:
        break;
    }
    const std::pair<const char*, BlobField> flags[] = {
        {"LM\r", layout::kLM}, {"BP\r", layout::kBP}, {"EL\r", layout::kEL}};
    for (const auto& [command, field] : flags) {
        if (loader.SendCommand(command, __LINE__, dialog) != 0) return 1;
        SetBlobNumber(blob, field, OnOff(copy));
    }
    if (loader.SendCommand("CT\r", __LINE__, dialog) != 0) return 1;
    // strchr also matches the terminating zero, which is what ReplyChar gives for a short reply.
    // Without the second test such a reply would store 3; a real 'S' stores 2, the place of CTS in
    // kCt.
    if (const char* at = std::strchr("FNS", ReplyChar(copy, 2)); at != nullptr && *at != '\0')
        SetBlobNumber(blob, layout::kCT, DWORD(at - "FNS"));
    if (MenuTitles(ModelIndex(copy))) {
        char choice = 0;
        if (ReadChainOption(loader, 6, dialog, choice) != 0) return 1;
        SetBlobNumber(blob, layout::kChainSearch6, choice == '1' ? 255 : 0);
        if (ReadChainOption(loader, 3, dialog, choice) != 0) return 1;
        // Stored counting from 0: choice '2' is kept as 1, and WriteGlobals adds the 1 back.
        SetBlobNumber(blob, layout::kChainSearch3, BYTE(choice - '1'));
        if (ReadChainOption(loader, 4, dialog, choice) != 0) return 1;
        SetBlobNumber(blob, layout::kChainSearch4, choice == '1' ? 255 : 0);
    }
    if (loader.SendCommand("KEY00\rDS\r", __LINE__, dialog) != 0) return 1;
    SetBlobNumber(blob, layout::kDS, OnOff(copy));
    return 0;
}

int WriteGlobals(CMemoryLoader& loader, Blob& blob, CTransfer* dialog) {
    const device& copy = loader.DeviceCopy();
    Show(dialog, IDC_TRANSFER_STATUS, "Global Settings");
    if (FieldByte(copy, UNIDEN_TT_FIELD_MODEL_PREFIX) == 0) {
        Show(dialog, IDC_TRANSFER_FREQUENCY_LABEL, "Slot:");
        Show(dialog, IDC_TRANSFER_BANK, "FIPS");
        const std::string list = ReadSlotText(blob, layout::kFipsCodes);
        unsigned k = 0;
        // Codes are numbered by their place in the list, so they fill the scanner's slots from 1
        // upward without gaps.
        for (const std::string& code : FipsCodes(list)) {
            ++k;
            Show(dialog, IDC_TRANSFER_CHANNEL, Format("%02u", k));
            Show(dialog, IDC_TRANSFER_FREQUENCY, code);
            if (loader.SendCommand(Format("FP %02u %-6.6s\r", k, code.c_str()), __LINE__, dialog) != 0)
                return 1;
        }
    }
    static const char* const kLt[] = {"LTN\r", "LTD\r", "LTF\r"};
    // A stored value of 3 or more sends no LT line, leaving the scanner's setting as it is.
    if (const DWORD lt = BlobNumber(blob, layout::kLT); lt < 3) loader.SendCommand(kLt[lt], __LINE__, dialog);
    const std::pair<const char*, BlobField> flags[] = {
        {"LM", layout::kLM}, {"BP", layout::kBP}, {"EL", layout::kEL}, {"DS", layout::kDS}};
    for (const auto& [command, field] : flags)
        if (loader.SendCommand(Format("%s%c\r", command, BlobNumber(blob, field) != 0 ? 'N' : 'F'), __LINE__,
                               dialog) != 0)
            return 1;
    static const char* const kCt[] = {"CTF\r", "CTN\r", "CTS\r"};
    // The remainder keeps the index inside the three lines whatever the blob holds.
    if (loader.SendCommand(kCt[BlobNumber(blob, layout::kCT) % 3], __LINE__, dialog) != 0) return 1;
    if (!MenuTitles(ModelIndex(copy))) return 0;
    const std::string exit = loader.m_work;
    // Each line assumes the CHAIN SEARCH title is highlighted and ends by leaving the menu. The
    // loop below therefore finds the title afresh before sending each one.
    const std::string lines[] = {
        Format("KEY04\rKEY02 4\rKEY02 %c\r%s\r", BlobNumber(blob, layout::kChainSearch4) != 0 ? '1' : '2',
               exit.c_str()),
        Format("KEY04\rKEY02 6\rKEY02 %c\r%s\r", BlobNumber(blob, layout::kChainSearch6) != 0 ? '1' : '2',
               exit.c_str()),
        Format("KEY04\rKEY02 3\rKEY02 %u\r%s\r", unsigned(BlobNumber(blob, layout::kChainSearch3) + 1),
               exit.c_str())};
    for (const std::string& line : lines) {
        if (loader.SendCommand("KEY11\rKEY02 1\r", __LINE__, dialog) != 0) return 1;
        if (loader.WaitMenuTitle(" :CHAIN SEARCH", __LINE__, dialog) != 0) return 1;
        if (loader.SendCommand(line, __LINE__, dialog) != 0) return 1;
    }
    return 0;
}

Blob* SettingsBlob(Group* group) {
    // A blob shorter than the layout counts as none, since the field offsets used by the callers
    // would reach past its end.
    Blob* blob = scan_fetch_blob(group, layout::kKind, 255, layout::kSize);
    return blob != nullptr && blob->Size() >= layout::kSize ? blob : nullptr;
}

} // namespace

// "123456\r\n654321\r\n12" gives two codes, as the short third entry stops the scan. A code
// followed directly by LF is not taken either: LF is skipped only between entries.
std::vector<std::string> bc785d::FipsCodes(const std::string& text) {
    std::vector<std::string> codes;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '\r' || text[at] == '\n') {
            ++at;
            continue;
        }
        std::size_t end = at;
        // The cast is needed because isdigit is undefined for negative char values.
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        if (end - at != 6 || (end < text.size() && text[end] != '\r')) break;
        codes.push_back(text.substr(at, 6));
        at = end;
    }
    return codes;
}

// AC erases the whole radio, so it goes out only when the settings and all banks are ticked;
// otherwise banks left out of the transfer would be lost. The bank count falls back to 10 when the
// radio gives none.
void CMemoryLoader::ClearScannerMemory(DWORD timeout, CTransfer* dialog) {
    m_memoryCleared = 0;
    bool all = m_bankSelect.m_settings != 0;
    const std::size_t banks = m_radio != nullptr && m_radio->banks != 0 ? m_radio->banks : 10;
    for (std::size_t b = 0; b < banks; ++b)
        all = all && Ticked(m_bankSelect, b);
    if (!all) return;
    Show(dialog, IDC_TRANSFER_STATUS, "Erasing Radio Memory");
    // Only a clear the scanner took and finished lets the writers skip empty slots.
    const WORD status = m_link.rawCommand ? m_link.rawCommand("AC\r") : WORD(0x8000);
    const bool answered = status == 0 && WaitReply(timeout, dialog) == 0 &&
                          FieldByte(m_device, DEVICE_FIELD_REPLY_RECEIVED) != 0;
    const std::string reply = ReplyLine(m_device);
    m_memoryCleared = answered && reply.compare(0, 2, "NG") != 0 && reply.compare(0, 3, "ERR") != 0 ? 255 : 0;
}

int CMemoryLoader::ReadIdList(Bank* bank, CTransfer* dialog, const IdSlotStep& read) {
    const Radio& radio = *m_radio;
    std::vector<Object*>& users = bank->Users();
    // `users` refers to the bank's own list, so this loop relies on AddObject making that list
    // longer.
    while (users.size() < radio.idSlotsPerBank)
        bank->AddObject(new User);
    for (std::size_t s = 0; s < users.size() && s < radio.idSlotsPerBank; ++s) {
        auto* user = dynamic_cast<User*>(users[s]);
        if (user == nullptr) continue;
        // Whether this slot's read told the operator itself (a box asked, a refusal shown).
        const BYTE reportedBefore = m_failureReported;
        // The flag is cleared to see whether this one read reports a failure, then merged with its
        // earlier state so that an older report is not lost. Without this the operator could get
        // two messages for one failure, or none.
        m_failureReported = 0;
        const int result = read(user, int(s));
        const bool reported = m_failureReported != 0;
        m_failureReported = BYTE(m_failureReported | reportedBefore);
        if (result == 0) continue;
        // The reader found the end of the scanner's list. That is a success, and the remaining
        // slots keep what they held.
        if (result == kIdListEnds) return 0;
        if (!reported && (dialog == nullptr || dialog->m_cancel == 0))
            ReportTransferError(kTraceSource, __LINE__);
        return 1;
    }
    return 0;
}

int CMemoryLoader::WriteIdList(Bank* bank, const IdSlotStep& write) {
    const Radio& radio = *m_radio;
    std::vector<Object*>& users = bank->Users();
    for (std::size_t s = 0; s < users.size() && s < radio.idSlotsPerBank; ++s) {
        auto* user = dynamic_cast<User*>(users[s]);
        if (user == nullptr) continue;
        // Only a slot with nothing in it at all: a Type I ID may be its block and fleet alone.
        if (m_memoryCleared != 0 && EmptyId(user->m_id) && user->m_id.flags == 0) continue;
        // The slot index is passed along, so an ID after skipped empty slots still goes to its own
        // place.
        if (write(user, int(s)) != 0) return 1;
    }
    return 0;
}

// ---- Upload and download -----------------------------------------------------------------------

void CMemoryLoader::UploadBC785D(Group* group, CTransfer* dialog) {
    // Reads the scanner into the group. A failure sets `failed`, which makes the later loops and
    // the settings part fall through.
    IdentifyBC785D(group);
    const WORD identified = group->m_radioType;
    SendCommand(kPrepare, __LINE__, dialog);
    Radio& radio = *m_radio;
    if (radio.NormalizeGroup(group) != 0) return;
    // Shaping the group to the rig's layout must not undo the identified model.
    group->m_radioType = identified;
    const bool settings = m_bankSelect.m_settings != 0;
    bool failed = false;
    if (settings) {
        Show(dialog, IDC_TRANSFER_STATUS, "Search Ranges");
        // Every range of the scanner gets its place in the group.
        for (std::size_t have = GroupRanges(group).size(); have < radio.searchRanges; ++have)
            group->AddObject(new Range);
        const std::vector<Range*> ranges = GroupRanges(group);
        for (std::size_t i = 0; i < ranges.size() && i < radio.searchRanges && !failed; ++i) {
            // With a first bank number of 1, the first range gets 1 and so the letter 'A' in its
            // commands.
            ranges[i]->m_number = WORD(i + radio.firstBank);
            failed = ReadSearchRangeBC785D(ranges[i], dialog) != 0;
        }
    }
    const std::vector<Bank*> banks = GroupBanks(group);
    for (std::size_t i = 0; i < banks.size() && i < radio.banks && !failed; ++i) {
        Bank* bank = banks[i];
        if (bank == nullptr) continue;
        bank->m_bankNumber = WORD(radio.firstBank + i);
        if (Ticked(m_bankSelect, i)) failed = ReadBankBC785D(bank, group, dialog) != 0;
    }
    Blob* blob = failed ? nullptr : SettingsBlob(group);
    if (blob != nullptr) {
        Show(dialog, IDC_TRANSFER_STATUS, "ID Bank Tags");
        Show(dialog, IDC_TRANSFER_FREQUENCY_LABEL, "ID Bank:");
        // Both bounds matter: radio.banks for what the scanner has, kBanks for the tag places in
        // the blob.
        for (int b = 0; b < int(radio.banks) && b < layout::kBanks && !failed; ++b) {
            if (!Ticked(m_bankSelect, std::size_t(b))) continue;
            Show(dialog, IDC_TRANSFER_BANK, Format("%u", unsigned(b + 1)));
            for (int t = 0; t < layout::kIdTags && !failed; ++t) {
                // Bank and tag both go as letters: b = 1 and t = 2 ask for "TA L B C".
                failed = SendCommand(Format("TA L %c %c\r", 'A' + b, 'A' + t), __LINE__, dialog) != 0;
                if (failed) break;
                const std::string tag = AlphaTag(m_device);
                WriteUnterminatedText(*blob, layout::IdTag(b, t), FixedText(tag, 16), ' ');
                Show(dialog, IDC_TRANSFER_CHANNEL, std::string(1, char('A' + b)));
                Show(dialog, IDC_TRANSFER_FREQUENCY, Format("%-16.16s", tag.c_str()));
            }
        }
        if (!failed && settings) failed = ReadGlobals(*this, *blob, dialog) != 0;
        if (!failed) SendLinesWithRetry("KEY01\rIDN\rQUN\rCDN\rMUA\r", dialog);
    }
    // This runs after a failure too, because the group may already hold part of what was read.
    if (m_document != nullptr) m_document->SetModifiedFlag(TRUE);
}

// Writes the group to the scanner: banks first, then the ranges and global settings if ticked. Any
// failed step returns at once, before the closing lines.
void CMemoryLoader::DownloadBC785D(Group* group, CTransfer* dialog) {
    IdentifyBC785D(group);
    const WORD identified = group->m_radioType;
    Radio& radio = *m_radio;
    if (radio.NormalizeGroup(group) != 0) return;
    group->m_radioType = identified;
    // The erase must come before the first write, or it would wipe what was just sent. It also
    // settles m_memoryCleared, which WriteIdList consults.
    ClearScannerMemory(25000, dialog);
    SendCommand(kPrepare, __LINE__, dialog);
    const std::vector<Bank*> banks = GroupBanks(group);
    for (std::size_t i = 0; i < banks.size() && i < radio.banks; ++i) {
        Bank* bank = banks[i];
        if (bank == nullptr) continue;
        bank->m_bankNumber = WORD(radio.firstBank + i);
        if (Ticked(m_bankSelect, i) && WriteBankBC785D(bank, group, dialog) != 0) return;
    }
    Blob* blob = SettingsBlob(group);
    if (blob == nullptr) return;
    if (m_bankSelect.m_settings != 0) {
        Show(dialog, IDC_TRANSFER_STATUS, "Search Ranges");
        const std::vector<Range*> ranges = GroupRanges(group);
        for (std::size_t i = 0; i < ranges.size() && i < radio.searchRanges; ++i) {
            ranges[i]->m_number = WORD(i + radio.firstBank);
            if (WriteSearchRangeBC785D(ranges[i], dialog) != 0) return;
        }
        if (WriteGlobals(*this, *blob, dialog) != 0) return;
    }
    SendLinesWithRetry("IDN\rQUN\rCDN\rMUA\rKEY01\r", dialog);
}
