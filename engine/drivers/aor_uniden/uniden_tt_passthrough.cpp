// Pass-through scanning on the Uniden Trunk Tracker scanners: the scanner scans and follows its
// trunked systems by itself; the engine follows what it shows (squelch, talk-group IDs, its own
// mode) and hands it the operator's commands as keypad sequences.
//
// The engine step (DRV_ENGINE_STEP) turns the scanner's state into the engine's scan mode,
// current channel, hits and history. Engine commands (DRV_ENGINE_COMMAND) the scanner must carry
// out wait in the engine's deferred-command slots; in command state 130 the poll routine of the
// model's group first carries out the oldest of them, one key per call, then sends the status
// commands the engine's scan mode needs.
#include "drivers/aor_uniden/uniden_tt.h"

#include "drivers/aor_uniden/aor_common.h"

#include "core/driver_step.h"
#include "core/engine_table.h"
#include "core/engine_time.h"
#include "core/scan_commands.h"
#include "core/scan_core.h"
#include "core/scan_history.h"
#include "core/scan_program.h"
#include "core/scan_select.h"
#include "win/clock.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// The four groups of model kinds, each with its own poll cycles and key sequences.
enum class model_set { kinds03, kinds12, kinds47, bct8 };

// Kinds 0 and 3 form one group, 1 and 2 the next, 4 to 7 the third. Whatever is left goes to the
// BCT8 group: kind 10, but also UNIDEN_TT_KIND_UNKNOWN (255), so a scanner whose model is not
// settled is polled with the BCT8 cycles.
model_set set_of(BYTE kind) {
    if (kind == UNIDEN_TT_KIND_BC895 || kind == UNIDEN_TT_KIND_PRO2052) return model_set::kinds03;
    if (kind == UNIDEN_TT_KIND_BC245 || kind == UNIDEN_TT_KIND_BC780) return model_set::kinds12;
    if (kind >= UNIDEN_TT_KIND_BC250 && kind <= UNIDEN_TT_KIND_BC296) return model_set::kinds47;
    return model_set::bct8;
}

// Delays in milliseconds that a step answers. A step with nothing to send must still answer at
// least 1: poll_routine reads 0 from a command as "finished" and goes straight on to the poll
// cycle.
constexpr DWORD send_delay = 100;
constexpr DWORD skip_delay = 1;
constexpr DWORD slow_delay = 500;
constexpr DWORD engine_step_delay = 50;

// Joins the send and its delay so that a step can end in one return. The text must bring its own
// CR, because the wait for the reply starts on that character.
DWORD sent(device* dev, const char* text) {
    uniden_tt_send_text(dev, text);
    return send_delay;
}

// The formatted text has to fit 31 characters: snprintf would cut a longer one, and the CR at its
// end would be the first thing lost. Characters for %c travel as unsigned numbers too, and
// arguments the format does not use are ignored.
DWORD sentf(device* dev, const char* format, unsigned a, unsigned b = 0, unsigned c = 0) {
    char text[32];
    std::snprintf(text, sizeof text, format, a, b, c);
    return sent(dev, text);
}

// A hit begins now: its tick, and the time and precise time its history record is dated by
// (nothing else dates a hit the scanner found by itself: left at 0, the hit read as 1970).
void start_hit_clock(scan_engine* engine, DWORD now) {
    // The tick serves the length of the hit, which the engine step gets by subtraction; the other
    // three fields hold points in time. Both precise fields take the same reading, so they cannot
    // differ by the time between two calls.
    engine->hit_start_tick = now;
    std::uint64_t precise = 0;
    engine_precise_time(&precise);
    engine->hit_start_precise = precise;
    engine->acquire_precise = precise;
    engine->acquire_time = engine_time_seconds(nullptr);
}

bool mode_code_between(const device* dev, BYTE low, BYTE high) {
    const BYTE code = uniden_tt_mode_code(dev);
    return code >= low && code <= high;
}

bool trunk_id_mode(const device* dev) {
    return (dev->status_flags & UNIDEN_TT_STATUS_TRUNK_ID_MODE) != 0;
}

// The per-bank ID list words (packed in the record: read and written by value).
WORD bank_word(const device* dev, unsigned bank) {
    // Ten words serve up to twenty banks, so banks ten apart share one: bank 2 and bank 12 both
    // use word 2. Reader and writer must apply the same modulo.
    return dev->status_words[bank % 10];
}

void set_bank_word(device* dev, unsigned bank, WORD word) {
    dev->status_words[bank % 10] = word;
}

WORD current_bank_word(const device* dev) {
    return bank_word(dev, uniden_tt_current_bank(dev));
}

void set_current_bank_word(device* dev, WORD word) {
    set_bank_word(dev, uniden_tt_current_bank(dev), word);
}

// The wanted and the shown ID-scan state differ: "KEY13H" toggles it.
bool id_scan_differs(device* dev) {
    // With the rest masked off, four values remain. 0x1000 (wanted, not shown) and 0x2000 (shown,
    // not wanted) are the two that differ; 0 and 0x3000 mean both sides agree, and pressing the
    // toggle key then would undo the wanted state.
    const WORD state = current_bank_word(dev) & (UNIDEN_TT_IDS_WANT_SCAN | UNIDEN_TT_IDS_SHOWS_SCAN);
    return state == UNIDEN_TT_IDS_WANT_SCAN || state == UNIDEN_TT_IDS_SHOWS_SCAN;
}

// "SB"/"IS" + the letters A.. of the set bits among the first `count` + CR.
DWORD send_letters(device* dev, const char* command, DWORD bits, int count) {
    // Bits 0x5 with the command "SB " give "SB AC" and a CR; no set bit gives the bare command and
    // its CR. The loop stops while two places are still free, so the CR and the terminator fit
    // whatever count is passed.
    char text[48];
    std::size_t at = std::size_t(std::snprintf(text, sizeof text, "%s", command));
    for (int i = 0; i < count && at + 2 < sizeof text; ++i)
        if (bits & (DWORD(1) << i)) text[at++] = char('A' + i);
    text[at++] = '\r';
    text[at] = 0;
    return sent(dev, text);
}

DWORD send_list_command(device* dev) {
    // The mask drops the flag bits 11 to 15 that share the word with the list, leaving bits 0 to 9
    // for the letters A to J.
    return send_letters(dev, "IS ", current_bank_word(dev) & UNIDEN_TT_IDS_LISTS, 10);
}

bool list_pending(device* dev) {
    return (current_bank_word(dev) & UNIDEN_TT_IDS_PENDING) != 0;
}

// Tag fields are padded with blanks and carry no terminator, so readers must go by the size of 16.
// Longer text is cut; "Hiway Alert Scan" has exactly 16 characters and fills the field to its end.
void set_tag(char* field, const char* text) {
    std::memset(field, ' ', UNIDEN_TT_TAG_SIZE);
    const std::size_t length = strnlen(text, UNIDEN_TT_TAG_SIZE);
    std::memcpy(field, text, length);
}

void clear_tag(char* field) {
    std::memset(field, ' ', UNIDEN_TT_TAG_SIZE);
}

// An LCD row is 32 characters wide and a tag 16, so the left half of the row is taken. The rows
// must have been filled by earlier LCD replies, which is why the cycles call this a step after
// asking.
void tags_from_lcd(device* dev, std::size_t row_1, std::size_t row_2) {
    std::memcpy(dev->text_1, uniden_tt_lcd_row(dev, row_1), UNIDEN_TT_TAG_SIZE);
    std::memcpy(dev->text_2, uniden_tt_lcd_row(dev, row_2), UNIDEN_TT_TAG_SIZE);
}

// Tells the engine step that the tags are complete. It finds the 255, raises mode_notice even when
// neither mode nor frequency moved, and clears the flag again; arming the timer makes it look
// soon.
DWORD tags_read(device* dev, scan_engine* engine) {
    driver_area_byte(dev, UNIDEN_TT_AREA_TAG_READ_DONE) = 255;
    engine_arm_step_timer(engine);
    return slow_delay;
}

// Closes the measuring loop at the end of a hit cycle. poll_routine has already stored the
// following step, so writing the step here overrides that and sends the cycle back to the request
// for the next reading.
DWORD average_then(device* dev, scan_engine* engine, BYTE step) {
    uniden_tt_signal_average(dev, engine);
    driver_area_byte(dev, UNIDEN_TT_AREA_POLL_STEP) = step;
    return slow_delay;
}

// The bit is cleared before the request goes out, so that a set bit at the next averaging step
// means a reading that arrived since this command and not an older one counted again.
DWORD clear_signal_then(device* dev, const char* command) {
    dev->link_control_1 &= ~UNIDEN_TT_REPLY_SIGNAL;
    return sent(dev, command);
}

char first_ic(const device* dev) {
    return char(dev->live_byte_3);
}

// The lists are synchronised first, from the mode, system and bank replies the earlier steps asked
// for. Zeroing the pair marks it as unanswered: if no "IC" reply comes, its first character stays
// 0 and poll_context::lcd_ic sends the tag steps to the LCD instead.
DWORD send_ic(device* dev) {
    uniden_tt_sync_id_lists(dev);
    dev->live_byte_3 = 0;
    dev->live_byte_4 = 0;
    return sent(dev, "IC\r");
}

// The modulo keeps the result a capital letter for any bank number; bank 0 gives 'A' and bank 9
// gives 'J'.
char bank_letter(const device* dev) {
    return char('A' + uniden_tt_current_bank(dev) % 26);
}

void restart(device* dev) {
    driver_area_byte(dev, UNIDEN_TT_AREA_POLL_STEP) = 0;
}

// The texts a BCT8 shows on a band, service or highway search.
void bct8_texts(device* dev) {
    // Takes three characters, positions 5 to 7, out of the last reply line, so it must run right
    // after the reply to "LCD CHN" and before another command replaces that line. Positions past
    // the end of a short reply become blanks. A mode code outside 3 to 6 and 9 to 12 leaves the
    // three tags as they are.
    const BYTE code = uniden_tt_mode_code(dev);
    char shown[4] = "   ";
    const char* line = uniden_tt_reply_line(dev);
    const std::size_t length = strnlen(line, UNIDEN_TT_LINE_SIZE - 1);
    for (std::size_t i = 0; i < 3; ++i)
        shown[i] = 5 + i < length ? line[5 + i] : ' ';
    char text[24];
    if (code == 3 || code == 4) {
        clear_tag(dev->text_1);
        clear_tag(dev->text_2);
        set_tag(dev->text_3, "Band Search");
    } else if (code == 5 || code == 6) {
        static const char* const services[] = {"",   "Police",   "Weather",  "Fire/EMS", "News Media",
                                               "CB", "Aircraft", "Railroad", "Marine",   "Hiway Maint"};
        // The digit indexes the table above; 0 or a value beyond the table gives a blank tag and
        // no read past its end.
        const BYTE service = driver_area_byte(dev, UNIDEN_TT_AREA_SV_DIGIT);
        set_tag(dev->text_2, service < std::size(services) ? services[service] : "");
        // Weather, CB, Railroad and Marine are the services shown with a channel number; for the
        // others the first tag is blanked, so a number from an earlier service does not linger.
        const bool numbered = service == 2 || service == 5 || service == 7 || service == 8;
        std::snprintf(text, sizeof text, "Channel %-3.3s", shown);
        set_tag(dev->text_1, numbered ? text : "");
        set_tag(dev->text_3, "Service Search");
    } else if (code >= 9 && code <= 12) {
        std::snprintf(text, sizeof text, "State %-3.3s", shown);
        set_tag(dev->text_1, text);
        clear_tag(dev->text_2);
        set_tag(dev->text_3, "Hiway Alert Scan");
    }
}

// ---- Commands ------------------------------------------------------------------------------

// The argument of the resume the engine queues as it takes the scanner: a scanner already
// scanning is left alone, where the operator's resume (or a hit timer's) always skips the call.
constexpr BYTE resume_when_taken = 1;

// Slot 0 holds the command being carried out, and op 0 in it is read as an empty queue. This is a
// reference into the engine, so a change made through it, such as the position of a raw text, is
// still there at the next step.
engine_command_block& oldest(scan_engine* engine) {
    return engine->deferred[0];
}

// Ends the oldest command and makes room for the next. A raw text (op 40) is owned by the device
// and named by the block's value, so it is dropped here or it would outlive its command. Both step
// counters go back to 0: the next command must start at its first key, and the poll cycle must ask
// afresh after the keys changed what the scanner does. The 0 answered lets poll_routine poll in
// the same call.
DWORD command_done(scan_engine* engine, device* dev) {
    engine_command_block finished{};
    engine_deferred_pop(engine, &finished);
    if (finished.op == 40) uniden_raw_text_drop(dev, DWORD(finished.value));
    driver_area_byte(dev, UNIDEN_TT_AREA_COMMAND_STEP) = 0;
    driver_area_byte(dev, UNIDEN_TT_AREA_POLL_STEP) = 0;
    return 0;
}

// Moves the engine to a mode from the command side, without scan_step_complete. The engine step
// then finds the new mode already in place, which is why it compares the hold flag to see that a
// command ended a hit. A next_delay of 0 and the raised notice make the change take effect without
// the usual 50 ms.
void set_engine_mode(scan_engine* engine, BYTE mode) {
    engine->previous_mode = engine->mode;
    engine->mode = mode;
    engine->next_delay = 0;
    engine->mode_notice = SCAN_FLAG_ON;
}

// The key of an op-36 sub-op, written into `buffer` where it carries a number; null sends nothing.
const char* passthrough_key(model_set set, device* dev, const engine_command_block& command, char* buffer,
                            std::size_t capacity) {
    // Answers either a fixed text or `buffer`, so the buffer must live until the text is sent. The
    // same sub-op can mean different keys by model group; null means the group has no key for it,
    // and the command then finishes without sending.
    const unsigned index = command.index;
    const BYTE kind = uniden_tt_kind(dev);
    const bool bct8 = set == model_set::bct8;
    switch (command.arg) {
    case 0:
        return set == model_set::kinds47 || bct8 ? "KEY01\r" : "KEY00\r";
    case 1:
        return bct8 ? "SV2\r" : "KEY10\r";
    case 2:
        return "KEY09\r";
    case 3:
        if (set == model_set::kinds47) {
            // In mode codes 3 to 6, the searches, "KEY07" is sent in place of a jump to a memory.
            // Otherwise the memory number goes out in three digits; one above 999 would need a
            // fourth and is sent as 000.
            if (mode_code_between(dev, 3, 6)) return "KEY07\r";
            std::snprintf(buffer, capacity, "MA%03u\r", index > 999 ? 0 : index);
            return buffer;
        }
        return bct8 ? "KEY00\r" : "KEY07\r";
    case 4:
        return set == model_set::kinds12 ? nullptr : "KEY00\r";
    case 5:
    case 12:
        return "KEY08\r";
    case 6:
        return "KEY13\r";
    case 7:
        if (bct8) {
            std::snprintf(buffer, capacity, "SV%c\r", char('0' + index % 10));
            return buffer;
        }
        return set == model_set::kinds12 ? "KEY09H\r" : "KEY10\r";
    case 8:
        return kind == UNIDEN_TT_KIND_PRO2052 ? "LON\r" : "KEY06\r";
    case 9:
        return "KEY05\r";
    case 10:
        return set == model_set::kinds47 ? nullptr : bct8 ? "KEY00\r" : "KEY01\r";
    case 11:
        return "KEY07\r";
    case 13:
        std::snprintf(buffer, capacity, "MA%03u\r", index > 999 ? 0 : index);
        return buffer;
    case 14:
        std::snprintf(buffer, capacity, "KEY02 %u\r", index);
        return buffer;
    case 15:
        return "KEY04\r";
    case 16:
        return "KEY03\r";
    case 17:
    case 18:
        // "ATN" and "ATF" carry no channel number, so they act on the channel the scanner is at.
        // If it has moved on since the command was queued, nothing is sent and no other channel is
        // changed.
        if (index != dev->current_vfo.channel_number) return nullptr;
        return command.arg == 17 ? "ATN\r" : "ATF\r";
    case 19:
        return "LOF\r";
    case 20:
        if (!bct8) return nullptr;
        std::snprintf(buffer, capacity, "US%02u\r", index % 100);
        return buffer;
    case 21:
        if (!bct8) return nullptr;
        // Counts from 0 here, while sub-op 22 counts from 1: index 1 is "HWF" in this one and
        // "HWN" in the next. An index above 2 sends nothing here, but "HW+" there.
        return index == 0 ? "HWN\r" : index == 1 ? "HWF\r" : index == 2 ? "HW+\r" : nullptr;
    case 22:
        if (!bct8) return nullptr;
        return index == 1 ? "HWN\r" : index == 2 ? "HWF\r" : "HW+\r";
    case 23:
        return bct8 ? "KEY12\r" : nullptr;
    case 24:
        return bct8 ? "KEY15H\r" : nullptr;
    default:
        return nullptr;
    }
}

// Sub-op 25 of the BC250 to BC296: select a bank, and its ID once the scanner is there.
const char* bank_select(device* dev, scan_engine* engine, const engine_command_block& command, char* buffer,
                        std::size_t capacity) {
    // Works in two parts. Unless the scanner is already on this ID in this bank during a call, the
    // ID, the bank and the ten bank bits now scanned are put aside and "SB" leaves this one bank
    // scanned, bank 3 as "SB D". The engine step queues op 41 once the scanner reports the bank in
    // trunk ID mode; that command keys the ID and restores the saved banks. A pending ID of 0
    // counts as none.
    const unsigned bank = command.index;
    const bool in_voice = engine->mode == SCAN_MODE_VOICE_HIT || engine->mode == SCAN_MODE_VOICE_HANG;
    if (uniden_tt_current_bank(dev) != bank || dev->current_vfo.id.value != DWORD(command.id) || !in_voice) {
        driver_area_set_dword(dev, UNIDEN_TT_AREA_PENDING_BANK_ID, DWORD(command.id));
        driver_area_byte(dev, UNIDEN_TT_AREA_PENDING_BANK) = BYTE(bank);
        driver_area_set_word(dev, UNIDEN_TT_AREA_PENDING_BANK_BITS, WORD(dev->status_flags & 0x3FF));
        std::snprintf(buffer, capacity, "SB %c\r", char('A' + bank % 26));
        return buffer;
    }
    // The scanner is already on the wanted ID, so one key press does and nothing is left pending.
    return "KEY07\r";
}

// The step runs 0, 1, end for one key and 0, 2, 3, end for two. `c` is moved on before the send,
// and also when there is no key, so a sub-op the model group lacks still ends at the next call and
// does not block the queue.
DWORD passthrough_command(model_set set, scan_engine* engine, device* dev, BYTE& c) {
    const engine_command_block& command = oldest(engine);
    const bool kinds47 = set == model_set::kinds47;
    // The BC250 to BC296 group gets 250 ms after a key, the others 100 ms.
    const DWORD key_delay = kinds47 ? 250 : send_delay;
    if (c == 0) {
        char buffer[24];
        const char* key = command.arg == 25
                              ? (kinds47 ? bank_select(dev, engine, command, buffer, sizeof buffer) : nullptr)
                              : passthrough_key(set, dev, command, buffer, sizeof buffer);
        const bool two_keys = (kinds47 && (command.arg == 1 || command.arg == 7)) ||
                              (set == model_set::kinds12 && command.arg == 7);
        c = two_keys ? 2 : 1;
        if (key == nullptr) return skip_delay;
        uniden_tt_send_text(dev, key);
        return key_delay;
    }
    if (c == 2) {
        c = 3;
        // The second key is a digit: fixed at 1 for sub-op 1, the last decimal digit of the index
        // for sub-op 7, so that index 12 sends "KEY02 2".
        const unsigned digit = command.arg == 1 ? 1 : command.index % 10;
        return sentf(dev, "KEY02 %u\r", digit);
    }
    return command_done(engine, dev);
}

// Sends a text of several lines, one line per round, with the block's `id` as the position
// reached. For "MD", CR, "SG", CR, the first round sends 3 characters and stores 3; the next call
// sees 3 < 6 and sets the step back to 0; the second round stores 6 and the call after it
// finishes. The step alternates between 0 (send) and 1 (check for more).
DWORD raw_command_step(scan_engine* engine, device* dev, BYTE& c) {
    engine_command_block& command = oldest(engine);
    const char* text = uniden_raw_text(dev, DWORD(command.value));
    // Without its text the command has nothing left to send, and it is ended here so that those
    // queued behind it get their turn.
    if (text == nullptr) return command_done(engine, dev);
    const std::size_t length = std::strlen(text);
    std::size_t position = std::size_t(DWORD(command.id));
    if (c == 0) {
        if (position >= length) return command_done(engine, dev);
        std::size_t end = position;
        while (end < length && text[end] != '\r')
            ++end;
        if (end < length) ++end; // the CR goes with its line
        for (std::size_t i = position; i < end; ++i)
            uniden_tt_send_char(dev, BYTE(text[i]));
        // The position must go into the queued block itself and not into a copy, or the next round
        // would send the first line again.
        command.id = std::int32_t(end);
        c = 1;
        return slow_delay;
    }
    if (position < length) {
        c = 0;
        return skip_delay;
    }
    return command_done(engine, dev);
}

DWORD command_routine(model_set set, scan_engine* engine, device* dev) {
    // Carries out one step of the oldest command and answers the delay to the next, or 0 when the
    // queue is empty or the command has just finished. The step counter lives in the driver area,
    // so a sequence continues across calls; `step` keeps its old value for the tests while `c` is
    // already set to the next.
    if (engine == nullptr || oldest(engine).op == 0) return 0;
    BYTE& c = driver_area_byte(dev, UNIDEN_TT_AREA_COMMAND_STEP);
    const engine_command_block command = oldest(engine);
    const bool kinds47 = set == model_set::kinds47;
    const BYTE step = c;
    switch (command.op) {
    // The program may have been changed while the command waited, so the channel is found by index
    // and then checked by its tag; a mismatch, or flag 0x80 in the record, drops the command. The
    // keys then go to the memory, lock it out ("LON") and start the scan again ("KEY00"), one per
    // call.
    case ECMD_LOCKOUT: {
        if (step == 0) {
            scan_channel* channel = program_channel(engine, command.index);
            if (channel == nullptr || channel->template_record.channel_tag != command.id ||
                (channel->template_record.flags & 0x80))
                return command_done(engine, dev);
            engine->hit_flags |= 0x2; // the scanner carries out the lock-out
            const unsigned memory = channel->template_record.channel_number;
            c = 1;
            return sentf(dev, "MA%03u\r", memory > 999 ? 0 : memory);
        }
        if (step == 1 || step == 2) {
            c = BYTE(step + 1);
            return sent(dev, step == 1 ? "LON\r" : "KEY00\r");
        }
        return command_done(engine, dev);
    }
    // Puts the scanner in manual mode on a requested frequency: memory 0, "KEY07", the frequency,
    // "MUA", and last "MD" to read the mode back. Each step sets the next one before it sends.
    case ECMD_SET_MODE:
        switch (step) {
        case 0:
            // Memory 0 counts as bank 9, so this tests for a scanner already parked on memory 0 in
            // manual mode. The first two steps are then passed over and tuning begins at once.
            if (engine->mode == SCAN_MODE_FOLLOW && dev->current_vfo.channel_number == 0 &&
                uniden_tt_current_bank(dev) == 9) {
                c = 2;
                return skip_delay;
            }
            // The engine is moved first, so that while the scanner carries out the keys the poll
            // cycle and the engine step already treat what it shows as manual mode.
            set_engine_mode(engine, SCAN_MODE_FOLLOW);
            uniden_tt_clear_lcd(dev);
            c = 1;
            uniden_tt_send_text(dev, "MA000\r");
            return slow_delay;
        case 1:
            c = 2;
            uniden_tt_send_text(dev, "KEY07\r");
            return slow_delay;
        case 2: {
            // The step is advanced before the test for a frequency of 0, so the sequence goes on
            // with "MUA" and "MD" also when there is nothing to tune.
            c = 3;
            const DWORD frequency = dev->requested_vfo.frequency;
            if (frequency == 0) return skip_delay;
            char text[24];
            if (uniden_tt_format_frequency_command(frequency, text, sizeof text) != 0)
                uniden_tt_send_text(dev, text);
            // Takes the requested record over as the current one without waiting for a reply. The
            // engine step compares this frequency with its own and so sees the change.
            std::memcpy(&dev->current_vfo, &dev->requested_vfo, sizeof dev->current_vfo);
            return slow_delay;
        }
        case 3:
        case 4:
            c = BYTE(step + 1);
            return sent(dev, step == 3 ? "MUA\r" : "MD\r");
        default:
            return command_done(engine, dev);
        }
    // With the argument 1, a scanner already scanning gets no key, since "KEY00" would end a call
    // it has stopped on. With another argument the key is sent in any case, and the engine goes
    // back to scanning before the scanner has answered.
    case ECMD_RESUME:
        if (step == 0) {
            if (command.arg == resume_when_taken && uniden_tt_scanner_scanning(dev))
                return command_done(engine, dev);
            set_engine_mode(engine, SCAN_MODE_NEXT);
            c = 1;
            return sent(dev, "KEY00\r");
        }
        return command_done(engine, dev);
    case ECMD_MARK_ALL:
        if (step == 0) {
            c = 1;
            uniden_tt_send_text(dev, "KEY07\r");
            return kinds47 ? 250 : send_delay;
        }
        if (step == 1 || step == 2) {
            c = BYTE(step + 1);
            return sent(dev, step == 1 ? "KEY06H\r" : "KEY00\r");
        }
        return command_done(engine, dev);
    case ECMD_ID_HOLD:
        if (kinds47) return command_done(engine, dev);
        if (step == 0) {
            c = 1;
            return sent(dev, "KEY07\r");
        }
        return command_done(engine, dev);
    case 31:
        if (step == 0) {
            c = 1;
            // The number of bank bits turned into letters depends on the group: 20 give A to T, 10
            // give A to J, and the BCT8's 5 give A to E. Bits above that are left out.
            const int letters = set == model_set::kinds03 ? 20 : set == model_set::bct8 ? 5 : 10;
            return send_letters(dev, "SB ", DWORD(command.id), letters);
        }
        return command_done(engine, dev);
    case 32:
        // The key carries no ID, so it would hit whichever call is on the air. The command is
        // therefore dropped unless the engine is still in a call with the very ID it was queued
        // for.
        if (step == 0 && engine->mode == SCAN_MODE_VOICE_HIT &&
            engine->current_id.value == DWORD(command.value)) {
            engine->hit_flags |= 0x2;
            c = 1;
            return sent(dev, "KEY06\r");
        }
        return command_done(engine, dev);
    case ECMD_DEVICE_PASSTHROUGH:
        return passthrough_command(set, engine, dev, c);
    case 37:
    case 38:
    case 39:
        if (step == 0) {
            // The row is the op, 37 to 39, and the column the argument: 1, 2, or whatever else. Op
            // 38 with argument 2 sends "CTS", for example. The last row has two different texts,
            // so argument 2 and the remaining values do the same there.
            static const char* const texts[3][3] = {
                {"PRN\r", "PR+\r", "PRF\r"}, {"CTN\r", "CTS\r", "CTF\r"}, {"DSN\r", "DSF\r", "DSF\r"}};
            const int choice = command.arg == 1 ? 0 : command.arg == 2 ? 1 : 2;
            c = 1;
            return sent(dev, texts[command.op - 37][choice]);
        }
        return command_done(engine, dev);
    case 40:
        return raw_command_step(engine, dev, c);
    // Second half of a bank selection, queued by the engine step when the bank is reached:
    // "KEY07", the ID as five digits, "KEY04" to enter it, and last the bank set that bank_select
    // saved, which comes in the command's index.
    case 41:
        if (!kinds47) return command_done(engine, dev);
        if (step == 0) {
            c = 1;
            uniden_tt_send_text(dev, "KEY07\r");
            return 250;
        }
        if (step >= 1 && step <= 5) {
            static const DWORD powers[] = {10000, 1000, 100, 10, 1};
            c = BYTE(step + 1);
            // Digits go out highest first and with leading zeros: ID 1234 is keyed as 0, 1, 2, 3,
            // 4 in steps 1 to 5. The modulo drops what lies above five digits.
            return sentf(dev, "KEY02 %u\r", unsigned((DWORD(command.id) / powers[step - 1]) % 10));
        }
        if (step == 6) {
            c = 7;
            return sent(dev, "KEY04\r");
        }
        if (step == 7) {
            c = 8;
            return send_letters(dev, "SB ", command.index, 10);
        }
        return command_done(engine, dev);
    default:
        return command_done(engine, dev); // nothing to do on the scanner
    }
}

// ---- Poll cycles ---------------------------------------------------------------------------
// Each call takes the poll sub-step s and advances it; a step that sends waits for the reply
// (or 100 ms), a skipped step takes 1 ms, and "restart" begins the cycle again.

struct poll_context {
    // A snapshot poll_routine takes once per call, after the commands have run, so that one step
    // decides on one consistent state.
    device* dev;
    scan_engine* engine;
    // The sub-step to carry out now. The stored counter is already one further, so a cycle writes
    // it just to jump or to begin again.
    BYTE s;
    BYTE kind;
    bool shows_lcd; // the scanner shows a search: its tags are on the LCD
    bool lcd_ic;    // the "IC" pair names no tag: the tags are on the LCD
    char bank;
    // The memory number, put into the channel-tag command as three digits.
    unsigned memory;
};

// The display commands of a model group: the two LCD lines that carry the tags, and whether
// the model has no "AR" command.
struct tag_lines {
    const char* first;
    const char* second;
    bool no_ar;
};

// For an engine waiting for the next hit. Steps 1 and 3 send nothing and take 1 ms. Step 4 sets
// the counter back before it sends "PR", so the next call asks for the mode again, and a hit found
// meanwhile breaks in because the engine step clears the counter.
DWORD cycle_idle(device* dev, BYTE s) {
    switch (s) {
    case 0:
        return sent(dev, "MD\r");
    case 2:
        return sent(dev, "SB\r");
    case 1:
    case 3:
        return skip_delay;
    default:
        restart(dev);
        return sent(dev, "PR\r");
    }
}

// Squelch open (modes 3 and 8): wait for frequency, channel and mode, keep the ID lists.
DWORD cycle_opened(const poll_context& p, bool sends_on_4) {
    // Collects what the engine step needs to call this a hit. In trunk ID mode the memory is not
    // asked for; that time goes to sending a list the PC changed. `sends_on_4` changes nothing but
    // the length of the pause at step 4.
    device* dev = p.dev;
    switch (p.s) {
    case 0:
        return sent(dev, "SG\r");
    case 1:
        return sent(dev, "MD\r");
    case 2:
        return sent(dev, "TB\r");
    case 3:
        uniden_tt_sync_id_lists(dev);
        if (!trunk_id_mode(dev)) return sent(dev, "MA\r");
        return list_pending(dev) ? send_list_command(dev) : skip_delay;
    case 4:
        if (trunk_id_mode(dev) && id_scan_differs(dev)) return sent(dev, "KEY13H\r");
        return sends_on_4 ? send_delay : skip_delay;
    case 5:
        // Wakes the engine step early, so it can judge the reply bits gathered so far. If they do
        // not suffice yet, the next call restarts the cycle and asks again.
        if (dev->reply_flag != 0) engine_arm_step_timer(p.engine);
        return 10;
    default:
        restart(dev);
        return skip_delay;
    }
}

// A conventional hit (mode 5), steps 0-7: channel, mode, delay and the tags.
DWORD cycle_hit_tags(const poll_context& p, const tag_lines& lines) {
    device* dev = p.dev;
    switch (p.s) {
    case 0:
        return sent(dev, "SG\r");
    case 1:
        return lines.no_ar ? skip_delay : sent(dev, "ARN\r");
    case 2:
        return sent(dev, "MA\r");
    case 3:
        return sent(dev, "MD\r");
    case 4:
        return sent(dev, "DL\r");
    case 5:
        // The second tag is blanked before either source is read, so that a hit whose bank has no
        // text does not show the one before. In a search or manual mode (codes 3 to 7) the LCD
        // lines are read, otherwise the tags of the memory and of its bank.
        clear_tag(dev->text_2);
        return p.shows_lcd ? sent(dev, lines.first) : sentf(dev, "TA C %03u\r", p.memory % 1000);
    case 6:
        return p.shows_lcd ? sent(dev, lines.second) : sentf(dev, "TA B %c\r", unsigned(p.bank));
    default:
        // Copied here, not in step 6, because the row asked for in step 6 is filled by its reply,
        // which arrives between the two calls.
        if (p.shows_lcd) tags_from_lcd(dev, 3, 2);
        return tags_read(dev, p.engine);
    }
}

// The ID-list steps of a call, i = 0-4: the "IC" pair, the bank's list when the PC changed it,
// the ID-scan key while the wanted and the shown state differ, the scanner's lists, and the
// end of the tag reading.
DWORD call_list_step(const poll_context& p, int i) {
    // The order matters. The "IC" step also synchronises the bank's word, so the next two steps
    // see the current wish; the list is sent before "IS" asks for it, and that answer is what
    // clears the pending mark in uniden_tt_take_id_list. A list that did not arrive stays pending
    // and is sent again in a later cycle.
    device* dev = p.dev;
    switch (i) {
    case 0:
        return send_ic(dev);
    case 1:
        return list_pending(dev) ? send_list_command(dev) : skip_delay;
    case 2:
        return id_scan_differs(dev) ? sent(dev, "KEY13H\r") : skip_delay;
    case 3:
        return sent(dev, "IS\r");
    default:
        return tags_read(dev, p.engine);
    }
}

// A talk-group call (mode 26), steps 0-11: system, mode, the ID's tags and the ID lists.
DWORD cycle_call_tags(const poll_context& p, const tag_lines& lines) {
    device* dev = p.dev;
    switch (p.s) {
    case 0:
        return sent(dev, "SG\r");
    case 1:
        return lines.no_ar ? skip_delay : sent(dev, "ARN\r");
    case 2:
        return sent(dev, "TB\r");
    case 3:
        return sent(dev, "MD\r");
    case 4:
        return call_list_step(p, 0);
    case 5:
        // Needs the character pair that step 4 asked for. When the pair names no tag, the LCD
        // lines are read instead.
        return p.lcd_ic ? sent(dev, lines.first)
                        : sentf(dev, "TA I %c %c%c\r", unsigned(p.bank), dev->live_byte_3, dev->live_byte_4);
    case 6:
        if (p.lcd_ic) {
            std::memcpy(dev->text_1, uniden_tt_lcd_row(dev, 2), UNIDEN_TT_TAG_SIZE);
            return sent(dev, lines.second);
        }
        return sentf(dev, "TA L %c %c\r", unsigned(p.bank), dev->live_byte_3);
    case 7:
        return sentf(dev, "TA B %c\r", unsigned(p.bank));
    default:
        // Steps 8 to 11 become list steps 1 to 4. List step 0 is not repeated: it ran as step 4,
        // because the tag commands depend on its answer.
        return call_list_step(p, p.s - 7);
    }
}

// Manual mode (7): the commands of the even steps (null: none); from step `restart_at` on the
// cycle begins again. Every step takes `delay` ms.
DWORD cycle_follow(const poll_context& p, std::initializer_list<const char*> commands, BYTE restart_at,
                   DWORD delay) {
    // With three commands and a restart at 5, steps 0, 2 and 4 send and step 5 sends nothing and
    // starts over. A smaller `restart_at` cuts off the last commands, since the test comes before
    // the send.
    if (p.s >= restart_at) {
        restart(p.dev);
        return delay;
    }
    const std::size_t index = p.s / 2;
    if (p.s % 2 == 0 && index < commands.size() && commands.begin()[index] != nullptr)
        uniden_tt_send_text(p.dev, commands.begin()[index]);
    return delay;
}

DWORD poll_kinds47(const poll_context& p) {
    device* dev = p.dev;
    const tag_lines lines = {"LCD3\r", "LCD4\r",
                             p.kind == UNIDEN_TT_KIND_BC250 || p.kind == UNIDEN_TT_KIND_BC296};
    switch (p.engine->mode) {
    case SCAN_MODE_NEXT:
    case SCAN_MODE_HANG:
    case SCAN_MODE_VOICE_HANG:
        return cycle_idle(dev, p.s);
    case SCAN_MODE_DWELL:
    case SCAN_MODE_PARKED:
        return cycle_opened(p, true);
    case SCAN_MODE_HIT:
        if (p.s < 8) return cycle_hit_tags(p, lines);
        // The delay is compared as a signed 16-bit number, so a stored 0xFFFF counts as -1. That
        // value makes the scanner get a "DLN +2"; others are left alone.
        if (p.s == 8) return std::int16_t(dev->current_vfo.hang) == -1 ? sent(dev, "DLN +2\r") : skip_delay;
        if (p.s == 9) return clear_signal_then(dev, "SG\r");
        // From here the cycle swings between steps 9 and 10, one signal request and one averaging,
        // until a change of state sets the counter to 0. The tags are thus read once per hit, not
        // over and over.
        return average_then(dev, p.engine, 9);
    case SCAN_MODE_FOLLOW:
        return cycle_follow(p, {"MD\r", "MA\r", "SG\r"}, 5, send_delay);
    case SCAN_MODE_VOICE_HIT:
        if (p.s < 12) return cycle_call_tags(p, lines);
        if (p.s == 12) return clear_signal_then(dev, "SG\r");
        return average_then(dev, p.engine, 12);
    default:
        return slow_delay;
    }
}

DWORD poll_kinds03(const poll_context& p) {
    device* dev = p.dev;
    const bool pro2052 = p.kind == UNIDEN_TT_KIND_PRO2052; // no "SG" or "AR" on it
    switch (p.engine->mode) {
    case SCAN_MODE_NEXT:
    case SCAN_MODE_HANG:
    case SCAN_MODE_VOICE_HANG:
        return cycle_idle(dev, p.s);
    case SCAN_MODE_DWELL:
    case SCAN_MODE_PARKED:
        // Steps 0, 2 and 3 replace those of cycle_opened, which supplies the "MD" of step 1 and
        // the end from step 4 on. The memory is asked for at step 2, in place of "TB", and the
        // lists are synchronised whether or not the scanner is in trunk ID mode.
        if (p.s == 0) return pro2052 ? skip_delay : sent(dev, "SG\r");
        if (p.s == 2) return sent(dev, "MA\r");
        if (p.s == 3) {
            uniden_tt_sync_id_lists(dev);
            return list_pending(dev) ? send_list_command(dev) : skip_delay;
        }
        return cycle_opened(p, false);
    case SCAN_MODE_HIT:
        switch (p.s) {
        case 0:
            return pro2052 ? skip_delay : sent(dev, "SG\r");
        case 1:
            return pro2052 ? skip_delay : sent(dev, "ARN\r");
        case 2:
            return sent(dev, "MA\r");
        case 3:
            return sent(dev, "MD\r");
        case 4:
            return tags_read(dev, p.engine);
        case 5:
            // The measuring loop asks for the mode on the PRO-2052, which has no signal command,
            // so the cycle still polls it while a hit lasts.
            return clear_signal_then(dev, pro2052 ? "MD\r" : "SG\r");
        default:
            return average_then(dev, p.engine, 5);
        }
    case SCAN_MODE_FOLLOW:
        // A restart at 4 keeps the PRO-2052 from reaching the "SG" of step 4; the other model
        // sends it and restarts at 5.
        return cycle_follow(p, {"MD\r", "MA\r", "SG\r"}, pro2052 ? 4 : 5, send_delay);
    case SCAN_MODE_VOICE_HIT:
        switch (p.s) {
        // Entry of the measuring loop: the signal bit is cleared and step 0's request is shared.
        // The averaging at step 10 leads back here, so the system, mode and list steps run once
        // per call.
        case 9:
            dev->link_control_1 &= ~UNIDEN_TT_REPLY_SIGNAL;
            [[fallthrough]];
        case 0:
            return pro2052 ? skip_delay : sent(dev, "SG\r");
        case 1:
            return pro2052 ? skip_delay : sent(dev, "ARN\r");
        case 2:
            return sent(dev, "TB\r");
        case 3:
            return sent(dev, "MD\r");
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
            return call_list_step(p, p.s - 4);
        default:
            return average_then(dev, p.engine, 9);
        }
    default:
        return slow_delay;
    }
}

DWORD poll_kinds12(const poll_context& p) {
    device* dev = p.dev;
    const tag_lines lines = {"LCD LINE1\r", "LCD LINE2\r", p.kind == UNIDEN_TT_KIND_BC245};
    switch (p.engine->mode) {
    case SCAN_MODE_NEXT:
    case SCAN_MODE_HANG:
    case SCAN_MODE_VOICE_HANG:
        if (p.s == 4) return sent(dev, "LCD TRUNK\r");
        if (p.s == 5) return skip_delay;
        // Steps 4 and 5 have been used for the trunk line of the LCD, so a step from 6 on is
        // passed as 4, the number at which cycle_idle sends "PR" and restarts.
        return cycle_idle(dev, p.s < 4 ? p.s : 4);
    case SCAN_MODE_DWELL:
    case SCAN_MODE_PARKED:
        return cycle_opened(p, false);
    case SCAN_MODE_HIT:
        if (p.s < 8) return cycle_hit_tags(p, lines);
        if (p.s == 8) return sent(dev, "LCD TRUNK\r");
        if (p.s == 9) return skip_delay;
        if (p.s == 10) return std::int16_t(dev->current_vfo.hang) == -1 ? sent(dev, "DLN +2\r") : skip_delay;
        if (p.s == 11) return clear_signal_then(dev, "SG\r");
        return average_then(dev, p.engine, 11);
    case SCAN_MODE_FOLLOW:
        return cycle_follow(p, {"MD\r", "MA\r", "LCD TRUNK\r", "SG\r"}, 7, 50);
    case SCAN_MODE_VOICE_HIT:
        if (p.s < 12) return cycle_call_tags(p, lines);
        if (p.s == 12) return sent(dev, "LCD TRUNK\r");
        if (p.s == 13) return skip_delay;
        if (p.s == 14) return clear_signal_then(dev, "SG\r");
        // Goes back to 12 and not to the signal request at 14, so the trunk line of the LCD is
        // read again in each round of the loop. The conventional hit above goes back to its signal
        // request alone.
        return average_then(dev, p.engine, 12);
    default:
        return slow_delay;
    }
}

DWORD poll_bct8(const poll_context& p) {
    device* dev = p.dev;
    // Mode codes 3 to 6 are searches and 9 to 12 the highway scan. In these the cycles read
    // frequency and channel from the LCD, where otherwise they ask for the memory with "MA".
    const bool search_or_highway = mode_code_between(dev, 3, 6) || mode_code_between(dev, 9, 12);
    switch (p.engine->mode) {
    case SCAN_MODE_NEXT:
    case SCAN_MODE_HANG:
    case SCAN_MODE_VOICE_HANG: {
        constexpr DWORD odd_delay = 50;
        static const char* const idle[] = {"MD\r", "SB\r", "HW\r", "WM\r", "WL\r", "US\r", "PR\r", "DL\r"};
        // Eight commands sit on the even steps 0 to 14, each followed by an odd step of 50 ms;
        // step 15 ends the round.
        if (p.s >= 15) {
            restart(dev);
            return odd_delay;
        }
        return p.s % 2 == 1 ? odd_delay : sent(dev, idle[p.s / 2]);
    }
    case SCAN_MODE_DWELL:
    case SCAN_MODE_PARKED:
        switch (p.s) {
        case 0:
            return sent(dev, "MD\r");
        case 1:
            // Stands in for the memory request: in these modes the engine step accepts a hit on
            // frequency and mode without a channel number.
            if (search_or_highway) return sent(dev, "LCD FRQ\r");
            return sent(dev, trunk_id_mode(dev) ? "TB\r" : "MA\r");
        case 2:
            return search_or_highway ? sent(dev, "DL\r") : skip_delay;
        case 3:
            uniden_tt_sync_id_lists(dev);
            return list_pending(dev) ? send_list_command(dev) : skip_delay;
        case 4:
            if (trunk_id_mode(dev) && id_scan_differs(dev)) return sent(dev, "KEY13H\r");
            return mode_code_between(dev, 5, 6) ? sent(dev, "SV\r") : skip_delay;
        default:
            return cycle_opened(p, false);
        }
    case SCAN_MODE_HIT:
        switch (p.s) {
        case 0:
            return sent(dev, "MD\r");
        case 1:
        case 5:
            return sent(dev, search_or_highway ? "LCD FRQ\r" : "MA\r");
        case 2:
            return sent(dev, search_or_highway ? "LCD CHN\r" : "MA\r");
        case 3:
            // Has to follow step 2 directly, as it reads the channel text out of the reply line
            // that "LCD CHN" left.
            bct8_texts(dev);
            tags_read(dev, p.engine);
            return send_delay;
        case 4:
            return clear_signal_then(dev, "MD\r");
        case 6:
            return sent(dev, "WM\r");
        default:
            uniden_tt_signal_average(dev, p.engine);
            // The loop covers steps 4 to 7, so mode and frequency are read again in each round and
            // a scanner that moved to another frequency is noticed.
            driver_area_byte(dev, UNIDEN_TT_AREA_POLL_STEP) = 4;
            return send_delay;
        }
    case SCAN_MODE_FOLLOW:
        return cycle_follow(p, {"MD\r", mode_code_between(dev, 9, 12) ? "LCD FRQ\r" : "MA\r"}, 3, send_delay);
    case SCAN_MODE_VOICE_HIT:
        switch (p.s) {
        case 0:
            return sent(dev, "LCD FRQ\r");
        case 1:
            return sent(dev, "TB\r");
        case 2:
            return sent(dev, "MD\r");
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
            return call_list_step(p, p.s - 3);
        case 8:
            return sent(dev, "MD\r");
        case 9:
            return sent(dev, "WM\r");
        default:
            return average_then(dev, p.engine, 8);
        }
    default:
        return slow_delay;
    }
}

// A command in progress has priority: as long as it answers a delay, no status command is sent in
// between, which keeps its key sequence together. When it has finished, the same call goes on with
// the poll cycle.
DWORD poll_routine(model_set set, device* dev) {
    scan_engine* engine = uniden_tt_passthrough_engine(dev);
    if (engine == nullptr) return slow_delay;
    if (oldest(engine).op != 0) {
        const DWORD delay = command_routine(set, engine, dev);
        if (delay != 0) return delay;
    }
    // Read after the commands, because a resume or a switch to manual mode may just have changed
    // it. A mode outside the scanning ones polls nothing and looks again in 500 ms.
    const BYTE mode = engine->mode;
    if (mode == SCAN_MODE_IDLE || mode > SCAN_MODE_VOICE_HANG) return slow_delay;
    BYTE& step = driver_area_byte(dev, UNIDEN_TT_AREA_POLL_STEP);
    const poll_context p = {dev,
                            engine,
                            step,
                            uniden_tt_kind(dev),
                            mode_code_between(dev, 3, 7),
                            BYTE(first_ic(dev)) <= 64,
                            bank_letter(dev),
                            dev->current_vfo.channel_number};
    // Stored before the cycle runs, so that a cycle can still overwrite it with a jump.
    // Incrementing it afterwards would shift the target of average_then and restart by one.
    step = BYTE(p.s + 1);
    switch (set) {
    case model_set::kinds03:
        return poll_kinds03(p);
    case model_set::kinds12:
        return poll_kinds12(p);
    case model_set::kinds47:
        return poll_kinds47(p);
    default:
        return poll_bct8(p);
    }
}

// ---- The engine step -------------------------------------------------------------------------

void clear_notes(device* dev) {
    // Takes the note as dealt with and drops the reply bits as well: they describe the state
    // before the event, and the next mode must be judged on replies that come after it. The poll
    // cycle starts over to fetch them.
    driver_area_byte(dev, UNIDEN_TT_AREA_NOTIFICATION) = UNIDEN_TT_NOTE_NONE;
    dev->link_control_1 = 0;
    driver_area_byte(dev, UNIDEN_TT_AREA_POLL_STEP) = 0;
}

// Unlike clear_notes, this leaves the notification alone.
void clear_replies(device* dev) {
    dev->link_control_1 = 0;
    driver_area_byte(dev, UNIDEN_TT_AREA_POLL_STEP) = 0;
}

bool uniden_tt_passthrough_has_bits(const device* dev, DWORD bits) {
    // True when the whole set has arrived; a part of it is not enough.
    return (dev->link_control_1 & bits) == bits;
}

void queue_command(device* dev, scan_engine* engine, BYTE op, BYTE arg = 0, std::int32_t id = 0,
                   WORD index = 0) {
    engine_command_block command{};
    command.op = op;
    command.arg = arg;
    command.id = id;
    command.index = index;
    uniden_tt_engine_command(dev, engine, &command);
}

void copy_scanner_state(device* dev, scan_engine* engine) {
    // Must run before the find functions, which compare against the engine's copy and then write
    // channel tag and hit limit into it.
    std::memcpy(&engine->current, &dev->current_vfo, sizeof engine->current);
    std::memcpy(&engine->current_id, &dev->current_id, sizeof engine->current_id);
    std::memcpy(engine->info_text, dev->text_1, sizeof engine->info_text);
    std::memcpy(engine->extra_text_1, dev->text_2, sizeof engine->extra_text_1);
    std::memcpy(engine->extra_text_2, dev->text_3, sizeof engine->extra_text_2);
}

WORD uniden_tt_passthrough_channel_count(scan_engine* engine) {
    const scan_program* program = engine_program(engine);
    // Without a program the count is 0, so the searches below run no round and leave the hit as
    // unlisted.
    return program != nullptr ? program->channel_count : 0;
}

// Offers `visit` the records a program channel stands for until it answers true: a single
// channel's own record, or each entry of a list (a bank of the scan list compiled as one), which
// carries its own memory's number and tag where the list itself carries the bank's.
template <class Visit>
bool find_channel_record(scan_engine* engine, device* dev, scan_channel* channel, Visit visit) {
    // The visitor sees one record in the first case and the entries one after another in the
    // second; `entry` is the scratch record they are read into.
    if (channel->chan_type != CHANNEL_TYPE_LIST) return visit(channel->template_record);
    scan_vfo_record entry{};
    return token_peek_find(engine, dev, &entry, channel, visit) != 0;
}

// The program channel of a conventional hit (mode 5 or 7) and its id.
void find_conventional_channel(device* dev, scan_engine* engine) {
    // An index equal to the count stands for "no program channel". The negative ids tell what kind
    // of hit it is: -7 manual, -6 band search, -5 service search, -2 highway scan. -4 is a memory
    // hit, for which the program is searched and which keeps that id if no record fits.
    const WORD count = uniden_tt_passthrough_channel_count(engine);
    engine->channel_index = count;
    const BYTE code = uniden_tt_mode_code(dev);
    std::int32_t id = -4;
    if (code == 7)
        id = -7;
    else if (code == 3 || code == 4)
        id = -6;
    else if (code == 5 || code == 6)
        id = -5;
    else if (code >= 9 && code <= 12)
        id = -2;
    engine->current.channel_tag = id;
    if (id != -4) return;
    bool matched = false;
    for (WORD i = 0; i < count && !matched; ++i) {
        matched =
            find_channel_record(engine, dev, program_channel(engine, i), [&](const scan_vfo_record& channel) {
                // A frequency match alone lends the hit its time limit and channel index, but the
                // search goes on for a record that also has the right memory number. If none has,
                // the last frequency match stays in both fields while the tag remains -4.
                if (channel.frequency != engine->current.frequency) return false;
                engine->current.hit_limit = channel.hit_limit;
                engine->channel_index = i;
                if (channel.channel_number != engine->current.channel_number) return false;
                engine->current.channel_tag = channel.channel_tag;
                return true;
            });
    }
    if (!matched) engine->hit_flags |= 0x200000; // the hit is not in the program
}

// The program channel of a talk-group hit (mode 26): same frequency, same bank.
void find_trunked_channel(device* dev, scan_engine* engine) {
    // Starts from "not found", the index past the end and the tag -3, and keeps both if no record
    // fits. Besides the frequency the bank has to agree, since the same frequency may be stored in
    // several banks.
    const WORD count = uniden_tt_passthrough_channel_count(engine);
    engine->channel_index = count;
    engine->current.channel_tag = -3;
    for (WORD i = 0; i < count; ++i) {
        const bool found =
            find_channel_record(engine, dev, program_channel(engine, i), [&](const scan_vfo_record& channel) {
                if (channel.frequency != engine->current.frequency ||
                    uniden_tt_bank_of_memory(dev, channel.channel_number) != uniden_tt_current_bank(dev))
                    return false;
                engine->current.channel_tag = channel.channel_tag;
                engine->channel_index = i;
                return true;
            });
        if (found) return;
    }
}

// Folds the scanner's trunking sub-kinds into the engine's system numbers: 1, 3, 4 and 5 all
// become 2, and 7 and 8 both become 8. A value without an entry keeps the system already known.
BYTE system_of_sub_kind(BYTE sub_kind, BYTE current) {
    switch (sub_kind) {
    case 1:
    case 3:
    case 4:
    case 5:
        return 2;
    case 2:
        return 1;
    case 6:
        return 6;
    case 7:
    case 8:
        return 8;
    case 9:
        return 3;
    default:
        return current;
    }
}

// The scanner's "+" or "ID S" only becomes a note while an engine is bound: one that came as the
// engine let the scanner go (a transfer's end, a reload) left the squelch open with no note, or
// behind the close of an earlier call, and the engine would have polled the call as a quiet
// scan until it ended, unlogged. The engine taking the scanner follows a call already under way
// as one that begins now.
void note_call_in_progress(device* dev) {
    // Does nothing with the squelch closed. A note still waiting is kept unless it reports a
    // squelch closing, which the open squelch has overtaken. The ID option decides whether the
    // call is followed as a talk group or as a plain signal.
    BYTE& note = driver_area_byte(dev, UNIDEN_TT_AREA_NOTIFICATION);
    if (dev->squelch_open == 0 || (note != UNIDEN_TT_NOTE_NONE && note != UNIDEN_TT_NOTE_SQUELCH_CLOSED))
        return;
    note = (uniden_tt_options(dev) & UNIDEN_TT_OPTION_ID_ACTIVE) ? UNIDEN_TT_NOTE_ID_STARTED
                                                                 : UNIDEN_TT_NOTE_SQUELCH_OPENED;
}

// The modes in which the engine stays on something: a hit, its hang time, manual mode, a call and
// the reopened squelch of mode 8. Mode 3, squelch open but not yet identified, is not among them.
// The engine step compares this answer with the stored one to see a hit begin or end.
bool hold_mode(BYTE mode) {
    return mode == 5 || mode == 6 || mode == 7 || mode == 8 || mode == 26 || mode == 27;
}

// The handle goes first, so uniden_tt_passthrough_engine no longer finds an engine while the rest
// is taken down. Raw texts still waiting are released with it, and the timed step is cancelled
// before the state turns idle.
void release(device* dev) {
    driver_area_set_word(dev, UNIDEN_TT_AREA_ENGINE_HANDLE, 0);
    uniden_raw_texts_release(dev);
    device_step_cancel(dev);
    dev->driver_state = UNIDEN_TT_STATE_IDLE;
}

} // namespace

// ---- Interface -----------------------------------------------------------------------------

scan_engine* uniden_tt_passthrough_engine(const device* dev) {
    // Only an engine that still runs this device in pass-through counts.
    scan_engine* engine = uniden_bound_engine(dev, driver_area_word(dev, UNIDEN_TT_AREA_ENGINE_HANDLE));
    return engine != nullptr && (engine->engine_flags & ENGINE_FLAG_PASS_THROUGH_BIT) ? engine : nullptr;
}

// Sorts the engine's commands into three kinds: those that wait in the queue for keys on the
// scanner, those that change a bank word at once (34 and 35), and those left to the caller by
// DRV_NOT_HANDLED. A full queue refuses the command.
WORD uniden_tt_engine_command(device* dev, scan_engine* engine, engine_command_block* command) {
    if (engine == nullptr || command == nullptr) return DRV_NOT_HANDLED;
    switch (command->op) {
    case ECMD_SET_MODE:
        // Manual mode is the one mode the scanner can be sent to by keys; other targets are not
        // taken here.
        if (command->arg != SCAN_MODE_FOLLOW) return DRV_NOT_HANDLED;
        [[fallthrough]];
    case ECMD_LOCKOUT:
    case ECMD_UNLOCK:
    case ECMD_RESUME:
    case ECMD_MARK_ALL:
    case ECMD_MARK_CHANNEL:
    case ECMD_ID_HOLD:
    case 31:
    case 32:
    case 36:
    case 37:
    case 38:
    case 39:
    case 40:
    case 41:
        if (engine_deferred_push(engine, command) < 0) return SCAN_E_FULL;
        // Polling had been interrupted, so nobody would take the command from the queue. The state
        // returns to polling and the step is run directly; the timed step is cancelled first, or
        // two chains of steps would run.
        if (driver_area_byte(dev, UNIDEN_TT_AREA_INTERRUPTED) != 0) {
            driver_area_byte(dev, UNIDEN_TT_AREA_INTERRUPTED) = 0;
            dev->driver_state = UNIDEN_TT_STATE_PASS_POLL;
            device_step_cancel(dev);
            uniden_tt_step(nullptr, dev);
        }
        return SCAN_OK;
    // Stops polling and measuring and still answers DRV_NOT_HANDLED, so the caller goes on with
    // its own handling of the pause.
    case ECMD_PAUSE:
        if (dev->driver_state != UNIDEN_TT_STATE_IDLE) {
            dev->driver_state = UNIDEN_TT_STATE_IDLE;
            device_step_cancel(dev);
        }
        engine->meas_stop = SCAN_FLAG_ON;
        return DRV_NOT_HANDLED;
    case 34: {
        const WORD word = bank_word(dev, command->index);
        // Keeps bits 10 to 13, the scan wishes, and replaces the list; the mark for a list read
        // from the scanner is lost, as this one comes from the PC. A word 0x7003 with the list
        // 0x005 becomes 0xB005. Nothing is sent here: the pending bit makes a later poll step send
        // it.
        set_bank_word(dev, command->index,
                      WORD((word & 0x3C00) | (DWORD(command->id) & 0x3FF) | UNIDEN_TT_IDS_PENDING));
        return SCAN_OK;
    }
    case 35: {
        WORD word = bank_word(dev, command->index);
        // Records the wish and marks it unconfirmed. Without that mark uniden_tt_sync_id_lists
        // would overwrite the wish with the state the scanner still shows.
        word =
            command->arg != 0 ? WORD(word | UNIDEN_TT_IDS_WANT_SCAN) : WORD(word & ~UNIDEN_TT_IDS_WANT_SCAN);
        set_bank_word(dev, command->index, WORD(word | UNIDEN_TT_IDS_WANTED_UNCONFIRMED));
        return SCAN_OK;
    }
    default:
        return DRV_NOT_HANDLED;
    }
}

// Turns events into modes in a fixed order: take the scanner if it is new to this engine, choose
// the next mode from the waiting note, refine it by timers and replies, find out whether a hit
// began or ended, log the old hit, take over the new one, and report the mode. `pointer` carries a
// slot number as its value and is not dereferenced.
WORD uniden_tt_engine_step(device* dev, scan_engine* engine, void* pointer) {
    if (engine == nullptr) return SCAN_OK;
    const int slot_index = int(reinterpret_cast<std::intptr_t>(pointer));
    if (engine->mode == SCAN_MODE_STOP) {
        release(dev);
        return SCAN_OK;
    }
    if (uniden_tt_passthrough_engine(dev) != engine) {
        // The handle is stored before anything else, because it is what makes this engine the one
        // found for the device when the queued resume is carried out. The hold flag starts at 0,
        // so the first hit counts as a change.
        driver_area_set_word(dev, UNIDEN_TT_AREA_ENGINE_HANDLE, engine->engine_handle);
        scan_step_complete(engine, program_channel(engine, engine->channel_index), SCAN_MODE_NEXT);
        driver_area_byte(dev, UNIDEN_TT_AREA_HOLD_FLAG) = 0;
        queue_command(dev, engine, BYTE(ECMD_RESUME), resume_when_taken);
        note_call_in_progress(dev);
    }
    // Set before the early return below, so a held engine keeps being called every 50 ms and can
    // go on when the hold ends.
    engine->next_delay = engine_step_delay;
    if (engine->hold != 0) return SCAN_OK;
    // An idle command state that was not interrupted means the scanner has to be set up for
    // pass-through first, so the start sequence is run and not the polling.
    if (dev->driver_state == UNIDEN_TT_STATE_IDLE && driver_area_byte(dev, UNIDEN_TT_AREA_INTERRUPTED) == 0) {
        dev->driver_state = UNIDEN_TT_STATE_PASS_START;
        device_step_cancel(dev);
        uniden_tt_step(nullptr, dev);
    }

    BYTE& note = driver_area_byte(dev, UNIDEN_TT_AREA_NOTIFICATION);
    BYTE& last_code = driver_area_byte(dev, UNIDEN_TT_AREA_LAST_MODE_CODE);
    const BYTE code = uniden_tt_mode_code(dev);
    // Code 2 is the scanner's manual mode; entering or leaving it becomes a note. The old code is
    // updated only when no other note waits, so a change seen behind another event is still
    // noticed at a later step.
    if (code != last_code && note == UNIDEN_TT_NOTE_NONE) {
        if (code == 2)
            note = UNIDEN_TT_NOTE_ENTERED_MANUAL;
        else if (last_code == 2)
            note = UNIDEN_TT_NOTE_LEFT_MANUAL;
        last_code = code;
    }

    const BYTE mode = engine->mode;
    BYTE m = mode;
    switch (note) {
    case UNIDEN_TT_NOTE_SQUELCH_OPENED:
        // A signal that returns during the hang time goes to its own mode, where an unchanged
        // frequency continues the same hit. Manual mode stays as it is, and from elsewhere the
        // engine waits for the replies that identify the signal.
        m = mode == SCAN_MODE_HANG ? SCAN_MODE_PARKED : mode == SCAN_MODE_FOLLOW ? mode : SCAN_MODE_DWELL;
        clear_notes(dev);
        break;
    case UNIDEN_TT_NOTE_SQUELCH_CLOSED:
        // A signal that ends before it was identified goes straight back to scanning. An
        // identified hit enters its hang time, unless the channel's delay is 0. Manual mode and
        // calls are not moved by the squelch.
        if (mode == SCAN_MODE_NEXT || mode == SCAN_MODE_DWELL || mode == SCAN_MODE_PARKED)
            m = SCAN_MODE_NEXT;
        else if (mode == SCAN_MODE_HIT || mode == SCAN_MODE_HANG)
            m = dev->current_vfo.hang == 0 ? SCAN_MODE_NEXT : SCAN_MODE_HANG;
        clear_notes(dev);
        break;
    case UNIDEN_TT_NOTE_ID_STARTED:
        m = SCAN_MODE_VOICE_HIT;
        clear_notes(dev);
        break;
    case UNIDEN_TT_NOTE_ID_ENDED:
        // An ID that ends outside a followed call has no hang time to wait for.
        m = mode == SCAN_MODE_VOICE_HIT ? SCAN_MODE_VOICE_HANG : SCAN_MODE_NEXT;
        clear_notes(dev);
        break;
    case UNIDEN_TT_NOTE_ENTERED_MANUAL:
        m = SCAN_MODE_FOLLOW;
        clear_notes(dev);
        break;
    case UNIDEN_TT_NOTE_LEFT_MANUAL:
        m = SCAN_MODE_NEXT;
        clear_notes(dev);
        break;
    default:
        break;
    }

    const DWORD now = engine_tick_now();
    // Tests the mode the step began with, not `m`. A note handled above has cleared the reply
    // bits, so a squelch that just closed cannot be turned into a hit by replies from before it.
    switch (mode) {
    case SCAN_MODE_DWELL:
    case SCAN_MODE_PARKED: {
        constexpr DWORD tuned = UNIDEN_TT_REPLY_FREQUENCY | UNIDEN_TT_REPLY_CHANNEL | UNIDEN_TT_REPLY_MODE;
        if (uniden_tt_passthrough_has_bits(dev, tuned)) {
            // With tracking on, a record with flag 0x80 is no conventional hit. The engine keeps
            // waiting here until the note of a talk-group ID starts the call.
            const bool trunked =
                (dev->current_vfo.flags & 0x80) && (uniden_tt_options(dev) & UNIDEN_TT_OPTION_TRUNK_ON);
            if (!trunked) {
                m = SCAN_MODE_HIT;
                clear_replies(dev);
            }
        }
        // Searches, manual mode and the highway scan may have no memory channel to report, so
        // frequency and mode are enough there.
        if (uniden_tt_passthrough_has_bits(dev, UNIDEN_TT_REPLY_FREQUENCY | UNIDEN_TT_REPLY_MODE) &&
            (mode_code_between(dev, 3, 7) || mode_code_between(dev, 9, 12))) {
            m = SCAN_MODE_HIT;
            clear_replies(dev);
        }
        break;
    }
    case SCAN_MODE_HIT: {
        // Pulls back a start that lies after `now`; the unsigned subtraction below would otherwise
        // give a huge duration and end the hit at once.
        if (TickBefore(now, engine->hit_start_tick)) engine->hit_start_tick = now;
        // The limit is in seconds, so 30 gives 30000 ms, and 0 means no limit. Bit 0x1 remembers
        // that the resume was queued, as this step runs many times before the scanner has carried
        // it out.
        const DWORD limit = DWORD(engine->current.hit_limit) * 1000;
        if (limit != 0 && !(engine->hit_flags & 0x1) && now - engine->hit_start_tick >= limit) {
            engine->hit_flags |= 0x1;
            queue_command(dev, engine, BYTE(ECMD_RESUME));
        }
        break;
    }
    case SCAN_MODE_HANG:
        if (engine->countdown == 0) {
            m = SCAN_MODE_NEXT;
            clear_replies(dev);
        }
        break;
    case SCAN_MODE_VOICE_HIT:
        // Bit 0x2 is consumed here, so one report updates the system and the time the ID was last
        // seen once.
        if (dev->status_word & 0x2) {
            dev->status_word &= WORD(~0x2u);
            dev->current_id.system = system_of_sub_kind(driver_area_byte(dev, UNIDEN_TT_AREA_TRUNK_SUB_KIND),
                                                        dev->current_id.system);
            engine->id_seen_tick = now;
        }
        break;
    case SCAN_MODE_VOICE_HANG:
        if (engine->countdown == 0) {
            // A squelch still open when the time is up means another signal is present, so it is
            // identified anew instead of being taken for a quiet scan.
            m = dev->squelch_open != 0 ? SCAN_MODE_DWELL : SCAN_MODE_NEXT;
            clear_replies(dev);
        }
        break;
    default:
        break;
    }

    // The stored flag is from the step before, so a difference marks the start or the end of a hit
    // even when a command has already changed the mode itself.
    const BYTE hold = hold_mode(m) ? 255 : 0;
    BYTE& hold_flag = driver_area_byte(dev, UNIDEN_TT_AREA_HOLD_FLAG);
    const bool was_holding = hold_flag != 0;
    bool changed = hold != hold_flag;
    bool new_hit = false;
    const bool other_frequency = engine->current.frequency != dev->current_vfo.frequency;
    const bool other_id = engine->current_id.value != dev->current_id.value ||
                          engine->current_id.system != dev->current_id.system;
    // What counts as a new hit depends on the mode: the frequency for conventional hits, frequency
    // or ID in manual mode, and the ID alone in a call, because a trunked call may move to another
    // frequency and still be the same one.
    if (m == SCAN_MODE_HIT || m == SCAN_MODE_HANG || m == SCAN_MODE_PARKED) {
        if (other_frequency) {
            new_hit = changed = true;
            clear_replies(dev);
        }
    } else if (m == SCAN_MODE_FOLLOW) {
        engine->follow_squelch = dev->squelch_open;
        if (other_frequency || other_id) {
            new_hit = changed = true;
            clear_replies(dev);
        }
    } else if (m == SCAN_MODE_VOICE_HIT && other_id) {
        new_hit = changed = true;
        clear_replies(dev);
    }

    engine->mode_notice = changed ? SCAN_FLAG_ON : 0;
    BYTE& tags_done = driver_area_byte(dev, UNIDEN_TT_AREA_TAG_READ_DONE);
    // The end of the tag reading raises the notice by itself, so new texts are shown although the
    // hit has not changed; the flag is used up here.
    if (tags_done != 0) {
        engine->mode_notice = SCAN_FLAG_ON;
        tags_done = 0;
    }
    hold_flag = hold;

    if (!changed && m == mode) {
        const DWORD pending = driver_area_dword(dev, UNIDEN_TT_AREA_PENDING_BANK_ID);
        // Completes a bank selection: the scanner now reports the wanted bank in trunk ID mode, so
        // the saved ID and banks go out as op 41. Setting the ID to 0 afterwards keeps it from
        // being queued again at the next step.
        if (pending != 0 &&
            uniden_tt_current_bank(dev) == driver_area_byte(dev, UNIDEN_TT_AREA_PENDING_BANK) &&
            trunk_id_mode(dev)) {
            queue_command(dev, engine, 41, 0, std::int32_t(pending),
                          driver_area_word(dev, UNIDEN_TT_AREA_PENDING_BANK_BITS));
            driver_area_set_dword(dev, UNIDEN_TT_AREA_PENDING_BANK_ID, 0);
        }
        return SCAN_OK;
    }

    // Fetched with the old index, because the history record below belongs to the hit that ended.
    // The index moves when the new hit is looked up, and the channel is then fetched again.
    scan_channel* channel = program_channel(engine, engine->channel_index);
    if (changed) {
        const DWORD start = engine->hit_start_tick;
        // Earlier air time is added to the current stretch: 2000 ms so far, start 10000 and now
        // 13500 give 5500. A start of 0 or one not before `now` gives 0.
        const DWORD elapsed = start != 0 && TickBefore(start, now) ? engine->air_time + (now - start) : 0;
        // A hit that a queued command ended (the hit timer's or the operator's resume) finds the
        // engine already scanning again; it is logged like any other.
        const bool back_to_scan = mode == SCAN_MODE_NEXT || mode == SCAN_MODE_DWELL;
        const bool ended_by_command = back_to_scan && was_holding;
        const bool scanning = back_to_scan && !was_holding;
        // Nothing is logged without a frequency, for a hit with neither duration nor flags, or out
        // of a quiet scan. A call resuming from its hang time is the same conversation, so it is
        // not logged yet and its clock runs on. A change within one mode that kept the ID is
        // skipped too, unless a command ended the hit.
        const bool skip =
            engine->current.frequency == 0 || (elapsed == 0 && engine->hit_flags == 0) || scanning ||
            (mode == SCAN_MODE_VOICE_HANG && m == SCAN_MODE_VOICE_HIT) ||
            (m == mode && engine->current_id.value == dev->current_id.value && !ended_by_command);
        if (!skip) {
            engine->air_time = elapsed;
            // Posted before the clock restarts and before the scanner's state is copied: until
            // then the engine's fields still describe the hit that ended.
            scan_history_post(engine, channel, slot_index);
            start_hit_clock(engine, now);
            engine->hit_flags = 0;
            engine->air_time = 0;
        } else if (scanning) {
            // A hit out of a quiet scan starts its clock now, not at the end of the last hit.
            start_hit_clock(engine, now);
            engine->air_time = 0;
        }
        if (m == SCAN_MODE_HIT || m == SCAN_MODE_FOLLOW) {
            copy_scanner_state(dev, engine);
            find_conventional_channel(dev, engine);
        } else if (m == SCAN_MODE_VOICE_HIT) {
            copy_scanner_state(dev, engine);
            find_trunked_channel(dev, engine);
        }
        channel = program_channel(engine, engine->channel_index);
    }
    if (new_hit) {
        // The new hit must not show the texts of the last one; the poll cycle, restarted above,
        // fills them again, and a tag without a reply stays blank.
        uniden_tt_clear_lcd(dev);
        clear_tag(dev->text_1);
        clear_tag(dev->text_2);
        clear_tag(dev->text_3);
    }
    // Comes last, so that the engine is told of its new mode with the channel, the ID and the hit
    // clock already those of the new state.
    if (m != mode) scan_step_complete(engine, channel, m);
    return SCAN_OK;
}

DWORD uniden_tt_poll(device* dev) {
    return poll_routine(set_of(uniden_tt_kind(dev)), dev);
}

DWORD uniden_tt_poll_kinds03(device* dev) {
    // The entry points by group use the given cycle whatever the device's kind is; the kind still
    // decides the differences within a group, such as a model without "AR".
    return poll_routine(model_set::kinds03, dev);
}

DWORD uniden_tt_poll_kinds12(device* dev) {
    return poll_routine(model_set::kinds12, dev);
}

DWORD uniden_tt_poll_kinds47(device* dev) {
    return poll_routine(model_set::kinds47, dev);
}

DWORD uniden_tt_poll_bct8(device* dev) {
    return poll_routine(model_set::bct8, dev);
}

DWORD uniden_tt_command_kinds03(scan_engine* engine, device* dev) {
    return command_routine(model_set::kinds03, engine, dev);
}

DWORD uniden_tt_command_kinds12(scan_engine* engine, device* dev) {
    return command_routine(model_set::kinds12, engine, dev);
}

DWORD uniden_tt_command_kinds47(scan_engine* engine, device* dev) {
    return command_routine(model_set::kinds47, engine, dev);
}

DWORD uniden_tt_command_bct8(scan_engine* engine, device* dev) {
    return command_routine(model_set::bct8, engine, dev);
}

void uniden_tt_signal_average(device* dev, scan_engine* engine) {
    // Without a new reading nothing is averaged, so a slow reply does not make the old value count
    // twice. With the squelch closed the reading enters as 0.
    if (!(dev->link_control_1 & UNIDEN_TT_REPLY_SIGNAL)) return;
    dev->link_control_1 &= ~UNIDEN_TT_REPLY_SIGNAL;
    if (dev->squelch_open == 0) dev->signal = 0;
    aor_fold_reading(engine, dev->signal);
}

void uniden_tt_sync_id_lists(device* dev) {
    constexpr DWORD needed = UNIDEN_TT_REPLY_MODE | UNIDEN_TT_REPLY_TRUNK_SYSTEM | UNIDEN_TT_REPLY_BANK;
    // All three replies must be in: the bank selects the word to change, and a shown state stored
    // before the bank is known would land in another bank's word.
    if (!uniden_tt_passthrough_has_bits(dev, needed)) return;
    uniden_tt_set_options(dev, uniden_tt_options(dev) | UNIDEN_TT_OPTION_TRUNK_ON);
    WORD word = current_bank_word(dev);
    word = (dev->status_flags & UNIDEN_TT_STATUS_ID_SCAN) ? WORD(word | UNIDEN_TT_IDS_SHOWS_SCAN)
                                                          : WORD(word & ~UNIDEN_TT_IDS_SHOWS_SCAN);
    const bool wants = (word & UNIDEN_TT_IDS_WANT_SCAN) != 0;
    const bool shows = (word & UNIDEN_TT_IDS_SHOWS_SCAN) != 0;
    // Without an open wish from the PC, the wanted state follows the scanner, so an operator's key
    // on the scanner itself is respected. With one, the wish stands until the scanner shows the
    // same, and then the mark goes. Until that point id_scan_differs keeps asking for "KEY13H".
    if (!(word & UNIDEN_TT_IDS_WANTED_UNCONFIRMED))
        word = shows ? WORD(word | UNIDEN_TT_IDS_WANT_SCAN) : WORD(word & ~UNIDEN_TT_IDS_WANT_SCAN);
    else if (wants == shows)
        word = WORD(word & ~UNIDEN_TT_IDS_WANTED_UNCONFIRMED);
    set_current_bank_word(dev, word);
}

void uniden_tt_take_id_list(device* dev, WORD list) {
    // The list belongs to the current bank, so it is ignored until a bank reply has said which one
    // that is.
    if (!(dev->link_control_1 & UNIDEN_TT_REPLY_BANK)) return;
    const WORD word = current_bank_word(dev);
    if (word & UNIDEN_TT_IDS_PENDING) {
        // The scanner now has the list the PC wanted. If it answers a different one, the mark
        // stays and the list is sent again.
        if ((word & UNIDEN_TT_IDS_LISTS) == list)
            set_current_bank_word(dev, WORD(word & ~UNIDEN_TT_IDS_PENDING));
    } else {
        // The mask keeps the six upper bits and the ten list bits are replaced as a whole, so
        // `list` must not have a bit above 0x3FF or it would set flags.
        set_current_bank_word(dev, WORD((word & 0xFC00) | list | UNIDEN_TT_IDS_FROM_SCANNER));
    }
}

void uniden_tt_trunk_watch(device* dev, DWORD value) {
    // The set flag is no part of the number: left in, it would move the bank and the column.
    const DWORD column = value & ~DWORD(0x8000000);
    // For 0x8000000 + 47 the number is 47: bank 4, column 7, so bit 0x80 of word 4 is set. A plain
    // 47 clears it. Either way the word becomes pending, and the poll cycle sends the list when
    // that bank is current.
    const unsigned bank = (column / 10) % 10;
    const WORD word = bank_word(dev, bank);
    const WORD bit = WORD(1u << (column % 10));
    set_bank_word(dev, bank, WORD(((value & 0x8000000) ? word | bit : word & ~bit) | UNIDEN_TT_IDS_PENDING));
}

WORD uniden_tt_queue_raw_text(device* dev, scan_engine* engine, const char* text) {
    // The sent line bounds a text, as it bounds one sent straight to the scanner.
    return uniden_queue_raw_text(dev, engine, text, {UNIDEN_TT_LINE_SIZE, UNIDEN_TT_LINE_SIZE},
                                 uniden_tt_engine_command);
}
