// The trunk-tracking scanners' remote-control texts for edits of a scan list: a channel, a
// search range, a talk-group ID, a bank and the group's trunk settings. Every command ends with
// a carriage return; several may go in one batch.
#include "mfc/precompiled.h"

#include "trunking/trunk_tracker_view.h"

#include "dravik/blob_layouts.h"
#include "dravik/group_objects.h"
#include "dravik/id_record.h"
#include "dravik/log_objects.h"
#include "dravik/radio.h"
#include "engine/uniden_tt_tones.h"
#include "win/formatted_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

namespace {

// A bank keeps its delay (low 16 bits), AR byte (bits 16-23) and changed-since-download mark
// (bits 24-31) in its second flag word.
uint16_t BankDelay(const Bank& bank) {
    return uint16_t(bank.m_flags2 & 0xFFFF);
}
uint8_t BankAr(const Bank& bank) {
    return uint8_t((bank.m_flags2 >> 16) & 0xFF);
}
// Sets the whole top byte and leaves the delay and AR bits alone: 0x000107D0 becomes 0xFF0107D0.
// It takes any Object because the settings blob is marked through it as well as banks.
void MarkChanged(Object& object) {
    object.m_flags2 |= 0xFF000000u;
}

constexpr uint16_t kChannelOn = 0x4;       // on/off word
constexpr uint16_t kTrunkedChannel = 0x80; // vfo flags
constexpr uint16_t kToneLocked = 0x8;      // tone options
constexpr uint8_t kBaFlag = 0x4;           // a talk-group ID's BA flag
constexpr uint32_t kBankType2Custom900 = 0x10, kBankCustomUhf = 0x20, kBankCustomVhf = 0x40, kBankEa = 0x400;

// Bank 1 gives 65, which is 'A'. The number is not range-checked here.
char BankLetter(const Bank& bank) {
    return char(bank.m_bankNumber + 64);
}

// The type test must come before the cast, since an owner may be something other than a bank.
// Callers answer a null result with an empty text, so nothing is sent.
Bank* OwningBank(Object* object) {
    Object* owner = object ? object->Owner() : nullptr;
    return owner && owner->Type() == OBJECT_TYPE_BANK ? static_cast<Bank*>(owner) : nullptr;
}

// The name is always exactly 16 characters: "FIRE" gets 12 trailing spaces and a longer name is
// cut. Control characters are replaced first, because a carriage return inside the name would end
// the command early.
std::string Tag(const std::string& name) {
    return FormattedText("%-16.16s", ScannerSafeName(name).c_str());
}

// ---- Channels ----

unsigned ToneIndex(uint32_t value) {
    // Every entry is compared with the whole value, up to the end mark.
    for (std::size_t i = 0; uniden_tt_tone_table[i] < 3000; ++i)
        if (uniden_tt_tone_table[i] == value) return unsigned(i);
    // A value that is not in the table gives the same index as a match on the first entry. Values
    // of 3000 and above end here too, as the loop stops at the first entry that large.
    return 0;
}

const char* ModeCommand(uint8_t modulation) {
    switch (modulation) {
    case 1:
    case 7:
    case 8:
    case 9:
    case 12:
    case 13:
    case 14:
        return "RM AM\r";
    case 2:
        return "RM WFM\r";
    case 11:
        return "RM NFM\r";
    default:
        return "RM FM\r";
    }
}

// The delay is an unsigned 16-bit word, so negative delays arrive wrapped: 65534 is 65536 - 2 and
// is sent as -2. Delays without a case of their own, 2000 included, go out as +2. DelayKey sorts
// the same values into menu choices, so a new delay needs a case in both.
const char* DelayCommand(uint16_t delay) {
    switch (delay) {
    case 0:
        return "DLF\r";
    case 1000:
        return "DLN +1\r";
    case 4000:
        return "DLN +4\r";
    case 65526:
        return "DLN -10\r";
    case 65531:
        return "DLN -5\r";
    case 65534:
        return "DLN -2\r";
    case 65535:
        return "DLN +-\r";
    default:
        return "DLN +2\r";
    }
}

struct StepKey {
    uint32_t hz;
    const char* text;
};
// The order matters: RangeText sends a step's position plus one as its menu choice, so 12500 at
// index 3 is choice 4. Inserting or moving an entry would change the keys sent for the others.
constexpr StepKey kSteps[] = {{5000, "5K"},   {7500, "7.5K"}, {10000, "10K"},  {12500, "12.5K"},
                              {25000, "25K"}, {50000, "50K"}, {100000, "100K"}};

// The hint says which property was edited, and only that one is turned into text. Hints that start
// with `select` act on the channel chosen by its MA command; 1040, 1100 and 1101 name their
// channel or bank in the command itself. An unknown hint gives an empty text.
std::string ChannelText(Chan& channel, LPARAM hint, Group* group) {
    scan_vfo_record& parm = channel.parm;
    const unsigned n = parm.channel_number;
    const std::string select = FormattedText("MA%03u\r", n);
    switch (hint) {
    case 1001:
    case 1035:
        // The frequency goes out in units of 100 Hz, so 851012500 is sent as 08510125. The largest
        // 32-bit value divided by 100 still fits the eight digits. The step sent here is worked
        // out from the frequency, not read from parm.step.
        return select + FormattedText("ST %s\rPM%03u%c%08u\r", TrunkTrackerStepText(parm.frequency), n,
                                      (parm.flags & kTrunkedChannel) ? 'T' : ' ', parm.frequency / 100);
    case 1003:
        // This changes the stored channel, not just the text, which is why the channel is taken by
        // non-const reference.
        parm.id.system = 4;
        return select + FormattedText((parm.id.id_flags & kToneLocked) ? "CS%03uL\r" : "CS%03u\r",
                                      ToneIndex(parm.id.value));
    case 1005:
        return select + ModeCommand(parm.modulation);
    case 1008:
        return select + FormattedText("AT%c\r", parm.attenuation ? 'N' : 'F');
    case 1017:
        return select + DelayCommand(parm.hang);
    case 1018:
        return select + FormattedText("LO%c\r", parm.lockout_counter ? 'N' : 'F');
    case 1019:
        return select + FormattedText("AR%c\r", parm.output2_on ? 'N' : 'F');
    case 1021: {
        // Stays AUTO when the stored step equals none of the table's entries.
        const char* step = "AUTO";
        for (const StepKey& key : kSteps)
            if (key.hz == parm.step) step = key.text;
        return select + FormattedText("ST %s\r", step);
    }
    case 1040:
        return FormattedText("BA%c C %03u\r", (parm.squelch_kind & kChannelOn) ? 'N' : 'F', n);
    case 1100:
        return FormattedText("TA C %03u %s\r", n, Tag(channel.m_name).c_str());
    case 1101: {
        Bank* bank = OwningBank(&channel);
        // The bank number is used as a table index below, so it must be within 1 to kBanks before
        // the blob is read.
        if (!group || !bank || bank->m_bankNumber < 1 || bank->m_bankNumber > trunk_settings_layout::kBanks)
            return {};
        Blob* blob = scan_fetch_blob(group, trunk_settings_layout::kKind, 0, trunk_settings_layout::kSize);
        if (!blob) return {};
        uint16_t priority = 0;
        // Entries are two bytes each, one per bank: bank 3 reads 4 bytes past the table's start.
        // Copying the bytes avoids any need for the field to be aligned.
        std::memcpy(
            &priority,
            blob->Data() + trunk_settings_layout::kPriorityChannel.offset + 2 * (bank->m_bankNumber - 1), 2);
        return FormattedText("PC %c%03u\r", BankLetter(*bank), unsigned(priority));
    }
    default:
        return {};
    }
}

// ---- Search ranges ----

std::string RangeKeys(unsigned k, unsigned menu, unsigned choice) {
    // The range number is typed as a single digit, so 10 becomes key 0. RangeText passes menu 3
    // for modulation and menu 2 for the step.
    return FormattedText("KEY11\rKEY02 4\rKEY02 1\rKEY02 %u\rKEY02 %u\rKEY02 %u\rKEY01\r", k % 10, menu,
                         choice);
}

// `sent` is false when nothing goes out (and the base update is not run either).
std::string RangeText(Range& range, LPARAM hint) {
    // The owner is only required to be a bank; the letter and digit below come from the range's
    // own channel number.
    if (!OwningBank(&range)) return {};
    scan_vfo_record& parm = range.parm;
    const unsigned k = parm.channel_number;
    const char letter = char(k + 64);
    switch (hint) {
    case 1022:
    case 1023:
        // The swap is written back to the range, so the limits stay in order afterwards. With low
        // 460000000 and high 450000000, hint 1022 sends LL04500000. If either limit is 0, nothing
        // goes out.
        if (parm.high_limit < parm.low_limit) std::swap(parm.high_limit, parm.low_limit);
        if (parm.low_limit == 0 || parm.high_limit == 0) return {};
        return FormattedText(hint == 1022 ? "LL%08u %c\r" : "LU%08u %c\r",
                             (hint == 1022 ? parm.low_limit : parm.high_limit) / 100, letter);
    case 1100:
        return FormattedText("TA S %c %s\r", letter, Tag(range.m_name).c_str());
    case 1005: {
        // Choice 5 is kept for modulations that have no case below.
        unsigned key = 5;
        switch (parm.modulation) {
        case 0:
            key = 2;
            break;
        case 1:
            key = 1;
            break;
        case 2:
            key = 3;
            break;
        case 11:
            key = 4;
            break;
        }
        return RangeKeys(k, 3, key);
    }
    case 1021: {
        // Choice 8 is one past the seven table steps and stands for a step that matches none of
        // them.
        unsigned key = 8;
        for (unsigned i = 0; i < std::size(kSteps); ++i)
            if (kSteps[i].hz == parm.step) key = i + 1;
        return RangeKeys(k, 2, key);
    }
    default:
        return {};
    }
}

// ---- Talk-group IDs ----

std::string UserText(User& user, LPARAM hint) {
    Bank* bank = OwningBank(&user);
    if (!bank) return {};
    // An ID's slot is its position in the bank's list, not a stored number, so reordering the list
    // changes the address used here. The first null entry ends the list, and an ID not found
    // before it sends nothing.
    const std::vector<Object*>& ids = bank->Users();
    std::size_t index = 0;
    for (; index < ids.size() && ids[index]; ++index)
        if (ids[index] == &user) break;
    if (index >= ids.size() || !ids[index]) return {};
    const char letter = BankLetter(*bank);
    // Slots run in tens, with a letter for the ten and digits 1 to 9 then 0 within it. Index 0 is
    // A1, index 9 is A0 and index 23 is C4.
    const char slot = char('A' + index / 10);
    const unsigned digit = unsigned((index % 10 + 1) % 10);
    switch (hint) {
    case 1003:
        // Clears the upper four bits in the stored ID itself, before the text is made from it:
        // 0x93 becomes 0x03.
        user.m_id.size_code &= 0x0F;
        return FormattedText("TG %c %c%u %s\r", letter, slot, digit,
                             TrunkTrackerIdText(user.m_id, bank->m_trunkType).c_str());
    // Keys are digits only, so the slot letter is sent as its number: index 23, C4 elsewhere, is
    // typed as 3 and then 4. Bank 10 is typed as 0.
    case 1019:
        return FormattedText(
            "KEY11\rKEY02 3\rKEY02 %u\rKEY02 5\rKEY02 %u\rKEY03\rKEY02 %u\rKEY04\rKEY02 3\rKEY02 "
            "%u\rKEY04\rKEY01\r",
            unsigned(bank->m_bankNumber % 10), unsigned((index / 10 + 1) % 10), digit,
            user.m_idOption ? 1u : 2u);
    case 1040:
        return FormattedText("BA%c I %c %c%u\r", (user.m_baFlags & kBaFlag) ? 'N' : 'F', letter, slot, digit);
    case 1100:
        return FormattedText("TA I %c %c%u %s\r", letter, slot, digit, Tag(user.m_name).c_str());
    default:
        return {};
    }
}

// ---- Banks ----

unsigned DelayKey(uint16_t delay) {
    // Choice 3 is the fallback, matching the +2 that DelayCommand sends for the same values.
    switch (delay) {
    case 0:
        return 1;
    case 1000:
        return 2;
    case 4000:
        return 4;
    case 65535:
        return 5;
    case 65534:
        return 6;
    case 65531:
        return 7;
    case 65526:
        return 8;
    default:
        return 3;
    }
}

uint32_t BlobWord(const Blob& blob, BlobField field) {
    // Starting from zero lets a field narrower than four bytes fill only the low bytes and leave
    // the rest clear. The field's width must not be more than 4, the size of `value`.
    uint32_t value = 0;
    std::memcpy(&value, blob.Data() + field.offset, field.width);
    return value;
}

// The bank's programming batches; empty (and the bank marked changed) without group or blob,
// or for a bank the blob has no tables for.
std::vector<std::string> BankProgramming(Bank& bank, Group* group, const Radio* radio) {
    namespace layout = trunk_settings_layout;
    Blob* blob = group ? scan_fetch_blob(group, layout::kKind, 0, layout::kSize) : nullptr;
    const int b = bank.m_bankNumber;
    if (!blob || b < 1 || b > layout::kBanks) {
        MarkChanged(bank);
        return {};
    }
    const int index = b - 1;
    const char letter = BankLetter(bank);
    // Without a radio, the zero channel count makes the formula below give channel 1 for any bank.
    const unsigned firstBank = radio ? radio->firstBank : 1;
    const unsigned perBank = radio ? radio->channelsPerBank : 0;
    // Selects the bank's first channel: with first bank 1 and 100 channels per bank, bank 3 gives
    // MA201. The arithmetic is signed so that a bank below firstBank does not wrap before the
    // multiplication.
    std::string batch = FormattedText("MA%03u\r", unsigned((b - int(firstBank)) * int(perBank) + 1));
    // Only tested against zero later, to decide whether TBN is sent. Just the custom band plans
    // print it, so elsewhere it may differ from the digit in the TR line, as with Type I, which
    // sends 1 and sets 2.
    int kind = 0;
    const uint8_t type = bank.m_trunkType;
    switch (type) {
    case ID_KIND_NONE:
        batch += FormattedText("TBF %c\r", letter);
        break;
    case ID_KIND_MOTOROLA_TYPE_I:
        batch += FormattedText("TR %c 1\r", letter);
        kind = 2;
        break;
    case ID_KIND_MOTOROLA_TYPE_II:
        // The flags are tried in a fixed order when several are set: custom 900 first, then UHF,
        // then VHF.
        if (bank.m_bankFlags & kBankType2Custom900) {
            batch += FormattedText("TR %c 3\r", letter);
            kind = 3;
        } else if (bank.m_bankFlags & (kBankCustomUhf | kBankCustomVhf)) {
            kind = (bank.m_bankFlags & kBankCustomUhf) ? 5 : 4;
            for (int plan = 0; plan < layout::kPlans; ++plan) {
                // A plan with no base is still sent, with fixed filler values, so each plan number
                // gets a line.
                const uint32_t base = BlobWord(*blob, layout::PlanField(layout::kPlanBase, plan, index));
                if (base == 0) {
                    batch += FormattedText("TR %c %d 00000000 0500 380 %d\r", letter, kind, plan + 1);
                    continue;
                }
                // Base and step are sent in units of 100 Hz, while the offset goes as stored: base
                // 406000000, step 12500 and offset 380 in plan 0 end as "04060000 0125 380 1".
                batch += FormattedText(
                    "TR %c %d %08u %04u %03u %d\r", letter, kind, base / 100,
                    BlobWord(*blob, layout::PlanField(layout::kPlanStep, plan, index)) / 100,
                    BlobWord(*blob, layout::PlanField(layout::kPlanOffset, plan, index)), plan + 1);
            }
        } else {
            batch += FormattedText("TR %c 2\r", letter);
            kind = 1;
        }
        break;
    case ID_KIND_LTR:
        batch += FormattedText("TR %c 9\r", letter);
        kind = 9;
        break;
    case ID_KIND_EDACS:
        batch += FormattedText("TR %c 6\r", letter);
        kind = 6;
        break;
    case ID_KIND_EDACS_NARROW:
        batch += FormattedText("TR %c 7\r", letter);
        kind = 7;
        break;
    case ID_KIND_EDACS_SCT:
        batch += FormattedText("TR %c 8\r", letter);
        kind = 8;
        break;
    default: // CTCSS, DCS and no-ID kinds have no trunk line: trunking stays as it is
        break;
    }
    // Comes after the TR lines in the same batch, so the system type is set before TBN goes out. A
    // bank with no ID kind has sent TBF instead and skips this.
    if (kind != 0) batch += FormattedText("TBN %c\r", letter);
    std::vector<std::string> batches{batch};
    if (type == ID_KIND_MOTOROLA_TYPE_I) {
        // The eight fleet blocks, numbered 0 to 7, travel together as one batch of their own.
        std::string fleet;
        for (unsigned block = 0; block < 8; ++block)
            fleet += FormattedText("FB %c %u %02u\r", letter, block, unsigned(bank.m_fleetMap[block]));
        batches.push_back(fleet);
    }
    if (type != ID_KIND_LTR && type != ID_KIND_EDACS_SCT) {
        // One byte per bank, found by the zero-based index.
        const uint8_t ir = blob->Data()[layout::kIrSetting.offset + index];
        // Only 0, 1 and 2 name a setting; anything else is sent as off.
        batches.push_back(FormattedText("IR%c %c\r", ir == 1 ? 'N' : ir == 2 ? 'Y' : 'F', letter));
    }
    if (type == ID_KIND_MOTOROLA_TYPE_I || type == ID_KIND_MOTOROLA_TYPE_II) {
        const uint8_t tc = blob->Data()[layout::kTcSetting.offset + index];
        // Zero means off; any other value is printed as the number after P.
        batches.push_back(tc ? FormattedText("TCN %c P%u\r", letter, unsigned(tc))
                             : FormattedText("TCF %c\r", letter));
    }
    // Both states are sent, so a cleared flag is passed on as EAF and not left out.
    if (type == ID_KIND_EDACS || type == ID_KIND_EDACS_NARROW)
        batches.push_back(FormattedText((bank.m_bankFlags & kBankEa) ? "EAN %c\r" : "EAF %c\r", letter));
    return batches;
}

std::string BankText(Bank& bank, LPARAM hint) {
    const unsigned b = bank.m_bankNumber;
    switch (hint) {
    case 1100:
        return FormattedText("TA B %c %s\r", BankLetter(bank), Tag(bank.m_name).c_str());
    case 1017:
        return FormattedText("KEY11\rKEY02 3\rKEY02 %u\rKEY02 2\rKEY02 %u\rKEY01\r", b % 10,
                             DelayKey(BankDelay(bank)));
    // The AR byte counts as on for any nonzero value.
    case 1019:
        return FormattedText("KEY11\rKEY02 3\rKEY02 %u\rKEY02 3\rKEY02 %c\rKEY01\r", b % 10,
                             BankAr(bank) ? '1' : '2');
    default:
        return {};
    }
}

} // namespace

std::string ScannerSafeName(const std::string& name) {
    std::string safe = name;
    // Each control character is replaced by one space, so the length does not change. The cast
    // matters where char is signed: bytes from 0x80 up would be negative, fall below 0x20 and be
    // blanked as well.
    for (char& c : safe)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return safe;
}

// Picks the step that leaves the smallest remainder, with ties going to 5K first and then to
// 12.5K. For 851012500 the remainders are 2500, 2500 and 0, giving 12.5K; 450025000 divides evenly
// by both 5000 and 12500 and gives 5K.
const char* TrunkTrackerStepText(uint32_t hz) {
    const uint32_t r5 = hz % 5000, r7 = hz % 7500, r12 = hz % 12500;
    if (r5 <= r7 && r5 <= r12) return "5K";
    if (r12 <= r5 && r12 <= r7) return "12.5K";
    return "7.5K";
}

std::string TrunkTrackerIdText(const IdRecord& id, int systemType) {
    // The trackers take Motorola and EDACS IDs only.
    constexpr ScannerIdForm kTrackerForm{.digits = 6,
                                         .kinds = IdKindBit(ID_KIND_MOTOROLA_TYPE_I) |
                                                  IdKindBit(ID_KIND_MOTOROLA_TYPE_II) |
                                                  IdKindBit(ID_KIND_EDACS) | IdKindBit(ID_KIND_EDACS_NARROW)};
    return ScannerIdText(id, systemType, kTrackerForm);
}

// Sends the edit to the builder for the object's type and wraps a text result as a single batch;
// only bank programming can give several. A null object or a zero hint produces no commands, just
// callBase. Builders may adjust the object while making its text, so the call is not read-only.
TrunkRemoteBatches TrunkRemoteCommands(Object* object, LPARAM hint, Group* group, const Radio* radio) {
    TrunkRemoteBatches out;
    if (!object || hint == 0) {
        out.callBase = true;
        return out;
    }
    std::string text;
    switch (object->Type()) {
    case OBJECT_TYPE_CHAN:
    case OBJECT_TYPE_CHAN_ALT:
        text = ChannelText(*static_cast<Chan*>(object), hint, group);
        break;
    case OBJECT_TYPE_RANGE:
        text = RangeText(*static_cast<Range*>(object), hint);
        break;
    case OBJECT_TYPE_USER:
        text = UserText(*static_cast<User*>(object), hint);
        break;
    case OBJECT_TYPE_BANK:
        // These two hints send the bank's whole trunk setup. callBase is set even when no batches
        // come back, as when the group is null.
        if (hint == 1036 || hint == 27742) {
            out.batches = BankProgramming(*static_cast<Bank*>(object), group, radio);
            out.callBase = true;
            return out;
        }
        text = BankText(*static_cast<Bank*>(object), hint);
        break;
    case OBJECT_TYPE_BLOB:
        // A change to the trunk settings blob sends no text; it only marks the blob and asks for
        // the base call. Blobs of other kinds leave the result as constructed.
        if (static_cast<Blob*>(object)->m_kind == trunk_settings_layout::kKind) {
            MarkChanged(*object);
            out.callBase = true;
        }
        return out;
    default:
        return out;
    }
    // An empty text means there is nothing to send, so no empty batch is added.
    if (!text.empty()) out.batches.push_back(text);
    return out;
}
