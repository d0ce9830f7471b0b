// The key exchange and descrambling of the id '6' decoder board's trunk IDs. The board's own
// key-stream step, constants and 64-byte table are fixed by its firmware and not known here:
// everything that would have to match it lives in the one table of constants below (our own
// values), which the line emulator's board shares. Replacing that table
// with the firmware's values is all a real id '6' board needs.
#pragma once

#include "win/types.h"

#include <cstdint>

// One step of the 32-bit feedback shift register; `variant` (0..3) picks its taps.
inline DWORD dc44x_keystream_step(DWORD reg, BYTE variant);
// The two challenge bytes of a mode command, made from the engine tick.
inline void dc44x_challenge(DWORD tick, BYTE challenge[2]);
// The scrambler register from the board's three answer bytes (06 d0 d1 d2) and the challenge.
inline DWORD dc44x_key_register(const BYTE answer[3], const BYTE challenge[2]);
// Descrambles a trunk answer's data bytes in place (the last one its sequence number): each
// byte with the register's top byte and the table entry at *position (counted up), to 7 bits,
// the register stepped once per byte. True when the sequence number equals *counter mod 128
// (which then counts up); false drops the answer.
inline bool dc44x_descramble(BYTE* bytes, int count, DWORD* reg, BYTE* position, BYTE* counter);
// The board's side: scrambles `count` bytes in place (the emulator's board).
inline void dc44x_scramble(BYTE* bytes, int count, DWORD* reg, BYTE* position);

// ---- Our own stand-ins for the firmware's constants ----------------------------------------
namespace dc44x_scramble_detail {

struct scramble_constants {
    DWORD taps[4];  // feedback taps of the four register variants
    DWORD tick_mix; // folds the engine tick into the challenge
    DWORD key_mix;  // folds the challenge into the register
    BYTE table[64]; // the rolling table
};

inline constexpr scramble_constants constants = {
    {0x80200003u, 0xA3000000u, 0xD0000001u, 0x80000057u},
    0x9E3779B9u,
    0x01010101u,
    {0x3A, 0x11, 0x6C, 0x05, 0x72, 0x29, 0x4E, 0x17, 0x60, 0x0B, 0x35, 0x7D, 0x22, 0x48, 0x1F, 0x53,
     0x0E, 0x67, 0x3C, 0x14, 0x79, 0x2B, 0x41, 0x06, 0x5D, 0x33, 0x18, 0x6A, 0x27, 0x4C, 0x02, 0x75,
     0x38, 0x1D, 0x62, 0x09, 0x57, 0x2E, 0x44, 0x7B, 0x10, 0x69, 0x3F, 0x25, 0x5A, 0x0C, 0x71, 0x36,
     0x1B, 0x4A, 0x64, 0x07, 0x2D, 0x58, 0x13, 0x7E, 0x31, 0x4F, 0x0A, 0x66, 0x21, 0x5C, 0x16, 0x43},
};

// The rolling table position: the low six bits of the position byte.
inline BYTE table_at(BYTE position) {
    return dc44x_scramble_detail::constants.table[position & 63];
}

} // namespace dc44x_scramble_detail

inline DWORD dc44x_keystream_step(DWORD reg, BYTE variant) {
    const bool out = (reg & 1) != 0;
    reg >>= 1;
    if (out) reg ^= dc44x_scramble_detail::constants.taps[variant & 3];
    return reg;
}

inline void dc44x_challenge(DWORD tick, BYTE challenge[2]) {
    DWORD reg = (tick * dc44x_scramble_detail::constants.tick_mix) | 1;
    reg = dc44x_keystream_step(reg, BYTE(tick & 3));
    challenge[0] = BYTE((reg >> 24) & 0x7F);
    challenge[1] = BYTE((reg >> 8) & 0x3F);
}

inline DWORD dc44x_key_register(const BYTE answer[3], const BYTE challenge[2]) {
    DWORD reg = DWORD(answer[0]) << 24 | DWORD(answer[1]) << 16 | DWORD(answer[2]) << 8 | challenge[0];
    reg ^= DWORD(challenge[1]) * dc44x_scramble_detail::constants.key_mix;
    if (reg == 0) reg = 1;
    reg = dc44x_keystream_step(reg, challenge[0]);
    return dc44x_keystream_step(reg, challenge[0]);
}

inline void dc44x_scramble(BYTE* bytes, int count, DWORD* reg, BYTE* position) {
    for (int i = 0; i < count; ++i) {
        bytes[i] = BYTE((bytes[i] ^ (*reg >> 24) ^ dc44x_scramble_detail::table_at((*position)++)) & 0x7F);
        *reg = dc44x_keystream_step(*reg, BYTE(*reg >> 30));
    }
}

inline bool dc44x_descramble(BYTE* bytes, int count, DWORD* reg, BYTE* position, BYTE* counter) {
    if (count < 1) return false;
    // The same combination undoes itself.
    dc44x_scramble(bytes, count, reg, position);
    if (bytes[count - 1] != BYTE(*counter & 0x7F)) return false;
    ++*counter;
    return true;
}
