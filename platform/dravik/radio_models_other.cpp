// Model descriptions of the receivers that belong to no maker family of their own: the
// simulated receivers and the link to direction-finding software; and the description rows of
// the radio types whose model rows are kept in other tables (Icom, JRC, Yaesu,
// Optoelectronics, Radio Shack): their receivers, memory layouts and, until a model row exists,
// their bands, modes and steps, from the makers' published specifications.
#include "dravik/radio.h"
#include "dravik/radio_model_info.h"

#include "engine/scan_records.h"

namespace {

// ---- Simulated receivers -------------------------------------------------------------------------

// They are served by the R8500 panel, so they offer its ten modes and every knob of the
// radio view.
constexpr BYTE kSimulatedModes[] = {MOD_FM,   MOD_FM_N, MOD_FM_W, MOD_AM,  MOD_AM_N,
                                    MOD_AM_W, MOD_CW,   MOD_CW_N, MOD_USB, MOD_LSB};
constexpr DWORD kVhfSteps[] = {5000, 6250, 10000, 12500, 25000, 100000};
constexpr DWORD kHfSteps[] = {10, 100, 1000, 5000, 9000, 10000};

constexpr FrequencyBand kVhfBands[] = {{25000000, 88000000, 5000},
                                       {88000000, 108000000, 100000},
                                       {108000000, 137000000, 25000},
                                       {137000000, 1500000000, 12500}};
constexpr FrequencyBand kHfBands[] = {{100000, 1800000, 1000}, {1800000, 30000000, 100}};

// The R8500's filter set: SSB, CW narrow, AM narrow, AM, FM and wide FM.
constexpr IFFilter kWidebandFilters[] = {
    {500, MOD_CW_N, 0},  {2200, MOD_USB, 1}, {2200, MOD_LSB, 1}, {2200, MOD_CW, 1},    {5500, MOD_AM_N, 2},
    {5500, MOD_FM_N, 2}, {9000, MOD_AM, 3},  {12000, MOD_FM, 4}, {12000, MOD_AM_W, 4}, {150000, MOD_FM_W, 5},
};

constexpr ReceiverProfile SimulatedProfile() {
    ReceiverProfile p = SteppedKnobReceiver(-120, -20, "Off\n10 dB\n20 dB\n30 dB\n", kReceiverSweeps);
    p.controls[CONTROL_SQUELCH].defaultPosition = 3;
    p.controls[CONTROL_BFO] = {-30, 30, 100, 0, 0, 10};
    p.controls[CONTROL_GAIN] = {0, 10, 25, 10, 0};
    p.controls[CONTROL_FILTER] = {5, 1500, 100, 120, 0};
    p.controls[CONTROL_FILTER_SELECT] = {1, 6, 1, 5, 0};
    p.controls[CONTROL_NOTCH] = {-25, 25, 100, 0, 0};
    p.controls[CONTROL_VSC] = {0, 10, 25, 0, 0};
    p.controls[CONTROL_VOICE_INVERSION] = {25, 40, 100, 33, 0};
    p.controls[CONTROL_IF_SHIFT] = {-20, 20, 100, 0, 0, 50};
    p.controls[CONTROL_ATTACK] = {0, 10, 10, 2, 0, 0, 1};
    p.controls[CONTROL_HANG] = {0, 20, 100, 5, 0, 0, 1};
    p.controls[CONTROL_DECAY] = {0, 20, 50, 4, 0, 0, 1};
    p.filters = kWidebandFilters;
    p.optionA = "AGC Slow\nAGC Fast\n";
    p.optionB = "NB Off\nNB On\n";
    // The simulated driver settles in 10 ms and reads every 10 to 20 ms.
    p.sweepLockUpMs = 10;
    p.sweepHangMs = 10;
    return p;
}
constexpr ReceiverProfile kSimulatedProfile = SimulatedProfile();

constexpr MemoryLayout kSimulatedMemory{.banks = 10,
                                        .channels = 100,
                                        .firstBank = 0,
                                        .firstChannel = 0,
                                        .straightNumbering = true,
                                        .transfer = MEMORY_TRANSFER_UPLOAD | MEMORY_TRANSFER_DOWNLOAD,
                                        .capabilities = RADIO_CAP_NAMES_IN_INFO};

// The DF Data Link tunes nothing itself: it hands the direction finder whatever frequency the
// receiver it follows is on, in any mode.
constexpr FrequencyBand kDfLinkBands[] = {{0, 4294967296u, 1}};
constexpr BYTE kDfLinkModes[] = {MOD_FM,   MOD_AM,     MOD_FM_W,   MOD_USB,    MOD_LSB, MOD_CW,
                                 MOD_RTTY, MOD_FAX,    MOD_ECSS_U, MOD_ECSS_L, MOD_SSB, MOD_FM_N,
                                 MOD_AM_N, MOD_AM_SYN, MOD_AM_W,   MOD_CW_N};

constexpr DWORD kSimulatedControls = RADIO_CONTROL_ATTENUATOR | RADIO_CONTROL_SQUELCH | RADIO_CONTROL_VOLUME |
                                     RADIO_CONTROL_AGC | RADIO_CONTROL_IF_BANDWIDTH | RADIO_CONTROL_IF_SHIFT |
                                     RADIO_CONTROL_NOISE_BLANKER | RADIO_CONTROL_SIGNAL_METER |
                                     RADIO_CONTROL_TONE_SQUELCH | RADIO_CONTROL_MEMORIES | RADIO_CONTROL_BFO |
                                     RADIO_CONTROL_GAIN;

// clang-format off
constexpr RadioModelInfo kOtherModels[] = {
    {1, kVhfBands, kSimulatedModes, kVhfSteps, 100, kSimulatedControls, &kSimulatedProfile, &kSimulatedMemory},
    {2, kHfBands, kSimulatedModes, kHfSteps, 100, kSimulatedControls, &kSimulatedProfile, &kSimulatedMemory},
    {3, kVhfBands, kSimulatedModes, kVhfSteps, 100, kSimulatedControls, &kSimulatedProfile, &kSimulatedMemory},
    {33, kDfLinkBands, kDfLinkModes, {}, 0, RADIO_CONTROL_DIRECTION_FINDING},
};
// clang-format on

// ---- Icom communications receivers ---------------------------------------------------------------

constexpr DWORD kIcomSteps[] = {10,   50,    100,   1000,  2500,  5000,   6250,
                                9000, 10000, 12500, 20000, 25000, 100000, 1000000};
constexpr BYTE kR7000Modes[] = {MOD_FM, MOD_FM_N, MOD_FM_W, MOD_AM, MOD_USB, MOD_LSB};
constexpr BYTE kR7100Modes[] = {MOD_FM, MOD_FM_N, MOD_FM_W, MOD_AM, MOD_AM_W, MOD_USB, MOD_LSB};
constexpr BYTE kR8500Modes[] = {MOD_FM,   MOD_FM_N, MOD_FM_W, MOD_AM,  MOD_AM_N,
                                MOD_AM_W, MOD_CW,   MOD_CW_N, MOD_USB, MOD_LSB};
constexpr BYTE kR9000Modes[] = {MOD_FM, MOD_FM_W, MOD_AM, MOD_CW, MOD_RTTY, MOD_USB, MOD_LSB};
constexpr BYTE kHandheldModes[] = {MOD_FM, MOD_FM_W, MOD_AM, MOD_USB, MOD_LSB, MOD_CW};
constexpr BYTE kR75Modes[] = {MOD_FM, MOD_AM, MOD_CW, MOD_USB, MOD_LSB, MOD_RTTY};

// Coverage as the CI-V driver accepts it.
constexpr FrequencyBand kR7000Bands[] = {{25000000, 1000000000, 100}};
constexpr FrequencyBand kR7100Bands[] = {{25000000, 2000000000, 100}};
constexpr FrequencyBand kR8500Bands[] = {{100000, 2000000000, 10}};
constexpr FrequencyBand kR9000Bands[] = {{100000, 1000000000, 10}};
constexpr FrequencyBand kR10Bands[] = {{500000, 1300000000, 50}};
constexpr FrequencyBand kR20Bands[] = {{500000, 1300000000, 50}};
constexpr FrequencyBand kR75Bands[] = {{100000, 30000000, 1}};
constexpr FrequencyBand kIc706Bands[] = {{30000, 200000000, 10}, {400000000, 470000000, 10}};
constexpr FrequencyBand kR9500Bands[] = {{5000, 3335000000u, 1}};
constexpr BYTE kR9500Modes[] = {MOD_FM,  MOD_FM_N, MOD_FM_W, MOD_AM,     MOD_AM_SYN, MOD_USB,
                                MOD_LSB, MOD_CW,   MOD_RTTY, MOD_ECSS_U, MOD_ECSS_L};
constexpr DWORD kR9500Steps[] = {1,    10,    100,   1000,  2500,  5000,   6250,
                                 9000, 10000, 12500, 20000, 25000, 100000, 1000000};

constexpr ReceiverProfile IcomProfile(DWORD capabilities, const char* attenuators) {
    // CI-V levels run 0..255.
    ReceiverProfile p = LevelKnobReceiver(-120, -10, 0, 64, capabilities);
    p.controls[CONTROL_GAIN] = {0, 255, 1, 255, 0};
    p.controls[CONTROL_FILTER_SELECT] = {1, 6, 1, 5, 0};
    p.filters = kWidebandFilters;
    p.attenuators = attenuators;
    p.optionA = "AGC Slow\nAGC Fast\n";
    p.optionB = "NB Off\nNB On\n";
    return p;
}
constexpr ReceiverProfile kR8500Profile = IcomProfile(kReceiverSweeps, "Off\n10 dB\n20 dB\n30 dB\n");
// The R9000's and R75's panels switch three filters.
constexpr IFFilter kR9000Filters[] = {
    {2400, MOD_USB, 0}, {2400, MOD_LSB, 0}, {2400, MOD_CW, 0},    {2400, MOD_RTTY, 0},
    {6000, MOD_AM, 1},  {15000, MOD_FM, 2}, {15000, MOD_FM_W, 2},
};
constexpr IFFilter kR75Filters[] = {
    {6000, MOD_AM, 0}, {2400, MOD_USB, 1}, {2400, MOD_LSB, 1}, {2400, MOD_RTTY, 1}, {500, MOD_CW, 2},
};
constexpr ReceiverProfile ThreeFilterProfile(const IFFilter (&filters)[7], const char* attenuators) {
    ReceiverProfile p = IcomProfile(kReceiverSweeps, attenuators);
    p.filters = filters;
    p.controls[CONTROL_FILTER_SELECT] = {1, 3, 1, 2, 0};
    return p;
}
constexpr ReceiverProfile R75Profile() {
    ReceiverProfile p = IcomProfile(kReceiverSweeps, "Off\n20 dB\n");
    p.filters = kR75Filters;
    p.controls[CONTROL_FILTER_SELECT] = {1, 3, 1, 2, 0};
    p.optionA = "AGC Fast\nAGC Slow\nAGC Off\n";
    p.optionB = "Antenna 1\nAntenna 2\n";
    return p;
}
constexpr ReceiverProfile kR9000Profile = ThreeFilterProfile(kR9000Filters, "Off\n10 dB\n20 dB\n30 dB\n");
constexpr ReceiverProfile kR75Profile = R75Profile();
constexpr ReceiverProfile kR9500Profile = ThreeFilterProfile(kR9000Filters, "Off\n10 dB\n20 dB\n30 dB\n");
constexpr ReceiverProfile kIcomProfile = IcomProfile(kReceiverSweeps, "Off\n20 dB\n");
constexpr ReceiverProfile kHandheldProfile = IcomProfile(kReceiverTunes, "Off\nOn\n");

// The R10's memory: sixteen banks of 50, then 100 "auto-write" and 100 "skip" channels,
// numbered 0-999 through the banks.
constexpr WORD kR10BankSizes[] = {50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 100, 100};
constexpr MemoryLayout kR10Memory{.banks = 18,
                                  .channels = 1000,
                                  .firstBank = 0,
                                  .firstChannel = 0,
                                  .straightNumbering = true,
                                  .bankSizes = kR10BankSizes,
                                  .transfer = MEMORY_TRANSFER_UPLOAD | MEMORY_TRANSFER_DOWNLOAD,
                                  .capabilities = RADIO_CAP_BANK_NAMES | RADIO_CAP_NAMES_IN_INFO};
// R8500 and R75: channel addresses carry the bank (bank x 1000 + channel).
constexpr MemoryLayout kR8500Memory{.banks = 20, .channels = 1000, .transfer = 0};
constexpr MemoryLayout kR75Memory{.banks = 1, .channels = 101, .transfer = 0};
// The R9500's channels 0-1199 are numbered straight through; each hundred has its bank name.
constexpr WORD kR9500BankSizes[] = {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
constexpr MemoryLayout kR9500Memory{.banks = 12,
                                    .channels = 1200,
                                    .firstBank = 0,
                                    .firstChannel = 0,
                                    .straightNumbering = true,
                                    .bankSizes = kR9500BankSizes,
                                    .transfer = 0,
                                    .capabilities = RADIO_CAP_BANK_NAMES | RADIO_CAP_NAMES_IN_INFO};

// ---- Icom computer receivers -------------------------------------------------------------------

constexpr BYTE kPcrModes[] = {MOD_FM, MOD_FM_W, MOD_AM, MOD_USB, MOD_LSB, MOD_CW};
constexpr DWORD kPcrSteps[] = {1,    10,    50,    100,   1000,  2500,  5000,   6250,
                               9000, 10000, 12500, 20000, 25000, 50000, 100000, 1000000};
constexpr FrequencyBand kPcr1000Bands[] = {{10000, 1300000000, 1}};
constexpr FrequencyBand kPcr100Bands[] = {{500000, 1300000000, 1}};
constexpr FrequencyBand kPcr1500Bands[] = {{10000, 3299999999u, 1}};
constexpr BYTE kPcr100Modes[] = {MOD_FM, MOD_FM_W, MOD_AM};
// The PCR-2500 sends narrow FM as P25 once the radio reports its P25 unit.
constexpr BYTE kPcr2500Modes[] = {MOD_FM, MOD_FM_N, MOD_FM_W, MOD_AM, MOD_USB, MOD_LSB, MOD_CW};

// The record's filter index 0-4 as the PCR drivers send it: 15, 50, 230, 2.8 and 6 kHz.
constexpr IFFilter kPcrFilters[] = {
    {2800, MOD_USB, 3}, {2800, MOD_LSB, 3},         {2800, MOD_CW, 3},     {6000, MOD_AM, 4},
    {15000, MOD_FM, 0}, {50000, kAnyModulation, 1}, {230000, MOD_FM_W, 2},
};

constexpr ReceiverProfile PcrProfile() {
    ReceiverProfile p = LevelKnobReceiver(-120, -20, 40, 80, kReceiverSweeps);
    p.controls[CONTROL_FILTER] = {28, 2300, 100, 150, 0};
    p.controls[CONTROL_FILTER_SELECT] = {1, 5, 1, 3, 0};
    p.filters = kPcrFilters;
    p.attenuators = "Off\n20 dB\n";
    p.optionA = "AGC Off\nAGC On\n";
    p.optionB = "NB Off\nNB On\n";
    return p;
}
constexpr ReceiverProfile kPcrProfile = PcrProfile();

// The PCR-100 has no 2.8 kHz filter, and its driver sends index 3 as the 6 kHz one (an index is
// taken modulo 4): 15, 50, 230 and 6 kHz.
constexpr IFFilter kPcr100Filters[] = {
    {6000, MOD_AM, 3},
    {15000, MOD_FM, 0},
    {50000, kAnyModulation, 1},
    {230000, MOD_FM_W, 2},
};

constexpr ReceiverProfile Pcr100Profile() {
    ReceiverProfile p = PcrProfile();
    p.filters = kPcr100Filters;
    return p;
}
constexpr ReceiverProfile kPcr100Profile = Pcr100Profile();

// ---- JRC NRD-535 ------------------------------------------------------------------------------

constexpr BYTE kNrd535Modes[] = {MOD_RTTY, MOD_CW,  MOD_USB,    MOD_LSB,   MOD_AM,
                                 MOD_FM,   MOD_FAX, MOD_ECSS_U, MOD_ECSS_L};
constexpr DWORD kNrd535Steps[] = {1, 10, 100, 1000, 5000, 9000, 10000};
constexpr FrequencyBand kNrd535Bands[] = {{100000, 30000000, 10}};
// Its bandwidth control moves continuously through 0.5-2.2 kHz on the narrow filter and
// 2.2-5.5 kHz on the wide one; the intermediate and AM filters are fixed.
constexpr IFFilter kNrd535Filters[] = {
    {2200, MOD_CW, 0, 500}, {2400, MOD_USB, 1},          {2400, MOD_LSB, 1},
    {2400, MOD_RTTY, 1},    {2400, MOD_FAX, 1},          {6000, MOD_AM, 2},
    {6000, MOD_FM, 2},      {5500, MOD_ECSS_U, 3, 2200}, {5500, MOD_ECSS_L, 3, 2200},
};

constexpr ReceiverProfile Nrd535Profile() {
    ReceiverProfile p = SteppedKnobReceiver(-120, -10, "Off\n20 dB\n", kReceiverSweeps);
    p.controls[CONTROL_SQUELCH].defaultPosition = 0;
    p.controls[CONTROL_BFO] = {-250, 250, 10, 0, 0, 10};
    p.controls[CONTROL_IF_SHIFT] = {-220, 220, 10, 0, 0, 10};
    p.controls[CONTROL_NOTCH] = {-250, 250, 10, 0, 0};
    p.controls[CONTROL_GAIN] = {0, 10, 25, 10, 0};
    p.controls[CONTROL_FILTER] = {500, 5500, 1, 2200, 0};
    p.controls[CONTROL_FILTER_SELECT] = {1, 4, 1, 2, 0};
    p.filters = kNrd535Filters;
    p.filterScale = 1;
    p.optionA = "AGC Fast\nAGC Slow\nAGC Off\n";
    p.optionB = "NB Off\nNB 1\nNB 2\n";
    p.tuningResolutionHz = 10;
    return p;
}
constexpr ReceiverProfile kNrd535Profile = Nrd535Profile();

// ---- Optoelectronics boards, Yaesu FRG-9600, Radio Shack PRO-9x -------------------------------

constexpr BYTE kOptoModes[] = {MOD_FM, MOD_FM_W, MOD_AM};
constexpr DWORD kScannerSteps[] = {5000, 6250, 10000, 12500, 25000, 50000, 100000};
// What the boards' driver accepts; the blocked OptoScan535 leaves out the two cellular bands.
constexpr FrequencyBand kOptoBands[] = {{25000000, 520000000, 5000}, {760000000, 1300000000, 5000}};
constexpr FrequencyBand kOptoBlockedBands[] = {{25000000, 520000000, 5000},
                                               {760000000, 824000000, 5000},
                                               {849000000, 869000000, 5000},
                                               {894000000, 1300000000, 5000}};
constexpr FrequencyBand kFrg9600Bands[] = {{60000000, 905000000, 100}};
constexpr FrequencyBand kPro92Bands[] = {{29000000, 54000000, 5000},
                                         {108000000, 174000000, 12500},
                                         {406000000, 512000000, 12500},
                                         {806000000, 960000000, 12500}};
constexpr BYTE kScannerModes[] = {MOD_FM, MOD_AM, MOD_FM_N};

constexpr ReceiverProfile ScannerProfile(DWORD capabilities) {
    ReceiverProfile p = SteppedKnobReceiver(-120, -40, "Off\nOn\n", capabilities);
    p.firstMemory = 1;
    return p;
}
constexpr ReceiverProfile kOptoProfile = ScannerProfile(kReceiverSweeps);
constexpr ReceiverProfile kScannerProfile = ScannerProfile(kReceiverTunes);

// Their memory is programmed by the radio itself; the program only names the layout.
constexpr MemoryLayout kPro92Memory{.banks = 10,
                                    .channels = 200,
                                    .firstBank = 1,
                                    .firstChannel = 1,
                                    .straightNumbering = true,
                                    .systemKinds = 0x7};

constexpr DWORD kReceiverControls = RADIO_CONTROL_ATTENUATOR | RADIO_CONTROL_SQUELCH | RADIO_CONTROL_VOLUME |
                                    RADIO_CONTROL_SIGNAL_METER | RADIO_CONTROL_MEMORIES;
// The PCR drivers keep no memories and send no noise blanker (the PCR-100's own byte aside);
// the PCR-100 and the R1500 have no band scope, AGC or IF shift.
constexpr DWORD kPcrControls = (kReceiverControls & ~RADIO_CONTROL_MEMORIES) | RADIO_CONTROL_AGC |
                               RADIO_CONTROL_IF_BANDWIDTH | RADIO_CONTROL_IF_SHIFT |
                               RADIO_CONTROL_TONE_SQUELCH | RADIO_CONTROL_BAND_SCOPE;
constexpr DWORD kPcrPlainControls =
    kPcrControls & ~(RADIO_CONTROL_AGC | RADIO_CONTROL_IF_SHIFT | RADIO_CONTROL_BAND_SCOPE);
constexpr DWORD kNrd535Controls = kReceiverControls | RADIO_CONTROL_AGC | RADIO_CONTROL_IF_BANDWIDTH |
                                  RADIO_CONTROL_IF_SHIFT | RADIO_CONTROL_NOISE_BLANKER | RADIO_CONTROL_BFO |
                                  RADIO_CONTROL_GAIN;

// clang-format off
constexpr RadioDescriptionRow kDescriptions[] = {
    {4, &kOptoProfile, nullptr, kOptoBands, kOptoModes, kIcomSteps, kReceiverControls},
    {5, &kIcomProfile, nullptr, kR7000Bands, kR7000Modes, kIcomSteps, kReceiverControls},
    {6, &kIcomProfile, nullptr, kR7100Bands, kR7100Modes, kIcomSteps, kReceiverControls},
    {7, &kIcomProfile, nullptr, kR7100Bands, kR7100Modes, kIcomSteps, kReceiverControls},
    {8, &kR9000Profile, nullptr, kR9000Bands, kR9000Modes, kIcomSteps, kReceiverControls | RADIO_CONTROL_IF_SHIFT},
    {10, &kNrd535Profile, nullptr, kNrd535Bands, kNrd535Modes, kNrd535Steps, kNrd535Controls},
    {16, &kScannerProfile, nullptr, kFrg9600Bands, kR7000Modes, kScannerSteps, kReceiverControls},
    {19, &kOptoProfile, nullptr, kOptoBlockedBands, kOptoModes, kIcomSteps, kReceiverControls},
    {20, &kOptoProfile, nullptr, kOptoBands, kOptoModes, kIcomSteps, kReceiverControls},
    {21, &kIcomProfile, nullptr, kIc706Bands, kR9000Modes, kIcomSteps, kReceiverControls},
    {28, &kR8500Profile, &kR8500Memory, kR8500Bands, kR8500Modes, kIcomSteps, kReceiverControls | RADIO_CONTROL_IF_SHIFT},
    {29, &kR8500Profile, &kR8500Memory, kR8500Bands, kR8500Modes, kIcomSteps, kReceiverControls | RADIO_CONTROL_IF_SHIFT},
    {37, &kHandheldProfile, &kR10Memory, kR10Bands, kHandheldModes, kIcomSteps, kReceiverControls},
    {38, &kPcrProfile, nullptr, kPcr1000Bands, kPcrModes, kPcrSteps, kPcrControls},
    {41, &kOptoProfile, nullptr, kOptoBands, kOptoModes, kScannerSteps, kReceiverControls | RADIO_CONTROL_TRUNKING},
    {42, &kScannerProfile, &kPro92Memory, kPro92Bands, kScannerModes, kScannerSteps, kReceiverControls | RADIO_CONTROL_TRUNKING},
    {44, &kPcr100Profile, nullptr, kPcr100Bands, kPcr100Modes, kPcrSteps, kPcrPlainControls | RADIO_CONTROL_NOISE_BLANKER},
    {46, &kScannerProfile, &kPro92Memory, kPro92Bands, kScannerModes, kScannerSteps, kReceiverControls | RADIO_CONTROL_TRUNKING},
    {62, &kScannerProfile, &kPro92Memory, kPro92Bands, kScannerModes, kScannerSteps, kReceiverControls | RADIO_CONTROL_TRUNKING},
    {75, &kScannerProfile, &kPro92Memory, kPro92Bands, kScannerModes, kScannerSteps, kReceiverControls | RADIO_CONTROL_TRUNKING},
    {97, &kHandheldProfile, nullptr, kR20Bands, kHandheldModes, kIcomSteps, kReceiverControls},
    {98, &kR75Profile, &kR75Memory, kR75Bands, kR75Modes, kIcomSteps, kReceiverControls | RADIO_CONTROL_IF_SHIFT},
    {102, &kPcrProfile, nullptr, kPcr1500Bands, kPcrModes, kPcrSteps, kPcrControls},
    {105, &kPcrProfile, nullptr, kPcr1500Bands, kPcrModes, kPcrSteps, kPcrPlainControls},
    {108, &kPcrProfile, nullptr, kPcr1500Bands, kPcr2500Modes, kPcrSteps, kPcrControls},
    {116, &kR9500Profile, &kR9500Memory, kR9500Bands, kR9500Modes, kR9500Steps, kReceiverControls | RADIO_CONTROL_AGC | RADIO_CONTROL_TONE_SQUELCH},
    {130, &kPcrProfile, nullptr, kPcr1500Bands, kPcr2500Modes, kPcrSteps, kPcrControls},
};
// clang-format on

} // namespace

std::span<const RadioModelInfo> OtherRadioModels() {
    return kOtherModels;
}

std::span<const RadioDescriptionRow> RadioDescriptionRows() {
    return kDescriptions;
}
