// What a radio model offers the operator: its receive bands, modulations, tuning steps,
// memory size and the controls a radio window may show for it. One row per radio type, kept
// in per-maker tables (radio_models_*.cpp) beside the device descriptions.
//
//   if (const RadioModelInfo* model = FindRadioModel(record.Type))
//       for (const FrequencyBand& band : model->bands) ...
#pragma once

#include "win/types.h"

#include <cstdint>
#include <span>

// A receive range, both ends included.
struct FrequencyBand {
    uint64_t lowHz;
    uint64_t highHz;
};

// Controls a model has, one bit each.
enum : DWORD {
    RADIO_CONTROL_ATTENUATOR = 0x0001,
    RADIO_CONTROL_PREAMP = 0x0002,
    RADIO_CONTROL_AGC = 0x0004,
    RADIO_CONTROL_SQUELCH = 0x0008,
    RADIO_CONTROL_VOLUME = 0x0010,
    RADIO_CONTROL_IF_BANDWIDTH = 0x0020,
    RADIO_CONTROL_NOISE_BLANKER = 0x0040,
    RADIO_CONTROL_IF_SHIFT = 0x0080,
    RADIO_CONTROL_TONE_SQUELCH = 0x0100,
    RADIO_CONTROL_SIGNAL_METER = 0x0200,
    RADIO_CONTROL_BAND_SCOPE = 0x0400,
    RADIO_CONTROL_MEMORIES = 0x0800,
    RADIO_CONTROL_KEYPAD = 0x1000,
    RADIO_CONTROL_TRUNKING = 0x2000,
    RADIO_CONTROL_BFO = 0x4000,
    RADIO_CONTROL_AFC = 0x8000,
    RADIO_CONTROL_DIGITAL_AUDIO = 0x10000,
    RADIO_CONTROL_DIRECTION_FINDING = 0x20000,
};

struct RadioModelInfo {
    BYTE type;
    std::span<const FrequencyBand> bands; // ascending, not overlapping
    std::span<const BYTE> modes;          // MOD_* codes of scan_vfo_record
    std::span<const DWORD> steps;         // tuning steps in Hz, ascending
    WORD memoryChannels;                  // 0: the model keeps no memories the program reaches
    DWORD controls;                       // RADIO_CONTROL_* bits
};

// The row of radio type `type`, or null when no model description exists for it.
const RadioModelInfo* FindRadioModel(int type);
// Whether `hz` lies in one of the model's bands.
bool RadioModelCovers(const RadioModelInfo& model, uint64_t hz);

// The per-maker tables, gathered by FindRadioModel.
std::span<const RadioModelInfo> AorRadioModels();
std::span<const RadioModelInfo> UnidenRadioModels();
std::span<const RadioModelInfo> OtherRadioModels();
std::span<const RadioModelInfo> IcomRadioModels();
