// Device(type): what the system knows of each radio type 1..kHighestRadioType, read from one data table
// (device_table.cpp), the only place where per-type facts live.
//
//   Device descriptor(record.Type);
//   if (descriptor.Type() != record.Type) ...          // a number without a description
//   descriptor.DeviceDefault(&record, 255);            // a new record with the type's defaults
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

#include <cstddef>
#include <span>

struct device;

// Device classes, the byte that files a radio type.
enum : BYTE {
    DEVICE_CLASS_RADIO = 0,
    DEVICE_CLASS_TONE_READER = 1,
    DEVICE_CLASS_DECODING_RADIO = 2, // a radio that also decodes tones and IDs as a second device
    DEVICE_CLASS_LIST_DEVICE = 3,    // kept in the radio list, not decoder hardware
    DEVICE_CLASS_POSITIONING = 4,    // GPS receiver, compass, attitude and heading reference
    DEVICE_CLASS_AUXILIARY = 5,
    DEVICE_CLASS_AUDIO_SWITCHER = 6,
};

// Capability word bits.
inline constexpr DWORD DEVICE_CAP_TAPE_OUT_NOTICE = 0x0400; // warn about the recording output jack
inline constexpr DWORD DEVICE_CAP_DIGITAL_AUDIO = 0x1000;   // offers direct digital audio

// System-type word: bit k set when the type decodes code kind k (1 Motorola Type I,
// 2 Motorola Type II, 3 LTR, 4 CTCSS, 5 DCS, 6 EDACS, 12 digital).
inline constexpr DWORD SYSTEM_MOTOROLA_I = 1u << 1;
inline constexpr DWORD SYSTEM_MOTOROLA_II = 1u << 2;
inline constexpr DWORD SYSTEM_LTR = 1u << 3;
inline constexpr DWORD SYSTEM_CTCSS = 1u << 4;
inline constexpr DWORD SYSTEM_DCS = 1u << 5;
inline constexpr DWORD SYSTEM_EDACS = 1u << 6;
inline constexpr DWORD SYSTEM_DIGITAL = 1u << 12;

// The default of every device-section key that depends on the type. Line codes are the
// record's: Dbits 2 means 7 data bits (3, any other, 8), Sbits 1 two stop bits; Baud 65535
// stands for 115200. The slew rate is factor × 10^(exponent − 1) Hz per ms.
struct DeviceKeyDefaults {
    WORD port = 0;
    WORD baud = 0;
    WORD dbits = 0, sbits = 0, parity = 0, signal = 0, share = 0, address = 0;
    WORD slewFactor = 0, slewExponent = 0;
    WORD minLockup = 0, maxLockup = 0, amAddLock = 0, cmdDelay = 0, minDwell = 0, falseAlarm = 0, obsReqd = 0,
         toneWait = 0;
    WORD option1 = 0, option2 = 0, option3 = 0, option4 = 0;
};

// The device-section keys whose default is the model's, each with the record field it fills
// (Port and Share, which have rules of their own, and the slew pair are not among them), in
// the order the settings are written.
struct ModelKey {
    const char* key;
    std::size_t offset; // into the packed device record
    std::size_t width;  // bytes: 1 or 2
    WORD DeviceKeyDefaults::*modelDefault;
    bool timing; // one of the eight timing keys
};
std::span<const ModelKey> ModelKeys();
// The record field of a key, and storing a value into it (cut to the field's width).
DWORD GetRecordField(const device* record, const ModelKey& key);
void SetRecordField(device* record, const ModelKey& key, DWORD value);

// One row of the table.
struct DeviceTypeInfo {
    BYTE type;
    BYTE deviceClass;
    WORD dialog;             // the model's settings dialog template
    const char* shortName;   // at most 20 characters; names tags and "%sComPort"
    const char* displayName; // the model as the dialogs title it
    const char* description;
    DWORD capabilities;
    DWORD systemTypes;
    WORD baudMask;                      // bit i offers rate i of 300, 600, ... 115200; 0 counts as 0x007F
    BYTE lowestAddress, highestAddress; // no range unless lowest < highest
    const char* versions;               // radio versions, newline-separated
    BYTE switcherChannels, switcherFirstChannel;
    DeviceKeyDefaults defaults;
};

// The row of `type`, or null when the number has no description.
const DeviceTypeInfo* FindDeviceType(int type);
// The row every number without a description reads (type 0, all empty).
const DeviceTypeInfo& NoDeviceDescription();
// The highest radio type number (the engine's record holds the same types).
inline constexpr int kHighestRadioType = SCAN_HIGHEST_RADIO_TYPE;

// Model families: radio types the program handles alike beyond their device row (one memory
// transfer procedure, one scanner generation's command set). A type belongs to one family at
// most; its traits tell the family's models apart.
enum class ModelFamily : BYTE {
    None,
    AR8000,
    AR8200,   // AR8200, AR8600, AR8200 Mark II and QT-640: one command set
    R10,      // its memory moves as one clone image
    BC895XLT, // the Trunk Trackers programmed through the keypad commands, model by model
    BC245XLT,
    BC780XLT,
    PRO2052,
    BC785D, // BC785D, BC250D, BC796D and BC296D
    BCT8,
    SelfTransferring, // the core library's description moves the memory itself
    TrunkTrackerIV,   // the scanners programmed through DMA profiles
};

// Model traits, one bit each.
// The memory moves bank by bank through the keypad command set; the operator picks the banks.
inline constexpr DWORD MODEL_KEYPAD_TRANSFER = 0x01;
// The memory transfer offers the AOR parts: channels, search banks, settings.
inline constexpr DWORD MODEL_AOR_TRANSFER = 0x02;
// A TrunkTracker IV whose trunked systems hold sites; it also answers the ESN, GPS and
// location-alert commands. The others keep a trunked system's single site as a group.
inline constexpr DWORD MODEL_HOLDS_SITES = 0x04;
// A TrunkTracker IV of the XT generation's command set.
inline constexpr DWORD MODEL_XT = 0x08;
// A hand-held TrunkTracker IV: no location-alert buttons, memory report or backlight colour,
// and no second display option.
inline constexpr DWORD MODEL_HANDHELD = 0x10;
// A USB computer receiver: its sound device comes with it, and its record may name the first
// receiver present instead of a port.
inline constexpr DWORD MODEL_USB_RECEIVER = 0x20;
// Two receivers, main and sub, configured as two records: the main one's engine leads the pair
// and its band scope serves both.
inline constexpr DWORD MODEL_DUAL_RECEIVER = 0x40;
// The radio reports the decoded ID itself: a closed squelch does not clear it.
inline constexpr DWORD MODEL_REPORTS_DECODED_ID = 0x80;
// The radio's window has a band scope pane.
inline constexpr DWORD MODEL_BAND_SCOPE = 0x100;
// A trunking decoder board: its window has the trunking data analyzer, and a memory download
// asks whether it runs stand-alone.
inline constexpr DWORD MODEL_TRUNK_ANALYZER = 0x200;
// A TrunkTracker IV of the first command set: no opening message, contrast, band limits,
// service search or tone-out settings, the weather priority instead of the weather settings,
// and shorter lines.
inline constexpr DWORD MODEL_FIRST_COMMAND_SET = 0x400;
// A TrunkTracker IV of the second command set, before sites: its system, talk group, frequency,
// service and weather lines stop short of the fields the models holding sites added, and it
// searches twelve services.
inline constexpr DWORD MODEL_SECOND_COMMAND_SET = 0x800;
// A TrunkTracker IV that decodes digital (APCO 25) systems. Its channel lines carry the audio
// mode; of the second command set, only the digital model's lines carry the P25 mode and
// threshold, the close call and the tone-out's second tone fields.
inline constexpr DWORD MODEL_DIGITAL = 0x1000;
// A TrunkTracker IV whose backlight takes any of its colours; the others that hold sites and are
// not hand-held choose red or green.
inline constexpr DWORD MODEL_COLOR_BACKLIGHT = 0x2000;
// A tone reader that shows no DTMF text: its decoder bar has no text label.
inline constexpr DWORD MODEL_NO_DTMF_TEXT = 0x4000;
// A memory transfer that only asks the operator to confirm that the whole memory is replaced:
// no bank or channel choices.
inline constexpr DWORD MODEL_WHOLE_MEMORY_TRANSFER = 0x8000;
// The BC780XLT itself, not its U-prefixed twin: it keeps a list of FIPS codes (its weather alerts
// by county), and the first button of its service search reads "Special".
inline constexpr DWORD MODEL_FIPS_CODES = 0x10000;

// The family of radio type `type` (ModelFamily::None for a type in none).
ModelFamily FamilyOfType(int type);
// Whether radio type `type` has every bit of `traits`.
bool TypeHasTraits(int type, DWORD traits);

class Device {
public:
    explicit Device(int type);
    virtual ~Device();

    // The type described: differs from the one asked for (it is 0) when that number has no
    // description.
    BYTE Type() const { return info_->type; }
    bool IsValid() const { return info_->type != 0; }
    BYTE DeviceClass() const { return info_->deviceClass; }
    // The number of the model's settings dialog template.
    UINT DialogNumber() const { return info_->dialog; }
    const char* ShortName() const { return info_->shortName; }
    const char* DisplayName() const { return info_->displayName; }
    const char* Description() const { return info_->description; }
    DWORD Capabilities() const { return info_->capabilities; }
    DWORD SystemTypes() const { return info_->systemTypes; }
    WORD BaudMask() const { return info_->baudMask; }
    BYTE LowestAddress() const { return info_->lowestAddress; }
    BYTE HighestAddress() const { return info_->highestAddress; }
    const char* Versions() const { return info_->versions; }
    BYTE SwitcherChannels() const { return info_->switcherChannels; }
    BYTE SwitcherFirstChannel() const { return info_->switcherFirstChannel; }
    const DeviceKeyDefaults& Defaults() const { return info_->defaults; }
    // The slew word as the dialogs edit it: exponent × 65536 + factor.
    DWORD DefaultSlewWord() const;

    // flag 255: a new record gets the type's defaults, the type itself included (switchers:
    // channel count in Option1, first channel in Option2). flag 0: only the slew word and the
    // eight timing fields go back to the defaults. Nothing happens for an invalid type.
    void DeviceDefault(device* record, BYTE flag) const;

private:
    const DeviceTypeInfo* info_;
};
