// The Trunk Tracker scanners of radio types 45 and 51 (51 is the one whose model text carries
// the "U"): the PRO-2052's command set plus alpha tags, bank attributes, tones, direct channel
// programming, FIPS codes, priority channels and more menu options. What the group's objects
// cannot hold goes to the group's trunk-tracker settings blob.
#include "mfc/precompiled.h"

#include "transfer/Load_bc785d.h"

#include "shell/rig.h"

#include "dravik/device_descriptor.h"
#include "dravik/frequency_format.h"
#include "dravik/id_format.h"
#include "dravik/id_record.h"
#include "dravik/scan_app.h"
#include "engine/uniden_tt_tones.h"
#include "mfc/document.h"
#include "win/dialogs.h"

#include <algorithm>
#include <cctype>
#include <cstring>

using namespace bc785d;

namespace {

// The first three bits name the band plan of a Type II bank and are cleared together when a trunk
// kind is read; 0x200 is kept apart from them, so reading a kind leaves the EDACS option as it
// was.
constexpr DWORD kUnidenttFlag900 = 0x10, kUnidenttFlagVhf = 0x20, kUnidenttFlagUhf = 0x40,
                kFlagEdacsOption = 0x200;
// Bit of the channel record's flags. It turns the blank in the "PM" line into a "T", and after a
// bank read it decides that the channel's tone data is dropped for a trunk ID record.
constexpr WORD kUnidenttTrunkChannel = 0x80;
// The same bit serves channels (squelch_kind) and IDs (m_baFlags), which is why it can be copied
// straight from a reply into a user's flags.
constexpr WORD kUnidenttBaFlag = 0x4;
constexpr BYTE kUnidenttToneLocked = 0x8; // the "L" form of "CS"
constexpr DWORD kUnidenttClearTimeout = 25000;
// A transfer sends this before any other group data and ends with the closing line, which has the
// matching commands in the other sense.
constexpr const char* kUnidenttOpening = "IDF\rQUF\rCDF\rMUN\r";
constexpr const char* kUnidenttClosing = "KEY01\rIDN\rQUN\rCDN\rMUA\r";

bool UnidenttCancelled(CTransfer* dialog) {
    return dialog != nullptr && dialog->m_cancel != 0;
}

bool UnidenttMotorola(const Bank& bank) {
    return bank.m_trunkType == 1 || bank.m_trunkType == 2;
}
bool EdacsWideOrNarrow(const Bank& bank) {
    return bank.m_trunkType == 6 || bank.m_trunkType == 8;
}
// Type I, or a Type II system without a VHF or UHF band plan.
bool HasTc(const Bank& bank) {
    // A Type II bank with the 900 flag still counts, since just the VHF and UHF bits rule it out.
    // The band flags must therefore be current before this is asked.
    return bank.m_trunkType == 1 ||
           (bank.m_trunkType == 2 && (bank.m_bankFlags & (kUnidenttFlagVhf | kUnidenttFlagUhf)) == 0);
}

// Whole-number division, with a guard for a radio that declares no banks: then the entire channel
// count is one bank. 1000 channels in 10 banks give 100.
unsigned UnidenttChannelsPerBank(const Radio& radio) {
    return radio.banks != 0 ? radio.totalChannels / radio.banks : radio.totalChannels;
}

// Needs m_bankNumber at or above the radio's first bank, or the unsigned difference wraps. With
// 100 channels per bank, first bank 1 and first channel 1, bank 3 starts at 2 * 100 + 1 = 201.
unsigned FirstChannel(const Radio& radio, const Bank& bank) {
    return unsigned(bank.m_bankNumber - radio.firstBank) * UnidenttChannelsPerBank(radio) +
           radio.firstChannel;
}

// The ninth character of the last reply: where the display line shows a menu's choice.
char Choice(const device& copy) {
    // The expected display reply begins "LINE1 [~", which fills positions 0 to 7, so position 8 is
    // the character right after the marker.
    return ReplyChar(copy, 8);
}

// The 16 characters of the last "TA" reply, blank-padded.
std::string TagSlot(const device& copy) {
    // strnlen stops at 16, so a tag that fills its field without a terminator is not read past
    // that length.
    return FixedText(std::string(copy.current_vfo.info_text, strnlen(copy.current_vfo.info_text, 16)), 16);
}

// The trunk kinds the driver takes from "TB"; a kind outside them leaves the trunk type.
void TakeTrunkKind(Bank& bank, int kind) {
    // The old band bits go first, so a bank read again cannot keep the band of its earlier system.
    // They are cleared even for a kind outside 1 to 9, when the trunk type itself stays.
    bank.m_bankFlags &= ~(kUnidenttFlag900 | kUnidenttFlagVhf | kUnidenttFlagUhf);
    if (kind >= 1 && kind <= 9) TakeTrunkCode(bank, kind);
}

// Builds the "TR" line without sending it; an empty string tells the caller there is nothing to
// send. For a Type II bank with a VHF or UHF plan it also fills zero band plan fields in the bank
// itself, so the group keeps the values that went to the scanner.
std::string TrunkLineUnidenTT(Bank& bank, char b) {
    switch (bank.m_trunkType) {
    case 1:
        return Format("TR %c 1\r", b);
    case 2:
        // The 900 flag is tested ahead of the band plans and wins if several bits are set.
        if ((bank.m_bankFlags & kUnidenttFlag900) != 0) return Format("TR %c 3\r", b);
        if ((bank.m_bankFlags & (kUnidenttFlagUhf | kUnidenttFlagVhf)) != 0) {
            // With both bits set the bank is treated as UHF, in the default base as well as in the
            // code sent.
            const bool uhf = (bank.m_bankFlags & kUnidenttFlagUhf) != 0;
            // The base is sent in units of 100 Hz. A UHF bank 1 with all three fields zero gives
            // 406000000 / 100 = 4060000 and the line "TR A 4 04060000 025000 380".
            if (bank.m_baseFrequency == 0) bank.m_baseFrequency = uhf ? 406000000 : 150000000;
            if (bank.m_bandPlanStep == 0) bank.m_bandPlanStep = 25000;
            if (bank.m_bandPlanOffset == 0) bank.m_bandPlanOffset = 380;
            return Format("TR %c %d %08u %06u %03u\r", b, uhf ? 4 : 5, unsigned(bank.m_baseFrequency / 100),
                          unsigned(bank.m_bandPlanStep), unsigned(bank.m_bandPlanOffset));
        }
        return Format("TR %c 2\r", b);
    case 3:
        return Format("TR %c 8\r", b);
    case 6:
        return Format("TR %c 6\r", b);
    case 8:
        return Format("TR %c 7\r", b);
    default:
        return std::string(); // EDACS SCAT and conventional banks have no line
    }
}

// The step line "PM" is preceded by: the step that leaves the smallest remainder.
const char* ChannelStepLine(DWORD f) {
    // 460012500 leaves 2500, 0 and 0, and the tie between the two finer fits goes to 12.5K.
    // 154477500 leaves 2500, 0 and 2500, so 7.5K is taken. When neither beats the 5 kHz remainder,
    // as for a frequency of 0, the step stays 5K.
    const DWORD r5 = f % 5000, r7 = f % 7500, r12 = f % 12500;
    if (r7 < r5 || r12 < r5) return r12 <= r5 && r12 <= r7 ? "ST 12.5K\r" : "ST 7.5K\r";
    return "ST 5K\r";
}

// Several modes share one line: the listed AM, fax and ECSS modes all go as AM, and a mode not
// listed goes as FM.
const char* UnidenttModeLine(BYTE mode) {
    switch (mode) {
    case MOD_FM_W:
        return "RM WFM\r";
    case MOD_FM_N:
        return "RM NFM\r";
    case MOD_AM:
    case MOD_FAX:
    case MOD_ECSS_U:
    case MOD_ECSS_L:
    case MOD_AM_N:
    case MOD_AM_SYN:
    case MOD_AM_W:
        return "RM AM\r";
    default:
        return "RM FM\r";
    }
}

// The digit that keys menu choice `value` (0-based); a value never set (the blob's fill) keys
// the first choice rather than a digit the menu lacks.
unsigned MenuDigit(DWORD value) {
    // Stored choices count from 0 and keys from 1, so 0 keys "1" and 8 keys "9". The fill 0xFFFF
    // keys "1", and so does 239, which is what a blank on the display turns into when '1' is
    // subtracted and the result cut to a byte.
    return value < 9 ? unsigned(value + 1) : 1u;
}

// The bank's menu: "KEY01", the menu key and the bank's entry.
std::string UnidenttBankMenu(const Bank& bank) {
    // Bank 10 is keyed as 0. Callers append the rest of the key path, so each menu action starts
    // from the same place whatever was keyed before.
    return Format("KEY01\rKEY11\rKEY02 3\rKEY02 %u\r", unsigned(bank.m_bankNumber % 10));
}

// Returns null for a blob that is missing or too short. A non-null result therefore covers the
// full layout, and callers check just for null and for the bank index.
Blob* UnidenttSettingsBlob(Group* group) {
    Blob* blob = scan_fetch_blob(group, trunk_settings_layout::kKind, 255, trunk_settings_layout::kSize);
    return blob != nullptr && blob->Size() >= trunk_settings_layout::kSize ? blob : nullptr;
}

} // namespace

// ---- Channels ------------------------------------------------------------------------------------

int CMemoryLoader::WriteChannelUnidenTT(Chan* channel, CTransfer* dialog) {
    const scan_vfo_record& parm = channel->parm;
    // The line has three digits, so channel 1000 is sent as 000.
    const unsigned ch = parm.channel_number % 1000u;
    Show(dialog, IDC_TRANSFER_CHANNEL, Format("%03u", ch));
    Show(dialog, IDC_TRANSFER_FREQUENCY, channel->m_name);
    const DWORD f = parm.frequency;
    const bool trunk = (parm.flags & kUnidenttTrunkChannel) != 0;
    bool written = false;
    // The three lines are one unit: "MA" selects the channel, "ST" sets a step that fits the
    // frequency, and "PM" stores it. If one of them fails, the next try starts again from "MA"
    // rather than resuming halfway.
    for (QuietTries tries(*this, dialog, 10); !written && tries.Again(__LINE__);) {
        // Cancelling returns the same 1 as a dead line, which makes the bank and then the whole
        // transfer stop.
        if (UnidenttCancelled(dialog)) return 1;
        written = AppendAndSend(Format("MA%03u\r", ch).c_str(), __LINE__, dialog) == 0 &&
                  AppendAndSend(ChannelStepLine(f), __LINE__, dialog) == 0 &&
                  AppendAndSend(Format("PM%03u%c%08u\r", ch, trunk ? 'T' : ' ', unsigned(f / 100)).c_str(),
                                __LINE__, dialog) == 0;
    }
    if (!written) return 1;
    // An empty channel is still programmed with frequency 0, so the slot is overwritten; the
    // settings that would follow have nothing to apply to.
    if (f == 0) return 0;
    // The scanner answers "LO" with a line the driver parses but may not call a reply.
    if (!TenTries(*this, Format("LO%c\r", channel->m_lockout != 0 ? 'N' : 'F'), __LINE__, dialog) &&
        (ParsedFields(m_device) & 8) == 0)
        return 1;
    // The "AT", "AR" and "RM" lines carry no channel number, so they depend on the "MA" and "PM"
    // above having left this channel selected.
    std::vector<std::string> lines = {
        bc785d::DelayLine(short(parm.hang)), Format("AT%c\r", parm.attenuation != 0 ? 'N' : 'F'),
        Format("AR%c\r", parm.output2_on != 0 ? 'N' : 'F'), UnidenttModeLine(parm.modulation)};
    // A tone line goes out just for FM and narrow FM; in other modes the channel's ID data is not
    // sent as a tone.
    if (parm.modulation == MOD_FM || parm.modulation == MOD_FM_N) {
        // The low 15 bits hold the code. The index lookup is given the first DCS tone when
        // id.system is 5 and 0 otherwise, because the code alone does not tell the two kinds of
        // tone apart.
        const unsigned code = parm.id.value & 0x7FFF;
        const unsigned index = uniden_tt_tone_index(code, parm.id.system == 5 ? UNIDEN_TT_FIRST_DCS_TONE : 0);
        lines.push_back(
            Format((parm.id.id_flags & kUnidenttToneLocked) != 0 ? "CS%03uL\r" : "CS%03u\r", index));
    }
    // Padding and cutting to 16 characters makes the tag a full slot, so a shorter name leaves no
    // tail of an older one.
    lines.push_back(Format("TA C %03u %-16.16s\r", ch, FixedText(channel->m_name, 16).c_str()));
    // This second "ST" is needed because the first was chosen to fit the frequency; here the
    // channel's own step replaces it. Moving it ahead of "PM" would lose that.
    lines.push_back(bc785d::StepLine(parm.step, false, "ST AUTO\r"));
    lines.push_back(Format("BA%c C %03u\r", (parm.squelch_kind & kUnidenttBaFlag) != 0 ? 'N' : 'F', ch));
    for (const std::string& line : lines)
        if (!TenTries(*this, line, __LINE__, dialog)) return 1;
    return 0;
}

// Asks for one setting at a time and copies it out before the next question, since the replies
// land in the same device record. The name is fetched first, then "MA" brings the frequency and
// the base record, and the remaining queries refine it.
int CMemoryLoader::ReadChannelUnidenTT(Chan* channel, CTransfer* dialog) {
    const WORD number = channel->parm.channel_number;
    const unsigned ch = number % 1000u;
    Show(dialog, IDC_TRANSFER_CHANNEL, Format("%03u", ch));
    if (!TenTries(*this, Format("TA C %03u\r", ch), __LINE__, dialog)) return 1;
    // Points into the live reply buffer, so the name has to be copied before "MA" is sent. Both
    // the "RID" prefix and the display codes at positions 3 and 10 are required, so a real name
    // that merely starts with "RID" is kept.
    const char* tag = m_device.current_vfo.info_text;
    // A blank slot of the scanner reads as "RID" and display codes, not as a name.
    const bool rid = std::strncmp(tag, "RID", 3) == 0 && BYTE(tag[3]) >= 140 && BYTE(tag[10]) > 140;
    const std::string name = rid ? std::string() : AlphaTag(m_device);
    Show(dialog, IDC_TRANSFER_FREQUENCY, name);
    if (!TenTries(*this, Format("MA%03u\r", ch), __LINE__, dialog)) return 1;
    // The reply's record replaces the channel's, so the number saved at the start is put back
    // afterwards. The same is done after reset() below.
    channel->SetParm(&m_device.current_vfo);
    channel->parm.channel_number = number;
    channel->m_name = name;
    // A zero frequency means an empty slot. The channel is reset and this counts as success, so
    // the bank read goes on.
    if (channel->parm.frequency == 0) {
        channel->reset();
        channel->parm.channel_number = number;
        return 0;
    }
    // Stored as 255 or 0; the writer tests just for nonzero.
    channel->m_lockout = channel->parm.lockout_counter != 0 ? 255 : 0;
    // "CS" is asked only if the "MA" reply left something in the ID record, which is compared byte
    // for byte with a zeroed one. That spares a query for channels without a tone.
    const scan_id_record none{};
    if (std::memcmp(&m_device.current_vfo.id, &none, sizeof none) != 0 &&
        !TenTries(*this, "CS\r", __LINE__, dialog))
        return 1;
    // Right in both cases: this is the "CS" answer if it was asked, and otherwise the zero record
    // that made the question needless.
    channel->parm.id = m_device.current_vfo.id;
    if (!TenTries(*this, "RM\r", __LINE__, dialog)) return 1;
    channel->parm.modulation = m_device.current_vfo.modulation;
    if (!TenTries(*this, "DL\r", __LINE__, dialog)) return 1;
    channel->parm.hang = m_device.current_vfo.hang;
    if (!TenTries(*this, "ST\r", __LINE__, dialog)) return 1;
    channel->parm.step = m_device.current_vfo.step;
    if (!TenTries(*this, Format("BA C %03u\r", ch), __LINE__, dialog)) return 1;
    channel->parm.squelch_kind = m_device.current_vfo.squelch_kind;
    // Taken after the last query; the bank reader looks at the trunk bit in these flags as soon as
    // this method returns.
    channel->parm.flags = m_device.current_vfo.flags;
    return 0;
}

// ---- IDs -----------------------------------------------------------------------------------------

int CMemoryLoader::WriteIdCodeUnidenTT(User* user, Bank* bank, CTransfer* dialog, int slot) {
    IdRecord& id = user->m_id;
    // Bank 1 becomes 'A' (65), bank 10 becomes 'J'.
    const char b = char(bank->m_bankNumber + 64);
    const char letter = SlotLetter(slot);
    const unsigned digit = SlotDigit(slot);
    Show(dialog, IDC_TRANSFER_CHANNEL, Format("%c%u", letter, digit));
    Show(dialog, IDC_TRANSFER_FREQUENCY, user->m_name);
    // Changes the user's stored ID, not a copy, and must come before the text is formed. 0x13, for
    // instance, becomes 0x03.
    id.size_code &= 0x0F;
    const std::string text = ScannerIdText(id, bank->m_trunkType, bc785d::kTrunkTrackerIdForm);
    if (!TenTries(*this, Format("TG %c %c%u %s\r", b, letter, digit, text.c_str()), __LINE__, dialog))
        return 0;
    // The "TG" line has already gone out for the empty ID; a name or option has no meaning for it.
    if (EmptyId(id)) return 0;
    if (!TenTries(*this,
                  Format("TA I %c %c%u %-16.16s\r", b, letter, digit, FixedText(user->m_name, 16).c_str()),
                  __LINE__, dialog))
        return 1;
    const bool ba = (user->m_baFlags & kUnidenttBaFlag) != 0;
    if (!TenTries(*this, Format("BA%c I %c %c%u\r", ba ? 'N' : 'F', b, letter, digit), __LINE__, dialog))
        return 1;
    // Walks from the bank menu to the slot and then asks for the display. For bank 2 and slot C7
    // the keys are 3 and 2 for the bank, 5 for the ID entry, 3 for the letter C, KEY03, 7 for the
    // digit, KEY04 and 3. The tenth letter, J, is keyed as 0.
    const std::string keys =
        UnidenttBankMenu(*bank) + Format("KEY02 5\rKEY02 %u\rKEY03\rKEY02 %u\rKEY04\rKEY02 3\rLCD LINE1\r",
                                         unsigned((letter - 'A' + 1) % 10), digit);
    bool keyed = false;
    // The choice is keyed only once the display shows the menu's marker, since otherwise the digit
    // would land in whatever menu is open. Each try replays the whole path, which begins with
    // KEY01.
    for (QuietTries tries(*this, dialog, 10); !keyed && tries.Again(__LINE__);) {
        if (UnidenttCancelled(dialog)) return 1;
        keyed = SendLinesWithRetry(keys, dialog) == 0 && ReplyLine(m_device).compare(0, 8, "LINE1 [~") == 0;
    }
    if (!keyed) return 1;
    // 1 sets the option and 2 clears it. The result is not passed on, so a missed reply here does
    // not fail the ID.
    SendLinesWithRetry(Format("KEY02 %u\rKEY04\rKEY01\r", user->m_idOption != 0 ? 1u : 2u), dialog);
    return 0;
}

// Clears the ID before asking, so a failed or refused slot returns 1 with an empty ID instead of
// the previous one. Name and "BA" state are asked for only if the slot holds an ID.
int CMemoryLoader::ReadIdCodeUnidenTT(User* user, Bank* bank, CTransfer* dialog, int slot) {
    const char b = char(bank->m_bankNumber + 64);
    const char letter = SlotLetter(slot);
    const unsigned digit = SlotDigit(slot);
    user->m_id = IdRecord{};
    if (!TenTries(*this, Format("TG %c %c%u\r", b, letter, digit), __LINE__, dialog) ||
        IdSlotRefused(m_device))
        return 1;
    TakeIdReply(m_device, *user, *bank);
    if (!EmptyId(user->m_id)) {
        if (!TenTries(*this, Format("TA I %c %c%u\r", b, letter, digit), __LINE__, dialog)) return 1;
        user->m_name = AlphaTag(m_device);
        if (!TenTries(*this, Format("BA I %c %c%u\r", b, letter, digit), __LINE__, dialog)) return 1;
        // Replaces the one "BA" bit and keeps the user's other flag bits.
        user->m_baFlags = BYTE((user->m_baFlags & ~kUnidenttBaFlag) |
                               (m_device.current_vfo.squelch_kind & kUnidenttBaFlag));
    }
    Show(dialog, IDC_TRANSFER_CHANNEL, Format("%c%u", letter, digit));
    Show(dialog, IDC_TRANSFER_FREQUENCY, user->m_name);
    return 0;
}

// ---- Search ranges -------------------------------------------------------------------------------

int CMemoryLoader::WriteRangeUnidenTT(Range* range, CTransfer* dialog) {
    // Ranges are numbered from 1, so range 1 is 'A'.
    const char r = char('A' + range->m_number - 1);
    Show(dialog, IDC_TRANSFER_BANK, Format("SR-%u", unsigned(range->m_number)));
    Show(dialog, IDC_TRANSFER_FREQUENCY, range->m_name);
    // The tag goes out before the limits are looked at, so a range without limits still gets its
    // name.
    if (!TenTries(*this, Format("TA S %c %-16.16s\r", r, FixedText(range->m_name, 16).c_str()), __LINE__,
                  dialog))
        return 1;
    scan_vfo_record& parm = range->parm;
    // Swaps the limits in the group's own range, so the stored order is corrected along with what
    // is sent.
    if (parm.high_limit < parm.low_limit) std::swap(parm.low_limit, parm.high_limit);
    // A range with a missing limit is no error: its limits and menu options are left unsent and
    // the next range follows.
    if (parm.low_limit == 0 || parm.high_limit == 0) return 0;
    // Limits go in units of 100 Hz: 150000000 in range A becomes "LL01500000 A".
    if (!TenTries(*this, Format("LL%08u %c\r", unsigned(parm.low_limit / 100), r), __LINE__, dialog) ||
        !TenTries(*this, Format("LU%08u %c\r", unsigned(parm.high_limit / 100), r), __LINE__, dialog))
        return 1;
    return WriteRangeMenu(*this, range, dialog);
}

// Each limit is copied right after its own query, because the "LU" reply uses the same device
// record as the "LL" reply.
int CMemoryLoader::ReadRangeUnidenTT(Range* range, CTransfer* dialog) {
    const char r = char('A' + range->m_number - 1);
    Show(dialog, IDC_TRANSFER_BANK, Format("SR-%u", unsigned(range->m_number)));
    if (!TenTries(*this, Format("TA S %c\r", r), __LINE__, dialog)) return 1;
    range->m_name = AlphaTag(m_device);
    if (!TenTries(*this, Format("LL %c\r", r), __LINE__, dialog)) return 1;
    range->parm.low_limit = m_device.current_vfo.low_limit;
    if (!TenTries(*this, Format("LU %c\r", r), __LINE__, dialog)) return 1;
    range->parm.high_limit = m_device.current_vfo.high_limit;
    return ReadRangeMenu(*this, range, dialog);
}

// ---- Banks ---------------------------------------------------------------------------------------

int CMemoryLoader::WriteBankUnidenTT(Bank* bank, Group* group, CTransfer* dialog) {
    namespace layout = trunk_settings_layout;
    const Radio& radio = *m_radio;
    const char b = char(bank->m_bankNumber + 64);
    const unsigned first = FirstChannel(radio, *bank);
    // Zero-based index into the blob's per-bank fields. It is range-checked before use, as the
    // blob holds a fixed number of banks.
    const int bi = int(bank->m_bankNumber) - 1;
    Blob* blob = UnidenttSettingsBlob(group);
    Show(dialog, IDC_TRANSFER_BANK, Format("%u", unsigned(bank->m_bankNumber)));
    // Selects the bank's first channel. It is sent again after the channels, since writing them
    // has moved the selection.
    const std::string select = Format("MA%03u\r", first % 1000u);
    if (AppendAndSend(select.c_str(), __LINE__, dialog) != 0) return 1;
    if (WriteChannels(*this, *bank, dialog,
                      [&](Chan* channel) { return WriteChannelUnidenTT(channel, dialog); }) != 0)
        return 1;
    if (!TenTries(*this, Format("TA B %c %-16.16s\r", b, FixedText(bank->m_name, 16).c_str()), __LINE__,
                  dialog))
        return 1;
    AppendAndSend(select.c_str(), __LINE__, dialog);
    // This call can fill in band plan defaults in the bank, so it is more than formatting.
    const std::string trunk = TrunkLineUnidenTT(*bank, b);
    if (!trunk.empty() && !TenTries(*this, trunk, __LINE__, dialog)) return 1;
    if (bank->m_trunkType == 1)
        for (int k = 0; k < 8; ++k)
            TenTries(*this, Format("FB %c %d %02u\r", b, k, unsigned(bank->m_fleetMap[k] & 0x0F)), __LINE__,
                     dialog);
    // Asks the bank's trunk kind back; just the fact of an answer matters here, as the value is
    // not used.
    if (!TenTries(*this, Format("TB %c\r", b), __LINE__, dialog)) return 1;
    // The remainder by 3 below keeps the key within 1 to 3. Values 0, 1 and 2 key 1, 2 and 3, and
    // a fill byte of 255 gives 255 % 3 = 0, the first choice.
    const BYTE ir = blob != nullptr && bi >= 0 && bi < layout::kBanks
                        ? BYTE(BlobNumber(*blob, bc785d::PerBank(layout::kIrSetting, bi)))
                        : BYTE(0);
    if (bank->m_trunkType != 3 &&
        SendLinesWithRetry(
            UnidenttBankMenu(*bank) + Format("KEY02 7\rKEY02 %u\rKEY01\r", unsigned(ir % 3 + 1)), dialog) !=
            0)
        return 1;

    Show(dialog, IDC_TRANSFER_FREQUENCY_LABEL, "ID Code:");
    if (WriteIdList(bank, [&](User* user, int s) { return WriteIdCodeUnidenTT(user, bank, dialog, s); }) != 0)
        return 1;

    auto option = [&](BlobField field) {
        return blob != nullptr && bi >= 0 && bi < layout::kBanks
                   ? BlobNumber(*blob, bc785d::PerBank(field, bi))
                   : 0u;
    };
    // Each string is a path below the bank menu and is sent with that menu in front of it. Entry 8
    // has two meanings, one for Motorola and one for EDACS banks, but the two tests share no trunk
    // type, so a bank gets at most one of them.
    std::vector<std::string> options;
    if (UnidenttMotorola(*bank))
        options.push_back(Format("KEY02 8\rKEY02 %u\r", MenuDigit(option(layout::kMotorolaOption))));
    // "1" is the option cleared: the reader takes it so.
    if (EdacsWideOrNarrow(*bank))
        options.push_back(
            Format("KEY02 8\rKEY02 %u\r", (bank->m_bankFlags & kFlagEdacsOption) == 0 ? 1u : 2u));
    if (UnidenttMotorola(*bank))
        options.push_back(Format("KEY02 9\rKEY02 %u\r", MenuDigit(option(layout::kEndCode))));
    if (HasTc(*bank)) options.push_back(Format("KEY02 0\rKEY02 %u\r", MenuDigit(option(layout::kTcSetting))));
    options.push_back(Format("KEY02 3\rKEY02 %c\r", bank->m_option5Flag != 0 ? '1' : '2'));
    // Carries the final KEY01, so it has to stay the last entry of the list.
    options.push_back(Format("KEY02 2\rKEY02 %u\rKEY01\r", bc785d::BankDelayChoice(bank->m_bankDelay)));
    for (const std::string& keys : options)
        if (SendLinesWithRetry(UnidenttBankMenu(*bank) + keys, dialog) != 0) return 1;

    if (blob == nullptr || bi < 0 || bi >= layout::kBanks) return 0;
    const BlobField priorityField = bc785d::PerBank(layout::kPriorityChannel, bi);
    DWORD priority = BlobNumber(*blob, priorityField);
    // 0, or the blob's fill where no upload ever stored one: no priority channel.
    if (priority == 0 || priority == 0xFFFF) return 0;
    // The priority channel must be one of the bank's own.
    if (priority < first || priority >= first + UnidenttChannelsPerBank(radio)) {
        // With 100 channels per bank and a first channel of 101, the bank covers 101 to 200; a
        // stored 250 becomes 101. The new number is written back to the blob so group and scanner
        // agree.
        priority = first;
        SetBlobNumber(*blob, priorityField, priority);
    }
    TenTries(*this, Format("PC %c%03u\r", b, unsigned(priority % 1000)), __LINE__, dialog);
    return 0;
}

// Reads the trunk kind straight after the bank tag, because the fleet map, band plan, ID list and
// menu questions are all chosen by it. Settings without a field in the bank go to the blob if
// there is one; the scanner is asked for them either way.
int CMemoryLoader::ReadBankUnidenTT(Bank* bank, Group* group, CTransfer* dialog) {
    namespace layout = trunk_settings_layout;
    const Radio& radio = *m_radio;
    const char b = char(bank->m_bankNumber + 64);
    const int bi = int(bank->m_bankNumber) - 1;
    Show(dialog, IDC_TRANSFER_BANK, Format("%u", unsigned(bank->m_bankNumber)));
    if (!TenTries(*this, Format("TA B %c\r", b), __LINE__, dialog)) return 1;
    bank->m_name = AlphaTag(m_device);
    Show(dialog, IDC_TRANSFER_FREQUENCY, bank->m_name);
    if (!TenTries(*this, Format("TB %c\r", b), __LINE__, dialog)) return 1;
    const int kind = FieldByte(m_device, UNIDEN_TT_FIELD_TRUNK_CODE);
    TakeTrunkKind(*bank, kind);
    // StoreSizeCode returns the block to ask for next, so the loop has no step of its own. A block
    // that goes unanswered keeps its old code and the loop moves on by one.
    if (bank->m_trunkType == 1)
        for (int k = 0; k < 8;)
            k = TenTries(*this, Format("FB %c %d\r", b, k), __LINE__, dialog)
                    ? StoreSizeCode(*bank, k, SizeCodeOf(m_device))
                    : k + 1;
    Blob* blob = UnidenttSettingsBlob(group);
    const bool inBlob = blob != nullptr && bi >= 0 && bi < layout::kBanks;
    // Kinds 4 and 5 are the UHF and VHF codes that the "TR" line sends with a band plan.
    if (kind == 4 || kind == 5) {
        // The band plan is read off the display: base (MHz), step (kHz), then the offset.
        const std::string open =
            UnidenttBankMenu(*bank) + Format("KEY02 1\rKEY02 %d\rKEY12\rLCD FRQ\r", kind);
        DWORD hz = 0;
        if (SendLinesWithRetry(open, dialog) != 0) return 1;
        const std::string base = ReplyLine(m_device);
        // Eight characters from position 6 are read as MHz. A short reply or text that does not
        // convert leaves the bank's previous base in place; the step below works the same way in
        // kHz.
        if (base.size() > 6 && convert_frequency(base.substr(6, 8).c_str(), &hz, 'M') == 0)
            bank->m_baseFrequency = hz;
        if (SendLinesWithRetry("KEY04\rLCD FRQ\r", dialog) != 0) return 1;
        const std::string step = ReplyLine(m_device);
        if (step.size() > 6 && convert_frequency(step.substr(6, 8).c_str(), &hz, 'K') == 0)
            bank->m_bandPlanStep = hz;
        if (SendLinesWithRetry("KEY04\rLCD FRQ\r", dialog) != 0) return 1;
        const std::string offset = ReplyLine(m_device);
        // Text that is no number gives 0, which the next download replaces with 380 when it builds
        // the trunk line.
        if (offset.size() > 8)
            bank->m_bandPlanOffset = int32_t(std::strtol(offset.substr(8, 3).c_str(), nullptr, 10));
        if (SendLinesWithRetry("KEY01\r", dialog) != 0) return 1;
    }
    if (bank->m_trunkType != 3) {
        bool read = false;
        // As when writing an ID option, the display must show the menu's marker before its choice
        // is believed; each try keys the path from the start.
        for (QuietTries tries(*this, dialog, 10); !read && tries.Again(__LINE__);) {
            if (UnidenttCancelled(dialog)) return 1;
            read = SendLinesWithRetry(UnidenttBankMenu(*bank) + "KEY02 7\rLCD LINE1\r", dialog) == 0 &&
                   ReplyLine(m_device).compare(0, 8, "LINE1 [~") == 0;
        }
        if (!read) return 1;
        // Choice '1' is stored as 0, the inverse of the "+ 1" used when the bank is written.
        if (inBlob)
            SetBlobNumber(*blob, bc785d::PerBank(layout::kIrSetting, bi), BYTE(Choice(m_device) - '1'));
        if (SendLinesWithRetry("KEY01\r", dialog) != 0) return 1;
    }

    Show(dialog, IDC_TRANSFER_FREQUENCY_LABEL, "Channel:");
    std::vector<Object*>& channels = bank->Channels();
    const unsigned first = FirstChannel(radio, *bank);
    // Stops at the end of the list or of the bank's share, whichever comes first. Numbers follow
    // the position in the list, so an entry that is not a channel is skipped together with its
    // number.
    for (std::size_t j = 0; j < channels.size() && j < UnidenttChannelsPerBank(radio); ++j) {
        auto* channel = dynamic_cast<Chan*>(channels[j]);
        if (channel == nullptr) continue;
        channel->parm.channel_number = WORD(first + j);
        if (ReadChannelUnidenTT(channel, dialog) != 0) return 1;
        // What was read as tone data does not belong to a trunk channel. A blank ID record with
        // the bank's trunk type as its system replaces it.
        if ((channel->parm.flags & kUnidenttTrunkChannel) != 0) {
            channel->parm.id = scan_id_record{};
            channel->parm.id.system = bank->m_trunkType;
        }
    }
    Show(dialog, IDC_TRANSFER_FREQUENCY_LABEL, "ID Code:");
    if (ReadIdList(bank, dialog,
                   [&](User* user, int s) { return ReadIdCodeUnidenTT(user, bank, dialog, s); }) != 0)
        return 1;

    if (!TenTries(*this, Format("PC %c\r", b), __LINE__, dialog)) return 1;
    // The number is stored as the scanner reports it; whether it lies in the bank is checked when
    // the bank is written.
    if (inBlob)
        SetBlobNumber(*blob, bc785d::PerBank(layout::kPriorityChannel, bi),
                      FieldWord(m_device, UNIDEN_TT_FIELD_PRIORITY_CHANNEL));

    // The bank's menu options, each off the display line that shows it.
    auto menu = [&](char entry, int line, char* choice) {
        // Starts from the bank menu on each call, so the questions below do not depend on one
        // another. The choice is set only on success.
        if (SendLinesWithRetry(UnidenttBankMenu(*bank) + Format("KEY02 %c\rLCD LINE%d\r", entry, line),
                               dialog) != 0)
            return false;
        *choice = Choice(m_device);
        return true;
    };
    char c = 0;
    if (UnidenttMotorola(*bank)) {
        if (!menu('8', 1, &c)) return 1;
        if (inBlob) SetBlobNumber(*blob, bc785d::PerBank(layout::kMotorolaOption, bi), BYTE(c - '1'));
    }
    if (EdacsWideOrNarrow(*bank)) {
        if (!menu('8', 2, &c)) return 1;
        // '1' clears the option, as in the writer; any other character sets it.
        if (c == '1')
            bank->m_bankFlags &= ~kFlagEdacsOption;
        else
            bank->m_bankFlags |= kFlagEdacsOption;
    }
    if (UnidenttMotorola(*bank)) {
        if (!menu('9', 2, &c)) return 1;
        if (inBlob) SetBlobNumber(*blob, bc785d::PerBank(layout::kEndCode, bi), BYTE(c - '1'));
    }
    // Relies on the band flags taken from the "TB" reply above.
    if (HasTc(*bank)) {
        if (!menu('0', 1, &c)) return 1;
        if (inBlob) SetBlobNumber(*blob, bc785d::PerBank(layout::kTcSetting, bi), BYTE(c - '1'));
    }
    if (!menu('3', 1, &c)) return 1;
    // Stored as 255 or 0, while the writer keys 1 for nonzero and 2 for zero.
    bank->m_option5Flag = c == '1' ? 255 : 0;
    if (!menu('2', 1, &c)) return 1;
    bank->m_bankDelay = bc785d::BankDelayOfChoice(c, bank->m_bankDelay);
    return AppendAndSend("KEY01\r", __LINE__, dialog) != 0 ? 1 : 0;
}

// ---- Whole transfers -----------------------------------------------------------------------------

namespace {

// 1 when a line went unanswered.
int WriteGlobalOptions(CMemoryLoader& loader, Blob& blob, CTransfer* dialog) {
    namespace layout = trunk_settings_layout;
    static const char* const kLt[] = {"LTN\r", "LTD\r", "LTF\r"};
    // The stored value is an index: 0 sends "LTN", 1 "LTD" and 2 "LTF". Anything larger, such as
    // the blob's fill, sends nothing and leaves the scanner's setting.
    if (const DWORD lt = BlobNumber(blob, layout::kLT); lt < 3) loader.SendLinesWithRetry(kLt[lt], dialog);
    // Any nonzero value keys '1', so a field still holding nonzero fill goes out as on.
    auto onOff = [&](BlobField field) { return BlobNumber(blob, field) != 0 ? '1' : '2'; };
    // Each string is a full path from KEY01, so no option depends on where the one before it
    // ended. The chain search fields are named one higher than their menu entry: kChainSearch4 is
    // entry 3 and kChainSearch6 entry 5.
    const std::string lines[] = {
        Format("KEY01\rKEY11\rKEY02 1\rKEY02 2\rKEY02 %c\r", onOff(layout::kLM)),
        Format("KEY01\rKEY11\rKEY02 1\rKEY02 3\rKEY02 %c\r", onOff(layout::kBP)),
        Format("KEY01\rKEY11\rKEY02 1\rKEY02 4\rKEY02 %c\r", onOff(layout::kEL)),
        Format("KEY01\rKEY11\rKEY02 1\rKEY02 8\rKEY02 %c\r", onOff(layout::kDS)),
        Format("KEY01\rKEY11\rKEY02 1\rKEY02 9\rKEY02 %u\r", MenuDigit(BlobNumber(blob, layout::kCT))),
        Format("KEY01\rKEY11\rKEY02 4\rKEY02 3\rKEY02 %c\r", onOff(layout::kChainSearch4)),
        Format("KEY01\rKEY11\rKEY02 4\rKEY02 5\rKEY02 %c\r", onOff(layout::kChainSearch6)),
        Format("KEY01\rKEY11\rKEY02 4\rKEY02 2\rKEY02 %u\r",
               MenuDigit(BlobNumber(blob, layout::kChainSearch3)))};
    for (const std::string& line : lines)
        if (loader.SendLinesWithRetry(line, dialog) != 0) return 1;
    return 0;
}

// 1 when a read failed.
int ReadGlobalOptions(CMemoryLoader& loader, Blob& blob, CTransfer* dialog) {
    namespace layout = trunk_settings_layout;
    enum Store { kDigit, kOnOff };
    // The two digits are the same menu path the writer uses for that field, so a change to one
    // side needs the same change to the other. kLT is the exception: it is read through the menu
    // but written with its own commands.
    static const struct {
        char a, b;
        BlobField field;
        Store store;
    } kOptions[] = {{'1', '1', layout::kLT, kDigit},           {'1', '2', layout::kLM, kOnOff},
                    {'1', '3', layout::kBP, kOnOff},           {'1', '4', layout::kEL, kOnOff},
                    {'1', '8', layout::kDS, kOnOff},           {'1', '9', layout::kCT, kDigit},
                    {'4', '5', layout::kChainSearch6, kOnOff}, {'4', '2', layout::kChainSearch3, kDigit},
                    {'4', '3', layout::kChainSearch4, kOnOff}};
    for (const auto& option : kOptions) {
        if (loader.SendLinesWithRetry(
                Format("KEY01\rKEY11\rKEY02 %c\rKEY02 %c\rLCD LINE1\r", option.a, option.b), dialog) != 0)
            return 1;
        const char c = Choice(loader.DeviceCopy());
        // kDigit keeps the choice counted from 0, so '3' is stored as 2; kOnOff stores 255 for '1'
        // and 0 for anything else. These are the forms WriteGlobalOptions expects.
        SetBlobNumber(blob, option.field, option.store == kDigit ? BYTE(c - '1') : (c == '1' ? 255u : 0u));
    }
    return 0;
}

} // namespace

void CMemoryLoader::DownloadUnidenTT(Group* group, CTransfer* dialog) {
    namespace layout = trunk_settings_layout;
    const Radio& radio = *m_radio;
    // Has to come before the clearing below: a group that cannot be normalized ends the transfer
    // while the scanner still has its contents.
    if (radio.NormalizeGroup(group) != 0) return;
    ClearScannerMemory(kUnidenttClearTimeout, dialog);
    if (SendLinesWithRetry(kUnidenttOpening, dialog) == 0) {
        const std::vector<Bank*> banks = GroupBanks(group);
        for (std::size_t i = 0; i < banks.size() && i < radio.banks; ++i) {
            // Banks are numbered by position, ticked or not, and before the write, because channel
            // numbers and bank letters are worked out from this number.
            banks[i]->m_bankNumber = WORD(radio.firstBank + i);
            if (Ticked(m_bankSelect, i) && WriteBankUnidenTT(banks[i], group, dialog) != 0) return;
        }
        Blob* blob = UnidenttSettingsBlob(group);
        if (blob == nullptr) return;
        Show(dialog, IDC_TRANSFER_FREQUENCY_LABEL, "ID Bank:");
        // Bounded by the radio and by the blob, since the tag fields are indexed by bank.
        for (std::size_t i = 0; i < radio.banks && i < std::size_t(layout::kBanks); ++i) {
            if (!Ticked(m_bankSelect, i)) continue;
            const char b = char('A' + i);
            Show(dialog, IDC_TRANSFER_BANK, Format("%u", unsigned(i + 1)));
            for (int t = 0; t < layout::kIdTags; ++t) {
                // A tag slot never filled holds the blob's fill bytes: it goes as blanks.
                std::string tag = ReadSlotText(*blob, layout::IdTag(int(i), t));
                // The cast matters where char is signed: a fill byte of 255 would compare as -1
                // and slip through. 127 itself is blanked too.
                for (char& c : tag)
                    if (static_cast<unsigned char>(c) >= 127) c = ' ';
                Show(dialog, IDC_TRANSFER_CHANNEL, std::string(1, b));
                Show(dialog, IDC_TRANSFER_FREQUENCY, tag);
                if (!TenTries(*this,
                              Format("TA L %c %c %-16.16s\r", b, char('A' + t), FixedText(tag, 16).c_str()),
                              __LINE__, dialog))
                    return;
            }
        }
        // Ranges, FIPS codes and global options belong to no bank, so they go out only when
        // settings were ticked.
        if (m_bankSelect.m_settings != 0) {
            if (EachRange(*this, group, false,
                          [&](Range* range) { return WriteRangeUnidenTT(range, dialog); }) != 0)
                return;
            // Refreshes the device record before the model prefix is read from it; the hook may be
            // unset.
            if (m_link.deviceStatus) m_link.deviceStatus(&m_device);
            if (FieldByte(m_device, UNIDEN_TT_FIELD_MODEL_PREFIX) == 0) {
                Show(dialog, IDC_TRANSFER_FREQUENCY_LABEL, "Slot:");
                Show(dialog, IDC_TRANSFER_BANK, "FIPS");
                unsigned k = 0;
                // Codes are packed into slots from 1 upward in list order, so a code's slot is its
                // place in the list and not a stored number.
                for (const std::string& code : FipsCodes(ReadSlotText(*blob, layout::kFipsCodes))) {
                    ++k;
                    Show(dialog, IDC_TRANSFER_CHANNEL, Format("%02u", k));
                    Show(dialog, IDC_TRANSFER_FREQUENCY, code);
                    if (!TenTries(*this, Format("FP %02u %-6.6s\r", k, code.c_str()), __LINE__, dialog))
                        return;
                }
            }
            if (WriteGlobalOptions(*this, *blob, dialog) != 0) return;
        }
    }
    SendLinesWithRetry(kUnidenttClosing, dialog);
}

void CMemoryLoader::UploadUnidenTT(Group* group, CTransfer* dialog) {
    namespace layout = trunk_settings_layout;
    const Radio& radio = *m_radio;
    if (radio.NormalizeGroup(group) != 0) return;
    // The body is a lambda so that a return on failure leaves only this block. The document is
    // then still marked as modified, because banks or ranges read before the failure have already
    // changed the group.
    [&] {
        if (SendLinesWithRetry(kUnidenttOpening, dialog) != 0) return;
        if (m_link.deviceStatus) m_link.deviceStatus(&m_device);
        const bool prefixed = FieldByte(m_device, UNIDEN_TT_FIELD_MODEL_PREFIX) == 1;
        // Set before the FIPS step, which asks the traits of this radio type.
        group->m_radioType = prefixed ? 51 : 45;
        CScanApp& app = *CScanApp::GetScanApp();
        // The default of 45 stands in for a missing entry, so a first upload from a type 45 radio
        // writes nothing to the profile.
        if (app.GetProfileIntA("Settings", "DefaultRadioType", 45) != int(group->m_radioType))
            app.WriteProfileInt("Settings", "DefaultRadioType", group->m_radioType);
        if (m_bankSelect.m_settings != 0 && EachRange(*this, group, true, [&](Range* range) {
                                                return ReadRangeUnidenTT(range, dialog);
                                            }) != 0)
            return;
        const std::vector<Bank*> banks = GroupBanks(group);
        for (std::size_t i = 0; i < banks.size() && i < radio.banks; ++i) {
            banks[i]->m_bankNumber = WORD(radio.firstBank + i);
            if (Ticked(m_bankSelect, i) && ReadBankUnidenTT(banks[i], group, dialog) != 0) return;
        }
        Blob* blob = UnidenttSettingsBlob(group);
        if (blob == nullptr) return;
        Show(dialog, IDC_TRANSFER_FREQUENCY_LABEL, "ID Bank:");
        for (std::size_t i = 0; i < radio.banks && i < std::size_t(layout::kBanks); ++i) {
            if (!Ticked(m_bankSelect, i)) continue;
            const char b = char('A' + i);
            for (int t = 0; t < layout::kIdTags; ++t) {
                if (!TenTries(*this, Format("TA L %c %c\r", b, char('A' + t)), __LINE__, dialog)) return;
                const std::string tag = TagSlot(m_device);
                // The tag is stored without a terminator, so it relies on TagSlot having padded it
                // to the full 16 characters.
                WriteUnterminatedText(*blob, layout::IdTag(int(i), t), tag, ' ');
                Show(dialog, IDC_TRANSFER_CHANNEL, std::string(1, b));
                Show(dialog, IDC_TRANSFER_FREQUENCY, tag);
            }
        }
        if (m_bankSelect.m_settings != 0) {
            if (TypeHasTraits(group->m_radioType, MODEL_FIPS_CODES)) {
                Show(dialog, IDC_TRANSFER_FREQUENCY_LABEL, "Slot:");
                Show(dialog, IDC_TRANSFER_BANK, "FIPS");
                std::string list;
                for (unsigned k = 1; k <= 15; ++k) {
                    bool answered = false;
                    // An answer counts only if it starts with "FIPS "; any other reply is asked
                    // for again.
                    for (QuietTries tries(*this, dialog, 10); !answered && tries.Again(__LINE__);) {
                        if (UnidenttCancelled(dialog)) return;
                        answered = AppendAndSend(Format("FP %02u\r", k).c_str(), __LINE__, dialog) == 0 &&
                                   ReplyLine(m_device).compare(0, 5, "FIPS ") == 0;
                    }
                    if (!answered) return;
                    const std::string reply = ReplyLine(m_device);
                    // The code is the six characters from position 8. A shorter reply gives an
                    // empty string, which the size test below drops. That test adds 8 for six
                    // characters plus the line end and compares strictly, so a full list stays
                    // below the field's width.
                    const std::string code = reply.size() > 8 ? reply.substr(8, 6) : std::string();
                    Show(dialog, IDC_TRANSFER_FREQUENCY, code);
                    // Only whole six-character codes are kept, and only as many as the list holds.
                    if (code.size() == 6 && code[0] != '-' && list.size() + 8 < layout::kFipsCodes.width)
                        list += code + "\r\n";
                }
                // Replaces the stored list even when no code was found, so codes the scanner no
                // longer has do not linger in the group.
                WriteSlotText(*blob, layout::kFipsCodes, list);
            }
            if (ReadGlobalOptions(*this, *blob, dialog) != 0) return;
        }
        SendLinesWithRetry(kUnidenttClosing, dialog);
    }();
    if (m_document != nullptr) m_document->SetModifiedFlag(TRUE);
}
