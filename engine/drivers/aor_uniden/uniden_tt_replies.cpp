// The Uniden Trunk Tracker replies: the receive callback that cuts the byte stream into lines
// and the parser that stores what each line carries in the device record.
//
// Every reply is one line whose first letters name it. Fields sit at fixed character positions,
// so each handler first checks that the line reaches the last position it reads; a shorter line
// (a reply cut in half by a noisy cable) counts as an unknown reply and changes nothing else.
#include "drivers/aor_uniden/uniden_tt.h"

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/engine_table.h"
#include "core/port_slot.h"

#include <cstring>

namespace {

// The last index of the line buffer, kept free for the terminator. The receiver wraps its index
// here and the parser bounds its length with it, so a terminator written at either place stays
// inside the buffer.
constexpr std::size_t max_line = UNIDEN_TT_LINE_SIZE - 1;

// Whether a line ends the wait for the reply to the last command. Handlers answer no for lines
// that may arrive unasked in between, so the command in flight goes on waiting for its own reply.
enum class ack { yes, no };

// One reply line: its characters from the first non-blank on.
struct reply {
    const char* text;
    std::size_t length;

    // Reading past the end gives 0, which equals no letter, digit or blank. Handlers rely on this
    // to test optional positions without a length check first.
    char at(std::size_t i) const { return i < length ? text[i] : 0; }
    bool starts(const char* prefix) const {
        const std::size_t n = std::strlen(prefix);
        return length >= n && std::strncmp(text, prefix, n) == 0;
    }
    // Takes the index of the last character needed, not a count: reaches(13) holds from 14
    // characters on.
    bool reaches(std::size_t last) const { return length > last; }
    bool digit(std::size_t i) const { return at(i) >= '0' && at(i) <= '9'; }
    // `count` characters from `from` as decimal digits; a non-digit counts as its arithmetic
    // value, as the scanner's own reader does. The caller checks the line reaches them.
    DWORD number(std::size_t from, int count) const {
        // The sum is unsigned, so a character below '0' wraps instead of overflowing a signed
        // type: a blank adds -16 at its place. Callers that care test the digits before they call.
        DWORD value = 0;
        for (int i = 0; i < count; ++i)
            value = value * 10 + DWORD(int(at(from + std::size_t(i))) - '0');
        return value;
    }
    // Decimal digits from `from` up to the first non-digit.
    DWORD decimal(std::size_t from) const {
        // Ends at the line end too, because at() gives 0 there; with no digit at the start the
        // result is 0.
        DWORD value = 0;
        for (std::size_t i = from; digit(i); ++i)
            value = value * 10 + DWORD(at(i) - '0');
        return value;
    }
    // Stops at the line end at the latest. When `from` lies within the line the result is at most
    // its length, so `line.length - at` in the callers cannot wrap.
    std::size_t skip_blanks(std::size_t from) const {
        while (at(from) == ' ')
            ++from;
        return from;
    }
};

// Bits add up in link_control_1 from line to line. In this code just squelch() replaces the whole
// word, when a transmission starts or ends outside an active ID.
void set_bits(device* dev, DWORD bits) {
    dev->link_control_1 |= bits;
}

void uniden_tt_replies_set_option(device* dev, DWORD bit, bool on) {
    const DWORD options = uniden_tt_options(dev);
    uniden_tt_set_options(dev, on ? options | bit : options & ~bit);
}

void set_status(device* dev, DWORD bit, bool on) {
    dev->status_flags = on ? dev->status_flags | bit : dev->status_flags & ~bit;
}

// Does nothing when no pass-through engine is attached, so handlers can call it without asking.
void arm_engine(device* dev) {
    if (scan_engine* engine = uniden_tt_passthrough_engine(dev)) engine_arm_step_timer(engine);
}

// `count` characters of the line from `from` into a field, blank-padded, no terminator.
void uniden_tt_replies_copy_text(const reply& line, std::size_t from, char* field, std::size_t count) {
    // A field that is cut short or missing comes out blank to its full width: 4 characters left in
    // the line with a count of 16 give those 4 and 12 blanks. Old text in the field is thus
    // overwritten as a whole.
    for (std::size_t i = 0; i < count; ++i) {
        const char c = line.at(from + i);
        field[i] = c != 0 ? c : ' ';
        if (c == 0) from = line.length; // pad the rest
    }
}

// The 8-digit frequency in 100 Hz units at `from`.
DWORD frequency_at(const reply& line, std::size_t from) {
    // The digits 08510125 give 8510125 * 100 = 851012500 Hz, or 851.0125 MHz. The caller must have
    // checked that the line reaches from + 7.
    return line.number(from, 8) * 100;
}

// The bank is zero-based, so callers pass the letter minus 'A'. No reply bit is set here; each
// caller adds the bits that suit its line.
void store_bank(device* dev, int bank) {
    uniden_tt_set_current_bank(dev, BYTE(bank));
}

// The bank is derived from the channel number rather than read from the line, so both are stored
// and reported together.
void store_memory(device* dev, DWORD number) {
    dev->current_vfo.channel_number = WORD(number);
    uniden_tt_set_current_bank(dev, uniden_tt_bank_of_memory(dev, number));
    set_bits(dev, UNIDEN_TT_REPLY_CHANNEL | UNIDEN_TT_REPLY_BANK);
}

// Tells how wide the tone field of this model is: three digits here, two otherwise. Length checks
// and the position after the field must both follow this answer. The range test depends on the
// numeric order of the kind constants from BC250 to BC296.
bool three_digit_tones(const device* dev) {
    const BYTE kind = uniden_tt_kind(dev);
    return kind == UNIDEN_TT_KIND_BC780 || (kind >= UNIDEN_TT_KIND_BC250 && kind <= UNIDEN_TT_KIND_BC296);
}

// A tone field at `from` into the current VFO's ID; answers the position after it.
std::size_t tone_field(device* dev, const reply& line, std::size_t from) {
    // The field holds an index into the tone table, not the tone itself. With three digits, 012
    // takes entry 12 with system 4, while an index from 39 up to the table end takes system 5. An
    // index past the range leaves the ID as it was, but the position still moves on by the field
    // width so that the caller can go on reading.
    scan_id_record& id = dev->current_vfo.id;
    if (three_digit_tones(dev)) {
        const DWORD index = line.number(from, 3);
        if (index == 0) {
            id.value = 0;
            id.system = 0;
        } else if (index <= 38) {
            id.value = uniden_tt_tone_table[index];
            id.system = 4;
        } else if (index < UNIDEN_TT_TONE_COUNT) {
            // The high bit marks entries of the upper part of the table, which keeps them apart
            // from the values of entries 1 to 38.
            id.value = DWORD(uniden_tt_tone_table[index]) | 0x8000u;
            id.system = 5;
        }
        return from + 3;
    }
    const DWORD index = line.number(from, 2);
    // The two-digit form knows entries 0 to 38 alone; entry 0 goes with system 0, meaning no tone
    // system is set.
    if (index < 39) {
        id.value = uniden_tt_tone_table[index];
        id.system = index == 0 ? 0 : 4;
    }
    return from + 2;
}

// Compares each of `count` characters with the stored channel digits (a change marks the bank
// or channel as changed) and stores it; `as_zero` characters count spaces as '0'.
void store_channel_digits(device* dev, const char* digits, std::size_t count, std::size_t as_zero) {
    // The stored digits are bare characters in the driver area, without a terminator, so readers
    // must pass the count along.
    char* stored = reinterpret_cast<char*>(&driver_area_byte(dev, UNIDEN_TT_AREA_CHANNEL_DIGITS));
    for (std::size_t i = 0; i < count; ++i) {
        char c = digits[i];
        if (i < as_zero && c == ' ') c = '0';
        // The comparison comes after the blank was turned into '0'. Otherwise a leading blank
        // would differ from the stored '0' on each refresh and report a change that did not
        // happen.
        if (stored[i] != c) set_bits(dev, UNIDEN_TT_REPLY_BANK_CHANGED);
        stored[i] = c;
    }
}

bool all_digits(const char* text, std::size_t count) {
    // Guards uniden_tt_replies_digits_value, which does no check of its own. A display that shows
    // words instead of a channel number fails here and leaves the current channel alone.
    for (std::size_t i = 0; i < count; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

DWORD uniden_tt_replies_digits_value(const char* text, std::size_t count) {
    DWORD value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value = value * 10 + DWORD(text[i] - '0');
    return value;
}

// Letters A.. from `from` on set bits of a list; answers the list.
DWORD letter_list(const reply& line, std::size_t from, int letters) {
    // "ACD" gives bits 0, 2 and 3, that is 0xD. Characters outside the range, such as blanks, are
    // skipped and a repeated letter changes nothing. The result stays below 1 << letters, so lists
    // of 10 letters fit a WORD.
    DWORD list = 0;
    for (std::size_t i = from; i < line.length; ++i) {
        const int bit = line.at(i) - 'A';
        if (bit >= 0 && bit < letters) list |= DWORD(1) << bit;
    }
    return list;
}

// ---- Squelch and talk-group status -----------------------------------------------------------

ack squelch(device* dev, bool open) {
    // Handles a '+' or '-' line. With a pass-through engine the event goes to the engine as a note
    // plus an armed step timer and does not end the wait for a reply; without one the line counts
    // as the answer to a command.
    scan_engine* engine = uniden_tt_passthrough_engine(dev);
    BYTE& note = driver_area_byte(dev, UNIDEN_TT_AREA_NOTIFICATION);
    // During a voice hit or hang, or while an ID start is still noted, the engine already knows of
    // the transmission. Returning here keeps the note as it is; falling through would replace the
    // ID start with a plain squelch opening and arm the timer again.
    if (open && engine != nullptr &&
        (engine->mode == SCAN_MODE_VOICE_HIT || engine->mode == SCAN_MODE_VOICE_HANG ||
         note == UNIDEN_TT_NOTE_ID_STARTED)) {
        dev->squelch_open = 255;
        set_bits(dev, UNIDEN_TT_REPLY_SQUELCH | UNIDEN_TT_REPLY_ANY);
        return ack::no;
    }
    const bool id_active = (uniden_tt_options(dev) & UNIDEN_TT_OPTION_ID_ACTIVE) != 0;
    // Detects the edge: a repeated '+' or '-' must not wipe the ID or the reply bits of the
    // transmission in progress.
    const bool changed = open ? dev->squelch_open == 0 : dev->squelch_open != 0;
    if (changed) {
        driver_area_byte(dev, UNIDEN_TT_AREA_POLL_STEP) = 0;
        if (open) {
            driver_area_byte(dev, UNIDEN_TT_AREA_AR) = 0;
            // While an ID is active, its data came with the "ID S" line and belongs to this same
            // transmission, so it is kept. Without one, whatever current_id holds is from an
            // earlier transmission.
            if (!id_active) {
                std::memset(&dev->current_id, 0, sizeof dev->current_id);
                // A plain assignment, so that all bits of the previous transmission are dropped
                // and just the new-transmission mark remains.
                dev->link_control_1 = UNIDEN_TT_REPLY_NEW_TRANSMISSION;
            }
        } else if (!id_active) {
            dev->link_control_1 = 0;
        }
    }
    dev->squelch_open = open ? 255 : 0;
    // Must come after the edge handling above, which overwrites link_control_1 and would lose
    // these bits.
    set_bits(dev, UNIDEN_TT_REPLY_SQUELCH | UNIDEN_TT_REPLY_ANY);
    if (engine == nullptr) return ack::yes;
    // The note is written before the timer is armed, so that it is in place when the step runs.
    note = open ? UNIDEN_TT_NOTE_SQUELCH_OPENED : UNIDEN_TT_NOTE_SQUELCH_CLOSED;
    engine_arm_step_timer(engine);
    return ack::no;
}

// Reads an "ID S" line: a six-character ID, then an optional 8-digit frequency, then an optional
// flag letter. In "ID S 1023-4 08510125 E" the ID stands at 5 to 10, the frequency at 12 to 19 and
// the flag at 21. The caller has cleared the ID beforehand and copies it to current_id afterwards.
void id_started(device* dev, const reply& line) {
    scan_vfo_record& vfo = dev->current_vfo;
    scan_id_record& id = vfo.id;
    std::size_t at = line.skip_blanks(4);
    // All six ID characters must be there, since p[0] to p[5] are read below without a check. A
    // shorter line leaves the cleared ID and does not mark an ID as active.
    if (!line.reaches(at + 5)) return;
    const char* p = line.text + at;
    // The place of the dash tells the ID forms apart. A leading 'i' or '7' is tested first, so
    // such an ID is read as a plain number whatever follows.
    if (p[0] == 'i') {
        id.value = line.decimal(at + 1);
        id.id_flags = UNIDEN_TT_ID_INDIVIDUAL | UNIDEN_TT_ID_PLAIN_NUMBER;
    } else if (p[0] == '7') {
        id.value = line.decimal(at);
        id.id_flags = UNIDEN_TT_ID_INDIVIDUAL;
        id.system = 2;
    } else if (p[4] == '-') {
        // Form with one, three and one digits: 1023-4 gives the parts 1, 23 and 4, packed as 1 <<
        // 16 | 23 << 8 | 4 = 71428.
        id.part1 = BYTE(p[0] - '0');
        id.part2 = BYTE(line.number(at + 1, 3));
        id.part3 = BYTE(p[5] - '0');
        id.value = DWORD(id.part1) << 16 | DWORD(id.part2) << 8 | id.part3;
        id.system = 1;
    } else if (p[3] == '-') {
        // Form with one, two and two digits: 112-05 gives the parts 1, 12 and 5, packed in the
        // same layout as 68613.
        id.part1 = BYTE(p[0] - '0');
        id.part2 = BYTE(line.number(at + 1, 2));
        id.part3 = BYTE(line.number(at + 4, 2));
        id.value = DWORD(id.part1) << 16 | DWORD(id.part2) << 8 | id.part3;
        id.system = 1;
    } else if (p[2] == '-') {
        // Form with two, two and one digits: 05-123 gives 5, 12 and 3, packed as 5 << 7 | 12 << 3
        // | 3 = 739. The remainders hold each part to 4, 4 and 3 bits, so that no part spills into
        // the next.
        id.part1 = BYTE(line.number(at, 2));
        id.part2 = BYTE(line.number(at + 3, 2));
        id.part3 = BYTE(p[5] - '0');
        id.value = DWORD(id.part1 % 16) << 7 | DWORD(id.part2 % 16) << 3 | DWORD(id.part3 % 8);
        id.system = 6;
    } else {
        id.value = line.decimal(at);
        id.id_flags = UNIDEN_TT_ID_PLAIN_NUMBER;
    }
    at += 6;
    if (line.at(at) == ' ') {
        const std::size_t frequency = line.skip_blanks(at);
        // The digit test separates a frequency from a flag letter that follows the ID directly.
        // Without a frequency, `at` stays on the blank behind the ID and the flag is looked for
        // there.
        if (line.reaches(frequency + 7) && line.digit(frequency)) {
            vfo.frequency = frequency_at(line, frequency);
            set_bits(dev, UNIDEN_TT_REPLY_FREQUENCY);
            at = frequency + 8;
        }
        // The flag letter must follow exactly one blank; other letters are ignored.
        if (line.at(at) == ' ') {
            switch (line.at(at + 1)) {
            case 'E':
                id.id_flags |= UNIDEN_TT_ID_E;
                break;
            case 'I':
                id.id_flags |= UNIDEN_TT_ID_INDIVIDUAL;
                break;
            case 'P':
                id.id_flags |= UNIDEN_TT_ID_P;
                break;
            default:
                break;
            }
        }
    }
    // An ID can only start on an open squelch, so the squelch counts as open even if no '+' line
    // came.
    dev->squelch_open = 255;
    set_bits(dev, UNIDEN_TT_REPLY_SQUELCH | UNIDEN_TT_REPLY_NEW_TRANSMISSION);
    // From here until "ID E", squelch() keeps the ID when the squelch opens or closes.
    uniden_tt_replies_set_option(dev, UNIDEN_TT_OPTION_ID_ACTIVE, true);
    if (scan_engine* engine = uniden_tt_passthrough_engine(dev)) {
        // squelch() looks for this note and leaves it alone when a '+' follows before the engine
        // has dealt with it.
        driver_area_byte(dev, UNIDEN_TT_AREA_NOTIFICATION) = UNIDEN_TT_NOTE_ID_STARTED;
        engine_arm_step_timer(engine);
    }
    dev->status_word |= 0x2;
}

ack talkgroup_status(device* dev, const reply& line) {
    scan_vfo_record& vfo = dev->current_vfo;
    // Clears the VFO record from the ID to its end and leaves the members before it. It must run
    // before the parse: "ID E", a cut "ID S" or an unknown status then ends with an empty ID
    // instead of the last one.
    std::memset(&vfo.id, 0, sizeof vfo - offsetof(scan_vfo_record, id));
    if (line.starts("ID S")) {
        id_started(dev, line);
    } else if (line.starts("ID E")) {
        uniden_tt_replies_set_option(dev, UNIDEN_TT_OPTION_ID_ACTIVE, false);
        if (scan_engine* engine = uniden_tt_passthrough_engine(dev)) {
            driver_area_byte(dev, UNIDEN_TT_AREA_NOTIFICATION) = UNIDEN_TT_NOTE_ID_ENDED;
            engine_arm_step_timer(engine);
        }
    }
    // Copied after the parse, so current_id takes the new ID on a start and becomes empty on an
    // end.
    std::memcpy(&dev->current_id, &vfo.id, sizeof dev->current_id);
    driver_area_byte(dev, UNIDEN_TT_AREA_POLL_STEP) = 0;
    set_bits(dev, UNIDEN_TT_REPLY_ANY | UNIDEN_TT_REPLY_TALKGROUP);
    // The status line does not answer a command, so the wait for the awaited reply goes on.
    return ack::no;
}

// Takes the bank letter from 3, the place in the list from 5 and 6, and the ID from 8 on. Returns
// false before it stores anything when the line is cut.
bool talkgroup(device* dev, const reply& line) {
    if (!line.reaches(13)) return false;
    scan_id_record& id = dev->current_vfo.id;
    store_bank(dev, line.at(3) - 'A');
    // The digits run 1 to 9 and then 0, so '1' is column 0 and '0' is column 9. The place "B3"
    // becomes 1 * 10 + 2 = 12.
    const int column = line.at(6) == '0' ? 9 : line.at(6) - '1';
    driver_area_byte(dev, UNIDEN_TT_AREA_ID_SUB_INDEX) = BYTE((line.at(5) - 'A') * 10 + column);
    id.part1 = BYTE(line.at(8) - '0');
    // The dash position separates the same two forms as in id_started: 112-05 has it at 11, 1023-4
    // at 12.
    if (line.at(11) == '-') {
        id.part2 = BYTE(line.number(9, 2));
        id.part3 = BYTE(line.number(12, 2));
        id.value = id.part3;
        id.system = 1;
    } else {
        id.part2 = BYTE(line.number(9, 3));
        if (line.at(12) == '-') {
            id.part3 = BYTE(line.at(13) - '0');
            id.value = id.part3;
            id.system = 1;
        } else {
            id.value = line.number(9, 5) + DWORD(id.part1) * 10000;
            id.system = 2;
        }
    }
    set_bits(dev, UNIDEN_TT_REPLY_ANY | UNIDEN_TT_REPLY_TALKGROUP);
    return true;
}

// ---- Model, trunk system, mode -------------------------------------------------------------

struct model_name {
    // One known model: the start of its name and what is stored for it. The bank size goes into
    // the driver area next to the kind.
    const char* name;
    BYTE kind;
    BYTE bank_size;
    bool u_model;
};

// No name here is the start of another, so the order is free and the search in model() needs no
// early exit. A name is matched by its start, which lets "BC780XLT" find "BC780".
constexpr model_name model_names[] = {
    {"BCT8", UNIDEN_TT_KIND_BCT8, 50, false},        {"UBCT8", UNIDEN_TT_KIND_BCT8, 50, false},
    {"BC245", UNIDEN_TT_KIND_BC245, 30, false},      {"BC780", UNIDEN_TT_KIND_BC780, 50, false},
    {"BC785", UNIDEN_TT_KIND_BC785, 100, false},     {"BC250", UNIDEN_TT_KIND_BC250, 100, false},
    {"BC796", UNIDEN_TT_KIND_BC796, 100, false},     {"BC296", UNIDEN_TT_KIND_BC296, 100, false},
    {"PRO-2052", UNIDEN_TT_KIND_PRO2052, 50, false}, {"UBC780", UNIDEN_TT_KIND_BC780, 50, true},
    {"UBC785", UNIDEN_TT_KIND_BC785, 100, true},     {"UBC250", UNIDEN_TT_KIND_BC250, 100, true},
    {"UBC796", UNIDEN_TT_KIND_BC796, 100, true},     {"UBC296", UNIDEN_TT_KIND_BC296, 100, true},
};

void model(device* dev, const reply& line) {
    const std::size_t at = line.skip_blanks(2);
    const reply name{line.text + at, line.length - at};
    // Defaults go in first, so a name that is not in the table ends as the unknown kind with banks
    // of 30, not with the data of a model seen before.
    driver_area_byte(dev, UNIDEN_TT_AREA_MODEL_KIND) = UNIDEN_TT_KIND_UNKNOWN;
    driver_area_byte(dev, UNIDEN_TT_AREA_BANK_SIZE) = 30;
    for (const model_name& known : model_names)
        if (name.starts(known.name)) {
            driver_area_byte(dev, UNIDEN_TT_AREA_MODEL_KIND) = known.kind;
            driver_area_byte(dev, UNIDEN_TT_AREA_BANK_SIZE) = known.bank_size;
            if (known.u_model) driver_area_byte(dev, UNIDEN_TT_AREA_U_MODEL) = 1;
        }
}

// One trunk system: the start of its name in the reply, and the two codes stored for it.
struct trunk_system {
    const char* text;
    BYTE sub_kind;
    BYTE system;
};

// Some names contain a blank, so each is compared as a whole and not word by word. "LT" is just
// the start of a word, whose rest the parser skips.
constexpr trunk_system trunk_systems[] = {
    {"E2-800", 1, 2},      {"E2-900", 3, 2},   {"E2-UHF", 4, 2}, {"E2-VHF", 5, 2}, {"EDCS WIDE", 6, 6},
    {"EDCS NARROW", 7, 8}, {"EDCS SCT", 8, 8}, {"TYPE1", 2, 1},  {"LT", 8, 3},
};

void uniden_tt_replies_bank_letter(device* dev, char letter) {
    const BYTE bank = BYTE(letter - 'A');
    // The comparison has to come before the store, which overwrites the previous bank.
    if (bank != uniden_tt_current_bank(dev)) set_bits(dev, UNIDEN_TT_REPLY_BANK_CHANGED);
    store_bank(dev, bank);
}

void trunk_system_reply(device* dev, const reply& line) {
    // The line holds a bank letter, the system name and a state letter. "TB A LTR N" stores bank
    // 0, finds "LT", skips the 'R' and turns trunking on at the 'N'. The first capital letter
    // after "TB" is taken as the bank, so the system name must not come first.
    std::size_t at = line.skip_blanks(2);
    if (line.at(at) >= 'A' && line.at(at) <= 'Z') uniden_tt_replies_bank_letter(dev, line.at(at++));
    at = line.skip_blanks(at);
    const reply rest{line.text + at, line.length - at};
    for (const trunk_system& known : trunk_systems) {
        if (!rest.starts(known.text)) continue;
        BYTE sub_kind = known.sub_kind;
        const BYTE kind = uniden_tt_kind(dev);
        // The BC250 to BC296 kinds take a sub-kind of their own for system 3: 9 instead of the 8
        // in the table.
        if (known.system == 3 && kind >= UNIDEN_TT_KIND_BC250 && kind <= UNIDEN_TT_KIND_BC296) sub_kind = 9;
        std::size_t after = std::strlen(known.text);
        while (rest.at(after) != 0 && rest.at(after) != ' ')
            ++after; // the rest of the word ("LTR")
        const char state = rest.at(rest.skip_blanks(after));
        driver_area_byte(dev, UNIDEN_TT_AREA_TRUNK_SUB_KIND) = sub_kind;
        dev->current_vfo.id.system = known.system;
        // 'N' switches trunking on. 'F' switches it off and takes back the sub-kind and system
        // stored just above. With any other state the option stays, but the new system is kept.
        if (state == 'N') {
            uniden_tt_replies_set_option(dev, UNIDEN_TT_OPTION_TRUNK_ON, true);
        } else if (state == 'F') {
            uniden_tt_replies_set_option(dev, UNIDEN_TT_OPTION_TRUNK_ON, false);
            driver_area_byte(dev, UNIDEN_TT_AREA_TRUNK_SUB_KIND) = 0;
            dev->current_vfo.id.system = 0;
        }
        break;
    }
    set_bits(dev, UNIDEN_TT_REPLY_ANY | UNIDEN_TT_REPLY_TRUNK_SYSTEM | UNIDEN_TT_REPLY_BANK);
}

void mode_reply(device* dev, const reply& line) {
    // Read before live_byte_6 is overwritten: the translation of the mode number needs the old
    // code, and so does the test for a change.
    const BYTE previous = uniden_tt_mode_code(dev);
    const BYTE code = uniden_tt_mode_code_of(uniden_tt_kind(dev), line.number(2, 2), previous);
    // The engine is stirred just by a real change, so repeated reports of the same mode do not arm
    // its timer.
    if (code != previous) arm_engine(dev);
    dev->live_byte_6 = code;
    // The three mode flags are cleared and built anew from the code, so nothing of the previous
    // mode lingers.
    DWORD status = dev->status_flags &
                   ~(UNIDEN_TT_STATUS_TRUNK_ID_MODE | UNIDEN_TT_STATUS_ID_SCAN | UNIDEN_TT_STATUS_HOLD);
    if (code == 11) {
        status |= UNIDEN_TT_STATUS_TRUNK_ID_MODE;
    } else if (code == 12) {
        status |= UNIDEN_TT_STATUS_TRUNK_ID_MODE | UNIDEN_TT_STATUS_HOLD;
    } else if (code >= 15) {
        status |= UNIDEN_TT_STATUS_TRUNK_ID_MODE;
        // Codes from 15 on come in groups of four with two independent flags: 15 has neither, 16
        // hold, 17 ID scan, 18 both, and 19 starts over like 15.
        if ((code - 15) % 4 >= 2) status |= UNIDEN_TT_STATUS_ID_SCAN;
        if ((code - 15) % 2 == 1) status |= UNIDEN_TT_STATUS_HOLD;
    }
    dev->status_flags = status;
    // Codes 9 to 12 do not take the bank from the line; they select bank 6, the seventh.
    if (code >= 9 && code <= 12) store_bank(dev, 6);
    set_bits(dev, UNIDEN_TT_REPLY_ANY | UNIDEN_TT_REPLY_MODE);
}

// ---- Other replies ---------------------------------------------------------------------------

struct step_text {
    const char* text;
    DWORD hz;
};

// The step in Hz for each word of the reply; AUTO is stored as step 0.
constexpr step_text step_texts[] = {
    {"5K", 5000},   {"6.25K", 6250}, {"7.5K", 7500},   {"10K", 10000}, {"12.5K", 12500},
    {"25K", 25000}, {"50K", 50000},  {"100K", 100000}, {"AUTO", 0},
};

void step_reply(device* dev, const reply& line) {
    // The line starts with "ST ", so it has at least three characters and the subtraction cannot
    // wrap.
    const reply rest{line.text + 3, line.length - 3};
    bool known = false;
    // A word must end at a blank or at the line end, so "25KX" does not pass for "25K".
    for (const step_text& step : step_texts)
        if (rest.starts(step.text) &&
            (rest.at(std::strlen(step.text)) == 0 || rest.at(std::strlen(step.text)) == ' ')) {
            dev->current_vfo.step = step.hz;
            known = true;
            break;
        }
    // Otherwise seven digits give the step as it stands, without a factor: "ST 0012500" stores
    // 12500. A shorter unknown word leaves the old step.
    if (!known && line.reaches(9)) dev->current_vfo.step = line.number(3, 7);
    set_bits(dev, UNIDEN_TT_REPLY_ANY | UNIDEN_TT_REPLY_STEP);
}

// Reads a line such as "C123 F08510125 TN DF LF AN RF N012": the channel at 1 to 3, the frequency
// at 6 to 13, then lettered settings from the blank at 14. Settings that are missing leave their
// fields unchanged.
bool channel_reply(device* dev, const reply& line) {
    if (!line.reaches(13)) return false;
    scan_vfo_record& vfo = dev->current_vfo;
    store_memory(dev, line.number(1, 3));
    vfo.frequency = frequency_at(line, 6);
    std::size_t at = 14;
    // The settings come in this order. One may be left out, but none may repeat or go back,
    // because the search starts behind the last letter found. That also limits the loop to six
    // rounds.
    static const char order[] = {'T', 'D', 'L', 'A', 'R', 'N'};
    std::size_t next = 0;
    while (line.at(at) == ' ' && next < sizeof order) {
        const char letter = line.at(at + 1);
        std::size_t field = next;
        while (field < sizeof order && order[field] != letter)
            ++field;
        // An unknown or out-of-order letter ends the settings; what was read up to there stays
        // stored.
        if (field == sizeof order) break;
        next = field + 1;
        const bool on = line.at(at + 2) == 'N';
        switch (letter) {
        case 'T':
            vfo.flags = on ? WORD(vfo.flags | 0x80) : WORD(vfo.flags & ~0x80u);
            // Switching on also selects system 2; switching off clears the flag bit and leaves the
            // system to other fields.
            if (on) vfo.id.system = 2;
            break;
        case 'D':
            vfo.hang = on ? 2000 : 0;
            break;
        case 'L':
            vfo.lockout_counter = on ? 255 : 0;
            break;
        case 'A':
            vfo.attenuation = on ? 1 : 0;
            break;
        case 'R':
            vfo.output2_on = on ? 255 : 0;
            break;
        default: // 'N' and the tone field
            // The tone starts at at + 2, so its last digit is at at + 4 with three digits and at
            // at + 3 with two.
            if (!line.reaches(at + (three_digit_tones(dev) ? 4 : 3))) {
                // The break below leaves the switch and not the loop; moving `next` to the end is
                // what stops the loop.
                next = sizeof order; // a cut tone field ends the reply
                break;
            }
            at = tone_field(dev, line, at + 2);
            // tone_field has already answered the position behind the tone, so the step of 3 for
            // an ordinary setting must be skipped.
            continue;
        }
        at += 3;
    }
    set_bits(dev, UNIDEN_TT_REPLY_FREQUENCY | UNIDEN_TT_REPLY_ANY | UNIDEN_TT_REPLY_CHANNEL_TONE);
    return true;
}

// Reads a line such as "S140 F08510125": the level at 1 to 3 and the frequency at 6 to 13.
bool signal_reply(device* dev, const reply& line) {
    if (!line.reaches(13)) return false;
    int value = int(line.number(1, 3));
    if (uniden_tt_kind(dev) == UNIDEN_TT_KIND_BC895) {
        // This model uses a narrower scale with its base at 14: a reading of 24 gives 10 * 256 /
        // 20 = 128.
        dev->signal = BYTE(((value - 14) * 256 / 20) & 0xFF);
    } else {
        // Readings below 40 are raised to 40, the zero point, so that the difference cannot turn
        // negative. 40 gives 0 and 140 gives 100 * 296 / 256 = 115.
        if (value < 40) value = 40;
        dev->signal = BYTE(((value - 40) * 296 / 256) & 0xFF);
    }
    dev->current_vfo.frequency = frequency_at(line, 6);
    set_bits(dev, UNIDEN_TT_REPLY_FREQUENCY | UNIDEN_TT_REPLY_SIGNAL | UNIDEN_TT_REPLY_ANY);
    return true;
}

// Reads a line such as "WA050 F08510125": the level 50 at 2 to 4 and the frequency at 7 to 14.
bool window_reply(device* dev, const reply& line) {
    if (!line.reaches(14)) return false;
    driver_area_byte(dev, UNIDEN_TT_AREA_W_LEVEL) = BYTE(line.number(2, 3));
    dev->current_vfo.frequency = frequency_at(line, 7);
    set_bits(dev, UNIDEN_TT_REPLY_FREQUENCY | UNIDEN_TT_REPLY_ANY | UNIDEN_TT_REPLY_WINDOW);
    return true;
}

bool display_frequency(device* dev, const reply& line) {
    // The display may show something other than a frequency. Such a line is still a valid reply:
    // it returns true and keeps the old frequency.
    if (line.at(8) != '.' || !line.reaches(12)) {
        set_bits(dev, UNIDEN_TT_REPLY_ANY);
        return true;
    }
    DWORD value = 0;
    for (std::size_t i = 5; i <= 12; ++i) {
        if (i == 8) continue;
        // Blanks count as zeros, so " 46.6100" reads as 0466100 and gives 46610000 Hz.
        const char c = line.at(i) == ' ' ? '0' : line.at(i);
        if (c < '0' || c > '9') {
            set_bits(dev, UNIDEN_TT_REPLY_ANY);
            return true;
        }
        value = value * 10 + DWORD(c - '0');
    }
    // Stored after the last character has passed, so a bad character midway cannot leave half a
    // frequency behind.
    dev->current_vfo.frequency = value * 100;
    set_bits(dev, UNIDEN_TT_REPLY_FREQUENCY | UNIDEN_TT_REPLY_ANY);
    return true;
}

// A row is 32 characters, taken as two halves of 16 from positions 6 and 24. The row number at
// position 3 counts from 1, and a number outside the rows makes the line an unknown reply before
// anything is written.
bool lcd_row(device* dev, const reply& line) {
    const int n = line.at(3) - '0';
    if (n < 1 || n > int(UNIDEN_TT_LCD_ROWS)) return false;
    char* row = uniden_tt_lcd_row(dev, std::size_t(n - 1));
    uniden_tt_replies_copy_text(line, 6, row, 16);
    uniden_tt_replies_copy_text(line, 24, row + 16, 16);
    // The row bits are consecutive, so row n has the bit n - 1 places above that of row 0.
    set_bits(dev, UNIDEN_TT_REPLY_LCD_ROW0 << (n - 1));
    set_bits(dev, UNIDEN_TT_REPLY_ANY);
    // The channel is read off the first row alone, and just when no engine is attached and the
    // mode code is below 3.
    if (n == 1 && uniden_tt_passthrough_engine(dev) == nullptr && uniden_tt_mode_code(dev) < 3) {
        // The channel stands at 10 to 13 of the row. The first three characters may be blank, the
        // fourth must be a digit: "  12" becomes "0012" and gives channel 12, while a blank in the
        // last place fails the check below.
        store_channel_digits(dev, row + 10, 4, 3);
        const char* stored =
            reinterpret_cast<const char*>(&driver_area_byte(dev, UNIDEN_TT_AREA_CHANNEL_DIGITS));
        if (all_digits(stored, 4)) store_memory(dev, uniden_tt_replies_digits_value(stored, 4));
    }
    return true;
}

// The letter at 3 says what the tag names, and with it where the text begins: 'C' a channel with
// text from 9, 'B' and 'S' a bank with text from 7, 'I' a list place with text from 10, 'L' a list
// group with text from 9.
void tag_reply(device* dev, const reply& line) {
    char* field = nullptr;
    std::size_t from = 7;
    const char which = line.at(3);
    // A 'C' line too short for its channel number ends in the last branch, where no text is
    // touched.
    if (which == 'C' && line.reaches(7)) {
        dev->current_vfo.channel_number = WORD(line.number(5, 3));
        set_bits(dev, UNIDEN_TT_REPLY_CHANNEL);
        field = dev->text_1;
        from = 9;
    } else if (which == 'B' || which == 'I' || which == 'L' || which == 'S') {
        if (line.at(5) >= 'A' && line.at(5) <= 'Z') {
            store_bank(dev, line.at(5) - 'A');
            if (which == 'B') set_bits(dev, UNIDEN_TT_REPLY_BANK);
        }
        if (which == 'B') field = dev->text_3;
        if (which == 'I') {
            // The same counting as in talkgroup(): '1' is column 0 and '0' is column 9.
            const int column = line.at(8) == '0' ? 9 : line.at(8) - '1';
            driver_area_byte(dev, UNIDEN_TT_AREA_ID_SUB_INDEX) = BYTE((line.at(7) - 'A') * 10 + column);
            field = dev->text_1;
            from = 10;
        } else if (which == 'L') {
            // A group tag has no digit, so it gives the first index of its group: 'B' stores 10.
            driver_area_byte(dev, UNIDEN_TT_AREA_ID_SUB_INDEX) = BYTE((line.at(7) - 'A') * 10);
            field = dev->text_2;
            from = 9;
        }
    } else {
        set_bits(dev, UNIDEN_TT_REPLY_ANY);
        return;
    }
    // The text goes to the current VFO for each tag kind and also to the field of its own kind. An
    // 'S' tag has no such field.
    uniden_tt_replies_copy_text(line, from, dev->current_vfo.info_text, UNIDEN_TT_TAG_SIZE);
    if (field != nullptr) uniden_tt_replies_copy_text(line, from, field, UNIDEN_TT_TAG_SIZE);
    set_bits(dev, UNIDEN_TT_REPLY_ANY | UNIDEN_TT_REPLY_TAG);
}

void trunk_p_reply(device* dev, const reply& line) {
    // An 'F' resets the number first; a 'P' with a digit later in the same line still sets it.
    if (line.at(2) == 'F') driver_area_byte(dev, UNIDEN_TT_AREA_TRUNK_P) = 0;
    // A state letter may stand right after "TC"; the bank letter comes after a blank.
    std::size_t at = line.skip_blanks(line.at(2) == ' ' ? 2 : 3);
    const char bank = line.at(at);
    // A bank letter must stand alone, and 'P' is left out because it introduces the number. In
    // "TCN A P2" the 'A' gives bank 0 and "P2" stores 2.
    if (bank >= 'A' && bank <= 'Z' && bank != 'P' && (line.at(at + 1) == ' ' || line.at(at + 1) == 0))
        uniden_tt_replies_bank_letter(dev, line.at(at++));
    at = line.skip_blanks(at);
    if (line.at(at) == 'P' && line.digit(at + 1))
        driver_area_byte(dev, UNIDEN_TT_AREA_TRUNK_P) = BYTE(line.at(at + 1) - '0');
    set_bits(dev, UNIDEN_TT_REPLY_ANY | UNIDEN_TT_REPLY_BANK | UNIDEN_TT_REPLY_TC);
}

short delay_of(const reply& line) {
    struct code {
        const char* text;
        short delay;
    };
    // Compared by their start, so "-1" also matches "-10". The negative codes are stored in a WORD
    // by the caller, where -10 appears as 65526; readers must turn it back into a signed value.
    static const code codes[] = {{"-1", -10},  {"-2", -2},   {"-5", -5}, {"+1", 1000},
                                 {"+2", 2000}, {"+4", 4000}, {"+-", -1}};
    const reply rest{line.text + 3, line.length - 3};
    for (const code& known : codes)
        if (rest.starts(known.text)) return known.delay;
    // With none of these texts the letter after "DL" decides: 'N' gives 2000, anything else 0.
    return short(line.at(2) == 'N' ? 2000 : 0);
}

// The replies that set a flag from an 'N' (or the given character) at a position.
struct option_reply {
    // The option is switched on if the character at `position` equals `on`, and off for any other
    // character, including a missing one. `bits` are the reply bits reported.
    const char* name;
    std::size_t position;
    char on;
    DWORD option;
    DWORD bits;
};

// "WA" and "ALT " drive the same option from different line forms. "AP" reports its own bit in
// place of the general one.
constexpr option_reply option_replies[] = {
    {"AF", 2, 'N', UNIDEN_TT_OPTION_AF, UNIDEN_TT_REPLY_ANY},
    {"AP", 2, 'N', UNIDEN_TT_OPTION_AP, UNIDEN_TT_REPLY_AP},
    {"BP", 2, 'N', UNIDEN_TT_OPTION_BP, UNIDEN_TT_REPLY_ANY},
    {"BT", 2, 'N', UNIDEN_TT_OPTION_BT, UNIDEN_TT_REPLY_ANY},
    {"EL", 2, 'N', UNIDEN_TT_OPTION_EL, UNIDEN_TT_REPLY_ANY},
    {"LM", 2, 'N', UNIDEN_TT_OPTION_LM, UNIDEN_TT_REPLY_ANY},
    {"RG", 2, 'N', UNIDEN_TT_OPTION_RG, UNIDEN_TT_REPLY_ANY},
    {"TD", 2, 'N', UNIDEN_TT_OPTION_TD, UNIDEN_TT_REPLY_ANY},
    {"WA", 3, 'N', UNIDEN_TT_OPTION_ALT, UNIDEN_TT_REPLY_ANY},
    {"ALT ", 4, '+', UNIDEN_TT_OPTION_ALT, UNIDEN_TT_REPLY_ANY},
};

// Replies that only acknowledge.
constexpr const char* plain_replies[] = {"CC", "FB", "FI", "FR", "IDF", "IDN", "WL"};

// A value from a character at position 2.
struct coded_value {
    // The place of the character in `letters` selects the entry in `values`, so both must have the
    // same length and order.
    const char* name;
    std::size_t field;
    const char* letters;
    const BYTE* values;
};

// The three value tables follow the letters of their rows below: for "WD" the letters "FHL" give
// 0, 2 and 1.
constexpr BYTE hw_values[] = {3, 2, 1};
constexpr BYTE wd_values[] = {0, 2, 1};
constexpr BYTE wm_values[] = {1, 0, 2};

constexpr coded_value coded_values[] = {
    {"HW", UNIDEN_TT_AREA_HW_VALUE, "+FN", hw_values},
    {"WD", UNIDEN_TT_AREA_WD, "FHL", wd_values},
    {"WM", UNIDEN_TT_AREA_WM_VALUE, "+FN", wm_values},
};

// Runs the handler of the line; false for an unknown line or one too short for its fields.
bool uniden_tt_replies_dispatch(device* dev, const reply& line, ack* answer) {
    // The first test that matches takes the line, so longer names must stand before shorter ones
    // with the same start: "BAR " and "BAT " before "BA". The answer is yes unless a handler sets
    // it to no.
    scan_vfo_record& vfo = dev->current_vfo;
    *answer = ack::yes;
    const char c0 = line.at(0);
    if (c0 == '+' || c0 == '-') {
        *answer = squelch(dev, c0 == '+');
        return true;
    }
    // Before the two-letter replies: "WA050 F..." is a window reply, not "WA".
    if (c0 == 'W' && line.digit(2) && line.digit(3) && line.digit(4) && line.at(5) == ' ' &&
        line.at(6) == 'F')
        return window_reply(dev, line);
    for (const option_reply& known : option_replies)
        if (line.starts(known.name)) {
            uniden_tt_replies_set_option(dev, known.option, line.at(known.position) == known.on);
            set_bits(dev, known.bits);
            return true;
        }
    if (line.starts("FRQ [")) return display_frequency(dev, line); // before "FR"
    for (const char* known : plain_replies)
        if (line.starts(known)) {
            set_bits(dev, UNIDEN_TT_REPLY_ANY);
            return true;
        }
    for (const coded_value& known : coded_values)
        if (line.starts(known.name)) {
            const char* found = std::strchr(known.letters, line.at(2));
            // strchr also finds the terminator when asked for 0. Without the second test a line
            // that ends after its name would read one entry past the values.
            if (found != nullptr && line.at(2) != 0)
                driver_area_byte(dev, known.field) = known.values[found - known.letters];
            set_bits(dev, UNIDEN_TT_REPLY_ANY);
            return true;
        }
    if (line.starts("AR")) {
        if (line.at(2) == 'F' || line.at(2) == 'N')
            driver_area_byte(dev, UNIDEN_TT_AREA_AR) = line.at(2) == 'N' ? 255 : 0;
        set_bits(dev, UNIDEN_TT_REPLY_ANY | UNIDEN_TT_REPLY_AR);
        return true;
    }
    if (line.starts("AT")) {
        vfo.attenuation = line.at(2) == 'N' ? 1 : 0;
        set_bits(dev, UNIDEN_TT_REPLY_ANY);
        return true;
    }
    if (line.starts("BAR ")) {
        DWORD flags = driver_area_dword(dev, UNIDEN_TT_AREA_BAR_FLAGS);
        // One character per flag from position 4, at most 29: '-' clears the bit and anything else
        // sets it, so "##-" sets bits 0 and 1 and clears bit 2. Flags past the end of the line
        // keep their value.
        for (std::size_t i = 0; i < 29 && line.reaches(4 + i); ++i)
            flags = line.at(4 + i) == '-' ? flags & ~(DWORD(1) << i) : flags | DWORD(1) << i;
        driver_area_set_dword(dev, UNIDEN_TT_AREA_BAR_FLAGS, flags);
        set_bits(dev, UNIDEN_TT_REPLY_ANY);
        return true;
    }
    if (line.starts("BAT ")) {
        if (!line.reaches(6)) return false;
        driver_area_byte(dev, UNIDEN_TT_AREA_BAT_NUMBER) = BYTE(line.number(4, 3));
        set_bits(dev, UNIDEN_TT_REPLY_ANY | UNIDEN_TT_REPLY_BAT);
        return true;
    }
    if (line.starts("BA")) {
        vfo.squelch_kind = line.at(2) == 'N' ? WORD(vfo.squelch_kind | 0x4) : WORD(vfo.squelch_kind & ~0x4u);
        set_bits(dev, UNIDEN_TT_REPLY_ANY | UNIDEN_TT_REPLY_BANK_ATTRIBUTE);
        // An optional channel part, as in "BAN C 123", with the number at 6 to 8.
        if (line.at(3) == ' ' && line.at(4) == 'C' && line.reaches(8)) {
            vfo.channel_number = WORD(line.number(6, 3));
            set_bits(dev, UNIDEN_TT_REPLY_CHANNEL);
        }
        return true;
    }
    if (line.starts("CHN [")) {
        // For the BCT8 kind this line is acknowledged but not used for the channel.
        if (uniden_tt_kind(dev) != UNIDEN_TT_KIND_BCT8) {
            if (!line.reaches(7)) return false;
            // All three places may be blank here: "  7" becomes "007" and gives channel 7.
            store_channel_digits(dev, line.text + 5, 3, 3);
            const char* stored =
                reinterpret_cast<const char*>(&driver_area_byte(dev, UNIDEN_TT_AREA_CHANNEL_DIGITS));
            if (all_digits(stored, 3)) store_memory(dev, uniden_tt_replies_digits_value(stored, 3));
        }
        set_bits(dev, UNIDEN_TT_REPLY_ANY);
        return true;
    }
    if (c0 == 'C' && line.digit(1) && line.digit(2) && line.digit(3) && line.at(4) == ' ' &&
        line.at(5) == 'F')
        return channel_reply(dev, line);
    if (line.starts("CB")) {
        driver_area_set_word(dev, UNIDEN_TT_AREA_CB_LIST, WORD(letter_list(line, 2, 10)));
        set_bits(dev, UNIDEN_TT_REPLY_ANY);
        return true;
    }
    if (line.starts("CD")) {
        if (line.at(2) == 'F' || line.at(2) == 'N') {
            uniden_tt_replies_set_option(dev, UNIDEN_TT_OPTION_CD, line.at(2) == 'N');
        } else {
            if (!line.reaches(three_digit_tones(dev) ? 4 : 3)) return false;
            tone_field(dev, line, 2);
        }
        // Runs for the on and off forms too, so current_id then takes the ID the VFO already had.
        std::memcpy(&dev->current_id, &vfo.id, sizeof dev->current_id);
        set_bits(dev, UNIDEN_TT_REPLY_ANY | UNIDEN_TT_REPLY_TONE);
        return true;
    }
    if (line.starts("CS")) {
        const std::size_t after = 2 + (three_digit_tones(dev) ? 3 : 2);
        if (!line.reaches(after - 1)) return false;
        // Cleared after the length check, so a cut line changes nothing, and before the tone is
        // read, so an index outside the table leaves an empty ID and not the previous one.
        std::memset(&vfo.id, 0, sizeof vfo.id);
        tone_field(dev, line, 2);
        if (three_digit_tones(dev) && line.at(after) == 'L') vfo.id.id_flags |= UNIDEN_TT_ID_LOCKED_OUT;
        set_bits(dev, UNIDEN_TT_REPLY_ANY | UNIDEN_TT_REPLY_CHANNEL_TONE);
        return true;
    }
    if (line.starts("CT") || line.starts("LT") || line.starts("MU")) {
        const std::size_t field = c0 == 'C'   ? UNIDEN_TT_AREA_CT
                                  : c0 == 'L' ? UNIDEN_TT_AREA_LT
                                              : UNIDEN_TT_AREA_MU;
        // The character itself is stored, not a number. "MU" followed by a blank carries no value
        // and leaves the stored one.
        if (!(c0 == 'M' && line.at(2) == ' ')) driver_area_byte(dev, field) = BYTE(line.at(2));
        set_bits(dev, UNIDEN_TT_REPLY_ANY);
        return true;
    }
    if (line.starts("DL")) {
        vfo.hang = WORD(delay_of(line));
        set_bits(dev, UNIDEN_TT_REPLY_ANY);
        return true;
    }
    if (line.starts("DS")) {
        if (line.at(2) == 'F' || line.at(2) == 'N')
            driver_area_byte(dev, UNIDEN_TT_AREA_DS) = line.at(2) == 'N' ? 255 : 0;
        set_bits(dev, UNIDEN_TT_REPLY_ANY);
        return true;
    }
    if (line.starts("EA")) {
        set_status(dev, UNIDEN_TT_STATUS_EA, line.at(2) == 'N');
        set_bits(dev, UNIDEN_TT_REPLY_EA);
        return true;
    }
    if (line.starts("EN")) {
        *answer = ack::no;
        return true;
    }
    // A refusal. The error option lasts until the next line that is not blank, because the parser
    // clears it before each dispatch.
    if (line.starts("ER") || c0 == 'N') {
        uniden_tt_replies_set_option(dev, UNIDEN_TT_OPTION_ERROR, true);
        dev->reply_flag = 0;
        return true;
    }
    if (line.starts("HA+") || line.starts("HA-")) {
        driver_area_byte(dev, UNIDEN_TT_AREA_HA_FLAG) = line.at(2) == '+' ? 255 : 0;
        *answer = ack::no;
        return true;
    }
    if (line.starts("HP ALERT")) {
        driver_area_byte(dev, UNIDEN_TT_AREA_HP_ALERT) = 255;
        *answer = ack::no;
        return true;
    }
    if (line.starts("IC")) {
        const std::size_t at = line.skip_blanks(2);
        dev->live_byte_3 = BYTE(line.at(at));
        dev->live_byte_4 = BYTE(line.at(at) != 0 ? line.at(at + 1) : 0);
        set_bits(dev, UNIDEN_TT_REPLY_ANY);
        return true;
    }
    if (line.starts("ID ")) {
        *answer = talkgroup_status(dev, line);
        return true;
    }
    if (line.starts("IS")) {
        // Ten letters fit the WORD. The list is both kept in the driver area and handed on as the
        // ID list.
        const WORD list = WORD(letter_list(line, 2, 10));
        driver_area_set_word(dev, UNIDEN_TT_AREA_ID_SCAN_LIST, list);
        uniden_tt_take_id_list(dev, list);
        set_bits(dev, UNIDEN_TT_REPLY_ANY | UNIDEN_TT_REPLY_ID_LISTS);
        return true;
    }
    if (line.starts("LCD")) return lcd_row(dev, line);
    if (line.starts("LINE1") || line.starts("LINE2")) {
        const bool first = line.at(4) == '1';
        // LINE1 goes to row index 3 and LINE2 to row index 2, while the reply bits are those of
        // rows 0 and 1. The text starts one position later than in an LCD line.
        char* row = uniden_tt_lcd_row(dev, first ? 3 : 2);
        uniden_tt_replies_copy_text(line, 7, row, 16);
        uniden_tt_replies_copy_text(line, 25, row + 16, 16);
        set_bits(dev,
                 UNIDEN_TT_REPLY_ANY | (first ? UNIDEN_TT_REPLY_LCD_ROW0 : UNIDEN_TT_REPLY_LCD_ROW0 << 1));
        return true;
    }
    if (line.starts("LL") || line.starts("LU")) {
        if (!line.reaches(9)) return false;
        if (line.at(1) == 'L')
            vfo.low_limit = frequency_at(line, 2);
        else
            vfo.high_limit = frequency_at(line, 2);
        set_bits(dev, UNIDEN_TT_REPLY_ANY);
        // An optional band letter follows the limit: "LL08510125 C" stores band 2.
        if (line.at(10) == ' ' && line.at(11) >= 'A') {
            driver_area_byte(dev, UNIDEN_TT_AREA_LIMIT_BAND) = BYTE(line.at(11) - 'A');
            set_bits(dev, UNIDEN_TT_REPLY_LIMIT_BAND);
        }
        return true;
    }
    if (line.starts("LO")) {
        if (line.at(2) == 'F' || line.at(2) == 'N') vfo.lockout_counter = line.at(2) == 'N' ? 255 : 0;
        set_bits(dev, UNIDEN_TT_REPLY_ANY);
        return true;
    }
    if (line.starts("MD")) {
        if (!line.reaches(3)) return false;
        mode_reply(dev, line);
        return true;
    }
    if (line.starts("P25+") || line.starts("P25-")) {
        set_status(dev, UNIDEN_TT_STATUS_P25, line.at(3) == '+');
        arm_engine(dev);
        set_bits(dev, UNIDEN_TT_REPLY_P25);
        *answer = ack::no;
        return true;
    }
    if (line.starts("PC")) {
        if (!line.reaches(6)) return false;
        // The priority channel has its own word: the current channel stays the one shown.
        store_bank(dev, line.at(3) - 'A');
        driver_area_set_word(dev, UNIDEN_TT_AREA_PRIORITY_CHANNEL, WORD(line.number(4, 3)));
        set_bits(dev, UNIDEN_TT_REPLY_ANY | UNIDEN_TT_REPLY_PC | UNIDEN_TT_REPLY_BANK);
        return true;
    }
    if (line.starts("PR")) {
        DWORD status = dev->status_flags;
        // 'N' sets just one of the two priority flags, '+' sets both, and any other character but
        // 'T' clears both.
        switch (line.at(2)) {
        case '+':
            status |= UNIDEN_TT_STATUS_PRIORITY_26 | UNIDEN_TT_STATUS_PRIORITY_27;
            break;
        case 'N':
            status = (status | UNIDEN_TT_STATUS_PRIORITY_27) & ~UNIDEN_TT_STATUS_PRIORITY_26;
            break;
        case 'T':
            // "PRT" marks priority as active and "PST" ends it. It is written straight to the
            // device, because this path returns before the local copy is stored.
            dev->status_flags |= UNIDEN_TT_STATUS_PRIORITY_ACTIVE;
            *answer = ack::no;
            return true;
        default:
            status &= ~(UNIDEN_TT_STATUS_PRIORITY_26 | UNIDEN_TT_STATUS_PRIORITY_27);
            break;
        }
        dev->status_flags = status;
        set_bits(dev, UNIDEN_TT_REPLY_ANY);
        return true;
    }
    if (line.starts("PS")) {
        if (line.at(2) == 'T') {
            dev->status_flags &= ~UNIDEN_TT_STATUS_PRIORITY_ACTIVE;
            *answer = ack::no;
        } else {
            set_bits(dev, UNIDEN_TT_REPLY_ANY);
        }
        return true;
    }
    if (line.starts("RF")) {
        if (!line.reaches(9)) return false;
        vfo.frequency = frequency_at(line, 2);
        set_bits(dev, UNIDEN_TT_REPLY_FREQUENCY | UNIDEN_TT_REPLY_ANY);
        return true;
    }
    if (line.starts("RM")) {
        const std::size_t at = line.skip_blanks(2);
        // Any other mode ends the automatic choice. "AU" has to be tested before the single
        // letters, since 'A' alone means AM; the automatic form leaves the stored modulation as it
        // is.
        uniden_tt_replies_set_option(dev, UNIDEN_TT_OPTION_RM_AUTO, false);
        if (line.at(at) == 'A' && line.at(at + 1) == 'U')
            uniden_tt_replies_set_option(dev, UNIDEN_TT_OPTION_RM_AUTO, true);
        else
            vfo.modulation = BYTE(line.at(at) == 'A'   ? MOD_AM
                                  : line.at(at) == 'N' ? MOD_FM_N
                                  : line.at(at) == 'W' ? MOD_FM_W
                                                       : MOD_FM);
        set_bits(dev, UNIDEN_TT_REPLY_ANY | UNIDEN_TT_REPLY_MODULATION);
        return true;
    }
    if (c0 == 'S' && line.digit(1) && line.digit(2) && line.digit(3) && line.at(4) == ' ' &&
        line.at(5) == 'F')
        return signal_reply(dev, line);
    if (line.starts("SB")) {
        // The bank bits are replaced as a set, so a bank missing from the line is switched off;
        // the other status flags stay.
        dev->status_flags = (dev->status_flags & ~UNIDEN_TT_STATUS_BANKS) | letter_list(line, 2, 20);
        set_bits(dev, UNIDEN_TT_REPLY_ANY);
        return true;
    }
    if (line.starts("SI")) {
        model(dev, line);
        set_bits(dev, UNIDEN_TT_REPLY_ANY);
        return true;
    }
    if (line.starts("ST ")) {
        step_reply(dev, line);
        return true;
    }
    if (line.starts("SV")) {
        driver_area_byte(dev, UNIDEN_TT_AREA_SV_DIGIT) = BYTE(line.at(2) - '0');
        set_bits(dev, UNIDEN_TT_REPLY_ANY);
        return true;
    }
    if (line.starts("TRUNK ")) {
        set_status(dev, UNIDEN_TT_STATUS_TRUNK_SEARCH, line.at(6) != '-');
        set_bits(dev, UNIDEN_TT_REPLY_ANY | UNIDEN_TT_REPLY_TRUNK);
        return true;
    }
    if (line.starts("TA ")) {
        tag_reply(dev, line);
        return true;
    }
    if (line.starts("TB")) {
        trunk_system_reply(dev, line);
        return true;
    }
    if (line.starts("TC")) {
        trunk_p_reply(dev, line);
        return true;
    }
    if (line.starts("TG")) return talkgroup(dev, line);
    if (line.starts("US")) {
        if (!line.reaches(3)) return false;
        driver_area_byte(dev, UNIDEN_TT_AREA_US_NUMBER) = BYTE(line.number(2, 2));
        set_bits(dev, UNIDEN_TT_REPLY_ANY);
        return true;
    }
    if (line.starts("VR")) {
        driver_area_byte(dev, UNIDEN_TT_AREA_MODEL_ASKED) = 255;
        set_bits(dev, UNIDEN_TT_REPLY_ANY);
        return true;
    }
    return false;
}

void acknowledge(device* dev) {
    // Ends the wait for a reply. reply_flag is raised just when a reply was awaited, so a stray
    // line does not look like an answer. The pending step is cancelled before a new one is armed,
    // and an idle driver gets none.
    BYTE& awaited = driver_area_byte(dev, UNIDEN_TT_AREA_AWAITING_REPLY);
    if (awaited != 0) dev->reply_flag = 255;
    awaited = 0;
    device_step_cancel(dev);
    if (dev->driver_state != UNIDEN_TT_STATE_IDLE) device_step_arm(dev, 1, uniden_tt_step);
}

} // namespace

void uniden_tt_parse_display(device* dev) {
    // Works in place on the receive line, which must stay untouched until this returns. Blank
    // lines are dropped without ending a wait; any other line clears the error option, is
    // dispatched and, unless its handler answers no, ends the wait.
    char* text = uniden_tt_reply_line(dev);
    const std::size_t length = strnlen(text, max_line);
    text[length] = 0;
    // The test looks at the command that was sent, since the listing lines do not name themselves.
    // They are not parsed.
    if (dev->Type == UNIDEN_TT_TYPE_BC895 && std::strncmp(uniden_tt_sent_line(dev), "IL", 2) == 0) {
        // A raw "IL" listing of this model answers many lines; only its last one ends the wait.
        if (length >= 3 && std::strcmp(text + length - 3, "END") == 0) acknowledge(dev);
        return;
    }
    std::size_t first = 0;
    while (text[first] == ' ')
        ++first;
    if (text[first] == 0) return;
    uniden_tt_replies_set_option(dev, UNIDEN_TT_OPTION_ERROR, false);
    const reply line{text + first, length - first};
    ack answer = ack::yes;
    // An unknown or cut line still ends the wait, so the driver moves on instead of hanging on a
    // reply it cannot read.
    if (!uniden_tt_replies_dispatch(dev, line, &answer)) {
        set_bits(dev, UNIDEN_TT_REPLY_ANY);
        answer = ack::yes;
    }
    if (answer == ack::yes) acknowledge(dev);
}

// Drains the bytes that are ready and calls the parser at each carriage return. The index lives in
// the device record, so a line may arrive in pieces over several calls.
void uniden_tt_receive(void* user_data, device* dev) {
    if (dev == nullptr) dev = static_cast<device*>(user_data);
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return;
    char* line = uniden_tt_reply_line(dev);
    BYTE byte = 0;
    while (uniden_next_byte(dev, slot, &byte)) {
        WORD index = dev->receive_index;
        if (index > max_line) index = 0;
        // Stored before the byte is judged, which is why the index is brought into range first. A
        // carriage return lands in the buffer too and is replaced by the terminator below.
        line[index] = char(byte);
        if (byte == '\r') {
            // A carriage return with nothing before it is no line and is not parsed.
            if (index != 0) {
                line[index] = 0;
                uniden_tt_parse_display(dev);
            }
            dev->receive_index = 0;
        } else if (byte < 0x20 || byte > 0x7E) {
            dev->receive_index = 0; // LF and other control bytes start the line again
        } else {
            // A line that fills the buffer wraps to the start, so its later characters overwrite
            // the first ones and nothing is written past the end.
            dev->receive_index = index < max_line ? WORD(index + 1) : 0;
        }
    }
}
