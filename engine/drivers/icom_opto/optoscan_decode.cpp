// OptoScan decoding: tone, DCS and DTMF answers, the Motorola band plan and the stream bit
// decoders.
#include "drivers/icom_opto/optoscan_decode.h"

#include <bit>
#include <cstring>

namespace {

constexpr char kDtmfDigits[] = "0123456789XXXXXXABCD*#";
constexpr int kDtmfDigitCount = sizeof kDtmfDigits - 1;

void out_of_remote(device* dev) {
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

} // namespace

void optoscan_take_tone(device* dev, const BYTE* frame, int length) {
    // 7F 06 <thousands hundreds> <tens units> FD
    if (length < 7) {
        out_of_remote(dev);
        return;
    }
    const BYTE a = frame[4];
    const BYTE b = frame[5];
    const unsigned value = (a >> 4) * 1000u + (a & 0x0F) * 100u + (b >> 4) * 10u + (b & 0x0F);
    if (a == CIV_END || b == CIV_END || value == 0 || value > 2600) {
        out_of_remote(dev);
        return;
    }
    set_decoded(dev, WORD(value), 4);
    dev->link_control_2 = (dev->link_control_2 | OPTO_CTCSS) & ~DWORD(OPTO_DCS);
}

void optoscan_take_dcs(device* dev, const BYTE* frame, int length) {
    if (length < 7 || frame[4] > 7 || (frame[5] & 0x88) != 0) {
        out_of_remote(dev);
        return;
    }
    const unsigned value = frame[4] * 64u + (frame[5] >> 4) * 8u + (frame[5] & 7);
    if (value == 0) {
        out_of_remote(dev);
        return;
    }
    set_decoded(dev, WORD(value), 5);
    dev->link_control_2 = (dev->link_control_2 | OPTO_DCS) & ~DWORD(OPTO_CTCSS);
}

void optoscan_take_dtmf(device* dev, const BYTE* frame, int length) {
    if (length < 6 || frame[4] >= 32) {
        out_of_remote(dev);
        return;
    }
    // Codes past the digit table name no digit: the waiting bit goes, nothing else.
    if (frame[4] < kDtmfDigitCount) {
        optoscan(dev).dtmf_digit = BYTE(kDtmfDigits[frame[4]]);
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
