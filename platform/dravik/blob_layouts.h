// The byte layouts of the settings blobs, each named once: one table of offsets and widths
// per blob kind, every field checked at compile time to lie inside the blob. Readers and
// writers go through the accessors below, which never reach past the blob's data; text slots
// are read only up to the slot's end, since a fresh blob is filled with 0xFF and holds no NUL.
#pragma once

#include "dravik/group_objects.h"

#include <cstdint>
#include <string>

// A field of a blob: where it starts and how many bytes it takes.
struct BlobField {
    uint16_t offset;
    uint16_t width;
    // The same field of entry `index` of a table whose entries are `stride` bytes apart.
    constexpr BlobField At(int index, int stride) const {
        return BlobField{uint16_t(offset + index * stride), width};
    }
    constexpr uint32_t End() const { return uint32_t(offset) + width; }
};

// Numbers (little-endian); a field beyond the blob's data reads as 0 and is not written.
uint32_t BlobNumber(const Blob& blob, BlobField field);
void SetBlobNumber(Blob& blob, BlobField field, uint32_t value);
float BlobFloat(const Blob& blob, BlobField field);
void SetBlobFloat(Blob& blob, BlobField field, float value);
// A text slot: up to its first NUL or the slot's end, whichever comes first.
std::string ReadSlotText(const Blob& blob, BlobField slot);
// Stores at most width - 1 characters and fills the rest of the slot with NULs (a slot of
// `unterminated` kind takes width characters, padded with `pad`).
void WriteSlotText(Blob& blob, BlobField slot, const std::string& text);
void WriteUnterminatedText(Blob& blob, BlobField slot, const std::string& text, char pad);

#define BLOB_LAYOUT_FITS(field) static_assert((field).End() <= kSize, #field " lies outside the blob")

// The highest P25 threshold a scanner takes, in its global settings and in each search range.
inline constexpr uint8_t kP25ThresholdLimit = 63;

// Range lock-out map (53420000): 8 bytes of header, then one bit per search step.
namespace range_lockout_layout {
inline constexpr uint32_t kKind = 53420000;
inline constexpr uint16_t kHeaderSize = 8;
} // namespace range_lockout_layout

// AR8000 settings (53420002, 612 bytes).
namespace ar8000_layout {
inline constexpr uint32_t kKind = 53420002;
inline constexpr uint32_t kSize = 612;
inline constexpr int kSearchBanks = 20, kBankStride = 28;
inline constexpr BlobField kLower{0, 4}, kUpper{4, 4}, kStep{8, 4}, kAutoMode{12, 1}, kMode{13, 1},
    kAttenuator{14, 1}, kLink{15, 1}, kText{16, 9}, kStepPlus{25, 1};
inline constexpr BlobField kLinkMask{560, 4}, kML{587, 1}, kBQ{588, 1}, kXA{589, 1}, kSA{590, 1}, kXB{591, 1},
    kSB{592, 1}, kXD{593, 1}, kSD{594, 1}, kXP{595, 1}, kXO{596, 1}, kSP{597, 1}, kTI{598, 1}, kPA{599, 1},
    kPI{600, 1}, kMC{601, 1}, kXM{602, 1}, kSN{604, 4};
BLOB_LAYOUT_FITS(kStepPlus.At(kSearchBanks - 1, kBankStride));
static_assert(kStepPlus.At(kSearchBanks - 1, kBankStride).End() <= kLinkMask.offset);
BLOB_LAYOUT_FITS(kSN);
} // namespace ar8000_layout

// AR8200-family settings (53420002, 2348 bytes).
namespace ar8200_layout {
inline constexpr uint32_t kKind = 53420002;
inline constexpr uint32_t kSize = 2348;
inline constexpr int kSearchBanks = 40, kBankStride = 32;
inline constexpr BlobField kLower{0, 4}, kUpper{4, 4}, kStep{8, 4}, kAutoMode{12, 1}, kMode{13, 1},
    kAttenuator{14, 1}, kText{15, 12}, kStepPlus{28, 1};
// Scan groups 0..9 at 1280, search groups 0..10 (10: the VFO search) at 1740, 46 bytes each.
inline constexpr int kGroupStride = 46, kScanGroups = 10, kSearchGroups = 11;
inline constexpr uint16_t kScanGroupBase = 1280, kSearchGroupBase = 1740;
inline constexpr BlobField kGroupLevelA{0, 1}, kGroupLevelB{1, 1}, kGroupMode{2, 1}, kGroupP{3, 1},
    kGroupFlag{4, 1}, kGroupD{5, 1}, kGroupBanks{6, 40};
inline constexpr BlobField kPriority{2272, 2}, kTI{2274, 1}, kPI{2275, 1}, kPA{2276, 1}, kMC{2277, 1},
    kDT{2278, 1}, kLB{2279, 1}, kVL{2290, 1}, kOM{2291, 1}, kMessage{2292, 49}, kVR{2341, 4};
BLOB_LAYOUT_FITS(kStepPlus.At(kSearchBanks - 1, kBankStride));
static_assert(kStepPlus.At(kSearchBanks - 1, kBankStride).End() <= kScanGroupBase);
static_assert(kScanGroupBase + kScanGroups * kGroupStride <= kSearchGroupBase);
static_assert(kSearchGroupBase + kSearchGroups * kGroupStride <= kPriority.offset);
BLOB_LAYOUT_FITS(kVR);
} // namespace ar8200_layout

// Traffic totals (53420004, 112 bytes): 28 unsigned 32-bit words: a layout tag, then three
// periods of nine words each (totals, peak hour, current hour).
namespace traffic_totals_layout {
inline constexpr uint32_t kKind = 53420004;
inline constexpr uint32_t kSize = 112;
inline constexpr int kWords = 28;
inline constexpr BlobField kWord{0, 4};
inline constexpr uint32_t kLayoutTag = 3;
inline constexpr int kPeriodWords = 9;
inline constexpr BlobField kTag{0, 4}, kTotals{4, 36}, kPeak{40, 36}, kCurrent{76, 36};
BLOB_LAYOUT_FITS(kWord.At(kWords - 1, 4));
static_assert(kTotals.End() == kPeak.offset && kPeak.End() == kCurrent.offset);
static_assert(kCurrent.width == kPeriodWords * 4);
BLOB_LAYOUT_FITS(kCurrent);
} // namespace traffic_totals_layout

// Trunk-tracker bank settings (53420009, 2732 bytes); per bank b (0..9) unless noted.
namespace trunk_settings_layout {
inline constexpr uint32_t kKind = 53420009;
inline constexpr uint32_t kSize = 2732;
inline constexpr int kBanks = 10, kPlans = 3, kPlanStride = 100, kIdTags = 10;
// Band plan p of bank b: base at 100·p + 4·b, step at 40 + 100·p + 4·b, offset at 80 + 100·p + 2·b.
inline constexpr BlobField kPlanBase{0, 4}, kPlanStep{40, 4}, kPlanOffset{80, 2};
inline constexpr BlobField kIrSetting{300, 1}, kMotorolaOption{310, 1}, kEndCode{320, 1},
    kPriorityChannel{430, 2}, kSystemFlag5{450, 1}, kTcSetting{460, 1};
// A trunked system's first flag as a dropped system leaves it in the bank's settings.
inline constexpr BlobField kSystemFlag1{2252, 1};
// ID bank tag t of bank b at 470 + 160·b + 16·t: blank-padded, not terminated.
inline constexpr BlobField kIdTag{470, 16};
inline constexpr BlobField kFipsCodes{2070, 150}, kChainSearch3{2220, 1}, kChainSearch4{2221, 1},
    kChainSearch6{2222, 1}, kLT{2225, 1}, kLM{2226, 1}, kBP{2227, 1}, kEL{2228, 1}, kDS{2229, 1},
    kCT{2230, 1};
constexpr BlobField IdTag(int bank, int tag) {
    return BlobField{uint16_t(kIdTag.offset + 160 * bank + 16 * tag), kIdTag.width};
}
constexpr BlobField PlanField(BlobField field, int plan, int bank) {
    return BlobField{uint16_t(field.offset + kPlanStride * plan + field.width * bank), field.width};
}
static_assert(PlanField(kPlanOffset, kPlans - 1, kBanks - 1).End() <= kIrSetting.offset);
static_assert(IdTag(kBanks - 1, kIdTags - 1).End() <= kFipsCodes.offset);
BLOB_LAYOUT_FITS(kCT);
} // namespace trunk_settings_layout

// Traffic analyzer settings on the scan list (53420010, 532 bytes): the chart's two full scales,
// the engine option byte, the chart mode and the two dBASE paths (NUL-terminated when shorter
// than their slots).
namespace traffic_state_layout {
inline constexpr uint32_t kKind = 53420010;
inline constexpr uint32_t kSize = 532;
inline constexpr BlobField kMostCalls{0, 4}, kMostAirTime{4, 4}, kEngineOption{8, 1}, kChartMode{9, 1},
    kDetailPath{10, 260}, kSummaryPath{270, 260};
static_assert(kChartMode.End() == kDetailPath.offset && kDetailPath.End() == kSummaryPath.offset);
BLOB_LAYOUT_FITS(kSummaryPath);
static_assert(kSize - kSummaryPath.End() == 2);
} // namespace traffic_state_layout
// The signal data recorder's settings (53420011, 14 bytes); bytes 7-10 and 13 are not used.
namespace roster_options_layout {
inline constexpr uint32_t kKind = 53420011;
inline constexpr uint32_t kSize = 14;
inline constexpr BlobField kIntervalSeconds{0, 2}, kIntervalMinutes{2, 2}, kIntervalHours{4, 2},
    kCyclesPerTrigger{6, 1}, kBeepOnTrigger{11, 1}, kTriggerMode{12, 1};
BLOB_LAYOUT_FITS(kIntervalSeconds);
BLOB_LAYOUT_FITS(kIntervalMinutes);
BLOB_LAYOUT_FITS(kIntervalHours);
BLOB_LAYOUT_FITS(kCyclesPerTrigger);
BLOB_LAYOUT_FITS(kBeepOnTrigger);
BLOB_LAYOUT_FITS(kTriggerMode);
} // namespace roster_options_layout

// Global scanner settings (53420016, 816 bytes).
namespace global_settings_layout {
inline constexpr uint32_t kKind = 53420016;
inline constexpr uint32_t kSize = 816;
inline constexpr BlobField kRecordMarker{0, 4}, kEsnText{9, 20}, kBklLevel{29, 1}, kBklColor{30, 1},
    kBltEvent{31, 1}, kKbpLevel{32, 1}, kOpeningMessage{33, 20}, kPriMode{113, 1}, kAgvFlag1{114, 1},
    kAgvFlag2{115, 1}, kCntLevel{116, 1}, kDudFlag{117, 1}, kScnField1{118, 1}, kScnField2{119, 1},
    kShkKeys{120, 16}, kBsvFlag{283, 1}, kGdoField1{296, 1}, kGdoField2{297, 1}, kGdoField3{298, 1},
    kTimeZoneOffset{299, 4}, kGdoPositionFormat{303, 1}, kScoStep{304, 4}, kScoMode{308, 1},
    kScoField3{309, 1}, kScoField4{310, 1}, kScoField5{311, 1}, kScoField6{312, 1}, kScoFlags{313, 16},
    kScoField8{329, 1}, kScoP25Mode{330, 1}, kScoP25Threshold{331, 1}, kScoField11{332, 2},
    kScoField12{334, 1}, kBandLowerLimit{335, 4}, kBandUpperLimit{375, 4}, kClcMode{415, 1},
    kClcField2{416, 1}, kClcField4{417, 1}, kClcField5{418, 1}, kClcField6{419, 1}, kClcFlags{420, 8},
    kClcField8{428, 1}, kClcField9{429, 1}, kClcField3{430, 1}, kClcField10{431, 1}, kQslStatus{432, 12},
    kPriField2{552, 1}, kPriField3{553, 1}, kScoField13{554, 1}, kScoField14{555, 1}, kScoField15{556, 2},
    kClcField11{558, 2}, kClcField12{560, 1}, kClcField13{561, 1};
inline constexpr int kOpeningLines = 4, kShkSlots = 7, kBandRanges = 10, kQslBanks = 10;
static_assert(kOpeningMessage.At(kOpeningLines - 1, 20).End() <= kPriMode.offset);
static_assert(kShkKeys.At(kShkSlots - 1, 16).End() <= kBsvFlag.offset);
static_assert(kBandLowerLimit.At(kBandRanges - 1, 4).End() <= kBandUpperLimit.offset);
static_assert(kBandUpperLimit.At(kBandRanges - 1, 4).End() <= kClcMode.offset);
static_assert(kQslStatus.At(kQslBanks - 1, 12).End() <= kPriField2.offset);
BLOB_LAYOUT_FITS(kClcField13);
} // namespace global_settings_layout

// Weather and SAME settings (53420017, 684 bytes).
namespace weather_settings_layout {
inline constexpr uint32_t kKind = 53420017;
inline constexpr uint32_t kSize = 684;
inline constexpr int kSameGroups = 5, kGroupStride = 84, kCodes = 8, kCodeStride = 8;
inline constexpr BlobField kRecordMarker{0, 4}, kWxsField1{4, 1}, kWxsField2{5, 1}, kWxsField3{6, 1},
    kWxsField4{7, 1}, kSameGroupName{8, 20}, kSameCode{28, 8}, kWxsField5{428, 1};
constexpr BlobField SameCode(int group, int code) {
    return BlobField{uint16_t(kSameCode.offset + kGroupStride * group + kCodeStride * code), kSameCode.width};
}
static_assert(SameCode(kSameGroups - 1, kCodes - 1).End() <= kWxsField5.offset);
BLOB_LAYOUT_FITS(kWxsField5);
} // namespace weather_settings_layout

// Service search settings (53420018, 740 bytes): twenty 24-byte entries, entry e at 24·e.
namespace service_settings_layout {
inline constexpr uint32_t kKind = 53420018;
inline constexpr uint32_t kSize = 740;
inline constexpr int kEntries = 20, kStride = 24;
inline constexpr BlobField kRecordMarker{0, 4}, kType{4, 1}, kDelay{5, 1}, kAtt{6, 1}, kHoldTime{7, 1},
    kSWS{8, 1}, kQuickKey{9, 1}, kStartKey{10, 1}, kRecord{11, 1};
inline constexpr BlobField kSspField9{484, 2}, kSspField12{524, 2}, kSspField10{564, 1}, kSspField11{584, 1};
static_assert(kRecord.At(kEntries - 1, kStride).End() <= kSspField9.offset);
BLOB_LAYOUT_FITS(kSspField11.At(kEntries - 1, 1));
} // namespace service_settings_layout

// Custom search settings (53420019, 870 bytes): ten 61-byte ranges, range r at 61·r.
namespace search_settings_layout {
inline constexpr uint32_t kKind = 53420019;
inline constexpr uint32_t kSize = 870;
inline constexpr int kRanges = 10, kStride = 61;
inline constexpr BlobField kRecordMarker{0, 4}, kEnabled{4, 1}, kName{5, 20}, kStart{25, 4}, kStop{29, 4},
    kStep{33, 4}, kMode{37, 1}, kAtt{38, 1}, kDelay{39, 1}, kDataSkip{40, 1}, kHoldTime{41, 1}, kSWS{42, 1},
    kCCOnly{43, 1}, kP25Mode{44, 1}, kP25Threshold{45, 1}, kQuickKey{46, 1}, kStartKey{47, 1}, kRecord{48, 1};
// Per range r, sent by the XT models only: two numbers and two bytes.
inline constexpr BlobField kCspField17{614, 2}, kCspField20{634, 2}, kCspField18{654, 1}, kCspField19{664, 1};
static_assert(kRecord.At(kRanges - 1, kStride).End() <= kCspField17.offset);
static_assert(kCspField17.At(kRanges - 1, 2).End() <= kCspField20.offset);
static_assert(kCspField20.At(kRanges - 1, 2).End() <= kCspField18.offset);
static_assert(kCspField18.At(kRanges - 1, 1).End() <= kCspField19.offset);
BLOB_LAYOUT_FITS(kCspField19.At(kRanges - 1, 1));
} // namespace search_settings_layout

// Tone-out settings (53420020, 920 bytes): ten entries of the tone-out table.
namespace tone_out_settings_layout {
inline constexpr uint32_t kKind = 53420020;
inline constexpr uint32_t kSize = 920;
inline constexpr int kEntries = 10, kStride = 66;
inline constexpr BlobField kRecordMarker{0, 4}, kName{4, 20}, kFrequency{24, 4}, kMode{28, 1}, kAtt{29, 1},
    kDelay{30, 1}, kAlertTone{31, 1}, kAlertLevel{32, 1}, kToneA{33, 4}, kToneField10{37, 4}, kToneB{41, 4},
    kToneField12{45, 4}, kToneField13{49, 4}, kRecord{53, 1};
// Per entry t, sent by the XT models only: the alert colour and two bytes.
inline constexpr BlobField kToneField15{664, 1}, kToneField16{674, 1}, kToneField17{684, 1};
static_assert(kRecord.At(kEntries - 1, kStride).End() <= kToneField15.offset);
static_assert(kToneField15.At(kEntries - 1, 1).End() <= kToneField16.offset);
static_assert(kToneField16.At(kEntries - 1, 1).End() <= kToneField17.offset);
BLOB_LAYOUT_FITS(kToneField17.At(kEntries - 1, 1));
} // namespace tone_out_settings_layout

// Global lock-out list (53420021, 16384 bytes) and quick key set names (53420022, 6760 bytes).
namespace lockout_list_layout {
inline constexpr uint32_t kKind = 53420021;
inline constexpr uint32_t kSize = 16384;
} // namespace lockout_list_layout
namespace quick_key_names_layout {
inline constexpr uint32_t kKind = 53420022;
inline constexpr uint32_t kSize = 6760;
// The name of set n (0..99): at most 64 characters and a NUL.
inline constexpr int kSets = 100, kStride = 65;
inline constexpr BlobField kSetName{4, 65}, kReserved{6504, 256};
static_assert(kSetName.At(kSets - 1, kStride).End() <= kReserved.offset);
BLOB_LAYOUT_FITS(kReserved);
} // namespace quick_key_names_layout
// The name the profile and scan list views give the quick key set names node.
inline constexpr uint32_t kQuickKeyNamesKind = quick_key_names_layout::kKind;

#undef BLOB_LAYOUT_FITS
