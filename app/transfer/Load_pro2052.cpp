// The PRO-2052 (radio type 43): twenty banks with their trunk type, fleet map, channels and
// ID codes, and the search ranges. Channels go through the rig's memory write; a range's mode
// and step have no command and are keyed into the range's menu and read back off the display.
#include "mfc/precompiled.h"

#include "transfer/Load_bc785d.h"

#include "shell/rig.h"

#include "dravik/id_format.h"
#include "dravik/id_record.h"
#include "mfc/document.h"
#include "win/dialogs.h"

#include <algorithm>
#include <cctype>
#include <cstring>

using namespace bc785d;

namespace {

// Trunk type 2 stands for several of the scanner's replies. These bits tell them apart in the
// bank's flags, and none set means E2-800.
constexpr DWORD kPro2052Flag900 = 0x10, kPro2052FlagVhf = 0x20, kPro2052FlagUhf = 0x40;
constexpr DWORD kPro2052ClearTimeout = 10000;

// The digit a range's mode or step is keyed in with and shown as; the last entry of each
// table stands for every value the scanner lacks.
constexpr BYTE kModeDigits[] = {MOD_AM, MOD_FM, MOD_FM_W, MOD_FM_N};
// The place in the table is the digit: 12500 is fourth, so it is keyed as 4 and a 4 reads back as
// 12500. Reordering the entries changes both directions.
constexpr DWORD kStepDigits[] = {5000, 7500, 10000, 12500, 25000, 50000, 100000};

// An unlisted mode gives 5, one past the table, and ModeOfDigit turns a 5 into FM.
char ModeDigit(BYTE mode) {
    for (std::size_t i = 0; i < std::size(kModeDigits); ++i)
        if (kModeDigits[i] == mode) return char('1' + i);
    return '5';
}

// An unlisted step gives 8, which StepOfDigit reads back as 0.
char StepDigit(DWORD step) {
    for (std::size_t i = 0; i < std::size(kStepDigits); ++i)
        if (kStepDigits[i] == step) return char('1' + i);
    return '8';
}

// The digit comes off the display and may be anything, so it is checked before it becomes an
// index.
BYTE ModeOfDigit(char digit) {
    return digit >= '1' && digit <= '4' ? kModeDigits[digit - '1'] : BYTE(MOD_FM);
}

DWORD StepOfDigit(char digit) {
    return digit >= '1' && digit <= '7' ? kStepDigits[digit - '1'] : 0;
}

// Without a dialog there is nothing to cancel from, so the run counts as not cancelled.
bool Pro2052Cancelled(CTransfer* dialog) {
    return dialog != nullptr && dialog->m_cancel != 0;
}

// The range's menu entry ("mode" 3, "step" 2), reached from the scan display.
std::vector<std::string> RangeMenuKeys(const Range& range, char entry) {
    // One key per string lets callers join them or send them singly. WriteRangeMenu relies on the
    // order: the first five lead to the range and the sixth opens the entry. Only the last digit
    // of the number is keyed, so range 10 goes as 0.
    return {"KEY01\r",
            "KEY11\r",
            "KEY02 4\r",
            "KEY02 1\r",
            Format("KEY02 %u\r", unsigned(range.m_number % 10)),
            Format("KEY02 %c\r", entry)};
}

} // namespace

// ---- Download ------------------------------------------------------------------------------------

int CMemoryLoader::WriteIdCodePRO2052(User* user, Bank* bank, CTransfer* dialog, int slot) {
    IdRecord& id = user->m_id;
    const char letter = SlotLetter(slot);
    const unsigned digit = SlotDigit(slot);
    Show(dialog, IDC_TRANSFER_CHANNEL, Format("%c%u", letter, digit));
    Show(dialog, IDC_TRANSFER_FREQUENCY, user->m_name);
    // The record is held by reference, so the upper four bits are cleared in the group's own ID as
    // well as in the text sent.
    id.size_code &= 0x0F;
    const std::string text = ScannerIdText(id, bank->m_trunkType, bc785d::kPro2052IdForm);
    // Adding 64 turns bank 1 into the letter A. The result is not tested, so an ID the scanner
    // refuses does not stop the list.
    TenTries(*this, Format("TG %c %c%u %s\r", char(bank->m_bankNumber + 64), letter, digit, text.c_str()),
             __LINE__, dialog);
    return 0;
}

int CMemoryLoader::WriteBankPRO2052(Bank* bank, Group*, CTransfer* dialog) {
    const char b = char(bank->m_bankNumber + 64);
    Show(dialog, IDC_TRANSFER_BANK, Format("%u", unsigned(bank->m_bankNumber)));
    const std::string trunk = TrunkLine(*bank, b, 10);
    // An empty trunk line means there is nothing to send and is not an error; only a line that was
    // sent and failed ends the bank.
    if (!trunk.empty() && !TenTries(*this, trunk, __LINE__, dialog)) return 1;
    if (bank->m_trunkType == 1)
        for (int k = 0; k < 8; ++k)
            TenTries(*this, Format("FB %c %d %02u\r", b, k, unsigned(bank->m_fleetMap[k] & 0x0F)), __LINE__,
                     dialog);
    if (WriteChannels(*this, *bank, dialog,
                      [&](Chan* channel) { return WriteChannelBC895XLT(channel, dialog); }) != 0)
        return 1;
    // A cancelled bank returns 0, not 1, so the caller carries on to its end and still reaches
    // Restore.
    if (Pro2052Cancelled(dialog)) return 0;
    AppendAndSend("MA001\r", __LINE__, dialog);
    Show(dialog, IDC_TRANSFER_FREQUENCY_LABEL, "ID Code:");
    return WriteIdList(bank, [&](User* user, int s) { return WriteIdCodePRO2052(user, bank, dialog, s); });
}

// Sets the mode and then the step by walking the menu twice, since each walk can open one entry.
// The first line that fails ends it with 1.
int bc785d::WriteRangeMenu(CMemoryLoader& loader, Range* range, CTransfer* dialog) {
    std::vector<std::string> mode = RangeMenuKeys(*range, '3');
    // The way to the range goes as one block that is retried as a whole. The entry key and the
    // digit follow singly.
    const std::string opening = mode[0] + mode[1] + mode[2] + mode[3] + mode[4];
    if (loader.SendLinesWithRetry(opening, dialog) != 0) return 1;
    const std::vector<std::string> keys = {
        mode[5],
        Format("KEY02 %c\r", ModeDigit(range->parm.modulation)),
    };
    for (const std::string& key : keys)
        if (loader.AppendAndSend(key.c_str(), __LINE__, dialog) != 0) return 1;
    // The second walk begins again from the scan display, so it does not depend on where the mode
    // entry left the menu. The closing KEY01 is the key each walk opens with.
    std::vector<std::string> step = RangeMenuKeys(*range, '2');
    step.push_back(Format("KEY02 %c\r", StepDigit(range->parm.step)));
    step.push_back("KEY01\r");
    for (const std::string& key : step)
        if (loader.AppendAndSend(key.c_str(), __LINE__, dialog) != 0) return 1;
    return 0;
}

int CMemoryLoader::WriteRangePRO2052(Range* range, CTransfer* dialog) {
    if (WriteSearchLimits(range, dialog) != 0) return 1;
    // A range with a zero limit has had its limits sent but gets no mode or step. Returning 0 lets
    // the next range follow.
    if (range->parm.low_limit == 0 || range->parm.high_limit == 0) return 0;
    return WriteRangeMenu(*this, range, dialog);
}

void CMemoryLoader::DownloadPRO2052(Group* group, CTransfer* dialog) {
    const Radio& radio = *m_radio;
    if (radio.NormalizeGroup(group) != 0) return;
    ClearScannerMemory(kPro2052ClearTimeout, dialog);
    if (!StartSequence(*this, dialog)) return;
    const std::vector<Bank*> banks = GroupBanks(group);
    for (std::size_t i = 0; i < banks.size() && i < radio.banks; ++i) {
        // Numbers are given to unticked banks too, so a bank's letter depends on its place in the
        // group and not on which banks are ticked. With a first bank of 1, the third bank is 3 and
        // letter C.
        banks[i]->m_bankNumber = WORD(radio.firstBank + i);
        if (Ticked(m_bankSelect, i) && WriteBankPRO2052(banks[i], group, dialog) != 0) return;
    }
    if (m_bankSelect.m_settings != 0 &&
        EachRange(*this, group, false, [&](Range* range) { return WriteRangePRO2052(range, dialog); }) != 0)
        return;
    Restore(*this, dialog);
}

// ---- Upload --------------------------------------------------------------------------------------

int CMemoryLoader::ReadIdCodePRO2052(User* user, Bank* bank, CTransfer* dialog, int slot) {
    // Cleared before the query, so a failed read leaves an empty ID and not the old one.
    user->m_id = IdRecord{};
    const char letter = SlotLetter(slot);
    const unsigned digit = SlotDigit(slot);
    if (!TenTries(*this, Format("TG %c %c%u\r", char(bank->m_bankNumber + 64), letter, digit), __LINE__,
                  dialog))
        return 1;
    // The reply sits in m_device, so it is taken here before another command is sent.
    TakeIdReply(m_device, *user, *bank);
    Show(dialog, IDC_TRANSFER_CHANNEL, Format("%c%u", letter, digit));
    Show(dialog, IDC_TRANSFER_FREQUENCY, user->m_name);
    return 0;
}

int CMemoryLoader::ReadBankPRO2052(Bank* bank, Group*, CTransfer* dialog) {
    const unsigned n = bank->m_bankNumber;
    const char b = char(n + 64);
    Show(dialog, IDC_TRANSFER_BANK, Format("%u", n));
    if (Pro2052Cancelled(dialog)) return 0;
    // The bank is chosen on the keypad: banks above ten by the shifted digit.
    AppendAndSend("MA001\r", __LINE__, dialog);
    AppendAndSend("KEY13H\r", __LINE__, dialog);
    // Bank 3 is keyed as 3, bank 10 as 0, bank 13 as KEY14 and 3, and bank 20 as KEY14 and 0.
    // Without KEY14, banks 3 and 13 would send the same keys.
    if (n > 10) AppendAndSend("KEY14\r", __LINE__, dialog);
    AppendAndSend(Format("KEY02 %u\r", n % 10).c_str(), __LINE__, dialog);
    Pause(250);
    if (n > 10) AppendAndSend("KEY14\r", __LINE__, dialog);
    AppendAndSend("KEY04\r", __LINE__, dialog);

    // Cleared before the query so that a band from an earlier upload does not survive. The trunk
    // type is left alone and keeps its value if the query fails or the reply is not in the table.
    bank->m_bankFlags &= ~(kPro2052Flag900 | kPro2052FlagVhf | kPro2052FlagUhf);
    if (TenTries(*this, "TB\r", __LINE__, dialog)) {
        const std::string reply = ReplyLine(m_device);
        // The type starts at the sixth character. A reply too short to hold one gives an empty
        // string, which matches no entry.
        const std::string type = reply.size() > 5 ? reply.substr(5) : std::string();
        static const struct {
            const char* text;
            BYTE trunkType;
            DWORD flags;
        } kTypes[] = {{"EDACS", 6, 0},
                      {"TYPE1", 1, 0},
                      {"E2-800", 2, 0},
                      {"E2-900", 2, kPro2052Flag900},
                      {"E2-UHF", 2, kPro2052FlagUhf},
                      {"E2-VHI", 2, kPro2052FlagVhf}};
        // Only the start of the text is compared, so anything the scanner adds after the type does
        // no harm.
        for (const auto& known : kTypes)
            if (type.compare(0, strlen(known.text), known.text) == 0) {
                bank->m_trunkType = known.trunkType;
                bank->m_bankFlags |= known.flags;
                break;
            }
    }
    const char* typeName = bank->m_trunkType == 1   ? "Type I"
                           : bank->m_trunkType == 2 ? "Type II"
                           : bank->m_trunkType == 6 ? "EDACS"
                                                    : "";
    Show(dialog, IDC_TRANSFER_STATUS, typeName);
    // The loop has no step of its own: StoreSizeCode returns the next block to ask for, and a
    // failed query moves on by one.
    if (bank->m_trunkType == 1)
        for (int k = 0; k < 8;)
            k = TenTries(*this, Format("FB %c %d\r", b, k), __LINE__, dialog)
                    ? StoreSizeCode(*bank, k, SizeCodeOf(m_device))
                    : k + 1;
    Show(dialog, IDC_TRANSFER_FREQUENCY_LABEL, "Channel:");
    if (ReadChannels(*this, *bank, dialog) != 0) return 1;
    Show(dialog, IDC_TRANSFER_FREQUENCY_LABEL, "ID Code:");
    return ReadIdList(bank, dialog,
                      [&](User* user, int s) { return ReadIdCodePRO2052(user, bank, dialog, s); });
}

// Walks to each entry as WriteRangeMenu does but keys no digit, so the setting is shown and not
// changed. The mode is stored before the step is read, so a failure in between leaves the range
// with the new mode and the old step.
int bc785d::ReadRangeMenu(CMemoryLoader& loader, Range* range, CTransfer* dialog) {
    // The display's first line shows the menu's current choice in its ninth character.
    auto readChoice = [&](char entry, char* digit) {
        for (const std::string& key : RangeMenuKeys(*range, entry))
            if (loader.AppendAndSend(key.c_str(), __LINE__, dialog) != 0) return false;
        if (loader.AppendAndSend("LCD LINE1\r", __LINE__, dialog) != 0) return false;
        *digit = ReplyChar(loader.DeviceCopy(), 8);
        return true;
    };
    char digit = 0;
    if (!readChoice('3', &digit)) return 1;
    range->parm.modulation = ModeOfDigit(digit);
    if (!readChoice('2', &digit)) return 1;
    range->parm.step = StepOfDigit(digit);
    return loader.AppendAndSend("KEY01\r", __LINE__, dialog) != 0 ? 1 : 0;
}

int CMemoryLoader::ReadRangePRO2052(Range* range, CTransfer* dialog) {
    if (ReadSearchLimits(range, dialog) != 0) return 1;
    // Unlike the download, this reads the menu even when a limit is zero.
    return ReadRangeMenu(*this, range, dialog);
}

void CMemoryLoader::UploadPRO2052(Group* group, CTransfer* dialog) {
    const Radio& radio = *m_radio;
    if (radio.NormalizeGroup(group) != 0) return;
    bool complete = false;
    bool vhfOrUhf = false;
    // The steps sit in a lambda so that an early return still reaches the code after it. By then
    // ranges or banks may have been changed, so the document is marked as modified even after a
    // failure.
    [&] {
        if (!StartSequence(*this, dialog)) return;
        if (m_bankSelect.m_settings != 0 &&
            EachRange(*this, group, true, [&](Range* range) { return ReadRangePRO2052(range, dialog); }) != 0)
            return;
        const std::vector<Bank*> banks = GroupBanks(group);
        for (std::size_t i = 0; i < banks.size() && i < radio.banks; ++i) {
            banks[i]->m_bankNumber = WORD(radio.firstBank + i);
            if (!Ticked(m_bankSelect, i)) continue;
            if (ReadBankPRO2052(banks[i], group, dialog) != 0) return;
            // Type 2 alone does not set off the warning; E2-800 and E2-900 banks carry neither of
            // these two flags.
            if (banks[i]->m_trunkType == 2 &&
                (banks[i]->m_bankFlags & (kPro2052FlagVhf | kPro2052FlagUhf)) != 0)
                vhfOrUhf = true;
        }
        // A stopped run walks on without traffic; it has not read the scanner.
        complete = !Pro2052Cancelled(dialog);
        Restore(*this, dialog);
    }();
    if (m_document != nullptr) m_document->SetModifiedFlag(TRUE);
    // Both conditions are needed, because the message says that the transfer completed normally.
    if (complete && vhfOrUhf) {
        MessageBeep(MB_ICONINFORMATION);
        MessageBoxA(
            m_parent ? m_parent->GetSafeHwnd() : 0,
            "The transfer completed normally, however one or more banks are configured for VHF or UHF "
            "Type 2 trunking. It is not possible to read the base and step for VHF/UHF systems from this "
            "radio type. You must manually set the correct base and step in the trunking system settings "
            "on the bank sheet.",
            "Warning - VHF/UHF Trunking", MB_OK | MB_ICONWARNING);
    }
}
