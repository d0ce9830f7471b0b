// The OptoCom's firmware constants that are not known here: the link key derivation and the
// five guard bytes its 7F D1 baud command needs. Everything that would have to match the
// firmware lives in the one table below (our own values), which the line emulator's OptoCom
// shares. Replacing the table with the firmware's values is all a real board needs.
#pragma once

#include "win/types.h"

namespace optoscan_link_detail {

struct link_constants {
    DWORD seed_mix;    // folds the engine tick into the key
    DWORD taps;        // feedback taps of the seeding step
    DWORD rules[4];    // the generator's feedback rules (bits whose parity enters bit 0)
    int shifts;        // single-bit shifts per generator step
    DWORD key_mix;     // combined into the key at set-up
    BYTE table[64];    // the descrambling table
    BYTE key_low;      // the key's low byte
    BYTE chain[3];     // chained into the answer bytes
    BYTE selector_mix; // derives the selector from the challenge
    bool guard_known;  // false: no 7F D1 goes out and the board stays at 9600 baud
    BYTE guard[5];     // the baud command's guard bytes
};

inline constexpr link_constants constants = {
    0x9E3779B9u,
    0x80200003u,
    {0x40000021u, 0x20400005u, 0x10080003u, 0x08001101u},
    3,
    0x5EC0DE11u,
    {0x2B, 0x61, 0x0D, 0x47, 0x19, 0x73, 0x35, 0x5F, 0x02, 0x6E, 0x28, 0x14, 0x7A, 0x3C, 0x50, 0x09,
     0x66, 0x31, 0x1E, 0x58, 0x44, 0x0B, 0x7D, 0x26, 0x12, 0x6A, 0x3F, 0x55, 0x07, 0x49, 0x70, 0x1B,
     0x34, 0x62, 0x0E, 0x5A, 0x23, 0x77, 0x16, 0x4C, 0x68, 0x3A, 0x01, 0x5D, 0x29, 0x74, 0x10, 0x46,
     0x6F, 0x18, 0x53, 0x2E, 0x7B, 0x05, 0x3D, 0x61, 0x0A, 0x4F, 0x36, 0x1C, 0x59, 0x22, 0x6C, 0x13},
    0x5A,
    {0x21, 0x43, 0x65},
    0x3C,
    false,
    {0x00, 0x00, 0x00, 0x00, 0x00},
};

} // namespace optoscan_link_detail

inline DWORD optoscan_keystream_step(DWORD key) {
    const bool out = (key & 1) != 0;
    key >>= 1;
    if (out) key ^= optoscan_link_detail::constants.taps;
    return key;
}

// Seeds the key from the tick and takes the two 7-bit challenge bytes from it.
inline DWORD optoscan_challenge(DWORD tick, BYTE challenge[2]) {
    DWORD key = (tick * optoscan_link_detail::constants.seed_mix) | 1;
    key = optoscan_keystream_step(optoscan_keystream_step(key));
    challenge[0] = BYTE((key >> 24) & 0x7F);
    challenge[1] = BYTE((key >> 8) & 0x7F);
    return key;
}

inline BYTE optoscan_link_selector(const BYTE challenge[2]) {
    return BYTE((challenge[0] ^ optoscan_link_detail::constants.selector_mix) & 3);
}

// One generator step: single-bit shifts left, bit 31 cleared, bit 0 the parity of the bits the
// selector's rule names.
inline DWORD optoscan_key_step(DWORD key, BYTE selector) {
    const auto& c = optoscan_link_detail::constants;
    for (int i = 0; i < c.shifts; ++i) {
        const DWORD feedback = DWORD(__builtin_parity(key & c.rules[selector & 3]));
        key = ((key << 1) & 0x7FFFFFFFu) | feedback;
    }
    return key;
}

// The link key from the board's three answer bytes, the selector and the running index.
inline DWORD optoscan_link_key(const BYTE answer[3], BYTE selector, BYTE index) {
    const auto& c = optoscan_link_detail::constants;
    const BYTE b3 = BYTE(answer[0] ^ c.chain[0] ^ selector);
    const BYTE b2 = BYTE(answer[1] ^ c.chain[1] ^ b3);
    const BYTE b1 = BYTE(answer[2] ^ c.chain[2] ^ b2 ^ index);
    const DWORD key = (DWORD(b3) << 24 | DWORD(b2) << 16 | DWORD(b1) << 8 | c.key_low) ^ c.key_mix;
    return optoscan_key_step(optoscan_key_step(key, selector), selector);
}

// Descrambles (or, the same way, scrambles) `count` bytes in place: each with the key's top
// byte, cut to 7 bits, and the table entry at the running index; the index and key step on.
inline void optoscan_descramble(BYTE* bytes, int count, DWORD* key, BYTE* index, BYTE selector) {
    const auto& c = optoscan_link_detail::constants;
    for (int i = 0; i < count; ++i) {
        bytes[i] = BYTE(((bytes[i] ^ (*key >> 24)) & 0x7F) ^ (c.table[*index & 63] & 0x7F));
        ++*index;
        *key = optoscan_key_step(*key, selector);
    }
}

inline bool optoscan_guard_known() {
    return optoscan_link_detail::constants.guard_known;
}
inline const BYTE* optoscan_guard_bytes() {
    return optoscan_link_detail::constants.guard;
}
