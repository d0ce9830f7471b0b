// Model descriptions of the AOR receivers, from the makers' published specifications.
#include "dravik/radio.h"
#include "dravik/radio_model_info.h"

#include "engine/scan_records.h"

namespace {

constexpr BYTE kAorModes[] = {MOD_FM, MOD_FM_W, MOD_AM, MOD_USB, MOD_LSB, MOD_CW};
constexpr DWORD kAorSteps[] = {50,    100,   500,   1000,  2500,  5000,  6250,   8330,   9000,
                               10000, 12500, 20000, 25000, 30000, 50000, 100000, 200000, 500000};

constexpr FrequencyBand kAr3000Bands[] = {{100000, 2036000000, 50}};
constexpr FrequencyBand kAr8000Bands[] = {{500000, 1900000000, 50}};
constexpr FrequencyBand kAr5000Bands[] = {{10000, 2600000000, 1}};
constexpr FrequencyBand kAr5001dBands[] = {{40000, 3150000000, 1}};

constexpr BYTE kAr5000Modes[] = {MOD_FM, MOD_FM_W, MOD_AM, MOD_USB, MOD_LSB, MOD_CW};
constexpr BYTE kAr5001dModes[] = {MOD_FM,  MOD_FM_W, MOD_FM_N, MOD_AM,   MOD_AM_W, MOD_AM_N, MOD_AM_SYN,
                                  MOD_USB, MOD_LSB,  MOD_CW,   MOD_CW_N, MOD_FAX,  MOD_SSB,  MOD_ECSS_U};

// The SR-2200 command set: the radio tunes in whole hundreds of hertz.
constexpr BYTE kSr2200Modes[] = {MOD_FM, MOD_FM_W, MOD_FM_N, MOD_AM, MOD_AM_W};
constexpr DWORD kSr2200Steps[] = {100,   500,   1000,  2500,  5000,   9000,   10000,  12500,
                                  20000, 25000, 30000, 50000, 100000, 200000, 500000, 1000000};
constexpr FrequencyBand kSr2200Bands[] = {{25000000, 3000000000, 100}};

constexpr BYTE kArOneModes[] = {MOD_FM, MOD_FM_W, MOD_FM_N, MOD_AM, MOD_USB, MOD_LSB, MOD_CW};
constexpr DWORD kArOneSteps[] = {1,     10,    50,    100,    500,    1000,   2500,
                                 5000,  6250,  8330,  9000,   10000,  12500,  20000,
                                 25000, 30000, 50000, 100000, 200000, 500000, 1000000};
constexpr FrequencyBand kArOneBands[] = {{10000, 3300000000, 1}};

constexpr DWORD kBasicControls =
    RADIO_CONTROL_ATTENUATOR | RADIO_CONTROL_SIGNAL_METER | RADIO_CONTROL_MEMORIES;
constexpr DWORD kAr5000Controls = kBasicControls | RADIO_CONTROL_AGC | RADIO_CONTROL_SQUELCH |
                                  RADIO_CONTROL_VOLUME | RADIO_CONTROL_IF_BANDWIDTH;
constexpr DWORD kAr5001dControls = kAr5000Controls | RADIO_CONTROL_NOISE_BLANKER | RADIO_CONTROL_IF_SHIFT |
                                   RADIO_CONTROL_TONE_SQUELCH | RADIO_CONTROL_BAND_SCOPE;
// The AR8200 family: wide, narrow and super-narrow FM, wide, normal and narrow AM, SSB and CW;
// 1000 memories in 20 banks of 50.
constexpr FrequencyBand kAr8200Bands[] = {{100000, 2040000000, 50}};
constexpr FrequencyBand kAr8200LaterBands[] = {{100000, 3000000000, 50}};
constexpr BYTE kAr8200Modes[] = {MOD_FM,   MOD_FM_N, MOD_FM_W, MOD_AM, MOD_AM_N,
                                 MOD_AM_W, MOD_USB,  MOD_LSB,  MOD_CW};

constexpr DWORD kAr8200Controls = kBasicControls | RADIO_CONTROL_SQUELCH | RADIO_CONTROL_TONE_SQUELCH |
                                  RADIO_CONTROL_NOISE_BLANKER | RADIO_CONTROL_BAND_SCOPE;

// ---- Receivers and memories ----------------------------------------------------------------------

constexpr ReceiverProfile AorProfile(const char* attenuators) {
    return SteppedKnobReceiver(-120, -30, attenuators, kReceiverSweeps);
}
constexpr ReceiverProfile kAorProfile = AorProfile("Off\nOn\n");

// AR5000: seven IF filters (3, 6, 15, 30, 110, 220 kHz and the 500 Hz option), four AGC
// settings, a three-step attenuator.
constexpr IFFilter kAr5000Filters[] = {
    {3000, MOD_USB, 0},         {3000, MOD_LSB, 0},          {6000, MOD_AM, 1},     {15000, MOD_FM, 2},
    {30000, kAnyModulation, 3}, {110000, kAnyModulation, 4}, {220000, MOD_FM_W, 5}, {500, MOD_CW, 6},
};
constexpr ReceiverProfile Ar5000Profile() {
    ReceiverProfile p = AorProfile("Off\n10 dB\n20 dB\n");
    p.controls[CONTROL_FILTER_SELECT] = {1, 7, 1, 3, 0};
    p.controls[CONTROL_IF_SHIFT] = {-255, 255, 10, 0, 0, 10};
    p.controls[CONTROL_VOICE_INVERSION] = {0, 35, 100, 0, 0};
    p.filters = kAr5000Filters;
    p.optionA = "AGC Fast\nAGC Mid\nAGC Slow\nAGC Off\n";
    p.optionB = "Antenna 1\nAntenna 2\nAntenna 3\nAntenna 4\nAuto\n";
    return p;
}
constexpr ReceiverProfile kAr5000Profile = Ar5000Profile();

// AR-One: nine IF filters, four attenuator and AGC settings, BFO and manual gain.
constexpr IFFilter kArOneFilters[] = {
    {500, MOD_CW, 0},           {3000, MOD_USB, 1},
    {3000, MOD_LSB, 1},         {6000, MOD_AM, 2},
    {8500, MOD_FM_N, 3},        {15000, MOD_FM, 4},
    {30000, kAnyModulation, 5}, {100000, kAnyModulation, 6},
    {200000, MOD_FM_W, 7},      {300000, kAnyModulation, 8},
};
constexpr ReceiverProfile ArOneProfile() {
    ReceiverProfile p = AorProfile("Off\n10 dB\n20 dB\nAuto\n");
    p.controls[CONTROL_SQUELCH] = {0, 255, 1, 40, 0};
    p.squelchRawPerPosition = 1;
    p.controls[CONTROL_VOLUME] = {0, 255, 1, 80, 0};
    p.controls[CONTROL_BFO] = {-30, 30, 100, 0, 0, 10};
    p.controls[CONTROL_GAIN] = {0, 255, 1, 255, 0};
    p.controls[CONTROL_FILTER_SELECT] = {1, 9, 1, 5, 0};
    p.controls[CONTROL_VOICE_INVERSION] = {0, 35, 100, 0, 0};
    p.filters = kArOneFilters;
    p.optionA = "AGC Fast\nAGC Mid\nAGC Slow\nManual\n";
    p.optionB = "Amplifier Off\nAmplifier On\nAuto\n";
    return p;
}
constexpr ReceiverProfile kArOneProfile = ArOneProfile();

constexpr BYTE kBoth = MEMORY_TRANSFER_UPLOAD | MEMORY_TRANSFER_DOWNLOAD;
// Banks A-J and a-j, 50 channels each, numbered 00-49 in every bank.
constexpr MemoryLayout kAr8000Memory{.banks = 20,
                                     .channels = 1000,
                                     .bankLetters = "ABCDEFGHIJabcdefghij",
                                     .transfer = kBoth,
                                     .capabilities = RADIO_CAP_BANK_LETTERS};
constexpr MemoryLayout kAr8200Memory{.banks = 20,
                                     .channels = 1000,
                                     .bankLetters = "ABCDEFGHIJabcdefghij",
                                     .transfer = kBoth,
                                     .capabilities = RADIO_CAP_BANK_LETTERS | RADIO_CAP_BANK_NAMES |
                                                     RADIO_CAP_NAMES_IN_INFO};
constexpr MemoryLayout kAr8600Memory{.banks = 20,
                                     .channels = 1000,
                                     .bankLetters = "ABCDEFGHIJabcdefghij",
                                     .transfer = kBoth,
                                     .capabilities = RADIO_CAP_BANK_LETTERS | RADIO_CAP_BANK_NAMES |
                                                     RADIO_CAP_NAMES_IN_INFO,
                                     .secondModelName = "AR8600"};
// AR3000: banks A-D of 100 channels, addressed 0-399 straight through.
constexpr MemoryLayout kAr3000Memory{.banks = 4,
                                     .channels = 400,
                                     .straightNumbering = true,
                                     .bankLetters = "ABCD",
                                     .transfer = kBoth,
                                     .capabilities = RADIO_CAP_BANK_LETTERS};
constexpr MemoryLayout kAr5000Memory{.banks = 10,
                                     .channels = 1000,
                                     .bankLetters = "0123456789",
                                     .transfer = 0,
                                     .capabilities = RADIO_CAP_NAMES_IN_INFO};
constexpr MemoryLayout kArOneMemory{.banks = 10,
                                    .channels = 1000,
                                    .straightNumbering = true,
                                    .transfer = kBoth,
                                    .capabilities = RADIO_CAP_NAMES_IN_INFO};

// clang-format off
constexpr RadioModelInfo kModels[] = {
    {14, kAr3000Bands, kAorModes, kAorSteps, 400, kBasicControls, &kAorProfile, &kAr3000Memory},
    {15, kAr3000Bands, kAorModes, kAorSteps, 400, kBasicControls, &kAorProfile, &kAr3000Memory},
    {18, kAr8000Bands, kAorModes, kAorSteps, 1000, kBasicControls, &kAorProfile, &kAr8000Memory},
    {30, kAr5000Bands, kAr5000Modes, kAorSteps, 1000, kAr5000Controls, &kAr5000Profile, &kAr5000Memory},
    {36, kAr8200Bands, kAr8200Modes, kAorSteps, 1000, kAr8200Controls, &kAorProfile, &kAr8200Memory},
    {47, kAr8200Bands, kAr8200Modes, kAorSteps, 1000, kAr8200Controls, &kAorProfile, &kAr8600Memory},
    {50, kAr8200Bands, kAr8200Modes, kAorSteps, 1000, kAr8200Controls, &kAorProfile, &kAr8200Memory},
    {78, kArOneBands, kArOneModes, kArOneSteps, 1000,
     kBasicControls | RADIO_CONTROL_SQUELCH | RADIO_CONTROL_VOLUME | RADIO_CONTROL_AGC | RADIO_CONTROL_IF_BANDWIDTH | RADIO_CONTROL_BFO | RADIO_CONTROL_GAIN,
     &kArOneProfile, &kArOneMemory},
    {82, kAr8200Bands, kAr8200Modes, kAorSteps, 1000, kAr8200Controls, &kAorProfile, &kAr8600Memory},
    {83, kAr8200LaterBands, kAr8200Modes, kAorSteps, 1000, kAr8200Controls, &kAorProfile, &kAr8200Memory},
    {95, kSr2200Bands, kSr2200Modes, kSr2200Steps, 1000,
     kBasicControls | RADIO_CONTROL_SQUELCH | RADIO_CONTROL_VOLUME | RADIO_CONTROL_AGC, &kAorProfile},
    {131, kAr8200Bands, kAr8200Modes, kAorSteps, 1000, kAr8200Controls, &kAorProfile, &kAr8200Memory},
    {133, kAr5001dBands, kAr5001dModes, kAorSteps, 2000, kAr5001dControls, &kAr5000Profile},
    {134, kAr5001dBands, kAr5001dModes, kAorSteps, 2000, kAr5001dControls, &kAr5000Profile},
};
// clang-format on

} // namespace

std::span<const RadioModelInfo> AorRadioModels() {
    return kModels;
}
