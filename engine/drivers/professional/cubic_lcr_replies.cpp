// The Cubic receivers' receive side: line assembly with the binary sweep blocks, the item
// parser and the sweep double buffer.
#include "drivers/professional/cubic_lcr.h"

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/notify.h"
#include "core/port_slot.h"
#include "core/trace.h"
#include "drivers/aor_uniden/aor_common.h"
#include "drivers/professional/command_line.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <mutex>

namespace {

constexpr std::size_t storage_bytes = 2 * std::size_t{CUBIC_MAX_BLOCK_SAMPLES};
constexpr std::size_t storage_stride = 65536;

// One mapping for every device number, unmapped when the library unloads.
struct sample_storage {
    BYTE* base = nullptr;
    std::once_flag mapped;
    ~sample_storage() {
        if (base != nullptr) munmap(base, storage_stride * SCAN_MAX_DEVICES);
    }
};
sample_storage storage;

void map_storage() {
    void* at = MAP_FAILED;
#ifdef MAP_32BIT
    at = mmap(nullptr, storage_stride * SCAN_MAX_DEVICES, PROT_READ | PROT_WRITE,
              MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
#endif
    if (at == MAP_FAILED) return;
    if (std::uintptr_t(at) + storage_stride * SCAN_MAX_DEVICES > 0xFFFFFFFFu) {
        munmap(at, storage_stride * SCAN_MAX_DEVICES);
        return;
    }
    storage.base = static_cast<BYTE*>(at);
}

bool cubic_lcr_replies_is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool cubic_lcr_replies_is_54(const device* dev) {
    return dev->Type == CUBIC_LCR54_TYPE;
}

// Exactly n digits; on a shortfall *value holds those read and the cursor stays on the bad one.
bool cubic_lcr_replies_read_digits(const char*& p, int n, DWORD* value) {
    *value = 0;
    for (int i = 0; i < n; ++i, ++p) {
        if (!cubic_lcr_replies_is_digit(*p)) return false;
        *value = *value * 10 + DWORD(*p - '0');
    }
    return true;
}

// A sign character ('+' or '-') then n digits.
bool cubic_lcr_replies_read_signed(const char*& p, int n, std::int32_t* value) {
    if (*p != '+' && *p != '-') return false;
    const bool negative = *p++ == '-';
    DWORD magnitude = 0;
    if (!cubic_lcr_replies_read_digits(p, n, &magnitude)) return false;
    *value = negative ? -std::int32_t(magnitude) : std::int32_t(magnitude);
    return true;
}

// n characters, none of them the end of the line.
bool read_chars(const char*& p, int n, const char** start) {
    *start = p;
    for (int i = 0; i < n; ++i, ++p)
        if (*p == 0) return false;
    return true;
}

WORD flag_bits(const char* text, int n) {
    WORD bits = 0;
    for (int i = 0; i < n; ++i)
        if (text[i] == '1') bits = WORD(bits | (1u << i));
    return bits;
}

struct mode_item {
    char letter;
    BYTE modulation;
    int fsk; // -1: not an FSK variant
};
constexpr mode_item mode_items[] = {
    {'F', MOD_FM, -1},  {'A', MOD_AM, -1},  {'U', MOD_USB, -1}, {'L', MOD_LSB, -1},
    {'C', MOD_CW, -1},  {'P', MOD_FAX, -1}, {'I', MOD_SSB, -1}, {'V', MOD_RTTY, 0},
    {'N', MOD_RTTY, 1}, {'M', MOD_RTTY, 2}, {'W', MOD_RTTY, 3},
};

// Test-report classes: the third character after ':' and its bite bit.
constexpr aor_code report_classes[] = {{'P', 0}, {'S', 1}, {'T', 2}, {'M', 3}, {'R', 4},
                                       {'F', 5}, {'A', 6}, {'K', 7}, {'L', 8}};

BYTE agc_mode_of_time(WORD agc_time) {
    return agc_time < 10 ? 0 : agc_time < 100 ? 1 : 2;
}

void signal_reading(device* dev, std::int32_t dbm) {
    cubic_area& cubic = cubic_fields(dev);
    scan_vfo_record& vfo = dev->current_vfo;
    cubic.ss_dbm = std::int16_t(dbm);
    if (cubic_lcr_replies_is_54(dev)) {
        dev->signal = BYTE(dbm + 134);
        return; // the variant's squelch state comes from "CD" alone
    }
    const bool cdr = dev->Type == CUBIC_CDR_TYPE;
    dev->signal = BYTE(dbm + (cdr ? 128 : 116));
    const BYTE squelch = vfo.squelch_level;
    const bool open = squelch == (cdr ? 231 : 225) || std::int32_t(squelch) >= -2 * dbm;
    dev->squelch_open = open ? 255 : 0;
}

void announce_block(device* dev) {
    cubic_area& cubic = cubic_fields(dev);
    if (cubic.block_samples == 0 || cubic.sample_buffer == 0) return;
    BYTE* buffer = cubic_sample_storage(dev->device_number);
    if (buffer == nullptr) return;
    const WORD n = WORD(cubic.sample_buffer_bytes / 2);
    // The half just filled: the write index has wrapped to 0 after the second half.
    const BYTE* half = cubic.sample_write_index != 0 ? buffer : buffer + n;
    device_notify(dev, WM_SCAN_DEVICE_DATA, n, DWORD(std::uintptr_t(half)));
}

// One item at p: its flag bits (0x20 added by the caller), or -1 when it is not understood.
std::int64_t parse_item(device* dev, const char*& p) {
    cubic_area& cubic = cubic_fields(dev);
    scan_vfo_record& vfo = dev->current_vfo;
    const bool v54 = cubic_lcr_replies_is_54(dev);
    DWORD number = 0;
    std::int32_t value = 0;
    const char* text = nullptr;
    const char c0 = p[0];
    const char c1 = c0 != 0 ? p[1] : 0;
    switch (c0) {
    case 'A':
        if (c1 == '0' || c1 == '1') {
            p += 2;
            vfo.agc = c1 == '0' ? (v54 ? 0 : 3)
                                : (v54 ? 1 : agc_mode_of_time(aor_vfo_word(vfo, CUBIC_VFO_AGC_TIME)));
            return CUBIC_REPLY_AGC;
        }
        if (c1 == 'T') {
            p += 2;
            if (!cubic_lcr_replies_read_digits(p, 3, &number)) return -1;
            aor_set_vfo_word(&vfo, CUBIC_VFO_AT_VALUE, WORD(number));
            return CUBIC_REPLY_AT_H;
        }
        if (c1 == 'V') {
            p += 2;
            if (!read_chars(p, 1, &text)) return -1;
            cubic.av_flag = text[0] == '1' ? 255 : 0;
            return CUBIC_REPLY_AV;
        }
        return -1;
    case 'B':
        if (c1 == 'T') {
            p += 2;
            if (!cubic_lcr_replies_read_digits(p, 1, &number)) return -1;
            vfo.hang = WORD(number * 1000);
            return CUBIC_REPLY_BT;
        }
        ++p;
        if (!cubic_lcr_replies_read_signed(p, v54 ? 3 : 4, &value)) return -1;
        if (v54) value *= 10;
        aor_set_vfo_word(&vfo, CUBIC_VFO_BFO_HZ, WORD(vfo.modulation == MOD_CW ? value : 0));
        return CUBIC_REPLY_BFO;
    case 'C':
        if (c1 == 'D') {
            p += 2;
            if (!read_chars(p, 1, &text)) return -1;
            dev->squelch_open = text[0] == '1' ? 255 : 0;
            return CUBIC_REPLY_SQUELCH_STATE;
        }
        if (c1 == 'N') {
            p += 2;
            if (*p == '-') {
                ++p;
                vfo.channel_number = 0xFFFF;
            } else {
                if (!cubic_lcr_replies_read_digits(p, 3, &number)) return -1;
                vfo.channel_number = WORD(number);
            }
            return CUBIC_REPLY_CHANNEL;
        }
        return -1;
    case 'D':
        if (c1 == 'E') {
            p += 2;
            if (!read_chars(p, 1, &text)) return -1;
            WORD options = aor_vfo_word(vfo, CUBIC_VFO_OPTIONS);
            // The variant reads "DE" the other way round.
            const bool set = v54 ? text[0] == '1' : text[0] != '1';
            options = WORD(set ? options | 0x2 : options & ~0x2);
            aor_set_vfo_word(&vfo, CUBIC_VFO_OPTIONS, options);
            return CUBIC_REPLY_DE;
        }
        ++p;
        if (!cubic_lcr_replies_read_digits(p, 1, &number)) return -1;
        vfo.hit_limit = BYTE(number);
        return CUBIC_REPLY_D;
    case 'F':
        if (c1 == 'A' || c1 == 'C') {
            p += 2;
            if (!read_chars(p, 16, &text)) return -1;
            (c1 == 'A' ? cubic.fa_bits : cubic.fc_bits) = flag_bits(text, 16);
            return 0;
        }
        if (c1 == 'S') {
            const bool fsk = p[2] == 'K';
            p += fsk ? 3 : 2;
            if (!read_chars(p, 1, &text)) return -1;
            BYTE& mode = vfo.model_bytes_97[CUBIC_VFO_FSK_MODE - 97];
            if (fsk)
                mode = BYTE((mode & 0x3) | (text[0] == '1' ? 0x4 : 0));
            else
                cubic.fs_flag = text[0] == '1' ? 255 : 0;
            return 0;
        }
        {
            ++p;
            const bool whole = cubic_lcr_replies_read_digits(p, v54 ? 9 : 8, &number);
            vfo.frequency = v54 ? number * 10 : number; // a short field keeps what it read
            return whole ? std::int64_t{CUBIC_REPLY_FREQUENCY} : -1;
        }
    case 'G':
    case 'H':
        ++p;
        if (!cubic_lcr_replies_read_digits(p, 3, &number)) return -1;
        if (c0 == 'G') {
            vfo.model_byte_93 = BYTE(number);
            return CUBIC_REPLY_GAIN;
        }
        aor_set_vfo_word(&vfo, CUBIC_VFO_H_VALUE, WORD(number));
        return CUBIC_REPLY_AT_H;
    case 'I':
    case 'L':
    case 'R':
    case 'T':
        if (c1 == 'E' && p[2] == ':') {
            p += 3;
            if (!read_chars(p, 4, &text)) return -1;
            cubic.report_class = c0;
            std::memcpy(cubic.report_code, text, 4);
            const int bit = aor_value_of_letter(report_classes, text[2]);
            if (bit >= 0) cubic.bite_bits = WORD(cubic.bite_bits | (1u << bit));
            return CUBIC_REPLY_TEST_REPORT;
        }
        if (c0 == 'I') {
            ++p;
            if (!cubic_lcr_replies_read_signed(p, 4, &value)) return -1;
            aor_set_vfo_word(&vfo, CUBIC_VFO_PBT, WORD(value));
            return CUBIC_REPLY_OFFSET_I;
        }
        if (c0 == 'L') {
            ++p;
            if (!cubic_lcr_replies_read_digits(p, 3, &number)) return -1;
            vfo.squelch_level = BYTE(number);
            return CUBIC_REPLY_SQUELCH_LEVEL;
        }
        if (c0 == 'T' && (c1 == 'B' || (c1 >= '0' && c1 <= '4'))) {
            p += 2;
            announce_block(dev);
            return 0;
        }
        return -1;
    case 'M':
        for (const mode_item& item : mode_items) {
            if (item.letter != c1) continue;
            p += 2;
            vfo.modulation = item.modulation;
            if (c1 != 'C') aor_set_vfo_word(&vfo, CUBIC_VFO_BFO_HZ, 0);
            if (item.fsk >= 0) {
                BYTE& mode = vfo.model_bytes_97[CUBIC_VFO_FSK_MODE - 97];
                mode = BYTE((mode & ~0x3) | item.fsk);
            }
            return CUBIC_REPLY_MODE;
        }
        return -1;
    case 'N':
        ++p;
        if (!cubic_lcr_replies_read_digits(p, 2, &number)) return -1;
        vfo.squelch_level = BYTE(number);
        return CUBIC_REPLY_SQUELCH_LEVEL;
    case 'O':
        if (c1 == 'K') {
            p += 2;
            cubic.report_class = 'O';
            if (*p != ':') return 0;
            ++p;
            return CUBIC_REPLY_TEST_REPORT;
        }
        ++p;
        if (!cubic_lcr_replies_read_signed(p, 2, &value)) return -1;
        cubic.o_value = std::int16_t(value);
        return CUBIC_REPLY_O;
    case 'P':
        if (c1 == 'O') {
            p += 2;
            if (!read_chars(p, 8, &text)) return -1;
            cubic.po_bits = BYTE(flag_bits(text, 8));
            return 0;
        }
        {
            ++p;
            const bool whole = cubic_lcr_replies_read_digits(p, v54 ? 9 : 8, &number);
            vfo.step = v54 ? number * 10 : number;
            return whole ? std::int64_t{CUBIC_REPLY_STEP} : -1;
        }
    case 'Q':
        ++p;
        if (!read_chars(p, 1, &text)) return -1;
        vfo.reserved_94 = text[0] == '1' ? 1 : 0;
        return CUBIC_REPLY_Q;
    case 'S':
        p += 2;
        switch (c1) {
        case 'A':
            if (!cubic_lcr_replies_read_signed(p, 3, &value)) return -1;
            cubic_sa_reading(dev) = std::uint16_t(value);
            return CUBIC_REPLY_SA;
        case 'F': {
            if (*p != '+' && *p != '-') return -1;
            const bool negative = *p++ == '-';
            const bool whole = cubic_lcr_replies_read_digits(p, 5, &number);
            dev->live_value_d = negative ? DWORD(-std::int32_t(number)) : number;
            return whole ? std::int64_t{CUBIC_REPLY_SF} : -1;
        }
        case 'K':
            if (!read_chars(p, 1, &text)) return -1;
            vfo.lockout_counter = text[0] == '1' ? 255 : 0;
            return CUBIC_REPLY_SK;
        case 'N':
            if (!read_chars(p, 2, &text)) return -1;
            std::memcpy(cubic.sn_chars, text, 2);
            return CUBIC_REPLY_SN;
        case 'R':
            if (!cubic_lcr_replies_read_digits(p, 4, &number)) return -1;
            cubic.sr_value = std::int16_t(number);
            return CUBIC_REPLY_SR;
        case 'S': {
            const char sign = *p;
            if (sign != '+' && sign != '-' && sign != '<') return -1;
            ++p;
            if (*p != '0' && *p != '1') return -1;
            if (!cubic_lcr_replies_read_digits(p, 3, &number)) return -1;
            const std::int32_t dbm = sign == '+'   ? std::int32_t(number)
                                     : sign == '-' ? -std::int32_t(number)
                                                   : -std::int32_t(number) - 1;
            signal_reading(dev, dbm);
            return CUBIC_REPLY_SIGNAL | CUBIC_REPLY_SQUELCH_STATE;
        }
        default:
            return -1;
        }
    case 'V':
        p += 2;
        switch (c1) {
        case 'A':
        case 'N': {
            const WORD options = aor_vfo_word(vfo, CUBIC_VFO_OPTIONS);
            aor_set_vfo_word(&vfo, CUBIC_VFO_OPTIONS, WORD((options & ~0xC00) | (c1 == 'A' ? 0x400 : 0)));
            return 0;
        }
        case 'G':
            if (!cubic_lcr_replies_read_signed(p, 3, &value)) return -1;
            cubic.vg_value = std::int16_t(value);
            return CUBIC_REPLY_VG;
        case 'H':
        case 'L':
            if (!cubic_lcr_replies_read_digits(p, 3, &number)) return -1;
            (c1 == 'H' ? cubic.vh_value : cubic.vl_value) = std::int16_t(number * 20);
            return c1 == 'H' ? std::int64_t{CUBIC_REPLY_VH} : std::int64_t{CUBIC_REPLY_VL};
        default:
            return -1;
        }
    case 'W':
        ++p;
        if (!cubic_lcr_replies_read_digits(p, 4, &number)) return -1;
        aor_set_vfo_dword(&vfo, CUBIC_VFO_BANDWIDTH_HZ, number * (v54 ? 100 : 10));
        if (v54)
            cubic_lcr54_bandwidth_snap(dev, &vfo);
        else
            cubic_bandwidth_snap(&vfo);
        return CUBIC_REPLY_BANDWIDTH;
    case 'X':
        ++p;
        if (!read_chars(p, 2, &text)) return -1;
        cubic.x_flags[0] = text[0] == '1' ? 255 : 0;
        cubic.x_flags[1] = text[1] == '1' ? 255 : 0;
        return CUBIC_REPLY_X;
    case 'Y': {
        ++p;
        if (!cubic_lcr_replies_read_digits(p, 3, &number)) return -1;
        const WORD agc_time = WORD(v54 ? number * 10 : number);
        aor_set_vfo_word(&vfo, CUBIC_VFO_AGC_TIME, agc_time);
        if (!v54 && vfo.agc != 3) vfo.agc = agc_mode_of_time(agc_time);
        return CUBIC_REPLY_AGC_TIME;
    }
    default:
        return -1;
    }
}

timer_callback cubic_lcr_replies_step_of(const device* dev) {
    return cubic_lcr_replies_is_54(dev) ? cubic_lcr54_step : cubic_lcr_step;
}

// A block header is complete: the buffer for blocks of its size.
void block_header(device* dev, const BYTE* line) {
    cubic_area& cubic = cubic_fields(dev);
    cubic.block_header_value = WORD((line[6] << 8) | line[7]);
    const WORD n = WORD((line[8] << 8) | line[9]);
    cubic.block_bytes_left = n;
    cubic.block_samples = n;
    cubic.rx_mode = 2;
    if (n == 0) return;
    if (n > CUBIC_MAX_BLOCK_SAMPLES) {
        // Its double buffer would not fit the storage: the block is read past and not stored.
        cubic.block_samples = 0;
        cubic.sample_buffer = 0;
        trace_write("Cubic", "block too long", n);
        return;
    }
    if (cubic.sample_buffer != 0 && cubic.sample_buffer_bytes != 2 * n) cubic.sample_buffer = 0;
    if (cubic.sample_buffer == 0) {
        if (cubic_sample_storage(dev->device_number) == nullptr) {
            cubic.block_samples = 0;
            return;
        }
        cubic.sample_buffer = dev->device_number;
        cubic.sample_buffer_bytes = WORD(2 * n);
        cubic.sample_write_index = 0;
        if (!cubic_lcr_replies_is_54(dev)) {
            device_step_cancel(dev);
            if (dev->driver_state != 0) device_step_arm(dev, 1, cubic_lcr_replies_step_of(dev));
        }
    }
    if (cubic.sample_write_index % n != 0) cubic.sample_write_index = 0;
}

} // namespace

BYTE* cubic_sample_storage(WORD device_number) {
    if (device_number < 1 || device_number > SCAN_MAX_DEVICES) return nullptr;
    std::call_once(storage.mapped, map_storage);
    if (storage.base == nullptr) return nullptr;
    return storage.base + std::size_t(device_number - 1) * storage_stride;
}
static_assert(storage_bytes <= storage_stride);

void cubic_store_sample(device* dev, BYTE byte) {
    cubic_area& cubic = cubic_fields(dev);
    BYTE* buffer = cubic.sample_buffer != 0 ? cubic_sample_storage(dev->device_number) : nullptr;
    if (buffer == nullptr || cubic.sample_buffer_bytes == 0) return;
    const std::int32_t dbm = std::int8_t(byte);
    const BYTE squelch = dev->current_vfo.squelch_level;
    BYTE level = 0;
    bool open = false;
    if (cubic_lcr_replies_is_54(dev)) {
        level = BYTE(dbm + 134);
        open = dbm >= cubic.noise_floor_dbm + std::int32_t(squelch);
    } else {
        const bool cdr = dev->Type == CUBIC_CDR_TYPE;
        level = BYTE(dbm + (cdr ? 128 : 116));
        open = squelch == (cdr ? 231 : 225) || -2 * dbm <= std::int32_t(squelch);
    }
    const scan_vfo_record& request = dev->requested_vfo;
    if (request.hit_limit != 0 && !open) level = 0;
    buffer[cubic.sample_write_index] = request.sum_squelch != 0 ? BYTE(open ? 1 : 0) : level;
    cubic.sample_write_index = WORD(cubic.sample_write_index + 1);
    if (cubic.sample_write_index >= cubic.sample_buffer_bytes) cubic.sample_write_index = 0;
}

void cubic_lcr_parse_reply(device* dev, const char* line) {
    const BYTE address = dev->Address;
    if (line[0] != 0x02 || line[1] != char('0' + address / 100) ||
        line[2] != char('0' + address % 100 / 10) || line[3] != char('0' + address % 10))
        return;
    cubic_area& cubic = cubic_fields(dev);
    cubic.query_pending = 0;
    aor_reply_arrived(dev, cubic_lcr_replies_step_of(dev));
    const char* p = line + 4;
    while (*p != 0) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        const std::int64_t bits = parse_item(dev, p);
        if (bits < 0) {
            while (*p != 0 && *p != ' ')
                ++p;
            continue;
        }
        dev->link_control_1 |= DWORD(bits) | CUBIC_REPLY_ANY;
    }
}

void cubic_lcr_receive(void*, device* dev) {
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return;
    cubic_area& cubic = cubic_fields(dev);
    BYTE* line = reinterpret_cast<BYTE*>(device_reply_line(dev));
    for (WORD item = port_rx_get(&slot->snapshot); item != PORT_RX_EMPTY;
         item = port_rx_get(&slot->snapshot)) {
        if (item & PORT_ITEM_LINE_ERROR_BITS) {
            dev->receive_index = 0;
            cubic.rx_mode = 0;
            continue;
        }
        const BYTE byte = BYTE(item);
        if (dev->receive_index == 0 && byte != 0x02) continue;
        WORD length = dev->receive_index;
        if (length >= DEVICE_LINE_LIMIT) length = 0;
        line[length] = byte;
        if (cubic.rx_mode == 2) {
            if (cubic.block_bytes_left != 0) {
                if (cubic.report_mode == 2) cubic_store_sample(dev, byte);
                cubic.block_bytes_left = WORD(cubic.block_bytes_left - 1);
                continue;
            }
            cubic.rx_mode = 0;
        }
        if (cubic.rx_mode == 0 && byte == '\r') {
            line[length] = 0;
            if (length != 0) cubic_lcr_parse_reply(dev, reinterpret_cast<const char*>(line));
            dev->receive_index = 0;
            continue;
        }
        ++length;
        if (length > DEVICE_LINE_LIMIT) {
            length = 0;
            cubic.rx_mode = 0;
        }
        dev->receive_index = length;
        if (cubic.rx_mode == 0 && length == 6 && line[4] == 'T' && line[5] == 'B') cubic.rx_mode = 1;
        if (cubic.rx_mode == 1 && length == 10) block_header(dev, line);
    }
}
