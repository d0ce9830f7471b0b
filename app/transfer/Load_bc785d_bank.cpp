// One bank of a BC785D family scanner: its name and trunking settings, its channels and its ID
// list, read into the group or written from it.
#include "mfc/precompiled.h"

#include "transfer/Load_bc785d.h"

#include "dravik/frequency_format.h"
#include "dravik/id_format.h"
#include "dravik/id_record.h"
#include "engine/uniden_tt_tones.h"

#include <cctype>

using namespace bc785d;

namespace {

// Moves one scanner bank to or from a Bank object with short text commands, taking answers from
// the reply and the decoded state in m_device. ReadBankBC785D and WriteBankBC785D set the order:
// trunking settings first, then channels and IDs through the per-item methods. Settings that Bank
// has no field for sit in a blob of the group, indexed by bank. Options without a command of their
// own are reached by simulated key presses, and the key path depends on the model. After a memory
// clear, the write methods leave out empty items and most "off" values. Nonzero returns mean
// failure and travel up to the caller.
constexpr DWORD kFlag900 = 0x10, kFlagVhf = 0x20, kFlagUhf = 0x40, kFlagEdacsForm = 0x200, kFlagEa = 0x400;
// Set in a channel's flags when it carries trunking: the write then puts 'T' in the "PM" line, and
// the read skips delay and step.
constexpr WORD kTrunkChannel = 0x80;
// The same bit is used in a channel's squelch_kind and in a user's m_baFlags; it decides between
// "BAN" and "BAF" on writing.
constexpr WORD kBaFlag = 0x4;
constexpr WORD kToneLocked = 0x8; // the "L" form of "CS"

// Where a bank sits in the scanner, worked out once by PlaceOf so that reading and writing agree
// on letters, blob index and channel numbers.
struct BankPlace {
    unsigned n;       // bank number
    char letter;      // on the wire
    int index;        // 0-based
    unsigned perBank; // channels
    unsigned first;   // first channel number of the bank
};

// With 1000 channels in 10 banks, and banks and channels both counted from 1, bank 3 gets letter
// 'C' (3 + 64 = 67), index 2, 100 channels and first channel 2 * 100 + 1 = 201.
BankPlace PlaceOf(const Radio& radio, const Bank& bank) {
    BankPlace place{};
    place.n = bank.m_bankNumber;
    place.letter = char(place.n + 64);
    place.index = int(place.n) - int(radio.firstBank);
    // A radio with no banks counts as one bank holding all its channels, which also avoids a
    // division by zero.
    place.perBank = radio.banks != 0 ? radio.totalChannels / radio.banks : radio.totalChannels;
    place.first = unsigned(place.index) * place.perBank + radio.firstChannel;
    return place;
}

// The keypad opening of bank digit `digit`'s settings menu.
std::string BankMenu(unsigned digit) {
    // Callers pass the bank number modulo 10, so bank 10 is chosen with digit 0. Further keys are
    // appended to this string to reach a particular entry.
    return Format("KEY11\rKEY02 2\rKEY02 2\rKEY02 %u\r", digit);
}

// A decimal number in the reply from character `at`; 0 when none stands there.
DWORD ReplyNumber(const device& copy, std::size_t at) {
    const std::string line = ReplyLine(copy);
    // The length test has to come first, because a short reply may end before the column. The cast
    // keeps isdigit within its valid range when char is signed.
    if (at >= line.size() || !std::isdigit(static_cast<unsigned char>(line[at]))) return 0;
    return DWORD(std::strtoul(line.c_str() + at, nullptr, 10));
}

// The scanner is given only four modes, so the AM variants and fax all become plain AM, and
// whatever is not listed falls back to FM.
const char* ModeLine(BYTE mode) {
    switch (mode) {
    case MOD_AM:
    case MOD_FAX:
    case MOD_ECSS_U:
    case MOD_ECSS_L:
    case MOD_AM_N:
    case MOD_AM_SYN:
    case MOD_AM_W:
        return "RM AM\r";
    case MOD_FM_W:
        return "RM WFM\r";
    case MOD_FM_N:
        return "RM NFM\r";
    default:
        return "RM FM\r";
    }
}

// Models with fixed menus know delay only as on or off, so any nonzero value becomes "DLN"; the
// others get one of the eight graded lines.
const char* DelayLine(int model, short delay) {
    if (FixedMenus(model)) return delay != 0 ? "DLN\r" : "DLF\r";
    return bc785d::DelayLine(delay);
}

} // namespace

// ---- Lines the keypad families share ------------------------------------------------------------

const char* bc785d::StepLine(DWORD step, bool lists6250, const char* otherwise) {
    // Pairs a step in Hz with its command. A step the table lacks gives `otherwise`, as does 6250
    // when the caller says the scanner does not list it.
    struct Line {
        DWORD step;
        const char* text;
    };
    static constexpr Line kLines[] = {{5000, "ST 5K\r"},   {6250, "ST 6.25K\r"},  {7500, "ST 7.5K\r"},
                                      {10000, "ST 10K\r"}, {12500, "ST 12.5K\r"}, {25000, "ST 25K\r"},
                                      {50000, "ST 50K\r"}, {100000, "ST 100K\r"}};
    for (const Line& line : kLines)
        if (line.step == step && (lists6250 || step != 6250)) return line.text;
    return otherwise;
}

const char* bc785d::DelayLine(short delay) {
    // In the order of the bank menu's delays.
    static constexpr const char* kLines[8] = {"DLF\r",    "DLN +1\r", "DLN +2\r", "DLN +4\r",
                                              "DLN +-\r", "DLN -2\r", "DLN -5\r", "DLN -10\r"};
    // The choice counts from 1 as the menu does, so it must lie in 1 to 8 to stay inside the
    // table; choice 1 gives "DLF".
    return kLines[BankDelayChoice(delay) - 1];
}

// ---- Channels ----------------------------------------------------------------------------------

int CMemoryLoader::ReadChannelBC785D(Chan* channel, CTransfer* dialog) {
    // Kept aside because SetParm and reset both act on the channel's data; the number is put back
    // after each of them.
    const WORD ch = channel->parm.channel_number;
    Show(dialog, IDC_TRANSFER_CHANNEL, Format("%u", unsigned(ch)));
    Pause(20);
    // The command has room for three digits, so channel 1000 goes out as 000.
    if (SendCommand(Format("MA%03u\r", ch % 1000u), __LINE__, dialog) != 0) return 1;
    channel->SetParm(&m_device.current_vfo);
    channel->parm.channel_number = ch;
    // Frequency 0 marks an empty channel. It is reset and counts as a success, and the remaining
    // queries are skipped.
    if (channel->parm.frequency == 0) {
        channel->reset();
        channel->m_name.clear();
        channel->parm.channel_number = ch;
        Show(dialog, IDC_TRANSFER_FREQUENCY, ChannelLineBC785D(*channel));
        return 0;
    }
    // Any nonzero counter becomes the single "on" value 255.
    channel->m_lockout = channel->parm.lockout_counter != 0 ? 255 : 0;
    if (SendCommand(Format("TA C %03u\r", ch % 1000u), __LINE__, dialog) != 0) return 1;
    // The tag stays in the device's buffer, so it must be judged before the next command replaces
    // the reply. The casts to BYTE below matter because a signed char could never compare as 0x8C
    // or more.
    const char* tag = m_device.current_vfo.info_text;
    // A blank slot of the scanner reads as "RID" and display codes, not as a name.
    const bool rid = std::strncmp(tag, "RID", 3) == 0 && BYTE(tag[3]) >= 0x8C && BYTE(tag[10]) >= 0x8D;
    channel->m_name = rid ? std::string() : AlphaTag(m_device);
    Show(dialog, IDC_TRANSFER_FREQUENCY, ChannelLineBC785D(*channel));
    // "CS" is asked only when the device state already shows a tone or code; otherwise the zero id
    // is copied as it stands.
    if (m_device.current_vfo.id.value != 0 && SendCommand("CS\r", __LINE__, dialog) != 0) return 1;
    channel->parm.id = m_device.current_vfo.id;
    if (SendCommand("RM\r", __LINE__, dialog) != 0) return 1;
    channel->parm.modulation = m_device.current_vfo.modulation;
    if (SendCommand(Format("BA C %03u\r", ch % 1000u), __LINE__, dialog) != 0) return 1;
    channel->parm.squelch_kind = m_device.current_vfo.squelch_kind;
    channel->parm.flags = m_device.current_vfo.flags;
    // A trunked channel ends here, so its hang and step keep what SetParm gave them.
    if ((channel->parm.flags & kTrunkChannel) != 0) return 0;
    if (SendCommand("DL\r", __LINE__, dialog) != 0) return 1;
    channel->parm.hang = m_device.current_vfo.hang;
    if (SendCommand("ST\r", __LINE__, dialog) != 0) return 1;
    channel->parm.step = m_device.current_vfo.step;
    return 0;
}

std::string CMemoryLoader::ChannelLineBC785D(const Chan& channel) const {
    // The scanner pads a tag with blanks: a tag of blanks alone is no name.
    if (channel.m_name.find_first_not_of(' ') != std::string::npos) return channel.m_name;
    if (!m_radio) return {};
    std::string held = ChannelFrequencyText(*m_radio, channel.parm.frequency, m_hfInMHz);
    // The formatted frequency may be padded on the left; the blanks are cut so that it lines up as
    // a name would. If the text is all blanks, find_first_not_of gives npos and everything is
    // erased.
    held.erase(0, held.find_first_not_of(' '));
    return held;
}

int CMemoryLoader::WriteChannelBC785D(Chan* channel, CTransfer* dialog) {
    const scan_vfo_record& parm = channel->parm;
    const bool cleared = m_memoryCleared != 0;
    // After a memory clear an empty channel is already empty in the scanner, so nothing is sent
    // for it.
    if (cleared && parm.frequency == 0) return 0;
    const unsigned ch = parm.channel_number % 1000u;
    Show(dialog, IDC_TRANSFER_CHANNEL, Format("%u", unsigned(parm.channel_number)));
    Show(dialog, IDC_TRANSFER_FREQUENCY, ChannelLineBC785D(*channel));
    DWORD hz = parm.frequency;
    // The check runs on a copy, so the channel keeps its own frequency. One the radio does not
    // accept skips this channel but returns 0, letting the rest of the bank go on.
    if (hz != 0 && m_radio->NormalizeFreq(hz) != 0) return 0;
    const bool trunk = (parm.flags & kTrunkChannel) != 0;
    // The frequency goes out in units of 100 Hz, eight digits wide: 155250000 Hz becomes 01552500.
    // The later lines name no channel in most cases and apply to the one set here, so this must be
    // sent first.
    if (SendCommand(Format("PM%03u%c%08u\r", ch, trunk ? 'T' : ' ', unsigned(parm.frequency / 100)), __LINE__,
                    dialog) != 0)
        return 1;
    // An empty channel needs only its zero frequency sent; the settings below would have nothing
    // to act on.
    if (parm.frequency == 0) return 0;
    const int model = ModelIndex(m_device);
    // After a memory clear the scanner already holds "off"; only set values need a line.
    auto flagLine = [&](const char* word, bool on) {
        if (cleared && !on) return 0;
        return SendCommand(Format("%s%c\r", word, on ? 'N' : 'F'), __LINE__, dialog);
    };
    if (SendCommand(bc785d::StepLine(parm.step, true, "ST A\r"), __LINE__, dialog) != 0) return 1;
    if (flagLine("LO", channel->m_lockout != 0) != 0) return 1;
    if (SendCommand(DelayLine(model, short(parm.hang)), __LINE__, dialog) != 0) return 1;
    if (flagLine("AT", parm.attenuation != 0) != 0) return 1;
    // "AR" is sent only to models with titled menus.
    if (MenuTitles(model) && flagLine("AR", parm.output2_on != 0) != 0) return 1;
    if (SendCommand(ModeLine(parm.modulation), __LINE__, dialog) != 0) return 1;
    // The low 15 bits are the tone or code; the top bit is dropped before the lookup.
    const unsigned code = parm.id.value & 0x7FFF;
    // Tones go only with FM and narrow FM. After a clear a zero code is left out, but otherwise it
    // is sent so that an old tone in the scanner is overwritten.
    if ((parm.modulation == MOD_FM || parm.modulation == MOD_FM_N) && (!cleared || code != 0)) {
        // Ids of system 5 are looked up with the DCS tones' starting point, others with 0, so that
        // equal code values of the two kinds are kept apart.
        const unsigned index = uniden_tt_tone_index(code, parm.id.system == 5 ? UNIDEN_TT_FIRST_DCS_TONE : 0);
        if (SendCommand(Format((parm.id.id_flags & kToneLocked) != 0 ? "CS%03uL\r" : "CS%03u\r", index),
                        __LINE__, dialog) != 0)
            return 1;
    }
    // The name always fills 16 columns: a shorter one is padded with blanks and a longer one is
    // cut.
    if (SendCommand(Format("TA C %03u %-16.16s\r", ch, FixedText(channel->m_name, 16).c_str()), __LINE__,
                    dialog) != 0)
        return 1;
    const bool ba = (parm.squelch_kind & kBaFlag) != 0;
    // This follows the flagLine rule: once memory is cleared, only the "on" form is worth sending.
    // It stands apart because the line also carries the channel number.
    if ((!cleared || ba) && SendCommand(Format("BA%c C %03u\r", ba ? 'N' : 'F', ch), __LINE__, dialog) != 0)
        return 1;
    return 0;
}

// ---- IDs ---------------------------------------------------------------------------------------

int CMemoryLoader::ReadIdCodeBC785D(User* user, Bank* bank, CTransfer* dialog, int s) {
    const char b = char(bank->m_bankNumber + 64);
    const char letter = SlotLetter(s);
    const unsigned digit = SlotDigit(s);
    // Starts from an empty record so that nothing of the previous ID survives if the reply fills
    // only part of it.
    user->m_id = IdRecord{};
    if (SendCommand(Format("TG %c %c%u\r", b, letter, digit), __LINE__, dialog) != 0 ||
        IdSlotRefused(m_device))
        return 1;
    TakeIdReply(m_device, *user, *bank);
    // Name, BA flag and menu option are asked only for a slot that holds an ID. For an empty slot
    // the name and both option fields are cleared in the else branch instead.
    if (!EmptyId(user->m_id)) {
        if (SendCommand(Format("TA I %c %c%u\r", b, letter, digit), __LINE__, dialog) != 0) return 1;
        user->m_name = AlphaTag(m_device);
        if (SendCommand(Format("BA I %c %c%u\r", b, letter, digit), __LINE__, dialog) != 0) return 1;
        // Only the BA bit is taken from the scanner; the other bits of m_baFlags stay as they
        // were.
        user->m_baFlags = BYTE((user->m_baFlags & ~kBaFlag) | (m_device.current_vfo.squelch_kind & kBaFlag));
        const int model = ModelIndex(m_device);
        // On these models the option has no command here, so the keys walk from the bank menu to
        // the ID's group and slot, and the highlighted row tells the setting: '1' is on.
        if (MenuTitles(model)) {
            const std::string keys =
                BankMenu(bank->m_bankNumber % 10) +
                Format("KEY02 3\rKEY02 %u\rKEY03\rKEY02 %u\rKEY04\rKEY02 3\r", GroupDigit(s), digit);
            const int row = ReadCursorRow(keys.c_str(), __LINE__, dialog);
            if (row < 0 || row > 255) return 1;
            user->m_idOption = RowChar(m_device, row) == '1' ? 255 : 0;
            // Leaves the menu before the next ID is asked for.
            if (SendCommand(m_work + "\r", __LINE__, dialog) != 0) return 1;
        }
    } else {
        user->m_name.clear();
        user->m_idOption = 0;
        user->m_idOptionCompanion = 0;
    }
    Show(dialog, IDC_TRANSFER_CHANNEL, Format("%c%u", letter, digit));
    Show(dialog, IDC_TRANSFER_FREQUENCY, user->m_name);
    return 0;
}

int CMemoryLoader::WriteIdCodeBC785D(User* user, Bank* bank, CTransfer* dialog, int s) {
    IdRecord& id = user->m_id;
    const bool cleared = m_memoryCleared != 0;
    // An empty slot is skipped only after a clear. Otherwise its blank text still goes out below,
    // so that an ID left in the scanner is replaced.
    if (cleared && EmptyId(id)) return 0;
    const char b = char(bank->m_bankNumber + 64);
    const char letter = SlotLetter(s);
    const unsigned digit = SlotDigit(s);
    Show(dialog, IDC_TRANSFER_CHANNEL, Format("%c%u", letter, digit));
    Show(dialog, IDC_TRANSFER_FREQUENCY, user->m_name);
    // Changes the user's own record, since `id` is a reference: only the low four bits of the size
    // code are kept before the text is built.
    id.size_code &= 0x0F;
    const std::string text = ScannerIdText(id, bank->m_trunkType, bc785d::kBc785dIdForm);
    if (SendCommand(Format("TG %c %c%u %s\r", b, letter, digit, text.c_str()), __LINE__, dialog) != 0)
        return 1;
    // With the slot emptied there is no ID for a name, BA flag or option to belong to.
    if (EmptyId(id)) return 0;
    if (SendCommand(Format("TA I %c %c%u %-16.16s\r", b, letter, digit, FixedText(user->m_name, 16).c_str()),
                    __LINE__, dialog) != 0)
        return 1;
    const bool ba = (user->m_baFlags & kBaFlag) != 0;
    if ((!cleared || ba) &&
        SendCommand(Format("BA%c I %c %c%u\r", ba ? 'N' : 'F', b, letter, digit), __LINE__, dialog) != 0)
        return 1;
    // The option goes by the same key path as the read uses, ending with choice 1 for on or 2 for
    // off. The closing text is part of the same string, so the menu is left in one command.
    if (MenuTitles(ModelIndex(m_device)) && (!cleared || user->m_idOption != 0)) {
        const std::string keys =
            BankMenu(bank->m_bankNumber % 10) +
            Format("KEY02 3\rKEY02 %u\rKEY03\rKEY02 %u\rKEY04\rKEY02 3\rKEY02 %u\rKEY04\rKEY07\r%s\r",
                   GroupDigit(s), digit, user->m_idOption != 0 ? 1u : 2u, m_work.c_str());
        if (SendCommand(keys, __LINE__, dialog) != 0) return 1;
    }
    return 0;
}

// ---- Banks -------------------------------------------------------------------------------------

namespace {

// The trunk code that "TR" sets for the bank; -1 for a trunk type the scanner has no line for.
int TrunkCodeOf(const Bank& bank) {
    // The reverse of TakeTrunkCode. Type 2 covers four codes told apart by the band flags, tested
    // in the order 900, UHF, VHF; with none set the code is 1.
    switch (bank.m_trunkType) {
    case 0:
        return 0;
    case 1:
        return 2;
    case 2:
        if (bank.m_bankFlags & kFlag900) return 3;
        if (bank.m_bankFlags & kFlagUhf) return 4;
        if (bank.m_bankFlags & kFlagVhf) return 5;
        return 1;
    case 3:
        return 9;
    case 6:
        return 6;
    case 8:
        return 7;
    case 9:
        return 8;
    default:
        return -1;
    }
}

// Types 1 and 2 share the "TC" setting, the end code and one more menu option; type 1 alone also
// has a fleet map.
bool Motorola(const Bank& bank) {
    return bank.m_trunkType == 1 || bank.m_trunkType == 2;
}
// These two types have the ID form setting, and on writing they alone get the "EA" line.
bool Edacs(const Bank& bank) {
    return bank.m_trunkType == 6 || bank.m_trunkType == 8;
}

} // namespace

int CMemoryLoader::ReadBankBC785D(Bank* bank, Group* group, CTransfer* dialog) {
    const Radio& radio = *m_radio;
    const BankPlace place = PlaceOf(radio, *bank);
    const char b = place.letter;
    const int model = ModelIndex(m_device);
    // Sent after each visit to the menus, so that the commands that follow do not arrive while a
    // menu is open.
    const std::string exit = m_work + "\r";
    Show(dialog, IDC_TRANSFER_BANK, Format("%u", place.n));
    Show(dialog, IDC_TRANSFER_STATUS, "Bank Settings");
    if (SendCommand(Format("MA%03u\r", place.first % 1000u), __LINE__, dialog) != 0) return 1;
    if (SendCommand(Format("TA B %c\r", b), __LINE__, dialog) != 0) return 1;
    bank->m_name = AlphaTag(m_device);
    Show(dialog, IDC_TRANSFER_FREQUENCY, bank->m_name);
    if (SendCommand(Format("TB %c\r", b), __LINE__, dialog) != 0) return 1;
    // The raw code is kept beside the bank's type because codes 4 and 5, both type 2, decide below
    // whether there is a band plan to read.
    const int trunkCode = FieldByte(m_device, UNIDEN_TT_FIELD_TRUNK_CODE);
    TakeTrunkCode(*bank, trunkCode);
    if (bank->m_trunkType == 1) {
        // The loop has no increment: StoreSizeCode returns the next block to ask for, skipping
        // those a large code has already filled. A code 13 at block 0 fills 0 to 3, and the next
        // query is for block 4.
        for (int k = 0; k < 8;) {
            if (SendCommand(Format("FB %c %d\r", b, k), __LINE__, dialog) != 0) return 1;
            k = StoreSizeCode(*bank, k, SizeCodeOf(m_device));
        }
    }
    // The blob holds the settings of all banks at fixed places, so one that is absent or too small
    // ends the read before anything is stored through it.
    Blob* blob = scan_fetch_blob(group, layout::kKind, 255, layout::kSize);
    if (blob == nullptr || blob->Size() < layout::kSize) return 1;
    const int bi = place.index;
    if (trunkCode == 4 || trunkCode == 5) {
        DWORD base[3] = {}, step[3] = {}, offset[3] = {};
        // Models 6 and 7 answer "BC" with the whole plan in fixed columns, base and step in units
        // of 100 Hz. The others show it only on the display, so it is read through the menu.
        if (model == 6 || model == 7) {
            for (int p = 0; p < 3; ++p) {
                if (SendCommand(Format("BC %c%d\r", b, p + 1), __LINE__, dialog) != 0) return 1;
                base[p] = ReplyNumber(m_device, 6) * 100;
                step[p] = ReplyNumber(m_device, 15) * 100;
                offset[p] = ReplyNumber(m_device, 20);
            }
        } else {
            if (SendCommand(BankMenu(place.n % 10) + Format("KEY02 1\rKEY02 1\rKEY02 %d\r", trunkCode),
                            __LINE__, dialog) != 0)
                return 1;
            for (int p = 0; p < 3; ++p) {
                // The first plan's base is one KEY04 away from the chosen entry; for plans two and
                // three it takes two, as the display still stands on the previous offset.
                if (ReadCursorRow(p == 0 ? "KEY04\r" : "KEY04\rKEY04\r", __LINE__, dialog) < 0) return 1;
                DWORD hz = 0;
                // The base is shown in MHz and the step below in kHz, hence the different unit
                // letters; both end up in Hz like the values from "BC".
                convert_frequency(RowText(m_device, 32, 0, 9).c_str(), &hz, 'M');
                base[p] = DWORD(hz);
                if (ReadCursorRow("KEY04\r", __LINE__, dialog) < 0) return 1;
                convert_frequency(RowText(m_device, 32, 0, 6).c_str(), &hz, 'K');
                step[p] = DWORD(hz);
                if (ReadCursorRow("KEY04\r", __LINE__, dialog) < 0) return 1;
                offset[p] = DWORD(std::strtoul(RowText(m_device, 32, 4, 3).c_str(), nullptr, 10));
            }
            if (SendCommand(exit, __LINE__, dialog) != 0) return 1;
        }
        for (int p = 0; p < 3; ++p) {
            SetBlobNumber(*blob, layout::PlanField(layout::kPlanBase, p, bi), base[p]);
            SetBlobNumber(*blob, layout::PlanField(layout::kPlanStep, p, bi), step[p]);
            SetBlobNumber(*blob, layout::PlanField(layout::kPlanOffset, p, bi), offset[p]);
        }
        // The bank's own fields mirror just the first of the three plans; the blob has all three.
        bank->m_baseFrequency = base[0];
        bank->m_bandPlanStep = step[0];
        bank->m_bandPlanOffset = int32_t(offset[0]);
    }
    if (bank->m_trunkType != 3 && bank->m_trunkType != 9) {
        if (SendCommand(Format("IR %c\r", b), __LINE__, dialog) != 0) return 1;
        // Stores the letter's position: 'F' is 0, 'N' is 1, 'Y' is 2. strchr also finds the
        // terminator when asked for a zero character, so a missing reply character has to be ruled
        // out by the second test.
        if (const char* at = std::strchr("FNY", ReplyChar(m_device, 2)); at != nullptr && *at != '\0')
            SetBlobNumber(*blob, PerBank(layout::kIrSetting, bi), DWORD(at - "FNY"));
    }
    if (SendCommand(Format("EA %c\r", b), __LINE__, dialog) != 0) return 1;
    // Any reply other than 'F' or 'N' leaves the flag as it was.
    if (ReplyChar(m_device, 2) == 'F') bank->m_bankFlags &= ~kFlagEa;
    if (ReplyChar(m_device, 2) == 'N') bank->m_bankFlags |= kFlagEa;

    Show(dialog, IDC_TRANSFER_FREQUENCY_LABEL, "Channel:");
    Show(dialog, IDC_TRANSFER_STATUS, "Channel Data");
    std::vector<Object*>& channels = bank->Channels();
    // The position in the list fixes the channel number, so an object that is not a channel is
    // skipped but still uses up its number.
    for (std::size_t j = 0; j < channels.size() && j < place.perBank; ++j) {
        auto* channel = dynamic_cast<Chan*>(channels[j]);
        if (channel == nullptr) continue;
        channel->parm.channel_number = WORD(place.first + j);
        if (ReadChannelBC785D(channel, dialog) != 0) return 1;
        // A trunked channel has no tone of its own: its id is emptied and marked with the bank's
        // trunk type.
        if ((channel->parm.flags & kTrunkChannel) != 0) {
            channel->parm.id = scan_id_record{};
            channel->parm.id.system = bank->m_trunkType;
        }
    }
    if (bank->m_trunkType != 9) {
        Show(dialog, IDC_TRANSFER_STATUS, "ID List");
        Show(dialog, IDC_TRANSFER_FREQUENCY_LABEL, "ID Code:");
        if (ReadIdList(bank, dialog,
                       [&](User* user, int s) { return ReadIdCodeBC785D(user, bank, dialog, s); }) != 0)
            return 1;
    }
    Show(dialog, IDC_TRANSFER_STATUS, "Bank Settings");
    if (SendCommand(Format("PC %c\r", b), __LINE__, dialog) != 0) return 1;
    SetBlobNumber(*blob, PerBank(layout::kPriorityChannel, bi),
                  FieldWord(m_device, UNIDEN_TT_FIELD_PRIORITY_CHANNEL));
    if (Motorola(*bank)) {
        if (SendCommand(Format("TC %c\r", b), __LINE__, dialog) != 0) return 1;
        // The value stands after "P" as the download writes it.
        const std::string reply = ReplyLine(m_device);
        // In a reply such as "TCN A P3" the search finds " P" at 5, so the digit is at 7. Without
        // a digit there, the blob keeps its earlier value.
        const std::size_t p = reply.find(" P", 3);
        if (ReplyChar(m_device, 2) == 'F') SetBlobNumber(*blob, PerBank(layout::kTcSetting, bi), 0);
        if (ReplyChar(m_device, 2) == 'N' && p != std::string::npos && p + 2 < reply.size() &&
            std::isdigit(static_cast<unsigned char>(reply[p + 2])))
            SetBlobNumber(*blob, PerBank(layout::kTcSetting, bi), DWORD(reply[p + 2] - '0'));
        // End code
        int row = -1;
        // Fixed menus always have the entry under the same key. Elsewhere its place varies, so the
        // code waits for the title to appear before pressing on.
        if (FixedMenus(model)) {
            if (SendCommand(BankMenu(place.n % 10) + "KEY02 0\r", __LINE__, dialog) != 0) return 1;
            row = ReadCursorRow("KEY04\r", __LINE__, dialog);
        } else {
            if (SendCommand(BankMenu(place.n % 10), __LINE__, dialog) != 0) return 1;
            if (WaitMenuTitle(" :END CODE", __LINE__, dialog) != 0) return 1;
            row = ReadCursorRow("KEY04\r", __LINE__, dialog);
        }
        if (row < 0 || row > 255) return 1;
        // Row '1' is stored as 0 and row '2' as 1; the write turns them back into choices 1 and 2.
        SetBlobNumber(*blob, PerBank(layout::kEndCode, bi), BYTE(RowChar(m_device, row) - '1'));
        if (SendCommand(exit, __LINE__, dialog) != 0) return 1;
    }
    // The highlighted row of a bank menu entry read through the menu's own keys; -1 when a key
    // went unanswered or no row is highlighted.
    auto entryRow = [&](const char* entryKeys) {
        const std::string keys = BankMenu(place.n % 10) + entryKeys;
        const int row = ReadCursorRow(keys.c_str(), __LINE__, dialog);
        return row < 0 || row > 255 ? -1 : row;
    };
    if (MenuTitles(model)) {
        const int row = entryRow("KEY02 5\r");
        if (row < 0) return 1;
        bank->m_option5Flag = RowChar(m_device, row) == '1' ? 255 : 0;
        if (SendCommand(exit, __LINE__, dialog) != 0) return 1;
    }
    if (Motorola(*bank)) {
        // The entry sits under a different key in the two menu layouts, and WriteBankBC785D must
        // use the same pair.
        const int row = entryRow(MenuTitles(model) ? "KEY02 0\r" : "KEY02 9\r");
        if (row < 0) return 1;
        SetBlobNumber(*blob, PerBank(layout::kMotorolaOption, bi), RowChar(m_device, row) == 'N' ? 255 : 0);
        if (SendCommand(exit, __LINE__, dialog) != 0) return 1;
    }
    if (Edacs(*bank)) {
        int row = -1;
        if (FixedMenus(model)) {
            if (SendCommand(BankMenu(place.n % 10) + "KEY02 0\r", __LINE__, dialog) != 0) return 1;
        } else {
            if (SendCommand(BankMenu(place.n % 10), __LINE__, dialog) != 0) return 1;
            if (WaitMenuTitle(" :EDCS ID FORM", __LINE__, dialog) != 0) return 1;
        }
        row = ReadCursorRow("KEY04\r", __LINE__, dialog);
        if (row < 0 || row > 255) return 1;
        // Row '1' means the flag is clear; any other row sets it.
        if (RowChar(m_device, row) == '1')
            bank->m_bankFlags &= ~kFlagEdacsForm;
        else
            bank->m_bankFlags |= kFlagEdacsForm;
        if (SendCommand(exit, __LINE__, dialog) != 0) return 1;
    }
    const int delayRow = entryRow("KEY02 4\r");
    if (delayRow < 0) return 1;
    const char delay = RowChar(m_device, delayRow);
    // Fixed menus offer just off and on, and on is kept as 2000. The other models have a graded
    // list, where the current delay is passed along with the choice.
    if (FixedMenus(model))
        bank->m_bankDelay = delay == '2' ? 2000 : 0;
    else
        bank->m_bankDelay = BankDelayOfChoice(delay, bank->m_bankDelay);
    return SendCommand(exit, __LINE__, dialog) != 0 ? 1 : 0;
}

int CMemoryLoader::WriteBankBC785D(Bank* bank, Group* group, CTransfer* dialog) {
    const Radio& radio = *m_radio;
    const BankPlace place = PlaceOf(radio, *bank);
    const char b = place.letter;
    const int model = ModelIndex(m_device);
    const std::string exit = m_work + "\r";
    const int bi = place.index;
    Show(dialog, IDC_TRANSFER_BANK, Format("%u", place.n));
    Blob* blob = scan_fetch_blob(group, layout::kKind, 255, layout::kSize);
    if (blob == nullptr || blob->Size() < layout::kSize) return 1;
    if (SendCommand(Format("MA%03u\r", (unsigned(bi) * place.perBank + 1) % 1000u), __LINE__, dialog) != 0)
        return 1;
    Show(dialog, IDC_TRANSFER_STATUS, "Bank Settings");
    // Worked out from type and flags together, so the band flags must be right before this call.
    const int code = TrunkCodeOf(*bank);
    // A trunk type the scanner has no line for leaves its trunking as it is.
    if (code >= 0) {
        std::string line;
        // These codes need three band plans, numbered 1 to 3 on the wire. A base of 406000000 Hz
        // with a step of 12500 Hz and offset 380 goes out for bank A, code 4, plan 1 as "TR A 4
        // 04060000 0125 380 1". A plan with base 0 gets a fixed filler line.
        if (code == 4 || code == 5) {
            for (int p = 0; p < 3; ++p) {
                const DWORD base = BlobNumber(*blob, layout::PlanField(layout::kPlanBase, p, bi));
                line =
                    base != 0
                        ? Format(
                              "TR %c %d %08u %04u %03u %d\r", b, code, unsigned(base / 100),
                              unsigned(BlobNumber(*blob, layout::PlanField(layout::kPlanStep, p, bi)) / 100),
                              unsigned(BlobNumber(*blob, layout::PlanField(layout::kPlanOffset, p, bi))),
                              p + 1)
                        : Format("TR %c %d 00000000 0500 380 %d\r", b, code, p + 1);
                if (SendCommand(line, __LINE__, dialog) != 0) return 1;
            }
        } else {
            line = code == 0 ? Format("TBF %c\r", b) : Format("TR %c %d\r", b, code);
        }
        if (SendCommand(line, __LINE__, dialog) != 0) return 1;
        // Trunking is switched on only after its type is set; code 0 has already sent "TBF" and
        // needs no more.
        if (code != 0 && SendCommand(Format("TBN %c\r", b), __LINE__, dialog) != 0) return 1;
    }
    // All eight blocks are sent one by one, including those a large code spans, since the read
    // stored that code in each block it covers.
    if (bank->m_trunkType == 1)
        for (int k = 0; k < 8; ++k)
            if (SendCommand(Format("FB %c %d %02u\r", b, k, unsigned(bank->m_fleetMap[k] & 0x0F)), __LINE__,
                            dialog) != 0)
                return 1;
    if (bank->m_trunkType != 3 && bank->m_trunkType != 9) {
        // An IR byte without a letter sends nothing.
        const DWORD ir = BlobNumber(*blob, PerBank(layout::kIrSetting, bi));
        if (ir < 3 && SendCommand(Format("IR%c %c\r", "FNY"[ir], b), __LINE__, dialog) != 0) return 1;
    }
    if (Motorola(*bank)) {
        const DWORD tc = BlobNumber(*blob, PerBank(layout::kTcSetting, bi));
        // Zero stands for off, so the number after 'P' is sent only with "TCN".
        const std::string line = tc != 0 ? Format("TCN %c P%u\r", b, unsigned(tc)) : Format("TCF %c\r", b);
        if (SendCommand(line, __LINE__, dialog) != 0) return 1;
    }
    // Zero means no priority channel is stored, and no line is sent. With 100 channels a bank,
    // bank 2 owns 101 to 200; a stored 350 is moved to 101, and the blob is corrected as well.
    if (DWORD priority = BlobNumber(*blob, PerBank(layout::kPriorityChannel, bi)); priority != 0) {
        // The priority channel has to be one of the bank's own.
        const DWORD first = DWORD(place.n - 1) * place.perBank + 1;
        if (priority < first || priority >= first + place.perBank) {
            priority = first;
            SetBlobNumber(*blob, PerBank(layout::kPriorityChannel, bi), priority);
        }
        if (SendCommand(Format("PC %c%03u\r", b, unsigned(priority % 1000)), __LINE__, dialog) != 0) return 1;
    }
    if (Edacs(*bank) && SendCommand(Format("EA%c %c\r", (bank->m_bankFlags & kFlagEa) != 0 ? 'N' : 'F', b),
                                    __LINE__, dialog) != 0)
        return 1;
    // Returns 0 once the wanted entry is open. Fixed menus reach it by key 0 and ignore the title;
    // the others wait until the title shows.
    auto openMenu = [&](const char* title) {
        if (FixedMenus(model)) return SendCommand(BankMenu(place.n % 10) + "KEY02 0\r", __LINE__, dialog);
        if (SendCommand(BankMenu(place.n % 10), __LINE__, dialog) != 0) return 1;
        return WaitMenuTitle(title, __LINE__, dialog);
    };
    if (Motorola(*bank)) {
        if (openMenu(" :END CODE") != 0) return 1;
        // Only the lowest bit counts, so stored 0 gives choice 1 and stored 1 gives choice 2,
        // matching what the read took from the rows.
        const unsigned choice = (BlobNumber(*blob, PerBank(layout::kEndCode, bi)) & 1) != 0 ? 2 : 1;
        if (SendCommand(Format("KEY04\rKEY02 %u\r", choice) + exit, __LINE__, dialog) != 0) return 1;
    }
    if (Edacs(*bank)) {
        if (openMenu(" :EDCS ID FORM") != 0) return 1;
        // Choice 1 is the form the upload reads as the flag clear.
        const unsigned choice = (bank->m_bankFlags & kFlagEdacsForm) != 0 ? 2 : 1;
        if (SendCommand(Format("KEY04\rKEY02 %u\r", choice) + exit, __LINE__, dialog) != 0) return 1;
    }
    if (MenuTitles(model) &&
        SendCommand(BankMenu(place.n % 10) +
                        Format("KEY02 5\rKEY02 %c\r", bank->m_option5Flag != 0 ? '1' : '2') + exit,
                    __LINE__, dialog) != 0)
        return 1;
    if (Motorola(*bank)) {
        const char choice = BlobNumber(*blob, PerBank(layout::kMotorolaOption, bi)) != 0 ? '1' : '2';
        const std::string keys = BankMenu(place.n % 10) + (MenuTitles(model) ? "KEY02 0\r" : "KEY02 9\r") +
                                 Format("KEY02 %c\r", choice) + exit;
        if (SendCommand(keys, __LINE__, dialog) != 0) return 1;
    }
    // Fixed menus take 2 for any nonzero delay and 1 for none, in step with the read, which takes
    // row '2' as on.
    const unsigned delayChoice =
        FixedMenus(model) ? (bank->m_bankDelay != 0 ? 2u : 1u) : BankDelayChoice(bank->m_bankDelay);
    if (SendCommand(BankMenu(place.n % 10) + Format("KEY02 4\rKEY02 %u\r", delayChoice) + exit, __LINE__,
                    dialog) != 0)
        return 1;

    Show(dialog, IDC_TRANSFER_FREQUENCY_LABEL, "Channel:");
    Show(dialog, IDC_TRANSFER_STATUS, "Channel Data");
    std::vector<Object*>& channels = bank->Channels();
    for (std::size_t j = 0; j < channels.size() && j < place.perBank; ++j) {
        auto* channel = dynamic_cast<Chan*>(channels[j]);
        if (channel == nullptr) continue;
        // Numbers are assigned afresh from the position in the bank, so a channel moved here from
        // elsewhere is written to its new place.
        channel->parm.channel_number = WORD(place.first + j);
        if (m_memoryCleared != 0 && channel->parm.frequency == 0) continue;
        if (WriteChannelBC785D(channel, dialog) != 0) return 1;
    }
    // Type 9 banks have no ID list to send, just as the read asks for none.
    if (bank->m_trunkType != 9) {
        Show(dialog, IDC_TRANSFER_FREQUENCY_LABEL, "ID Code:");
        Show(dialog, IDC_TRANSFER_STATUS, "ID List");
        SendCommand(Format("MA%03u\r", place.first % 1000u), __LINE__, dialog);
        if (WriteIdList(bank, [&](User* user, int s) { return WriteIdCodeBC785D(user, bank, dialog, s); }) !=
            0)
            return 1;
    }
    // Each tag is addressed by two letters, the bank's and the tag's, both counted from 'A': the
    // first bank's second tag is "A B".
    for (int t = 0; t < layout::kIdTags; ++t) {
        // A tag slot never filled holds the blob's fill bytes: it goes as blanks.
        std::string tag = ReadSlotText(*blob, layout::IdTag(bi, t));
        for (char& c : tag)
            if (static_cast<unsigned char>(c) >= 127) c = ' ';
        if (SendCommand(
                Format("TA L %c %c %-16.16s\r", char('A' + bi), char('A' + t), FixedText(tag, 16).c_str()),
                __LINE__, dialog) != 0)
            return 1;
    }
    Show(dialog, IDC_TRANSFER_STATUS, "Bank Settings");
    return SendCommand(Format("TA B %c %-16.16s\r", b, FixedText(bank->m_name, 16).c_str()), __LINE__,
                       dialog) != 0;
}

// ---- Trunk codes and fleet maps, shared with the other trunk-tracker families ----

void bc785d::TakeTrunkCode(Bank& bank, int code) {
    // The band flags are cleared first, so that a bank going from code 4 to code 1 does not keep
    // the UHF flag and turn back into code 4 on writing. Other flags are untouched.
    bank.m_bankFlags &= ~(kFlag900 | kFlagVhf | kFlagUhf);
    switch (code) {
    case 1:
        bank.m_trunkType = 2;
        break;
    case 2:
        bank.m_trunkType = 1;
        break;
    case 3:
        bank.m_trunkType = 2;
        bank.m_bankFlags |= kFlag900;
        break;
    case 4:
        bank.m_trunkType = 2;
        bank.m_bankFlags |= kFlagUhf;
        break;
    case 5:
        bank.m_trunkType = 2;
        bank.m_bankFlags |= kFlagVhf;
        break;
    case 6:
        bank.m_trunkType = 6;
        break;
    case 7:
        bank.m_trunkType = 8;
        break;
    case 8:
        bank.m_trunkType = 9;
        break;
    case 9:
        bank.m_trunkType = 3;
        break;
    // Code 0 and any code not listed mean a bank without trunking.
    default:
        bank.m_trunkType = 0;
        break;
    }
}

// In a reply such as "FB A 0 12" the two digits stand at 7 and 8, giving 12. A missing digit or a
// value above 14 gives 0, so the fleet map never receives an unknown code.
BYTE bc785d::SizeCodeOf(const device& copy) {
    const char tens = ReplyChar(copy, 7), ones = ReplyChar(copy, 8);
    if (!std::isdigit(static_cast<unsigned char>(tens)) || !std::isdigit(static_cast<unsigned char>(ones)))
        return 0;
    const int code = (tens - '0') * 10 + (ones - '0');
    return code <= 14 ? BYTE(code) : 0;
}

// Returns the block after the span, which may pass 8 and so ends the caller's loop. Code 13 at
// block 6 fills 6, 7, 0 and 1 and returns 10.
int bc785d::StoreSizeCode(Bank& bank, int block, BYTE code) {
    // Codes 12, 13 and 14 span 2, 4 and all 8 blocks, wrapping past block 7.
    const int span = code == 12 ? 2 : code == 13 ? 4 : code == 14 ? 8 : 1;
    for (int covered = 0; covered < span; ++covered)
        bank.m_fleetMap[(block + covered) % 8] = code;
    return block + span;
}
