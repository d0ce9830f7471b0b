// The key exchange and descrambling of the id '6' decoder board's trunk IDs. The board's own
// key-stream step, constants and 64-byte table are fixed by its firmware and not known here:
// everything that would have to match it lives in dc44x_scramble.cpp's one table of
// constants (our own values), which the line emulator's board shares. Replacing that table
// with the firmware's values is all a real id '6' board needs.
#pragma once

#include "win/types.h"

// One step of the 32-bit feedback shift register; `variant` (0..3) picks its taps.
DWORD dc44x_keystream_step(DWORD reg, BYTE variant);
// The two challenge bytes of a mode command, made from the engine tick.
void dc44x_challenge(DWORD tick, BYTE challenge[2]);
// The scrambler register from the board's three answer bytes (06 d0 d1 d2) and the challenge.
DWORD dc44x_key_register(const BYTE answer[3], const BYTE challenge[2]);
// Descrambles a trunk answer's data bytes in place (the last one its sequence number): each
// byte with the register's top byte and the table entry at *position (counted up), to 7 bits,
// the register stepped once per byte. True when the sequence number equals *counter mod 128
// (which then counts up); false drops the answer.
bool dc44x_descramble(BYTE* bytes, int count, DWORD* reg, BYTE* position, BYTE* counter);
// The board's side: scrambles `count` bytes in place (the emulator's board).
void dc44x_scramble(BYTE* bytes, int count, DWORD* reg, BYTE* position);
