// The LT-2 entry, line parser and second-device hooks.
#include "drivers/professional/lt2.h"

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/port_slot.h"
#include "drivers/professional/command_line.h"

#include <cstring>

namespace {

constexpr driver_model_defaults lt2_defaults = {2400, 3, 0, 20, 100, 25, 5, 20, 100, 2, 10000000};
constexpr BYTE lt2_default_signal_code = 2;
constexpr DWORD lt2_features = 8;
constexpr BYTE ltr_system = 3;
constexpr WORD lt2_line_error_bits = 0x0800 | 0x0200;

BYTE& lt2_byte_at(device* dev, std::size_t at) {
    return reinterpret_cast<BYTE*>(dev)[at];
}

// `count` digits at `from` of the line; false when the line is too short or one is no digit.
bool digits(const char* line, std::size_t length, std::size_t from, std::size_t count, int* value) {
    if (from + count > length) return false;
    int v = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (line[i] < '0' || line[i] > '9') return false;
        v = v * 10 + (line[i] - '0');
    }
    *value = v;
    return true;
}

void set_word(device* dev, DWORD word) {
    std::memcpy(reinterpret_cast<BYTE*>(dev) + LT2_WORD_AT, &word, sizeof word);
}

void parse_ltr(device* dev, const char* line, std::size_t length) {
    if (length < 2) return;
    lt2_byte_at(dev, LT2_AREA_AT) = line[1] == '1' ? 1 : 0;
    struct field {
        std::size_t separator, count, at;
    };
    static constexpr field fields[] = {
        {2, 2, LT2_GOTO_AT}, {5, 2, LT2_HOME_AT}, {8, 3, LT2_GROUP_AT}, {12, 2, LT2_FREE_AT}};
    for (const field& f : fields) {
        // A field is read only behind its blank and only when it is all there: a short line or a
        // stray character stops the word.
        int value = 0;
        if (f.separator >= length || line[f.separator] != ' ') return;
        if (!digits(line, length, f.separator + 1, f.count, &value)) return;
        lt2_byte_at(dev, f.at) = BYTE(value % 256);
    }
    const DWORD word = DWORD(lt2_byte_at(dev, LT2_AREA_AT)) << 13 |
                       DWORD(lt2_byte_at(dev, LT2_HOME_AT)) << 8 | lt2_byte_at(dev, LT2_GROUP_AT);
    set_word(dev, word);
    dev->link_control_1 |= LT2_REPLY_WORD;
}

void reset_hook(device* dev) {
    std::memset(&dev->current_id, 0, sizeof dev->current_id);
    dev->status_word = 1;
    set_word(dev, 0);
    dev->link_control_1 = 0;
}

DWORD sample_hook(device* dev, scan_engine* engine) {
    if (engine != nullptr && engine->mode > SCAN_MODE_CONFIRM)
        dev->status_word = WORD(dev->status_word | 0x08);
    if (dev->link_control_1 & LT2_REPLY_DTMF) {
        dev->link_control_1 &= ~DWORD(LT2_REPLY_DTMF);
        dev->status_word = WORD(dev->status_word | 0x04);
        if (engine != nullptr) {
            if (engine->dtmf_tick == 0) engine->dtmf_tick = engine_tick_now();
            for (char& slot : engine->dtmf_digits)
                if (slot == 0) {
                    slot = char(lt2_byte_at(dev, LT2_DTMF_DIGIT_AT));
                    break;
                }
        }
    }
    if (dev->link_control_1 & LT2_REPLY_WORD) {
        dev->link_control_1 &= ~DWORD(LT2_REPLY_WORD);
        dev->current_id.value = lt2_word(dev);
        dev->current_id.system = ltr_system;
        dev->status_word = WORD(dev->status_word | 0x02);
    }
    return dev->current_id.value;
}

} // namespace

DWORD lt2_word(const device* dev) {
    DWORD word = 0;
    std::memcpy(&word, reinterpret_cast<const BYTE*>(dev) + LT2_WORD_AT, sizeof word);
    return word;
}

BYTE lt2_field(const device* dev, std::size_t at) {
    return reinterpret_cast<const BYTE*>(dev)[at];
}

void lt2_parse_line(device* dev, const char* line, std::size_t length) {
    if (length >= 2 && line[0] == 'D') {
        lt2_byte_at(dev, LT2_DTMF_DIGIT_AT) = BYTE(line[1]);
        dev->link_control_1 |= LT2_REPLY_DTMF;
    } else if (length >= 1 && line[0] == 'L') {
        parse_ltr(dev, line, length);
    }
}

void lt2_receive(void*, device* dev) {
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return;
    char* line = device_reply_line(dev);
    for (;;) {
        const WORD received = port_rx_get(&slot->snapshot);
        if (received == PORT_RX_EMPTY) return;
        if ((received & lt2_line_error_bits) != 0) {
            dev->receive_index = 0;
            continue;
        }
        WORD length = dev->receive_index;
        if (length >= DEVICE_LINE_LIMIT) length = 0; // a long line wraps: its tail reads as a line
        const char c = char(received & 0xFF);
        if (c == '\n') {
            line[length] = 0;
            dev->receive_index = 0;
            lt2_parse_line(dev, line, length);
            continue;
        }
        line[length] = c;
        line[length + 1] = 0;
        dev->receive_index = WORD(length + 1);
    }
}

WORD lt2_open(device* dev) {
    driver_fill_defaults(dev, lt2_defaults);
    if (dev->Signal == 0) dev->Signal = lt2_default_signal_code;
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return SCAN_E_NO_PORT;
    dev->capability_word = lt2_features;
    dev->receive_index = 0;
    port_set_receive_callbacks(slot, lt2_receive, nullptr, dev);
    return SCAN_OK;
}

WORD lt2_driver_proc(int op, device* dev, void* engine_pointer, void*) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    scan_engine* engine = static_cast<scan_engine*>(engine_pointer);
    switch (op) {
    case DRV_OPEN:
        return lt2_open(dev);
    case DRV_MEM_READ:
    case DRV_MEM_WRITE:
    case DRV_VFO_READ:
    case DRV_VFO_WRITE:
    case DRV_SPECTRUM:
    case DRV_OP_8:
    case DRV_CHECK_FREQ:
    case DRV_MONITOR:
    case DRV_RAW_COMMAND:
        return SCAN_E_NOT_SUPPORTED;
    case DRV_SECOND_MODE_BASE + SCAN_MODE_NEXT:
    case DRV_SECOND_MODE_BASE + SCAN_MODE_SETTLE:
        reset_hook(dev);
        return SCAN_OK;
    case DRV_SECOND_MODE_BASE + SCAN_MODE_HIT:
    case DRV_SECOND_MODE_BASE + SCAN_MODE_FOLLOW:
    case DRV_SECOND_MODE_BASE + SCAN_MODE_TONE_WAIT:
    case DRV_SECOND_MODE_BASE + SCAN_MODE_TONE_RECHECK:
        return WORD(sample_hook(dev, engine));
    default:
        return SCAN_OK;
    }
}
