// The OptoCom's firmware constants that are not known here: the link key derivation and the
// five guard bytes its 7F D1 baud command needs. Everything that would have to match the
// firmware lives in the one table below (our own values), which the line emulator's OptoCom
// shares. Replacing the table with the firmware's values is all a real board needs.
#pragma once

#include "win/types.h"

namespace optoscan_link_detail {

struct link_constants {
    DWORD seed_mix;        // folds the engine tick into the key
    DWORD taps;            // feedback taps of the key-stream generator
    BYTE key_low;          // the key's low byte
    BYTE chain[3];         // chained into the answer bytes
    BYTE selector_mix;     // derives the selector from the challenge
    bool guard_known;      // false: no 7F D1 goes out and the board stays at 9600 baud
    BYTE guard[5];         // the baud command's guard bytes
};

inline constexpr link_constants constants = {
    0x9E3779B9u, 0x80200003u, 0x5A, {0x21, 0x43, 0x65}, 0x3C, false, {0x00, 0x00, 0x00, 0x00, 0x00},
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

// The link key from the board's three answer bytes, the selector and the running index.
inline DWORD optoscan_link_key(const BYTE answer[3], BYTE selector, BYTE index) {
    const auto& c = optoscan_link_detail::constants;
    const BYTE b3 = BYTE(answer[0] ^ c.chain[0] ^ selector);
    const BYTE b2 = BYTE(answer[1] ^ c.chain[1] ^ b3);
    const BYTE b1 = BYTE(answer[2] ^ c.chain[2] ^ b2 ^ index);
    return DWORD(b3) << 24 | DWORD(b2) << 16 | DWORD(b1) << 8 | c.key_low;
}

inline bool optoscan_guard_known() {
    return optoscan_link_detail::constants.guard_known;
}
inline const BYTE* optoscan_guard_bytes() {
    return optoscan_link_detail::constants.guard;
}
