// The simulated receivers (radio types 1 VHF/UHF, 2 HF and 3 without a configuration dialog):
// a receiver driver without hardware. Every operation runs the same timer-driven command state
// machine as a real receiver, but each command is answered by a simulated reply that an engine
// timer delivers a few milliseconds later. What the receiver hears is generated: squelch
// openings by band, a signal level from the frequency, tones and trunking IDs taken from the
// scan program, DTMF digits, an audio tone for a registered wave sink, sweep measurements, and
// the replay of a WAV recording into the wide-band stream.
//
// The random generator and the 100-channel memory are shared by every simulated receiver of
// the process. Everything runs under engine_mutex (API calls and the port thread).
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

// The driver entry: entry(op, device, engine or null, pointer) -> status.
WORD simulated_driver_proc(int op, device* dev, void* engine, void* pointer);

// ---- Generators and tables -------------------------------------------------------------------

inline constexpr DWORD SIMULATED_RANDOM_SEED = 0xC0DEBAD1u;
// Next value of the shared generator: the seed's upper 16 bits in both halves.
DWORD simulated_random();
// Restarts the shared generator from `seed` (tests; the process starts from the seed above).
void simulated_random_reset(DWORD seed = SIMULATED_RANDOM_SEED);

inline constexpr int SIMULATED_CTCSS_COUNT = 50;
inline constexpr int SIMULATED_DCS_COUNT = 104;
// The standard CTCSS tones in tenths of a hertz, ascending (670 .. 2541).
extern const WORD simulated_ctcss_tones[SIMULATED_CTCSS_COUNT];
// The standard DCS codes, each the binary value of its octal code (023 .. 754).
extern const WORD simulated_dcs_codes[SIMULATED_DCS_COUNT];
inline constexpr char SIMULATED_DTMF_DIGITS[] = "0123456789*#ABCD";

// The signal level (0..255) heard on `frequency` (Hz) with the squelch open (non-zero) or closed.
BYTE simulated_signal_level(DWORD frequency, BYTE squelch_open);

// Moves a frequency outside the radio type's range into it: type 1 takes 25 MHz..1499.999999 MHz
// (else 25 MHz), type 2 100 kHz..29.999999 MHz (else 10 MHz), type 3 everything. 0 when the
// frequency was accepted, 1 when it was replaced.
WORD simulated_check_frequency(BYTE radio_type, DWORD* frequency);

// Motorola Type I: the block, fleet, subfleet and size code of `id` under an 8-block fleet map
// (one size code per block), the ID ORed with the size code's ID mask. `id` keeps its value and
// system; the other fields are written.
void simulated_type1_id(scan_id_record* id, const BYTE fleet_map[8]);

// The shared memory: channel 0..99, or null.
scan_vfo_record* simulated_memory_channel(DWORD channel);
inline constexpr DWORD SIMULATED_MEMORY_CHANNELS = 100;

// ---- Pieces the tests reach ------------------------------------------------------------------

// Opens the device's wave_path as its recording (closing any open one): WAVE_OK (0), or a
// wave_status refusal with no recording left open.
int simulated_wave_open(device* dev);
// Replays `count` bytes of the recording into the device's wide-band stream, wrapping at the
// end of the data: 0, or -1 without a recording or after a failed read (which closes it).
int simulated_wave_read(device* dev, DWORD count);
void simulated_wave_close(device* dev);
// True while the device has a recording open.
bool simulated_wave_is_open(const device* dev);
