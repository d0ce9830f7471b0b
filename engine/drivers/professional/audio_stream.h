// The digital-audio stream device (radio type 136): a connection without commands over which
// the receiver that is an engine's main device sends its audio. The driver learns that
// receiver's type from the first scan-core call with the engine record, then hands each block
// to the client's wave sink: Ten-Tec RX331/RX340 144-byte packets, or AR5001D/AR2300 16 kHz
// 16-bit PCM (a source that wants a keep-alive every 15 s).
//
// Every routine runs under engine_mutex; the block callback on the port thread.
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

struct timer_node;

inline constexpr BYTE AUDIO_STREAM_TYPE = 136;

#pragma pack(push, 1)
struct audio_stream_area {
    DWORD source_type; // radio type of the engine's main device; 0 = not known yet
    DWORD keepalive_ms;
    DWORD keepalive_tick;
    DWORD audio_packets;
    BYTE carry_byte; // the odd last byte of a PCM block, first of the next one
    BYTE carry_present;
    BYTE keepalive_sent; // 255 once one went out: the first goes at once
};
#pragma pack(pop)
static_assert(sizeof(audio_stream_area) <= sizeof(device{}.driver_area));

inline audio_stream_area& audio_stream_fields(device* dev) {
    return *reinterpret_cast<audio_stream_area*>(dev->driver_area);
}

WORD audio_stream_driver_proc(int op, device* dev, void* engine, void* pointer);
void audio_stream_receive(void* user_data, device* dev);
DWORD audio_stream_block(void* user_data, device* dev, const BYTE* block, DWORD length);
void audio_stream_keepalive(device* dev, const scan_engine* engine);
void audio_stream_step(timer_node* node, void* user_data);
