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

#include "engine/engine_api.h"
#include "engine/scan_records.h"

#include <stdint.h>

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
/* Applies such a string to `record`. `data` must hold at least 182 bytes (the longest string
 * there is): a damaged string without its end byte is read that far. Answers 0, or an error
 * (record untouched) when the string has no end byte within those 182 bytes. A caller holding
 * a string of known length, received from elsewhere, uses scan_decode_status_ex. */
ENGINE_API uint32_t scan_decode_status(const uint8_t* data, device* record);
/* The same for a string of `length` bytes: nothing past them is read, and a string whose
 * items run past them (or without an end byte in them) is refused, record untouched. */
ENGINE_API uint32_t scan_decode_status_ex(const uint8_t* data, uint32_t length, device* record);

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

/* ---- Devices: opening, closing and the instructions on one device ---------------------- */

/* Fills a device record from configuration section `section` (scan_setup_device) and opens
 * it as scan_open_device_ex does. */
ENGINE_API uint32_t scan_open_device(const char* section, uint32_t window, uint32_t event);
/* Opens the device of `record` with `window` and `event` as its notify targets, and waits
 * until it is ready (10 s for a local or IEEE-488 connection, 15 s dial-up, 20 s network and
 * remote agents, 25 s networked dial-up, 30 s more with the long-wait flag). A network
 * record whose address is -1 gets its host name resolved first (SCAN_E_HOST_UNRESOLVED).
 * Answers the device handle (1..10), or an error: the open's refusal; SCAN_E_OPEN_TIMEOUT
 * when the device did not become ready (it is closed again); the wait's own error (the
 * operator cancelled the dial-up, the application is quitting). The record receives the
 * opened device's copy. */
ENGINE_API uint32_t scan_open_device_ex(device* record, uint32_t window, uint32_t event);
/* Lets the device finish its last command (DRV_EPILOG and a wait), then closes it (4). */
ENGINE_API uint32_t scan_close_device(uint16_t device_handle);
/* Closes and connects the device's port again; its driver opens anew (108). */
ENGINE_API uint32_t scan_reopen_device(uint16_t device_handle);
/* 0x0A00 + the number of open devices (37). */
ENGINE_API uint32_t scan_device_count(void);

/* One driver op each on the device; the caller's pointer goes to the driver untouched. */
ENGINE_API uint32_t scan_device_stop(uint16_t device_handle);                   /* 36 */
ENGINE_API uint32_t scan_device_monitor(uint16_t device_handle, void* vfo);     /* 42 */
ENGINE_API uint32_t scan_device_mem_read(uint16_t device_handle, void* p);      /* 27 */
ENGINE_API uint32_t scan_device_mem_write(uint16_t device_handle, void* p);     /* 28 */
ENGINE_API uint32_t scan_spectrum(uint16_t device_handle, void* p);             /* 31 */
ENGINE_API uint32_t scan_scope_control(uint16_t device_handle, void* p);        /* 92 */
ENGINE_API uint32_t scan_trunk_watch(uint16_t device_handle, void* p);          /* 34 */
ENGINE_API uint32_t scan_device_raw_command(uint16_t device_handle, void* p);   /* 17 */
ENGINE_API uint32_t scan_device_ext_command(uint16_t device_handle, void* p);   /* 90 */
ENGINE_API uint32_t scan_device_ext_data(uint16_t device_handle, void* p);      /* 91 */
ENGINE_API uint32_t scan_device_pre_upload(uint16_t device_handle, void* p);    /* 58 */
ENGINE_API uint32_t scan_device_post_upload(uint16_t device_handle, void* p);   /* 59 */
ENGINE_API uint32_t scan_device_pre_download(uint16_t device_handle, void* p);  /* 60 */
ENGINE_API uint32_t scan_device_post_download(uint16_t device_handle, void* p); /* 61 */
ENGINE_API uint32_t scan_clone_image_read(uint16_t device_handle, void* p);     /* 62 */
ENGINE_API uint32_t scan_clone_image_write(uint16_t device_handle, void* p);    /* 63 */
ENGINE_API uint32_t scan_device_exec_bite(uint16_t device_handle);              /* 103 */
ENGINE_API uint32_t scan_device_clear_bite(uint16_t device_handle);             /* 89 */
/* The built-in test's report into `buffer` of `length` bytes (104). */
ENGINE_API uint32_t scan_device_get_bite(uint16_t device_handle, void* buffer, uint32_t length);
ENGINE_API uint32_t scan_device_get_pan_block(uint16_t device_handle, uint32_t value, void* p); /* 107 */
/* DRV_CONTROL with the low byte of `value` (48). */
ENGINE_API uint32_t scan_device_control(uint16_t device_handle, uint32_t value);

/* Getters answer the value itself (72, 74, 76, 78, 80, 87); setters pass the new value (73,
 * 75, 77, 79, 81, 88). */
ENGINE_API uint32_t scan_device_get_volume(uint16_t device_handle);
ENGINE_API uint32_t scan_device_get_squelch(uint16_t device_handle);
ENGINE_API uint32_t scan_device_get_mute(uint16_t device_handle);
ENGINE_API uint32_t scan_device_get_tape(uint16_t device_handle);
ENGINE_API uint32_t scan_device_get_dsp(uint16_t device_handle);
ENGINE_API uint32_t scan_device_get_vsc(uint16_t device_handle);
ENGINE_API uint32_t scan_device_set_volume(uint16_t device_handle, uint32_t value);
ENGINE_API uint32_t scan_device_set_squelch(uint16_t device_handle, uint32_t value);
ENGINE_API uint32_t scan_device_set_mute(uint16_t device_handle, uint32_t value);
ENGINE_API uint32_t scan_device_set_tape(uint16_t device_handle, uint32_t value);
ENGINE_API uint32_t scan_device_set_dsp(uint16_t device_handle, uint32_t value);
ENGINE_API uint32_t scan_device_set_vsc(uint16_t device_handle, uint32_t value);

/* ---- Device commands that wait ---------------------------------------------------------- */
/* These start a command and, when it started, wait until the device is idle again, keeping
 * the calling thread's windows alive (they dispatch its messages and drop keyboard and mouse
 * input). A wait that times out answers SCAN_E_NOT_IDLE: the command may not have finished. */

/* Write the tuning record (30), store it in memory (46), set a bank name (56). */
ENGINE_API uint32_t scan_device_vfo_write(uint16_t device_handle, scan_vfo_record* vfo);
ENGINE_API uint32_t scan_device_vfo_to_mem(uint16_t device_handle, void* p);
ENGINE_API uint32_t scan_device_set_bank_name(uint16_t device_handle, void* p);
/* Read the tuning record (29), recall a memory (47), read a bank name (57); then copy the
 * device's current 129-byte tuning record into the buffer. */
ENGINE_API uint32_t scan_device_vfo_read(uint16_t device_handle, scan_vfo_record* vfo);
ENGINE_API uint32_t scan_device_mem_to_vfo(uint16_t device_handle, scan_vfo_record* vfo);
ENGINE_API uint32_t scan_device_get_bank_name(uint16_t device_handle, scan_vfo_record* vfo);
/* The device's closing command (26). */
ENGINE_API uint32_t scan_device_epilog(uint16_t device_handle);
/* Breaks the running command (45) and waits. */
ENGINE_API uint32_t scan_device_break(uint16_t device_handle);
/* Only waits. */
ENGINE_API uint32_t scan_device_wait(uint16_t device_handle);
/* Writes the tuning record without waiting when the device is idle (30); a busy device is
 * told to break instead (45, with the record) and the answer is SCAN_E_ALREADY. */
ENGINE_API uint32_t scan_device_vfo_fast_write(uint16_t device_handle, scan_vfo_record* vfo);

/* ---- Wave sink and wide-band stream ----------------------------------------------------- */

/* A client's audio sink: sink(context, bytes, byte count, sample rate or value, bits per
 * sample, format). Drivers call it on the engine's port thread. */
typedef void (*scan_wave_callback)(void* context, const uint8_t* data, uint32_t length, uint32_t value,
                                   uint32_t bits, uint32_t format);
/* What instruction 95 points to (value nonzero: attach, 0: detach). */
typedef struct scan_wave_interface_request {
    scan_wave_callback callback;
    void* context;
} scan_wave_interface_request;
/* What instruction 112 points to: where to copy and how many bytes; the length comes back as
 * the bytes copied. */
typedef struct scan_wide_next_request {
    void* destination;
    uint32_t length;
} scan_wide_next_request;

/* Hands the sink and its context to the device's driver; a null callback takes them back
 * (95). SCAN_E_NO_PORT for a device without a port to hold them. */
ENGINE_API uint32_t scan_device_wave_interface(uint16_t device_handle, scan_wave_callback callback,
                                               void* context);
/* Opens the device's wide-band stream with `count` buffers of `length` bytes (109). */
ENGINE_API uint32_t scan_wide_open(uint16_t device_handle, uint32_t length, uint32_t count);
/* Closes it (110); its event is forgotten, not closed. SCAN_E_BAD_HANDLE when not open. */
ENGINE_API uint32_t scan_wide_close(uint16_t device_handle);
/* The event handle (engine/event_handles.h) set each time a buffer fills (111). */
ENGINE_API uint32_t scan_wide_event(uint16_t device_handle, uint32_t event);
/* Copies up to *length bytes of filled buffers into `destination`, oldest first; *length
 * becomes the bytes copied (112). */
ENGINE_API uint32_t scan_wide_next(uint16_t device_handle, void* destination, uint32_t* length);

/* ---- Device setup blocks ----------------------------------------------------------------- */

/* A device record from the 595-byte public form of its settings, and back. The target is
 * zeroed first. 0, or SCAN_E_NULL_BUFFER. */
ENGINE_API uint32_t scan_build_device(device* record, const device_setup_block* block);
ENGINE_API uint32_t scan_block_device(device_setup_block* block, const device* record);

/* ---- Audio switcher ---------------------------------------------------------------------- */

/* Opens the device of section "AudioSwitcher" (or `record`), sends it the three words as a
 * raw command, waits, closes it and answers the command's status. */
ENGINE_API uint32_t scan_audio_switch(uint32_t a, uint32_t b, uint32_t c, uint32_t window, uint32_t event);
ENGINE_API uint32_t scan_audio_switch_ex(device* record, uint32_t a, uint32_t b, uint32_t c, uint32_t window,
                                         uint32_t event);

/* ---- Engines ------------------------------------------------------------------------------ */

/* Opens the radio configured as `radio` and creates an engine running `program` on it;
 * answers the engine handle or the first error (whatever was made is undone). The radio's
 * messages go to `window` (or its event). */
ENGINE_API uint32_t scan_create_single_engine(const char* radio, const scan_program* program, uint32_t window,
                                              uint32_t event);
ENGINE_API uint32_t scan_create_single_engine_ex(device* record, const scan_program* program, uint32_t window,
                                                 uint32_t event);
/* The same with the radio's tone reader as second device (the radio itself when it has
 * none configured or the two records name the same radio). */
ENGINE_API uint32_t scan_create_single_tone(const char* radio, const scan_program* program, uint32_t window,
                                            uint32_t event);
ENGINE_API uint32_t scan_create_single_tone_ex(device* radio, device* reader, const scan_program* program,
                                               uint32_t window, uint32_t event);
/* Replaces the program of an engine created here. */
ENGINE_API uint32_t scan_reload_engine(uint16_t engine_handle, const scan_program* program);
/* Stops and frees an engine created here and closes its devices; 0 for any other handle. */
ENGINE_API uint32_t scan_destroy_engine(uint16_t engine_handle);
/* Destroys every engine created here. */
ENGINE_API uint32_t scan_system_reset(void);
/* 0 for an engine created here, else SCAN_E_BAD_HANDLE; the next four accept only those. */
ENGINE_API uint32_t scan_validate_engine_handle(uint16_t engine_handle);
ENGINE_API uint32_t scan_get_history(uint16_t engine_handle, scan_history_record* buffer);    /* 14 */
ENGINE_API uint32_t scan_get_dtmf(uint16_t engine_handle, scan_dtmf_record* buffer);          /* 24 */
ENGINE_API uint32_t scan_engine_command(uint16_t engine_handle, engine_command_block* block); /* 15 */
ENGINE_API uint32_t scan_engine_join(uint16_t first, uint16_t second);                        /* 40 */
ENGINE_API uint32_t scan_engine_sever(uint16_t first, uint16_t second);                       /* 41 */

ENGINE_API uint32_t scan_engine_count(void);                                         /* 38 */
ENGINE_API uint32_t scan_engine_status(uint16_t engine_handle, scan_engine* buffer); /* 70 */
/* Copies the engine's running program into `buffer` of `size` bytes as a client loads one
 * (header, channels and their lists; offsets from the program's start), the lock-out and ID
 * maps as the scan has changed them. *needed (when given) gets the bytes the program takes.
 * 0; SCAN_E_FULL when `size` is too small (nothing copied: call again with *needed bytes);
 * SCAN_E_EMPTY without a program; SCAN_E_BAD_HANDLE; SCAN_E_ENGINE_BUSY. */
ENGINE_API uint32_t scan_copy_engine_program(uint16_t engine_handle, void* buffer, uint32_t size,
                                             uint32_t* needed);
/* index + 1 for an index below 10 (85). */
ENGINE_API uint32_t scan_engine_handle(uint32_t index);
ENGINE_API uint32_t scan_engine_status_index(uint32_t index, scan_engine* buffer);
ENGINE_API uint32_t scan_engine_attach_auxiliary_dev(uint16_t engine_handle, uint16_t device_handle); /* 96 */
ENGINE_API uint32_t scan_engine_detach_auxiliary_dev(uint16_t engine_handle, uint16_t device_handle); /* 97 */
ENGINE_API uint32_t scan_event_stream_handle(uint16_t engine_handle, uint32_t* event);                /* 99 */
ENGINE_API uint32_t scan_event_stream_read(uint16_t engine_handle, uint32_t count, void* buffer); /* 100 */

/* ---- Fixed answers and instructions that do nothing --------------------------------------- */

ENGINE_API uint32_t scan_register_status_window(uint32_t window);  /* SCAN_E_NOT_AVAILABLE */
ENGINE_API uint32_t scan_remove_status_window(uint32_t window);    /* 0 */
ENGINE_API uint32_t scan_register_dtmf_window(uint32_t window);    /* SCAN_E_ALREADY */
ENGINE_API uint32_t scan_register_history_window(uint32_t window); /* SCAN_E_ALREADY */
ENGINE_API uint32_t scan_remove_dtmf_window(uint32_t window);      /* SCAN_E_EMPTY */
ENGINE_API uint32_t scan_remove_history_window(uint32_t window);   /* SCAN_E_EMPTY */
/* Answer 0 and change nothing. */
ENGINE_API uint32_t scan_system_flags(void);
ENGINE_API uint32_t scan_engine_message(uint16_t engine_handle, void* p);
ENGINE_API uint32_t scan_sio_read(uint16_t device_handle);
ENGINE_API uint32_t scan_sio_write(uint16_t device_handle, uint32_t word);
ENGINE_API uint32_t scan_modan_open(uint32_t n);
ENGINE_API uint32_t scan_modan_close(void);
ENGINE_API uint32_t scan_modan_dump(void* p);
ENGINE_API uint32_t scan_audio_register(uint32_t window);
ENGINE_API uint32_t scan_status_open(void* p);
ENGINE_API uint32_t scan_status_close(uint32_t n);
ENGINE_API uint32_t scan_status_count(void);
ENGINE_API uint32_t scan_status_read(uint32_t n, void* p);
ENGINE_API uint32_t scan_status_write(uint32_t n, void* p);
/* Copies the 219-byte audio logger block out (84). */
ENGINE_API uint32_t scan_audio_grab(uint32_t window, dal* buffer);

/* ---- Time, messages, settings -------------------------------------------------------------- */

/* Returns after `ms` milliseconds of the engine tick, keeping the calling thread busy. 0. */
ENGINE_API uint32_t scan_delay(uint32_t ms);
/* Shows the engine's message `number` in a box owned by `window` (0: the active window) and
 * answers the button pressed; -1 (after an internal-error box) for a number it does not have.
 * In quiet mode nothing is shown and the box's default button is answered. */
ENGINE_API int32_t scan_message(uint32_t window, int32_t number);
/* The client's settings at start-up; the seventh argument is the quiet mode (nonzero: the
 * engine shows no box or dialog of its own). Answers 0. */
ENGINE_API uint32_t scan_set_product_info(uint32_t info_1, uint32_t info_2, uint32_t info_3, uint32_t info_4,
                                          uint32_t info_5, uint32_t info_6, uint32_t quiet_mode);

#ifdef __cplusplus
}
#endif

#endif /* ENGINE_SCAN_API_H */
