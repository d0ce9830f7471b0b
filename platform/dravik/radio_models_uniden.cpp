// Model descriptions of the Uniden scanners, from the makers' published specifications.
#include "dravik/radio_model_info.h"

#include "engine/scan_records.h"

namespace {

// ---- Trunk Tracker scanners (remote command set) ----
constexpr BYTE kTrunkTrackerModes[] = {MOD_FM, MOD_FM_N, MOD_FM_W, MOD_AM};
constexpr DWORD kTrunkTrackerSteps[] = {5000, 6250, 7500, 10000, 12500, 25000, 50000, 100000};

constexpr FrequencyBand kBc895Bands[] = {
    {29000000, 54000000}, {108000000, 174000000}, {216000000, 512000000}, {806000000, 956000000}};
constexpr FrequencyBand kBc245Bands[] = {
    {29000000, 54000000}, {108000000, 174000000}, {406000000, 512000000}, {806000000, 956000000}};
constexpr FrequencyBand kPro2052Bands[] = {
    {29000000, 54000000}, {108000000, 174000000}, {380000000, 512000000}, {806000000, 960000000}};
constexpr FrequencyBand kBc780Bands[] = {
    {25000000, 512000000}, {806000000, 956000000}, {1240000000, 1300000000}};
constexpr FrequencyBand kBc785Bands[] = {
    {25000000, 512000000}, {764000000, 956000000}, {1240000000, 1300000000}};
constexpr FrequencyBand kBct8Bands[] = {
    {25000000, 54000000}, {108000000, 174000000}, {406000000, 512000000}, {806000000, 956000000}};

constexpr DWORD kTrunkTrackerControls = RADIO_CONTROL_ATTENUATOR | RADIO_CONTROL_SIGNAL_METER |
                                        RADIO_CONTROL_MEMORIES | RADIO_CONTROL_KEYPAD |
                                        RADIO_CONTROL_TRUNKING | RADIO_CONTROL_TONE_SQUELCH;

// ---- GSS scanners ------------------------------------------------------------------------------

constexpr BYTE kGssModes[] = {MOD_FM, MOD_AM, MOD_FM_W, MOD_FM_N};
constexpr BYTE kGssHandheldModes[] = {MOD_FM, MOD_AM, MOD_FM_N};
constexpr DWORD kGssSteps[] = {5000, 6250, 7500, 8330, 10000, 12500, 15000, 20000, 25000, 50000, 100000};

constexpr FrequencyBand kBc246tBands[] = {{25000000, 512000000},
                                          {806000000, 823987500},
                                          {849012500, 868987500},
                                          {894012500, 956000000},
                                          {1240000000, 1300000000}};
constexpr FrequencyBand kBcd396tBands[] = {{25000000, 512000000},  {764000000, 775987500},
                                           {794000000, 823987500}, {849012500, 868987500},
                                           {894012500, 956000000}, {1240000000, 1300000000}};
constexpr FrequencyBand kBct15Bands[] = {{25000000, 512000000},
                                         {758000000, 823987500},
                                         {849012500, 868987500},
                                         {894012500, 956000000},
                                         {1240000000, 1300000000}};
constexpr FrequencyBand kXtBands[] = {{25000000, 512000000},
                                      {758000000, 823987500},
                                      {849012500, 868987500},
                                      {894012500, 960000000},
                                      {1240000000, 1300000000}};

constexpr DWORD kGssControls = RADIO_CONTROL_ATTENUATOR | RADIO_CONTROL_SQUELCH | RADIO_CONTROL_VOLUME |
                               RADIO_CONTROL_TONE_SQUELCH | RADIO_CONTROL_SIGNAL_METER |
                               RADIO_CONTROL_MEMORIES | RADIO_CONTROL_KEYPAD | RADIO_CONTROL_TRUNKING;

// Trunk Tracker memories are ten banks of the model's bank size.
// clang-format off
constexpr RadioModelInfo kModels[] = {
    {17, kBc895Bands, kTrunkTrackerModes, kTrunkTrackerSteps, 300, kTrunkTrackerControls},
    {35, kBc245Bands, kTrunkTrackerModes, kTrunkTrackerSteps, 300, kTrunkTrackerControls},
    {43, kPro2052Bands, kTrunkTrackerModes, kTrunkTrackerSteps, 500, kTrunkTrackerControls},
    {45, kBc780Bands, kTrunkTrackerModes, kTrunkTrackerSteps, 500, kTrunkTrackerControls},
    {51, kBc780Bands, kTrunkTrackerModes, kTrunkTrackerSteps, 500, kTrunkTrackerControls},
    {63, kBc785Bands, kTrunkTrackerModes, kTrunkTrackerSteps, 1000, kTrunkTrackerControls},
    {64, kBc785Bands, kTrunkTrackerModes, kTrunkTrackerSteps, 1000, kTrunkTrackerControls},
    {70, kBc785Bands, kTrunkTrackerModes, kTrunkTrackerSteps, 1000, kTrunkTrackerControls},
    {71, kBc785Bands, kTrunkTrackerModes, kTrunkTrackerSteps, 1000, kTrunkTrackerControls},
    {89, kBc785Bands, kTrunkTrackerModes, kTrunkTrackerSteps, 1000, kTrunkTrackerControls},
    {91, kBc785Bands, kTrunkTrackerModes, kTrunkTrackerSteps, 1000, kTrunkTrackerControls},
    {92, kBc785Bands, kTrunkTrackerModes, kTrunkTrackerSteps, 1000, kTrunkTrackerControls},
    {99, kBct8Bands, kTrunkTrackerModes, kTrunkTrackerSteps, 500, kTrunkTrackerControls},
    {94, kBc246tBands, kGssHandheldModes, kGssSteps, 2500, kGssControls},
    {101, kBcd396tBands, kGssModes, kGssSteps, 6000, kGssControls},
    {104, kBcd396tBands, kGssModes, kGssSteps, 6000, kGssControls},
    {106, kBct15Bands, kGssModes, kGssSteps, 9000, kGssControls},
    {107, kBc246tBands, kGssHandheldModes, kGssSteps, 6000, kGssControls},
    {128, kXtBands, kGssModes, kGssSteps, 25000, kGssControls},
    {129, kXtBands, kGssModes, kGssSteps, 25000, kGssControls},
    {138, kXtBands, kGssModes, kGssSteps, 9000, kGssControls},
};
// clang-format on

} // namespace

std::span<const RadioModelInfo> UnidenRadioModels() {
    return kModels;
}
