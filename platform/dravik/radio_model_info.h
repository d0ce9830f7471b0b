// What a radio model offers the operator: its receive bands, modulations, tuning steps,
// memory size and the controls a radio window may show for it, and (through its receiver
// description and memory layout) the ranges of its knobs, its filters, its signal range and
// how its memories are numbered. One row per radio type, kept in per-maker tables
// (radio_models_*.cpp) beside the device descriptions.
//
//   if (const RadioModelInfo* model = FindRadioModel(record.Type))
//       for (const FrequencyBand& band : model->bands) ...
#pragma once

#include "win/types.h"

#include <array>
#include <cstdint>
#include <span>

// A receive range: lowHz <= f < highHz. `stepHz` is the band's tuning raster (0: none).
struct FrequencyBand {
    uint64_t lowHz;
    uint64_t highHz;
    DWORD stepHz = 0;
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
    RADIO_CONTROL_GAIN = 0x40000,
};

// The thirteen analogue receiver controls, in the order the radio view serves them.
enum ReceiverControlIndex : int {
    CONTROL_SQUELCH,
    CONTROL_VOLUME,
    CONTROL_BFO,
    CONTROL_GAIN,
    CONTROL_FILTER,
    CONTROL_FILTER_SELECT,
    CONTROL_NOTCH,
    CONTROL_VSC,
    CONTROL_VOICE_INVERSION,
    CONTROL_IF_SHIFT,
    CONTROL_ATTACK,
    CONTROL_HANG,
    CONTROL_DECAY,
    RECEIVER_CONTROL_COUNT
};

// One knob of the radio: positions minimum..maximum; value = position x scale + offset.
// BFO and IF shift also carry a step the value keeps to; the AGC knobs a style byte.
struct ReceiverControl {
    float minimum = 0;
    float maximum = 0;
    float scale = 1;
    float defaultPosition = 0;
    float offset = 0;
    int16_t step = 0;
    BYTE option = 0;
};

// One IF filter: its bandwidth, the modulation it serves by default (0xFF: any) and the
// code the radio's driver knows it by (byte 91 of a tuning record). A filter with a minimum
// is continuously variable from the minimum up to its bandwidth.
struct IFFilter {
    DWORD bandwidthHz;
    BYTE modulation;
    BYTE filterCode;
    DWORD minimumHz = 0;
};

inline constexpr BYTE kAnyModulation = 0xFF;

// How a receiver's knobs, filters, signal reading and options behave.
struct ReceiverProfile {
    int16_t signalMinimum = -127; // dBm at raw reading 0
    int16_t signalMaximum = 0;    // dBm at raw reading 255
    std::array<ReceiverControl, RECEIVER_CONTROL_COUNT> controls{};
    float squelchRawPerPosition = 1; // squelch byte per squelch knob position
    std::span<const IFFilter> filters{};
    float filterScale = 0; // Hz per filter-knob position; 0: the knob is in Hz
    // Option lists, newline-separated sub-strings: attenuator settings, option A, option B.
    const char* attenuators = "";
    const char* optionA = "";
    const char* optionB = "";
    BYTE firstMemory = 0;
    DWORD tuningResolutionHz = 1;
    WORD sweepLockUpMs = 0; // sweep timing the scopes put into their sweep records
    WORD sweepHangMs = 0;
    // Capability bits the model really has beyond its controllability (span sweeps 0x800,
    // measurement engines 0x400).
    DWORD capabilities = 0;
    DWORD flags = 0;            // flags word bits the model sets (0x200 DMA scanner profiles)
    DWORD frequencyLimitHz = 0; // 0: the top of the coverage
    DWORD driverAudioRate = 0;  // sample rate of direct digital audio
    BYTE driverAudioBits = 0;
};

// How a model's memories are numbered and moved.
struct MemoryLayout {
    WORD banks = 0;
    WORD channels = 0; // in all banks
    WORD firstBank = 0;
    WORD firstChannel = 0;
    bool straightNumbering = false;    // channel numbers run on through the banks
    const char* bankLetters = "";      // one letter per bank index, "" when banks have numbers
    std::span<const WORD> bankSizes{}; // channels of each bank when they differ; empty: equal
    BYTE idSlotsPerBank = 0;
    BYTE searchRanges = 0;
    BYTE transfer = 0;      // MEMORY_TRANSFER_* bits
    DWORD capabilities = 0; // RADIO_CAP_BANK_NAMES, RADIO_CAP_BANK_LETTERS, RADIO_CAP_NAMES_IN_INFO
    DWORD systemKinds = 1;  // bit n: system kind n can be programmed (bit 0 conventional)
    const char* secondModelName = "";
};

// The two knob styles the profiles start from: a ten-step squelch and volume (the squelch byte
// 25 a step), and the 0..255 levels of the computer-controlled receivers.
constexpr ReceiverProfile SteppedKnobReceiver(int16_t signalMinimum, int16_t signalMaximum,
                                              const char* attenuators, DWORD capabilities) {
    ReceiverProfile p;
    p.signalMinimum = signalMinimum;
    p.signalMaximum = signalMaximum;
    p.controls[CONTROL_SQUELCH] = {0, 10, 1, 2, 0};
    p.squelchRawPerPosition = 25;
    p.controls[CONTROL_VOLUME] = {0, 10, 25, 4, 0};
    p.attenuators = attenuators;
    p.capabilities = capabilities;
    return p;
}
constexpr ReceiverProfile LevelKnobReceiver(int16_t signalMinimum, int16_t signalMaximum,
                                            float squelchDefault, float volumeDefault, DWORD capabilities) {
    ReceiverProfile p;
    p.signalMinimum = signalMinimum;
    p.signalMaximum = signalMaximum;
    p.controls[CONTROL_SQUELCH] = {0, 255, 1, squelchDefault, 0};
    p.controls[CONTROL_VOLUME] = {0, 255, 1, volumeDefault, 0};
    p.controls[CONTROL_IF_SHIFT] = {-127, 127, 10, 0, 0, 10};
    p.capabilities = capabilities;
    return p;
}

// Capability words of the profiles: receivers the windows tune, measure and sweep, and those
// they tune and measure only.
inline constexpr DWORD kReceiverSweeps = 0x1C00;
inline constexpr DWORD kReceiverTunes = 0x1400;

inline constexpr BYTE MEMORY_TRANSFER_UPLOAD = 0x1;
inline constexpr BYTE MEMORY_TRANSFER_DOWNLOAD = 0x2;

struct RadioModelInfo {
    BYTE type;
    std::span<const FrequencyBand> bands; // ascending, not overlapping
    std::span<const BYTE> modes;          // MOD_* codes of scan_vfo_record
    std::span<const DWORD> steps;         // tuning steps in Hz, ascending
    WORD memoryChannels;                  // 0: the model keeps no memories the program reaches
    DWORD controls;                       // RADIO_CONTROL_* bits
    // Null: the description table of the type (or a plain receiver) supplies them.
    const ReceiverProfile* receiver = nullptr;
    const MemoryLayout* memory = nullptr;
};

// The row of radio type `type`, or null when no model description exists for it.
const RadioModelInfo* FindRadioModel(int type);
// Whether `hz` lies in one of the model's bands.
bool RadioModelCovers(const RadioModelInfo& model, uint64_t hz);

// The per-maker tables, gathered by FindRadioModel.
std::span<const RadioModelInfo> AorRadioModels();
std::span<const RadioModelInfo> UnidenRadioModels();
std::span<const RadioModelInfo> OtherRadioModels();
std::span<const RadioModelInfo> ProfessionalRadioModels();

// Descriptions of radio types whose model rows are kept in other tables, or not yet written:
// the receiver, the memory layout and, for a type without a row, its bands, modes and steps.
struct RadioDescriptionRow {
    BYTE type;
    const ReceiverProfile* receiver;
    const MemoryLayout* memory;
    std::span<const FrequencyBand> bands;
    std::span<const BYTE> modes;
    std::span<const DWORD> steps;
    DWORD controls = 0;
};
std::span<const RadioDescriptionRow> RadioDescriptionRows();
const RadioDescriptionRow* FindRadioDescription(int type);

// A memory layout that could make a caller divide by zero or walk past its bank sizes:
// no banks, no channels, fewer channels than banks, bank sizes that do not add up, or a
// letter table shorter than the banks. The tables are checked against it.
bool IsMemoryLayoutValid(const MemoryLayout& layout);
