// OptoScan decoding: tone, DCS and DTMF answers, the Motorola band plan and the stream bit
// decoders.
#include "drivers/icom_opto/optoscan_decode.h"

#include "core/engine_time.h"
#include "core/scan_program.h"
#include "drivers/common/type1_split.h"
#include "drivers/icom_opto/optoscan_link.h"

#include <bit>
#include <cstring>

namespace {

constexpr char kOptoscanDecodeDtmfDigits[] = "0123456789XXXXXXABCD*#";
constexpr int kDtmfDigitCount = sizeof kOptoscanDecodeDtmfDigits - 1;

void optoscan_decode_out_of_remote(device* dev) {
    dev->link_control_2 &= ~DWORD(OPTO_REMOTE);
}

void set_decoded(device* dev, WORD value, BYTE kind) {
    std::memcpy(dev->driver_block_1 + OPTO_DECODED_AT, &value, sizeof value);
    std::memcpy(dev->driver_block_1 + OPTO_SECOND_DECODED_AT, &value, sizeof value);
    optoscan(dev).last_code_kind = kind;
    civ_set_reply_bits(dev, OPTO_REPLY_CODE);
}

bool get_bit(const BYTE* bits, int k) {
    return ((bits[k >> 3] >> (k & 7)) & 1) != 0;
}
void put_bit(BYTE* bits, int k, bool on) {
    if (on)
        bits[k >> 3] = BYTE(bits[k >> 3] | (1 << (k & 7)));
    else
        bits[k >> 3] = BYTE(bits[k >> 3] & ~(1 << (k & 7)));
}
void flip_bit(BYTE* bits, int k) {
    bits[k >> 3] = BYTE(bits[k >> 3] ^ (1 << (k & 7)));
}

constexpr auto kMotorolaTable = [] {
    struct table {
        WORD v[27];
    } t{};
    WORD e = 0x1B7;
    for (int i = 0; i < 27; ++i) {
        t.v[i] = e;
        e = WORD((e >> 1) ^ ((e & 1) ? 0x225 : 0));
    }
    return t;
}();

constexpr auto kEdacsTable = [] {
    struct table {
        WORD v[40];
    } t{};
    WORD e = 0x7D7;
    for (int i = 0; i < 40; ++i) {
        t.v[i] = e;
        e = WORD((e >> 1) ^ ((e & 1) ? 0xA9C : 0));
    }
    return t;
}();
static_assert(kEdacsTable.v[28] == 0x800 && kEdacsTable.v[39] == 0x001);

int deinterleaved(int k) {
    if (k < 19) return 4 * k;
    if (k < 38) return 4 * (k - 19) + 1;
    if (k < 57) return 4 * (k - 38) + 2;
    return 4 * (k - 57) + 3;
}

void motorola_decode(motorola_block* b) {
    std::memset(b->data, 0, sizeof b->data);
    for (int i = 0; i < 38; ++i)
        put_bit(b->data, i, get_bit(b->received, 2 * i));
    // Syndromes into the odd positions.
    for (int i = 0; i < 38; ++i)
        if (get_bit(b->received, 2 * i)) {
            flip_bit(b->received, 2 * i);
            flip_bit(b->received, 2 * i + 1);
            flip_bit(b->received, 2 * i + 3);
        }
    for (int i = 0; i < 38; ++i)
        if (get_bit(b->received, 2 * i + 1) && get_bit(b->received, 2 * i + 3)) {
            flip_bit(b->data, i);
            flip_bit(b->received, 2 * i + 1);
            flip_bit(b->received, 2 * i + 3);
            ++b->corrected;
        }
    for (int i = 0; i < 32; ++i)
        if ((0x4D581C33u >> i) & 1) flip_bit(b->data, i);
    for (int i = 0; i < 6; ++i)
        if ((0x1Bu >> i) & 1) flip_bit(b->data, 32 + i);
    auto field = [&](int from, int count) {
        DWORD v = 0;
        for (int i = from; i < from + count; ++i)
            v = (v << 1) | (get_bit(b->data, i) ? 1 : 0);
        return WORD(v);
    };
    const WORD address = field(0, 16);
    const WORD command = field(16, 11);
    const WORD check = field(27, 10);
    WORD computed = 0;
    for (int i = 0; i < 27; ++i)
        if (get_bit(b->data, i)) computed ^= kMotorolaTable.v[i];
    if (computed == check) {
        b->address = address;
        b->command = command;
        b->check = check;
        b->ready = 1;
    } else {
        b->address = b->command = b->check = 0;
        b->ready = 0;
    }
}

// The 96-bit register as three words, the newest bit at bit 0 of the first.
void edacs_shift(edacs_block* b, bool bit) {
    BYTE carry = bit ? 1 : 0;
    for (BYTE& byte : b->shift) {
        const BYTE out = BYTE(byte >> 7);
        byte = BYTE((byte << 1) | carry);
        carry = out;
    }
}
bool edacs_bit_at(const edacs_block* b, int k) {
    return get_bit(b->shift, k);
}
DWORD edacs_low32(const edacs_block* b) {
    DWORD v;
    std::memcpy(&v, b->shift, sizeof v);
    return v;
}

DWORD edacs_message(edacs_block* b) {
    // The last 40 bits: positions 39 (the first data bit) down to 0.
    std::uint64_t word = 0;
    for (int k = 39; k >= 0; --k)
        word = (word << 1) | (edacs_bit_at(b, k) ? 1 : 0);
    DWORD data = DWORD(word >> 12) & 0x0FFFFFFF;
    const WORD check = WORD(word & 0xFFF);
    WORD syndrome = check;
    for (int i = 0; i < 28; ++i)
        if ((data >> (27 - i)) & 1) syndrome ^= kEdacsTable.v[i];
    if (syndrome == 0) return EDACS_GOOD | data;
    for (int i = 0; i < 40; ++i)
        if (kEdacsTable.v[i] == syndrome) {
            if (i < 28) data ^= DWORD(1) << (27 - i); // a check bit's error leaves the data
            return EDACS_GOOD | data;
        }
    return EDACS_BEYOND_REPAIR;
}

void edacs_bit(edacs_block* b, bool bit) {
    if (!b->collecting) {
        edacs_shift(b, bit);
        if (b->counter < 32) ++b->counter;
        if (b->counter < 32) return;
        const DWORD reg = edacs_low32(b);
        if (std::popcount(reg ^ 0xA8EDAAAAu) <= 1 || std::popcount(reg ^ 0x57125555u) <= 1) {
            b->inverted = std::popcount(reg ^ 0xA8EDAAAAu) <= 1 ? 1 : 0;
            b->collecting = 1;
            b->counter = 0;
            b->disagreed = 0;
        } else if (std::popcount(reg ^ 0x55555555u) <= 1) {
            b->dotting = 1;
            b->counter = 0;
        }
        return;
    }
    if (b->inverted) bit = !bit;
    const int c = b->counter;
    if ((c >= 80 && c < 120) || (c >= 200 && c < 240)) {
        const bool first = edacs_bit_at(b, 79);
        const bool second = !edacs_bit_at(b, 39);
        if (!(first == second && second == bit)) ++b->disagreed;
        bit = int(first) + int(second) + int(bit) >= 2;
    }
    edacs_shift(b, bit);
    b->bit = bit ? 1 : 0;
    b->counter = BYTE(c + 1);
    if (b->counter == 120) {
        b->first = edacs_message(b);
        b->ready = 1;
    } else if (b->counter == 240) {
        b->second = edacs_message(b);
        b->ready = 1;
        b->counter = 0;
        b->collecting = 0;
    }
}

WORD decoded(const device* dev, std::size_t at) {
    WORD v;
    std::memcpy(&v, dev->driver_block_1 + at, sizeof v);
    return v;
}
void put_decoded(device* dev, std::size_t at, WORD v) {
    std::memcpy(dev->driver_block_1 + at, &v, sizeof v);
}

// A Motorola ID block of three bytes; 0x1FFF for none, -1 malformed.
long motorola_id(const BYTE* p) {
    if (p[0] & 0x70) return 0x1FFF;
    if (p[0] > 15 || p[1] > 15 || p[2] > 15) return -1;
    return long(p[0]) << 12 | long(p[1]) << 8 | long(p[2]) << 4;
}

int ltr_value(BYTE b) {
    if ((b >> 4) > 9 || (b & 0x0F) > 9) return -1;
    const int v = (b >> 4) * 10 + (b & 0x0F);
    return v <= 20 ? v : -1;
}

void take_trunk_payload(device* dev, const BYTE* f, int n) {
    // f: the frame with its payload descrambled, FD at n - 1.
    optoscan_area& area = optoscan(dev);
    if (area.decoder_mode == 5) {
        if (n < 5 || f[4] == CIV_END) return;
        if (n < 9) {
            optoscan_decode_out_of_remote(dev);
            return;
        }
        const long first = motorola_id(f + 5);
        if (first < 0) {
            optoscan_decode_out_of_remote(dev);
            return;
        }
        set_decoded(dev, WORD(first), 2);
        if (n < 10 || f[8] == CIV_END) return;
        if (n < 13) return;
        const long second = motorola_id(f + 9);
        if (second >= 0) put_decoded(dev, OPTO_SECOND_DECODED_AT, WORD(second));
        return;
    }
    if (n < 10) {
        optoscan_decode_out_of_remote(dev);
        return;
    }
    const int a = ltr_value(f[4]), b = ltr_value(f[5]), repeater = ltr_value(f[6]);
    const int group_tens = (f[8] >> 4) <= 9 && (f[8] & 0x0F) <= 9 ? (f[8] >> 4) * 10 + (f[8] & 0x0F) : -1;
    if (a < 0 || b < 0 || repeater < 0 || group_tens < 0 || (f[7] & 0x0F) > 9) {
        optoscan_decode_out_of_remote(dev);
        return;
    }
    const bool area1 = (f[7] & 0x10) != 0;
    const BYTE group = BYTE((f[7] & 0x0F) * 100 + group_tens);
    int extra = 0;
    if (f[9] != CIV_END) {
        extra = ltr_value(f[9]);
        if (extra < 0) {
            optoscan_decode_out_of_remote(dev);
            return;
        }
    }
    area.ltr[1] = BYTE(a);
    area.ltr[2] = BYTE(b);
    area.ltr[3] = BYTE(repeater | (area1 ? 0x80 : 0));
    area.ltr[4] = group;
    area.ltr[0] = BYTE(extra);
    set_decoded(dev, WORD(group | repeater << 8 | (area1 ? 0x2000 : 0)), 3);
}

void take_dtmf_digit(device* dev, scan_engine* engine) {
    optoscan_area& area = optoscan(dev);
    if (area.dtmf_digit == 0 || engine == nullptr) return;
    dev->status_word = WORD(dev->status_word | 0x4);
    if (engine->dtmf_tick == 0) engine->dtmf_tick = engine_tick_now();
    for (char& slot : engine->dtmf_digits)
        if (slot == 0) {
            slot = char(area.dtmf_digit);
            break;
        }
    area.dtmf_digit = 0;
}

// Steps 3 to 6 of the hand-over: the code into the code block, split for a Type I channel.
DWORD optoscan_decode_hand_over(device* dev) {
    const WORD code = decoded(dev, OPTO_DECODED_AT);
    if (code == 0) return dev->current_id.value;
    dev->current_id.value = code;
    dev->current_id.system = optoscan(dev).last_code_kind;
    if (dev->current_id.system == 2 && dev->other_settings_2750[1] == 1) {
        scan_id_record id = dev->current_id;
        id.system = 1;
        type1_split(&id, dev->other_settings_2750 + 2);
        dev->current_id = id;
    }
    dev->status_word = WORD(dev->status_word | 0x2);
    put_decoded(dev, OPTO_DECODED_AT, 0);
    put_decoded(dev, OPTO_SECOND_DECODED_AT, 0);
    return dev->current_id.value;
}

} // namespace

void optoscan_take_trunk_id(device* dev, const BYTE* frame, int length) {
    if (length < 6) {
        optoscan_decode_out_of_remote(dev);
        return;
    }
    BYTE f[64];
    const int n = length < int(sizeof f) ? length : int(sizeof f);
    std::memcpy(f, frame, std::size_t(n));
    f[n - 1] = CIV_END;
    optoscan_area& area = optoscan(dev);
    DWORD key;
    std::memcpy(&key, dev->driver_block_2 + OPTO_LINK_KEY_AT, sizeof key);
    optoscan_descramble(f + 4, n - 5, &key, &area.link_index, area.link_selector);
    std::memcpy(dev->driver_block_2 + OPTO_LINK_KEY_AT, &key, sizeof key);
    if (f[n - 2] != BYTE(area.link_sequence & 0x7F)) {
        area.decoder_mode = 0; // out of step: the poll step sets the decoder again
        return;
    }
    ++area.link_sequence;
    f[n - 2] = CIV_END; // the payload ends before the sequence number
    take_trunk_payload(dev, f, n - 1);
}

DWORD optoscan_take_codes(device* dev, scan_engine* engine) {
    take_dtmf_digit(dev, engine);
    const WORD first = decoded(dev, OPTO_DECODED_AT);
    const WORD second = decoded(dev, OPTO_SECOND_DECODED_AT);
    if (optoscan(dev).last_code_kind == 2 && second != 0 && second != first && engine != nullptr &&
        (second & 0xFFE0) == (engine->current_id.value & 0xFFE0))
        put_decoded(dev, OPTO_DECODED_AT, second);
    return optoscan_decode_hand_over(dev);
}

DWORD optoscan_take_trunk_codes(device* dev, scan_engine* engine) {
    take_dtmf_digit(dev, engine);
    const scan_channel* channel =
        engine != nullptr ? program_channel(engine, engine->channel_index) : nullptr;
    if (dev->current_vfo.id.system == 6 && channel != nullptr) {
        const WORD id = WORD(channel->hit_id.value);
        put_decoded(dev, OPTO_DECODED_AT, id);
        put_decoded(dev, OPTO_SECOND_DECODED_AT, id);
        optoscan(dev).last_code_kind = 6;
    }
    const WORD first = decoded(dev, OPTO_DECODED_AT);
    const WORD second = decoded(dev, OPTO_SECOND_DECODED_AT);
    if (optoscan(dev).last_code_kind == 2 && channel != nullptr &&
        (channel->hit_id.system == 1 || channel->hit_id.system == 2)) {
        const DWORD wanted = channel->hit_id.value & 0xFFE0;
        if ((first & 0xFFE0) == wanted || (second != first && (second & 0xFFE0) == wanted))
            put_decoded(dev, OPTO_DECODED_AT, WORD(channel->hit_id.value));
    }
    return optoscan_decode_hand_over(dev);
}

void optoscan_take_tone(device* dev, const BYTE* frame, int length) {
    // 7F 06 <thousands hundreds> <tens units> FD
    if (length < 7) {
        optoscan_decode_out_of_remote(dev);
        return;
    }
    const BYTE a = frame[4];
    const BYTE b = frame[5];
    const unsigned value = (a >> 4) * 1000u + (a & 0x0F) * 100u + (b >> 4) * 10u + (b & 0x0F);
    if (a == CIV_END || b == CIV_END || value == 0 || value > 2600) {
        optoscan_decode_out_of_remote(dev);
        return;
    }
    set_decoded(dev, WORD(value), 4);
    dev->link_control_2 = (dev->link_control_2 | OPTO_CTCSS) & ~DWORD(OPTO_DCS);
}

void optoscan_take_dcs(device* dev, const BYTE* frame, int length) {
    if (length < 7 || frame[4] > 7 || (frame[5] & 0x88) != 0) {
        optoscan_decode_out_of_remote(dev);
        return;
    }
    const unsigned value = frame[4] * 64u + (frame[5] >> 4) * 8u + (frame[5] & 7);
    if (value == 0) {
        optoscan_decode_out_of_remote(dev);
        return;
    }
    set_decoded(dev, WORD(value), 5);
    dev->link_control_2 = (dev->link_control_2 | OPTO_DCS) & ~DWORD(OPTO_CTCSS);
}

void optoscan_take_dtmf(device* dev, const BYTE* frame, int length) {
    if (length < 6 || frame[4] >= 32) {
        optoscan_decode_out_of_remote(dev);
        return;
    }
    // Codes past the digit table name no digit: the waiting bit goes, nothing else.
    if (frame[4] < kDtmfDigitCount) {
        optoscan(dev).dtmf_digit = BYTE(kOptoscanDecodeDtmfDigits[frame[4]]);
        civ_set_reply_bits(dev, OPTO_REPLY_DTMF);
    }
    dev->link_control_2 &= ~DWORD(OPTO_DTMF_WAITS);
}

DWORD optoscan_motorola_channel_frequency(WORD c, DWORD, const scan_channel* channel) {
    if ((c >= 760 && c <= 814) || (c >= 832 && c <= 957) || (c >= 959 && c <= 960) || c == 1023) return 0;
    const DWORD flags = channel != nullptr ? channel->chan_flags : 0;
    if (flags & 0x20000) return c <= 478 ? 935012500u + 12500u * c : 0;
    if (flags & (0x8000 | 0x10000)) {
        DWORD base = 0, spacing = 0;
        WORD first = 0;
        const BYTE* at = reinterpret_cast<const BYTE*>(channel);
        std::memcpy(&base, at + 77, sizeof base);
        std::memcpy(&spacing, at + 81, sizeof spacing);
        std::memcpy(&first, at + 85, sizeof first);
        return c >= first && c <= 759 ? base + DWORD(c - first) * spacing : 0;
    }
    if ((flags & 0x40000) && c < 720) {
        if (c < 600) return 851000000u + 25000u * c;
        return 866012500u + 25000u * (c - 600u);
    }
    if (c < 720) return 851012500u + 25000u * c;
    if (c <= 759) return 866000000u + 25000u * (c - 720u);
    if (c >= 815 && c <= 831) return 867000000u + 25000u * (c - 815u);
    if (c >= 961 && c <= 1022) return 867425000u + 25000u * (c - 961u);
    if (c == 958) return 868975000u;
    return 0;
}

WORD motorola_check_entry(int i) {
    return i >= 0 && i < 27 ? kMotorolaTable.v[i] : 0;
}

WORD edacs_syndrome_entry(int i) {
    return i >= 0 && i < 40 ? kEdacsTable.v[i] : 0;
}

BYTE motorola_osw_feed(BYTE byte, motorola_block* b) {
    b->input = byte;
    for (int n = 7; n >= 0; --n) {
        const bool bit = ((byte >> n) & 1) != 0;
        if (!b->collecting) {
            DWORD reg;
            std::memcpy(&reg, b->received, sizeof reg);
            reg = (reg << 1) | (bit ? 1 : 0);
            std::memcpy(b->received, &reg, sizeof reg);
            if ((reg & 0xFF) == 0xAC) {
                b->corrected = 0;
                b->bits = 0;
                std::memset(b->received, 0, sizeof b->received + sizeof b->data);
                b->collecting = 1;
            }
            continue;
        }
        put_bit(b->received, deinterleaved(b->bits), bit);
        if (++b->bits == 76) {
            motorola_decode(b);
            b->collecting = 0;
            // The hunt starts afresh: no leftover message bits make a sync.
            std::memset(b->received, 0, sizeof b->received);
        }
    }
    return b->ready;
}

BYTE edacs_feed(BYTE byte, edacs_block* b) {
    b->input = byte;
    for (int n = 7; n >= 0; --n)
        edacs_bit(b, ((byte >> n) & 1) != 0);
    return b->ready;
}

bool edacs_take_event(edacs_block* b) {
    if (!b->ready && !b->dotting) return false;
    b->ready = 0;
    // One event per dotting run, not one per byte that follows it.
    b->dotting = 0;
    return true;
}
