// Model descriptions of the Uniden scanners, from the makers' published specifications.
#include "dravik/radio.h"
#include "dravik/radio_model_info.h"

#include "engine/scan_records.h"

namespace {

// ---- Trunk Tracker scanners (remote command set) ----
constexpr BYTE kTrunkTrackerModes[] = {MOD_FM, MOD_FM_N, MOD_FM_W, MOD_AM};
// In hertz, like the bands below. All the Trunk Tracker rows share this table, so an added step is
// offered for all of them; the 5000 and 12500 that the bands name are both in it.
constexpr DWORD kTrunkTrackerSteps[] = {5000, 6250, 7500, 10000, 12500, 25000, 50000, 100000};

// Lower limit, upper limit and step in hertz. The bands rise and leave holes, here 54 to 108, 174
// to 216 and 512 to 806 MHz, so a frequency between two bands belongs to neither.
constexpr FrequencyBand kBc895Bands[] = {{29000000, 54000000, 5000},
                                         {108000000, 174000000, 12500},
                                         {216000000, 512000000, 12500},
                                         {806000000, 956000000, 12500}};
// Differs from kBc895Bands in the third band alone, which starts at 406 MHz instead of 216; the
// two models otherwise share modes, steps, controls and memory layout.
constexpr FrequencyBand kBc245Bands[] = {{29000000, 54000000, 5000},
                                         {108000000, 174000000, 12500},
                                         {406000000, 512000000, 12500},
                                         {806000000, 956000000, 12500}};
constexpr FrequencyBand kPro2052Bands[] = {{29000000, 54000000, 5000},
                                           {108000000, 174000000, 12500},
                                           {380000000, 512000000, 12500},
                                           {806000000, 960000000, 12500}};
// One unbroken 5 kHz band from 25 to 512 MHz takes the place of the separate lower bands above.
// Models 45 and 51 both point here.
constexpr FrequencyBand kBc780Bands[] = {
    {25000000, 512000000, 5000}, {806000000, 956000000, 12500}, {1240000000, 1300000000, 12500}};
// Eight rows of the model table share these bands, so an edit for one model changes the other
// seven as well. The difference from kBc780Bands is the second band, which starts at 764 MHz
// instead of 806.
constexpr FrequencyBand kBc785Bands[] = {
    {25000000, 512000000, 5000}, {764000000, 956000000, 12500}, {1240000000, 1300000000, 12500}};
constexpr FrequencyBand kBct8Bands[] = {{25000000, 54000000, 5000},
                                        {108000000, 174000000, 12500},
                                        {406000000, 512000000, 12500},
                                        {806000000, 956000000, 12500}};

// Squelch and volume are the two controls that kGssControls has and this mask lacks.
constexpr DWORD kTrunkTrackerControls = RADIO_CONTROL_ATTENUATOR | RADIO_CONTROL_SIGNAL_METER |
                                        RADIO_CONTROL_MEMORIES | RADIO_CONTROL_KEYPAD |
                                        RADIO_CONTROL_TRUNKING | RADIO_CONTROL_TONE_SQUELCH;

// ---- GSS scanners ------------------------------------------------------------------------------

constexpr BYTE kGssModes[] = {MOD_FM, MOD_AM, MOD_FM_W, MOD_FM_N};
// kGssModes without MOD_FM_W; models 94 and 107 use it.
constexpr BYTE kGssHandheldModes[] = {MOD_FM, MOD_AM, MOD_FM_N};
// Adds 8330, 15000 and 20000 to the Trunk Tracker steps. 8330 is a rounded 8.33 kHz spacing, so
// multiples drift: three steps make 24990 Hz, not 25000.
constexpr DWORD kGssSteps[] = {5000, 6250, 7500, 8330, 10000, 12500, 15000, 20000, 25000, 50000, 100000};

// The holes at 824 to 849 and 869 to 894 MHz are the US cellular telephone bands. The band after
// each hole starts one 12.5 kHz step past its edge: 849000000 + 12500 = 849012500.
constexpr FrequencyBand kBc246tBands[] = {{25000000, 512000000, 5000},
                                          {806000000, 824000000, 12500},
                                          {849012500, 869000000, 12500},
                                          {894012500, 956000000, 12500},
                                          {1240000000, 1300000000, 12500}};
// The bands of kBc246tBands with 764 to 776 MHz added and the 806 MHz band widened downwards to
// 794. The cellular holes stay the same.
constexpr FrequencyBand kBcd396tBands[] = {{25000000, 512000000, 5000},   {764000000, 776000000, 12500},
                                           {794000000, 824000000, 12500}, {849012500, 869000000, 12500},
                                           {894012500, 956000000, 12500}, {1240000000, 1300000000, 12500}};
constexpr FrequencyBand kBct15Bands[] = {{25000000, 512000000, 5000},
                                         {758000000, 824000000, 12500},
                                         {849012500, 869000000, 12500},
                                         {894012500, 956000000, 12500},
                                         {1240000000, 1300000000, 12500}};
// Reaches 960 MHz where kBct15Bands stops at 956; the other four bands are equal, so a correction
// to one table probably concerns both.
constexpr FrequencyBand kXtBands[] = {{25000000, 512000000, 5000},
                                      {758000000, 824000000, 12500},
                                      {849012500, 869000000, 12500},
                                      {894012500, 960000000, 12500},
                                      {1240000000, 1300000000, 12500}};

constexpr DWORD kGssControls = RADIO_CONTROL_ATTENUATOR | RADIO_CONTROL_SQUELCH | RADIO_CONTROL_VOLUME |
                               RADIO_CONTROL_TONE_SQUELCH | RADIO_CONTROL_SIGNAL_METER |
                               RADIO_CONTROL_MEMORIES | RADIO_CONTROL_KEYPAD | RADIO_CONTROL_TRUNKING;

// ---- Receivers and memories ----------------------------------------------------------------------

constexpr ReceiverProfile UnidenProfile(DWORD flags) {
    // The scanners tune over a slow link: windows may drive and measure them, but not sweep.
    ReceiverProfile p = SteppedKnobReceiver(-120, -50, "Off\nOn\n", kReceiverTunes);
    // Agrees with firstBank and firstChannel in the layouts below, which also count from 1.
    p.firstMemory = 1;
    // Replaces whatever flags the helper set instead of adding to them. This argument is the one
    // thing in which the two profiles below differ.
    p.flags = flags;
    return p;
}
// A trunk tracker scans by itself and the program follows it (a pass-through engine): its rig
// is browse-only, which gives it the trunk-tracker panel.
constexpr ReceiverProfile kTrunkTrackerProfile = UnidenProfile(RADIO_FLAG_BROWSE_ONLY_2);
constexpr ReceiverProfile kDmaScannerProfile = UnidenProfile(RADIO_FLAG_DMA_PROFILES);

constexpr BYTE kUnidenBoth = MEMORY_TRANSFER_UPLOAD | MEMORY_TRANSFER_DOWNLOAD;
// System kinds by bank trunk type: conventional, Motorola Type I and II; the BC785D family
// adds LTR and the three EDACS kinds.
constexpr DWORD kMotorolaKinds = 0x7;
// Bit n stands for trunk type n. The mask comes to 0x7 + 0x8 + 0x40 + 0x100 + 0x200 = 0x34F: the
// three basic kinds and four more.
constexpr DWORD kTrunkTrackerIIIKinds = kMotorolaKinds | (1u << 3) | (1u << 6) | (1u << 8) | (1u << 9);

// Banks are numbered from 1 (their letter is the number + 64), channels from 1 straight through.
constexpr MemoryLayout TrunkTrackerMemory(WORD banks, WORD channels, DWORD kinds, DWORD capabilities = 0) {
    // The channel count is the whole scanner's, not one bank's: 300 channels in 10 banks make 30 a
    // bank, so bank 2 starts at channel 31. The letters stop at T, the twentieth, so a layout with
    // more banks needs a longer string. Initializers must keep the order in which MemoryLayout
    // declares its members.
    return MemoryLayout{.banks = banks,
                        .channels = channels,
                        .firstBank = 1,
                        .firstChannel = 1,
                        .straightNumbering = true,
                        .bankLetters = "ABCDEFGHIJKLMNOPQRST",
                        .idSlotsPerBank = 100,
                        .searchRanges = 10,
                        .transfer = kUnidenBoth,
                        .capabilities = capabilities,
                        .systemKinds = kinds};
}
constexpr MemoryLayout kBc895Memory = TrunkTrackerMemory(10, 300, kMotorolaKinds);
// 1000 / 20 = 50 channels a bank; this layout uses up all twenty bank letters.
constexpr MemoryLayout kPro2052Memory = TrunkTrackerMemory(20, 1000, kMotorolaKinds);
constexpr MemoryLayout kBc780Memory = TrunkTrackerMemory(10, 500, kMotorolaKinds, RADIO_CAP_BANK_NAMES);
// The same ten banks as kBc780Memory, but with 100 channels each instead of 50, and with the wider
// set of system kinds.
constexpr MemoryLayout kBc785Memory =
    TrunkTrackerMemory(10, 1000, kTrunkTrackerIIIKinds, RADIO_CAP_BANK_NAMES);
constexpr MemoryLayout kBct8Memory = TrunkTrackerMemory(5, 250, kMotorolaKinds);
// DMA scanners keep systems, not banks: the profile editor moves them in a programming
// session, which asks for the download bit; the layout is one block of the model's channels.
constexpr MemoryLayout DmaMemory(WORD channels) {
    // Members not named here, such as bankLetters, idSlotsPerBank and searchRanges, keep their
    // defaults. 0xFFF sets bits 0 to 11, so twelve system kinds are allowed.
    return MemoryLayout{.banks = 1,
                        .channels = channels,
                        .firstBank = 1,
                        .firstChannel = 1,
                        .straightNumbering = true,
                        .transfer = MEMORY_TRANSFER_DOWNLOAD,
                        .systemKinds = 0xFFF};
}
constexpr MemoryLayout kBc246tMemory = DmaMemory(2500);
// Model 107 also uses this layout, though it takes its bands and modes from the smaller model 94.
constexpr MemoryLayout kBcd396tMemory = DmaMemory(6000);
constexpr MemoryLayout kBct15Memory = DmaMemory(9000);
constexpr MemoryLayout kXtMemory = DmaMemory(25000);
// Equal to kBct15Memory at present but a separate object, so changing one leaves the other model
// alone.
constexpr MemoryLayout kXt9000Memory = DmaMemory(9000);

// Trunk Tracker memories are banks of the model's bank size.
// clang-format off
constexpr RadioModelInfo kUnidenModels[] = {
    {17, kBc895Bands, kTrunkTrackerModes, kTrunkTrackerSteps, 300, kTrunkTrackerControls, &kTrunkTrackerProfile, &kBc895Memory},
    {35, kBc245Bands, kTrunkTrackerModes, kTrunkTrackerSteps, 300, kTrunkTrackerControls, &kTrunkTrackerProfile, &kBc895Memory},
    {43, kPro2052Bands, kTrunkTrackerModes, kTrunkTrackerSteps, 1000, kTrunkTrackerControls, &kTrunkTrackerProfile, &kPro2052Memory},
    {45, kBc780Bands, kTrunkTrackerModes, kTrunkTrackerSteps, 500, kTrunkTrackerControls, &kTrunkTrackerProfile, &kBc780Memory},
    {90, kBc785Bands, kTrunkTrackerModes, kTrunkTrackerSteps, 1000, kTrunkTrackerControls, &kTrunkTrackerProfile, &kBc785Memory},
    {51, kBc780Bands, kTrunkTrackerModes, kTrunkTrackerSteps, 500, kTrunkTrackerControls, &kTrunkTrackerProfile, &kBc780Memory},
    {63, kBc785Bands, kTrunkTrackerModes, kTrunkTrackerSteps, 1000, kTrunkTrackerControls, &kTrunkTrackerProfile, &kBc785Memory},
    {64, kBc785Bands, kTrunkTrackerModes, kTrunkTrackerSteps, 1000, kTrunkTrackerControls, &kTrunkTrackerProfile, &kBc785Memory},
    {70, kBc785Bands, kTrunkTrackerModes, kTrunkTrackerSteps, 1000, kTrunkTrackerControls, &kTrunkTrackerProfile, &kBc785Memory},
    {71, kBc785Bands, kTrunkTrackerModes, kTrunkTrackerSteps, 1000, kTrunkTrackerControls, &kTrunkTrackerProfile, &kBc785Memory},
    {89, kBc785Bands, kTrunkTrackerModes, kTrunkTrackerSteps, 1000, kTrunkTrackerControls, &kTrunkTrackerProfile, &kBc785Memory},
    {91, kBc785Bands, kTrunkTrackerModes, kTrunkTrackerSteps, 1000, kTrunkTrackerControls, &kTrunkTrackerProfile, &kBc785Memory},
    {92, kBc785Bands, kTrunkTrackerModes, kTrunkTrackerSteps, 1000, kTrunkTrackerControls, &kTrunkTrackerProfile, &kBc785Memory},
    {99, kBct8Bands, kTrunkTrackerModes, kTrunkTrackerSteps, 250, kTrunkTrackerControls, &kTrunkTrackerProfile, &kBct8Memory},
    {94, kBc246tBands, kGssHandheldModes, kGssSteps, 2500, kGssControls, &kDmaScannerProfile, &kBc246tMemory},
    {101, kBcd396tBands, kGssModes, kGssSteps, 6000, kGssControls, &kDmaScannerProfile, &kBcd396tMemory},
    {104, kBcd396tBands, kGssModes, kGssSteps, 6000, kGssControls, &kDmaScannerProfile, &kBcd396tMemory},
    {106, kBct15Bands, kGssModes, kGssSteps, 9000, kGssControls, &kDmaScannerProfile, &kBct15Memory},
    {107, kBc246tBands, kGssHandheldModes, kGssSteps, 6000, kGssControls, &kDmaScannerProfile, &kBcd396tMemory},
    {128, kXtBands, kGssModes, kGssSteps, 25000, kGssControls, &kDmaScannerProfile, &kXtMemory},
    {129, kXtBands, kGssModes, kGssSteps, 25000, kGssControls, &kDmaScannerProfile, &kXtMemory},
    {138, kXtBands, kGssModes, kGssSteps, 9000, kGssControls, &kDmaScannerProfile, &kXt9000Memory},
};
// clang-format on

} // namespace

// The rows are not sorted by their leading number (90 stands between 45 and 51), so a lookup has
// to go through them all. Each row's channel count repeats the one in its memory layout, and the
// two must be changed together.
std::span<const RadioModelInfo> UnidenRadioModels() {
    // The span takes its length from the array, so a new row needs no count updated. It points at
    // static data, as do the rows themselves, so it stays valid for the whole run and the caller
    // frees nothing.
    return kUnidenModels;
}
