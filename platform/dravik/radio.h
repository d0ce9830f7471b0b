// Radio: the description of one radio model as the program uses it: its type number, the
// flag, capability and system-type words, and what it offers the operator (bands,
// modulations, tuning steps, memories, controls). Made per type from the device table and
// the per-model table; the receiver of a description owns it.
//
//   std::unique_ptr<Radio> radio(Radio::CreateRadio(type & 0xFF));
//   if (radio && (radio->capabilities & RADIO_CAP_CONTROLLABLE)) ...
//
// Decoder is the same for a tone reader: a device that decodes tones and IDs for a radio.
#pragma once

#include "dravik/radio_model_info.h"
#include "win/types.h"

#include <span>
#include <string>

struct device;

// Capability word bits.
inline constexpr DWORD RADIO_CAP_VHF_UHF = 0x80;
inline constexpr DWORD RADIO_CAP_HF = 0x100;
inline constexpr DWORD RADIO_CAP_RADIO_WINDOW = 0x400;  // a radio window may open for it
inline constexpr DWORD RADIO_CAP_CONTROLLABLE = 0x1C00; // any of these: a radio window may drive it
inline constexpr DWORD RADIO_CAP_CALIBRATION_TABLE = 0x2000;
inline constexpr DWORD RADIO_CAP_SELF_CALIBRATING = 0x2000000;

// Flags word bits.
inline constexpr DWORD RADIO_FLAG_BROWSE_ONLY = 0x80;
inline constexpr DWORD RADIO_FLAG_BROWSE_ONLY_2 = 0x100;
inline constexpr DWORD RADIO_FLAG_DMA_PROFILES = 0x200;
inline constexpr DWORD RADIO_FLAG_DIRECT_AUDIO = 0x1000;
inline constexpr DWORD RADIO_FLAG_STATUS_REFRESH = 0x2000;

// A band that starts below the scanners' usual lower edge (25 MHz) makes an HF receiver; one
// that reaches the top of HF (30 MHz) or beyond a VHF/UHF receiver.
inline constexpr uint64_t kScannerLowerEdgeHz = 25000000;
inline constexpr uint64_t kHfUpperEdgeHz = 30000000;

class Radio {
public:
    virtual ~Radio() = default;

    // A description of radio type `type` (its low 8 bits), or null when the number names no
    // device. Devices that are not receivers (tone readers, positioning, auxiliary devices)
    // get a description without the controllable bits.
    static Radio* CreateRadio(int type);

    // Takes the device's current settings after a status read. The plain description keeps none.
    virtual void DynamicConfig(const device& status) { (void)status; }

    BYTE type = 0;
    DWORD flags = 0;
    DWORD capabilities = 0;
    DWORD systemTypes = 0;
    // Set to 255 by the application when a rig takes the description.
    BYTE inUse = 0;
    // The model as the dialogs title it ("AOR AR8000").
    std::string modelName;
    // What the model offers; empty where no per-model row describes it yet.
    std::span<const FrequencyBand> bands;
    std::span<const BYTE> modes;
    std::span<const DWORD> steps;
    WORD memoryChannels = 0;
    DWORD controls = 0; // RADIO_CONTROL_* bits
};

class Decoder {
public:
    virtual ~Decoder() = default;

    // A tone reader of type `type` (its low 8 bits), or null when the number names none: a
    // tone reader, or an auxiliary device that works beside a radio as its second device; not
    // a receiver, a positioning device or an unknown number.
    static Decoder* CreateDecoder(int type);

    BYTE type = 0;
    DWORD systemTypes = 0; // the code kinds it decodes
    std::string modelName;
};
