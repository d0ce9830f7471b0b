// Radio: the description of one radio model as the program uses it: its type number, the
// flag, capability and system-type words, and what it offers the operator (bands,
// modulations, tuning steps, memories, knobs, filters, signal range), with the model's own
// checks and conversions of a tuning record. Made per type from the device table and the
// per-model tables; the receiver of a description owns it.
//
//   std::unique_ptr<Radio> radio(Radio::CreateRadio(type & 0xFF));
//   if (radio && radio->NormalizeFreq(hz)) hz = SnapIntoBands(hz);
//
// Decoder is the same for a tone reader: a device that decodes tones and IDs for a radio.
#pragma once

#include "dravik/group_objects.h"
#include "dravik/radio_model_info.h"
#include "engine/scan_records.h"
#include "win/types.h"

#include <array>
#include <span>
#include <string>
#include <vector>

struct device;
class CObjectDoc;
class CWnd;

// Capability word bits.
inline constexpr DWORD RADIO_CAP_GROUP_DOCUMENT = 0x10; // a group document of a radio without DMA profiles
// The same bit in a model's own description: the radio fixes its banks and channels, so a
// group for it keeps the radio's organization.
inline constexpr DWORD RADIO_CAP_FIXED_ORGANIZATION = 0x10;
inline constexpr DWORD RADIO_CAP_VHF_UHF = 0x80;
inline constexpr DWORD RADIO_CAP_HF = 0x100;
inline constexpr DWORD RADIO_CAP_RADIO_WINDOW = 0x400;    // a radio window may open for it
inline constexpr DWORD RADIO_CAP_MEASUREMENT = 0x400;     // measurement engines (occupancy, correlator)
inline constexpr DWORD RADIO_CAP_SPAN_SWEEP = 0x800;      // span sweeps: the RF scopes
inline constexpr DWORD RADIO_CAP_REMOTE_CONTROL = 0x1000; // the program tunes and reads it
inline constexpr DWORD RADIO_CAP_CONTROLLABLE = 0x1C00;   // any of these: a radio window may drive it
inline constexpr DWORD RADIO_CAP_CALIBRATION_TABLE = 0x2000;
inline constexpr DWORD RADIO_CAP_NAMES_IN_INFO = 0x4000; // channel names travel in the info text
inline constexpr DWORD RADIO_CAP_BANK_LETTERS = 0x20000; // banks are named by letters
inline constexpr DWORD RADIO_CAP_SELF_CALIBRATING = 0x2000000;
inline constexpr DWORD RADIO_CAP_BANK_NAMES = 0x20000000; // banks carry names

// Flags word bits.
inline constexpr DWORD RADIO_FLAG_BROWSE_ONLY = 0x80;
inline constexpr DWORD RADIO_FLAG_BROWSE_ONLY_2 = 0x100;
inline constexpr DWORD RADIO_FLAG_DMA_PROFILES = 0x200;
inline constexpr DWORD RADIO_FLAG_DIRECT_AUDIO = 0x1000;
inline constexpr DWORD RADIO_FLAG_STATUS_REFRESH = 0x2000;

// Device-kind byte: 2 when the radio is itself a tone decoder.
inline constexpr BYTE RADIO_KIND_DECODING_RADIO = 2;

// A band that starts below the scanners' usual lower edge (25 MHz) makes an HF receiver; one
// that reaches past the top of HF (30 MHz) a VHF/UHF receiver.
inline constexpr uint64_t kScannerLowerEdgeHz = 25000000;
inline constexpr uint64_t kHfUpperEdgeHz = 30000000;

// Field identifiers of the grid layouts.
enum : DWORD {
    FIELD_NAME = 1000,
    FIELD_FREQUENCY = 1001,
    FIELD_FREQUENCY_HF = 1002,
    FIELD_TONE_CODE = 1003,
    FIELD_MODULATION = 1004,
    FIELD_STEP = 1005,
    FIELD_ATTENUATOR = 1006,
    FIELD_LOCKOUT = 1007,
    FIELD_DELAY = 1008,
    FIELD_PRIORITY = 1009,
    FIELD_INFO = 1010,
    FIELD_UPPER_LIMIT = 1011,
    FIELD_TRUNK_TYPE = 1012,
    FIELD_USER_ID = 1036,
};

inline constexpr int kLayoutFieldCapacity = 50;
inline constexpr int kGridColumnCount = 10;

// The columns of one of the radio's object grids, in display order.
struct FieldLayout {
    DWORD typeCode = 0;
    BYTE count = 0;
    std::array<DWORD, kLayoutFieldCapacity> fields{};
};

// A bank's trunking: what the trunk-system dialog edits.
struct TrunkSystemSettings {
    BYTE trunkType = 0; // 0 conventional, 1 Motorola Type I, 2 Type II, 3 LTR, 6, 8, 9 EDACS
    DWORD bankFlags = 0;
    std::array<BYTE, 8> fleetMap{}; // Type I size code of blocks 0-7
};

inline constexpr DWORD BANK_FLAG_900_MHZ = 0x10;
inline constexpr DWORD BANK_FLAG_VHF = 0x20;
inline constexpr DWORD BANK_FLAG_UHF = 0x40;
inline constexpr DWORD BANK_FLAG_EDACS_ID_FORM = 0x200;
inline constexpr DWORD BANK_FLAG_EA = 0x400;

class Radio {
public:
    virtual ~Radio() = default;

    // A description of radio type `type` (its low 8 bits), or null when the number names no
    // device. Devices that are not receivers (tone readers, positioning, auxiliary devices)
    // get a description without the controllable bits.
    static Radio* CreateRadio(int type);
    // The operator's pick of the supported radio types, or null when cancelled. `selectedType`
    // is highlighted first; `flags` 0 offers every supported type. Desktop only (the
    // chooser lives in the widget library).
    static Radio* SelectRadio(CWnd* parent, int selectedType, DWORD flags);
    // The bank's trunking dialog; 1 when the operator confirmed (the settings may have
    // changed), 0 when cancelled. Desktop only.
    static int TrunkSystemOptions(TrunkSystemSettings& settings, const Radio* radio, CWnd* parent);
    // The same for a bank of a group: the group's radio type says which kinds are offered; a
    // confirmed dialog writes the bank's trunk type, flags and fleet map.
    static int TrunkSystemOptions(Group* group, Bank* bank, CWnd* parent);

    // Takes the device's current settings after a status read. The plain description keeps none.
    virtual void DynamicConfig(const device& status) { (void)status; }

    // Non-zero when `hz` lies outside the radio's coverage; inside it may move `hz` onto the
    // radio's tuning resolution. Without bands every frequency is accepted.
    virtual int NormalizeFreq(DWORD& hz) const;
    // Non-zero when `hz` lies outside the radio's coverage (the frequency itself is left).
    int CheckFreq(DWORD hz) const { return NormalizeFreq(hz); }
    // Fits the step of a sweep or search that begins at `start` to the radio: a whole
    // multiple of its tuning resolution, at least one. Non-zero, with the step left, when the
    // step is 0 or the start lies outside the coverage.
    virtual int NormalizeStep(DWORD start, DWORD* step) const;
    // Normalises a tuning record for the model; non-zero when it changed the record.
    virtual int CheckRestrictions(scan_vfo_record& record) const;
    // The model's defaults for the record's modulation: filter, bandwidth, a missing step.
    virtual void ParmDefault(scan_vfo_record& record) const;
    // A channel's tuning record completed with the model's defaults.
    virtual void ChannelDefault(scan_vfo_record& record) const;
    // The same through a channel's or a range's tuning record (a range also takes the radio
    // type); other objects are left.
    void ChannelDefault(Object* object) const;
    // Moves the record's step to the next (up non-zero) or previous step of the model's list;
    // non-zero when there is none that way (the step is left).
    virtual int StepChange(scan_vfo_record& record, int up) const;
    // A frequency as the radio's windows write it, with leading blanks.
    virtual std::string FormatFreq(DWORD hz, int hfInMHz) const;
    // Readies a sweep record for the sweep-statistics scopes: a band scope sweep of one reading
    // per step from the start, with the model's lock-up and hang times.
    virtual void ScopeSetup(scan_vfo_record& record) const;
    // Whether objects made for radio type `type` suit this radio too.
    virtual BOOL IsSimilar(int type) const;
    // The dialog of a group's (53530002) radio-wide settings; 1 when they changed. No radio
    // has one yet: the answer is 0.
    virtual int GlobalSettings(Object* object) {
        (void)object;
        return 0;
    }
    // Whether GlobalSettings shows a dialog at all: a command that would open none says why.
    virtual bool HasGlobalSettings() const { return false; }

    virtual WORD SquelchRadioToRaw(double position) const;
    virtual double SquelchRawToRadio(BYTE raw) const;
    virtual BYTE IFBandwidthToFilter(DWORD hz) const;
    virtual DWORD FilterToIFBandwidth(BYTE filter) const;
    virtual DWORD PickNearestFilter(DWORD hz) const;
    // A new group for this radio; with `fill` non-zero it holds the radio's banks, each with
    // its channels set to the radio's defaults (DMA scanners and radios without a memory
    // layout get no banks). The caller owns it.
    virtual Group* ConstructEmptyGroup(int fill) const;
    // Shapes a group to the radio's memory layout: extra banks and channels beyond what the
    // radio holds go, missing ones are added with the radio's defaults, banks and channels
    // are numbered. Objects that fit are kept as they are. Non-zero when the group cannot be
    // transferred (no group, or a radio without a memory layout); the group is then left.
    virtual int NormalizeGroup(Group* group) const;
    // Numbers a group's banks from the first bank number and their channels by the radio's
    // memory positions, in list order (past the radio's memory the count goes on). Banks the
    // radio letters get their letter when they have no name.
    virtual void EnumerateGroup(Group* group) const;
    // A typed frequency in hertz (convert_frequency with `unit`): 0 and *hz set when the text
    // is a frequency; non-zero, *hz left, when it is not.
    virtual int ConvertFreq(const char* text, DWORD* hz, int unit) const;
    // Every channel and range of a group set to the radio's defaults.
    virtual void GroupDefault(Group* group) const;
    // The description moves a whole memory itself: for the radios whose memory no command set
    // reaches the answer is a message to the operator and nothing changes (non-zero).
    virtual int Upload(CObjectDoc* document, CWnd* parent, DWORD options);
    virtual int Download(CObjectDoc* document, CWnd* parent);

    // Signal level in dBm of a raw reading: the rig's calibration table when the description
    // holds it, else the model's signal range spread over 0..255. `value` is kept for callers.
    int16_t scan_raw_to_dbm(BYTE raw, int value) const;

    // Knob position to value and back for control `control` (ReceiverControlIndex).
    int KnobToValue(int control, double position) const;
    double ValueToKnob(int control, double value) const;

    // Memory numbering. A bank index counts from 0; bank and channel numbers from the first
    // bank and channel numbers.
    WORD ChannelsInBank(int bankIndex) const;
    // The (bank, channel) numbers of memory `index` (0 .. channels - 1); false past the end.
    bool ChannelPosition(int index, WORD& bank, WORD& channel) const;
    // The channel address a transfer writes into a record for a (bank, channel) position.
    DWORD ChannelAddress(WORD bank, WORD channel) const;
    // The letter of bank index `bankIndex`, or 0 when the banks have no letters.
    char BankLetter(int bankIndex) const;

    // Field layouts: insert refuses (non-zero) into a full layout or at a bad place.
    int InsertLayoutField(int layout, int position, DWORD field);
    int RemoveLayoutField(int layout, int position);
    // Re-reads what depends on the layouts: the grid column list.
    virtual void UpdateLayouts();

    BYTE type = 0;
    DWORD flags = 0;
    DWORD capabilities = 0;
    DWORD systemTypes = 0;
    // Set to 255 by the application when a rig takes the description.
    BYTE inUse = 0;
    BYTE deviceKind = 0;
    // The model as the dialogs title it ("AOR AR8000").
    std::string modelName;
    std::string secondModelName;

    // What the model offers; empty where no per-model row describes it.
    std::span<const FrequencyBand> bands;
    std::span<const BYTE> modes;
    std::span<const DWORD> steps;
    WORD supportedModes = 0; // bit n: modulation code n
    std::string modeList;    // the supported modes' names, blank-separated
    DWORD coverageLow = 0;
    DWORD coverageHigh = 0;
    DWORD tuningResolution = 1;
    // What a sweep record carries for the driver: the lock-up time (ms) before a reading and
    // the time between readings of one point (ms).
    WORD sweepLockUp = 0;
    WORD sweepHang = 0;
    WORD memoryChannels = 0;
    BYTE firstMemory = 0;
    DWORD controls = 0; // RADIO_CONTROL_* bits

    int16_t signalMinimum = -127;
    int16_t signalMaximum = 0;
    std::array<int16_t, 256> calibration{};
    std::array<ReceiverControl, RECEIVER_CONTROL_COUNT> receiverControls{};
    float squelchDefault = 0;
    float squelchRawPerPosition = 1;
    std::span<const IFFilter> filters;
    BYTE filterCount = 0;
    float filterScale = 0;
    // Option lists, newline-separated: mode names, attenuator settings, option A, option B.
    std::string modeNames;
    std::string attenuators;
    std::string optionA;
    std::string optionB;
    DWORD frequencyLimit = 0;
    DWORD driverAudioRate = 0;
    BYTE driverAudioBits = 0;
    std::vector<FieldLayout> fieldLayouts;
    std::array<DWORD, kGridColumnCount> gridColumns{};

    // Memory layout; all 0 for a radio without a row.
    WORD banks = 0;
    WORD totalChannels = 0;
    WORD firstBank = 0;
    WORD firstChannel = 0;
    WORD channelsPerBank = 0; // AdvancePosition writes it too
    bool straightNumbering = false;
    std::string bankLetters;
    std::span<const WORD> bankSizes;
    BYTE idSlotsPerBank = 0;
    BYTE searchRanges = 0;
    BYTE transfer = 0; // MEMORY_TRANSFER_* bits
    DWORD systemKinds = 0;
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
    // The format of the audio a tone reader's driver hands over itself (sample rate, bits).
    DWORD driverAudioRate = 8000;
    BYTE driverAudioBits = 8;
};

// Modulation names by code 0..15.
const char* ModulationName(int code);
// The names some receivers give codes 0..15 instead (FSK, PM, PULSE, ...); the same as
// ModulationName where they agree.
const char* AlternateModulationName(int code);
