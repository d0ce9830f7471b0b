// The Uniden BC895XLT (radio type 17) and BC245XLT (radio type 35): channels through the rig's
// memory write and the remote commands, and each trunked bank's ID list. The BC895XLT reaches
// its IDs only on the bank's control channel and takes them keyed in; the BC245XLT has "TR",
// "FB", "TG" and "IC" for them.
#include "mfc/precompiled.h"

#include "transfer/Load_bc785d.h"

#include "shell/rig.h"

#include "dravik/frequency_format.h"
#include "dravik/id_format.h"
#include "dravik/id_record.h"
#include "dravik/scan_app.h"
#include "engine/scan_api.h"
#include "mfc/document.h"
#include "win/dialogs.h"

using namespace bc785d;

namespace {

// Tested in a channel's parm.flags. Trunked, the BC895XLT channel writer and ReadChannels all look
// at this one bit, so a channel that loses it drops its bank out of the ID part as well.
constexpr WORD kBc895xltTrunkChannel = 0x80;
constexpr int kMessageFleetMapMismatch = 34;
constexpr int kMessageNoControlChannel = 79;
// Upper bound on the slots taken from a bank's user list on download, for both models; users from
// index 50 on stay in the group and are not sent.
constexpr int kMaxKeyedIds = 50;

// The 15 preset Type I fleet maps in the scanner's order; 15 stands in the block after a 12.
constexpr BYTE kPresetMaps[15][8] = {
    {4, 4, 4, 4, 4, 4, 4, 4},    {4, 4, 4, 4, 4, 4, 12, 15},    {12, 15, 4, 4, 4, 4, 4, 4},
    {4, 4, 12, 15, 4, 4, 4, 4},  {3, 10, 4, 4, 12, 15, 12, 15}, {10, 10, 11, 4, 4, 4, 4, 4},
    {1, 1, 2, 2, 3, 3, 4, 4},    {4, 4, 0, 0, 0, 0, 0, 0},      {0, 0, 0, 0, 0, 0, 4, 4},
    {4, 0, 0, 0, 0, 0, 0, 0},    {0, 0, 0, 0, 0, 0, 0, 4},      {3, 3, 11, 4, 4, 0, 0, 0},
    {4, 3, 10, 4, 4, 4, 12, 15}, {4, 4, 4, 11, 11, 0, 12, 15},  {3, 10, 10, 11, 0, 0, 12, 15}};

// Blocks a size code covers in a custom map; a code outside 0-14 counts as one block.
int BlocksOf(int code) {
    // The custom map loop moves on by this count, so blocks swallowed by a larger size are not
    // keyed again: a 13 at block 0 makes block 4 the next one. The fallback of 1 also guarantees
    // that the loop advances on an odd code.
    return code == 12 ? 2 : code == 13 ? 4 : code == 14 ? 8 : 1;
}

// Being trunked is derived from the channels, not stored in the bank: one channel with the trunk
// bit is enough. On upload the answer therefore means something only after the bank's channels
// have been read.
bool Trunked(Bank& bank) {
    for (Object* object : bank.Channels())
        if (auto* channel = dynamic_cast<Chan*>(object);
            channel && (channel->parm.flags & kBc895xltTrunkChannel) != 0)
            return true;
    return false;
}

// A trunked bank is Motorola Type I or II on these scanners.
void SettleTrunkType(Bank& bank) {
    // Changes the bank in the group, not a copy, so a type other than 1 or 2 is replaced by 2 for
    // good. A bank without trunked channels keeps whatever type it had.
    if (Trunked(bank) && bank.m_trunkType != 1 && bank.m_trunkType != 2) bank.m_trunkType = 2;
}

void Beep() {
    MessageBeep(MB_ICONINFORMATION);
}

// A transfer may run without a dialog; a null pointer then counts as not cancelled.
bool Bc895xltCancelled(CTransfer* dialog) {
    return dialog != nullptr && dialog->m_cancel != 0;
}

} // namespace

// ---- Shared pieces -----------------------------------------------------------------------------

int CMemoryLoader::ReadChannelWithRetry(Chan* channel, CTransfer* dialog) {
    // The number is kept aside because the channel's record is refilled by SetParm and emptied by
    // reset; it is put back after both, so the channel keeps its place whatever the scanner
    // answered. Returns 1 when a command stays unanswered, and 0 for a channel read or found
    // empty.
    const WORD ch = channel->parm.channel_number;
    Show(dialog, IDC_TRANSFER_CHANNEL, Format("%u", unsigned(ch)));
    auto tries = [&](const std::string& line) { return bc785d::TenTries(*this, line, __LINE__, dialog); };
    // The command has room for three digits, so the number is taken modulo 1000: channel 7 goes as
    // MA007 and channel 1000 as MA000.
    if (!tries(Format("MA%03u\r", ch % 1000u))) return 1;
    channel->SetParm(&m_device.current_vfo);
    channel->parm.channel_number = ch;
    Show(dialog, IDC_TRANSFER_FREQUENCY, format_frequency_vhf(channel->parm.frequency));
    // Frequency 0 marks an empty channel. It is reset, so nothing from an earlier read stays in
    // it, and the RM and DL questions are saved.
    if (channel->parm.frequency == 0) {
        channel->reset();
        channel->parm.channel_number = ch;
        return 0;
    }
    channel->m_lockout = channel->parm.lockout_counter != 0 ? 255 : 0;
    if (!tries("RM\r")) return 1;
    // Each command refreshes m_device.current_vfo, so the fields must be copied after the command
    // that brings them and before the next one: the modulation after RM, the rest after DL. The
    // flags copied last carry the trunk bit that ReadChannels tests on return.
    channel->parm.modulation = m_device.current_vfo.modulation;
    if (!tries("DL\r")) return 1;
    channel->parm.hang = m_device.current_vfo.hang;
    channel->parm.squelch_kind = m_device.current_vfo.squelch_kind;
    channel->parm.flags = m_device.current_vfo.flags;
    channel->parm.output2_on = 255;
    return 0;
}

// Brings the scanner into the bank's ID list by key presses and waits until its mode is no longer
// 12. Returns 0 once there, with slot A1 asked for, and -1 when the user cancels or declines
// another try. Both BC895XLT directions call it before they touch an ID, and leave the bank's list
// alone on -1.
int CMemoryLoader::EnterIdList(CTransfer* dialog, Bank* bank) {
    // Bank numbers start at 1 for the letters: 1 + 64 is 'A' and 10 + 64 is 'J'.
    const char b = char(bank->m_bankNumber + 64);
    for (;;) {
        AppendAndSend("MA001\r", __LINE__, dialog);
        AppendAndSend("MA001\r", __LINE__, dialog);
        AppendAndSend("KEY13\r", __LINE__, dialog);
        AppendAndSend(Format("KEY21 %c\r", b).c_str(), __LINE__, dialog);
        Pause(250);
        // Starting at 12 makes an unreadable reply count as still waiting. Fifty polls with 100 ms
        // before each give the scanner at least five seconds before the user is asked.
        int mode = 12;
        for (int poll = 0; poll < 50 && mode == 12; ++poll) {
            if (dialog != nullptr && dialog->m_cancel != 0) return -1;
            Pause(100);
            AppendAndSend("MD\r", __LINE__, dialog);
            const char tens = ReplyChar(m_device, 2), ones = ReplyChar(m_device, 3);
            // A reply without the two digits says nothing about the mode.
            if (std::isdigit(static_cast<unsigned char>(tens)) &&
                std::isdigit(static_cast<unsigned char>(ones)))
                mode = (tens - '0') * 10 + (ones - '0');
        }
        if (mode != 12) break;
        Beep();
        // Retry runs the whole key sequence again from MA001, since the scanner may have left the
        // place the first presses brought it to. Any other answer gives up this bank.
        if (scan_message(m_parent ? uint32_t(m_parent->GetSafeHwnd()) : 0, kMessageNoControlChannel) !=
            IDRETRY)
            return -1;
    }
    AppendAndSend("KEY01\r", __LINE__, dialog);
    Pause(250);
    AppendAndSend("IC A1\r", __LINE__, dialog);
    Pause(250);
    return 0;
}

// Asks for the lower and then the upper limit and copies them once both are answered, so a failed
// or cancelled read leaves the range's own limits as they were. Returns 1 in that case.
int CMemoryLoader::ReadSearchLimits(Range* range, CTransfer* dialog) {
    Show(dialog, IDC_TRANSFER_BANK, Format("SR-%u", unsigned(range->m_number)));
    for (const char* command : {"LL\r", "LU\r"}) {
        bool answered = false;
        for (int i = 0; i < 10 && !answered; ++i) {
            // The wait grows by 20 ms a try, from nothing before the first to 180 ms before the
            // tenth, 900 ms in all. The first failure is silent; later ones beep.
            if (i > 0) Pause(DWORD(i) * 20);
            answered = AppendAndSend(command, __LINE__, dialog) == 0;
            if (!answered && Bc895xltCancelled(dialog)) return 1;
            if (!answered && i > 0) Beep();
        }
        if (!answered) return 1;
    }
    // The scanner has one pair of limits: every range read takes them.
    range->parm.low_limit = m_device.current_vfo.low_limit;
    range->parm.high_limit = m_device.current_vfo.high_limit;
    return 0;
}

int CMemoryLoader::WriteSearchLimits(Range* range, CTransfer* dialog) {
    Show(dialog, IDC_TRANSFER_BANK, Format("SR-%u", unsigned(range->m_number)));
    scan_vfo_record& parm = range->parm;
    // Limits entered the wrong way round are swapped in the range itself, so the group shows the
    // corrected order after the download too.
    if (parm.high_limit < parm.low_limit) std::swap(parm.low_limit, parm.high_limit);
    // A range with a zero limit counts as unset: nothing is sent and 0 is returned, so the other
    // ranges still get their turn.
    if (parm.low_limit == 0 || parm.high_limit == 0) return 0;
    // The scanner takes eight digits in units of 100 Hz: a lower limit of 460000000 goes as
    // LL04600000. Digits below 100 Hz are cut off, not rounded.
    for (const std::string& line : {Format("LL%08u\r", unsigned(parm.low_limit / 100)),
                                    Format("LU%08u\r", unsigned(parm.high_limit / 100))}) {
        bool answered = false;
        for (int i = 0; i < 10 && !answered; ++i) {
            if (i > 0) Pause(DWORD(i) * 20);
            answered = AppendAndSend(line.c_str(), __LINE__, dialog) == 0;
            if (!answered && Bc895xltCancelled(dialog)) return 1;
            if (!answered && i > 0) Beep();
        }
        if (!answered) return 1;
    }
    return 0;
}

namespace bc785d {

// Numbers the group's ranges and hands them to the step in order, stopping with 1 at the first
// step that fails. Uploads pass create so that there is a Range to read into for every one the
// radio has; downloads leave it off and write just what the group holds.
int EachRange(CMemoryLoader& loader, Group* group, bool create, const std::function<int(Range*)>& step) {
    const Radio& radio = *loader.m_radio;
    if (create)
        for (std::size_t have = GroupRanges(group).size(); have < radio.searchRanges; ++have)
            group->AddObject(new Range);
    // Fetched after the filling loop, so ranges just added are in the list. Ranges beyond the
    // radio's own count are left out.
    const std::vector<Range*> ranges = GroupRanges(group);
    for (std::size_t i = 0; i < ranges.size() && i < radio.searchRanges; ++i) {
        // Set before the step runs, because the step shows this number in the dialog.
        ranges[i]->m_number = WORD(i + radio.firstBank);
        if (step(ranges[i]) != 0) return 1;
    }
    return 0;
}

} // namespace bc785d

namespace {

// The download frame both models share: the memory clear, the start sequence, the ticked banks'
// channels, the search limits, then each ticked bank's ID part, and the restore.
template <typename WriteBank, typename IdPart>
void KeypadDownload(CMemoryLoader& loader, Group* group, CTransfer* dialog, WriteBank writeBank,
                    IdPart idPart) {
    // The models differ in the two callables: writeBank sends one bank's channels and a nonzero
    // result ends the download; idPart handles one bank's trunking and IDs and reports nothing
    // back. The ID parts wait until the channels of the ticked banks are written, since the
    // BC895XLT can open a list only in a bank that already has its control channel.
    const Radio& radio = *loader.m_radio;
    if (radio.NormalizeGroup(group) != 0) return;
    loader.ClearScannerMemory(10000, dialog);
    Show(dialog, IDC_TRANSFER_STATUS, "");
    if (!StartSequence(loader, dialog)) return;
    const std::vector<Bank*> banks = GroupBanks(group);
    for (std::size_t i = 0; i < banks.size() && i < radio.banks; ++i) {
        // Numbered before the tick is looked at, and needed again in the second loop, where number
        // + 64 gives the bank's letter. The tick itself goes by position in the group.
        banks[i]->m_bankNumber = WORD(radio.firstBank + i);
        if (Ticked(loader.m_bankSelect, i) && writeBank(banks[i]) != 0) return;
    }
    if (loader.m_bankSelect.m_settings != 0 && EachRange(loader, group, false, [&](Range* range) {
                                                   return loader.WriteSearchLimits(range, dialog);
                                               }) != 0)
        return;
    Show(dialog, IDC_TRANSFER_FREQUENCY_LABEL, "Scan list:");
    Show(dialog, IDC_TRANSFER_CHANNEL, "");
    Show(dialog, IDC_TRANSFER_STATUS, "");
    for (std::size_t i = 0; i < banks.size(); ++i) {
        if (!Ticked(loader.m_bankSelect, i)) continue;
        // Leaves the loop instead of the function, so a stop during the ID lists still reaches
        // Restore.
        if (Bc895xltCancelled(dialog)) break;
        Show(dialog, IDC_TRANSFER_BANK, std::string(1, char(banks[i]->m_bankNumber + 64)));
        idPart(banks[i], char(banks[i]->m_bankNumber + 64));
        Show(dialog, IDC_TRANSFER_CHANNEL, "");
        Show(dialog, IDC_TRANSFER_STATUS, "");
    }
    Restore(loader, dialog);
}

} // namespace

// ---- BC895XLT ----------------------------------------------------------------------------------

int CMemoryLoader::WriteChannelBC895XLT(Chan* channel, CTransfer* dialog) {
    // Writes through the rig's memory write and then adds delay and lockout with remote commands.
    // A write that fails is shown to the user and answered with 0, so WriteChannels carries on
    // with the next channel.
    Show(dialog, IDC_TRANSFER_CHANNEL, Format("%03u", unsigned(channel->parm.channel_number)));
    Show(dialog, IDC_TRANSFER_FREQUENCY, channel->m_name);
    // With no rig open there is nothing to write through; 0x8000 stands in as a nonzero status and
    // takes the error path.
    const WORD status = m_rig != nullptr ? WORD(m_rig->MemWrite(&channel->parm)) : WORD(0x8000);
    if (status != 0) {
        CScanApp::GetScanApp()->ErrorMessage(RigName().c_str(), "Write Channel", CMemoryLoader::kTraceSource,
                                             __LINE__, int(status), MB_ICONERROR);
        return 0;
    }
    WaitReply(10000, dialog);
    // Delay and lockout are set for conventional channels that hold a frequency; a trunked or
    // empty channel is finished with the memory write.
    if ((channel->parm.flags & kBc895xltTrunkChannel) != 0 || channel->parm.frequency == 0) return 0;
    if (channel->parm.hang != 0) AppendAndSend("DLN\r", __LINE__, dialog);
    if (channel->m_lockout != 0) AppendAndSend("LON\r", __LINE__, dialog);
    return 0;
}

namespace bc785d {

// The bank writers' walk: every channel keeps its own number; an empty one after a memory
// clear is passed over.
int WriteChannels(CMemoryLoader& loader, Bank& bank, CTransfer* dialog,
                  const std::function<int(Chan*)>& write) {
    const Radio& radio = *loader.m_radio;
    // Channels are split evenly over the banks. A radio with no banks counts as one block, which
    // also avoids a division by zero.
    const unsigned perBank = radio.banks != 0 ? radio.totalChannels / radio.banks : radio.totalChannels;
    Show(dialog, IDC_TRANSFER_BANK, Format("%u", unsigned(bank.m_bankNumber)));
    Show(dialog, IDC_TRANSFER_FREQUENCY_LABEL, "Channel:");
    std::vector<Object*>& channels = bank.Channels();
    for (std::size_t j = 0; j < channels.size() && j < perBank; ++j) {
        auto* channel = dynamic_cast<Chan*>(channels[j]);
        if (channel == nullptr) continue;
        // The number comes from the position in the list, not from what the channel held before.
        // With 30 channels a bank and both first numbers 1, index 4 of bank 3 gets (3 - 1) * 30 +
        // 1 + 4 = 65. An object that is no channel is passed over but still uses up its index.
        channel->parm.channel_number =
            WORD((bank.m_bankNumber - radio.firstBank) * perBank + radio.firstChannel + j);
        // Without a memory clear the empty channel does go to the writer, because the scanner may
        // still hold an old frequency in that place.
        if (loader.m_memoryCleared != 0 && channel->parm.frequency == 0) continue;
        if (write(channel) != 0) return 1;
    }
    return 0;
}

// The reading twin of WriteChannels, with the same numbering, so a channel comes back to the place
// it was sent from. It fills channels the bank already has and adds none; the first failed read
// ends the bank with 1.
int ReadChannels(CMemoryLoader& loader, Bank& bank, CTransfer* dialog) {
    const Radio& radio = *loader.m_radio;
    const unsigned perBank = radio.banks != 0 ? radio.totalChannels / radio.banks : radio.totalChannels;
    std::vector<Object*>& channels = bank.Channels();
    for (std::size_t j = 0; j < channels.size() && j < perBank; ++j) {
        auto* channel = dynamic_cast<Chan*>(channels[j]);
        if (channel == nullptr) continue;
        channel->parm.channel_number =
            WORD((bank.m_bankNumber - radio.firstBank) * perBank + radio.firstChannel + j);
        if (loader.ReadChannelWithRetry(channel, dialog) != 0) return 1;
        if ((channel->parm.flags & kBc895xltTrunkChannel) != 0) {
            // The ID of a trunked channel is blanked and takes its system from the bank's type as
            // it stands now. That is why ReadBankBC245XLT works out the type before it calls this.
            channel->parm.id = scan_id_record{};
            channel->parm.id.system = bank.m_trunkType;
        }
    }
    return 0;
}

// Must be answered before a transfer goes on. Restore later sends the counterparts: IDN for IDF,
// QUN for QUF and MUA for MUN, with KEY01 ahead of them.
bool StartSequence(CMemoryLoader& loader, CTransfer* dialog) {
    return loader.SendLinesWithRetry("IDF\rQUF\rMUN\r", dialog) == 0;
}

void Restore(CMemoryLoader& loader, CTransfer* dialog) {
    loader.SendLinesWithRetry("KEY01\rIDN\rQUN\rMUA\r", dialog);
}

} // namespace bc785d

int CMemoryLoader::WriteBankBC895XLT(Bank* bank, Group*, CTransfer* dialog) {
    return WriteChannels(*this, *bank, dialog,
                         [&](Chan* channel) { return WriteChannelBC895XLT(channel, dialog); });
}

int CMemoryLoader::ReadBankBC895XLT(Bank* bank, Group*, CTransfer* dialog) {
    Show(dialog, IDC_TRANSFER_BANK, Format("%u", unsigned(bank->m_bankNumber)));
    // Answers 0, not 1, on a cancel: the upload then runs through its remaining banks without
    // reading and reaches the ID part, where the cancel is seen again and Restore is sent.
    if (Bc895xltCancelled(dialog)) return 0;
    AppendAndSend("MA001\r", __LINE__, dialog);
    Show(dialog, IDC_TRANSFER_FREQUENCY_LABEL, "Channel:");
    return ReadChannels(*this, *bank, dialog);
}

void CMemoryLoader::DownloadBC895XLT(Group* group, CTransfer* dialog) {
    const auto writeBank = [&](Bank* bank) { return WriteBankBC895XLT(bank, group, dialog); };
    KeypadDownload(*this, group, dialog, writeBank, [&](Bank* bank, char b) {
        // The ID part for one bank: fleet map for Type I, then the ID list, all by key presses.
        // The scanner's position in its menus is the only state, so the presses, their order and
        // the pauses between them belong together.
        if (!Trunked(*bank)) return;
        SettleTrunkType(*bank);
        if (bank->m_trunkType == 1) {
            Show(dialog, IDC_TRANSFER_STATUS, "Type I");
            AppendAndSend("MA001\r", __LINE__, dialog);
            AppendAndSend("KEY13H\r", __LINE__, dialog);
            AppendAndSend(Format("KEY21 %c\r", b).c_str(), __LINE__, dialog);
            for (const char* key : {"KEY11\r", "KEY07\r", "KEY11\r"}) {
                Pause(250);
                AppendAndSend(key, __LINE__, dialog);
            }
            Pause(250);
            int preset = 0;
            // Searches and keys at the same time: every preset that does not match costs one
            // KEY07, which keeps the scanner's choice level with the index. A map of 1, 1, 2, 2,
            // 3, 3, 4, 4 fails against presets 0 to 5, so six presses go out before the loop stops
            // at index 6 and KEY04 takes it.
            for (; preset < 15; ++preset) {
                bool same = true;
                for (int k = 0; k < 8 && same; ++k) {
                    const BYTE wanted = kPresetMaps[preset][k];
                    const BYTE code = bank->m_fleetMap[k];
                    // The block after a 12 holds a 15 in the presets and a 12 in the group.
                    same = wanted == code || (wanted == 15 && k > 0 && bank->m_fleetMap[k - 1] == 12);
                }
                if (same) break;
                AppendAndSend("KEY07\r", __LINE__, dialog);
                Pause(5);
            }
            if (preset == 15) AppendAndSend("KEY07\r", __LINE__, dialog);
            Pause(5);
            if (preset < 15) {
                AppendAndSend("KEY04\r", __LINE__, dialog);
            } else {
                AppendAndSend("KEY11\r", __LINE__, dialog);
                // Keys a custom map block by block: KEY07 as many times as the size code, then
                // KEY04. A map starting 12, 12, 4 gives twelve presses and KEY04 for blocks 0 and
                // 1 together, then four presses and KEY04 for block 2. A code above 14 gets no
                // presses and is taken as it stands.
                for (int k = 0; k < 8;) {
                    const int code = bank->m_fleetMap[k];
                    for (int press = 0; press < code && code <= 14; ++press) {
                        Pause(5);
                        AppendAndSend("KEY07\r", __LINE__, dialog);
                    }
                    AppendAndSend("KEY04\r", __LINE__, dialog);
                    k += BlocksOf(code);
                }
                AppendAndSend("KEY09\r", __LINE__, dialog);
            }
        } else {
            Show(dialog, IDC_TRANSFER_STATUS, "Type II");
        }
        // Ends this bank's part only. KeypadDownload goes on to the next ticked bank, after
        // checking whether the user pressed Stop.
        if (EnterIdList(dialog, bank) != 0) return;
        std::vector<Object*>& users = bank->Users();
        for (std::size_t s = 0; s < users.size() && s < std::size_t(kMaxKeyedIds); ++s) {
            auto* user = dynamic_cast<User*>(users[s]);
            if (user == nullptr) continue;
            Show(dialog, IDC_TRANSFER_CHANNEL, Format("%c%u", SlotLetter(int(s)), SlotDigit(int(s))));
            std::string text = FormatFleetMapId(&user->m_id, bank);
            Show(dialog, IDC_TRANSFER_FREQUENCY, text);
            if (user->m_id.value != 0) {
                // Leading zeros are not keyed for Type II IDs, nor for those without a size code:
                // "001234" becomes "1234". A Type I ID with a size code keeps them, since there
                // the zeros belong to the fleet and subfleet form.
                if (bank->m_trunkType == 2 || user->m_id.size_code == 0) {
                    const std::size_t first = text.find_first_not_of('0');
                    text = first == std::string::npos ? std::string() : text.substr(first);
                }
                // One key per character: "200-14" goes as KEY02 2, KEY02 0, KEY02 0, KEY03, KEY02
                // 1, KEY02 4, and the KEY04 below enters it.
                for (const char c : text) {
                    if (c == '-')
                        AppendPending("KEY03\r");
                    else if (std::isdigit(static_cast<unsigned char>(c)))
                        AppendPending(Format("KEY02 %c\r", c).c_str());
                    SendPending(__LINE__, dialog);
                }
                AppendAndSend("KEY04\r", __LINE__, dialog);
                Pause(5);
            }
            // Sent for an empty ID too, because this press moves the scanner to the next slot and
            // keeps it level with s.
            AppendAndSend("KEY07\r", __LINE__, dialog);
            Pause(5);
        }
    });
}

// Reads one slot while the scanner stands in the list opened by EnterIdList. It answers 0 for a
// slot read or empty, kIdListEnds when the scanner refuses the slot, and 1 when the user stops, so
// that the end of a list is not taken for a failure.
int CMemoryLoader::ReadIdCodeBC895XLT(User* user, Bank* bank, Group* group, CTransfer* dialog, int s) {
    if (Bc895xltCancelled(dialog)) return 1;
    const char letter = SlotLetter(s);
    AppendAndSend(Format("IC %c%u\r", letter, SlotDigit(s)).c_str(), __LINE__, dialog);
    // The slot as the command names it ("A0" for the tenth).
    Show(dialog, IDC_TRANSFER_CHANNEL, Format("%c%u", letter, SlotDigit(s)));
    const std::string reply = ReplyLine(m_device);
    if (reply.compare(0, 2, "NG") == 0) return kIdListEnds;
    // The text follows the echoed command: in "IC A1 1234" the first six characters are "IC A1 "
    // and the ID starts at index 6. A shorter reply gives an empty text and so an empty slot.
    const std::string text = reply.size() > 6 ? reply.substr(6) : std::string();
    Show(dialog, IDC_TRANSFER_FREQUENCY, text);
    if (text.empty() || text.compare(0, 3, "---") == 0) {
        user->m_id = IdRecord{};
        return 0;
    }
    // A nonzero result means that the ID does not fit the bank's type and fleet map. The user may
    // correct them in the options dialog, and the same reply is then converted again with the new
    // settings, without asking the scanner twice. The loop ends when the ID fits or he gives up.
    while (convert_user(text.c_str(), &user->m_id, bank->m_trunkType, bank->m_fleetMap) != 0) {
        if (scan_message(m_parent ? uint32_t(m_parent->GetSafeHwnd()) : 0, kMessageFleetMapMismatch) ==
                IDCANCEL ||
            Radio::TrunkSystemOptions(group, bank, m_parent) != 1) {
            m_failureReported = 255; // he was asked, and stopped
            return 1;
        }
    }
    return 0;
}

void CMemoryLoader::UploadBC895XLT(Group* group, CTransfer* dialog) {
    Radio& radio = *m_radio;
    if (radio.NormalizeGroup(group) != 0) return;
    // Used by the exits after the group has been normalised, so the document is marked as changed
    // even when a transfer stops halfway: what was read by then is already in the group.
    const auto end = [&] {
        if (m_document != nullptr) m_document->SetModifiedFlag(TRUE);
    };
    if (!StartSequence(*this, dialog)) return end();
    if (m_bankSelect.m_settings != 0 &&
        EachRange(*this, group, true, [&](Range* range) { return ReadSearchLimits(range, dialog); }) != 0)
        return end();
    const std::vector<Bank*> banks = GroupBanks(group);
    for (std::size_t i = 0; i < banks.size() && i < radio.banks; ++i) {
        Bank* bank = banks[i];
        if (bank == nullptr) continue;
        bank->m_bankNumber = WORD(radio.firstBank + i);
        if (Ticked(m_bankSelect, i) && ReadBankBC895XLT(bank, group, dialog) != 0) return end();
    }
    if (m_link.deviceStatus) m_link.deviceStatus(&m_device);
    Show(dialog, IDC_TRANSFER_FREQUENCY_LABEL, "Scan list:");
    Show(dialog, IDC_TRANSFER_CHANNEL, "");
    Show(dialog, IDC_TRANSFER_STATUS, "");
    for (std::size_t i = 0; i < banks.size() && i < 10; ++i) {
        Bank* bank = banks[i];
        if (bank == nullptr || !Ticked(m_bankSelect, i)) continue;
        if (Bc895xltCancelled(dialog)) break;
        Show(dialog, IDC_TRANSFER_BANK, std::string(1, char('A' + i)));
        if (!Trunked(*bank)) continue;
        SettleTrunkType(*bank);
        Show(dialog, IDC_TRANSFER_STATUS, bank->m_trunkType == 1 ? "Type I" : "Type II");
        // No list for this bank, either for want of a control channel or after a cancel. The next
        // bank is tried, and the check at the top of the loop catches the cancel.
        if (EnterIdList(dialog, bank) != 0) continue;
        // Stopped (the Stop button, or Cancel where an ID does not fit the fleet map): the ID
        // part ends with the restore.
        if (ReadIdList(bank, dialog, [&](User* user, int s) {
                return ReadIdCodeBC895XLT(user, bank, group, dialog, s);
            }) != 0) {
            Restore(*this, dialog);
            return end();
        }
        Show(dialog, IDC_TRANSFER_CHANNEL, "");
        Show(dialog, IDC_TRANSFER_STATUS, "");
    }
    Restore(*this, dialog);
    end();
}

// Takes the ID from a reply whose text starts at index 8, as in "TG A A1 1234". A short reply or
// one of dashes leaves the user untouched, so callers blank the ID first and an empty slot stays
// blank.
void bc785d::TakeIdReply(const device& copy, User& user, Bank& bank) {
    const std::string reply = ReplyLine(copy);
    if (reply.size() > 8 && reply.compare(8, 6, "------") != 0) {
        // The conversion depends on the display styles set for the program. Both are put to 0
        // while the scanner's text is read and set back afterwards, so the user's own choice of
        // style is unchanged.
        const int motorola = format_motorola_style(0), edacs = format_edacs_style(0);
        convert_user(reply.c_str() + 8, &user.m_id, bank.m_trunkType, bank.m_fleetMap);
        format_motorola_style(motorola);
        format_edacs_style(edacs);
    }
}

// ---- BC245XLT ----------------------------------------------------------------------------------

std::string bc785d::TrunkLine(Bank& bank, char letter, unsigned stepDivisor) {
    constexpr DWORD kBc895xltFlag900 = 0x10, kBc895xltFlagVhf = 0x20, kBc895xltFlagUhf = 0x40;
    // Only these trunk types have a line; another sends none rather than an earlier bank's.
    if (bank.m_trunkType == 1) return Format("TR %c 1\r", letter);
    if (bank.m_trunkType == 6) return Format("TR %c 6\r", letter);
    if (bank.m_trunkType != 2) return std::string();
    if ((bank.m_bankFlags & kBc895xltFlag900) != 0) return Format("TR %c 3\r", letter);
    if ((bank.m_bankFlags & (kBc895xltFlagUhf | kBc895xltFlagVhf)) == 0) return Format("TR %c 2\r", letter);
    const bool uhf = (bank.m_bankFlags & kBc895xltFlagUhf) != 0;
    // Missing band plan values are filled in the bank itself, so the group afterwards shows what
    // was sent. With no base set and the 0x40 flag on, 406000000 goes out as 04060000.
    if (bank.m_baseFrequency == 0) bank.m_baseFrequency = uhf ? 406000000 : 150000000;
    if (bank.m_bandPlanStep == 0) bank.m_bandPlanStep = 25000;
    if (bank.m_bandPlanOffset == 0) bank.m_bandPlanOffset = 380;
    return Format("TR %c %d %08u %04u\r", letter, uhf ? 4 : 5, unsigned(bank.m_baseFrequency / 100),
                  unsigned(bank.m_bandPlanStep / stepDivisor));
}

namespace bc785d {

// Up to ten attempts at one line, pausing a little longer before each; true when answered.
bool TenTries(CMemoryLoader& loader, const std::string& line, int sourceLine, CTransfer* dialog) {
    // A cancel is looked at after a failed attempt, so a line that was answered counts as sent
    // even if Stop was pressed meanwhile. The caller's own line number is passed down, which keeps
    // the trace pointing at the command and not at this helper.
    for (CMemoryLoader::QuietTries tries(loader, dialog, 10); tries.Again(sourceLine);) {
        const int j = tries.Index();
        if (j > 0) loader.Pause(DWORD(j) * 20);
        if (loader.AppendAndSend(line.c_str(), sourceLine, dialog) == 0) return true;
        if (Bc895xltCancelled(dialog)) return false;
        if (j > 0) Beep();
    }
    return false;
}

} // namespace bc785d

namespace {

constexpr DWORD kBc895xltFlag900 = 0x10, kBc895xltFlagVhf = 0x20, kBc895xltFlagUhf = 0x40;

} // namespace

// Selecting the channel and writing it form one attempt: if either fails, both are done again, up
// to ten times. Returns 1 when no attempt succeeds or the user cancels, which ends the bank and
// with it the download.
int CMemoryLoader::WriteChannelBC245XLT(Chan* channel, CTransfer* dialog) {
    const unsigned ch = channel->parm.channel_number;
    Show(dialog, IDC_TRANSFER_CHANNEL, Format("%03u", ch));
    Show(dialog, IDC_TRANSFER_FREQUENCY, format_frequency_vhf(channel->parm.frequency));
    bool written = false;
    for (QuietTries tries(*this, dialog, 10); !written && tries.Again(__LINE__);) {
        if (tries.Index() > 0) Beep();
        if (AppendAndSend(Format("MA%03u\r", ch % 1000u).c_str(), __LINE__, dialog) != 0) {
            if (Bc895xltCancelled(dialog)) return 1;
            continue;
        }
        const WORD status = m_rig != nullptr ? WORD(m_rig->MemWrite(&channel->parm)) : WORD(0x8000);
        if (status == 0) {
            WaitReply(10000, dialog);
            written = true;
        } else {
            CScanApp::GetScanApp()->ErrorMessage(RigName().c_str(), "Write Channel",
                                                 CMemoryLoader::kTraceSource, __LINE__, int(status),
                                                 MB_ICONERROR);
        }
    }
    if (!written) return 1;
    if (channel->parm.frequency == 0) return 0;
    // Lockout, delay and attenuation go out in both states, on or off, so a setting left in the
    // scanner from an earlier channel is overwritten. An empty channel has returned before this.
    const std::string lines[] = {Format("LO%c\r", channel->m_lockout != 0 ? 'N' : 'F'),
                                 channel->parm.hang != 0 ? std::string("DLN\r") : std::string("DLF\r"),
                                 Format("AT%c\r", channel->parm.attenuation != 0 ? 'N' : 'F')};
    for (const std::string& line : lines)
        if (!TenTries(*this, line, __LINE__, dialog) && (ParsedFields(m_device) & 8) == 0) return 1;
    return 0;
}

int CMemoryLoader::WriteBankBC245XLT(Bank* bank, Group*, CTransfer* dialog) {
    return WriteChannels(*this, *bank, dialog,
                         [&](Chan* channel) { return WriteChannelBC245XLT(channel, dialog); });
}

int CMemoryLoader::WriteIdCodeBC245XLT(User* user, Bank* bank, CTransfer* dialog, int s) {
    IdRecord& id = user->m_id;
    const char letter = SlotLetter(s);
    const unsigned digit = SlotDigit(s);
    Show(dialog, IDC_TRANSFER_CHANNEL, Format("%c%u", letter, digit));
    Show(dialog, IDC_TRANSFER_FREQUENCY, format_user(id));
    // Cut to the low four bits in the group's own record, before the text for the scanner is made
    // from it.
    id.size_code &= 0x0F;
    const std::string text = ScannerIdText(id, bank->m_trunkType, bc785d::kSixDigitIdForm);
    TenTries(*this, Format("TG %c %c%u %s\r", char(bank->m_bankNumber + 64), letter, digit, text.c_str()),
             __LINE__, dialog);
    return 0;
}

// Asks for one slot, up to ten times. A reply starting with N is not an end of list here, unlike
// on the BC895XLT: MD is sent and the slot is asked for again.
int CMemoryLoader::ReadIdCodeBC245XLT(User* user, Bank* bank, CTransfer* dialog, int s) {
    user->m_id = IdRecord{};
    const char letter = SlotLetter(s);
    const unsigned digit = SlotDigit(s);
    bool answered = false;
    for (int j = 0; j < 10 && !answered; ++j) {
        if (j > 0) Pause(DWORD(j) * 20);
        if (AppendAndSend(Format("IC %c%u\r", letter, digit).c_str(), __LINE__, dialog) != 0) {
            if (Bc895xltCancelled(dialog)) return 1;
            continue;
        }
        if (ReplyChar(m_device, 0) == 'N')
            AppendAndSend("MD\r", __LINE__, dialog);
        else
            answered = true;
    }
    if (!answered) return 1;
    // Must come before another command goes out, because the ID is taken from the last reply held
    // in m_device.
    TakeIdReply(m_device, *user, *bank);
    ForgetEmptySlot(*user);
    Show(dialog, IDC_TRANSFER_CHANNEL, Format("%c%u", letter, digit));
    Show(dialog, IDC_TRANSFER_FREQUENCY, format_user(user->m_id));
    return 0;
}

int CMemoryLoader::ReadBankBC245XLT(Bank* bank, Group*, CTransfer* dialog) {
    const Radio& radio = *m_radio;
    const unsigned n = bank->m_bankNumber;
    const unsigned perBank = radio.banks != 0 ? radio.totalChannels / radio.banks : radio.totalChannels;
    const unsigned first = (n - radio.firstBank) * perBank + radio.firstChannel;
    Show(dialog, IDC_TRANSFER_BANK, Format("%u", n));
    Show(dialog, IDC_TRANSFER_STATUS, "Bank Settings");
    // Selects the bank's first channel, keys the bank and asks for its trunk code in one go. With
    // 30 channels a bank and first numbers of 1, bank 10 sends MA271 and KEY02 0, since n % 10
    // turns 10 into the 0 key.
    const std::string opening = Format("MA%03u\rKEY13H\rKEY02 %u\rTB\r", first % 1000u, n % 10);
    if (SendCommand(opening, __LINE__, dialog) != 0) return 1;
    // Cleared before the code is decoded, so a band flag from an earlier read cannot stay beside
    // the new one.
    bank->m_bankFlags &= ~(kBc895xltFlag900 | kBc895xltFlagVhf | kBc895xltFlagUhf);
    switch (FieldByte(m_device, UNIDEN_TT_FIELD_TRUNK_CODE)) {
    case 1:
        bank->m_trunkType = 2;
        break;
    case 2:
        bank->m_trunkType = 1;
        break;
    case 3:
        bank->m_trunkType = 2;
        bank->m_bankFlags |= kBc895xltFlag900;
        break;
    case 4:
        bank->m_trunkType = 2;
        bank->m_bankFlags |= kBc895xltFlagUhf;
        break;
    case 5:
        bank->m_trunkType = 2;
        bank->m_bankFlags |= kBc895xltFlagVhf;
        break;
    case 6:
        bank->m_trunkType = 6;
        break;
    case 7:
        bank->m_trunkType = 8;
        break;
    default:
        bank->m_trunkType = 0;
        break;
    }
    Show(dialog, IDC_TRANSFER_FREQUENCY_LABEL, "Frequency:");
    Show(dialog, IDC_TRANSFER_STATUS, "Channel Data");
    if (ReadChannels(*this, *bank, dialog) != 0) return 1;
    // Reading the channels has left the scanner on the bank's last one, so it is brought back to
    // the first before the keys that lead to the ID list.
    if (SendCommand(Format("MA%03u\r", first % 1000u), __LINE__, dialog) != 0) return 1;
    SendCommand(Format("SB %c\r", char(n + 64)), __LINE__, dialog);
    AppendAndSend("KEY00\r", __LINE__, dialog);
    AppendAndSend("KEY13\r", __LINE__, dialog);
    Show(dialog, IDC_TRANSFER_STATUS, "ID List");
    Show(dialog, IDC_TRANSFER_FREQUENCY_LABEL, "ID Code:");
    Show(dialog, IDC_TRANSFER_FREQUENCY, "");
    return ReadIdList(bank, dialog,
                      [&](User* user, int s) { return ReadIdCodeBC245XLT(user, bank, dialog, s); });
}

void CMemoryLoader::DownloadBC245XLT(Group* group, CTransfer* dialog) {
    const auto writeBank = [&](Bank* bank) { return WriteBankBC245XLT(bank, group, dialog); };
    KeypadDownload(*this, group, dialog, writeBank, [&](Bank* bank, char b) {
        // Sends the type first, then the eight fleet map blocks for Type I, then the IDs, so the
        // scanner knows the bank's layout before the IDs arrive. A block goes out with its index
        // and size code: block 3 with size 12 in bank A is "FB A 3 12". A type without a TR line
        // still gets its IDs sent.
        const std::string line = TrunkLine(*bank, b, 1);
        if (!line.empty()) TenTries(*this, line, __LINE__, dialog);
        if (bank->m_trunkType == 1)
            for (int k = 0; k < 8; ++k)
                TenTries(*this, Format("FB %c %d %02u\r", b, k, unsigned(bank->m_fleetMap[k] & 0x0F)),
                         __LINE__, dialog);
        std::vector<Object*>& users = bank->Users();
        for (std::size_t s = 0; s < users.size() && s < std::size_t(kMaxKeyedIds); ++s)
            if (auto* user = dynamic_cast<User*>(users[s])) WriteIdCodeBC245XLT(user, bank, dialog, int(s));
    });
}

void CMemoryLoader::UploadBC245XLT(Group* group, CTransfer* dialog) {
    Radio& radio = *m_radio;
    if (radio.NormalizeGroup(group) != 0) return;
    if (StartSequence(*this, dialog)) {
        // One flag carries a failure through the rest: a failed search range keeps the bank loop
        // from starting, and a failed bank ends it.
        bool failed = m_bankSelect.m_settings != 0 && EachRange(*this, group, true, [&](Range* range) {
                                                          return ReadSearchLimits(range, dialog);
                                                      }) != 0;
        const std::vector<Bank*> banks = GroupBanks(group);
        for (std::size_t i = 0; i < banks.size() && i < radio.banks && !failed; ++i) {
            Bank* bank = banks[i];
            if (bank == nullptr) continue;
            bank->m_bankNumber = WORD(radio.firstBank + i);
            if (Ticked(m_bankSelect, i)) failed = ReadBankBC245XLT(bank, group, dialog) != 0;
        }
        // ReadBankBC245XLT narrows SB to the letter of the bank it reads, so the closing names all
        // ten banks again before the usual restore commands.
        if (!failed) SendLinesWithRetry("SB ABCDEFGHIJ\rKEY01\rIDN\rQUN\rMUA\r", dialog);
    }
    if (m_document != nullptr) m_document->SetModifiedFlag(TRUE);
}
