/* The engine's shared vocabulary: status words, driver ops, API instruction numbers, window
 * messages and the other code sets, and the byte images of every record that crosses the
 * engine's interface or passes between the engine core and the drivers.
 *
 * Every record is byte-packed and little-endian, and its size and field offsets are part of
 * the interface: clients copy records whole, the status delta codec and the configuration
 * read fields at fixed offsets. Fields that once held a pointer or a handle stay 4 bytes and
 * hold a 32-bit handle (slot number, table id, window or event handle); the engine keeps any
 * wider pointer it needs elsewhere. Usable from C and C++.
 */
#ifndef ENGINE_SCAN_RECORDS_H
#define ENGINE_SCAN_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
/* static_assert and _Static_assert both stop the build when the condition is false and add no
   run-time code. A condition may hold commas only inside parentheses, as in offsetof(type, field),
   because the preprocessor splits macro arguments at bare commas. */
#define SCAN_RECORD_ASSERT(condition, message) static_assert(condition, message)
#else
/* _Static_assert is the keyword of C11, so a C client needs a compiler of that level; it then
   checks the same layouts as the C++ side, and the two languages cannot disagree unnoticed about a
   record. */
#define SCAN_RECORD_ASSERT(condition, message) _Static_assert(condition, message)
#endif

/* Code sets: plain int constants in C++ (usable with any integer without warnings), enum
 * constants in C. */
#ifdef __cplusplus
#define SCAN_CONSTANT(name, value) inline constexpr int name = (value);
#else
/* An unnamed enum gives C a true integer constant, usable in case labels and array bounds, which a
   const int would not be. Both variants bring their own semicolon, so the lists below write
   SCAN_CONSTANT without one. In C the value must fit an int. */
#define SCAN_CONSTANT(name, value) enum { name = (value) };
#endif

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the record images are little-endian; a big-endian build must convert every field"
#endif

/* ---------------------------------------------------------------------------------------
 * Status words. 0 is success; bit 15 marks an error; any other value below 0x8000 is a
 * result (a handle, a count 0x0A00 + n, a getter's value).
 * ------------------------------------------------------------------------------------- */
SCAN_CONSTANT(SCAN_OK, 0x0000)
SCAN_CONSTANT(SCAN_ERROR_BIT, 0x8000)
SCAN_CONSTANT(SCAN_COUNT_BASE, 0x0A00)      /* counts answer 0x0A00 + the count */
SCAN_CONSTANT(SCAN_E_OS_ERROR_BASE, 0xC000) /* 0xC000 + an operating-system error number */

SCAN_CONSTANT(SCAN_E_NOT_AVAILABLE, 0x8100)
SCAN_CONSTANT(SCAN_E_BAD_HANDLE, 0x8200)
SCAN_CONSTANT(SCAN_E_NULL_BUFFER, 0x8300)
SCAN_CONSTANT(SCAN_E_ALREADY, 0x8400)
SCAN_CONSTANT(SCAN_E_EMPTY, 0x8600)
SCAN_CONSTANT(SCAN_E_FULL, 0x8700)
SCAN_CONSTANT(SCAN_E_NO_DRIVER, 0x8800)
SCAN_CONSTANT(SCAN_E_NO_ENGINE_SLOT, 0x8A00)
SCAN_CONSTANT(SCAN_E_BAD_ARGUMENT, 0x8B00)
SCAN_CONSTANT(SCAN_E_BAD_CHANNEL_LIST, 0x8C00)
SCAN_CONSTANT(SCAN_E_NO_TONE_READER, 0x8E00)
SCAN_CONSTANT(SCAN_E_WRONG_TYPE, 0x8F00)
SCAN_CONSTANT(SCAN_E_RADIO_NOT_CONFIGURED, 0x8F64)
SCAN_CONSTANT(SCAN_E_TONE_RADIO_NOT_CONFIGURED, 0x8F65)
SCAN_CONSTANT(SCAN_E_NO_DEVICE_SECTION, 0x8F66)
SCAN_CONSTANT(SCAN_E_NOT_SUPPORTED, 0x9000)
SCAN_CONSTANT(SCAN_E_USB_RECEIVER_NOT_FOUND, 0x9101)
SCAN_CONSTANT(SCAN_E_NO_PORT_SLOT, 0x9200)
SCAN_CONSTANT(SCAN_E_NO_PORT, 0x9300)
SCAN_CONSTANT(SCAN_E_BAD_SIGNAL, 0x9400)
SCAN_CONSTANT(SCAN_E_SCAN_STOP_INPUT, 0x9400) /* the same number, answered by CI-V drivers */
SCAN_CONSTANT(SCAN_E_SIGNAL_NOT_ALLOWED, 0x9401)
SCAN_CONSTANT(SCAN_E_CIV_NO_PORT, 0x9500)
SCAN_CONSTANT(SCAN_E_CIV_ADDRESS_USED, 0x9600)
SCAN_CONSTANT(SCAN_E_CIV_BUS_FULL, 0x9700)
SCAN_CONSTANT(SCAN_E_NOT_IDLE, 0x9800)
SCAN_CONSTANT(SCAN_E_PORT_NAME, 0x9901)
SCAN_CONSTANT(SCAN_E_SHARE_NEEDS_CIV, 0x9A00)
SCAN_CONSTANT(SCAN_E_OPEN_TIMEOUT, 0x9B00)
SCAN_CONSTANT(SCAN_E_SECOND_OPEN_TIMEOUT, 0x9C00)
SCAN_CONSTANT(SCAN_E_NO_HOST_DEVICE, 0xA000)
SCAN_CONSTANT(SCAN_E_CHANNEL_UNUSABLE, 0xA300)
SCAN_CONSTANT(SCAN_E_SHARE_FAILED, 0xA400)
SCAN_CONSTANT(SCAN_E_EMPTY_PROGRAM, 0xA500)
SCAN_CONSTANT(SCAN_E_CANCELLED, 0xA600)
SCAN_CONSTANT(SCAN_E_HOST_UNRESOLVED, 0xA700)
SCAN_CONSTANT(SCAN_E_NO_NETWORK_ADDRESS, 0xAA02)
SCAN_CONSTANT(SCAN_E_BAD_GPIB_ADDRESS, 0xAB00)
SCAN_CONSTANT(SCAN_E_GPIB_ADDRESS, 0xAB00)
SCAN_CONSTANT(SCAN_E_GPIB_PIPE, 0xAB01)
SCAN_CONSTANT(SCAN_E_GPIB_CONNECT, 0xAB02)
SCAN_CONSTANT(SCAN_E_GPIB_SERVER, 0xAB03)
SCAN_CONSTANT(SCAN_E_GPIB_LIBRARY, 0xAB04)
SCAN_CONSTANT(DRV_NOT_HANDLED, 0xACFF) /* a driver's answer to DRV_ENGINE_COMMAND: the engine executes it */

/* ---------------------------------------------------------------------------------------
 * Driver ops: entry(op, device, engine or none, pointer) -> status.
 * ------------------------------------------------------------------------------------- */
SCAN_CONSTANT(DRV_OPEN, 0)
SCAN_CONSTANT(DRV_CLOSE, 1)
SCAN_CONSTANT(DRV_EPILOG, 2)
SCAN_CONSTANT(DRV_MEM_READ, 3)
SCAN_CONSTANT(DRV_MEM_WRITE, 4)
SCAN_CONSTANT(DRV_VFO_READ, 5)
SCAN_CONSTANT(DRV_VFO_WRITE, 6)
SCAN_CONSTANT(DRV_SPECTRUM, 7)
SCAN_CONSTANT(DRV_OP_8, 8)
SCAN_CONSTANT(DRV_CHECK_FREQ, 9)
SCAN_CONSTANT(DRV_STOP, 10)
SCAN_CONSTANT(DRV_MONITOR, 11)
SCAN_CONSTANT(DRV_RAW_COMMAND, 12)
SCAN_CONSTANT(DRV_BREAK, 13)
SCAN_CONSTANT(DRV_CONTROL, 14)
SCAN_CONSTANT(DRV_VFO_TO_MEM, 15)
SCAN_CONSTANT(DRV_MEM_TO_VFO, 16)
SCAN_CONSTANT(DRV_SET_BANK_NAME, 17)
SCAN_CONSTANT(DRV_GET_BANK_NAME, 18)
SCAN_CONSTANT(DRV_PRE_UPLOAD, 19)
SCAN_CONSTANT(DRV_POST_UPLOAD, 20)
SCAN_CONSTANT(DRV_PRE_DOWNLOAD, 21)
SCAN_CONSTANT(DRV_POST_DOWNLOAD, 22)
SCAN_CONSTANT(DRV_CLONE_IMAGE_READ, 23)
SCAN_CONSTANT(DRV_CLONE_IMAGE_WRITE, 24)
SCAN_CONSTANT(DRV_CHECK_CHANNEL, 25)
SCAN_CONSTANT(DRV_TRUNK_WATCH, 26)
SCAN_CONSTANT(DRV_TRUNK_CAPABLE, 27)
SCAN_CONSTANT(DRV_TRUNK_CHANNEL, 27) /* other names of op 27 in driver code */
SCAN_CONSTANT(DRV_CHANNEL_CAPS, 27)
SCAN_CONSTANT(DRV_HOST_ATTACH, 28)
SCAN_CONSTANT(DRV_HOST_DETACH, 29)
SCAN_CONSTANT(DRV_GET_VOLUME, 30)
SCAN_CONSTANT(DRV_SET_VOLUME, 31)
SCAN_CONSTANT(DRV_GET_VSC, 32)
SCAN_CONSTANT(DRV_SET_VSC, 33)
SCAN_CONSTANT(DRV_GET_SQUELCH, 34)
SCAN_CONSTANT(DRV_SET_SQUELCH, 35)
SCAN_CONSTANT(DRV_GET_MUTE, 36)
SCAN_CONSTANT(DRV_SET_MUTE, 37)
SCAN_CONSTANT(DRV_GET_TAPE, 38)
SCAN_CONSTANT(DRV_SET_TAPE, 39)
SCAN_CONSTANT(DRV_GET_DSP, 40)
SCAN_CONSTANT(DRV_SET_DSP, 41)
SCAN_CONSTANT(DRV_CLEAR_BITE, 42)
SCAN_CONSTANT(DRV_ENGINE_STEP, 43)
SCAN_CONSTANT(DRV_ENGINE_COMMAND, 44)
SCAN_CONSTANT(DRV_RING, 45)
SCAN_CONSTANT(DRV_EXT_COMMAND, 46)
SCAN_CONSTANT(DRV_EXT_DATA, 47)
SCAN_CONSTANT(DRV_SCOPE_CONTROL, 48)
SCAN_CONSTANT(DRV_EXEC_BITE, 49)
SCAN_CONSTANT(DRV_GET_BITE, 50)
SCAN_CONSTANT(DRV_GET_PAN_BLOCK, 51)
SCAN_CONSTANT(DRV_SCAN_MODE_BASE, 52)    /* + scan mode: the main and auxiliary devices' step hook */
SCAN_CONSTANT(DRV_SECOND_MODE_BASE, 102) /* + scan mode: the second device's step hook */

/* Values sent with DRV_CONTROL (in the pointer position). */
SCAN_CONSTANT(CTRL_OUTPUTS_RESET, 0)
SCAN_CONSTANT(CTRL_OUT1_ON, 5)
SCAN_CONSTANT(CTRL_OUT1_OFF, 6)
SCAN_CONSTANT(CTRL_OUT2_ON, 7)
SCAN_CONSTANT(CTRL_OUT2_OFF, 8)
SCAN_CONSTANT(CONTROL_WAVE_ATTACH, 23)
SCAN_CONSTANT(CONTROL_WAVE_DETACH, 24)
SCAN_CONSTANT(CONTROL_STREAM_START, 29)
SCAN_CONSTANT(CONTROL_STREAM_STOP, 30)
SCAN_CONSTANT(CONTROL_STREAM_READ, 31)

/* ---------------------------------------------------------------------------------------
 * API instruction numbers (the dispatcher's cases). 49-52 and above 112 have none.
 * ------------------------------------------------------------------------------------- */
SCAN_CONSTANT(API_VERSION, 0)
SCAN_CONSTANT(API_NOP_1, 1)
SCAN_CONSTANT(API_SHUTDOWN, 2)
SCAN_CONSTANT(API_OPEN_DEVICE, 3)
SCAN_CONSTANT(API_CLOSE_DEVICE, 4)
SCAN_CONSTANT(API_ENGINE_SETUP, 5)
SCAN_CONSTANT(API_ENGINE_RELOAD, 6)
SCAN_CONSTANT(API_ENGINE_LOAD_PROGRAM, 7)
SCAN_CONSTANT(API_ENGINE_STOP, 8)
SCAN_CONSTANT(API_ENGINE_ALLOC, 9)
SCAN_CONSTANT(API_ENGINE_FREE, 10)
SCAN_CONSTANT(API_DEVICE_RECORD_SIZE, 11)
SCAN_CONSTANT(API_ENGINE_RECORD_SIZE, 12)
SCAN_CONSTANT(API_TICK, 13)
SCAN_CONSTANT(API_GET_HISTORY, 14)
SCAN_CONSTANT(API_ENGINE_COMMAND, 15)
SCAN_CONSTANT(API_LAST_ERROR_LINE, 16)
SCAN_CONSTANT(API_RAW_COMMAND, 17)
SCAN_CONSTANT(API_TIMING_STATS, 18)
SCAN_CONSTANT(API_SYSTEM_FLAGS, 19)
SCAN_CONSTANT(API_NOP_20, 20)
SCAN_CONSTANT(API_ALARM_LEVEL, 21)
SCAN_CONSTANT(API_SIO_READ, 22)
SCAN_CONSTANT(API_SIO_WRITE, 23)
SCAN_CONSTANT(API_GET_DTMF, 24)
SCAN_CONSTANT(API_DEVICE_STATUS, 25)
SCAN_CONSTANT(API_EPILOG, 26)
SCAN_CONSTANT(API_MEM_READ, 27)
SCAN_CONSTANT(API_MEM_WRITE, 28)
SCAN_CONSTANT(API_VFO_READ, 29)
SCAN_CONSTANT(API_VFO_WRITE, 30)
SCAN_CONSTANT(API_SPECTRUM, 31)
SCAN_CONSTANT(API_OP_8, 32)
SCAN_CONSTANT(API_CHECK_FREQ, 33)
SCAN_CONSTANT(API_TRUNK_WATCH, 34)
SCAN_CONSTANT(API_GET_EVENT, 35)
SCAN_CONSTANT(API_STOP, 36)
SCAN_CONSTANT(API_DEVICE_COUNT, 37)
SCAN_CONSTANT(API_ENGINE_COUNT, 38)
SCAN_CONSTANT(API_NOP_39, 39)
SCAN_CONSTANT(API_ENGINE_JOIN, 40)
SCAN_CONSTANT(API_ENGINE_SEVER, 41)
SCAN_CONSTANT(API_MONITOR, 42)
SCAN_CONSTANT(API_CAPS, 43)
SCAN_CONSTANT(API_DEVICE_EVENT, 44)
SCAN_CONSTANT(API_BREAK, 45)
SCAN_CONSTANT(API_VFO_TO_MEM, 46)
SCAN_CONSTANT(API_MEM_TO_VFO, 47)
SCAN_CONSTANT(API_CONTROL, 48)
SCAN_CONSTANT(API_MODAN_OPEN, 53)
SCAN_CONSTANT(API_MODAN_CLOSE, 54)
SCAN_CONSTANT(API_MODAN_DUMP, 55)
SCAN_CONSTANT(API_SET_BANK_NAME, 56)
SCAN_CONSTANT(API_GET_BANK_NAME, 57)
SCAN_CONSTANT(API_PRE_UPLOAD, 58)
SCAN_CONSTANT(API_POST_UPLOAD, 59)
SCAN_CONSTANT(API_PRE_DOWNLOAD, 60)
SCAN_CONSTANT(API_POST_DOWNLOAD, 61)
SCAN_CONSTANT(API_CLONE_IMAGE_READ, 62)
SCAN_CONSTANT(API_CLONE_IMAGE_WRITE, 63)
SCAN_CONSTANT(API_STATUS_OPEN, 64)
SCAN_CONSTANT(API_STATUS_CLOSE, 65)
SCAN_CONSTANT(API_STATUS_COUNT, 66)
SCAN_CONSTANT(API_STATUS_READ, 67)
SCAN_CONSTANT(API_STATUS_WRITE, 68)
SCAN_CONSTANT(API_DEVICE_HWND, 69)
SCAN_CONSTANT(API_ENGINE_STATUS, 70)
SCAN_CONSTANT(API_SYSTEM_RESET, 71)
SCAN_CONSTANT(API_GET_VOLUME, 72)
SCAN_CONSTANT(API_SET_VOLUME, 73)
SCAN_CONSTANT(API_GET_SQUELCH, 74)
SCAN_CONSTANT(API_SET_SQUELCH, 75)
SCAN_CONSTANT(API_GET_MUTE, 76)
SCAN_CONSTANT(API_SET_MUTE, 77)
SCAN_CONSTANT(API_GET_TAPE, 78)
SCAN_CONSTANT(API_SET_TAPE, 79)
SCAN_CONSTANT(API_GET_DSP, 80)
SCAN_CONSTANT(API_SET_DSP, 81)
SCAN_CONSTANT(API_AUDIO_REGISTER, 82)
SCAN_CONSTANT(API_DAL_SET, 83)
SCAN_CONSTANT(API_DAL_GET, 84)
SCAN_CONSTANT(API_ENGINE_HANDLE, 85)
SCAN_CONSTANT(API_ENGINE_MESSAGE, 86)
SCAN_CONSTANT(API_GET_VSC, 87)
SCAN_CONSTANT(API_SET_VSC, 88)
SCAN_CONSTANT(API_CLEAR_BITE, 89)
SCAN_CONSTANT(API_EXT_COMMAND, 90)
SCAN_CONSTANT(API_EXT_DATA, 91)
SCAN_CONSTANT(API_SCOPE_CONTROL, 92)
SCAN_CONSTANT(API_SPAN_BLOCK, 93)
SCAN_CONSTANT(API_SPAN_BLOCK_SIZE, 94)
SCAN_CONSTANT(API_WAVE_INTERFACE, 95)
SCAN_CONSTANT(API_AUX_ATTACH, 96)
SCAN_CONSTANT(API_AUX_DETACH, 97)
SCAN_CONSTANT(API_GET_BEARING, 98)
SCAN_CONSTANT(API_EVENT_STREAM_HANDLE, 99)
SCAN_CONSTANT(API_EVENT_STREAM_READ, 100)
SCAN_CONSTANT(API_ENGINE_EVENT, 101)
SCAN_CONSTANT(API_ENGINE_HWND, 102)
SCAN_CONSTANT(API_EXEC_BITE, 103)
SCAN_CONSTANT(API_GET_BITE, 104)
SCAN_CONSTANT(API_SET_STATUS, 105)
SCAN_CONSTANT(API_CLEAR_STATUS, 106)
SCAN_CONSTANT(API_PAN_BLOCK, 107)
SCAN_CONSTANT(API_REOPEN_DEVICE, 108)
SCAN_CONSTANT(API_WIDE_OPEN, 109)
SCAN_CONSTANT(API_WIDE_CLOSE, 110)
SCAN_CONSTANT(API_WIDE_EVENT, 111)
SCAN_CONSTANT(API_WIDE_NEXT, 112)
SCAN_CONSTANT(API_INSTRUCTION_LAST, 112)

/* ---------------------------------------------------------------------------------------
 * Window messages the engine posts (device messages: wParam = device number 1..10; engine
 * messages: wParam = engine handle).
 * ------------------------------------------------------------------------------------- */
SCAN_CONSTANT(WM_SCAN_FIRST, 0x7F00) /* the wait loop dispatches 0x7F00..0x7F3F */
SCAN_CONSTANT(WM_SCAN_MODE_CHANGED, 0x7F01)
SCAN_CONSTANT(WM_SCAN_HISTORY, 0x7F02)
SCAN_CONSTANT(WM_SCAN_DTMF, 0x7F04)
SCAN_CONSTANT(WM_SCAN_DEVICE_DONE, 0x7F10)
SCAN_CONSTANT(WM_SCAN_DEVICE_EVENT, 0x7F11)
SCAN_CONSTANT(WM_SCAN_DEVICE_DATA, 0x7F12)
SCAN_CONSTANT(WM_SCAN_STEP, 0x7F13)
SCAN_CONSTANT(WM_SCAN_LINK_LOST, 0x7F15)
SCAN_CONSTANT(WM_SCAN_HIT_LIST, 0x7F16)
SCAN_CONSTANT(WM_SCAN_FILTER_STATS, 0x7F18)
SCAN_CONSTANT(WM_SCAN_RECOVERY_START, 0x7F19)
SCAN_CONSTANT(WM_SCAN_RECOVERY_DONE, 0x7F1A)
SCAN_CONSTANT(WM_SCAN_DECODE, 0x7F1B)
SCAN_CONSTANT(WM_SCAN_BEARING, 0x7F1C)
SCAN_CONSTANT(WM_SCAN_LAST, 0x7F3F)

/* Scan modes (the `mode` byte of scan_engine). 15-19 run nothing. */
SCAN_CONSTANT(SCAN_MODE_IDLE, 0)
SCAN_CONSTANT(SCAN_MODE_NEXT, 1)
SCAN_CONSTANT(SCAN_MODE_LOOKAHEAD, 2)
SCAN_CONSTANT(SCAN_MODE_DWELL, 3)
SCAN_CONSTANT(SCAN_MODE_CONFIRM, 4)
SCAN_CONSTANT(SCAN_MODE_HIT, 5)
SCAN_CONSTANT(SCAN_MODE_HANG, 6)
SCAN_CONSTANT(SCAN_MODE_FOLLOW, 7)
SCAN_CONSTANT(SCAN_MODE_PARKED, 8)
SCAN_CONSTANT(SCAN_MODE_SETTLE, 9)
SCAN_CONSTANT(SCAN_MODE_START, 10)
SCAN_CONSTANT(SCAN_MODE_TONE_WAIT, 11)
SCAN_CONSTANT(SCAN_MODE_TONE_RECHECK, 12)
SCAN_CONSTANT(SCAN_MODE_QUALIFY, 13)
SCAN_CONSTANT(SCAN_MODE_LEVEL_WINDOW, 14)
SCAN_CONSTANT(SCAN_MODE_CC_ACQUIRE, 20)
SCAN_CONSTANT(SCAN_MODE_CC_WATCH, 21)
SCAN_CONSTANT(SCAN_MODE_CC_LOST, 22)
SCAN_CONSTANT(SCAN_MODE_VOICE_TUNE, 23)
SCAN_CONSTANT(SCAN_MODE_VOICE_SETTLE, 24)
SCAN_CONSTANT(SCAN_MODE_VOICE_DWELL, 25)
SCAN_CONSTANT(SCAN_MODE_VOICE_HIT, 26)
SCAN_CONSTANT(SCAN_MODE_VOICE_HANG, 27)
SCAN_CONSTANT(SCAN_MODE_CC_RETURN, 28)
SCAN_CONSTANT(SCAN_MODE_CC_RETURN_SETTLE, 29)
SCAN_CONSTANT(SCAN_MODE_CC_RETURN_DWELL, 30)
SCAN_CONSTANT(SCAN_MODE_CC_RELOCK, 31)
SCAN_CONSTANT(SCAN_MODE_CC_ID_HOLD, 32)
SCAN_CONSTANT(SCAN_MODE_CC_HANG, 33)
SCAN_CONSTANT(SCAN_MODE_CC_TUNE, 34)
SCAN_CONSTANT(SCAN_MODE_CC_SETTLE, 35)
SCAN_CONSTANT(SCAN_MODE_CC_DWELL, 36)
SCAN_CONSTANT(SCAN_MODE_STOP, 255)

/* Engine kinds (the `kind` byte of scan_engine, `engine_kind` of a program). */
SCAN_CONSTANT(ENGINE_KIND_NORMAL, 0)
SCAN_CONSTANT(ENGINE_KIND_SEARCH, 1)
SCAN_CONSTANT(ENGINE_KIND_SLAVE, 2)
SCAN_CONSTANT(ENGINE_KIND_PEER, 3)
SCAN_CONSTANT(ENGINE_KIND_MEAS, 4)

/* Engine commands (`op` of engine_command_block). */
SCAN_CONSTANT(ECMD_LOCKOUT, 1)
SCAN_CONSTANT(ECMD_UNLOCK, 2)
SCAN_CONSTANT(ECMD_TEMP_LOCKOUT, 3)
SCAN_CONSTANT(ECMD_FLAG_SET, 6)
SCAN_CONSTANT(ECMD_FLAG_CLEAR, 7)
SCAN_CONSTANT(ECMD_SET_MODE, 8)
SCAN_CONSTANT(ECMD_RESUME, 9)
SCAN_CONSTANT(ECMD_MARK_ALL, 10)
SCAN_CONSTANT(ECMD_MARK_CHANNEL, 11)
SCAN_CONSTANT(ECMD_HEARD_MARK, 12)
SCAN_CONSTANT(ECMD_HEARD_CLEAR, 13)
SCAN_CONSTANT(ECMD_SET_KIND, 15)
SCAN_CONSTANT(ECMD_SET_PRIORITY_MODE, 16)
SCAN_CONSTANT(ECMD_PRIORITY_MODE, 16)
SCAN_CONSTANT(ECMD_SET_PRIORITY_THRESHOLD, 17)
SCAN_CONSTANT(ECMD_PREEMPT_LEVEL, 17)
SCAN_CONSTANT(ECMD_PAUSE, 18)
SCAN_CONSTANT(ECMD_UNPAUSE, 19)
SCAN_CONSTANT(ECMD_CLOSE_PERIOD, 20)
SCAN_CONSTANT(ECMD_SET_CLIENT_BYTE, 21)
SCAN_CONSTANT(ECMD_SET_MEAS_PER_SAMPLE, 22)
SCAN_CONSTANT(ECMD_SET_ID_FILTER_OPEN, 23)
SCAN_CONSTANT(ECMD_ID_HOLD, 24)
SCAN_CONSTANT(ECMD_UNPAUSE_MEAS_STOP, 25)
SCAN_CONSTANT(ECMD_CLEAR_ID, 26)
SCAN_CONSTANT(ECMD_OR_FLAGS, 27)
SCAN_CONSTANT(ECMD_SKIP_HIT, 29)
SCAN_CONSTANT(ECMD_DEVICE_PASSTHROUGH, 36)

/* Modulation codes (`modulation` of scan_vfo_record). */
SCAN_CONSTANT(MOD_FM, 0)
SCAN_CONSTANT(MOD_AM, 1)
SCAN_CONSTANT(MOD_FM_W, 2)
SCAN_CONSTANT(MOD_USB, 3)
SCAN_CONSTANT(MOD_LSB, 4)
SCAN_CONSTANT(MOD_CW, 5)
SCAN_CONSTANT(MOD_RTTY, 6)
SCAN_CONSTANT(MOD_FAX, 7)
SCAN_CONSTANT(MOD_ECSS_U, 8)
SCAN_CONSTANT(MOD_ECSS_L, 9)
SCAN_CONSTANT(MOD_SSB, 10)
SCAN_CONSTANT(MOD_FM_N, 11)
SCAN_CONSTANT(MOD_AM_N, 12)
SCAN_CONSTANT(MOD_AM_SYN, 13)
SCAN_CONSTANT(MOD_AM_W, 14)
SCAN_CONSTANT(MOD_CW_N, 15)

/* Bits of the device's stored Flags word; 0x8, 0x40 and 0x1000 belong to the port layer. */
SCAN_CONSTANT(DEVICE_FLAG_FIFO_UART, 0x1)
SCAN_CONSTANT(DEVICE_FLAG_FIFO_DISABLED, 0x2)
SCAN_CONSTANT(DEVICE_FLAG_INTERRUPT_ENABLED, 0x4)
SCAN_CONSTANT(DEVICE_FLAG_MODEM_LINK, 0x8)
SCAN_CONSTANT(DEVICE_FLAG_PORT_OPEN, 0x40)
SCAN_CONSTANT(DEVICE_FLAG_DIAL_DIALOG, 0x80)
SCAN_CONSTANT(DEVICE_FLAG_LONG_WAIT, 0x400)
SCAN_CONSTANT(DEVICE_FLAG_CONNECTION_LOST, 0x1000)

/* Table sizes and fixed answers. */
SCAN_CONSTANT(SCAN_MAX_DEVICES, 10)
SCAN_CONSTANT(SCAN_MAX_ENGINES, 10)
SCAN_CONSTANT(SCAN_MAX_PORTS, 10)
SCAN_CONSTANT(SCAN_SPAN_BLOCKS, 11)
SCAN_CONSTANT(SCAN_AUX_DEVICES, 32)
SCAN_CONSTANT(SCAN_HIT_LIST_SIZE, 100)
SCAN_CONSTANT(SCAN_DEFERRED_SLOTS, 100)
SCAN_CONSTANT(SCAN_STATUS_WORDS, 20)
SCAN_CONSTANT(PORT_RING_SIZE, 200)
SCAN_CONSTANT(ENGINE_PAGE_SIZE, 4096)
SCAN_CONSTANT(SCAN_API_VERSION, 800)
SCAN_CONSTANT(SCAN_API_CAPS, 68)
/* the pause item of a transmit ring: 256 + n ms */
SCAN_CONSTANT(PORT_ITEM_PAUSE, 0x100)

#define ENGINE_BUILD_CODE 0x09010516u

/* Record sizes, part of the interface. */
SCAN_CONSTANT(SCAN_API_INSTRUCTION_SIZE, 16)
SCAN_CONSTANT(SCAN_ID_RECORD_SIZE, 12)
SCAN_CONSTANT(SCAN_VFO_RECORD_SIZE, 129)
SCAN_CONSTANT(SCAN_EVENT_RECORD_SIZE, 22)
SCAN_CONSTANT(SCAN_DTMF_RECORD_SIZE, 32)
SCAN_CONSTANT(SCAN_BEARING_RECORD_SIZE, 36)
SCAN_CONSTANT(GPS_FIX_SIZE, 36)
SCAN_CONSTANT(DAL_SIZE, 219)
SCAN_CONSTANT(ENGINE_COMMAND_BLOCK_SIZE, 12)
SCAN_CONSTANT(SCAN_HISTORY_RECORD_SIZE, 106)
SCAN_CONSTANT(PORT_SNAPSHOT_SIZE, 878)
SCAN_CONSTANT(DEVICE_RECORD_SIZE, 4224)
SCAN_CONSTANT(DEVICE_SLOT_SIZE, 4306)
SCAN_CONSTANT(DEVICE_SETUP_BLOCK_SIZE, 595)
SCAN_CONSTANT(SCAN_PROGRAM_HEADER_SIZE, 30)
SCAN_CONSTANT(SCAN_CHANNEL_SIZE, 387)
SCAN_CONSTANT(SCAN_ENGINE_RECORD_SIZE, 14727)
SCAN_CONSTANT(SPAN_BLOCK_HEADER_SIZE, 64)

#pragma pack(push, 1)

/* One dispatcher instruction as the 16-byte image: the 4-byte pointer position carries a
 * 32-bit value (setters, DRV_CONTROL); a caller's buffer travels beside it at native width. */
typedef struct scan_api_instruction {
    /* One of the API_ numbers. Four fields of 4 bytes each make up the 16 bytes of
       SCAN_API_INSTRUCTION_SIZE, so the layout would be the same without packing. */
    int32_t instruction;
    int32_t handle; /* only the low 16 bits, except for API_ENGINE_ALLOC (page count) */
    /* Signed, whereas pointer is unsigned: -1 placed here and 0xFFFFFFFF placed there have the
       same bits but compare differently after widening to 64 bits. */
    int32_t value;
    /* Stays 4 bytes in a 64-bit build too. A native address stored here would lose its upper half,
       so it must not be used to carry one. */
    uint32_t pointer;
} scan_api_instruction;

/* A tone, talk-group or unit ID. */
typedef struct scan_id_record {
    /* The special values sit at both ends of the unsigned range. A test for one particular ID
       therefore has to exclude 0, 0xFFFFFFFE and 0xFFFFFFFF; merely testing for non-zero also
       accepts the two wildcards. */
    uint32_t value; /* expected ID: 0 none, 0xFFFFFFFF skip checks, 0xFFFFFFFE any */
    uint16_t id_flags;
    uint8_t part1;
    uint8_t part2;
    uint8_t part3;
    uint8_t parts_valid;
    uint8_t system;
    /* Fills the record up to 12 bytes (4 + 2 + 6 single bytes). Other records embed this one
       whole, so a wider field here would move whatever follows it in them. */
    uint8_t reserved;
} scan_id_record;

/* One tuning state: a radio's VFO, a memory channel, a program channel's template, the
 * engine's current frequency or a hit-list entry. Positions marked model-specific belong to
 * each driver family. */
typedef struct scan_vfo_record {
    /* 32 bits of Hz end at 4,294,967,295, a little under 4.295 GHz. A higher frequency cannot be
       expressed and would wrap to a low one. */
    uint32_t frequency; /* Hz */
    uint32_t step;
    uint32_t source_tick;
    uint32_t low_limit;
    uint32_t high_limit;
    /* Signed here, but unsigned in scan_dtmf_record and scan_bearing_record. Copying between them
       keeps the bits, so a tag of -1 reads as 0xFFFFFFFF there; convert back before comparing. */
    int32_t channel_tag;
    uint16_t squelch_kind;
    /* The number in such names is the field's byte offset: six 4-byte fields and squelch_kind come
       before it, 24 + 2 = 26. A field inserted earlier would make the names wrong as well as the
       layout. */
    uint8_t model_byte_26;
    uint8_t reserved_27;
    uint16_t flags;
    uint8_t squelch_level;
    uint8_t volume;
    scan_id_record id;
    /* Covers bytes 44 to 61, directly behind the 12-byte id that starts at 32. Being
       model-specific, the bytes mean something only together with the driver family that wrote
       them. */
    uint8_t model_fields_44[18];
    /* As milliseconds the 16 bits reach 65535, about 65.5 s. A reader must know whether the entry
       describes a stop or a sweep before using it, since 100 means 100 ms in one case and 100
       readings in the other. */
    uint16_t dwell; /* dwell ms, or sweep readings per event */
    uint16_t lockup;
    /* Changes its meaning together with dwell: a sweep entry uses both fields in their second
       sense, so they have to be filled as a pair. */
    uint16_t hang; /* hang ms, or ms between sweep readings */
    uint16_t channel_number;
    uint8_t model_fields_70[18];
    /* One byte, so the longest time limit is 255 s, or 4 minutes 15 seconds; 300 s would be cut to
       44. */
    uint8_t hit_limit; /* hit time limit in s, or squelch-gated sweep readings */
    uint8_t modulation;
    uint8_t reserved_90;
    uint8_t bandwidth;
    uint8_t agc;
    uint8_t model_byte_93;
    uint8_t reserved_94;
    uint8_t antenna;
    uint8_t attenuation;
    uint8_t model_bytes_97[9];
    uint8_t signal_window_low;
    uint8_t signal_window_high;
    uint8_t output1_off;
    uint8_t sum_squelch;
    uint8_t output2_on;
    /* A program channel of type 2 to 4 uses this same byte as its locked flag, so storing a count
       or a sweep repeat in the template of such a channel would make it be skipped. */
    uint8_t lockout_counter; /* or sweep repeat */
    /* The one signed byte among unsigned neighbours: it runs from -128 to 127, and reading it
       through a uint8_t would turn -1 into 255. */
    int8_t priority;
    /* Bytes 113 to 128 close the record at an odd size. In an array, neighbouring records
       therefore alternate between even and odd addresses, so go through the packed type or copy
       bytes rather than take a plain pointer to a wider field. */
    char info_text[16];
} scan_vfo_record;

/* A device measurement event. */
typedef struct scan_event_record {
    /* In these units a millisecond is 10,000 and a second 10,000,000. The field is 64 bits wide
       because 32 bits of 100 ns would run out after about 429 seconds. */
    uint64_t time_stamp; /* 100 ns, precise time */
    uint32_t frequency;
    /* Divide by sample_count for the mean, but only when the count is not zero. With readings in
       the byte range of signal_min and signal_max the sum cannot overflow: 65535 x 255 =
       16,711,425. */
    uint32_t signal_sum;
    uint16_t sample_count;
    /* Starting at 255, the top of a byte, lets the first reading replace it by a plain "smaller
       than" test. Until sample_count leaves 0, a 255 here says nothing about the signal. */
    uint8_t signal_min; /* drivers start it at 255 */
    uint8_t signal_max;
    /* The bits can occur together, so test them by mask: 0x3 is an open squelch with a corrected
       time stamp. The GPS bit has another value in scan_bearing_record. */
    uint16_t flags; /* 0x1 squelch open, 0x2 time stamp GPS-corrected */
} scan_event_record;

/* Two 4-byte fields put time_stamp at offset 8, and the 16 digits then end the record at 32 bytes.
   The tag is the unsigned form of the signed channel_tag in scan_vfo_record. */
typedef struct scan_dtmf_record {
    uint32_t frequency;
    uint32_t channel_tag;
    uint64_t time_stamp;
    char digits[16];
} scan_dtmf_record;

/* Eight bytes of time, four 4-byte floats and three 4-byte words add up to 36. That is also the
   size of gps_fix, so the size alone does not tell the two records apart. */
typedef struct scan_bearing_record {
    uint64_t time_stamp;
    float bearing; /* degrees */
    float quality;
    float reading_2;
    float reading_3;
    uint32_t frequency;
    uint32_t channel_tag;
    /* The GPS-corrected bit is 0x4 here but 0x2 in scan_event_record and span_block, so a flags
       word must not be copied from one record kind to the other without translating it. */
    uint32_t flags; /* 0x1 valid, 0x4 GPS-corrected time, 0x8 driver event */
} scan_bearing_record;

/* A GPS device holds this record at the start of device.driver_area, where its 36 bytes take up
   part of the 160. Changing its layout changes what is read from the device record as well. */
typedef struct gps_fix {
    /* The full circle is spread over 32 bits: 45 degrees north is 2^32 / 8 = 536,870,912, and the
       south pole is -1,073,741,824. To get degrees, multiply by 360 and divide by 4,294,967,296 in
       floating point; the product overflows a 32-bit integer. */
    int32_t latitude;     /* 360/2^32 degrees, south negative */
    /* 90 degrees west is -1,073,741,824. Exactly 180 degrees east would need 2^31, one more than
       the type holds; the same bits read as 180 degrees west, which is the same meridian, so
       wrapping does no harm. */
    int32_t longitude;    /* same units, west negative */
    /* Tenths of a metre: 1234 is 123.4 m. The sign allows heights below zero. */
    int32_t altitude;     /* metres x 10 */
    /* Subtract it from the PC's time to get GPS time. A PC clock showing 12:00:05 when GPS says
       12:00:03 gives 2; a clock that lags gives a negative value. */
    int32_t clock_offset; /* seconds the PC clock runs ahead of GPS time */
    /* Runs from 0 to 86,399,999 within a day; 01:00:00.5 is 3,600,500. It starts again at
       midnight, so an interval between two fixes is better taken from fix_time. */
    uint32_t time_of_day; /* ms since midnight */
    /* Unsigned, so the seconds last until the year 2106 and not 2038. Storing it in a signed
       32-bit variable would bring the earlier limit back. */
    uint32_t fix_time;    /* seconds since 1970 */
    uint16_t speed;       /* km/h x 10 */
    /* Tenths of a degree: 2705 is 270.5 degrees. Differences must allow for the jump from 3599
       back to 0 at north. */
    uint16_t course;      /* degrees x 10 */
    uint16_t hdop;        /* x 10 */
    uint8_t satellites;
    uint8_t day;
    uint8_t month;
    /* Turn it into a calendar year with gps_fix_full_year, so that the split at 80 is kept in one
       place. */
    uint8_t year; /* two digits: 80 and above 19xx, below 80 20xx */
    uint8_t reserved;
    /* Compare with 255 rather than with 1. A zeroed record is thereby not valid, and its zero
       latitude and longitude are not mistaken for a position. */
    uint8_t valid; /* 255 = valid */
} gps_fix;

/* Kept once per process for the audio logger; the engine never looks inside. */
typedef struct dal {
    /* Opaque bytes, to be copied whole; the literal length has to stay equal to DAL_SIZE. */
    uint8_t bytes[219];
} dal;

/* The two leading bytes put id at offset 2 and value at 6, where natural alignment would put id at
   4. The 12-byte size counts a hundredfold in scan_engine.deferred: two bytes more would move the
   texts behind it by 200. */
typedef struct engine_command_block {
    /* One of the ECMD_ numbers. Numbers 16 and 17 each carry two names, so a switch on this byte
       can list only one name of each pair; both together would be duplicate case labels. */
    uint8_t op;
    uint8_t arg;
    int32_t id;
    int32_t value;
    uint16_t index;
} engine_command_block;

/* Nine 4-byte fields come first, so the 8-byte start_precise lies at 36 and not at a multiple of
   8. The tail is the 12-byte ID, two bytes and three texts of 16: 44 + 12 + 2 + 48 = 106. */
typedef struct scan_history_record {
    uint32_t frequency;
    int32_t tag;
    uint32_t start_time;
    /* 32 bits of milliseconds cover about 49.7 days. */
    uint32_t air_ms;
    uint32_t obs_count;
    /* The mean level is obs_sum divided by obs_count, which must be tested for zero first. */
    uint32_t obs_sum;
    uint32_t flags;
    uint32_t span_ms;
    uint32_t count;
    uint64_t start_precise;
    scan_id_record id;
    uint8_t min;
    uint8_t max;
    char info_text[16];
    char text_1[16];
    char text_2[16];
} scan_history_record;

/* The first 878 bytes of a port slot, copied into a device's status. Callback fields hold
 * 32-bit handles; the port layer keeps the callable functions elsewhere. */
typedef struct port_snapshot {
    /* A handle and not an address: casting it to a function pointer would fail in a 64-bit build,
       where the real address is wider. */
    uint32_t byte_receive_callback;
    uint32_t block_receive_callback;
    uint32_t wave_callback;
    uint32_t user_data;
    uint32_t wave_context;
    uint32_t tx_size;
    /* When the write and read positions are equal the ring may be empty or full; the separate
       count tells the two apart. Size, count and both positions therefore belong together and make
       sense only when taken from the same moment. */
    uint32_t tx_count;
    uint32_t tx_write;
    uint32_t tx_read;
    uint32_t rx_size;
    uint32_t rx_count;
    uint32_t rx_write;
    uint32_t rx_read;
    /* Entries are 16 bits wide because an item can be a pause as well as a byte: PORT_ITEM_PAUSE +
       50 = 306 stands for waiting 50 ms, while a data byte stays below 256. The length 200 is
       written out and must follow PORT_RING_SIZE. */
    uint16_t tx_ring[200];
    /* Follows the transmit ring's 400 bytes: 52 + 400 = 452, and ends at 852. Changing
       PORT_RING_SIZE would move all the counters behind it and the size of every record holding a
       snapshot. */
    uint16_t rx_ring[200];
    uint32_t rx_total;
    uint32_t tx_total;
    uint32_t io_event_count;
    uint32_t rx_overflow_count;
    uint16_t port_number;
    uint8_t port_flags; /* 0x08 slot of a pass-through device */
    uint8_t reserved_871;
    uint8_t line_bits;
    uint8_t reserved_873;
    uint8_t reset_flag;
    uint8_t reserved_875[2];
    /* The last of the 878 bytes. Errors can coincide, for example 0x0C for parity and framing
       together, so test single bits; the positions are those of a 16550-type UART's line status
       register. */
    uint8_t line_error; /* 0x02 overrun, 0x04 parity, 0x08 framing */
} port_snapshot;

/* Radio types run from 1 to this: the device record's Type, the configuration file's "Type"
 * and the core library's device descriptions. */
SCAN_CONSTANT(SCAN_HIGHEST_RADIO_TYPE, 139)

/* One device: its stored settings (CamelCase fields bear their configuration key's name)
 * and its run-time state. */
typedef struct device {
    /* Doubles as the sign of an open device: 0 means no driver is bound. It is a handle, so the
       callable entry must be looked up and never called through this value. */
    uint32_t driver_entry;     /* handle of the bound driver entry, 0 while closed */
    uint32_t port_slot;        /* port slot handle, 0 = none */
    /* The added 1 keeps 0 free for "not on a bus": port slot 0 is stored as 1 and slot 3 as 4.
       Subtract 1 before using the value as a slot number. */
    uint32_t civ_bus;          /* CI-V bus handle: the port slot's number + 1, 0 = not on a bus */
    uint32_t dependent_device; /* device handle */
    uint32_t host_device;      /* device handle */
    uint8_t reserved_20[12];
    /* Holds stored settings and live state in one word. Bits 0x8, 0x40 and 0x1000, together
       0x1048, belong to the port layer, so change single bits on an open device; assigning the
       whole word would overwrite that layer's state. */
    uint32_t Flags;
    uint32_t link_control_1;
    uint32_t link_control_2;
    /* Both names are the same 4 bytes at offset 44. A driver on the CI-V bus must not keep a word
       of its own in driver_word, as the next frame time would overwrite it, and the reverse. */
    union {
        uint32_t driver_word;
        uint32_t last_frame_time; /* CI-V: tick the radio's last frame ended (bus and handler) */
    };
    uint8_t reserved_48[4];
    uint32_t Slew;
    /* 0 means no timer is pending, so a record filled with zeros starts correctly here, unlike
       port_handle. */
    uint32_t timer_node; /* handle of the pending timer node, 0 = none */
    uint32_t notify_event;
    uint32_t notify_window;
    /* Message number with its two parameters below. They are 4 bytes each, whereas WPARAM and
       LPARAM are 8 bytes in 64-bit Windows, so only values that fit 32 bits survive; device
       numbers and engine handles do. */
    uint32_t last_message;
    uint32_t last_wparam;
    uint32_t last_lparam;
    uint32_t capability_word;
    /* Here "none" is -1 and not 0. Clearing the record with zeros leaves a value that looks like a
       handle, so the field has to be set to -1 explicitly. */
    int32_t port_handle; /* -1 while none */
    uint32_t grant_channel;
    int32_t AudioInput;
    int32_t AudioOutput;
    int32_t AudioMonitor;
    int32_t AudioDSPRole;
    uint32_t round_trip;
    uint32_t status_flags;
    uint32_t VersionCode;
    uint32_t RemoteAddr;
    /* 32 bits here but 16 in device_setup_block. A value above 65535 is cut on the way there:
       70000 would arrive as 4464. */
    uint32_t RemotePort;
    uint8_t reserved_128[8];
    uint32_t live_value_d;
    uint16_t live_value_a;
    uint16_t live_value_b;
    uint16_t device_number;
    uint16_t Port;
    uint16_t IRQ;
    /* 16 bits hold plain numbers up to 65535 only. Storing 115200 here directly would leave 49664. */
    uint16_t Baud;
    uint16_t ControlPort;
    uint8_t Dbits;
    uint8_t Sbits;
    uint8_t Parity;
    uint8_t Signal;
    uint8_t Share;
    uint8_t control_byte_0;
    uint8_t ControlEnableSet;
    uint8_t ControlEnableReset;
    uint8_t ControlDisableSet;
    uint8_t ControlDisableReset;
    uint8_t Address;
    /* Read together with retry_count: the count belongs to the state held here, so a new state
       must not inherit the old count. */
    uint8_t retry_state; /* the command state asked again in a row (device_ask_again) */
    uint8_t driver_state;
    uint8_t SwitchInput;
    uint8_t retry_count; /* how often retry_state went unanswered in a row */
    /* The single bytes before it put this field at the odd offset 169. Access by name through the
       packed type is fine; a uint16_t pointer to it would be misaligned, which some processors
       reject. */
    uint16_t MinLockup;
    uint16_t MaxLockup;
    uint16_t AmAddLock;
    uint16_t CmdDelay;
    uint16_t MinDwell;
    uint16_t FalseAlarm;
    uint16_t stored_word;
    uint16_t ObsReqd;
    uint16_t sample_counter;
    uint16_t ToneWait;
    uint16_t squelch_sample_counter;
    uint8_t reserved_191[2];
    /* 0 is not a radio type, so a cleared record is not a usable device; scan_setup_device answers
       SCAN_E_BAD_ARGUMENT for 0 and for anything above 139. Raising the limit past 255 would not
       fit this byte. */
    uint8_t Type; /* 1..SCAN_HIGHEST_RADIO_TYPE */
    uint8_t Option1;
    uint8_t Option2;
    uint8_t Option3;
    uint8_t Option4;
    uint8_t Locale;
    /* One byte at offset 199 under two names. On the CI-V bus it holds a command byte with 0 for
       "no answer awaited", so code that sets it as a plain flag would look like waiting for some
       command. */
    union {
        uint8_t reply_flag;
        uint8_t awaited_reply; /* CI-V: command byte of the answer awaited, 0 none */
    };
    uint8_t bound;
    uint8_t active;
    uint8_t stop_request;
    uint8_t squelch_line_mask;
    uint8_t squelch_line_inverted;
    uint8_t squelch_open;
    uint8_t signal;
    uint8_t driver_byte;
    uint8_t PassThru;
    uint8_t driver_bytes[2];
    /* Each driver family lays out these 160 bytes in its own way. The area starts at the odd
       offset 211, so a structure kept here has to be byte-packed, as gps_fix is, or copied in and
       out. */
    uint8_t driver_area[160]; /* a GPS device keeps its gps_fix at the start */
    uint8_t line_buffers[1024];
    /* Sixteen bits because line_buffers has 1024 bytes, more than a byte could index. */
    uint16_t receive_index;
    uint16_t transmit_index;
    uint8_t driver_block_1[16];
    uint8_t driver_block_2[32];
    scan_id_record current_id;
    uint16_t status_word;
    uint16_t host_handle;
    /* Three equal records of 129 bytes follow each other at 1463, 1592 and 1721. They can be
       assigned whole to one another, which copies the ID, limits and text along with the
       frequency. */
    scan_vfo_record current_vfo;
    scan_vfo_record requested_vfo;
    scan_vfo_record saved_vfo;
    scan_event_record event_being_built;
    /* A copy, so it goes stale as the port works on; nothing written here reaches the port itself.
       It fills 1872 to 2749, and the next field bears the resulting offset in its name. */
    port_snapshot snapshot; /* copy of the port slot's snapshot, refreshed by every status copy */
    uint8_t other_settings_2750[266];
    /* Nine characters and a closing zero. That is enough for a three-digit name such as COM123 and
       for the port names of at most 7 characters that PCRLIST reports. */
    char PortName[10];
    /* 63 characters and a closing zero. A calling-card place takes two of them,
       SCAN_DIAL_CARD_MARK and the profile byte, so the text is not all printable and should not be
       shown or logged as it stands. */
    char ModemDial[64];
    char ModemInit[64];
    char ModemReset[64];
    char ModemLocation[64];
    uint8_t ModemRetry;
    uint8_t ModemDelay;
    uint8_t ModemAutoRedial;
    uint8_t ModemConnectLimit;
    uint8_t ConnectType;
    /* The marker is 0x4000, so a present word with value 5 reads 0x4005; mask the bit off before
       using the value. The marker also makes a present 0 (0x4000) different from an absent word.
       The count follows SCAN_STATUS_WORDS. */
    uint16_t status_words[20]; /* bit 14 marks a word as present */
    char radio_name[20];
    /* In network order the first octet of the address is the first byte in memory, which a
       little-endian machine sees as the lowest byte of the number. The value for "resolve the
       name" is also the IPv4 broadcast address, so that address cannot be used as a fixed target. */
    uint32_t ipv4_address; /* network order; 0xFFFFFFFF = resolve host_name at open */
    uint16_t IPPort;
    char host_name[128];
    char Location[62];
    /* Fills 3543 up to the texts at 4135 (3543 + 592). If a setting gets a named field in this
       range, shorten the array by the same number of bytes or everything behind it moves. */
    uint8_t other_settings_3543[592];
    char text_1[16];
    char text_2[16];
    char text_3[16];
    uint8_t live_byte_3;
    uint8_t live_byte_4;
    uint8_t live_byte_5;
    uint8_t live_byte_6;
    uint8_t live_byte_7;
    uint8_t reserved_4188;
    uint8_t ExternalTunePriority;
    /* 16 characters and a closing zero, the same width as in device_setup_block, so the text
       passes between the two records without being shortened. */
    char UserName[17];
    /* Bytes 4207 to 4223, the end of the 4224-byte record. Any copy of the whole record carries
       the password with it, so keep such copies out of logs. */
    char Password[17];
} device;

/* The wide-band stream state of a device slot; list fields are 32-bit handles. */
typedef struct wide_stream {
    /* Both lists are named by handles; a client that copies the slot cannot walk them. */
    uint32_t free_list;
    uint32_t done_list;
    /* Needs an explicit -1: after a zero fill it would read as an event handle. */
    int32_t event; /* -1 = none */
    /* 64 bits, so the count does not wrap at 4 GiB. It lies at offset 12, where natural alignment
       would have put it at 16. */
    uint64_t buffered_bytes;
    uint8_t stream_on; /* 255 = open */
} wide_stream;

/* One of the 10 device slots; handle = slot number + 1. Queue and pool fields are 32-bit
 * handles. */
typedef struct device_slot {
    /* Must stay first: the slot's address is then also the record's, and every device offset holds
       unchanged from the start of the slot. */
    device record;
    uint32_t event_queue;
    uint32_t event_pool;
    uint32_t bearing_queue;
    uint32_t bearing_pool;
    /* Eleven handles, as many as SCAN_SPAN_BLOCKS says, taking 44 bytes from 4240 to 4284. The
       blocks themselves live elsewhere and may differ in length. */
    uint32_t span_blocks[11];
    wide_stream stream;
    /* The last byte, at 4305, which makes the slot's size odd. Test for 255; with the handle being
       the slot number plus 1, the ten slots answer to handles 1 to 10 and handle 0 never names
       one. */
    uint8_t in_use; /* 255 = holds an open device */
} device_slot;

/* The public form of a device's settings (scan_build_device, scan_block_device). */
typedef struct device_setup_block {
    /* Fields share their names with device but stand in another order, and RemotePort has another
       width. The two records must be converted field by field; copying a block of bytes across
       would mix up the settings. */
    uint32_t ipv4_address;
    uint32_t Slew;
    uint32_t Flags;
    uint16_t ControlPort;
    uint16_t stored_word;
    uint16_t Port;
    uint16_t IRQ;
    uint16_t IPPort;
    uint16_t Baud;
    uint16_t MinLockup;
    uint16_t MaxLockup;
    uint16_t AmAddLock;
    uint16_t CmdDelay;
    uint16_t MinDwell;
    uint16_t FalseAlarm;
    uint16_t ObsReqd;
    uint16_t ToneWait;
    uint8_t Type;
    uint8_t control_byte_0;
    uint8_t ControlEnableSet;
    uint8_t ControlEnableReset;
    uint8_t ControlDisableSet;
    uint8_t ControlDisableReset;
    uint8_t Share;
    uint8_t ConnectType;
    uint8_t Dbits;
    uint8_t Sbits;
    uint8_t Parity;
    uint8_t Signal;
    uint8_t SwitchInput;
    uint8_t Address;
    uint8_t Locale;
    uint8_t Option1;
    uint8_t Option2;
    uint8_t Option3;
    uint8_t Option4;
    uint8_t ModemRetry;
    uint8_t ModemDelay;
    uint8_t ModemAutoRedial;
    uint8_t ModemConnectLimit;
    /* Four modem texts of 64 bytes run from 63 to 319, each as wide as its counterpart in device. */
    char ModemDial[64];
    char ModemInit[64];
    char ModemReset[64];
    char ModemLocation[64];
    char host_name[128];
    char radio_name[20];
    uint32_t RemoteAddr;
    /* Only the low 16 bits of the device record's 32-bit RemotePort have room here. */
    uint16_t RemotePort;
    char UserName[17];
    char Password[17];
    /* Rounds the block up to its fixed 595 bytes (507 + 88). New public settings can take bytes
       from here without changing the size that clients rely on. */
    uint8_t reserved[88];
} device_setup_block;

/* A driver-owned spectrum buffer hung in a device slot; driver data follows the header up
 * to block_length. A caller's buffer holds its capacity in block_length. */
typedef struct span_block {
    uint64_t start_time;      /* 100 ns */
    uint64_t filtered_period; /* 100 ns */
    /* Since 0 means that nothing has been measured yet, compare it with 0 before using it as a
       position. */
    uint32_t last_position;   /* 0 = none yet */
    uint32_t first_position;
    /* One past the last position: with first_position 100, position_step 10 and end_position 200
       the positions are 100 to 190, ten in all, (200 - 100) / 10. A step of 0 would make that
       division fail and a loop endless. */
    uint32_t end_position; /* exclusive */
    uint32_t position_step;
    uint32_t expected_samples;
    /* Counts the 64 header bytes too: a block of 1064 bytes has room for 1000 bytes of driver
       data. In a caller's buffer it must be set before the call, as it is what tells the capacity. */
    uint32_t block_length;
    /* 0x8 and 0x10 compare samples received with expected_samples and exclude each other; neither
       is set when the numbers agree. Both can go with 0x2, so test by mask. */
    uint32_t flags; /* 0x2 GPS-corrected start, 0x8 more samples than expected, 0x10 fewer */
    uint32_t sweep_counter;
    uint32_t sweep_samples;
    uint32_t reserved;
    uint32_t new_data_counter;
    /* An offset and not an address, which keeps it right after the block is copied. Add it to the
       block's start as a byte pointer; the header occupies the first 64 bytes, so sample data
       cannot begin earlier. */
    uint32_t samples; /* offset of the sample bytes from the block's start */
} span_block;

/* Header of a scan program; channel_count scan_channel records follow it. */
typedef struct scan_program {
    /* Four bytes wide whatever the build, so it cannot hold a native pointer to the channels; the
       records themselves begin right behind the 30-byte header. */
    uint32_t channels;
    uint8_t reserved_4[4];
    uint32_t length;
    uint8_t reserved_12[12];
    /* Fixes the space the channel records need: three channels take 30 + 3 x 387 = 1191 bytes.
       Check it against the buffer's real length before walking the records. With no channels the
       program is the bare header. */
    uint16_t channel_count;
    uint16_t program_flags;
    /* One of the ENGINE_KIND_ numbers, 0 to 4; scan_engine has a byte of the same meaning named
       kind. */
    uint8_t engine_kind;
    uint8_t program_tag;
} scan_program;

/* The leading 4-byte fields hold lists and maps as 32-bit values, so copying a channel copies
   references and not the lists behind them. Later fields lie at odd offsets, such as chan_flags at
   65, and rely on the packing. */
typedef struct scan_channel {
    uint32_t cursor;
    uint32_t token_list;
    uint32_t peek_cursor;
    uint32_t skip_map;
    uint32_t heard_map;
    uint32_t last_emit;
    uint32_t id_list;
    uint32_t cached_emit;
    uint32_t id_count;
    uint32_t aux_list;
    uint32_t map_size;
    scan_id_record hit_id;
    uint8_t required_system;
    uint8_t reserved_57[8];
    uint32_t chan_flags;
    uint8_t reserved_69[4];
    uint32_t entry_count;
    uint8_t reserved_77[10];
    uint16_t steps_left;
    uint16_t steps_per_visit;
    uint16_t tone_hang_ms;
    /* Like the other 16-bit millisecond fields it ends at 65535, about a minute; scan_engine keeps
       its id_hold_ms in 32 bits, so a copy from there can be cut. */
    uint16_t id_hold_ms;
    /* `template` is a C++ keyword. For types 2-4 its lockout_counter byte (channel offset
     * 206) is the channel's `locked` flag: non-zero = skipped. */
    scan_vfo_record template_record;
    /* Second full tuning record, 95 + 129 = 224, laid out exactly like template_record. The locked
       flag is read from the template, at channel offset 206, and not from this copy. */
    scan_vfo_record cached;
    uint32_t last_freq;
    uint8_t last_mod;
    /* Decides how other bytes are to be read: for types 2 to 4 the template's lockout_counter is
       the locked flag, for the remaining types it is not. Test the type before testing the flag. */
    uint8_t chan_type;
    uint8_t active;
    uint64_t meas_start_precise;
    uint32_t meas_start_time;
    uint32_t meas_start_tick;
    /* With byte readings, the range of meas_min and meas_max, the sum has room for 16,843,009
       readings of 255 before 32 bits overflow. Use it with meas_count, and only when that is not
       0. */
    uint32_t meas_sum;
    uint32_t meas_count;
    uint8_t meas_min;
    uint8_t meas_max;
    uint8_t meas_last_avg;
} scan_channel;

/* One engine's whole state. Device, program and self fields hold 32-bit handles. */
typedef struct scan_engine {
    /* The devices are held here as 32-bit handles and again as 16-bit ones in main_handle and
       second_handle below, so a change of device has to update both. */
    uint32_t main_device;
    uint32_t second_device;
    /* Room for SCAN_AUX_DEVICES entries, 128 bytes from 8 to 136. aux_count has a type that could
       exceed 32, so limit it before using it as a loop bound. */
    uint32_t aux_devices[32];
    uint32_t program;
    uint32_t self;
    uint64_t hit_start_precise;
    uint64_t acquire_precise;
    uint64_t hit_end_precise;
    uint32_t acquire_time;
    uint32_t start_time_alt;
    uint8_t reserved_176[4];
    uint32_t next_delay;
    /* Ticks are 32 bits and wrap. Unsigned subtraction still gives the elapsed time: from
       0xFFFFFFFB to 5 is 10. Comparing two ticks by size goes wrong around the wrap. */
    uint32_t last_seen_tick;
    uint32_t hit_start_tick;
    uint32_t air_time;
    uint32_t next_sample_tick;
    uint32_t notice_tick;
    uint32_t dtmf_tick;
    uint32_t step_tick;
    /* Total to be divided by step_count for the mean step time; the count must not be 0. */
    uint32_t step_time_sum;
    uint32_t step_count;
    uint32_t id_hold_tick;
    uint32_t id_hold_ms;
    uint32_t id_seen_tick;
    uint32_t engine_flags;
    uint32_t notify_event;
    uint32_t notify_window;
    uint32_t last_message;
    uint32_t last_wparam;
    uint32_t last_lparam;
    uint32_t followed_channel;
    uint32_t grant_end_tick;
    uint32_t grant_end_channel;
    uint32_t grant_end_id;
    uint32_t aux_count;
    uint16_t channel_index;
    uint16_t main_handle;
    uint16_t second_handle;
    uint16_t joined_handle;
    uint16_t engine_handle;
    uint16_t countdown;
    uint16_t history_limit;
    uint16_t dtmf_limit;
    /* 16 bits of milliseconds, while air_time is 32 bits wide; compare them in the wider type so
       that a long hit is not cut. */
    uint16_t min_hit_ms;
    scan_id_record current_id;
    uint8_t avg_signal;
    uint8_t shown_signal;
    uint8_t radio_hold;
    uint8_t reader_hold;
    uint8_t aux_hold;
    uint8_t kind;
    /* Selects the driver's step hook as well: op DRV_SCAN_MODE_BASE + mode for the main and
       auxiliary devices, DRV_SECOND_MODE_BASE + mode for the second. SCAN_MODE_HIT gives 57 and
       107. The highest running mode, 36, gives 88; a mode of 50 or more would reach into the
       second range at 102. SCAN_MODE_STOP, 255, lies outside both. */
    uint8_t mode;
    uint8_t hold;
    uint8_t meas_stop;
    uint8_t period_close;
    uint8_t previous_mode;
    uint8_t follow_faded; /* mode 7: 255 while the hit paused in its hang awaits its record */
    uint8_t end_hit;
    uint8_t mode_notice;
    uint8_t stay;
    uint8_t id_hold;
    uint8_t control_lock;
    uint8_t call_end;
    uint8_t follow_squelch;
    uint32_t hit_flags;
    uint32_t signal_obs;
    /* Pairs with signal_obs, which has to be non-zero before it can divide this sum. */
    uint32_t signal_sum;
    uint8_t signal_min;
    uint8_t signal_max;
    uint8_t priority_threshold;
    uint8_t priority_mode;
    /* A complete tuning record of 129 bytes from 341 to 469. The odd start means its fields are
       not naturally aligned even where they are inside scan_vfo_record. */
    scan_vfo_record current;
    char dtmf_digits[16];
    char radio_name[20];
    char reader_name[20];
    uint32_t pass_count;
    uint64_t pass_start_precise;
    uint32_t pass_start_time;
    uint32_t pass_start_tick;
    uint32_t pass_first_tick;
    uint32_t last_pass_ms;
    uint32_t avg_pass_ms;
    uint8_t reserved_558[4];
    uint32_t period_start_tick;
    uint32_t period_passes;
    uint32_t period_start_time;
    uint8_t meas_continue;
    uint8_t client_byte;
    uint8_t meas_per_sample;
    uint8_t program_tag;
    uint8_t reserved_578;
    /* 100 records of 129 bytes make 12,900 of the engine's 14,727 bytes, so copying an engine is
       mostly copying this list. Entry i starts at 579 + 129 x i; the length follows
       SCAN_HIT_LIST_SIZE. */
    scan_vfo_record hit_list[100];
    /* 100 blocks of 12 bytes from 13479 to 14679; entry 2, for example, starts at 13503. The
       length follows SCAN_DEFERRED_SLOTS, and an index of 100 would already touch info_text. */
    engine_command_block deferred[100];
    char info_text[16];
    char extra_text_1[16];
    char extra_text_2[16];
} scan_engine;

#pragma pack(pop)

/* ---------------------------------------------------------------------------------------
 * Sizes and the offsets other parts of the engine and its clients rely on.
 * ------------------------------------------------------------------------------------- */
#define SCAN_ASSERT_SIZE(type, bytes) SCAN_RECORD_ASSERT(sizeof(type) == (bytes), #type " size")
/* The # operator puts the names into the message, so a failure reads for example "device.Type
   offset" and points at the field that moved. Both macros are undefined after the checks and do
   not leak into clients. */
#define SCAN_ASSERT_OFFSET(type, field, at)                                                                  \
    SCAN_RECORD_ASSERT(offsetof(type, field) == (at), #type "." #field " offset")

/* The sizes are written out again and not taken from the constants such as DEVICE_RECORD_SIZE, so
   a deliberate change has to be made in both places. These checks are also the first to fail if
   the packing is lost. */
SCAN_ASSERT_SIZE(scan_api_instruction, 16);
SCAN_ASSERT_SIZE(scan_id_record, 12);
SCAN_ASSERT_SIZE(scan_vfo_record, 129);
SCAN_ASSERT_SIZE(scan_event_record, 22);
SCAN_ASSERT_SIZE(scan_dtmf_record, 32);
SCAN_ASSERT_SIZE(scan_bearing_record, 36);
SCAN_ASSERT_SIZE(gps_fix, 36);
SCAN_ASSERT_SIZE(dal, 219);
SCAN_ASSERT_SIZE(engine_command_block, 12);
SCAN_ASSERT_SIZE(scan_history_record, 106);
SCAN_ASSERT_SIZE(port_snapshot, 878);
/* The last field confirms the number: Password starts at 4207 and 4207 + 17 = 4224. */
SCAN_ASSERT_SIZE(device, 4224);
/* 4 + 4 + 4 + 8 + 1 = 21. With natural alignment the compiler would pad this record to 32 bytes on
   a 64-bit build. */
SCAN_ASSERT_SIZE(wide_stream, 21);
/* 4224 for the record, 16 for four queue and pool handles, 44 for the span blocks, 21 for the
   stream and 1 for in_use. */
SCAN_ASSERT_SIZE(device_slot, 4306);
SCAN_ASSERT_SIZE(device_setup_block, 595);
SCAN_ASSERT_SIZE(span_block, 64);
SCAN_ASSERT_SIZE(scan_program, 30);
SCAN_ASSERT_SIZE(scan_channel, 387);
SCAN_ASSERT_SIZE(scan_engine, 14727);

SCAN_ASSERT_OFFSET(scan_api_instruction, pointer, 12);

/* A size check does not notice two neighbours of equal width being swapped; an offset check does.
   When adding a field, add its offset here too if clients or the configuration read it by
   position. */
SCAN_ASSERT_OFFSET(scan_id_record, id_flags, 4);
SCAN_ASSERT_OFFSET(scan_id_record, part1, 6);
SCAN_ASSERT_OFFSET(scan_id_record, parts_valid, 9);
SCAN_ASSERT_OFFSET(scan_id_record, system, 10);

SCAN_ASSERT_OFFSET(scan_vfo_record, step, 4);
SCAN_ASSERT_OFFSET(scan_vfo_record, source_tick, 8);
SCAN_ASSERT_OFFSET(scan_vfo_record, low_limit, 12);
SCAN_ASSERT_OFFSET(scan_vfo_record, high_limit, 16);
SCAN_ASSERT_OFFSET(scan_vfo_record, channel_tag, 20);
SCAN_ASSERT_OFFSET(scan_vfo_record, squelch_kind, 24);
SCAN_ASSERT_OFFSET(scan_vfo_record, model_byte_26, 26);
SCAN_ASSERT_OFFSET(scan_vfo_record, flags, 28);
SCAN_ASSERT_OFFSET(scan_vfo_record, squelch_level, 30);
SCAN_ASSERT_OFFSET(scan_vfo_record, volume, 31);
SCAN_ASSERT_OFFSET(scan_vfo_record, id, 32);
SCAN_ASSERT_OFFSET(scan_vfo_record, model_fields_44, 44);
SCAN_ASSERT_OFFSET(scan_vfo_record, dwell, 62);
SCAN_ASSERT_OFFSET(scan_vfo_record, lockup, 64);
SCAN_ASSERT_OFFSET(scan_vfo_record, hang, 66);
SCAN_ASSERT_OFFSET(scan_vfo_record, channel_number, 68);
SCAN_ASSERT_OFFSET(scan_vfo_record, model_fields_70, 70);
SCAN_ASSERT_OFFSET(scan_vfo_record, hit_limit, 88);
SCAN_ASSERT_OFFSET(scan_vfo_record, modulation, 89);
SCAN_ASSERT_OFFSET(scan_vfo_record, bandwidth, 91);
SCAN_ASSERT_OFFSET(scan_vfo_record, agc, 92);
SCAN_ASSERT_OFFSET(scan_vfo_record, model_byte_93, 93);
SCAN_ASSERT_OFFSET(scan_vfo_record, antenna, 95);
SCAN_ASSERT_OFFSET(scan_vfo_record, attenuation, 96);
SCAN_ASSERT_OFFSET(scan_vfo_record, model_bytes_97, 97);
SCAN_ASSERT_OFFSET(scan_vfo_record, signal_window_low, 106);
SCAN_ASSERT_OFFSET(scan_vfo_record, signal_window_high, 107);
SCAN_ASSERT_OFFSET(scan_vfo_record, output1_off, 108);
SCAN_ASSERT_OFFSET(scan_vfo_record, sum_squelch, 109);
SCAN_ASSERT_OFFSET(scan_vfo_record, output2_on, 110);
/* This number also enters the locked-flag check of scan_channel below; moving the field breaks
   both. */
SCAN_ASSERT_OFFSET(scan_vfo_record, lockout_counter, 111);
SCAN_ASSERT_OFFSET(scan_vfo_record, priority, 112);
SCAN_ASSERT_OFFSET(scan_vfo_record, info_text, 113);

SCAN_ASSERT_OFFSET(scan_event_record, frequency, 8);
SCAN_ASSERT_OFFSET(scan_event_record, signal_sum, 12);
SCAN_ASSERT_OFFSET(scan_event_record, sample_count, 16);
SCAN_ASSERT_OFFSET(scan_event_record, signal_min, 18);
SCAN_ASSERT_OFFSET(scan_event_record, signal_max, 19);
SCAN_ASSERT_OFFSET(scan_event_record, flags, 20);

SCAN_ASSERT_OFFSET(scan_dtmf_record, channel_tag, 4);
SCAN_ASSERT_OFFSET(scan_dtmf_record, time_stamp, 8);
SCAN_ASSERT_OFFSET(scan_dtmf_record, digits, 16);

SCAN_ASSERT_OFFSET(scan_bearing_record, bearing, 8);
SCAN_ASSERT_OFFSET(scan_bearing_record, quality, 12);
SCAN_ASSERT_OFFSET(scan_bearing_record, frequency, 24);
SCAN_ASSERT_OFFSET(scan_bearing_record, channel_tag, 28);
SCAN_ASSERT_OFFSET(scan_bearing_record, flags, 32);

SCAN_ASSERT_OFFSET(gps_fix, clock_offset, 12);
SCAN_ASSERT_OFFSET(gps_fix, time_of_day, 16);
SCAN_ASSERT_OFFSET(gps_fix, fix_time, 20);
SCAN_ASSERT_OFFSET(gps_fix, speed, 24);
SCAN_ASSERT_OFFSET(gps_fix, hdop, 28);
SCAN_ASSERT_OFFSET(gps_fix, satellites, 30);
SCAN_ASSERT_OFFSET(gps_fix, year, 33);
SCAN_ASSERT_OFFSET(gps_fix, valid, 35);

SCAN_ASSERT_OFFSET(engine_command_block, arg, 1);
/* Offset 2 is where only a packed record puts a 4-byte field behind two bytes; naturally aligned
   it would be 4. */
SCAN_ASSERT_OFFSET(engine_command_block, id, 2);
SCAN_ASSERT_OFFSET(engine_command_block, value, 6);
SCAN_ASSERT_OFFSET(engine_command_block, index, 10);

SCAN_ASSERT_OFFSET(scan_history_record, tag, 4);
SCAN_ASSERT_OFFSET(scan_history_record, start_time, 8);
SCAN_ASSERT_OFFSET(scan_history_record, air_ms, 12);
SCAN_ASSERT_OFFSET(scan_history_record, flags, 24);
SCAN_ASSERT_OFFSET(scan_history_record, span_ms, 28);
SCAN_ASSERT_OFFSET(scan_history_record, count, 32);
/* 36 is no multiple of 8, so this is another place that shows lost packing at once. */
SCAN_ASSERT_OFFSET(scan_history_record, start_precise, 36);
SCAN_ASSERT_OFFSET(scan_history_record, id, 44);
SCAN_ASSERT_OFFSET(scan_history_record, min, 56);
SCAN_ASSERT_OFFSET(scan_history_record, max, 57);
SCAN_ASSERT_OFFSET(scan_history_record, info_text, 58);
SCAN_ASSERT_OFFSET(scan_history_record, text_1, 74);
SCAN_ASSERT_OFFSET(scan_history_record, text_2, 90);

SCAN_ASSERT_OFFSET(port_snapshot, wave_callback, 8);
SCAN_ASSERT_OFFSET(port_snapshot, user_data, 12);
SCAN_ASSERT_OFFSET(port_snapshot, wave_context, 16);
SCAN_ASSERT_OFFSET(port_snapshot, tx_size, 20);
SCAN_ASSERT_OFFSET(port_snapshot, rx_size, 36);
SCAN_ASSERT_OFFSET(port_snapshot, rx_read, 48);
SCAN_ASSERT_OFFSET(port_snapshot, tx_ring, 52);
SCAN_ASSERT_OFFSET(port_snapshot, rx_ring, 452);
SCAN_ASSERT_OFFSET(port_snapshot, rx_total, 852);
SCAN_ASSERT_OFFSET(port_snapshot, tx_total, 856);
SCAN_ASSERT_OFFSET(port_snapshot, io_event_count, 860);
SCAN_ASSERT_OFFSET(port_snapshot, rx_overflow_count, 864);
SCAN_ASSERT_OFFSET(port_snapshot, port_number, 868);
SCAN_ASSERT_OFFSET(port_snapshot, port_flags, 870);
SCAN_ASSERT_OFFSET(port_snapshot, line_bits, 872);
SCAN_ASSERT_OFFSET(port_snapshot, reset_flag, 874);
SCAN_ASSERT_OFFSET(port_snapshot, line_error, 877);

SCAN_ASSERT_OFFSET(device, port_slot, 4);
SCAN_ASSERT_OFFSET(device, civ_bus, 8);
/* The same 44 as driver_word below. The two checks together prove that the names still share one
   place; taking them out of the union would fail one of them. */
SCAN_ASSERT_OFFSET(device, last_frame_time, 44);
/* Equal to the offset of reply_flag for the same reason: both are one byte in a union. */
SCAN_ASSERT_OFFSET(device, awaited_reply, 199);
SCAN_ASSERT_OFFSET(device, dependent_device, 12);
SCAN_ASSERT_OFFSET(device, host_device, 16);
SCAN_ASSERT_OFFSET(device, Flags, 32);
SCAN_ASSERT_OFFSET(device, link_control_1, 36);
SCAN_ASSERT_OFFSET(device, link_control_2, 40);
SCAN_ASSERT_OFFSET(device, driver_word, 44);
SCAN_ASSERT_OFFSET(device, Slew, 52);
SCAN_ASSERT_OFFSET(device, timer_node, 56);
SCAN_ASSERT_OFFSET(device, notify_event, 60);
SCAN_ASSERT_OFFSET(device, notify_window, 64);
SCAN_ASSERT_OFFSET(device, last_message, 68);
SCAN_ASSERT_OFFSET(device, capability_word, 80);
SCAN_ASSERT_OFFSET(device, port_handle, 84);
SCAN_ASSERT_OFFSET(device, grant_channel, 88);
SCAN_ASSERT_OFFSET(device, AudioInput, 92);
SCAN_ASSERT_OFFSET(device, AudioDSPRole, 104);
SCAN_ASSERT_OFFSET(device, round_trip, 108);
SCAN_ASSERT_OFFSET(device, status_flags, 112);
SCAN_ASSERT_OFFSET(device, VersionCode, 116);
SCAN_ASSERT_OFFSET(device, RemoteAddr, 120);
SCAN_ASSERT_OFFSET(device, RemotePort, 124);
SCAN_ASSERT_OFFSET(device, live_value_d, 136);
SCAN_ASSERT_OFFSET(device, live_value_a, 140);
SCAN_ASSERT_OFFSET(device, live_value_b, 142);
SCAN_ASSERT_OFFSET(device, device_number, 144);
SCAN_ASSERT_OFFSET(device, Port, 146);
SCAN_ASSERT_OFFSET(device, IRQ, 148);
SCAN_ASSERT_OFFSET(device, Baud, 150);
SCAN_ASSERT_OFFSET(device, ControlPort, 152);
SCAN_ASSERT_OFFSET(device, Dbits, 154);
SCAN_ASSERT_OFFSET(device, Signal, 157);
SCAN_ASSERT_OFFSET(device, Share, 158);
SCAN_ASSERT_OFFSET(device, control_byte_0, 159);
SCAN_ASSERT_OFFSET(device, ControlEnableSet, 160);
SCAN_ASSERT_OFFSET(device, Address, 164);
SCAN_ASSERT_OFFSET(device, driver_state, 166);
SCAN_ASSERT_OFFSET(device, SwitchInput, 167);
SCAN_ASSERT_OFFSET(device, MinLockup, 169);
SCAN_ASSERT_OFFSET(device, CmdDelay, 175);
SCAN_ASSERT_OFFSET(device, MinDwell, 177);
SCAN_ASSERT_OFFSET(device, FalseAlarm, 179);
SCAN_ASSERT_OFFSET(device, stored_word, 181);
SCAN_ASSERT_OFFSET(device, ObsReqd, 183);
SCAN_ASSERT_OFFSET(device, sample_counter, 185);
SCAN_ASSERT_OFFSET(device, ToneWait, 187);
SCAN_ASSERT_OFFSET(device, squelch_sample_counter, 189);
SCAN_ASSERT_OFFSET(device, Type, 193);
SCAN_ASSERT_OFFSET(device, Option1, 194);
SCAN_ASSERT_OFFSET(device, Locale, 198);
SCAN_ASSERT_OFFSET(device, reply_flag, 199);
SCAN_ASSERT_OFFSET(device, bound, 200);
SCAN_ASSERT_OFFSET(device, active, 201);
SCAN_ASSERT_OFFSET(device, stop_request, 202);
SCAN_ASSERT_OFFSET(device, squelch_line_mask, 203);
SCAN_ASSERT_OFFSET(device, squelch_line_inverted, 204);
SCAN_ASSERT_OFFSET(device, squelch_open, 205);
SCAN_ASSERT_OFFSET(device, signal, 206);
SCAN_ASSERT_OFFSET(device, driver_byte, 207);
SCAN_ASSERT_OFFSET(device, PassThru, 208);
SCAN_ASSERT_OFFSET(device, driver_bytes, 209);
SCAN_ASSERT_OFFSET(device, driver_area, 211);
SCAN_ASSERT_OFFSET(device, line_buffers, 371);
SCAN_ASSERT_OFFSET(device, receive_index, 1395);
SCAN_ASSERT_OFFSET(device, transmit_index, 1397);
SCAN_ASSERT_OFFSET(device, driver_block_1, 1399);
SCAN_ASSERT_OFFSET(device, driver_block_2, 1415);
SCAN_ASSERT_OFFSET(device, current_id, 1447);
SCAN_ASSERT_OFFSET(device, status_word, 1459);
SCAN_ASSERT_OFFSET(device, host_handle, 1461);
SCAN_ASSERT_OFFSET(device, current_vfo, 1463);
SCAN_ASSERT_OFFSET(device, requested_vfo, 1592);
SCAN_ASSERT_OFFSET(device, saved_vfo, 1721);
SCAN_ASSERT_OFFSET(device, event_being_built, 1850);
SCAN_ASSERT_OFFSET(device, snapshot, 1872);
/* 1872 + 878 = 2750, so this fails when the port snapshot grows, even if nothing in the device
   record itself was touched. */
SCAN_ASSERT_OFFSET(device, other_settings_2750, 2750);
SCAN_ASSERT_OFFSET(device, PortName, 3016);
SCAN_ASSERT_OFFSET(device, ModemDial, 3026);
SCAN_ASSERT_OFFSET(device, ModemInit, 3090);
SCAN_ASSERT_OFFSET(device, ModemReset, 3154);
SCAN_ASSERT_OFFSET(device, ModemLocation, 3218);
SCAN_ASSERT_OFFSET(device, ModemRetry, 3282);
SCAN_ASSERT_OFFSET(device, ModemDelay, 3283);
SCAN_ASSERT_OFFSET(device, ModemAutoRedial, 3284);
SCAN_ASSERT_OFFSET(device, ModemConnectLimit, 3285);
SCAN_ASSERT_OFFSET(device, ConnectType, 3286);
SCAN_ASSERT_OFFSET(device, status_words, 3287);
SCAN_ASSERT_OFFSET(device, radio_name, 3327);
SCAN_ASSERT_OFFSET(device, ipv4_address, 3347);
SCAN_ASSERT_OFFSET(device, IPPort, 3351);
SCAN_ASSERT_OFFSET(device, host_name, 3353);
SCAN_ASSERT_OFFSET(device, Location, 3481);
SCAN_ASSERT_OFFSET(device, other_settings_3543, 3543);
SCAN_ASSERT_OFFSET(device, text_1, 4135);
SCAN_ASSERT_OFFSET(device, text_2, 4151);
SCAN_ASSERT_OFFSET(device, text_3, 4167);
SCAN_ASSERT_OFFSET(device, live_byte_3, 4183);
SCAN_ASSERT_OFFSET(device, live_byte_7, 4187);
SCAN_ASSERT_OFFSET(device, ExternalTunePriority, 4189);
SCAN_ASSERT_OFFSET(device, UserName, 4190);
SCAN_ASSERT_OFFSET(device, Password, 4207);

/* Equal to DEVICE_RECORD_SIZE: the queue handles begin directly behind the device record, with no
   padding between. */
SCAN_ASSERT_OFFSET(device_slot, event_queue, 4224);
SCAN_ASSERT_OFFSET(device_slot, bearing_queue, 4232);
SCAN_ASSERT_OFFSET(device_slot, span_blocks, 4240);
SCAN_ASSERT_OFFSET(device_slot, stream, 4284);
SCAN_ASSERT_OFFSET(device_slot, in_use, 4305);

SCAN_ASSERT_OFFSET(device_setup_block, Slew, 4);
SCAN_ASSERT_OFFSET(device_setup_block, Flags, 8);
SCAN_ASSERT_OFFSET(device_setup_block, ControlPort, 12);
SCAN_ASSERT_OFFSET(device_setup_block, stored_word, 14);
SCAN_ASSERT_OFFSET(device_setup_block, Port, 16);
SCAN_ASSERT_OFFSET(device_setup_block, IRQ, 18);
SCAN_ASSERT_OFFSET(device_setup_block, IPPort, 20);
SCAN_ASSERT_OFFSET(device_setup_block, Baud, 22);
SCAN_ASSERT_OFFSET(device_setup_block, MinLockup, 24);
SCAN_ASSERT_OFFSET(device_setup_block, ObsReqd, 36);
SCAN_ASSERT_OFFSET(device_setup_block, ToneWait, 38);
SCAN_ASSERT_OFFSET(device_setup_block, Type, 40);
SCAN_ASSERT_OFFSET(device_setup_block, control_byte_0, 41);
SCAN_ASSERT_OFFSET(device_setup_block, ControlEnableSet, 42);
SCAN_ASSERT_OFFSET(device_setup_block, Share, 46);
SCAN_ASSERT_OFFSET(device_setup_block, ConnectType, 47);
SCAN_ASSERT_OFFSET(device_setup_block, Dbits, 48);
SCAN_ASSERT_OFFSET(device_setup_block, SwitchInput, 52);
SCAN_ASSERT_OFFSET(device_setup_block, Address, 53);
SCAN_ASSERT_OFFSET(device_setup_block, Locale, 54);
SCAN_ASSERT_OFFSET(device_setup_block, Option1, 55);
SCAN_ASSERT_OFFSET(device_setup_block, ModemRetry, 59);
SCAN_ASSERT_OFFSET(device_setup_block, ModemDial, 63);
SCAN_ASSERT_OFFSET(device_setup_block, host_name, 319);
SCAN_ASSERT_OFFSET(device_setup_block, radio_name, 447);
SCAN_ASSERT_OFFSET(device_setup_block, RemoteAddr, 467);
SCAN_ASSERT_OFFSET(device_setup_block, RemotePort, 471);
SCAN_ASSERT_OFFSET(device_setup_block, UserName, 473);
SCAN_ASSERT_OFFSET(device_setup_block, Password, 490);
/* 490 + 17 = 507, and 88 reserved bytes then reach 595. A setting taken from the reserve must
   leave this sum unchanged. */
SCAN_ASSERT_OFFSET(device_setup_block, reserved, 507);

SCAN_ASSERT_OFFSET(span_block, filtered_period, 8);
SCAN_ASSERT_OFFSET(span_block, block_length, 36);
SCAN_ASSERT_OFFSET(span_block, new_data_counter, 56);

SCAN_ASSERT_OFFSET(scan_program, length, 8);
SCAN_ASSERT_OFFSET(scan_program, channel_count, 24);
SCAN_ASSERT_OFFSET(scan_program, program_flags, 26);
SCAN_ASSERT_OFFSET(scan_program, engine_kind, 28);
/* The last header byte, so the first channel record begins at 30, which is not aligned for its
   4-byte fields. */
SCAN_ASSERT_OFFSET(scan_program, program_tag, 29);

SCAN_ASSERT_OFFSET(scan_channel, token_list, 4);
SCAN_ASSERT_OFFSET(scan_channel, skip_map, 12);
SCAN_ASSERT_OFFSET(scan_channel, heard_map, 16);
SCAN_ASSERT_OFFSET(scan_channel, last_emit, 20);
SCAN_ASSERT_OFFSET(scan_channel, id_list, 24);
SCAN_ASSERT_OFFSET(scan_channel, cached_emit, 28);
SCAN_ASSERT_OFFSET(scan_channel, id_count, 32);
SCAN_ASSERT_OFFSET(scan_channel, aux_list, 36);
SCAN_ASSERT_OFFSET(scan_channel, map_size, 40);
SCAN_ASSERT_OFFSET(scan_channel, hit_id, 44);
SCAN_ASSERT_OFFSET(scan_channel, required_system, 56);
SCAN_ASSERT_OFFSET(scan_channel, chan_flags, 65);
SCAN_ASSERT_OFFSET(scan_channel, entry_count, 73);
SCAN_ASSERT_OFFSET(scan_channel, steps_left, 87);
SCAN_ASSERT_OFFSET(scan_channel, steps_per_visit, 89);
SCAN_ASSERT_OFFSET(scan_channel, tone_hang_ms, 91);
SCAN_ASSERT_OFFSET(scan_channel, id_hold_ms, 93);
SCAN_ASSERT_OFFSET(scan_channel, template_record, 95);
/* Two offsets are added because the flag sits inside the embedded record: 95 + 111 = 206. The
   check fails when either layout changes, so the channel's byte 206 cannot drift silently. */
SCAN_RECORD_ASSERT(offsetof(scan_channel, template_record) + offsetof(scan_vfo_record, lockout_counter) ==
                       206,
                   "scan_channel locked flag offset");
SCAN_ASSERT_OFFSET(scan_channel, cached, 224);
SCAN_ASSERT_OFFSET(scan_channel, last_freq, 353);
SCAN_ASSERT_OFFSET(scan_channel, last_mod, 357);
SCAN_ASSERT_OFFSET(scan_channel, chan_type, 358);
SCAN_ASSERT_OFFSET(scan_channel, active, 359);
SCAN_ASSERT_OFFSET(scan_channel, meas_start_precise, 360);
SCAN_ASSERT_OFFSET(scan_channel, meas_start_time, 368);
SCAN_ASSERT_OFFSET(scan_channel, meas_start_tick, 372);
SCAN_ASSERT_OFFSET(scan_channel, meas_sum, 376);
SCAN_ASSERT_OFFSET(scan_channel, meas_count, 380);
SCAN_ASSERT_OFFSET(scan_channel, meas_min, 384);
SCAN_ASSERT_OFFSET(scan_channel, meas_max, 385);
SCAN_ASSERT_OFFSET(scan_channel, meas_last_avg, 386);

SCAN_ASSERT_OFFSET(scan_engine, second_device, 4);
SCAN_ASSERT_OFFSET(scan_engine, aux_devices, 8);
SCAN_ASSERT_OFFSET(scan_engine, program, 136);
SCAN_ASSERT_OFFSET(scan_engine, self, 140);
SCAN_ASSERT_OFFSET(scan_engine, hit_start_precise, 144);
SCAN_ASSERT_OFFSET(scan_engine, acquire_precise, 152);
SCAN_ASSERT_OFFSET(scan_engine, hit_end_precise, 160);
SCAN_ASSERT_OFFSET(scan_engine, acquire_time, 168);
SCAN_ASSERT_OFFSET(scan_engine, start_time_alt, 172);
SCAN_ASSERT_OFFSET(scan_engine, next_delay, 180);
SCAN_ASSERT_OFFSET(scan_engine, last_seen_tick, 184);
SCAN_ASSERT_OFFSET(scan_engine, hit_start_tick, 188);
SCAN_ASSERT_OFFSET(scan_engine, air_time, 192);
SCAN_ASSERT_OFFSET(scan_engine, next_sample_tick, 196);
SCAN_ASSERT_OFFSET(scan_engine, notice_tick, 200);
SCAN_ASSERT_OFFSET(scan_engine, dtmf_tick, 204);
SCAN_ASSERT_OFFSET(scan_engine, step_tick, 208);
SCAN_ASSERT_OFFSET(scan_engine, step_count, 216);
SCAN_ASSERT_OFFSET(scan_engine, id_hold_tick, 220);
SCAN_ASSERT_OFFSET(scan_engine, id_hold_ms, 224);
SCAN_ASSERT_OFFSET(scan_engine, id_seen_tick, 228);
SCAN_ASSERT_OFFSET(scan_engine, engine_flags, 232);
SCAN_ASSERT_OFFSET(scan_engine, notify_event, 236);
SCAN_ASSERT_OFFSET(scan_engine, notify_window, 240);
SCAN_ASSERT_OFFSET(scan_engine, last_message, 244);
SCAN_ASSERT_OFFSET(scan_engine, last_lparam, 252);
SCAN_ASSERT_OFFSET(scan_engine, followed_channel, 256);
SCAN_ASSERT_OFFSET(scan_engine, grant_end_tick, 260);
SCAN_ASSERT_OFFSET(scan_engine, grant_end_id, 268);
SCAN_ASSERT_OFFSET(scan_engine, aux_count, 272);
SCAN_ASSERT_OFFSET(scan_engine, channel_index, 276);
SCAN_ASSERT_OFFSET(scan_engine, main_handle, 278);
SCAN_ASSERT_OFFSET(scan_engine, second_handle, 280);
SCAN_ASSERT_OFFSET(scan_engine, joined_handle, 282);
SCAN_ASSERT_OFFSET(scan_engine, engine_handle, 284);
SCAN_ASSERT_OFFSET(scan_engine, countdown, 286);
SCAN_ASSERT_OFFSET(scan_engine, history_limit, 288);
SCAN_ASSERT_OFFSET(scan_engine, dtmf_limit, 290);
SCAN_ASSERT_OFFSET(scan_engine, min_hit_ms, 292);
SCAN_ASSERT_OFFSET(scan_engine, current_id, 294);
SCAN_ASSERT_OFFSET(scan_engine, avg_signal, 306);
SCAN_ASSERT_OFFSET(scan_engine, shown_signal, 307);
SCAN_ASSERT_OFFSET(scan_engine, radio_hold, 308);
SCAN_ASSERT_OFFSET(scan_engine, reader_hold, 309);
SCAN_ASSERT_OFFSET(scan_engine, aux_hold, 310);
SCAN_ASSERT_OFFSET(scan_engine, kind, 311);
SCAN_ASSERT_OFFSET(scan_engine, mode, 312);
SCAN_ASSERT_OFFSET(scan_engine, hold, 313);
SCAN_ASSERT_OFFSET(scan_engine, meas_stop, 314);
SCAN_ASSERT_OFFSET(scan_engine, period_close, 315);
SCAN_ASSERT_OFFSET(scan_engine, previous_mode, 316);
SCAN_ASSERT_OFFSET(scan_engine, follow_faded, 317);
SCAN_ASSERT_OFFSET(scan_engine, end_hit, 318);
SCAN_ASSERT_OFFSET(scan_engine, mode_notice, 319);
SCAN_ASSERT_OFFSET(scan_engine, stay, 320);
SCAN_ASSERT_OFFSET(scan_engine, id_hold, 321);
SCAN_ASSERT_OFFSET(scan_engine, control_lock, 322);
SCAN_ASSERT_OFFSET(scan_engine, call_end, 323);
SCAN_ASSERT_OFFSET(scan_engine, follow_squelch, 324);
SCAN_ASSERT_OFFSET(scan_engine, hit_flags, 325);
SCAN_ASSERT_OFFSET(scan_engine, signal_obs, 329);
SCAN_ASSERT_OFFSET(scan_engine, signal_sum, 333);
SCAN_ASSERT_OFFSET(scan_engine, signal_min, 337);
SCAN_ASSERT_OFFSET(scan_engine, signal_max, 338);
SCAN_ASSERT_OFFSET(scan_engine, priority_threshold, 339);
SCAN_ASSERT_OFFSET(scan_engine, priority_mode, 340);
SCAN_ASSERT_OFFSET(scan_engine, current, 341);
SCAN_ASSERT_OFFSET(scan_engine, dtmf_digits, 470);
SCAN_ASSERT_OFFSET(scan_engine, radio_name, 486);
SCAN_ASSERT_OFFSET(scan_engine, reader_name, 506);
SCAN_ASSERT_OFFSET(scan_engine, pass_count, 526);
SCAN_ASSERT_OFFSET(scan_engine, pass_start_precise, 530);
SCAN_ASSERT_OFFSET(scan_engine, pass_start_time, 538);
SCAN_ASSERT_OFFSET(scan_engine, pass_start_tick, 542);
SCAN_ASSERT_OFFSET(scan_engine, pass_first_tick, 546);
SCAN_ASSERT_OFFSET(scan_engine, last_pass_ms, 550);
SCAN_ASSERT_OFFSET(scan_engine, avg_pass_ms, 554);
SCAN_ASSERT_OFFSET(scan_engine, period_start_tick, 562);
SCAN_ASSERT_OFFSET(scan_engine, period_passes, 566);
SCAN_ASSERT_OFFSET(scan_engine, period_start_time, 570);
SCAN_ASSERT_OFFSET(scan_engine, meas_continue, 574);
SCAN_ASSERT_OFFSET(scan_engine, client_byte, 575);
SCAN_ASSERT_OFFSET(scan_engine, meas_per_sample, 576);
SCAN_ASSERT_OFFSET(scan_engine, program_tag, 577);
SCAN_ASSERT_OFFSET(scan_engine, hit_list, 579);
/* 579 + 100 x 129 = 13479. A change to the hit list's length or to scan_vfo_record shows up here. */
SCAN_ASSERT_OFFSET(scan_engine, deferred, 13479);
SCAN_ASSERT_OFFSET(scan_engine, info_text, 14679);
SCAN_ASSERT_OFFSET(scan_engine, extra_text_1, 14695);
/* The last text: 14711 + 16 = 14727, the full engine record. */
SCAN_ASSERT_OFFSET(scan_engine, extra_text_2, 14711);

#undef SCAN_ASSERT_SIZE
#undef SCAN_ASSERT_OFFSET

/* A status with bit 15 set is an error whatever its low bits. */
static inline int scan_status_is_error(uint32_t status) {
    /* SCAN_E_BAD_ARGUMENT, 0x8B00, gives 1; a count of three, 0x0A03, gives 0. Bits above 15 are
       ignored. An operating-system code from 0xC000 up counts as an error, and so does
       DRV_NOT_HANDLED, 0xACFF, so a caller that treats that answer specially must compare for it
       first. */
    return (status & SCAN_ERROR_BIT) != 0;
}

/* The calendar year of a fix's two-digit year: 80 and above are 19xx, below 80 are 20xx. */
static inline int gps_fix_full_year(uint8_t year) {
    /* 99 gives 1999, 80 gives 1980, 79 gives 2079 and 24 gives 2024. The byte is widened to int
       before the addition, so nothing wraps. Input above 99 is not rejected: 100 gives 2000. */
    return year >= 80 ? 1900 + year : 2000 + year;
}

#endif /* ENGINE_SCAN_RECORDS_H */
