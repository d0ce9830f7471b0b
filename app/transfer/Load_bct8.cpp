// The BCT8 (radio type 99): five banks with their trunking settings, channels and ID lists,
// moved with the scanner's remote commands alone. Band plans, the priority channel and the TC
// setting live in the group's trunk-tracker settings blob.
#include "mfc/precompiled.h"

#include "transfer/Load_bc785d.h"

#include "shell/rig.h"

#include "dravik/frequency_format.h"
#include "dravik/id_format.h"
#include "dravik/id_record.h"
#include "mfc/document.h"
#include "win/dialogs.h"

#include <algorithm>
#include <cctype>

using namespace bc785d;

namespace {

namespace tt_layout = trunk_settings_layout;

constexpr DWORD kBct8Flag900 = 0x10, kBct8FlagVhf = 0x20, kBct8FlagUhf = 0x40, kFlagAf = 0x200;
constexpr WORD kBct8TrunkChannel = 0x80;
constexpr DWORD kBct8ClearTimeout = 10000;
// The opening and closing lists are counterparts: what the first sets with IDF, QUF, MUN, HAF and
// HPF the second sets back with IDN, QUN, MUA, HAN and HPN. A command added to one needs its
// partner in the other.
constexpr const char* kOpening = "IDF\rQUF\rMUN\rHAF\rHPF\r";
constexpr const char* kClosing = "KEY01\rIDN\rQUN\rMUA\rHAN\rHPN\r";

bool Bct8Cancelled(CTransfer* dialog) {
    return dialog != nullptr && dialog->m_cancel != 0;
}

unsigned ChannelsPerBank(const Radio& radio) {
    return radio.banks != 0 ? radio.totalChannels / radio.banks : radio.totalChannels;
}

// Gives null for a missing blob and for one shorter than the layout, so code that gets a pointer
// can use the layout's offsets without checking the size again.
Blob* Bct8SettingsBlob(Group* group) {
    Blob* blob = scan_fetch_blob(group, tt_layout::kKind, 255, tt_layout::kSize);
    return blob != nullptr && blob->Size() >= tt_layout::kSize ? blob : nullptr;
}

// A decimal number in the last reply from character `at`; 0 when none stands there.
DWORD Bct8ReplyNumber(const device& copy, std::size_t at) {
    const std::string line = ReplyLine(copy);
    // The digit test matters because strtoul alone would skip blanks and accept a sign, and so
    // pick up a neighbouring field where this one is empty. Reading stops at the first character
    // that is no digit.
    if (at >= line.size() || !std::isdigit(static_cast<unsigned char>(line[at]))) return 0;
    return DWORD(std::strtoul(line.c_str() + at, nullptr, 10));
}

} // namespace

// ---- Channels and IDs ----------------------------------------------------------------------------

int CMemoryLoader::ReadChannelBCT8(Chan* channel, CTransfer* dialog) {
    // The number is saved and put back around SetParm and reset, so the channel keeps its place.
    // Returns 1 when MA or RM stays unanswered; an empty channel is blanked and counts as read.
    const WORD number = channel->parm.channel_number;
    Show(dialog, IDC_TRANSFER_CHANNEL, Format("%u", unsigned(number)));
    if (!TenTries(*this, Format("MA%03u\r", number % 1000u), __LINE__, dialog)) return 1;
    channel->SetParm(&m_device.current_vfo);
    channel->parm.channel_number = number;
    Show(dialog, IDC_TRANSFER_FREQUENCY, format_frequency(channel->parm.frequency));
    if (channel->parm.frequency == 0) {
        channel->reset();
        channel->parm.channel_number = number;
        return 0;
    }
    if (!TenTries(*this, "RM\r", __LINE__, dialog)) return 1;
    // A reference to the device's live record, which the RM reply has just refreshed, so these
    // values are newer than the ones SetParm took after MA. The flags include the trunk bit that
    // ReadBankBCT8 tests next.
    const scan_vfo_record& vfo = m_device.current_vfo;
    channel->parm.modulation = vfo.modulation;
    channel->parm.hang = vfo.hang;
    channel->parm.squelch_kind = vfo.squelch_kind;
    channel->parm.flags = vfo.flags;
    channel->parm.output2_on = 255;
    return 0;
}

// Programs frequency and trunk bit with PM, then lockout and delay. Returns 1 on a cancel or when
// a line finds no answer, which ends the bank and the download.
int CMemoryLoader::WriteChannelBCT8(Chan* channel, CTransfer* dialog) {
    const scan_vfo_record& parm = channel->parm;
    const unsigned ch = parm.channel_number % 1000u;
    Show(dialog, IDC_TRANSFER_CHANNEL, Format("%03u", ch));
    Show(dialog, IDC_TRANSFER_FREQUENCY, format_frequency(parm.frequency));
    const bool trunk = (parm.flags & kBct8TrunkChannel) != 0;
    bool written = false;
    for (QuietTries tries(*this, dialog, 10); !written && tries.Again(__LINE__);) {
        if (Bct8Cancelled(dialog)) return 1;
        if (tries.Index() > 0) MessageBeep(MB_ICONINFORMATION);
        // PM goes out only if MA was answered, and a failure of either repeats both. Channel 12 at
        // 460000000 is sent as "PM012T04600000" when trunked and as "PM012 04600000" otherwise.
        written = AppendAndSend(Format("MA%03u\r", ch).c_str(), __LINE__, dialog) == 0 &&
                  AppendAndSend(
                      Format("PM%03u%c%08u\r", ch, trunk ? 'T' : ' ', unsigned(parm.frequency / 100)).c_str(),
                      __LINE__, dialog) == 0;
    }
    if (!written) return 1;
    // The zero frequency has already gone out with PM, which is all an empty channel needs.
    if (parm.frequency == 0) return 0;
    if (!TenTries(*this, Format("LO%c\r", channel->m_lockout != 0 ? 'N' : 'F'), __LINE__, dialog) &&
        (ParsedFields(m_device) & 8) == 0)
        return 1;
    return TenTries(*this, parm.hang != 0 ? "DLN\r" : "DLF\r", __LINE__, dialog) ? 0 : 1;
}

// TG without an ID after the slot asks for it; the same command with text, in WriteIdCodeBCT8,
// sets it. The ID is blanked first because TakeIdReply leaves it alone when the slot shows dashes.
// No answer and a refused slot both return 1.
int CMemoryLoader::ReadIdCodeBCT8(User* user, Bank* bank, CTransfer* dialog, int slot) {
    const char letter = SlotLetter(slot);
    const unsigned digit = SlotDigit(slot);
    user->m_id = IdRecord{};
    if (SendCommand(Format("TG %c %c%u\r", char(bank->m_bankNumber + 64), letter, digit), __LINE__, dialog) !=
            0 ||
        IdSlotRefused(m_device))
        return 1;
    TakeIdReply(m_device, *user, *bank);
    ForgetEmptySlot(*user);
    Show(dialog, IDC_TRANSFER_CHANNEL, Format("%c%u", letter, digit));
    Show(dialog, IDC_TRANSFER_FREQUENCY, user->m_name);
    return 0;
}

int CMemoryLoader::WriteIdCodeBCT8(User* user, Bank* bank, CTransfer* dialog, int slot) {
    IdRecord& id = user->m_id;
    const char letter = SlotLetter(slot);
    const unsigned digit = SlotDigit(slot);
    Show(dialog, IDC_TRANSFER_CHANNEL, Format("%c%u", letter, digit));
    Show(dialog, IDC_TRANSFER_FREQUENCY, format_user(id));
    id.size_code &= 0x0F;
    const std::string text = ScannerIdText(id, bank->m_trunkType, bc785d::kSixDigitIdForm);
    const std::string line =
        Format("TG %c %c%u %s\r", char(bank->m_bankNumber + 64), letter, digit, text.c_str());
    return TenTries(*this, line, __LINE__, dialog) ? 0 : 1;
}

// ---- Banks ---------------------------------------------------------------------------------------

int CMemoryLoader::ReadBankBCT8(Bank* bank, Group* group, CTransfer* dialog) {
    // Reads a bank in the order its parts depend on each other: trunk code, fleet map for Type I,
    // band plans for codes 4 and 5, channels, then IDs. The type must be known before the
    // channels, which copy it, and before the IDs, which are converted with it and the map. The
    // first failure returns 1.
    const Radio& radio = *m_radio;
    const unsigned n = bank->m_bankNumber;
    const char b = char(n + 64);
    const unsigned perBank = ChannelsPerBank(radio);
    const unsigned first = (n - radio.firstBank) * perBank + radio.firstChannel;
    Show(dialog, IDC_TRANSFER_BANK, Format("%u", n));
    Show(dialog, IDC_TRANSFER_STATUS, "Bank Settings");
    if (SendCommand(Format("MA%03u\r", first % 1000u), __LINE__, dialog) != 0) return 1;
    if (SendCommand(Format("TB %c\r", b), __LINE__, dialog) != 0) return 1;
    const int code = FieldByte(m_device, UNIDEN_TT_FIELD_TRUNK_CODE);
    TakeTrunkCode(*bank, code);
    if (bank->m_trunkType == 1)
        for (int k = 0; k < 8;) {
            if (SendCommand(Format("FB %c %d\r", b, k), __LINE__, dialog) != 0) return 1;
            k = StoreSizeCode(*bank, k, SizeCodeOf(m_device));
        }
    Blob* blob = Bct8SettingsBlob(group);
    if (blob == nullptr) return 1;
    const int bi = int(n) - 1;
    // Codes 4 and 5 are the two that come with band plans of their own. The index is checked
    // because it selects a place in the blob.
    if ((code == 4 || code == 5) && bi >= 0 && bi < tt_layout::kBanks) {
        for (int p = 0; p < tt_layout::kPlans; ++p) {
            if (SendCommand(Format("BC %c%d\r", b, p + 1), __LINE__, dialog) != 0) return 1;
            // The fields stand at fixed columns. In a reply such as "BC A1 04060000 0250 380" the
            // base starts at 6, the step at 15 and the offset at 20. Base and step are in
            // hundreds, giving 406000000 and 25000; the offset is stored as it comes.
            SetBlobNumber(*blob, tt_layout::PlanField(tt_layout::kPlanBase, p, bi),
                          Bct8ReplyNumber(m_device, 6) * 100);
            SetBlobNumber(*blob, tt_layout::PlanField(tt_layout::kPlanStep, p, bi),
                          Bct8ReplyNumber(m_device, 15) * 100);
            SetBlobNumber(*blob, tt_layout::PlanField(tt_layout::kPlanOffset, p, bi),
                          Bct8ReplyNumber(m_device, 20));
        }
        // The bank has room for one plan, so its own fields take the first of those just stored in
        // the blob.
        bank->m_baseFrequency = BlobNumber(*blob, tt_layout::PlanField(tt_layout::kPlanBase, 0, bi));
        bank->m_bandPlanStep = BlobNumber(*blob, tt_layout::PlanField(tt_layout::kPlanStep, 0, bi));
        bank->m_bandPlanOffset =
            int32_t(BlobNumber(*blob, tt_layout::PlanField(tt_layout::kPlanOffset, 0, bi)));
    }
    Show(dialog, IDC_TRANSFER_FREQUENCY_LABEL, "Frequency:");
    Show(dialog, IDC_TRANSFER_STATUS, "Channel Data");
    std::vector<Object*>& channels = bank->Channels();
    for (std::size_t j = 0; j < channels.size() && j < perBank; ++j) {
        auto* channel = dynamic_cast<Chan*>(channels[j]);
        if (channel == nullptr) continue;
        channel->parm.channel_number = WORD(first + j);
        if (ReadChannelBCT8(channel, dialog) != 0) return 1;
        if ((channel->parm.flags & kBct8TrunkChannel) != 0) {
            channel->parm.id = scan_id_record{};
            channel->parm.id.system = bank->m_trunkType;
        }
    }
    Show(dialog, IDC_TRANSFER_STATUS, "ID List");
    Show(dialog, IDC_TRANSFER_FREQUENCY_LABEL, "ID Code:");
    Show(dialog, IDC_TRANSFER_FREQUENCY, "");
    return ReadIdList(bank, dialog, [&](User* user, int s) { return ReadIdCodeBCT8(user, bank, dialog, s); });
}

// Sends the bank's trunk setting, fleet map, TC setting, priority channel and AF setting before
// its channels and IDs. Without a settings blob it still goes on, with empty band plans and
// without the TC and priority lines, while ReadBankBCT8 gives up in that case.
int CMemoryLoader::WriteBankBCT8(Bank* bank, Group* group, CTransfer* dialog) {
    const Radio& radio = *m_radio;
    const unsigned n = bank->m_bankNumber;
    const char b = char(n + 64);
    const unsigned perBank = ChannelsPerBank(radio);
    const unsigned first = (n - 1) * perBank + 1;
    const int bi = int(n) - 1;
    Show(dialog, IDC_TRANSFER_BANK, Format("%u", n));
    Show(dialog, IDC_TRANSFER_STATUS, "Bank Settings");
    Blob* blob = Bct8SettingsBlob(group);
    const bool inBlob = blob != nullptr && bi >= 0 && bi < tt_layout::kBanks;
    if (AppendAndSend(Format("MA%03u\r", first % 1000u).c_str(), __LINE__, dialog) != 0) return 1;

    std::string line;
    int code = 0;
    const DWORD flags = bank->m_bankFlags;
    switch (bank->m_trunkType) {
    case 0:
        line = Format("TBF %c\r", b);
        break;
    case 1:
        line = Format("TR %c 1\r", b);
        code = 2;
        break;
    case 2:
        if ((flags & kBct8Flag900) != 0) {
            line = Format("TR %c 3\r", b);
            code = 3;
        } else if ((flags & (kBct8FlagUhf | kBct8FlagVhf)) != 0) {
            // If both band flags are set the 0x20 one decides and gives 5.
            code = (flags & kBct8FlagVhf) != 0 ? 5 : 4;
            std::string plans;
            for (int p = 0; p < tt_layout::kPlans; ++p) {
                const DWORD base =
                    inBlob ? BlobNumber(*blob, tt_layout::PlanField(tt_layout::kPlanBase, p, bi)) : 0;
                // A plan never stored holds the blob's fill; it goes as the scanner's empty plan.
                if (base != 0 && base != 0xFFFFFFFF)
                    plans += Format(
                        "TR %c %d %08u %04u %03u %d\r", b, code, unsigned(base / 100),
                        unsigned(BlobNumber(*blob, tt_layout::PlanField(tt_layout::kPlanStep, p, bi)) / 100),
                        unsigned(BlobNumber(*blob, tt_layout::PlanField(tt_layout::kPlanOffset, p, bi))),
                        p + 1);
                else
                    plans += Format("TR %c %d 00000000 0500 380 %d\r", b, code, p + 1);
            }
            // The first two plans go at once; the third is the trunk type's own line.
            const std::size_t third = plans.rfind("TR ");
            if (SendCommand(plans.substr(0, third), __LINE__, dialog) != 0) return 1;
            line = plans.substr(third);
        } else {
            line = Format("TR %c 2\r", b);
            code = 1;
        }
        break;
    case 3:
        line = Format("TR %c 9\r", b);
        code = 9;
        break;
    case 6:
        line = Format("TR %c 6\r", b);
        code = 6;
        break;
    case 8:
        line = Format("TR %c 7\r", b);
        code = 7;
        break;
    case 9:
        line = Format("TR %c 8\r", b);
        code = 8;
        break;
    default:
        break; // a trunk type the scanner has no line for sends none
    }
    if (!line.empty() && SendCommand(line, __LINE__, dialog) != 0) return 1;
    if (code != 0 && SendCommand(Format("TBN %c\r", b), __LINE__, dialog) != 0) return 1;
    if (bank->m_trunkType == 1)
        for (int k = 0; k < 8; ++k)
            if (SendCommand(Format("FB %c %d %02u\r", b, k, unsigned(bank->m_fleetMap[k] & 0x0F)), __LINE__,
                            dialog) != 0)
                return 1;
    if ((bank->m_trunkType == 1 || bank->m_trunkType == 2) && inBlob) {
        const DWORD tc = BlobNumber(*blob, bc785d::PerBank(tt_layout::kTcSetting, bi));
        // Both 0 and 0xFF, the fill of a byte never stored, switch the setting off with TCF; a
        // stored 3 in bank A goes as "TCN A P3".
        const std::string tcLine =
            tc != 0 && tc != 0xFF ? Format("TCN %c P%u\r", b, unsigned(tc)) : Format("TCF %c\r", b);
        if (SendCommand(tcLine, __LINE__, dialog) != 0) return 1;
    }
    if (inBlob) {
        const BlobField field = bc785d::PerBank(tt_layout::kPriorityChannel, bi);
        DWORD priority = BlobNumber(*blob, field);
        // 0, or the blob's fill where no upload ever stored one: no priority channel.
        if (priority != 0 && priority != 0xFFFF) {
            // The priority channel must lie in its own bank. With 50 channels a bank, bank 3
            // covers 101 to 150; a stored 151 is replaced by 101, both in the line sent and in the
            // blob, so the group agrees with the scanner.
            if (priority < first || priority >= first + perBank) {
                priority = first;
                SetBlobNumber(*blob, field, priority);
            }
            if (SendCommand(Format("PC %c%03u\r", b, unsigned(priority % 1000)), __LINE__, dialog) != 0)
                return 1;
        }
    }
    if ((bank->m_trunkType == 6 || bank->m_trunkType == 8) &&
        SendCommand(Format("AF%c\r", (flags & kFlagAf) != 0 ? 'N' : 'F'), __LINE__, dialog) != 0)
        return 1;

    Show(dialog, IDC_TRANSFER_FREQUENCY_LABEL, "Frequency:");
    Show(dialog, IDC_TRANSFER_STATUS, "Channels");
    // WriteChannels works out the channel numbers from the bank number again, so nothing has to be
    // prepared in the channels here.
    if (WriteChannels(*this, *bank, dialog,
                      [&](Chan* channel) { return WriteChannelBCT8(channel, dialog); }) != 0)
        return 1;
    Show(dialog, IDC_TRANSFER_FREQUENCY_LABEL, "ID Code:");
    return WriteIdList(bank, [&](User* user, int s) { return WriteIdCodeBCT8(user, bank, dialog, s); });
}

// ---- Whole transfers -----------------------------------------------------------------------------

void CMemoryLoader::UploadBCT8(Group* group, CTransfer* dialog) {
    const Radio& radio = *m_radio;
    if (radio.NormalizeGroup(group) != 0) return;
    // The transfer runs inside a lambda so that an early return from a failed step still arrives
    // at the modified flag below; banks read before the failure have already changed the group.
    [&] {
        if (SendLinesWithRetry(kOpening, dialog) != 0) return;
        const std::vector<Bank*> banks = GroupBanks(group);
        for (std::size_t i = 0; i < banks.size() && i < radio.banks; ++i) {
            banks[i]->m_bankNumber = WORD(radio.firstBank + i);
            if (Ticked(m_bankSelect, i) && ReadBankBCT8(banks[i], group, dialog) != 0) return;
        }
        SendLinesWithRetry(kClosing, dialog);
    }();
    if (m_document != nullptr) m_document->SetModifiedFlag(TRUE);
}

// Clears the memory before the opening commands, then writes the ticked banks in order. A nonzero
// result from NormalizeGroup ends the download before anything is sent, the clear included.
void CMemoryLoader::DownloadBCT8(Group* group, CTransfer* dialog) {
    const Radio& radio = *m_radio;
    if (radio.NormalizeGroup(group) != 0) return;
    ClearScannerMemory(kBct8ClearTimeout, dialog);
    Show(dialog, IDC_TRANSFER_STATUS, "");
    if (SendLinesWithRetry(kOpening, dialog) != 0) return;
    const std::vector<Bank*> banks = GroupBanks(group);
    for (std::size_t i = 0; i < banks.size() && i < radio.banks; ++i) {
        // Numbers the bank even when it is not ticked; the number gives the bank's letter, its
        // first channel and its index in the blob.
        banks[i]->m_bankNumber = WORD(radio.firstBank + i);
        if (Ticked(m_bankSelect, i) && WriteBankBCT8(banks[i], group, dialog) != 0) return;
    }
    SendLinesWithRetry(kClosing, dialog);
}
