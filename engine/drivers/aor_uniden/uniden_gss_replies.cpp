// The Uniden GSS reply parser: one reply line into the device's state.
//
// Every reader stops at the line's NUL: a reply that ends early keeps what was read and leaves
// the rest as it was.
#include "drivers/aor_uniden/uniden_gss.h"

#include "core/driver_step.h"
#include "core/engine_table.h"
#include "core/scan_core.h"
#include "core/trace.h"
#include "drivers/aor_uniden/nmea.h"
#include "drivers/common/reply_reader.h"

#include <cstring>
#include <strings.h>

namespace {

// ---- Tables ------------------------------------------------------------------------------------

// dBm of each of 256 steps of a 0..600 reading.
constexpr signed char reading_dbm[256] = {
    -127, -127, -127, -127, -127, -127, -127, -127, -127, -127, -127, -127, -127, -127, -127, -127, //
    -127, -127, -127, -127, -127, -127, -127, -127, -127, -127, -127, -127, -127, -127, -127, -127, //
    -127, -126, -126, -126, -125, -124, -123, -123, -122, -121, -120, -119, -118, -119, -118, -118, //
    -117, -117, -117, -116, -115, -116, -115, -115, -114, -115, -114, -114, -113, -113, -112, -113, //
    -113, -112, -112, -112, -111, -111, -110, -111, -110, -110, -109, -110, -109, -109, -108, -109, //
    -108, -108, -107, -108, -107, -107, -106, -107, -107, -106, -106, -106, -105, -106, -105, -105, //
    -104, -105, -104, -104, -103, -104, -103, -103, -102, -103, -102, -102, -101, -102, -101, -101, //
    -100, -101, -100, -100, -99,  -100, -99,  -99,  -98,  -99,  -98,  -98,  -97,  -98,  -97,  -97,  //
    -96,  -97,  -96,  -96,  -95,  -96,  -95,  -95,  -94,  -94,  -93,  -93,  -92,  -91,  -90,  -90,  //
    -89,  -89,  -88,  -88,  -87,  -87,  -86,  -86,  -85,  -85,  -84,  -84,  -83,  -83,  -82,  -83,  //
    -82,  -82,  -81,  -81,  -80,  -80,  -79,  -79,  -79,  -78,  -77,  -77,  -76,  -76,  -75,  -75,  //
    -74,  -74,  -73,  -73,  -72,  -72,  -71,  -72,  -71,  -71,  -70,  -69,  -68,  -68,  -67,  -67,  //
    -66,  -65,  -63,  -61,  -59,  -57,  -55,  -55,  -53,  -53,  -51,  -51,  -50,  -49,  -48,  -47,  //
    -46,  -45,  -43,  -39,  -35,  -29,  -24,  -23,  -19,  -19,  -16,  -17,  -15,  -15,  -14,  -14,  //
    -13,  -13,  -12,  -12,  -11,  -11,  -10,  -10,  -9,   -8,   -8,   -7,   -6,   -6,   -5,   -4,   //
    -4,   -3,   -2,   -2,   -1,   0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    //
};

// The standard CTCSS tones in tenths of a hertz, in the scanner's order (codes 64..113).
constexpr WORD ctcss_tones[] = {670,  693,  719,  744,  770,  797,  825,  854,  885,  915,  948,  974,  1000,
                                1035, 1072, 1109, 1148, 1188, 1230, 1273, 1318, 1365, 1413, 1462, 1514, 1567,
                                1598, 1622, 1655, 1679, 1713, 1738, 1773, 1799, 1835, 1862, 1899, 1928, 1966,
                                1995, 2035, 2065, 2107, 2181, 2257, 2291, 2336, 2418, 2503, 2541};
// The tone code minus 64 is the index, so 50 entries cover just the codes 64 to 113 that
// uniden_gss_parse_tone accepts.
static_assert(sizeof ctcss_tones / sizeof ctcss_tones[0] == 50);

// The standard DCS codes, their octal digits as written, in the scanner's order (codes 128..231).
constexpr WORD dcs_codes[] = {
    23,  25,  26,  31,  32,  36,  43,  47,  51,  53,  54,  65,  71,  72,  73,  74,  114, 115, 116, 122, 125,
    131, 132, 134, 143, 145, 152, 155, 156, 162, 165, 172, 174, 205, 212, 223, 225, 226, 243, 244, 245, 246,
    251, 252, 255, 261, 263, 265, 266, 271, 274, 306, 311, 315, 325, 331, 332, 343, 346, 351, 356, 364, 365,
    371, 411, 412, 413, 423, 431, 432, 445, 446, 452, 454, 455, 462, 464, 465, 466, 503, 506, 516, 523, 526,
    532, 546, 565, 606, 612, 624, 627, 631, 632, 654, 662, 664, 703, 712, 723, 731, 732, 734, 743, 754};
// Likewise 104 entries for the codes 128 to 231. A missing or extra entry would shift every code
// after it.
static_assert(sizeof dcs_codes / sizeof dcs_codes[0] == 104);

// The code is stored in the system type bits of status_flags, where uniden_gss_parse_id reads it
// to interpret the next ID.
struct name_code {
    const char* name;
    BYTE code;
};

// "GID" system types.
constexpr name_code system_types[] = {
    {"M82S", 1}, {"M82P", 2}, {"M92", 3}, {"MV2", 4},  {"MU2", 5},  {"MP25", 6},
    {"M81S", 7}, {"M81P", 8}, {"EDN", 9}, {"EDW", 10}, {"LTR", 11},
};

// Glyph codes of the display and the status flag each sets.
struct glyph_flag {
    BYTE glyph;
    DWORD flag;
};
// The display reader only sets these flags. Each one must also stand in sts_cleared_flags, or it
// would stay on after its glyph has gone.
constexpr glyph_flag glyph_flags[] = {
    {135, GSS_STATUS_GLYPH_135}, {140, GSS_STATUS_GLYPH_140}, {141, GSS_STATUS_GLYPH_141},
    {145, GSS_STATUS_GLYPH_145}, {155, GSS_STATUS_GLYPH_155}, {161, GSS_STATUS_GLYPH_161},
    {181, GSS_STATUS_GLYPH_181},
};
// The place in the list plus one is the bar number, so the order matters; the codes are not
// consecutive.
constexpr BYTE signal_bar_glyphs[] = {166, 167, 168, 170, 172}; // bars 1 to 5
constexpr BYTE glyph_sweep_repeat = 149;
constexpr BYTE glyph_attenuator = 163;

// Cleared at the start of each "STS" reply, so that the flags show just the glyphs of the newest
// display.
constexpr DWORD sts_cleared_flags = GSS_STATUS_GLYPH_155 | GSS_STATUS_GLYPH_135 | GSS_STATUS_GLYPH_181 |
                                    GSS_STATUS_GLYPH_161 | GSS_STATUS_GLYPH_140 | GSS_STATUS_GLYPH_145 |
                                    GSS_STATUS_GLYPH_141;

// ---- Small readers -----------------------------------------------------------------------------

bool uniden_gss_replies_is_digit(char c) {
    return c >= '0' && c <= '9';
}

// strncmp stops at the NUL, so a text shorter than the prefix simply does not match.
bool begins(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Tests the first two characters only. On an empty field the second is not looked at.
bool is_ok(const char* fields) {
    return fields[0] == 'O' && fields[1] == 'K';
}

// Past the next comma (or onto the NUL).
void skip_field(const char** cursor) {
    const char* p = *cursor;
    while (*p != 0 && *p != ',')
        ++p;
    if (*p == ',') ++p;
    *cursor = p;
}

// Onto the next comma or the NUL.
void to_field_end(const char** cursor) {
    while (**cursor != 0 && **cursor != ',')
        ++*cursor;
}

void skip_comma(const char** cursor) {
    if (**cursor == ',') ++*cursor;
}

// The start of field n (0 = `fields`), or null when the line ends before it.
const char* nth_field(const char* fields, int n) {
    // For "a,b,c" field 2 is "c" and field 3 is null. An empty field gives a pointer to its comma
    // or to the NUL, not null.
    const char* p = fields;
    for (int i = 0; i < n; ++i) {
        while (*p != 0 && *p != ',')
            ++p;
        if (*p == 0) return nullptr;
        ++p;
    }
    return p;
}

// A field that the line does not reach reads as 0, so callers cannot tell it from a sent 0.
std::int32_t int_field(const char* fields, int n) {
    const char* p = nth_field(fields, n);
    return p == nullptr ? 0 : reply_read_int(&p);
}

// Digits of text[from..to) as a decimal number.
DWORD digits_value(const char* text, int from, int to) {
    // Characters other than digits are skipped rather than ending the number: "12-34" gives 1234.
    // Callers therefore choose the bounds so that separators fall outside.
    DWORD value = 0;
    for (int i = from; i < to; ++i)
        if (uniden_gss_replies_is_digit(text[i])) value = value * 10 + DWORD(text[i] - '0');
    return value;
}

void set_status_flag(device* dev, DWORD flag, bool on) {
    if (on)
        dev->status_flags |= flag;
    else
        dev->status_flags &= ~flag;
}

// ---- Signal ------------------------------------------------------------------------------------

void take_reading(device* dev, const char** cursor) {
    // The raw 0..600 reading becomes the 0..254 signal scale, and the cursor moves on to the
    // frequency.
    dev->signal = uniden_gss_signal_of_reading(uniden_gss_read_uint(cursor));
    skip_comma(cursor);
}

void set_last_frequency(device* dev, DWORD hundreds) {
    // The replies count in hundreds of hertz: 1551234 is stored as 155123400.
    driver_area_set_dword(dev, GSS_AREA_LAST_FREQUENCY, hundreds * 100);
}

// ---- "STS" -------------------------------------------------------------------------------------

// The flag string; answers the number of display lines that follow.
int read_sts_flags(device* dev, const char** cursor) {
    // The first character goes to the highest bit, so "011000" gives 0x60 and the answer 6.
    BYTE flags = 0;
    int count = 0;
    const char* p = *cursor;
    // Each character stands for one display line, whether '1' or not. Counting stops at
    // GSS_DISPLAY_LINES, and the rest of the field is skipped below.
    while (count < GSS_DISPLAY_LINES && *p != 0 && *p != ',') {
        if (*p == '1') flags = BYTE(flags | (0x80 >> count));
        ++count;
        ++p;
    }
    to_field_end(&p);
    skip_comma(&p);
    driver_area_byte(dev, GSS_AREA_STS_FLAGS) = flags;
    *cursor = p;
    return count;
}

void begin_sts(device* dev, bool keep_wide) {
    // The display reader only ever raises these two to 255, so they have to start from 0 for each
    // reply.
    dev->current_vfo.attenuation = 0;
    dev->current_vfo.lockout_counter = 0;
    DWORD cleared = sts_cleared_flags;
    // The two-line display keeps this flag from reply to reply; the other layouts set it anew each
    // time.
    if (!keep_wide) cleared |= GSS_STATUS_WIDE_DISPLAY;
    dev->status_flags &= ~cleared;
}

// The fifth line "Sd:" marks the scan lists of list d.
void mark_scan_lists(device* dev, const char* text) {
    // Any other text on the fifth line is ordinary display content and changes nothing.
    if (text[0] != 'S' || !uniden_gss_replies_is_digit(text[1]) || text[2] != ':') return;
    WORD* table = uniden_gss_qsl_table(dev, 0);
    if (table == nullptr) return;
    // The digit behind the 'S' picks the word, so "S1:" works on word 1 of the first table.
    WORD& word = table[text[1] - '0'];
    for (int k = 1; k <= 10 && 2 + k < 16; ++k) {
        const char c = text[2 + k];
        const WORD bit = WORD(1u << (k % 10));
        // A place showing its own number sets the bit, '*' clears it, and other characters leave
        // it alone. "S1:12*4" sets bits 1, 2 and 4 of word 1 and clears bit 3.
        if (c == char(48 + k)) {
            word = WORD(word | bit | 0x4000);
        } else if (c == '*') {
            word = WORD((word & ~bit) | 0x4000);
        }
    }
    uniden_gss_publish_qsl(dev);
}

// Reads `lines` display lines with their attribute texts; answers the highest signal bar.
int read_sts_lines(device* dev, const char** cursor, int lines) {
    int bars = 0;
    // Ends early when the reply does, so display lines that were not sent keep their former text.
    for (int line = 0; line < lines && **cursor != 0; ++line) {
        const int level = uniden_gss_read_display_line(dev, cursor, line);
        if (level > bars) bars = level;
        skip_comma(cursor);
        // A line buffer holds the 16 display characters followed by the 16 attribute characters,
        // without a NUL between them. Without a buffer the attribute field is still passed over,
        // which keeps the cursor in step.
        char* stored = uniden_gss_display_line_buffer(dev, line);
        uniden_gss_read_text16(cursor, stored != nullptr ? stored + 16 : nullptr);
        skip_comma(cursor);
        if (stored != nullptr && line == 0)
            set_status_flag(dev, GSS_STATUS_HAS_GPS, begins(stored + 13, "GPS"));
        if (stored != nullptr && line == 4) mark_scan_lists(dev, stored);
    }
    return bars;
}

void skip_fields(const char** cursor, int count) {
    for (int i = 0; i < count; ++i)
        skip_field(cursor);
}

bool read_flag_number(const char** cursor) {
    const DWORD value = uniden_gss_read_uint(cursor);
    skip_comma(cursor);
    return value != 0;
}

// ---- "GLG" -------------------------------------------------------------------------------------

void glg_nothing_received(device* dev, scan_engine* engine) {
    // The system type goes too, so an ID that comes before the next "GID" is read without a known
    // type.
    dev->status_flags &=
        ~DWORD(GSS_STATUS_SYSTEM_TYPE | GSS_STATUS_GLYPH_155 | GSS_STATUS_GLYPH_161 | GSS_STATUS_GLYPH_140);
    driver_area_set_dword(dev, GSS_AREA_LAST_FREQUENCY, 0);
    driver_area_byte(dev, GSS_AREA_GID_TEXT) = 0;
    driver_area_byte(dev, GSS_AREA_GID_PREFIX) = 0;
    BYTE& reception = driver_area_byte(dev, GSS_AREA_RECEPTION);
    // The notice depends on what was being received until now: 2 after a conventional channel and
    // 6 after a trunked one. With nothing received before, the notice stays as it was, but the
    // timer is still armed.
    if (engine != nullptr) {
        if (reception == GSS_RECEPTION_CARRIER || reception == GSS_RECEPTION_NO_CARRIER)
            driver_area_byte(dev, GSS_AREA_ENGINE_NOTICE) = 2;
        else if (reception == GSS_RECEPTION_TRUNK_CALL || reception == GSS_RECEPTION_TRUNK_IDLE)
            driver_area_byte(dev, GSS_AREA_ENGINE_NOTICE) = 6;
        engine_arm_step_timer(engine);
    }
    // Changed last, because the tests above need the former state.
    reception = GSS_RECEPTION_NONE;
}

void parse_glg(device* dev, const char* fields, scan_engine* engine) {
    // Eight empty fields in a row mean that the scanner is receiving nothing.
    if (begins(fields, ",,,,,,,,")) {
        glg_nothing_received(dev, engine);
        return;
    }
    const char* p = fields;
    // Tells whether the frequency or talk group differs from the last one. It also sets or clears
    // GSS_FLAG_TRUNK_ID, which the notices below rely on.
    const int changed = uniden_gss_parse_id(dev, &p);
    skip_comma(&p);
    uniden_gss_parse_mode(dev, &p);
    // The field readers may stop early or not move at all, for instance on an unknown mode word.
    // Going to the field end each time keeps the following fields aligned.
    to_field_end(&p);
    skip_comma(&p);
    dev->current_vfo.attenuation = BYTE(uniden_gss_read_uint(&p));
    to_field_end(&p);
    skip_comma(&p);
    // Takes the tone only if the reception stored by an earlier reply is a carrier, since this
    // reply's own state is not written until further down.
    uniden_gss_parse_tone(dev, &p);
    to_field_end(&p);
    skip_comma(&p);
    // The reply gives the names in the reverse order of the members, so the first one goes to
    // text_3.
    char* names[] = {dev->text_3, dev->text_2, dev->text_1};
    for (char* name : names) {
        uniden_gss_read_text16(&p, name);
        skip_comma(&p);
    }
    dev->squelch_open = uniden_gss_read_uint(&p) != 0 ? 255 : 0;
    to_field_end(&p);
    skip_comma(&p);
    set_status_flag(dev, GSS_STATUS_MUTE, uniden_gss_read_uint(&p) != 0);
    to_field_end(&p);
    skip_comma(&p);
    dev->link_control_1 |= GSS_FLAG_RECEPTION;

    BYTE& notice = driver_area_byte(dev, GSS_AREA_ENGINE_NOTICE);
    // The ID field reported no change, yet another reply such as "PWR" or "WIN" has stored a
    // different frequency. During a voice hit that one is taken over by both engine and device.
    if (!changed && engine != nullptr && engine->mode == SCAN_MODE_VOICE_HIT) {
        const DWORD last = driver_area_dword(dev, GSS_AREA_LAST_FREQUENCY);
        if (last != engine->current.frequency) {
            engine->current.frequency = last;
            dev->current_vfo.frequency = last;
            // Set only when no notice waits. A notice chosen below replaces it.
            if (notice == 0) notice = 11;
            engine_arm_step_timer(engine);
        }
    }
    const bool trunk = (dev->link_control_1 & GSS_FLAG_TRUNK_ID) != 0;
    BYTE& reception = driver_area_byte(dev, GSS_AREA_RECEPTION);
    // Compares with the reception before this reply. On a conventional channel a new carrier gives
    // 1 and a changed frequency 4; on a trunked one a new call gives 5 and a changed ID 7.
    // Otherwise the pending notice and timer are left alone.
    if (engine != nullptr) {
        BYTE next_notice = 0;
        if (!trunk) {
            if (reception != GSS_RECEPTION_CARRIER)
                next_notice = 1;
            else if (changed)
                next_notice = 4;
        } else {
            if (reception != GSS_RECEPTION_TRUNK_CALL)
                next_notice = 5;
            else if (changed)
                next_notice = 7;
        }
        if (next_notice != 0) {
            notice = next_notice;
            engine_arm_step_timer(engine);
        }
    }
    const bool open = dev->squelch_open != 0;
    // Written after the notices are chosen. An idle state stored here makes the next reply count
    // as a new carrier or call.
    reception = trunk ? (open ? GSS_RECEPTION_TRUNK_CALL : GSS_RECEPTION_TRUNK_IDLE)
                      : (open ? GSS_RECEPTION_CARRIER : GSS_RECEPTION_NO_CARRIER);

    const BYTE model = driver_area_byte(dev, GSS_AREA_MODEL);
    // These are the codes of the BCD996XT and BCD396XT in uniden_gss_model_of_name; only for them
    // are the three further fields read.
    if (model == 15 || model == 16) {
        for (int i = 0; i < 3 && *p != 0; ++i) {
            WORD value;
            if (strncasecmp(p, "NONE", 4) == 0)
                value = 0xFFFF;
            else
                value = i < 2 ? WORD(uniden_gss_read_uint(&p)) : 123;
            driver_area_set_word(dev, GSS_AREA_EXTRA_VALUES + 2 * std::size_t(i), value);
            to_field_end(&p);
            skip_comma(&p);
        }
    }
}

// ---- "GID" -------------------------------------------------------------------------------------

void parse_gid(device* dev, const char* fields) {
    // An empty type field leaves the former type, group text and flag as they were.
    if (fields[0] == ',' || fields[0] == 0) return;
    const char* p = fields;
    const char* end = p;
    to_field_end(&end);
    const std::size_t length = std::size_t(end - p);
    BYTE type = 0;
    for (const name_code& known : system_types)
        if (std::strlen(known.name) == length && std::strncmp(p, known.name, length) == 0) type = known.code;
    dev->status_flags = (dev->status_flags & ~DWORD(GSS_STATUS_SYSTEM_TYPE)) | type;
    p = end;
    skip_comma(&p);
    char* gid = reinterpret_cast<char*>(&driver_area_byte(dev, GSS_AREA_GID_TEXT));
    std::size_t i = 0;
    for (; i < 8 && p[i] != 0 && p[i] != ','; ++i)
        gid[i] = p[i];
    // The area holds eight characters and a NUL. For "1234" this clears the last five bytes, and
    // for a full text just the ninth.
    std::memset(gid + i, 0, 9 - i);
    to_field_end(&p);
    skip_comma(&p);
    set_status_flag(dev, GSS_STATUS_GID_FLAG, p[0] == '1');
}

// ---- System list -------------------------------------------------------------------------------

gss_system_entry* entry_being_read(device* dev) {
    // Both "TRN" and "SIN" write to the entry at the read index, and only parse_sin moves that
    // index on. The "TRN" of a system therefore has to be parsed before its "SIN". Past the end of
    // the list the answer is null.
    DWORD count = 0;
    gss_system_entry* systems = uniden_gss_systems(dev, &count);
    const DWORD read = driver_area_dword(dev, GSS_AREA_READ_INDEX);
    return systems != nullptr && read < count ? &systems[read] : nullptr;
}

// Where each model's "SIN" carries its fields: the lock field (-1: none), next index, second
// and first value, and whether field 17 carries the two flags.
struct sin_layout {
    BYTE types[3];
    // Field numbers count from 0 behind the reply code. The layouts differ by model, so a new
    // model needs a row here to have its links read.
    int lock, next, second, first;
    bool field17;
};
constexpr sin_layout sin_layouts[] = {
    {{94, 0, 0}, 7, 10, 11, 13, false},
    {{101, 107, 0}, 6, 12, 13, 15, false},
    {{104, 106, 0}, 6, 12, 13, 15, true},
    {{128, 129, 138}, -1, 12, 13, 15, true},
};

void parse_sin(device* dev, const char* fields) {
    gss_system_entry* entry = entry_being_read(dev);
    // "OK" only acknowledges a command that set something, and must not be stored as a system's
    // data.
    if (entry == nullptr || is_ok(fields)) return;
    const char* p = nth_field(fields, 1);
    if (p != nullptr) uniden_gss_read_text16(&p, entry->name);
    // The reader fills 16 characters without a terminator, so the name needs a 17th byte for the
    // NUL.
    entry->name[16] = 0;
    p = nth_field(fields, 2);
    // A field that does not begin with a digit means no quick key, kept as 255.
    entry->quick_key = p != nullptr && uniden_gss_replies_is_digit(*p) ? BYTE(reply_read_int(&p)) : 255;
    // Flags are only added here and below, never taken away.
    if (int_field(fields, 4) != 0) entry->flags |= GSS_SYSTEM_LOCKED;
    for (const sin_layout& layout : sin_layouts) {
        if (dev->Type != layout.types[0] && dev->Type != layout.types[1] && dev->Type != layout.types[2])
            continue;
        if (layout.lock >= 0 && int_field(fields, layout.lock) != 0) entry->flags |= GSS_SYSTEM_HOLD;
        entry->next_index = DWORD(int_field(fields, layout.next));
        entry->second_value = DWORD(int_field(fields, layout.second));
        entry->first_value = DWORD(int_field(fields, layout.first));
        if (layout.field17) {
            const std::int32_t value = int_field(fields, 17);
            if (value == 1) entry->flags |= GSS_SYSTEM_FIELD17_1;
            if (value == 2) entry->flags |= GSS_SYSTEM_FIELD17_2;
        }
        break;
    }
    // The entry was reached through the link of the one before, so its own index is the stored
    // next index. It has to be copied before the following line replaces that with this entry's
    // link.
    entry->own_index = driver_area_dword(dev, GSS_AREA_NEXT_INDEX);
    driver_area_set_dword(dev, GSS_AREA_NEXT_INDEX, entry->next_index);
    // Moves on to the next entry, so any later reply for this system would land in the wrong
    // place.
    driver_area_set_dword(dev, GSS_AREA_READ_INDEX, driver_area_dword(dev, GSS_AREA_READ_INDEX) + 1);
}

void parse_trn(device* dev, const char* fields) {
    gss_system_entry* entry = entry_being_read(dev);
    if (entry == nullptr || is_ok(fields)) return;
    // The order is that of the reply's first five fields. The fourth sets the same GSS_SYSTEM_HOLD
    // flag that parse_sin takes from its lock field.
    constexpr BYTE bits[] = {GSS_SYSTEM_TRN_0, GSS_SYSTEM_TRN_1, GSS_SYSTEM_TRN_2, GSS_SYSTEM_HOLD,
                             GSS_SYSTEM_TRN_4};
    const char* p = fields;
    for (BYTE bit : bits) {
        if (reply_read_int(&p) != 0) entry->flags |= bit;
        skip_field(&p);
    }
}

void parse_csg(device* dev, const char* fields) {
    if (is_ok(fields)) return;
    WORD word = 0;
    // A '0' sets the bit, first character lowest: "0111111110" gives 0x0201. This is the form in
    // which search_groups sends its word.
    for (int i = 0; i < 10 && fields[i] != 0; ++i)
        if (fields[i] == '0') word = WORD(word | (1u << i));
    driver_area_set_word(dev, GSS_AREA_CSG_WORD, word);
}

void parse_qsl(device* dev, const char* fields) {
    if (is_ok(fields)) return;
    WORD* first = uniden_gss_qsl_table(dev, 0);
    WORD* second = uniden_gss_qsl_table(dev, 1);
    if (first == nullptr || second == nullptr) return;
    // Cleared first, so groups missing from a short reply end up empty instead of keeping old
    // bits.
    std::memset(first, 0, GSS_QSL_WORDS * sizeof(WORD));
    std::memset(second, 0, GSS_QSL_WORDS * sizeof(WORD));
    const char* p = fields;
    for (int group = 0; group < GSS_QSL_WORDS && *p != 0; ++group) {
        for (int k = 1; k <= 10 && *p != 0; ++k, ++p) {
            // The group's digits stand for 1 to 9 and then 0, the order in which
            // quick_search_lockouts sends them.
            const WORD bit = WORD(1u << (k % 10));
            // '1' marks a position in both tables and '2' in the second only. The group
            // "1200000000" gives 0x4002 in the first table and 0x4006 in the second; a group of
            // zeros leaves both words 0.
            if (*p == '1') first[group] = WORD(first[group] | bit);
            if (*p == '1' || *p == '2') {
                second[group] = WORD(second[group] | bit);
                first[group] = WORD(first[group] | 0x4000);
                second[group] = WORD(second[group] | 0x4000);
            }
        }
        if (*p != 0) ++p; // the separator
    }
    uniden_gss_publish_qsl(dev);
}

// ---- Dispatch ----------------------------------------------------------------------------------

void parse_version(device* dev, const char* fields) {
    // Passes over any words before the number.
    const char* p = fields;
    while (*p != 0 && !uniden_gss_replies_is_digit(*p))
        ++p;
    DWORD parts[3] = {};
    for (DWORD& part : parts) {
        part = uniden_gss_read_uint(&p) & 255;
        if (*p != '.') break;
        ++p;
    }
    // One byte per part makes versions comparable as plain numbers: "1.02.03" becomes 0x010203.
    // Parts that are absent count as 0.
    driver_area_set_dword(dev, GSS_AREA_FIRMWARE, parts[0] << 16 | parts[1] << 8 | parts[2]);
}

void parse_code(device* dev, const char* code, const char* fields, scan_engine* engine) {
    // "OK" alone means that a command was accepted. For several codes it separates the answer to a
    // setting from one that carries values.
    const bool ok = is_ok(fields);
    BYTE& error = driver_area_byte(dev, GSS_AREA_ERROR);
    const char* p = fields;
    if (std::strcmp(code, "KEY") == 0 || std::strcmp(code, "QSH") == 0) {
        if (!ok) error = 255;
    } else if (std::strcmp(code, "PRG") == 0 || std::strcmp(code, "EPG") == 0) {
        if (ok)
            driver_area_byte(dev, GSS_AREA_PROGRAMMING) = code[0] == 'P' ? 255 : 0;
        else
            error = 255;
    } else if (std::strcmp(code, "MDL") == 0) {
        driver_area_byte(dev, GSS_AREA_MODEL) = uniden_gss_model_of_name(fields);
    } else if (std::strcmp(code, "VER") == 0) {
        parse_version(dev, fields);
    } else if (std::strcmp(code, "ESN") == 0) {
        char* esn = reinterpret_cast<char*>(&driver_area_byte(dev, GSS_AREA_ESN));
        uniden_gss_read_text16(&p, esn);
        esn[16] = 0;
    } else if (std::strcmp(code, "VOL") == 0 || std::strcmp(code, "SQL") == 0) {
        // After a setting command the answer is just "OK", and the stored level stays as it was.
        if (!ok)
            driver_area_byte(dev, code[0] == 'V' ? GSS_AREA_VOLUME : GSS_AREA_SQUELCH) =
                BYTE(uniden_gss_read_uint(&p));
    } else if (std::strcmp(code, "WIN") == 0) {
        driver_area_byte(dev, GSS_AREA_WINDOW) = BYTE(uniden_gss_read_uint(&p));
        skip_comma(&p);
        set_last_frequency(dev, uniden_gss_read_uint(&p));
    } else if (std::strcmp(code, "PWR") == 0) {
        take_reading(dev, &p);
        set_last_frequency(dev, uniden_gss_read_uint(&p));
        // Marks the reading as new; the squelch state is not part of this reply and stays as it
        // is.
        dev->link_control_1 |= GSS_FLAG_NEW_SIGNAL;
    } else if (std::strcmp(code, "CSC") == 0 || std::strcmp(code, "QSC") == 0) {
        if (ok) return; // the tune's acknowledgement carries no reading
        take_reading(dev, &p);
        set_last_frequency(dev, uniden_gss_read_uint(&p));
        skip_comma(&p);
        dev->squelch_open = uniden_gss_read_uint(&p) != 0 ? 255 : 0;
        dev->link_control_1 |= GSS_FLAG_RECEPTION | GSS_FLAG_NEW_SIGNAL;
    } else if (std::strcmp(code, "GLG") == 0) {
        parse_glg(dev, fields, engine);
    } else if (std::strcmp(code, "GID") == 0) {
        parse_gid(dev, fields);
    } else if (std::strcmp(code, "STS") == 0) {
        // The radio type selects the layout, because the fields behind the display lines differ.
        // Every type not named here is read in the full layout.
        switch (dev->Type) {
        case 94:
            uniden_gss_sts_two_line(dev, fields);
            break;
        case 101:
        case 107:
            uniden_gss_sts_compact(dev, fields);
            break;
        default:
            uniden_gss_sts_full(dev, fields);
            break;
        }
    } else if (std::strcmp(code, "SCT") == 0) {
        driver_area_set_dword(dev, GSS_AREA_SYSTEM_COUNT, uniden_gss_read_uint(&p));
    } else if (std::strcmp(code, "SIH") == 0) {
        driver_area_set_dword(dev, GSS_AREA_HEAD_INDEX, uniden_gss_read_uint(&p));
    } else if (std::strcmp(code, "TRN") == 0) {
        parse_trn(dev, fields);
    } else if (std::strcmp(code, "SIN") == 0) {
        parse_sin(dev, fields);
    } else if (std::strcmp(code, "CSG") == 0) {
        parse_csg(dev, fields);
    } else if (std::strcmp(code, "QSL") == 0) {
        parse_qsl(dev, fields);
    } else {
        // An unknown code is reported in the same way as a refused command.
        error = 255;
    }
}

} // namespace

// ---- Readers -----------------------------------------------------------------------------------

DWORD uniden_gss_read_uint(const char** cursor) {
    // Spaces on both sides of the number are passed over. Without a digit the result is 0, and the
    // cursor stands on the character that was found.
    const char* p = *cursor;
    while (*p == ' ')
        ++p;
    DWORD value = 0;
    // Stops at the largest 32-bit value instead of wrapping round: once the number passes
    // 429496728, a further digit gives 0xFFFFFFFF, and more digits keep it there.
    for (; uniden_gss_replies_is_digit(*p); ++p)
        value = value > (0xFFFFFFFFu - 9) / 10 ? 0xFFFFFFFFu : value * 10 + DWORD(*p - '0');
    while (*p == ' ')
        ++p;
    *cursor = p;
    return value;
}

// Copies at most 16 characters, fills the rest with zeros and leaves the cursor on the comma or
// NUL. A full field gets no terminator, so callers that need one add it themselves. With a null
// field the text is only skipped.
void uniden_gss_read_text16(const char** cursor, char* field) {
    const char* p = *cursor;
    std::size_t i = 0;
    for (; *p != 0 && *p != ','; ++p, ++i)
        if (field != nullptr && i < 16) field[i] = *p;
    if (field != nullptr && i < 16) std::memset(field + i, 0, 16 - i);
    *cursor = p;
}

BYTE uniden_gss_signal_of_reading(DWORD reading) {
    // Larger readings count as 600. That scales to index 256, one past the table, which the next
    // limit brings back to 255.
    if (reading > 600) reading = 600;
    int index = int(float(reading) * 256.0f / 600.0f);
    if (index > 255) index = 255;
    // Maps -127..0 dBm to 0..254. A reading of 300 is index 128, which holds -96 dBm and gives 62.
    return BYTE(2 * reading_dbm[index] + 254);
}

BYTE uniden_gss_model_of_name(const char* name) {
    struct model_name {
        const char* text;
        // Needed where one name begins another: "BCT15X" would otherwise match "BCT15". Names
        // without it may be followed by more text.
        bool whole; // the name must end the line
        BYTE code;
    };
    static constexpr model_name names[] = {
        {"BCD396T", false, 11}, {"BCD996T", false, 12}, {"BCD396XT", false, 16}, {"BCD996XT", false, 15},
        {"BCT15", true, 13},    {"BC246T", true, 8},    {"BR330", true, 14},     {"BCT15X", true, 17},
    };
    for (const model_name& known : names) {
        const std::size_t length = std::strlen(known.text);
        // The character behind the name may be read here, since the text is known to match up to
        // that point.
        if (std::strncmp(name, known.text, length) == 0 && (!known.whole || name[length] == 0))
            return known.code;
    }
    return GSS_MODEL_UNKNOWN;
}

// Reads the first "GLG" field, either a frequency or a talk group ID in one of several notations.
// Answers 1 only when it differs from the stored one. The tests run from the most specific form to
// the plain number, so their order matters.
int uniden_gss_parse_id(device* dev, const char** cursor) {
    const char* text = *cursor;
    int length = 0;
    int mark_at = -1;
    char mark = 0;
    // At most ten characters are examined. If several marks occur the last one counts, so
    // "1-02-123" has its mark at 4.
    while (length < 10 && text[length] != 0 && text[length] != ',') {
        const char c = text[length];
        if (c == '.' || c == '-' || c == 'i') {
            mark = c;
            mark_at = length;
        }
        ++length;
    }
    // Moves the caller's cursor at once, whatever the text turns out to be; `text` still points at
    // the start of the field.
    to_field_end(cursor);
    if (length == 0) return 0;

    // A decimal point or eight characters without a mark make it a frequency: "155.1234" and
    // "01551234" both give 155123400.
    if ((length == 8 && mark == 0) || mark == '.') {
        DWORD hz;
        if (mark == '.') {
            // Four decimals: hundreds of hertz.
            DWORD fraction = 0;
            int decimals = 0;
            for (int i = mark_at + 1; i < length && decimals < 4; ++i, ++decimals)
                fraction = fraction * 10 + (uniden_gss_replies_is_digit(text[i]) ? DWORD(text[i] - '0') : 0);
            // Fills up short fractions: "155.25" counts 25, then 2500, and so adds 250000.
            for (; decimals < 4; ++decimals)
                fraction *= 10;
            hz = digits_value(text, 0, mark_at) * 1000000 + fraction * 100;
        } else {
            hz = digits_value(text, 0, length) * 100;
        }
        // Frequency and trunk ID exclude each other here, and parse_glg picks its notices by this
        // flag.
        dev->link_control_1 = (dev->link_control_1 | GSS_FLAG_FREQUENCY) & ~DWORD(GSS_FLAG_TRUNK_ID);
        if (hz == dev->current_vfo.frequency) return 0;
        dev->current_vfo.frequency = hz;
        return 1;
    }

    scan_id_record id;
    // Only parts_valid is kept from the stored ID. Clearing the whole record includes any padding
    // bytes, which the memcmp below compares too.
    std::memcpy(&id, &dev->current_id, sizeof id);
    const BYTE parts_valid = id.parts_valid;
    std::memset(&id, 0, sizeof id);
    id.parts_valid = parts_valid;
    // A first choice by the type from the last "GID". The notations below replace it where the
    // text itself tells the system.
    switch (dev->status_flags & GSS_STATUS_SYSTEM_TYPE) {
    case GSS_SYSTEM_TYPE_EDN:
        id.system = 8;
        break;
    case GSS_SYSTEM_TYPE_EDW:
        id.system = 6;
        break;
    case GSS_SYSTEM_TYPE_LTR:
        id.system = 3;
        break;
    case GSS_SYSTEM_TYPE_NONE:
    case 12:
    case 13:
    case 14:
    case 15:
        id.id_flags = 0x4;
        break;
    default:
        id.system = 2;
        break;
    }
    // The number stands behind the 'i', and anything before it is dropped. The system chosen above
    // is kept.
    if (mark == 'i' && mark_at + 1 < length && uniden_gss_replies_is_digit(text[mark_at + 1])) {
        id.value = digits_value(text, mark_at + 1, length);
        id.id_flags = WORD(id.id_flags | 0x5);
    } else if (length >= 5 && text[1] == '-' && text[4] == '-') {
        const DWORD area_bit = digits_value(text, 0, 1) & 1;
        // The form a-bb-ccc packed into one number: "1-02-123" gives 123 + 2 * 256 + 8192 = 8827.
        id.value = digits_value(text, 5, length) + 256 * digits_value(text, 2, 4) + 8192 * area_bit;
        id.id_flags = WORD(id.id_flags & ~0x4);
        id.system = 3;
    } else if (text[0] == '7') {
        id.value = digits_value(text, 0, length);
        id.id_flags = WORD(id.id_flags | 0x1);
        id.system = 2;
    } else if (mark == '-' && (mark_at == 4 || mark_at == 3)) {
        // One digit, then two or three up to the dash, then the rest: "100-12" gives the parts 1,
        // 0 and 12 and the value 65548.
        const DWORD b = digits_value(text, 0, 1);
        const DWORD c = digits_value(text, 1, mark_at);
        const DWORD d = digits_value(text, mark_at + 1, length);
        id.value = b << 16 | c << 8 | d;
        id.part1 = BYTE(b);
        id.part2 = BYTE(c);
        id.part3 = BYTE(d);
        id.system = 1;
    } else if (mark == '-' && mark_at == 2) {
        const DWORD agency = digits_value(text, 0, 2);
        // Two digits behind the dash are the fleet and a third is the subfleet: "05-123" gives 5,
        // 12 and 3, and the value 5 * 128 + 12 * 8 + 3 = 739. The parts are stored unmasked, while
        // the value keeps only 4, 4 and 3 bits of them.
        const DWORD fleet = digits_value(text, 3, 5 < length ? 5 : length);
        const DWORD subfleet = length > 5 ? digits_value(text, 5, 6) : 0;
        id.value = (agency & 15) << 7 | (fleet & 15) << 3 | (subfleet & 7);
        id.part1 = BYTE(agency);
        id.part2 = BYTE(fleet);
        id.part3 = BYTE(subfleet);
        id.system = 6;
    } else {
        // A plain talk group: bit 2 stays as the system type left it (set only without a known
        // type), as the ID flags are defined.
        id.value = digits_value(text, 0, length);
    }
    // Compares the whole record, so a change of system or flags counts as a new ID even when the
    // number is the same.
    const bool changed = std::memcmp(&id, &dev->current_id, sizeof id) != 0;
    std::memcpy(&dev->current_id, &id, sizeof id);
    std::memcpy(&dev->current_vfo.id, &id, sizeof id);
    dev->link_control_1 |= GSS_FLAG_TRUNK_ID;
    if (changed) dev->status_word = WORD(dev->status_word | DEVICE_STATUS_NEW_ID);
    return changed ? 1 : 0;
}

void uniden_gss_parse_mode(device* dev, const char** cursor) {
    const char* p = *cursor;
    struct mode_word {
        const char* prefix;
        BYTE modulation;
        // The number of characters to step over, which may be more than the prefix: "N" stands for
        // a word of three letters. The loop still stops at a comma or the end.
        int length;
    };
    static constexpr mode_word modes[] = {
        {"A", MOD_AM, 2}, {"FMB", 6, 3}, // FM-B keeps the code 6 the radio windows know
        {"F", MOD_FM, 2}, {"N", MOD_FM_N, 3}, {"W", MOD_FM_W, 3},
    };
    for (const mode_word& mode : modes) {
        // If no word matches, neither the modulation nor the cursor changes, and the caller skips
        // the field.
        if (!begins(p, mode.prefix)) continue;
        dev->current_vfo.modulation = mode.modulation;
        for (int i = 0; i < mode.length && *p != 0 && *p != ','; ++i)
            ++p;
        *cursor = p;
        return;
    }
}

void uniden_gss_parse_tone(device* dev, const char** cursor) {
    const char* p = *cursor;
    // On any other reception the current ID may be a talk group, which a tone must not overwrite.
    if (driver_area_byte(dev, GSS_AREA_RECEPTION) != GSS_RECEPTION_CARRIER) return;
    if (*p == 0 || *p == ',') return;
    const DWORD code = uniden_gss_read_uint(&p);
    *cursor = p;
    scan_id_record& id = dev->current_id;
    if (code == 0) {
        // No tone now: only an ID that holds a tone (4) or a digital code (5) is cleared, so other
        // IDs survive.
        if (id.system == 4 || id.system == 5) {
            id.value = 0;
            id.id_flags = 0;
            id.system = 0;
        }
        return;
    }
    if (code >= 64 && code <= 113) {
        // Tenths of a hertz: code 64 is 670, or 67.0 Hz.
        id.value = ctcss_tones[code - 64];
        id.system = 4;
    } else if (code >= 128 && code <= 231) {
        const WORD written = dcs_codes[code - 128];
        // The table has the octal digits written as a decimal number, so each digit is weighted by
        // 8: code 128 is 023, stored as 2 * 8 + 3 = 19.
        id.value = DWORD((written / 100) * 64 + (written / 10 % 10) * 8 + written % 10);
        id.system = 5;
    } else {
        // Codes outside both ranges leave the former ID and raise no new-ID status.
        return;
    }
    dev->status_word = WORD(dev->status_word | DEVICE_STATUS_NEW_ID);
}

int uniden_gss_read_display_line(device* dev, const char** cursor, int line) {
    char* stored = uniden_gss_display_line_buffer(dev, line);
    // Read into a local copy first, so the glyphs are examined even when the line has no buffer.
    char text[16] = {};
    uniden_gss_read_text16(cursor, text);
    if (stored != nullptr) std::memcpy(stored, text, sizeof text);
    int bars = 0;
    for (int i = 0; i < 16; ++i) {
        // The glyph codes lie above 127, where a signed char would be negative and never match.
        const BYTE glyph = BYTE(text[i]);
        for (const glyph_flag& known : glyph_flags)
            if (glyph == known.glyph) dev->status_flags |= known.flag;
        if (glyph == glyph_sweep_repeat) dev->current_vfo.lockout_counter = 255;
        if (glyph == glyph_attenuator) dev->current_vfo.attenuation = 255;
        // Keeps the highest bar found in the line, not the number of bar glyphs.
        for (int bar = 0; bar < 5; ++bar)
            if (glyph == signal_bar_glyphs[bar] && bar + 1 > bars) bars = bar + 1;
    }
    // The two letters must fill the last two of the 16 columns.
    if (text[14] == 'W' && text[15] == 'X') dev->status_flags |= GSS_STATUS_WIDE_DISPLAY;
    return bars;
}

void uniden_gss_sts_full(device* dev, const char* fields) {
    begin_sts(dev, false);
    const char* p = fields;
    // The inner call runs first and moves p behind the flag string. Since the outer call gets the
    // address of p, it starts at the first display line.
    read_sts_lines(dev, &p, read_sts_flags(dev, &p));
    skip_fields(&p, 4);
    set_status_flag(dev, GSS_STATUS_STS_NUMBER_1, read_flag_number(&p));
    set_status_flag(dev, GSS_STATUS_STS_NUMBER_2, read_flag_number(&p));
    const DWORD value = uniden_gss_read_uint(&p);
    // Only firmware older than GSS_FIRMWARE_SWEEP takes its signal from this field. A level of 5
    // gives 210, and from 7 on the limit of 254 holds.
    if (driver_area_dword(dev, GSS_AREA_FIRMWARE) < GSS_FIRMWARE_SWEEP) {
        dev->signal = BYTE(value * 42 > 254 ? 254 : value * 42);
        dev->link_control_1 |= GSS_FLAG_NEW_SIGNAL;
    }
    uniden_gss_take_signal(dev, uniden_gss_engine(dev));
}

void uniden_gss_sts_compact(device* dev, const char* fields) {
    begin_sts(dev, false);
    const bool old_firmware = driver_area_dword(dev, GSS_AREA_FIRMWARE) < GSS_FIRMWARE_SWEEP;
    // Cleared so that the bars of this reply alone decide the signal on old firmware.
    if (old_firmware) dev->signal = 0;
    const char* p = fields;
    const int bars = read_sts_lines(dev, &p, read_sts_flags(dev, &p));
    if (bars > dev->signal) dev->signal = BYTE(bars);
    if (old_firmware) {
        // Brings the bars to the common 0..254 scale: 3 bars give 126.
        dev->signal = BYTE(dev->signal * 42 > 254 ? 254 : dev->signal * 42);
        dev->link_control_1 |= GSS_FLAG_NEW_SIGNAL;
    }
    skip_fields(&p, 2);
    set_status_flag(dev, GSS_STATUS_STS_NUMBER, read_flag_number(&p));
    uniden_gss_take_signal(dev, uniden_gss_engine(dev));
}

void uniden_gss_sts_two_line(device* dev, const char* fields) {
    // GSS_STATUS_WIDE_DISPLAY is kept here, unlike in the other two layouts.
    begin_sts(dev, true);
    const char* p = fields;
    const int lines = read_sts_flags(dev, &p);
    // Never reads more than two lines, even if the flag string is longer.
    read_sts_lines(dev, &p, lines < 2 ? lines : 2);
    skip_fields(&p, 4);
    set_status_flag(dev, GSS_STATUS_STS_NUMBER, read_flag_number(&p));
}

void uniden_gss_parse_reply(device* dev) {
    scan_engine* engine = uniden_gss_engine(dev);
    // The waiting step is released before the line is looked at, so a damaged or unknown reply
    // also lets the driver go on. The error byte must be cleared here, ahead of parse_code, which
    // only sets it.
    dev->reply_flag = 255;
    driver_area_byte(dev, GSS_AREA_REPLY_PENDING) = 0;
    driver_area_byte(dev, GSS_AREA_ERROR) = 0;
    device_step_cancel(dev);
    // Outside the idle state the next step is due almost at once, instead of waiting for its
    // former time.
    if (dev->driver_state != GSS_STATE_IDLE) uniden_gss_arm(dev, 1);

    const char* line = uniden_gss_receive_line(dev);
    if (line[0] == ' ') trace_write("RX BLK", line, dev->driver_state);
    const char* p = line;
    // Anything in front of the first capital letter is skipped, so a disturbed start does not lose
    // the reply.
    while (*p != 0 && !(*p >= 'A' && *p <= 'Z'))
        ++p;
    // Fewer than three characters cannot hold a code. The tests run in order, so nothing behind
    // the NUL is read.
    if (p[0] == 0 || p[1] == 0 || p[2] == 0) return;
    const char code[4] = {p[0], p[1], p[2], 0};
    p += 3;
    skip_comma(&p);
    if (is_ok(p)) dev->link_control_1 |= GSS_FLAG_OK;
    // A '$' behind the code means that the rest is an NMEA sentence, which has its own parser
    // whatever the code was.
    if (*p == '$') {
        nmea_parse_sentence(dev, p);
        return;
    }
    parse_code(dev, code, p, engine);
}
