// The Connect Systems LT-2 decoder (radio type 25) on a serial port: it reports DTMF digits
// ("D" and the digit) and LTR data words ("L", the area, go-to, home, group and free fields)
// as text lines ended by LF. It only listens, and serves as an engine's second device: its
// hooks hand the digits to the engine's DTMF buffer and the LTR word to the engine as the
// current ID (system type 3).
//
// Every routine runs under engine_mutex.
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

#include <cstddef>

inline constexpr BYTE LT2_TYPE = 25;

enum : DWORD {
    LT2_REPLY_WORD = 0x02, // a new LTR word waits
    LT2_REPLY_DTMF = 0x04, // a new DTMF digit waits
};

// The driver's bytes: the decoded fields in the device's position block, the word further on.
inline constexpr std::size_t LT2_DTMF_DIGIT_AT = 211;
inline constexpr std::size_t LT2_AREA_AT = 212;
inline constexpr std::size_t LT2_GOTO_AT = 213;
inline constexpr std::size_t LT2_HOME_AT = 214;
inline constexpr std::size_t LT2_GROUP_AT = 215;
inline constexpr std::size_t LT2_FREE_AT = 216;
inline constexpr std::size_t LT2_WORD_AT = 1419;

WORD lt2_driver_proc(int op, device* dev, void* engine, void* pointer);
WORD lt2_open(device* dev);
void lt2_receive(void* user_data, device* dev);
// One line without its LF.
void lt2_parse_line(device* dev, const char* line, std::size_t length);
DWORD lt2_word(const device* dev);
BYTE lt2_field(const device* dev, std::size_t at);
