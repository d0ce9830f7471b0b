// The Uniden GSS pass-through programmer: turns the head of the engine's deferred-command table
// into scanner commands, one poll slot at a time.
#include "drivers/aor_uniden/uniden_gss.h"

#include "core/scan_commands.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// Which words of the command select the form.
enum class word_form : BYTE { any, narrow, wide }; // wide: the word is above 255

// A row applies when the op, the low byte of the index, the index's size and the radio type all
// fit. The first such row wins, so a wide row has to stand before the any row for the same op,
// kind and types.
struct object_format {
    BYTE op;
    BYTE kind_first, kind_last;
    word_form form;
    // Shorter lists are filled up with zeros, which has_type skips, so a radio type of 0 never
    // matches a row.
    BYTE types[4]; // 0 = unused place
    // The first "%u" takes the command's id and the second the 0 or 1 from second_number. The
    // commas around them leave the other fields empty.
    const char* text;
};

// clang-format off
constexpr object_format object_formats[] = {
    // ECMD_LOCKOUT
    {1, 1, 1, word_form::any, {94}, "SIN,%u,,,,%u,,,,\r"},
    {1, 1, 1, word_form::any, {101, 107}, "SIN,%u,,,,%u,,,,,,\r"},
    {1, 1, 1, word_form::any, {104, 106}, "SIN,%u,,,,%u,,,,,,,,,,,,,\r"},
    {1, 1, 1, word_form::any, {128, 129, 138}, "SIN,%u,,,,%u,,,,,,,,,,,,,,,,,\r"},
    {1, 2, 3, word_form::any, {94, 101, 107}, "GIN,%u,,,%u\r"},
    {1, 2, 2, word_form::wide, {104, 106}, "SIF,%u,,,,%u,,,,,,,,,,,\r"},
    {1, 2, 3, word_form::any, {104, 106}, "GIN,%u,,,%u\r"},
    {1, 2, 2, word_form::wide, {128, 129, 138}, "SIF,%u,,,,%u,,,,,,,,,,,,,,,\r"},
    {1, 2, 3, word_form::any, {128, 129, 138}, "GIN,%u,,,%u,,,,\r"},
    {1, 4, 4, word_form::any, {94}, "CIN,%u,,,,,,,%u,,,\r"},
    {1, 4, 4, word_form::wide, {101, 107}, "TFQ,%u,,,%u\r"},
    {1, 4, 4, word_form::any, {101, 107}, "CIN,%u,,,,,,%u,,,,\r"},
    {1, 4, 4, word_form::wide, {104, 106}, "TFQ,%u,,,,%u,\r"},
    {1, 4, 4, word_form::any, {104, 106}, "CIN,%u,,,,,,%u,,,,,,\r"},
    {1, 4, 4, word_form::wide, {128, 129, 138}, "TFQ,%u,,,%u,,,,\r"},
    {1, 4, 4, word_form::any, {128, 129, 138}, "CIN,%u,,,,,,%u,,,,,,,,,,,\r"},
    {1, 5, 5, word_form::any, {94}, "TIN,%u,,,%u,\r"},
    {1, 5, 5, word_form::any, {101, 107}, "TIN,%u,,,%u,,,\r"},
    {1, 5, 5, word_form::any, {104, 106}, "TIN,%u,,,%u,,,,,\r"},
    {1, 5, 5, word_form::any, {128, 129, 138}, "TIN,%u,,,%u,,,,,,,,,\r"},
    {1, 6, 8, word_form::any, {104, 106}, "LIN,%u,,,%u,,,,,,,\r"},
    {1, 6, 8, word_form::any, {128, 138}, "LIN,%u,,,%u,,,,,,,,,\r"},
    // 14
    {14, 1, 1, word_form::any, {94}, "SIN,%u,,,,,%u,,,\r"},
    {14, 1, 1, word_form::any, {101, 107}, "SIN,%u,,,,,,,,%u,,\r"},
    {14, 2, 2, word_form::wide, {104, 106}, "SIF,%u,,,,,,%u,,,,,,,,,\r"},
    {14, 2, 2, word_form::any, {128, 129, 138}, "SIF,%u,,,,,,%u,,,,,,,,,,,,,\r"},
    {14, 4, 4, word_form::any, {94}, "CIN,%u,,,,,,,,,%u,\r"},
    {14, 4, 4, word_form::narrow, {101, 107}, "CIN,%u,,,,,,,,%u,,\r"},
    {14, 4, 4, word_form::narrow, {104, 106}, "CIN,%u,,,,,,,,%u,,,,\r"},
    {14, 4, 4, word_form::narrow, {128, 129, 138}, "CIN,%u,,,,,,,,%u,,,,,,,,,\r"},
    // 35
    {35, 1, 1, word_form::any, {94}, "TRN,%u,%u,,,,,,,,,,,,,,,,\r"},
    {35, 1, 1, word_form::any, {101, 107, 104, 106}, "TRN,%u,%u,,,,,,,,,,,,,,,,,,,\r"},
    {35, 1, 1, word_form::any, {128, 129, 138}, "TRN,%u,%u,,,,,,,,,,,,,,,,,,,,,,,,\r"},
    // 39
    {39, 1, 1, word_form::any, {94}, "SIN,%u,,,,,,,%u,\r"},
    {39, 1, 1, word_form::any, {101, 107}, "SIN,%u,,,,,,%u,,,,\r"},
    {39, 1, 1, word_form::any, {104, 106}, "SIN,%u,,,,,,%u,,,,,,,,,,,\r"},
    // 44
    {44, 1, 1, word_form::any, {104, 106}, "SIN,%u,,,,,,,,,,,,%u,,,,,\r"},
    {44, 1, 1, word_form::any, {128, 138}, "SIN,%u,,,,,,,,,,,,%u,,,,,,,,,\r"},
    {44, 4, 4, word_form::wide, {104, 106}, "TFQ,%u,,,,,%u\r"},
    {44, 4, 4, word_form::any, {104, 106}, "CIN,%u,,,,,,,,,,,%u,\r"},
    {44, 4, 4, word_form::wide, {128, 138}, "TFQ,%u,,,,%u,,,\r"},
    {44, 4, 4, word_form::any, {128, 138}, "CIN,%u,,,,,,,,,,,%u,,,,,,\r"},
    {44, 5, 5, word_form::any, {104, 106}, "TIN,%u,,,,,,,%u,\r"},
    {44, 5, 5, word_form::any, {128, 138}, "TIN,%u,,,,,,,%u,,,,,\r"},
    // 45
    {45, 1, 1, word_form::any, {94}, "TRN,%u,,,,,%u,,,,,,,,,,,,\r"},
    {45, 1, 1, word_form::any, {101, 104, 106, 107}, "TRN,%u,,,,,%u,,,,,,,,,,,,,,,\r"},
};

// Custom search ranges ("CSP", op 46) by the argument byte; the range number is the word.
struct range_format {
    // Either byte may match the command's argument. A row for a single argument repeats it, as in
    // {37, 37}.
    BYTE args[2];
    BYTE types[3];
    // Formats for arguments 8, 19, 37 and 38 take two numbers. Those for 39 take the range number
    // and then a text through "%s".
    const char* text;
};
constexpr range_format range_formats[] = {
    {{8, 19}, {101, 107}, "CSP,%u,,,,,,,,,,%u,,,\r"},
    {{8, 19}, {104, 106}, "CSP,%u,,,,,,,,,,%u,,,,,,\r"},
    {{8, 19}, {128, 129, 138}, "CSP,%u,,,,,,,,,,%u,,,,,,,,,,\r"},
    {{37, 37}, {94}, "CSP,%u,,%u,,,,,,\r"},
    {{37, 37}, {101, 107}, "CSP,%u,,%u,,,,,,,,,,,\r"},
    {{37, 37}, {104, 106}, "CSP,%u,,%u,,,,,,,,,,,,,,\r"},
    {{37, 37}, {128, 129, 138}, "CSP,%u,,%u,,,,,,,,,,,,,,,,,,\r"},
    {{38, 38}, {94}, "CSP,%u,,,%u,,,,,\r"},
    {{38, 38}, {101, 107}, "CSP,%u,,,%u,,,,,,,,,,\r"},
    {{38, 38}, {104, 106}, "CSP,%u,,,%u,,,,,,,,,,,,,\r"},
    {{38, 38}, {128, 129, 138}, "CSP,%u,,,%u,,,,,,,,,,,,,,,,,\r"},
    {{39, 39}, {94}, "CSP,%u,,,,%s,,,,\r"},
    {{39, 39}, {101, 107}, "CSP,%u,,,,%s,,,,,,,,,\r"},
    {{39, 39}, {104, 106}, "CSP,%u,,,,%s,,,,,,,,,,,,\r"},
    {{39, 39}, {128, 129, 138}, "CSP,%u,,,,%s,,,,,,,,,,,,,,,,\r"},
};

// The argument byte that makes the second number 1, per op.
struct op_selector {
    BYTE op, selector;
};
// Any other argument of these ops gives 0. For op 46 this decides between the two lock arguments:
// 8 sends 1 and 19 sends 0.
constexpr op_selector selectors[] = {{1, 8}, {14, 17}, {35, 36}, {39, 31}, {44, 28}, {45, 33}, {46, 8}};

#define GSS_KEYS_396_MENU_5 "KEY,H,P\rKEY,M,P\rKEY,>,P\rKEY,>,P\rKEY,>,P\rKEY,>,P\rKEY,>,P\rKEY,E,P\rKEY,E,P\r"
#define GSS_KEYS_996_MENU_6                                                                              \
    "KEY,H,P\rKEY,M,P\rKEY,>,P\rKEY,>,P\rKEY,>,P\rKEY,>,P\rKEY,>,P\rKEY,>,P\rKEY,E,P\rKEY,E,P\r"
// The line behind '%' is sent block.index times, and not at all for a count of 0, before the
// closing "KEY,E,P". The '%' itself never goes to the scanner.
#define GSS_KEYS_396_SEARCH "KEY,H,P\rKEY,F,H\rKEY,S,P\rKEY,F,R\rKEY,.,P\rKEY,E,P\r%KEY,>,P\rKEY,E,P\r"
#define GSS_KEYS_996_LIST "KEY,M,P\rKEY,>,P\rKEY,>,P\rKEY,>,P\rKEY,E,P\rKEY,>,P\rKEY,>,P\rKEY,E,P\r"

// Each '\r' ends one line, and key_sequence sends one line per poll slot. A '%' has to stand at
// the start of a line, because it is looked for only there.
struct key_sequence {
    BYTE types[7];
    BYTE sub_op;
    const char* text; // '%' marks the line repeated by the command's count
};
// key_row answers the first row that fits both sub_op and radio type. The row number is kept in a
// byte between polls, so the table must stay below 256 rows.
constexpr key_sequence gss_key_sequence_table[] = {
    {{101, 107, 104, 106, 128, 129, 138}, 11, "KEY,>,P\r"},
    {{101, 107, 104, 106, 128, 129, 138}, 12, "KEY,<,P\r"},
    {{101, 107, 104, 106}, 0, "KEY,S,P\r"},
    {{128, 129, 138}, 0, "JPM,SCN_MODE,\r"},
    {{101, 107, 104, 106, 128, 129, 138}, 3, "KEY,H,P\r"},
    {{101, 107}, 17, "KEY,F,H\rKEY,E,P\rKEY,F,R\r"},
    {{104, 106, 128, 129, 138}, 17, "KEY,F,H\rKEY,7,P\rKEY,F,R\r"},
    {{101, 107}, 9, "KEY,F,H\rKEY,1,P\rKEY,F,R\r"},
    {{104, 128, 129, 138}, 9, "KEY,P,P\r"},
    {{106}, 9, "KEY,F,H\rKEY,E,P\rKEY,F,R\r"},
    {{101, 107}, 26, "KEY,F,H\rKEY,H,P\rKEY,F,R\r"},
    {{104}, 26, "KEY,Q,P\r"},
    {{106}, 26, "KEY,F,H\rKEY,3,P\rKEY,F,R\r"},
    {{128, 129, 138}, 26, "JPM,CC_MODE,\r"},
    {{101, 107, 104, 106, 128, 129, 138}, 27, "KEY,H,P\rKEY,F,H\rKEY,S,P\rKEY,F,R\rKEY,E,P\r"},
    {{101}, 7, GSS_KEYS_396_SEARCH},
    {{107}, 7, "KEY,H,P\rKEY,F,H\rKEY,S,P\rKEY,F,R\rKEY,.,P\rKEY,E,P\rKEY,E,P\r"},
    {{104, 106, 128, 129, 138}, 7, "KEY,S,P\r" GSS_KEYS_396_SEARCH},
    {{101, 107}, 1, GSS_KEYS_396_MENU_5},
    {{104, 106}, 1, GSS_KEYS_996_MENU_6},
    {{128, 129, 138}, 1, "JPM,WX_MODE,NORMAL\r"},
    {{101}, 2, "KEY,M,P\rKEY,>,P\rKEY,>,P\rKEY,E,P\rKEY,>,P\rKEY,>,P\rKEY,E,P\r"},
    {{104, 106, 128, 129, 138}, 2, GSS_KEYS_996_LIST},
};
// clang-format on

template <std::size_t N> bool has_type(const BYTE (&types)[N], BYTE type) {
    for (BYTE t : types)
        if (t != 0 && t == type) return true;
    return false;
}

// Fills the format's "%u" places with `first` and `second`, and "%s" with `text`. Answers the
// length written, or 0 when `out` cannot hold it.
std::size_t fill(const char* format, unsigned first, unsigned second, const char* text, char* out,
                 std::size_t capacity) {
    // Counts the characters written so far. The test in put keeps one place free, so the closing
    // NUL always fits.
    std::size_t at = 0;
    int number = 0;
    auto put = [&](const char* piece) {
        for (; *piece != 0; ++piece) {
            if (at + 1 >= capacity) return false;
            out[at++] = *piece;
        }
        return true;
    };
    for (const char* p = format; *p != 0; ++p) {
        // Sixteen characters hold the longest 32-bit number, ten digits, and its NUL. A "%s" text
        // longer than 15 characters would be cut here.
        char piece[16] = {*p, 0};
        if (p[0] == '%' && p[1] == 'u') {
            // The first "%u" met takes `first`, and every later one takes `second`.
            std::snprintf(piece, sizeof piece, "%u", number++ == 0 ? first : second);
            ++p;
        } else if (p[0] == '%' && p[1] == 's') {
            std::snprintf(piece, sizeof piece, "%s", text != nullptr ? text : "");
            ++p;
        }
        // On this exit `out` holds a partial text without a NUL, so a caller must check for 0
        // before using it.
        if (!put(piece)) return 0;
    }
    out[at] = 0;
    return at;
}

// Turns the argument into the on/off field of the command. For op 14, argument 17 gives 1 and
// anything else 0; an op without a selector also gives 0.
unsigned second_number(const engine_command_block& block) {
    for (const op_selector& known : selectors)
        if (known.op == block.op) return block.arg == known.selector ? 1 : 0;
    return 0;
}

// Answers a reference into the driver area, so a step written through it survives until the next
// poll. Each command starts at step 0, which uniden_gss_programmer_finish restores.
BYTE& command_step(device* dev) {
    return driver_area_byte(dev, GSS_AREA_COMMAND_STEP);
}

// Tells whether "PRG" has been sent without a later "EPG". It follows what was sent, not what the
// scanner has acknowledged.
bool entered(device* dev) {
    return driver_area_byte(dev, GSS_AREA_PROGRAMMING_ENTERED) != 0;
}

// Ends the head command: removes it from the table and resets the step, so that the next one
// starts from its beginning. Answers 10 when another command has moved to the head and 0 when the
// table is empty.
DWORD uniden_gss_programmer_finish(scan_engine* engine, device* dev) {
    engine_command_block taken;
    engine_deferred_pop(engine, &taken);
    // A raw text command refers to its text by the value, so the text is dropped together with its
    // command.
    if (taken.op == 40) uniden_raw_text_drop(dev, DWORD(taken.value));
    command_step(dev) = 0;
    driver_area_byte(dev, GSS_AREA_POLL_SLOT) = 0;
    return engine->deferred[0].op != 0 ? 10 : 0;
}

// Sends "PRG" only when programming is not already on. After a command that kept it on, the next
// one goes straight to its own step with a delay of 1 instead of 100.
DWORD enter_programming(device* dev) {
    if (entered(dev)) return 1;
    driver_area_byte(dev, GSS_AREA_PROGRAMMING_ENTERED) = 255;
    uniden_gss_send(dev, "PRG\r");
    return 100;
}

// The tail of the frame: "EPG" unless the next command programs too, then "KEY,S,P".
// Answers the delay, or 0 when the command is finished.
DWORD leave_programming(scan_engine* engine, device* dev, BYTE& step, BYTE epg_step) {
    if (step == epg_step) {
        // This must be asked before finishing: the check looks at deferred[1], which becomes the
        // head once the current command is popped. With another programming command waiting, both
        // "EPG" and the scan key are left out.
        if (uniden_gss_keep_programming(engine, dev)) return uniden_gss_programmer_finish(engine, dev);
        uniden_gss_send(dev, "EPG\r");
        // Cleared along with the "EPG", so the next programming command sends "PRG" again.
        driver_area_byte(dev, GSS_AREA_PROGRAMMING_ENTERED) = 0;
        step = BYTE(epg_step + 1);
        return 100;
    }
    if (step == epg_step + 1) {
        uniden_gss_send(dev, "KEY,S,P\r");
        step = BYTE(epg_step + 2);
        return 100;
    }
    return uniden_gss_programmer_finish(engine, dev);
}

// The finish answers 0 when nothing waits: the poll then carries on with its own slot.
DWORD object_command(scan_engine* engine, device* dev, const engine_command_block& block) {
    // Step 0 enters programming, step 1 sends the command, and steps 2 to 4 belong to
    // leave_programming.
    BYTE& step = command_step(dev);
    if (step == 0) {
        step = 1;
        return enter_programming(dev);
    }
    if (step == 1) {
        char text[96];
        // Advanced before formatting, so a command without a format for this radio sends nothing
        // but still passes through leave_programming. Otherwise programming would stay on and the
        // command would stay at the head.
        step = 2;
        if (uniden_gss_format_object_command(dev->Type, block, text, sizeof text) == 0) return 10;
        uniden_gss_send(dev, text);
        return 100;
    }
    return leave_programming(engine, dev, step, 2);
}

DWORD search_groups(scan_engine* engine, device* dev, engine_command_block& block) {
    // Shares steps 0 to 3 with the other programming commands. Step 4 is taken over here instead
    // of letting leave_programming finish.
    BYTE& step = command_step(dev);
    if (step == 0) {
        step = 1;
        return enter_programming(dev);
    }
    if (step == 1) {
        // The buffer is filled exactly: four characters of "CSG,", ten digits, '\r' and NUL.
        char text[16] = "CSG,";
        // A set bit is sent as '0' and a clear one as '1', lowest bit first: an index of 3 gives
        // "CSG,0011111111". parse_csg reads the reply the same way.
        for (int i = 0; i < 10; ++i)
            text[4 + i] = (block.index & (1u << i)) != 0 ? '0' : '1';
        text[14] = '\r';
        text[15] = 0;
        uniden_gss_send(dev, text);
        step = 2;
        return 100;
    }
    // Reached only after both "EPG" and the scan key went out. If another programming command
    // follows, leave_programming finishes at step 2 and no key sequence is sent.
    if (step == 4) {
        // A key sequence follows to bring the scanner back to the search.
        block.op = ECMD_DEVICE_PASSTHROUGH;
        // Selects the rows with sub_op 2. The command is rewritten in place in the deferred table,
        // so the next poll dispatches it to key_sequence.
        block.arg = 2;
        // key_sequence looks up its row only at step 0.
        step = 0;
        return 1;
    }
    return leave_programming(engine, dev, step, 2);
}

DWORD quick_search_lockouts(scan_engine* engine, device* dev, const engine_command_block& block) {
    BYTE& step = command_step(dev);
    // The tables are fetched again on each poll, since nothing but the step is kept between slots.
    WORD* first = uniden_gss_qsl_table(dev, 0);
    WORD* second = uniden_gss_qsl_table(dev, 1);
    if (first == nullptr || second == nullptr) return uniden_gss_programmer_finish(engine, dev);
    // The local table is changed once, at step 0, and the later steps only transmit it.
    if (step == 0) {
        const unsigned position = block.index;
        // Position 37 is bit 7 of word 3. From 100 on no bit changes, but the tables are still
        // published and sent.
        if (position < 100) {
            WORD& word = first[position / 10];
            const WORD bit = WORD(1u << (position % 10));
            // Argument 0 clears the bit and any other sets it. Bit 0x4000 is set in both cases; it
            // lies outside the ten position bits 0 to 9.
            word = WORD((block.arg == 0 ? (word & ~bit) : (word | bit)) | 0x4000);
        }
        uniden_gss_publish_qsl(dev);
        step = 1;
        return enter_programming(dev);
    }
    if (step == 1) {
        char text[128] = "QSL";
        std::size_t at = 3;
        for (int group = 0; group < GSS_QSL_WORDS; ++group) {
            text[at++] = ',';
            // The digits go out in the order 1, 2 ... 9, 0, so bit 0 comes last in its group.
            // parse_qsl uses the same k % 10 and the two must stay alike.
            for (int k = 1; k <= 10; ++k) {
                const WORD bit = WORD(1u << (k % 10));
                const bool in_first = (first[group] & bit) != 0;
                const bool in_second = (second[group] & bit) != 0;
                // A position in both tables is sent as '1' and one only in the second as '2'.
                // Without its bit in the second table a position is sent as '0', whatever the
                // first one says.
                text[at++] = in_first && in_second ? '1' : in_second ? '2' : '0';
            }
        }
        text[at++] = '\r';
        text[at] = 0;
        uniden_gss_send(dev, text);
        step = 2;
        return 100;
    }
    if (step == 2) {
        // Asks for the state without sending any. The reply carries the digits, from which
        // parse_qsl rebuilds both tables with what the scanner really holds; the plain "OK" to the
        // step before changes nothing there.
        uniden_gss_send(dev, "QSL\r");
        step = 3;
        return 100;
    }
    return leave_programming(engine, dev, step, 3);
}

DWORD uniden_gss_programmer_raw_text(scan_engine* engine, device* dev, const engine_command_block& block) {
    // The text stays owned by its store until uniden_gss_programmer_finish drops it, so each poll
    // can fetch it again by the same value.
    const char* text = uniden_raw_text(dev, DWORD(block.value));
    if (text == nullptr) return uniden_gss_programmer_finish(engine, dev);
    const std::size_t length = std::strlen(text);
    std::size_t at = driver_area_word(dev, GSS_AREA_TEXT_OFFSET);
    // At step 0 the stored offset may be left from an earlier text, so it is ignored.
    if (command_step(dev) == 0) at = 0;
    command_step(dev) = 1;
    // True one poll after the last line was sent, so that line still gets its full delay before
    // the command is popped. An empty text ends here at once.
    if (at >= length) {
        driver_area_set_word(dev, GSS_AREA_TEXT_OFFSET, 0);
        return uniden_gss_programmer_finish(engine, dev);
    }
    // Sends up to and including the next '\r', one line per poll. A last line without '\r' is sent
    // as it stands.
    for (; at < length; ++at) {
        uniden_gss_putc(dev, text[at]);
        if (text[at] == '\r') {
            ++at;
            break;
        }
    }
    driver_area_set_word(dev, GSS_AREA_TEXT_OFFSET, WORD(at));
    return 500;
}

DWORD resume(scan_engine* engine, device* dev) {
    // The second poll ends the command, after the delay that the scan key asked for.
    if (command_step(dev) != 0) return uniden_gss_programmer_finish(engine, dev);
    // Must be saved before the mode is overwritten on the next line.
    engine->previous_mode = engine->mode;
    engine->mode = BYTE(SCAN_MODE_NEXT);
    engine->next_delay = 0;
    engine->mode_notice = 255;
    uniden_gss_send(dev, "KEY,S,P\r");
    command_step(dev) = 1;
    return 100;
}

// Declared ahead because key_sequence needs it; the body stands in the second unnamed namespace
// below, which is the same one within this source.
int key_row(BYTE radio_type, BYTE sub_op);

// Sends the line of the key text at `at`; answers the offset behind it.
std::size_t send_key_line(device* dev, const char* text, std::size_t at) {
    for (; text[at] != 0; ++at) {
        uniden_gss_putc(dev, text[at]);
        if (text[at] == '\r') return at + 1;
    }
    // The text ended without a '\r'. The offset then equals the length, which the caller takes as
    // finished.
    return at;
}

// Step 0 finds the row, 1 sends a line and 2 is the pause after it. Steps 3 and 4 do the same for
// the repeated line. Row and offsets live in the driver area, because each call handles one slot
// only.
DWORD key_sequence(scan_engine* engine, device* dev, engine_command_block& block, BYTE sub_op) {
    BYTE& step = command_step(dev);
    if (step == 0) {
        const int row = key_row(dev->Type, sub_op);
        // A radio without this sub_op drops the command instead of blocking the table.
        if (row < 0 || gss_key_sequence_table[row].text[0] == 0)
            return uniden_gss_programmer_finish(engine, dev);
        driver_area_byte(dev, GSS_AREA_KEY_ROW) = BYTE(row);
        driver_area_set_word(dev, GSS_AREA_KEY_TEXT, 0);
        step = 1;
        return 1;
    }
    // Read back from the driver area on each later poll, hence the range check before it is used
    // as an index.
    const BYTE row = driver_area_byte(dev, GSS_AREA_KEY_ROW);
    if (row >= std::size(gss_key_sequence_table)) return uniden_gss_programmer_finish(engine, dev);
    const char* text = gss_key_sequence_table[row].text;
    const std::size_t length = std::strlen(text);
    std::size_t at = driver_area_word(dev, GSS_AREA_KEY_TEXT);
    switch (step) {
    case 1:
        if (at >= length) return uniden_gss_programmer_finish(engine, dev);
        if (text[at] == '%') {
            // Holds the offset just behind the '%', where the repeated line starts. It stays fixed
            // while the count runs down.
            driver_area_set_word(dev, GSS_AREA_KEY_REPEAT, WORD(at + 1));
            step = 3;
            return 1;
        }
        driver_area_set_word(dev, GSS_AREA_KEY_TEXT, WORD(send_key_line(dev, text, at)));
        step = 2;
        return 100;
    case 2:
        step = 1;
        return 25;
    case 3: {
        const std::size_t repeat = driver_area_word(dev, GSS_AREA_KEY_REPEAT);
        // The count lives in the deferred command itself, so it keeps its value between polls.
        // With 2 the line goes out twice and the third visit moves on.
        if (block.index > 0) {
            block.index = WORD(block.index - 1);
            send_key_line(dev, text, repeat);
            step = 4;
            return 100;
        }
        // Steps over the repeated line to the character behind its '\r', or to the end of the
        // text, where step 1 finishes.
        std::size_t after = repeat;
        while (after < length && text[after] != '\r')
            ++after;
        driver_area_set_word(dev, GSS_AREA_KEY_TEXT, WORD(after < length ? after + 1 : length));
        step = 1;
        return 1;
    }
    case 4:
        step = 3;
        return 25;
    default:
        return uniden_gss_programmer_finish(engine, dev);
    }
}

// These must be just the ops whose handlers end in leave_programming. A programming op left out
// costs an extra "EPG" and "PRG"; a foreign op listed here would run with programming still on.
bool programs(BYTE op) {
    switch (op) {
    case 1:
    case 14:
    case 31:
    case 35:
    case 39:
    case 42:
    case 44:
    case 45:
    case 46:
        return true;
    default:
        return false;
    }
}

} // namespace

// Answers the length, or 0 when no row fits the command and radio or when `out` is too small. Op
// 46 has a table of its own because its first number is the index, not the id.
std::size_t uniden_gss_format_object_command(BYTE radio_type, const engine_command_block& block, char* out,
                                             std::size_t capacity) {
    if (out == nullptr || capacity == 0) return 0;
    const unsigned second = second_number(block);
    if (block.op == 46) {
        char step[16] = "AUTO";
        unsigned value = 0;
        // Drops the last two digits of the value: 15500000 is sent as 155000.
        if (block.arg == 37 || block.arg == 38) value = unsigned(DWORD(block.value) / 100);
        // A value of 0 keeps the word "AUTO"; 12500 is sent as "1250".
        if (block.arg == 39 && block.value != 0)
            std::snprintf(step, sizeof step, "%u", unsigned(DWORD(block.value) / 10));
        const bool lock = block.arg == 8 || block.arg == 19;
        for (const range_format& format : range_formats) {
            if (block.arg != format.args[0] && block.arg != format.args[1]) continue;
            if (!has_type(format.types, radio_type)) continue;
            // The lock arguments 8 and 19 send the 0 or 1, while 37 and 38 send the limit. For 39
            // the number is not used, since its format takes the text.
            return fill(format.text, block.index, lock ? second : value, step, out, capacity);
        }
        return 0;
    }
    // The low byte is the kind, and anything above it makes the command wide: 0x0102 is kind 2 and
    // wide.
    const BYTE kind = BYTE(block.index & 0xFF);
    const bool wide = block.index > 255;
    for (const object_format& format : object_formats) {
        if (format.op != block.op || kind < format.kind_first || kind > format.kind_last) continue;
        if (!has_type(format.types, radio_type)) continue;
        // A row with form any accepts both. Where only a narrow row exists, as for op 14 with kind
        // 4, a wide command finds no row and the answer is 0.
        if ((format.form == word_form::wide && !wide) || (format.form == word_form::narrow && wide)) continue;
        return fill(format.text, unsigned(block.id), second, nullptr, out, capacity);
    }
    return 0;
}

namespace {

// The lowest matching row wins; -1 tells that this radio has no sequence for the sub_op.
int key_row(BYTE radio_type, BYTE sub_op) {
    for (std::size_t row = 0; row < std::size(gss_key_sequence_table); ++row)
        if (gss_key_sequence_table[row].sub_op == sub_op &&
            has_type(gss_key_sequence_table[row].types, radio_type))
            return int(row);
    return -1;
}

} // namespace

const char* uniden_gss_key_sequence(BYTE radio_type, BYTE sub_op) {
    const int row = key_row(radio_type, sub_op);
    return row < 0 ? nullptr : gss_key_sequence_table[row].text;
}

// Looks at the command behind the current one, so it is meant to be called while the current one
// is still at the head.
int uniden_gss_keep_programming(scan_engine* engine, device* dev) {
    if (engine == nullptr || !entered(dev)) return 0;
    return programs(engine->deferred[1].op) ? 1 : 0;
}

DWORD uniden_gss_passthrough(scan_engine* engine, device* dev) {
    // Serves only the engine that belongs to this device; any other gets 0.
    if (engine == nullptr || engine != uniden_gss_engine(dev)) return 0;
    // A reference, not a copy: search_groups rewrites the command and key_sequence counts its
    // index down.
    engine_command_block& block = engine->deferred[0];
    switch (block.op) {
    case 0:
        return 0;
    case 1:
    case 14:
    case 35:
    case 39:
    case 44:
    case 45:
    case 46:
        return object_command(engine, dev, block);
    case 31:
        return search_groups(engine, dev, block);
    case 42:
        return quick_search_lockouts(engine, dev, block);
    case 40:
        return uniden_gss_programmer_raw_text(engine, dev, block);
    case ECMD_RESUME:
        return resume(engine, dev);
    case ECMD_DEVICE_PASSTHROUGH:
        return key_sequence(engine, dev, block, block.arg);
    case ECMD_SET_MODE:
        // Other modes need no keys here, so the command is just removed.
        if (block.arg != SCAN_MODE_FOLLOW) return uniden_gss_programmer_finish(engine, dev);
        // Done once, on the first of the many slots the sequence takes. Repeating it would
        // overwrite previous_mode with SCAN_MODE_FOLLOW.
        if (command_step(dev) == 0) {
            // The scanner holds on its hold keys: the engine says it is paused, so its window shows
            // the pause, until a resume's scan key.
            const int row = key_row(dev->Type, 3);
            // The same test that key_sequence makes: a radio without hold keys must not be shown
            // as paused.
            if (row >= 0 && gss_key_sequence_table[row].text[0] != 0) {
                engine->previous_mode = engine->mode;
                engine->mode = BYTE(SCAN_MODE_FOLLOW);
                engine->next_delay = 0;
                engine->mode_notice = 255;
            }
        }
        return key_sequence(engine, dev, block, 3);
    default:
        // An op without a handler is still popped, since it would otherwise hold up everything
        // behind it.
        return uniden_gss_programmer_finish(engine, dev);
    }
}
