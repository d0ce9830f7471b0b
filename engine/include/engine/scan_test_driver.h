/* A scriptable driver family for tests of the engine's exported interface.
 *
 * Not for applications: it lets a test open devices, run commands, wait for them and drain
 * their queues through the ordinary exports without a radio. A test binds the family to one
 * radio type: one that the engine opens without a port (1, 2, 3, 72, 73 or 132), in place of
 * that type's own driver while bound, or one with a port whose family has no driver in this
 * engine (9, for instance). It scripts how the driver answers each op, opens devices of that
 * type with scan_open_device_ex, and makes the driver produce events, bearings, stream bytes
 * and audio. The driver runs its commands on the engine's timers, as every driver does.
 *
 *   scan_test_driver_bind(3, SCAN_TEST_POOLS_EVENTS);
 *   scan_test_driver_script(DRV_OPEN, 0, 20);     // the open is a command lasting 20 ms
 *   device record = {0}; record.Type = 3;
 *   uint32_t handle = scan_open_device_ex(&record, window, 0);
 *
 * On a device with a port the driver is a plain text link. DRV_RAW_COMMAND (what
 * scan_device_raw_command passes) takes a zero-terminated text of at most
 * SCAN_TEST_REPLY_SIZE - 1 characters and queues it for the port as it stands; the reply's
 * bytes collect in the device's line buffers (the first SCAN_TEST_REPLY_SIZE bytes,
 * NUL-terminated, emptied by each raw command), where scan_device_status shows them. A line
 * feed in the reply ends the running command, so a raw command scripted with busy_ms ends at its
 * reply, or busy_ms later when none comes. A port that reports its connection (the GPIB server
 * connecting to an IEEE-488 device's pipe) ends the running command too, so an open scripted
 * as a command lasts until the port can carry bytes:
 *
 *   scan_test_driver_bind(9, SCAN_TEST_POOLS_NONE);
 *   scan_test_driver_script(DRV_OPEN, 0, SCAN_TEST_NEVER);
 *   scan_test_driver_script(DRV_RAW_COMMAND, 0, 500);
 *   scan_device_raw_command(handle, (void*)"*IDN?\r\n");
 *   scan_device_wait(handle);
 *   scan_device_status(handle, &status);          // status.line_buffers holds the reply
 *
 * Every function waits for the engine's lock, however long the port thread holds it; none may be
 * called from a driver callback.
 */
#ifndef ENGINE_SCAN_TEST_DRIVER_H
#define ENGINE_SCAN_TEST_DRIVER_H

#include "engine/engine_api.h"
#include "engine/scan_records.h"

#include <stdint.h>

SCAN_CONSTANT(SCAN_TEST_POOLS_NONE, 0)
SCAN_CONSTANT(SCAN_TEST_POOLS_EVENTS, 1)
SCAN_CONSTANT(SCAN_TEST_POOLS_BEARINGS, 2)
/* busy_ms of a command that never ends by itself */
#define SCAN_TEST_NEVER 0xFFFFFFFFu
/* Bytes of the reply line kept in the device's line buffers, its NUL included */
#define SCAN_TEST_REPLY_SIZE 512u

#ifdef __cplusplus
extern "C" {
#endif

/* One op the driver received. `engine` and `pointer` are the low 32 bits of those arguments,
 * except for DRV_HOST_ATTACH and DRV_HOST_DETACH, whose pointer is the pass-through device's
 * number. */
typedef struct scan_test_driver_call {
    int32_t op;
    uint16_t device;
    uint32_t engine;
    uint32_t pointer;
} scan_test_driver_call;

/* Binds `type` to the test family with the given pools (SCAN_TEST_POOLS_*) for devices opened
 * from now on; type 0 unbinds the type bound before. Either way the script and the call log
 * start empty. 0, or SCAN_E_BAD_ARGUMENT for a type outside 1..138 or one that needs a port and
 * has a driver of its own. */
ENGINE_API uint32_t scan_test_driver_bind(uint8_t type, uint8_t pools);

/* How the driver answers `op` (0..255): with `answer`, and when busy_ms is not 0 the op starts
 * a command: the driver state byte becomes 1 and, busy_ms later (never for SCAN_TEST_NEVER),
 * 0 again with WM_SCAN_DEVICE_DONE. Ops not scripted answer 0 and start nothing. On a device
 * with a port, a raw command the driver cannot send answers its refusal instead and starts
 * nothing: SCAN_E_BAD_ARGUMENT for a missing, empty or over-long text, SCAN_E_FULL when the
 * port's transmit ring lacks room. 0, or SCAN_E_BAD_ARGUMENT for an op out of range. */
ENGINE_API uint32_t scan_test_driver_script(int32_t op, uint16_t answer, uint32_t busy_ms);

/* Copies up to `max` of the ops received since the bind, oldest first; answers how many were
 * received (the log keeps the first 1024). */
ENGINE_API uint32_t scan_test_driver_calls(scan_test_driver_call* out, uint32_t max);

/* Ends the device's running command now, as its timer would. 0, or SCAN_E_BAD_HANDLE. */
ENGINE_API uint32_t scan_test_driver_finish(uint16_t device_handle);

/* The driver queues a measurement event and posts WM_SCAN_DEVICE_EVENT, or a bearing and posts
 * WM_SCAN_BEARING. 0; SCAN_E_FULL when the queue is full or the device has no such pool;
 * SCAN_E_BAD_HANDLE. */
ENGINE_API uint32_t scan_test_driver_event(uint16_t device_handle, const scan_event_record* event);
ENGINE_API uint32_t scan_test_driver_bearing(uint16_t device_handle, const scan_bearing_record* bearing);

/* The driver writes received samples to the device's wide-band stream. 0, or
 * SCAN_E_BAD_HANDLE. */
ENGINE_API uint32_t scan_test_driver_stream(uint16_t device_handle, const void* bytes, uint32_t count,
                                            uint8_t restart);

/* The driver hands `count` bytes of audio to the wave sink the client gave the device
 * (scan_device_wave_interface), as 16-bit samples at 8000 Hz. 0; SCAN_E_EMPTY when no sink is
 * set; SCAN_E_BAD_HANDLE. */
ENGINE_API uint32_t scan_test_driver_wave(uint16_t device_handle, const void* bytes, uint32_t count);

/* The driver fills span block `span` (0..10) as one finished sweep: `count` levels from
 * `first_position` in steps of `position_step`, the block `length` bytes long (header included;
 * 0 for just long enough, in whole 256-byte units as the size export reports them), marks it
 * new and posts WM_SCAN_FILTER_STATS. 0; SCAN_E_BAD_ARGUMENT for a span above 10, no step, or a
 * length that cannot hold the levels; SCAN_E_FULL when no memory; SCAN_E_BAD_HANDLE. */
ENGINE_API uint32_t scan_test_driver_span_block(uint16_t device_handle, uint32_t span,
                                                uint32_t first_position, uint32_t position_step,
                                                const uint8_t* levels, uint32_t count, uint32_t length);

/* The driver posts WM_SCAN_DEVICE_DATA as a sweeping receiver does with a whole sweep: wParam
 * says `posted` levels, lParam points to a copy of `count` of them in the driver's own storage
 * (below 4 GB, as the message's 32-bit argument needs; kept until the next call). `posted`
 * may differ from `count` so that a test can see a client trust the message or the buffer.
 * 0; SCAN_E_BAD_ARGUMENT for more than 65536 levels; SCAN_E_FULL when no storage below 4 GB
 * can be had; SCAN_E_BAD_HANDLE. */
ENGINE_API uint32_t scan_test_driver_levels(uint16_t device_handle, const uint8_t* levels, uint32_t count,
                                            uint32_t posted);

#ifdef __cplusplus
}
#endif

#endif /* ENGINE_SCAN_TEST_DRIVER_H */
