// The DF Data Link (radio type 33): a serial link to direction-finding software, run as the
// second device of an engine. While the engine scans, the link follows the receiver's current
// channel and sends the direction finder a tune frame whenever the frequency changes; the
// direction finder answers with result frames (its frequency and a 32-bit result), which the
// link stores in the device record and posts to the window the client registered.
//
// Frames on both sides are fixed-size little-endian binary records that begin with "BUMS".
// Their layouts are named once below; every other place reads and writes through them.
//
// Everything runs under engine_mutex: the entry on the caller's thread or, for the scan hooks,
// on the port thread; the receive callback on the port thread. The link keeps no timers.
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

#include <cstddef>

inline constexpr BYTE DFLINK_TYPE = 33;

// ---- Frames --------------------------------------------------------------------------------

struct dflink_field {
    std::size_t offset;
    std::size_t width;
};

inline constexpr BYTE DFLINK_HEADER[4] = {'B', 'U', 'M', 'S'};

// Tune frame, engine to direction finder.
inline constexpr std::size_t DFLINK_TUNE_FRAME_SIZE = 72;
inline constexpr dflink_field DFLINK_TUNE_HEADER = {0, 4};
inline constexpr dflink_field DFLINK_TUNE_FREQUENCY = {8, 8}; // MHz, IEEE-754 double
inline constexpr dflink_field DFLINK_TUNE_SECOND = {16, 8};   // always 0.0
inline constexpr dflink_field DFLINK_TUNE_FLAGS = {24, 1};
// Everything else of the tune frame is zero.
inline constexpr BYTE DFLINK_TUNE_FLAG_FREQUENCY_CHANGED = 0x01;

// Result frame, direction finder to engine.
inline constexpr std::size_t DFLINK_RESULT_FRAME_SIZE = 80;
inline constexpr dflink_field DFLINK_RESULT_HEADER = {0, 4};
inline constexpr dflink_field DFLINK_RESULT_FREQUENCY = {8, 8}; // MHz, IEEE-754 double
inline constexpr dflink_field DFLINK_RESULT_VALUE = {16, 4};    // the direction finder's result
// Bytes 4..7 and 20..79 are not interpreted; they stay in the frame copy.

// What a result frame carries.
struct dflink_result {
    DWORD frequency_hz;
    DWORD value;
};

// Fills `out` with the tune frame for `frequency_hz`; `frame_flags` are the link's frame flags
// (DFLINK_FRAME_FREQUENCY_CHANGED sets the frame's frequency-changed bit).
void dflink_encode_tune(DWORD frequency_hz, BYTE frame_flags, BYTE (&out)[DFLINK_TUNE_FRAME_SIZE]);
// Reads a complete result frame. False when it is shorter than a result frame, lacks the header,
// or its frequency is not a finite number of megahertz whose hertz fit 32 bits unsigned: a
// direction finder's double is never converted blindly.
bool dflink_decode_result(const BYTE* frame, std::size_t length, dflink_result* out);
// Megahertz as the frames carry them to hertz, truncated toward zero; false when the value is
// not finite or its hertz lie outside 0..4294967295.
bool dflink_hz_of_mhz(double mhz, DWORD* hz);

// ---- Device fields -------------------------------------------------------------------------

// The link's working fields in the device's driver area, after the frame copy.
enum : std::size_t {
    DFLINK_AREA_FRAME_COPY = 0,       // 80 bytes: the last complete result frame
    DFLINK_AREA_FOLLOW = 80,          // 0xFF: send a tune frame on every frequency change
    DFLINK_AREA_FRAME_FLAGS = 81,     // DFLINK_FRAME_*; cleared after each frame sent
    DFLINK_AREA_RECEIVE_COUNT = 82,   // 16-bit: bytes of the result frame being assembled
    DFLINK_AREA_WINDOW = 84,          // 32-bit: the registered window, 0 = none
    DFLINK_AREA_HOLD_START = 88,      // 32-bit engine tick, 0 = no band-change hold
    DFLINK_AREA_FRAMES_SENT = 92,     // 32-bit
    DFLINK_AREA_FRAMES_RECEIVED = 96, // 32-bit
    DFLINK_AREA_SIZE = 100,
};
// The result frame being assembled lives at the start of the driver line buffers.

// Frame flags (the VFO write's driver flags byte uses the same bits).
enum : BYTE {
    DFLINK_FRAME_FOLLOW = 0x01,
    DFLINK_FRAME_FREQUENCY_CHANGED = 0x02,
    DFLINK_FRAME_ANTENNA = 0x04,
};

inline constexpr DWORD DFLINK_HOLD_MS = 1000;
// A band change across this frequency (one side at most, the other above) starts the hold.
inline constexpr DWORD DFLINK_BAND_EDGE_HZ = 200000000;
inline constexpr WORD DFLINK_TUNE_BUSY = 0xFFFF;

// ---- Entry and routines ----------------------------------------------------------------------

// The entry: entry(op, device, engine or null, pointer) -> status.
WORD dflink_driver_proc(int op, device* dev, void* engine, void* pointer);

// Capability bits and status word; SCAN_E_NO_PORT without a port slot; installs the receive
// callback.
WORD dflink_open(device* dev);
// Registers the client's window (the record's channel tag) and, by the record's driver flags
// byte (offset 111), sets the follow flag, takes the frequency and info text, takes the
// antenna byte, and sends a tune frame when frequency or antenna were given.
WORD dflink_vfo_write(device* dev, const scan_vfo_record* vfo);
// The second-device hook of the tuning modes: follows the engine's current channel, with the
// band-change hold when Option1 asks for it. 0, or DFLINK_TUNE_BUSY while the hold runs.
WORD dflink_track_step(device* dev, const scan_engine* engine);
// The same for the modes that must not wait: ends any hold and answers 0.
WORD dflink_track_step_nohold(device* dev, const scan_engine* engine);
// Queues the tune frame of the current frequency and frame flags. A ring without room for the
// whole frame gets none of it (a partial frame would put the far end out of step); the flags
// then stay for the next frame. Answers 0 queued, 1 not sent.
int dflink_send_frame(device* dev);
// The byte receive callback: assembles result frames and takes each complete one.
void dflink_receive(void* user_data, device* dev);
