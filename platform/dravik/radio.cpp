#include "dravik/radio.h"

#include "dravik/device_descriptor.h"
#include "dravik/frequency_format.h"
#include "dravik/scan_app.h"
#include "win/dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

static_assert(sizeof(scan_vfo_record) == 129);

namespace {

// Tuning-record fields that have no name of their own in the record: offsets into its bytes.
constexpr size_t kNotchOffset = 56;
constexpr size_t kBandwidthOffset = 58;
constexpr size_t kAttackOffset = 78;
constexpr size_t kHangOffset = 80;
constexpr size_t kDecayOffset = 82;
constexpr size_t kBfoOffset = 84;
constexpr size_t kIfShiftOffset = 86;
constexpr size_t kGainOffset = 93;
static_assert(offsetof(scan_vfo_record, model_byte_93) == kGainOffset);
static_assert(offsetof(scan_vfo_record, model_fields_44) + 12 == kNotchOffset);
static_assert(offsetof(scan_vfo_record, model_fields_70) + 16 == kIfShiftOffset);

template <class T> T ReadField(const scan_vfo_record& record, size_t offset) {
    T value;
    std::memcpy(&value, reinterpret_cast<const BYTE*>(&record) + offset, sizeof value);
    return value;
}

template <class T> bool WriteField(scan_vfo_record& record, size_t offset, T value) {
    if (ReadField<T>(record, offset) == value) return false;
    std::memcpy(reinterpret_cast<BYTE*>(&record) + offset, &value, sizeof value);
    return true;
}

const char* const kModulationNames[16] = {"FM",   "AM",     "FM-W",   "USB",    "LSB", "CW",
                                          "RTTY", "FAX",    "ECSS-U", "ECSS-L", "SSB", "FM-N",
                                          "AM-N", "AM-SYN", "AM-W",   "CW-N"};
// The names of the receivers that use the codes for other modes.
const char* const kAlternateModulationNames[16] = {"FM",   "AM",  "FM-W",  "USB", "LSB", "CW",
                                                   "FSK",  "PM",  "PULSE", "BYP", "ISB", "P25",
                                                   "AM-N", "SAM", "IFT",   "LOG"};

// The knob's own rounding: whole part, plus one from a half up; negative values keep their
// whole part.
double RoundPosition(double position) {
    if (!std::isfinite(position)) return 0;
    if (position < 0) return std::trunc(position);
    const double whole = std::floor(position);
    return position - whole >= 0.5 ? whole + 1 : whole;
}

long long ClampToInt(double value) {
    if (!std::isfinite(value)) return 0;
    if (value >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<long long>(value);
}

// Field layouts every radio starts from; the application adapts them per radio.
std::vector<FieldLayout> DefaultLayouts(bool hf, bool trunking) {
    auto make = [](DWORD typeCode, std::initializer_list<DWORD> fields) {
        FieldLayout layout;
        layout.typeCode = typeCode;
        for (DWORD field : fields)
            layout.fields[layout.count++] = field;
        return layout;
    };
    const DWORD frequency = hf ? FIELD_FREQUENCY_HF : FIELD_FREQUENCY;
    std::vector<FieldLayout> layouts;
    layouts.push_back(trunking ? make(OBJECT_TYPE_BANK, {FIELD_NAME, FIELD_TRUNK_TYPE, FIELD_INFO})
                               : make(OBJECT_TYPE_BANK, {FIELD_NAME, FIELD_INFO}));
    layouts.push_back(
        make(OBJECT_TYPE_CHAN, {FIELD_NAME, frequency, FIELD_MODULATION, FIELD_STEP, FIELD_ATTENUATOR,
                                FIELD_LOCKOUT, FIELD_DELAY, FIELD_PRIORITY, FIELD_INFO}));
    layouts.push_back(
        make(OBJECT_TYPE_RANGE, {FIELD_NAME, frequency, FIELD_UPPER_LIMIT, FIELD_MODULATION, FIELD_STEP}));
    if (trunking)
        layouts.push_back(make(OBJECT_TYPE_USER, {FIELD_NAME, FIELD_USER_ID, FIELD_LOCKOUT, FIELD_INFO}));
    return layouts;
}

// What a receiver without a description of its own gets: a plain knob set.
const ReceiverProfile& PlainReceiver() {
    static constexpr ReceiverProfile profile = SteppedKnobReceiver(-127, 0, "", kReceiverTunes);
    return profile;
}

void TakeProfile(Radio& radio, const ReceiverProfile& profile) {
    radio.signalMinimum = profile.signalMinimum;
    radio.signalMaximum = profile.signalMaximum;
    radio.receiverControls = profile.controls;
    radio.squelchDefault = profile.controls[CONTROL_SQUELCH].defaultPosition;
    radio.squelchRawPerPosition = profile.squelchRawPerPosition;
    radio.filters = profile.filters;
    // Several modulations may name one filter: the count is of distinct filter codes.
    std::array<bool, 256> seen{};
    radio.filterCount = 0;
    for (const IFFilter& filter : profile.filters)
        if (!seen[filter.filterCode]) {
            seen[filter.filterCode] = true;
            ++radio.filterCount;
        }
    radio.filterScale = profile.filterScale;
    radio.attenuators = profile.attenuators;
    radio.optionA = profile.optionA;
    radio.optionB = profile.optionB;
    radio.firstMemory = profile.firstMemory;
    radio.tuningResolution = profile.tuningResolutionHz ? profile.tuningResolutionHz : 1;
    radio.sweepLockUp = profile.sweepLockUpMs;
    radio.sweepHang = profile.sweepHangMs;
    radio.flags |= profile.flags;
    radio.frequencyLimit = profile.frequencyLimitHz;
    radio.driverAudioRate = profile.driverAudioRate;
    radio.driverAudioBits = profile.driverAudioBits;
}

void TakeLayout(Radio& radio, const MemoryLayout& layout) {
    // The tables are checked when built (a unit test walks every row); a bad row still gives
    // no layout rather than a zero to divide by.
    if (!IsMemoryLayoutValid(layout)) return;
    radio.banks = layout.banks;
    radio.totalChannels = layout.channels;
    radio.firstBank = layout.firstBank;
    radio.firstChannel = layout.firstChannel;
    radio.channelsPerBank = static_cast<WORD>(layout.channels / layout.banks);
    radio.straightNumbering = layout.straightNumbering;
    radio.bankLetters = layout.bankLetters;
    radio.bankSizes = layout.bankSizes;
    radio.idSlotsPerBank = layout.idSlotsPerBank;
    radio.searchRanges = layout.searchRanges;
    radio.transfer = layout.transfer;
    radio.capabilities |= layout.capabilities;
    radio.systemKinds = layout.systemKinds;
    radio.secondModelName = layout.secondModelName;
}

// What follows from the tables: the mode mask and texts, the coverage, the band bits.
void DeriveFromTables(Radio& radio) {
    for (BYTE mode : radio.modes)
        if (mode < 16) radio.supportedModes |= WORD(1u << mode);
    for (int code = 0; code < 16; ++code) {
        if (!(radio.supportedModes & (1u << code))) continue;
        if (!radio.modeList.empty()) radio.modeList += ' ';
        radio.modeList += kModulationNames[code];
        radio.modeNames += kModulationNames[code];
        radio.modeNames += '\n';
    }
    if (!radio.bands.empty()) {
        radio.coverageLow = static_cast<DWORD>(std::min<uint64_t>(radio.bands.front().lowHz, 0xFFFFFFFFu));
        radio.coverageHigh =
            static_cast<DWORD>(std::min<uint64_t>(radio.bands.back().highHz - 1, 0xFFFFFFFFu));
    }
    if (!radio.frequencyLimit) radio.frequencyLimit = radio.coverageHigh ? radio.coverageHigh : 0xFFFFFFFFu;
    for (const FrequencyBand& band : radio.bands) {
        if (band.lowHz < kScannerLowerEdgeHz) radio.capabilities |= RADIO_CAP_HF;
        if (band.highHz > kHfUpperEdgeHz) radio.capabilities |= RADIO_CAP_VHF_UHF;
    }
}

} // namespace

const char* ModulationName(int code) {
    return kModulationNames[code & 15];
}

const char* AlternateModulationName(int code) {
    return kAlternateModulationNames[code & 15];
}

Radio* Radio::CreateRadio(int type) {
    const Device descriptor(type & 0xFF);
    if (!descriptor.IsValid()) return nullptr;
    auto* radio = new Radio;
    radio->type = descriptor.Type();
    radio->systemTypes = descriptor.SystemTypes();
    radio->modelName = descriptor.DisplayName() ? descriptor.DisplayName() : "";
    const BYTE deviceClass = descriptor.DeviceClass();
    radio->deviceKind = deviceClass;
    if (descriptor.Capabilities() & DEVICE_CAP_DIGITAL_AUDIO) radio->flags |= RADIO_FLAG_DIRECT_AUDIO;

    const RadioModelInfo* model = FindRadioModel(radio->type);
    const RadioDescriptionRow* description = FindRadioDescription(radio->type);
    if (model) {
        radio->bands = model->bands;
        radio->modes = model->modes;
        radio->steps = model->steps;
        radio->memoryChannels = model->memoryChannels;
        radio->controls = model->controls;
    } else if (description) {
        radio->bands = description->bands;
        radio->modes = description->modes;
        radio->steps = description->steps;
        radio->controls = description->controls;
    }
    const ReceiverProfile* receiver = model && model->receiver ? model->receiver
                                      : description            ? description->receiver
                                                               : nullptr;
    const MemoryLayout* memory = model && model->memory ? model->memory
                                 : description          ? description->memory
                                                        : nullptr;

    // Receivers (also those that decode as a second device) are driven from a radio window;
    // tone readers, positioning and auxiliary devices are not radios to control.
    const bool receiverClass =
        deviceClass == DEVICE_CLASS_RADIO || deviceClass == DEVICE_CLASS_DECODING_RADIO;
    if (receiverClass) {
        const ReceiverProfile& profile = receiver ? *receiver : PlainReceiver();
        TakeProfile(*radio, profile);
        radio->capabilities |= profile.capabilities ? profile.capabilities : PlainReceiver().capabilities;
        if (!radio->memoryChannels && memory) radio->memoryChannels = memory->channels;
        if (memory) TakeLayout(*radio, *memory);
        if ((radio->flags & RADIO_FLAG_DIRECT_AUDIO) && !radio->driverAudioRate) {
            radio->driverAudioRate = 48000;
            radio->driverAudioBits = 16;
        }
    }

    DeriveFromTables(*radio);
    if (receiverClass) {
        radio->fieldLayouts =
            DefaultLayouts(!(radio->capabilities & RADIO_CAP_VHF_UHF) && (radio->capabilities & RADIO_CAP_HF),
                           (radio->controls & RADIO_CONTROL_TRUNKING) != 0);
        radio->UpdateLayouts();
        CScanApp::GetScanApp()->AdjustRadioLayout(radio);
    }
    return radio;
}

Decoder* Decoder::CreateDecoder(int type) {
    const Device descriptor(type & 0xFF);
    // A tone reader proper, or an auxiliary device that runs beside a radio as its second
    // device (a direction finder, the digital audio stream of a receiver).
    const BYTE deviceClass = descriptor.DeviceClass();
    if (!descriptor.IsValid() ||
        (deviceClass != DEVICE_CLASS_TONE_READER && deviceClass != DEVICE_CLASS_AUXILIARY))
        return nullptr;
    auto* decoder = new Decoder;
    decoder->type = descriptor.Type();
    decoder->systemTypes = descriptor.SystemTypes();
    decoder->modelName = descriptor.DisplayName() ? descriptor.DisplayName() : "";
    return decoder;
}

// ---- Frequencies and tuning records -----------------------------------------------------------

int Radio::NormalizeFreq(DWORD& hz) const {
    for (const FrequencyBand& band : bands) {
        if (hz < band.lowHz || hz >= band.highHz) continue;
        if (tuningResolution > 1) {
            uint64_t snapped = (uint64_t(hz) + tuningResolution / 2) / tuningResolution * tuningResolution;
            if (snapped >= band.highHz) snapped -= tuningResolution;
            if (snapped < band.lowHz) snapped = band.lowHz;
            hz = static_cast<DWORD>(snapped);
        }
        return 0;
    }
    return bands.empty() ? 0 : 1;
}

int Radio::NormalizeStep(DWORD start, DWORD* step) const {
    if (!step || *step == 0) return 1;
    if (NormalizeFreq(start)) return 1;
    if (tuningResolution > 1) {
        uint64_t fitted = (uint64_t(*step) + tuningResolution / 2) / tuningResolution * tuningResolution;
        if (fitted == 0) fitted = tuningResolution;
        *step =
            static_cast<DWORD>(std::min<uint64_t>(fitted, 0xFFFFFFFFu / tuningResolution * tuningResolution));
    }
    return 0;
}

int Radio::CheckRestrictions(scan_vfo_record& record) const {
    bool changed = false;
    if (supportedModes && (record.modulation >= 16 || !(supportedModes & (1u << record.modulation)))) {
        record.modulation = modes.front();
        changed = true;
    }
    DWORD frequency = record.frequency;
    if (NormalizeFreq(frequency) == 0 && frequency != record.frequency) {
        record.frequency = frequency;
        changed = true;
    }

    if (!filters.empty()) {
        const IFFilter* filter = nullptr;
        for (const IFFilter& candidate : filters)
            if (candidate.filterCode == record.bandwidth) filter = &candidate;
        if (!filter) {
            const DWORD wanted = ReadField<DWORD>(record, kBandwidthOffset);
            const BYTE code = wanted ? IFBandwidthToFilter(wanted) : filters.front().filterCode;
            for (const IFFilter& candidate : filters)
                if (candidate.filterCode == code) filter = &candidate;
            record.bandwidth = code;
            changed = true;
        }
        DWORD bandwidth = ReadField<DWORD>(record, kBandwidthOffset);
        if (filter->minimumHz) // continuously variable: keep the bandwidth inside the filter's range
            bandwidth = std::clamp(bandwidth, filter->minimumHz, filter->bandwidthHz);
        else
            bandwidth = filter->bandwidthHz;
        changed |= WriteField<DWORD>(record, kBandwidthOffset, bandwidth);
    }

    // Each knob's value stays inside what its positions can reach.
    auto clampControl = [&](int control, size_t offset, auto sample) {
        using T = decltype(sample);
        const ReceiverControl& knob = receiverControls[control];
        if (knob.maximum <= knob.minimum) return;
        long long low = KnobToValue(control, knob.minimum);
        long long high = KnobToValue(control, knob.maximum);
        if (low > high) std::swap(low, high);
        low = std::max<long long>(low, std::numeric_limits<T>::min());
        high = std::min<long long>(high, std::numeric_limits<T>::max());
        long long value = std::clamp<long long>(ReadField<T>(record, offset), low, high);
        if (knob.step > 0 && value % knob.step != 0) value = value / knob.step * knob.step;
        changed |= WriteField<T>(record, offset, static_cast<T>(value));
    };
    clampControl(CONTROL_GAIN, kGainOffset, BYTE{});
    clampControl(CONTROL_BFO, kBfoOffset, int16_t{});
    clampControl(CONTROL_IF_SHIFT, kIfShiftOffset, int16_t{});
    clampControl(CONTROL_NOTCH, kNotchOffset, int16_t{});
    clampControl(CONTROL_ATTACK, kAttackOffset, WORD{});
    clampControl(CONTROL_HANG, kHangOffset, WORD{});
    clampControl(CONTROL_DECAY, kDecayOffset, WORD{});

    if (!attenuators.empty()) {
        const int settings = int(std::count(attenuators.begin(), attenuators.end(), '\n')) +
                             (attenuators.back() == '\n' ? 0 : 1);
        if (record.attenuation >= settings) {
            record.attenuation = static_cast<BYTE>(settings - 1);
            changed = true;
        }
    }
    return changed ? 1 : 0;
}

void Radio::ParmDefault(scan_vfo_record& record) const {
    if (!filters.empty()) {
        const IFFilter* chosen = &filters.front();
        for (const IFFilter& filter : filters)
            if (filter.modulation == record.modulation) {
                chosen = &filter;
                break;
            }
        record.bandwidth = chosen->filterCode;
        WriteField<DWORD>(record, kBandwidthOffset, chosen->bandwidthHz);
    }
    if (record.step == 0) {
        for (const FrequencyBand& band : bands)
            if (record.frequency >= band.lowHz && record.frequency < band.highHz) record.step = band.stepHz;
        if (record.step == 0 && !steps.empty()) record.step = steps.front();
    }
}

void Radio::ChannelDefault(scan_vfo_record& record) const {
    if (supportedModes && (record.modulation >= 16 || !(supportedModes & (1u << record.modulation))))
        record.modulation = modes.front();
    auto knobDefault = [&](int control) {
        const ReceiverControl& knob = receiverControls[control];
        return KnobToValue(control, knob.defaultPosition);
    };
    if (receiverControls[CONTROL_GAIN].maximum > receiverControls[CONTROL_GAIN].minimum)
        record.model_byte_93 = static_cast<BYTE>(std::clamp(knobDefault(CONTROL_GAIN), 0, 255));
    const std::pair<int, size_t> signedKnobs[] = {
        {CONTROL_BFO, kBfoOffset}, {CONTROL_IF_SHIFT, kIfShiftOffset}, {CONTROL_NOTCH, kNotchOffset}};
    for (auto [control, offset] : signedKnobs)
        if (receiverControls[control].maximum > receiverControls[control].minimum)
            WriteField<int16_t>(record, offset,
                                static_cast<int16_t>(std::clamp(knobDefault(control), -32767, 32767)));
    // The AGC times start at their default position times their scale, as the radio view
    // loads them.
    const std::pair<int, size_t> agcKnobs[] = {
        {CONTROL_ATTACK, kAttackOffset}, {CONTROL_HANG, kHangOffset}, {CONTROL_DECAY, kDecayOffset}};
    for (auto [control, offset] : agcKnobs) {
        const ReceiverControl& knob = receiverControls[control];
        if (knob.maximum > knob.minimum)
            WriteField<WORD>(record, offset,
                             static_cast<WORD>(std::clamp<long long>(
                                 ClampToInt(knob.defaultPosition * knob.scale), 0, 65535)));
    }
    ParmDefault(record);
    CheckRestrictions(record);
}

int Radio::StepChange(scan_vfo_record& record, int up) const {
    if (up) {
        for (DWORD step : steps)
            if (step > record.step) {
                record.step = step;
                return 0;
            }
    } else {
        for (auto it = steps.rbegin(); it != steps.rend(); ++it)
            if (*it < record.step) {
                record.step = *it;
                return 0;
            }
    }
    return 1;
}

std::string Radio::FormatFreq(DWORD hz, int hfInMHz) const {
    if ((capabilities & RADIO_CAP_VHF_UHF) || (!(capabilities & RADIO_CAP_HF) && hz >= kHfUpperEdgeHz))
        return format_freq_vhf(hz);
    return hfInMHz ? format_freq_lhf(hz) : format_freq_hf(hz);
}

void Radio::ScopeSetup(scan_vfo_record& record) const {
    record.frequency = record.low_limit;
    record.dwell = 1;
    record.lockup = sweepLockUp;
    record.hang = sweepHang;
    record.hit_limit = 255;       // a band scope sweep: engine mode 4
    record.lockout_counter = 255; // sweep again after the stop
}

BOOL Radio::IsSimilar(int other) const {
    if ((other & 0xFF) == type) return TRUE;
    // Models of one family share their tables: the same bands and the same memory layout.
    const RadioModelInfo* mine = FindRadioModel(type);
    const RadioModelInfo* theirs = FindRadioModel(other & 0xFF);
    if (!mine || !theirs || mine->bands.empty()) return FALSE;
    return mine->bands.data() == theirs->bands.data() && mine->memory && mine->memory == theirs->memory;
}

// ---- Knobs, squelch, filters and signal --------------------------------------------------------

int Radio::KnobToValue(int control, double position) const {
    if (control < 0 || control >= RECEIVER_CONTROL_COUNT) return 0;
    const ReceiverControl& knob = receiverControls[control];
    const double steps = RoundPosition(position - knob.minimum);
    return static_cast<int>(ClampToInt((knob.minimum + steps) * knob.scale + knob.offset));
}

double Radio::ValueToKnob(int control, double value) const {
    if (control < 0 || control >= RECEIVER_CONTROL_COUNT) return 0;
    const ReceiverControl& knob = receiverControls[control];
    if (knob.scale == 0) return knob.minimum;
    return (value - knob.offset) / knob.scale;
}

WORD Radio::SquelchRadioToRaw(double position) const {
    const double raw = RoundPosition(position) * squelchRawPerPosition;
    return static_cast<WORD>(std::clamp<long long>(ClampToInt(std::round(raw)), 0, 255));
}

double Radio::SquelchRawToRadio(BYTE raw) const {
    if (squelchRawPerPosition == 0) return 0;
    return std::round(raw / squelchRawPerPosition);
}

BYTE Radio::IFBandwidthToFilter(DWORD hz) const {
    const IFFilter* best = nullptr;
    DWORD bestDistance = 0;
    for (const IFFilter& filter : filters) {
        if (filter.minimumHz && hz >= filter.minimumHz && hz <= filter.bandwidthHz) return filter.filterCode;
        const DWORD distance = hz > filter.bandwidthHz ? hz - filter.bandwidthHz : filter.bandwidthHz - hz;
        if (!best || distance < bestDistance) {
            best = &filter;
            bestDistance = distance;
        }
    }
    return best ? best->filterCode : 0;
}

DWORD Radio::FilterToIFBandwidth(BYTE filter) const {
    for (const IFFilter& candidate : filters)
        if (candidate.filterCode == filter) return candidate.bandwidthHz;
    return 0;
}

DWORD Radio::PickNearestFilter(DWORD hz) const {
    if (filters.empty()) return hz;
    for (const IFFilter& filter : filters)
        if (filter.minimumHz && hz >= filter.minimumHz && hz <= filter.bandwidthHz) return hz;
    return FilterToIFBandwidth(IFBandwidthToFilter(hz));
}

int16_t Radio::scan_raw_to_dbm(BYTE raw, int value) const {
    (void)value;
    if (capabilities & RADIO_CAP_CALIBRATION_TABLE) return calibration[raw];
    return static_cast<int16_t>(signalMinimum + (int(signalMaximum) - signalMinimum) * raw / 255);
}

// ---- Memory -------------------------------------------------------------------------------------

int Radio::Upload(CObjectDoc* document, CWnd* parent, DWORD options) {
    (void)document;
    (void)parent;
    (void)options;
    const std::string text = "Memory transfer is not available for the " + modelName + ".";
    MessageBeep(MB_ICONINFORMATION);
    MessageBoxA(0, text.c_str(), "Radio Capability", MB_OK | MB_ICONINFORMATION);
    return 1;
}

int Radio::Download(CObjectDoc* document, CWnd* parent) {
    return Upload(document, parent, 0xFFFFFFFF);
}

WORD Radio::ChannelsInBank(int bankIndex) const {
    if (bankIndex < 0 || bankIndex >= banks) return 0;
    if (!bankSizes.empty()) return bankIndex < int(bankSizes.size()) ? bankSizes[bankIndex] : 0;
    return channelsPerBank;
}

bool Radio::ChannelPosition(int index, WORD& bank, WORD& channel) const {
    if (index < 0 || index >= totalChannels) return false;
    int bankIndex = 0;
    int inBank = index;
    while (bankIndex < banks && inBank >= ChannelsInBank(bankIndex))
        inBank -= ChannelsInBank(bankIndex++);
    if (bankIndex >= banks) return false;
    bank = static_cast<WORD>(firstBank + bankIndex);
    channel = static_cast<WORD>(firstChannel + (straightNumbering ? index : inBank));
    return true;
}

DWORD Radio::ChannelAddress(WORD bank, WORD channel) const {
    // The R8500 and R75 address memories by bank and channel in one number.
    if (type == 28 || type == 98) return DWORD(bank) * 1000 + channel;
    if (straightNumbering) return channel;
    return DWORD(bank) * channelsPerBank + channel;
}

char Radio::BankLetter(int bankIndex) const {
    if (bankIndex < 0 || bankIndex >= int(bankLetters.size())) return 0;
    return bankLetters[bankIndex];
}

int Radio::InsertLayoutField(int layout, int position, DWORD field) {
    if (layout < 0 || layout >= int(fieldLayouts.size())) return 1;
    FieldLayout& target = fieldLayouts[layout];
    if (target.count >= kLayoutFieldCapacity || position < 0 || position > target.count) return 1;
    std::copy_backward(target.fields.begin() + position, target.fields.begin() + target.count,
                       target.fields.begin() + target.count + 1);
    target.fields[position] = field;
    ++target.count;
    return 0;
}

int Radio::RemoveLayoutField(int layout, int position) {
    if (layout < 0 || layout >= int(fieldLayouts.size())) return 1;
    FieldLayout& target = fieldLayouts[layout];
    if (position < 0 || position >= target.count) return 1;
    std::copy(target.fields.begin() + position + 1, target.fields.begin() + target.count,
              target.fields.begin() + position);
    target.fields[--target.count] = 0;
    return 0;
}

void Radio::UpdateLayouts() {
    gridColumns.fill(0);
    for (size_t i = 0; i < fieldLayouts.size() && i < gridColumns.size(); ++i)
        gridColumns[i] = fieldLayouts[i].typeCode;
}
