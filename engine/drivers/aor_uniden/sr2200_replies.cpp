// The replies of the SR-2200 command set: receiving lines and reading their tokens into the
// device record. Both command-set drivers use these, with their model's differences.
#include "drivers/aor_uniden/sr2200.h"

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/port_slot.h"
#include "core/trace.h"

#include <cstdint>
#include <cstring>

namespace {

// Assembles port bytes into the receive line and, at each line feed, has the parser walk that line
// token by token. A table pairs each token name with a reader that checks the form of the value
// and then stores it in the current VFO or the working fields, or drops it. Readers move the
// cursor only past what they accept, so a refused token can still be traced or skipped from its
// first letter. Accepted tokens add their bits to link control 1, which is how the rest of the
// driver learns what has arrived. A context made afresh for each line lets later tokens depend on
// an earlier RF.
BYTE& sr2200_replies_area(device* dev, std::size_t at) {
    return sr2200_area(dev, at);
}

} // namespace

// ---- Reply tokens --------------------------------------------------------------------------

namespace {

// Lives for one line: the parser builds it on its stack and hands it to every reader, so nothing
// in it carries over to the next reply.
struct token_context {
    device* dev;
    const sr2200_model* model;
    // Set by a well-formed RF token; AM and AT consult it before they store their code.
    bool rf_seen;
};

// Reads one token's value at *cursor; false when it lacks the required form. *bits starts as
// the token's bit with SR2200_TOKEN_ANY and may be changed.
using sr2200_replies_token_reader = bool (*)(token_context& context, const char** cursor, DWORD* bits);

// A rule with bit 0 still reports SR2200_TOKEN_ANY, unless its reader replaces the bits, as the AU
// and MR readers do.
struct token_rule {
    const char* name;
    sr2200_replies_token_reader read;
    DWORD bit;
    bool level_token; // LW, SW, LT: only where the model has them
};

// Takes at most one space, so with two of them the digit check that follows meets a space and the
// token is refused.
void skip_one_space(const char** cursor) {
    if (**cursor == ' ') ++*cursor;
}

// Exactly `count` digits, the first at most `first_max`; the cursor moves only on success.
bool read_digits(const char** cursor, int count, char first_max, DWORD* value) {
    // Only the first character is held against first_max; the later ones may be any digit. With
    // count 3 and '2', "255" passes while "300" is refused before anything is read.
    return **cursor <= first_max && aor_read_fixed_digits(cursor, count, value);
}

// An optional sign, then `count` digits; answers the signed value.
bool read_signed(const char** cursor, int count, char first_max, long* value) {
    // Works on a copy, so a sign without valid digits behind it leaves the caller's cursor on the
    // sign. With count 3, "-130" gives -130, and both "+045" and "045" give 45.
    const char* p = *cursor;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    DWORD magnitude = 0;
    if (!read_digits(&p, count, first_max, &magnitude)) return false;
    *cursor = p;
    *value = negative ? -long(magnitude) : long(magnitude);
    return true;
}

// The result is dropped on purpose: a missing digit is no error, and one that is present must be
// stepped over or it would be taken for the start of the next token.
void skip_optional_digit(const char** cursor, char max) {
    BYTE ignored = 0;
    aor_read_digit_up_to(cursor, max, &ignored);
}

// Two digits with any number of points between them (DD and SP): tens x 10 + units.
bool read_dotted(const char** cursor, WORD* value) {
    // The copy keeps the cursor in place when the second digit is missing. "1.5" and "15" both
    // give 15, "0.5" gives 5.
    const char* p = *cursor;
    if (!aor_is_digit(*p)) return false;
    const int tens = *p++ - '0';
    while (*p == '.')
        ++p;
    if (!aor_is_digit(*p)) return false;
    *value = WORD(tens * 10 + (*p++ - '0'));
    *cursor = p;
    return true;
}

scan_vfo_record& sr2200_replies_current(token_context& context) {
    return context.dev->current_vfo;
}

// Answers true so that it can close a reader's && chain; the value is cut to its low byte.
bool store_area(token_context& context, std::size_t at, DWORD value) {
    sr2200_replies_area(context.dev, at) = BYTE(value);
    return true;
}

// A character outside 0-3 is consumed and leaves the AGC code as it was, yet the token still
// counts as received; only the end of the line makes it fail.
bool read_ac(token_context& context, const char** cursor, DWORD*) {
    const char c = **cursor;
    if (c == 0) return false;
    ++*cursor;
    // Indexed by the radio's digit: AC0 becomes code 3, AC1 code 0, AC2 code 1, AC3 code 2.
    constexpr BYTE codes[] = {3, 0, 1, 2};
    if (c >= '0' && c <= '3') sr2200_replies_current(context).agc = codes[c - '0'];
    return true;
}

bool sr2200_replies_read_ag(token_context& context, const char** cursor, DWORD*) {
    DWORD value = 0;
    aor_skip_blanks(cursor);
    if (!read_digits(cursor, 3, '2', &value)) return false;
    // The same level goes into the working field and the current VFO, so the two agree after every
    // AG report.
    sr2200_replies_area(context.dev, SR2200_AREA_DEVICE_VOLUME) = BYTE(value);
    sr2200_replies_current(context).volume = BYTE(value);
    return true;
}

// AM and AT: the code counts only in a line that reported the frequency before it.
bool read_after_rf(token_context& context, const char** cursor, DWORD* bits, char max, const BYTE* codes,
                   BYTE* field) {
    // Without an RF earlier in the line the value is stepped over to keep the parser aligned, and
    // the bits shrink to SR2200_TOKEN_ANY. The AM or AT bit therefore stays unset, and such a
    // token cannot help complete SR2200_TOKENS_READ_STATUS.
    if (!context.rf_seen) {
        if (**cursor == 0) return false;
        ++*cursor;
        skip_optional_digit(cursor, max);
        *bits = SR2200_TOKEN_ANY;
        return true;
    }
    BYTE digit = 0;
    // `max` is what keeps the index inside `codes`: the table needs one entry for each digit from
    // 0 to max, as with '2' and the three AM codes.
    if (!aor_read_digit_up_to(cursor, max, &digit)) return false;
    // A second digit is accepted but has no effect: "AM12" stores the code of 1.
    skip_optional_digit(cursor, max);
    *field = codes[digit];
    return true;
}

bool read_am(token_context& context, const char** cursor, DWORD* bits) {
    // AM0 becomes code 1, AM1 code 2, AM2 code 0.
    constexpr BYTE codes[] = {1, 2, 0};
    // Starts from the present value, because the write-back below happens even when the token was
    // refused or came without RF; the field then keeps what it had.
    BYTE code = sr2200_replies_current(context).antenna;
    const bool ok = read_after_rf(context, cursor, bits, '2', codes, &code);
    sr2200_replies_current(context).antenna = code;
    return ok;
}

bool sr2200_replies_read_at(token_context& context, const char** cursor, DWORD* bits) {
    // AT0 to AT2 become codes 1 to 3, and AT3 becomes code 0.
    constexpr BYTE codes[] = {1, 2, 3, 0};
    BYTE code = sr2200_replies_current(context).attenuation;
    const bool ok = read_after_rf(context, cursor, bits, '3', codes, &code);
    sr2200_replies_current(context).attenuation = code;
    return ok;
}

// The digit is checked but not kept. The table gives AU no bit of its own, since the model decides
// through au_bits what the token reports.
bool sr2200_replies_read_au(token_context& context, const char** cursor, DWORD* bits) {
    BYTE digit = 0;
    if (!aor_read_digit_up_to(cursor, '1', &digit)) return false;
    *bits = context.model->au_bits | SR2200_TOKEN_ANY;
    return true;
}

bool read_bf(token_context& context, const char** cursor, DWORD*) {
    long value = 0;
    aor_skip_blanks(cursor);
    if (!read_signed(cursor, 4, '3', &value)) return false;
    // Four digits starting with at most 3 give -3999 to 3999, which fits the signed 16-bit field;
    // the casts keep the two's complement pattern of a negative value.
    aor_set_vfo_word(&sr2200_replies_current(context), SR2200_VFO_BF, WORD(std::int16_t(value)));
    return true;
}

bool read_bl(token_context& context, const char** cursor, DWORD*) {
    BYTE digit = 0;
    return aor_read_digit_up_to(cursor, '9', &digit) && store_area(context, SR2200_AREA_BL, DWORD(digit));
}

bool read_bw(token_context& context, const char** cursor, DWORD*) {
    BYTE digit = 0;
    if (!aor_read_digit_up_to(cursor, '8', &digit)) return false;
    // The radio's numbering is rotated against the engine's: 0-3 become 5-8 and 4-8 become 0-4, so
    // BW2 stores 7 and BW6 stores 2.
    sr2200_replies_current(context).bandwidth = BYTE(digit <= 3 ? digit + 5 : digit - 4);
    return true;
}

// Shared by DB and RQ, which differ only in the blanks they allow before the three digits.
bool read_squelch_level(token_context& context, const char** cursor, DWORD*) {
    DWORD value = 0;
    if (!read_digits(cursor, 3, '2', &value)) return false;
    sr2200_replies_current(context).squelch_level = BYTE(value);
    return true;
}

bool read_db(token_context& context, const char** cursor, DWORD* bits) {
    aor_skip_blanks(cursor);
    return read_squelch_level(context, cursor, bits);
}

bool sr2200_replies_read_rq(token_context& context, const char** cursor, DWORD* bits) {
    skip_one_space(cursor);
    return read_squelch_level(context, cursor, bits);
}

bool read_dotted_into(token_context& context, const char** cursor, std::size_t at) {
    WORD value = 0;
    if (!read_dotted(cursor, &value)) return false;
    // The field is 16 bits wide inside a byte array; copying bytes avoids any demand on alignment.
    // DD and SP lie next to each other, so a wider write to DD would overwrite SP.
    std::memcpy(&context.dev->driver_area[at], &value, sizeof value);
    return true;
}

bool read_dd(token_context& context, const char** cursor, DWORD*) {
    return read_dotted_into(context, cursor, SR2200_AREA_DD);
}

bool read_sp(token_context& context, const char** cursor, DWORD*) {
    return read_dotted_into(context, cursor, SR2200_AREA_SP);
}

bool sr2200_replies_read_en(token_context& context, const char** cursor, DWORD*) {
    BYTE digit = 0;
    aor_skip_blanks(cursor);
    if (!aor_read_digit_up_to(cursor, '5', &digit)) return false;
    skip_optional_digit(cursor, '4');
    // 0-4 become 1-5, and 5 becomes 0. A second digit, if there is one, has already been dropped:
    // "EN23" stores 3.
    aor_set_vfo_word(&sr2200_replies_current(context), SR2200_VFO_EN, WORD(digit == 5 ? 0 : digit + 1));
    return true;
}

bool read_ga(token_context& context, const char** cursor, DWORD*) {
    aor_skip_blanks(cursor);
    const char c = **cursor;
    if (c == 0) return false;
    ++*cursor;
    // The squelch kind word also carries the level squelch flag, so only the GA bit may change.
    // '1' sets it, any other character clears it.
    WORD kind = sr2200_replies_current(context).squelch_kind;
    kind = WORD(c == '1' ? kind | SR2200_FLAG_GA : kind & ~SR2200_FLAG_GA);
    sr2200_replies_current(context).squelch_kind = kind;
    return true;
}

// HP and LP: 'F' (with the character after it) for code 0, else a digit 0-3 for codes 1-4.
bool read_filter(token_context& context, const char** cursor, bool high) {
    aor_skip_blanks(cursor);
    BYTE code = 0;
    if (**cursor == 'F') {
        ++*cursor;
        // The check for the end of the line keeps the cursor from stepping past the terminator
        // when 'F' is the last character.
        if (**cursor != 0) ++*cursor;
    } else {
        BYTE digit = 0;
        if (!aor_read_digit_up_to(cursor, '3', &digit)) return false;
        code = BYTE(digit + 1);
    }
    // Both filter codes share one word, and each token may replace only its own half. With 0x0203
    // stored, HP0 gives code 1 and the word becomes 0x0103; LP0 would make it 0x0201.
    const WORD both = aor_vfo_word(sr2200_replies_current(context), SR2200_VFO_HP_LP);
    const WORD updated = high ? WORD((both & 0x00FF) | (code << 8)) : WORD((both & 0xFF00) | code);
    aor_set_vfo_word(&sr2200_replies_current(context), SR2200_VFO_HP_LP, updated);
    return true;
}

bool sr2200_replies_read_hp(token_context& context, const char** cursor, DWORD*) {
    return read_filter(context, cursor, true);
}

bool sr2200_replies_read_lp(token_context& context, const char** cursor, DWORD*) {
    return read_filter(context, cursor, false);
}

// Two digits give at most 99, or 39 for LV with its first digit limited to 3, so the value always
// fits the byte it is stored in.
bool read_spaced_two(token_context& context, const char** cursor, char first_max, std::size_t at) {
    DWORD value = 0;
    aor_skip_blanks(cursor);
    return read_digits(cursor, 2, first_max, &value) && store_area(context, at, value);
}

bool read_id(token_context& context, const char** cursor, DWORD*) {
    return read_spaced_two(context, cursor, '9', SR2200_AREA_ID);
}

bool read_lt(token_context& context, const char** cursor, DWORD*) {
    return read_spaced_two(context, cursor, '9', SR2200_AREA_LT);
}

bool read_lv(token_context& context, const char** cursor, DWORD*) {
    return read_spaced_two(context, cursor, '3', SR2200_AREA_LV);
}

bool read_lw(token_context& context, const char** cursor, DWORD*) {
    return read_spaced_two(context, cursor, '9', SR2200_AREA_LW);
}

bool read_sw(token_context& context, const char** cursor, DWORD*) {
    return read_spaced_two(context, cursor, '9', SR2200_AREA_SW);
}

// The value is checked for form and dropped; what remains of the token is its bit, which shows
// that the radio answered.
bool read_ig(token_context&, const char** cursor, DWORD*) {
    DWORD ignored = 0;
    aor_skip_blanks(cursor);
    return read_digits(cursor, 3, '2', &ignored);
}

bool sr2200_replies_read_rg(token_context&, const char** cursor, DWORD*) {
    DWORD ignored = 0;
    skip_one_space(cursor);
    return read_digits(cursor, 3, '2', &ignored);
}

bool read_one_digit_into(token_context& context, const char** cursor, char max, std::size_t at) {
    BYTE digit = 0;
    return aor_read_digit_up_to(cursor, max, &digit) && store_area(context, at, DWORD(digit));
}

bool read_la(token_context& context, const char** cursor, DWORD*) {
    return read_one_digit_into(context, cursor, '2', SR2200_AREA_LA);
}

bool read_ld(token_context& context, const char** cursor, DWORD*) {
    return read_one_digit_into(context, cursor, '1', SR2200_AREA_LD);
}

bool read_po(token_context& context, const char** cursor, DWORD*) {
    return read_one_digit_into(context, cursor, '1', SR2200_AREA_PO);
}

bool read_sf(token_context& context, const char** cursor, DWORD*) {
    return read_one_digit_into(context, cursor, '2', SR2200_AREA_SF);
}

bool read_so(token_context& context, const char** cursor, DWORD*) {
    return read_one_digit_into(context, cursor, '3', SR2200_AREA_SO);
}

// Maps the reading to the engine's byte scale: -130 gives 2 x -130 + 260 = 0, and -80 gives 100.
// Readings from -130 to -3 fill 0 to 254 in steps of two.
bool read_lb(token_context& context, const char** cursor, DWORD*) {
    long value = 0;
    aor_skip_blanks(cursor);
    if (!read_signed(cursor, 3, '9', &value)) return false;
    // The radio reports about -130 at the noise floor; two engine steps per unit.
    context.dev->signal = BYTE(((2 * value + 260) % 256 + 256) % 256);
    return true;
}

// Steps over any number of digits, even none, so this token cannot fail.
bool read_lc(token_context&, const char** cursor, DWORD*) {
    while (aor_is_digit(**cursor))
        ++*cursor;
    return true;
}

// The three digits are only checked; in this parser the signal byte comes from LB.
bool sr2200_replies_read_lm(token_context&, const char** cursor, DWORD*) {
    DWORD ignored = 0;
    return read_digits(cursor, 3, '9', &ignored);
}

bool read_lu(token_context&, const char** cursor, DWORD*) {
    long ignored = 0;
    aor_skip_blanks(cursor);
    return read_signed(cursor, 3, '2', &ignored);
}

// One report carries two facts: the digit says whether the squelch is open (255 or 0), and the
// token's name says which kind is in use. LSQ sets the level squelch flag, NSQ clears it.
bool read_squelch_report(token_context& context, const char** cursor, bool level) {
    BYTE digit = 0;
    if (!aor_read_digit_up_to(cursor, '1', &digit)) return false;
    context.dev->squelch_open = digit != 0 ? 255 : 0;
    WORD kind = sr2200_replies_current(context).squelch_kind;
    kind = WORD(level ? kind | SR2200_FLAG_LEVEL_SQUELCH : kind & ~SR2200_FLAG_LEVEL_SQUELCH);
    sr2200_replies_current(context).squelch_kind = kind;
    return true;
}

bool read_lsq(token_context& context, const char** cursor, DWORD*) {
    return read_squelch_report(context, cursor, true);
}

bool read_nsq(token_context& context, const char** cursor, DWORD*) {
    return read_squelch_report(context, cursor, false);
}

bool sr2200_replies_read_md(token_context& context, const char** cursor, DWORD*) {
    // The letters come from the model's own table, so the same MD character can mean different
    // modulations on the two drivers. A letter missing from that table makes the whole token count
    // as unknown.
    const int modulation =
        aor_value_of_letter(context.model->reply_modes, context.model->reply_mode_count, **cursor);
    if (modulation < 0) return false;
    ++*cursor;
    sr2200_replies_current(context).modulation = BYTE(modulation);
    return true;
}

bool read_mg(token_context& context, const char** cursor, DWORD*) {
    DWORD value = 0;
    aor_skip_blanks(cursor);
    if (!read_digits(cursor, 3, '2', &value)) return false;
    sr2200_replies_current(context).model_byte_93 = BYTE(value);
    return true;
}

bool read_mp(token_context& context, const char** cursor, DWORD*) {
    BYTE digit = 0;
    return aor_read_digit_up_to(cursor, '1', &digit) &&
           store_area(context, SR2200_AREA_MP, digit != 0 ? 255 : 0);
}

// MR has no value. It clears the VFO letter that a VA to VJ token sets, and reports no bits;
// SR2200_TOKEN_ANY is still set when the parser reaches the end of the line.
bool read_mr(token_context& context, const char**, DWORD* bits) {
    sr2200_replies_area(context.dev, SR2200_AREA_VFO_LETTER) = 0;
    *bits = 0;
    return true;
}

bool sr2200_replies_read_mx(token_context& context, const char** cursor, DWORD*) {
    DWORD value = 0;
    if (!read_digits(cursor, 3, '9', &value)) return false;
    sr2200_replies_current(context).channel_number = WORD(value);
    return true;
}

bool sr2200_replies_read_rf(token_context& context, const char** cursor, DWORD*) {
    DWORD value = 0;
    skip_one_space(cursor);
    if (!read_digits(cursor, 10, '9', &value)) return false;
    // Set only after all ten digits were accepted, so a malformed RF does not let a following AM
    // or AT change the VFO.
    context.rf_seen = true;
    sr2200_replies_current(context).frequency = value;
    return true;
}

// Changes only the kind of squelch; unlike LSQ and NSQ it says nothing about whether the squelch
// is open.
bool read_sq(token_context& context, const char** cursor, DWORD*) {
    BYTE digit = 0;
    if (!aor_read_digit_up_to(cursor, '1', &digit)) return false;
    WORD kind = sr2200_replies_current(context).squelch_kind;
    kind = WORD(digit != 0 ? kind | SR2200_FLAG_LEVEL_SQUELCH : kind & ~SR2200_FLAG_LEVEL_SQUELCH);
    sr2200_replies_current(context).squelch_kind = kind;
    return true;
}

bool sr2200_replies_read_st(token_context& context, const char** cursor, DWORD*) {
    DWORD value = 0;
    if (!read_digits(cursor, 6, '9', &value)) return false;
    sr2200_replies_current(context).step = value;
    return true;
}

// Takes the next eight characters as they are, spaces included, or fewer when the line ends first.
// The ninth character would start the next token. An empty text is accepted and clears the stored
// one.
bool read_tm(token_context& context, const char** cursor, DWORD*) {
    char* text = sr2200_replies_current(context).info_text;
    std::size_t length = 0;
    while (length < 8 && (*cursor)[length] != 0) {
        text[length] = (*cursor)[length];
        ++length;
    }
    // The terminator can land at index 8, so info_text needs room for nine characters.
    text[length] = 0;
    *cursor += length;
    return true;
}

// VA .. VJ, optionally with the frequency.
bool sr2200_replies_read_vfo(token_context& context, const char** cursor, char letter, DWORD* bits) {
    aor_skip_blanks(cursor);
    // The letter is stored before the frequency is looked at, so it stays even if the digits that
    // follow are refused.
    sr2200_replies_area(context.dev, SR2200_AREA_VFO_LETTER) = BYTE(letter);
    *bits = SR2200_TOKEN_ANY;
    // "VA" alone reports only that a token came; with ten digits after it the frequency is stored
    // too and its bit added.
    if (!aor_is_digit(**cursor)) return true;
    DWORD value = 0;
    if (!read_digits(cursor, 10, '9', &value)) return false;
    sr2200_replies_current(context).frequency = value;
    *bits |= SR2200_TOKEN_FREQUENCY;
    return true;
}

// Three-letter tokens first: they share their first letters with none of the others.
constexpr token_rule token_rules[] = {
    {"LSQ", read_lsq, SR2200_TOKEN_SQUELCH, false},
    {"NSQ", read_nsq, SR2200_TOKEN_SQUELCH, false},
    {"AC", read_ac, SR2200_TOKEN_AC, false},
    {"AG", sr2200_replies_read_ag, SR2200_TOKEN_AG, false},
    {"AM", read_am, SR2200_TOKEN_AM, false},
    {"AT", sr2200_replies_read_at, SR2200_TOKEN_AT, false},
    {"AU", sr2200_replies_read_au, 0, false},
    {"BF", read_bf, SR2200_TOKEN_BF, false},
    {"BL", read_bl, 0, false},
    {"BW", read_bw, SR2200_TOKEN_BW, false},
    {"DB", read_db, SR2200_TOKEN_SQUELCH_LEVEL, false},
    {"DD", read_dd, 0, false},
    {"EN", sr2200_replies_read_en, SR2200_TOKEN_EN, false},
    {"GA", read_ga, 0, false},
    {"HP", sr2200_replies_read_hp, SR2200_TOKEN_HP, false},
    {"ID", read_id, SR2200_TOKEN_ID, false},
    {"IG", read_ig, SR2200_TOKEN_IG, false},
    {"LA", read_la, 0, false},
    {"LB", read_lb, SR2200_TOKEN_LB, false},
    {"LC", read_lc, 0, false},
    {"LD", read_ld, 0, false},
    {"LM", sr2200_replies_read_lm, 0, false},
    {"LP", sr2200_replies_read_lp, SR2200_TOKEN_LP, false},
    {"LT", read_lt, 0, true},
    {"LU", read_lu, 0, false},
    {"LV", read_lv, 0, false},
    {"LW", read_lw, 0, true},
    {"MD", sr2200_replies_read_md, SR2200_TOKEN_MD, false},
    {"MG", read_mg, SR2200_TOKEN_MG, false},
    {"MP", read_mp, SR2200_TOKEN_MP, false},
    {"MR", read_mr, 0, false},
    {"MX", sr2200_replies_read_mx, SR2200_TOKEN_MX, false},
    {"PO", read_po, SR2200_TOKEN_SO_PO, false},
    {"RF", sr2200_replies_read_rf, SR2200_TOKEN_FREQUENCY, false},
    {"RG", sr2200_replies_read_rg, SR2200_TOKEN_RG, false},
    {"RQ", sr2200_replies_read_rq, SR2200_TOKEN_SQUELCH_LEVEL, false},
    {"SF", read_sf, 0, false},
    {"SO", read_so, SR2200_TOKEN_SO_PO, false},
    {"SP", read_sp, 0, false},
    {"SQ", read_sq, 0, false},
    {"ST", sr2200_replies_read_st, SR2200_TOKEN_ST, false},
    {"SW", read_sw, 0, true},
    {"TM", read_tm, SR2200_TOKEN_TM, false},
};

// One token at *cursor: false when it is unknown here or its value lacks the required form.
bool read_token(token_context& context, const char** cursor, DWORD* bits) {
    // The caller's cursor moves only on success. After a failure it still points at the token's
    // name, which the trace and the skipping in the parser rely on.
    const char* at = *cursor;
    // Handled outside the table because the second letter is itself the value and has to reach the
    // reader.
    if (at[0] == 'V' && at[1] >= 'A' && at[1] <= 'J') {
        const char* p = at + 2;
        if (!sr2200_replies_read_vfo(context, &p, at[1], bits)) return false;
        *cursor = p;
        return true;
    }
    for (const token_rule& rule : token_rules) {
        const std::size_t length = std::strlen(rule.name);
        // The first matching name decides: if its reader refuses the value, no later rule is
        // tried.
        if (std::strncmp(at, rule.name, length) != 0) continue;
        // On a model without level tokens, LW, SW and LT take the same path as an unknown token.
        if (rule.level_token && !context.model->has_level_tokens) return false;
        const char* p = at + length;
        *bits = rule.bit | SR2200_TOKEN_ANY;
        // `bits` may already be set at this point, which does no harm because the parser merges
        // them only when the answer is true.
        if (!rule.read(context, &p, bits)) return false;
        *cursor = p;
        return true;
    }
    return false;
}

} // namespace

void sr2200_family_parse(const sr2200_model& model, device* dev) {
    // The wait ends before the content is looked at, so an empty or unknown line that reaches the
    // parser counts as a reply as well.
    sr2200_replies_area(dev, SR2200_AREA_AWAITING_REPLY) = 0;
    aor_reply_arrived(dev, model.step);

    token_context context{dev, &model, false};
    const char* cursor = aor_receive_line(dev);
    for (;;) {
        aor_skip_blanks(&cursor);
        // Reached at once for an empty line, which then reports SR2200_TOKEN_ANY and nothing else.
        if (*cursor == 0) {
            dev->link_control_1 |= SR2200_TOKEN_ANY;
            return;
        }
        DWORD bits = 0;
        if (read_token(context, &cursor, &bits)) {
            dev->link_control_1 |= bits;
            continue;
        }
        // Writes the rest of the line from the refused token on, with the driver state at that
        // moment.
        trace_write(model.unknown_tag, cursor, dev->driver_state);
        // The models part here. One gives up the rest of the line and marks it unknown, while bits
        // of the tokens before it stay set. The other drops only this token and sets no unknown
        // bit: in "XX12 MD1" it goes on at MD1.
        if (model.unknown_token_ends_line) {
            dev->link_control_1 |= SR2200_TOKEN_UNKNOWN | SR2200_TOKEN_ANY;
            return;
        }
        while (*cursor != 0 && *cursor != ' ')
            ++cursor;
    }
}

void sr2200_family_receive(const sr2200_model& model, device* dev) {
    BYTE byte = 0;
    // Drains all bytes that are waiting, so one call may parse several lines and also leave a
    // partial one for the next call.
    while (aor_receive_byte(dev, &byte)) {
        // Dropping CR here means that a bare CR LF still counts as an empty line below.
        if (byte == '\r') continue;
        if (byte == '\n') {
            // Noted before the line is terminated and parsed, while the index still tells how many
            // characters were stored.
            const bool empty = dev->receive_index == 0;
            aor_line_terminate(dev, 0);
            if (!empty || model.parses_empty_lines) sr2200_family_parse(model, dev);
            // Also done for an empty line that was not parsed; the next byte starts a new line at
            // the front of the buffer.
            dev->receive_index = 0;
            continue;
        }
        // A line too long for the buffer is dropped and assembly starts over.
        aor_line_store(dev, byte);
        aor_line_advance(dev);
    }
}
