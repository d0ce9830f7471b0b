/* The engine's exported interface: plain C functions, callable from C, C++ and any foreign
 * function interface (Python's ctypes among them) through libengine.so.
 *
 * Conventions of every export:
 * - Device and engine handles are 16-bit values 1..10.
 * - Most exports answer a 16-bit status word (scan_records.h) in a 32-bit value; callers
 *   ignore the upper half. 0 is success, bit 15 marks an error, any other value is a result.
 * - Records are the byte-packed images of scan_records.h; buffers must hold the whole record.
 * - A call that cannot take the engine's lock within 100 ms does nothing and answers
 *   SCAN_E_NOT_IDLE; it may simply be repeated.
 * - Instructions whose work the engine does not offer (yet) answer SCAN_E_NOT_SUPPORTED;
 *   unknown instruction numbers answer SCAN_E_BAD_ARGUMENT. Neither changes anything.
 */
#ifndef ENGINE_SCAN_API_H
#define ENGINE_SCAN_API_H

#include "engine/scan_records.h"

#include <stdint.h>

#ifndef ENGINE_API
#define ENGINE_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- The dispatcher ------------------------------------------------------------------ */

/* Runs one numbered instruction (API_*): handle, value and pointer as that instruction
 * reads them. Instruction 0 answers the interface version (800), 11 and 12 the sizes of the
 * device and engine records, 16 the check number of the last refusal. */
ENGINE_API uint32_t scan_api_call(int32_t instruction, int32_t handle, int32_t value, void* pointer);

/* Frees every engine, closes every device and stops the engine's threads (instruction 2).
 * The library stays usable; a second call finds nothing to do. Answers 0. */
ENGINE_API uint32_t scan_shutdown(void);

/* The engine tick: milliseconds, unsigned 32-bit, wrapping (instruction 13). */
ENGINE_API uint32_t scan_timer_read(void);

/* ---- Trace file ---------------------------------------------------------------------- */

/* command 255 opens `path` for appending, 0 closes, anything else only asks. Answers 1 when
 * the trace is open afterwards, 0 when closed, -1 when the open failed. */
ENGINE_API int scan_trace_control(uint8_t command, const char* path);
/* Appends "<tick> (<delta>): <tag> <text> <number>." to an open trace. */
ENGINE_API void scan_trace_write(const char* tag, const char* text, int number);
/* Does nothing. */
ENGINE_API void scan_start_trace_server(void);
/* Closes the trace if it is open. */
ENGINE_API void scan_stop_trace_server(void);

/* ---- Time and GPS -------------------------------------------------------------------- */

/* Writes the precise time (100 ns units since 1601) to *out; answers 1 when it is
 * GPS-corrected, else 0. */
ENGINE_API int scan_time_stamp(uint64_t* out);
/* Seconds since 1970 from the PC clock, less the stored fix's clock offset while that fix is
 * valid; also written to *out when out is not null. */
ENGINE_API uint32_t scan_get_time(uint32_t* out);
/* Stores a copy of the 36-byte fix; null clears it to zeros. Answers 0. */
ENGINE_API uint32_t scan_gps_set_data(const gps_fix* fix);
/* Copies the stored fix out. Answers 0. */
ENGINE_API uint32_t scan_gps_get_data(gps_fix* buffer);

/* ---- Status delta -------------------------------------------------------------------- */

/* Writes what differs between two device status images as a tagged byte string and answers
 * its length including the end byte, or 0 when nothing changed (nothing written). With `out`
 * null it only measures; otherwise `out` must hold 182 bytes. */
ENGINE_API uint32_t scan_encode_status(uint8_t* out, const device* current, const device* previous);
/* Applies such a string to `record`. Answers 0, or an error (record untouched) when the
 * string has no end byte within its longest possible length. */
ENGINE_API uint32_t scan_decode_status(const uint8_t* data, device* record);

/* ---- Device and engine notification, status copies and queues ------------------------- */

/* Copies the device's 4224-byte status (instruction 25). */
ENGINE_API uint32_t scan_device_status(uint16_t device_handle, device* buffer);
/* Window that receives the device's messages (69) / event signalled instead (44). */
ENGINE_API uint32_t scan_device_hwnd(uint16_t device_handle, uint32_t window);
ENGINE_API uint32_t scan_device_event(uint16_t device_handle, uint32_t event);
/* ORs / clears bits of the device's status word (105, 106). */
ENGINE_API uint32_t scan_device_set_status(uint16_t device_handle, uint16_t bits);
ENGINE_API uint32_t scan_device_clear_status(uint16_t device_handle, uint16_t bits);
/* Moves the oldest 22-byte measurement event into the buffer; SCAN_E_EMPTY when none (35).
 * scan_trunk_data and span_get_data are the same function. */
ENGINE_API uint32_t scan_trunk_data(uint16_t device_handle, scan_event_record* buffer);
ENGINE_API uint32_t span_get_data(uint16_t device_handle, scan_event_record* buffer);
/* Copies span block `span` (0..10) when it holds new data: 0 copied, 1 nothing new (93). The
 * buffer's block_length field holds its capacity. */
ENGINE_API uint32_t span_get_block(uint16_t device_handle, span_block* buffer, uint32_t span);
/* The block's length in bytes, rounded down to a multiple of 256; 0 when none (94). Errors
 * come back unchanged. */
ENGINE_API uint32_t span_get_block_size(uint16_t device_handle, uint32_t span);
/* Moves the oldest 36-byte bearing into the buffer; SCAN_E_EMPTY when none (98). */
ENGINE_API uint32_t bearing_get_data(uint16_t device_handle, scan_bearing_record* buffer);
/* Notify window / event of the engine's devices (102, 101). */
ENGINE_API uint32_t scan_engine_hwnd(uint16_t engine_handle, uint32_t window);
ENGINE_API uint32_t scan_engine_event(uint16_t engine_handle, uint32_t event);

#ifdef __cplusplus
}
#endif

#endif /* ENGINE_SCAN_API_H */
