// The API dispatcher: every export fills one instruction and hands it to scan_api_dispatch,
// which serialises it against the port thread with engine_mutex, maps the instruction number
// to an engine-core operation or to a driver op of the device's driver entry, and answers one
// 16-bit status (zero-extended to 32 bits).
#pragma once

#include "engine/scan_api.h"
#include "engine/scan_records.h"
#include "win/types.h"

#include <cstdint>

// One instruction as an export hands it over: the fields of scan_api_instruction, with the
// pointer at its native width (the 16-byte image has room for 32 bits only). Setters put
// their value in the pointer position, readers a buffer.
struct api_instruction {
    std::int32_t instruction;
    std::int32_t handle;
    std::int32_t value;
    void* pointer;
};

// The answer of a call that could not take engine_mutex: it did nothing and may be repeated.
// Running it without the mutex would let it race the port thread.
inline constexpr WORD SCAN_E_ENGINE_BUSY = SCAN_E_NOT_IDLE;
// A call that misses the mutex in its first 100 ms waits this much longer before it answers
// busy: a driver step starved of the processor on a loaded machine can hold it past 100 ms,
// and callers that take a busy answer as a failure would give up on a healthy radio.
inline constexpr DWORD ENGINE_API_LONGER_WAIT_MS = 1000;

// scan_api_call (scan_api.h) is the same with the fields as arguments.
DWORD scan_api_dispatch(const api_instruction& instruction);

// Notes the failing check (its source line) as the last error and answers `code`. Every
// validating operation of the engine reports its refusals through it; API instruction 16
// answers the number.
WORD engine_set_error(DWORD check, WORD code);
#define ENGINE_ERROR(code) engine_set_error(__LINE__, (code))
DWORD engine_error_line();

// How the dispatcher serves an instruction number.
enum class api_route : std::uint8_t {
    unknown, // no such instruction: an error, nothing changes
    nop,     // answers 0
    core,    // an engine-core operation
    forward, // the device's driver entry with `driver_op`
};

enum : std::uint8_t {
    API_FORWARD_GETTER = 0x01,           // the driver's answer is the value read
    API_FORWARD_VALUE_AS_POINTER = 0x02, // the value field goes in the pointer position
    API_FORWARD_VALUE_AS_ENGINE = 0x04,  // the value field goes in the engine position
    API_FORWARD_NEEDS_LENGTH = 0x08,     // value and pointer must both be non-zero
};

struct api_route_info {
    api_route route;
    std::uint8_t driver_op; // forward only
    std::uint8_t flags;     // forward only: API_FORWARD_*
};

api_route_info api_route_of(std::int32_t instruction);

// The process's audio-logger block (instructions 83 and 84); the engine never looks inside.
dal& engine_dal();
