// The status delta: what changed between two images of a device's status, as a short tagged
// byte string a client can send to a mirror of that status elsewhere.
//
// Items are a tag byte and its payload, ended by a 0 byte. The tag's top two bits give the
// payload size (00 one byte, 01 two, 10 four, 11 sixteen), so a reader skips tags it does not
// know. Integers are little-endian.
#pragma once

#include "win/types.h"

struct device;

// The longest delta: every item once, the 20 status words included, and the end byte.
inline constexpr DWORD STATUS_DELTA_MAX = 182;

// Writes the items for the fields of `current` that differ from `previous` and answers the
// length including the end byte, or 0 when nothing changed (then nothing is written). With
// `out` null it only measures. `out` must hold STATUS_DELTA_MAX bytes.
DWORD status_delta_encode(BYTE* out, const device* current, const device* previous);

// Applies a delta of `length` bytes to `record`: 0 when applied; SCAN_E_NULL_BUFFER without
// data or record; SCAN_E_BAD_ARGUMENT, with `record` untouched, when an item runs past
// `length` or no end byte comes before it.
WORD status_delta_decode(const BYTE* data, DWORD length, device* record);
