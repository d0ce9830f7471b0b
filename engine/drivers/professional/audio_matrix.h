// The audio matrix switcher (radio types 65 and 66) on a serial port: crosspoints connect
// audio inputs to outputs. Messages both ways are 4 bytes: an opcode with bit 7 clear, then
// three data bytes with bit 7 set. A client's command (DRV_RAW_COMMAND with a 3-byte record:
// action, input, output) is sent again every 2 s until the switcher's answer confirms it, then
// WM_SCAN_DEVICE_DONE is posted once. The two types differ only in the connect opcode.
//
// Every routine runs under engine_mutex.
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

#include <cstddef>

struct timer_node;

inline constexpr BYTE AUDIO_MATRIX_TYPE = 65;
inline constexpr BYTE AUDIO_MATRIX_B_TYPE = 66;

// Actions of the command record.
enum : BYTE {
    MATRIX_CONNECT = 1,
    MATRIX_DISCONNECT = 2,
    MATRIX_QUERY_OUTPUT = 3,
    MATRIX_VERSION = 4,
    MATRIX_COMMAND_12 = 5,
};

// The driver's bytes in the device record.
inline constexpr std::size_t MATRIX_INPUT_AT = 211;
inline constexpr std::size_t MATRIX_OUTPUT_AT = 212;
inline constexpr std::size_t MATRIX_ADDRESS_AT = 213;
inline constexpr std::size_t MATRIX_ACTION_AT = 214;
inline constexpr std::size_t MATRIX_DONE_AT = 215; // 255 once the command in hand was confirmed
inline constexpr std::size_t MATRIX_VERSION_AT = 1399;
inline constexpr std::size_t MATRIX_ROUTES_AT = 2760;
inline constexpr std::size_t MATRIX_ROUTES = 128;

WORD audio_matrix_driver_proc(int op, device* dev, void* engine, void* pointer);
WORD audio_matrix_open(device* dev);
void audio_matrix_receive(void* user_data, device* dev);
void audio_matrix_step(timer_node* node, void* user_data);
// One 4-byte answer: applied and true when it is valid.
bool audio_matrix_take_answer(device* dev, const BYTE message[4]);
// The input routed to `output` as last reported (0 none); the version answered.
BYTE audio_matrix_route(const device* dev, BYTE output);
WORD audio_matrix_version(const device* dev);
