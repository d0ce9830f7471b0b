// Two portless devices that keep state in the device record for the client:
// - the settings-only device (radio type 132): the client writes a tuning record, squelch and
//   signal into it and reads them back through the device status;
// - the sound-card decoder devices (types 72, 73): the client writes each decoded tone or ID in
//   (DRV_VFO_WRITE); as an engine's second device the decoder hands it to the engine and, at the
//   next channel change after the engine took it, posts WM_SCAN_DECODE to the client's window.
//
// Neither keeps a timer; everything runs under engine_mutex.
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

#include <cstddef>

inline constexpr BYTE NULL_DEVICE_TYPE = 132;
inline constexpr BYTE DECODER_TYPE = 72;
inline constexpr BYTE SPECIAL_DECODER_TYPE = 73;

// Bytes of the settings-only device's tuning record.
inline constexpr std::size_t NULL_VFO_SQUELCH = 98;
inline constexpr std::size_t NULL_VFO_SIGNAL = 99;

// The decoder's fields: decode_pending in the position block, the client's window further on;
// the record offset of the client's window in a written tuning record.
inline constexpr std::size_t DECODER_PENDING_AT = 211;
inline constexpr std::size_t DECODER_WINDOW_AT = 1415;
inline constexpr std::size_t DECODER_VFO_WINDOW = 20;
// Where the channel's system type and fleet map go for the decoding client.
inline constexpr std::size_t CHANNEL_SYSTEM_TYPE_AT = 2751;
inline constexpr std::size_t CHANNEL_FLEET_MAP_AT = 2752;

WORD null_driver_proc(int op, device* dev, void* engine, void* pointer);
WORD decoder_driver_proc(int op, device* dev, void* engine, void* pointer);
