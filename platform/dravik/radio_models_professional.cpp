// Model descriptions of the professional receivers: the WJ 87xx family, the WJ 8611, the 95S,
// the Ten-Tec RX331/RX340 and RX400, the X-Sweeper, the SDR-IP/NetSDR and the TCI 8173/8174.
// Bands are the ranges their drivers tune; the modes those their detection codes carry.
#include "dravik/radio_model_info.h"

#include "engine/scan_records.h"

namespace {

// Upper edges are the first frequency outside the band; these receivers tune in 1 Hz steps.
constexpr FrequencyBand kWj87xxBands[] = {{5000, 30000001, 1}};
constexpr FrequencyBand kWj8611Bands[] = {{20000000, 1000000001, 1}};
constexpr FrequencyBand k95sBands[] = {{5000, 2000000001, 1}};
constexpr FrequencyBand kTci817xBands[] = {{500000, 30000001, 1}};
constexpr FrequencyBand kRx3x0Bands[] = {{50000, 30000000, 1}};
constexpr FrequencyBand kXsweeperBands[] = {{30000000, 3000000000u, 1000}};
constexpr FrequencyBand kRx400Bands[] = {{2000000, 3000000000u, 1}};
constexpr FrequencyBand kSdripBands[] = {{10000, 34000000, 1}};

// The Cubic receivers tune in 1 Hz steps (the VHF/UHF variant in 10 Hz).
constexpr FrequencyBand kCubicLcrBands[] = {{10000, 30000000, 1}};
constexpr FrequencyBand kCubicCdrBands[] = {{50000, 30000000, 1}};
constexpr FrequencyBand kCubicLcr54Bands[] = {{20000000, 3000000000, 10}};

// WJ-860x and KZ: the receiver's own range; detection codes 0..9.
constexpr FrequencyBand kWj860xBands[] = {{20000000, 3000000001u, 1}};
constexpr FrequencyBand kKz7393Bands[] = {{500000, 3000000001u, 1}};
constexpr FrequencyBand kWj8654Bands[] = {{500000, 2400000001u, 1}};
constexpr BYTE kWj860xModes[] = {MOD_FM,  MOD_AM,     MOD_USB,    MOD_LSB,  MOD_CW,
                                 MOD_SSB, MOD_ECSS_U, MOD_ECSS_L, MOD_AM_W, MOD_CW_N};

constexpr FrequencyBand kWj8618Bands[] = {{20000000, 1100000001, 1}};
constexpr FrequencyBand kWj8615Bands[] = {{2000000, 1100000001, 1}};
constexpr BYTE kWj861xModes[] = {MOD_FM, MOD_AM, MOD_CW, MOD_USB, MOD_LSB, MOD_SSB};

constexpr BYTE kWj87xxModes[] = {MOD_FM, MOD_AM, MOD_USB, MOD_LSB, MOD_CW, MOD_SSB, MOD_AM_SYN};
constexpr BYTE kWj8611Modes[] = {MOD_FM, MOD_AM, MOD_USB, MOD_LSB, MOD_CW, MOD_SSB};
constexpr BYTE k95sModes[] = {MOD_FM, MOD_AM, MOD_USB, MOD_LSB, MOD_CW, MOD_SSB};
constexpr BYTE kTci817xModes[] = {MOD_AM, MOD_USB, MOD_LSB, MOD_CW};
constexpr BYTE kRx3x0Modes[] = {MOD_FM, MOD_AM, MOD_USB, MOD_LSB, MOD_CW, MOD_SSB, MOD_AM_SYN};
constexpr BYTE kRx400Modes[] = {MOD_FM, MOD_AM, MOD_USB, MOD_LSB, MOD_CW, MOD_RTTY};
// The sweeper and the sample-stream receivers demodulate nothing the program chooses.
constexpr BYTE kNoChoiceModes[] = {MOD_FM};

constexpr BYTE kCubicModes[] = {MOD_FM, MOD_AM, MOD_USB, MOD_LSB, MOD_CW, MOD_RTTY, MOD_FAX, MOD_SSB};

constexpr DWORD kProfessionalHfSteps[] = {1, 10, 100, 1000, 5000, 9000, 10000};
constexpr DWORD kVuhfSteps[] = {100, 1000, 5000, 6250, 10000, 12500, 25000, 100000};

constexpr DWORD kWjControls = RADIO_CONTROL_ATTENUATOR | RADIO_CONTROL_AGC | RADIO_CONTROL_SQUELCH |
                              RADIO_CONTROL_IF_BANDWIDTH | RADIO_CONTROL_NOISE_BLANKER |
                              RADIO_CONTROL_IF_SHIFT | RADIO_CONTROL_SIGNAL_METER | RADIO_CONTROL_MEMORIES |
                              RADIO_CONTROL_BFO | RADIO_CONTROL_AFC | RADIO_CONTROL_BAND_SCOPE;
constexpr DWORD kWj8611Controls = RADIO_CONTROL_ATTENUATOR | RADIO_CONTROL_AGC | RADIO_CONTROL_SQUELCH |
                                  RADIO_CONTROL_IF_BANDWIDTH | RADIO_CONTROL_NOISE_BLANKER |
                                  RADIO_CONTROL_SIGNAL_METER | RADIO_CONTROL_MEMORIES | RADIO_CONTROL_BFO |
                                  RADIO_CONTROL_AFC | RADIO_CONTROL_BAND_SCOPE;
constexpr DWORD k95sControls = RADIO_CONTROL_ATTENUATOR | RADIO_CONTROL_AGC | RADIO_CONTROL_SQUELCH |
                               RADIO_CONTROL_VOLUME | RADIO_CONTROL_IF_BANDWIDTH |
                               RADIO_CONTROL_SIGNAL_METER | RADIO_CONTROL_MEMORIES | RADIO_CONTROL_BFO |
                               RADIO_CONTROL_AFC | RADIO_CONTROL_BAND_SCOPE;
constexpr DWORD kWj860xControls = RADIO_CONTROL_ATTENUATOR | RADIO_CONTROL_AGC | RADIO_CONTROL_SQUELCH |
                                  RADIO_CONTROL_IF_BANDWIDTH | RADIO_CONTROL_SIGNAL_METER |
                                  RADIO_CONTROL_MEMORIES | RADIO_CONTROL_BFO | RADIO_CONTROL_AFC |
                                  RADIO_CONTROL_BAND_SCOPE;
constexpr DWORD kKzControls = kWj860xControls | RADIO_CONTROL_VOLUME;
constexpr DWORD kWj861xControls = RADIO_CONTROL_AGC | RADIO_CONTROL_SQUELCH | RADIO_CONTROL_IF_BANDWIDTH |
                                  RADIO_CONTROL_SIGNAL_METER | RADIO_CONTROL_BFO | RADIO_CONTROL_AFC |
                                  RADIO_CONTROL_BAND_SCOPE;

constexpr DWORD kCubicControls = RADIO_CONTROL_AGC | RADIO_CONTROL_SQUELCH | RADIO_CONTROL_IF_BANDWIDTH |
                                 RADIO_CONTROL_SIGNAL_METER | RADIO_CONTROL_MEMORIES | RADIO_CONTROL_BFO |
                                 RADIO_CONTROL_GAIN | RADIO_CONTROL_BAND_SCOPE;

constexpr DWORD kRx3x0Controls = RADIO_CONTROL_ATTENUATOR | RADIO_CONTROL_AGC | RADIO_CONTROL_SQUELCH |
                                 RADIO_CONTROL_IF_BANDWIDTH | RADIO_CONTROL_IF_SHIFT |
                                 RADIO_CONTROL_SIGNAL_METER | RADIO_CONTROL_MEMORIES | RADIO_CONTROL_BFO;
constexpr DWORD kRx400Controls = RADIO_CONTROL_ATTENUATOR | RADIO_CONTROL_AGC | RADIO_CONTROL_SQUELCH |
                                 RADIO_CONTROL_IF_BANDWIDTH | RADIO_CONTROL_SIGNAL_METER |
                                 RADIO_CONTROL_MEMORIES | RADIO_CONTROL_BFO;
constexpr DWORD kXsweeperControls =
    RADIO_CONTROL_SIGNAL_METER | RADIO_CONTROL_MEMORIES | RADIO_CONTROL_BAND_SCOPE;
constexpr DWORD kSdripControls =
    RADIO_CONTROL_ATTENUATOR | RADIO_CONTROL_IF_BANDWIDTH | RADIO_CONTROL_BAND_SCOPE;
constexpr DWORD kTci817xControls = RADIO_CONTROL_ATTENUATOR | RADIO_CONTROL_AGC | RADIO_CONTROL_SQUELCH |
                                   RADIO_CONTROL_VOLUME | RADIO_CONTROL_IF_BANDWIDTH |
                                   RADIO_CONTROL_SIGNAL_METER | RADIO_CONTROL_BFO;

// clang-format off
constexpr RadioModelInfo kProfessionalModels[] = {
    {53, kCubicLcrBands, kCubicModes, kProfessionalHfSteps, 248, kCubicControls},   // Cubic LCR-2000
    {54, kCubicLcr54Bands, kCubicModes, kVuhfSteps, 248, kCubicControls}, // Cubic LCR-2000 VHF/UHF
    {55, kCubicCdrBands, kCubicModes, kProfessionalHfSteps, 248, kCubicControls},   // Cubic CDR-3100
    {59, kRx3x0Bands, kRx3x0Modes, kProfessionalHfSteps, 100, kRx3x0Controls},          // Ten-Tec RX331
    {60, kRx3x0Bands, kRx3x0Modes, kProfessionalHfSteps, 100, kRx3x0Controls},          // Ten-Tec RX340
    {67, kWj87xxBands, kWj87xxModes, kProfessionalHfSteps, 100, kWjControls},     // WJ 8711
    {68, kWj8618Bands, kWj861xModes, kVuhfSteps, 100, kWj861xControls | RADIO_CONTROL_VOLUME | RADIO_CONTROL_MEMORIES}, // WJ-8618
    {69, kWj87xxBands, kWj87xxModes, kProfessionalHfSteps, 100, kWjControls},     // WJ HF-1000
    {76, k95sBands, k95sModes, kVuhfSteps, 100, k95sControls},        // 95S
    {77, kWj87xxBands, kWj87xxModes, kProfessionalHfSteps, 100, kWjControls},     // WJ 8712
    {79, kWj8611Bands, kWj8611Modes, kVuhfSteps, 100, kWj8611Controls}, // WJ 8611
    {80, kWj87xxBands, kWj87xxModes, kProfessionalHfSteps, 100, kWjControls},     // WJ 8723
    {81, kWj860xBands, kWj860xModes, kVuhfSteps, 100, kKzControls},      // KZ-7391
    {84, kXsweeperBands, kNoChoiceModes, kVuhfSteps, 100, kXsweeperControls}, // X-Sweeper
    {85, kWj860xBands, kWj860xModes, kVuhfSteps, 100, kWj860xControls},  // WJ-8604/8607/8609
    {86, kKz7393Bands, kWj860xModes, kVuhfSteps, 100, kKzControls},      // KZ-7393
    {87, kWj87xxBands, kWj87xxModes, kProfessionalHfSteps, 100, kWjControls},     // WJ 8710
    {88, kWj8654Bands, kWj860xModes, kVuhfSteps, 100, kKzControls},      // WJ-8654
    {93, kWj8615Bands, kWj861xModes, kVuhfSteps, 100, kWj861xControls},  // WJ-8615
    {114, kWj860xBands, kWj860xModes, kVuhfSteps, 100, kKzControls | RADIO_CONTROL_DIGITAL_AUDIO}, // KZ-7398
    {117, kRx400Bands, kRx400Modes, kProfessionalHfSteps, 100, kRx400Controls},         // Ten-Tec RX400
    {120, kTci817xBands, kTci817xModes, kProfessionalHfSteps, 0, kTci817xControls}, // TCI 8173
    {125, kSdripBands, kNoChoiceModes, kProfessionalHfSteps, 0, kSdripControls},        // RFSpace SDR-IP
    {126, kTci817xBands, kTci817xModes, kProfessionalHfSteps, 0, kTci817xControls}, // TCI 8174
    {137, kSdripBands, kNoChoiceModes, kProfessionalHfSteps, 0, kSdripControls},        // RFSpace NetSDR
};
// clang-format on

} // namespace

std::span<const RadioModelInfo> ProfessionalRadioModels() {
    return kProfessionalModels;
}
