// The 12-byte ID record of talk groups, users and decoded IDs, the Motorola Type I size-code
// table, and the conversions between an ID record and its text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#pragma pack(push, 1)
struct IdRecord {
    uint32_t value;
    uint16_t flags; // bit 0: an individual (unit) ID
    uint8_t block;  // Motorola Type I block (P-25: the unit ID's high byte)
    uint8_t fleet;
    uint8_t subfleet;
    uint8_t size_code; // Type I fleet-map size code, low 4 bits
    uint8_t valid;     // the ID's system kind; 0: the record holds no ID
    uint8_t extra;     // LTR home channel, or the suffix of the "PPT" kind
};
#pragma pack(pop)
static_assert(sizeof(IdRecord) == 12);
static_assert(offsetof(IdRecord, flags) == 4);
static_assert(offsetof(IdRecord, block) == 6);
static_assert(offsetof(IdRecord, size_code) == 9);
static_assert(offsetof(IdRecord, valid) == 10);
static_assert(offsetof(IdRecord, extra) == 11);

inline constexpr uint16_t ID_FLAG_INDIVIDUAL = 0x1;

// System kinds (trunk types) as ID records and banks name them.
enum : uint8_t {
    ID_KIND_NONE = 0,
    ID_KIND_MOTOROLA_TYPE_I = 1,
    ID_KIND_MOTOROLA_TYPE_II = 2,
    ID_KIND_LTR = 3,
    ID_KIND_CTCSS = 4,
    ID_KIND_DCS = 5,
    ID_KIND_EDACS = 6,
    ID_KIND_EDACS_NARROW = 8,
    ID_KIND_EDACS_SCT = 9,
    ID_KIND_PPT = 11,
    ID_KIND_P25 = 12,
};

// One size code of the Motorola Type I fleet map: how its IDs show (block mask, number of
// fleets and subfleets) and where block, fleet and subfleet sit in the 16-bit ID.
struct SizeCodeShape {
    uint8_t blockMask;
    uint8_t fleets;
    uint8_t subfleets;
    uint8_t fleetShift;
    uint8_t fleetMask;
    uint8_t subfleetShift;
    uint8_t subfleetMask;
    uint16_t userMask;
};
// Size codes 0..15; 0 and 15 have no fleets (the ID shows as a plain number).
const SizeCodeShape& TypeISizeCode(int sizeCode);
// The size code that applies to `block` under an 8-block fleet map: a block whose code is 15
// continues the block below it; a final 15 counts as 0.
int TypeISizeCodeOf(const uint8_t fleetMap[8], int& block);

// Fills `id` from the text a scanner or the operator gives for an ID of `trunkType`
// (0 when it fitted, 1 otherwise; `id` is then cleared). Type I IDs "BFFF-S" / "BFF-SS" need
// `fleetMap`; "i" before the number marks an individual ID; "0" or an empty text is no ID.
int convert_user(const char* text, IdRecord* id, int trunkType, const uint8_t* fleetMap);
// The ID as the ID displays show it (leading blanks kept), by its kind.
std::string format_user(const IdRecord& id);
// The ID as labels show it: no leading or trailing blanks, "i" before an individual ID.
// `flags` is reserved (0).
std::string format_user_id(const IdRecord& id, int flags);
// A Type I ID by its block, fleet and subfleet, each cut to what `sizeCode` holds: "BFFF-S"
// under size code 1, "BFF-SS" under codes 2..14, `separator` between fleet and subfleet.
// Empty under any other code (0 and 15 have no fleets): such an ID reads as its plain number.
std::string format_type1_id(unsigned block, unsigned fleet, unsigned subfleet, int sizeCode,
                            char separator = '-');
// How a read-out writes an ID's parts: as the number a numeric display takes (Type I "BFFF.S",
// EDACS "A.FFS", LTR's area, home repeater and group run together) or as text with '-' between
// them.
enum class IdReadoutForm { Number, Text };
struct IdReadout {
    int kind = ID_KIND_NONE; // the kind shown: a Type I ID without fleets shows as Type II;
                             // none for a kind that has no read-out
    std::string text;        // no padding, no prefix
    double number = 0;
    int decimals = 0;
};
// `id` as the trunk read-outs show it under the program's Motorola and EDACS ID styles (only
// style 2 changes anything): Type II as 800000 plus its sixteenths (remainder dropped), DCS as
// its octal code, CTCSS in hertz, EDACS as agency, fleet and subfleet. Type I takes the size
// code as it stands in the record.
IdReadout ReadOutId(const IdRecord& id, int motorolaStyle, int edacsStyle, IdReadoutForm form);
// The bit of ID kind `kind` in ScannerIdForm::kinds.
constexpr uint32_t IdKindBit(int kind) {
    return 1u << kind;
}
// Where the scanners' command sets write an ID differently. The defaults are the TrunkTracker IV's.
struct ScannerIdForm {
    // The text of a record that holds no ID.
    const char* noId = "0";
    // A plain number's digits at least, zero-filled (0: as many as it has).
    int digits = 0;
    // A zero number is written in `digits` digits like any other (else "0").
    bool zeroFilled = false;
    // An individual EDACS ID is written "i" and five digits (else as its number).
    bool individualEdacs = true;
    // The kinds the scanner takes; any other kind is written as an empty text.
    uint32_t kinds = IdKindBit(ID_KIND_MOTOROLA_TYPE_I) | IdKindBit(ID_KIND_MOTOROLA_TYPE_II) |
                     IdKindBit(ID_KIND_LTR) | IdKindBit(ID_KIND_EDACS) | IdKindBit(ID_KIND_EDACS_NARROW) |
                     IdKindBit(ID_KIND_P25);
};
// `id` as a scanner takes it in its programming commands for a bank or system of `kind`, in the
// scanner's `form`: form.noId for no ID; an individual Type I (and EDACS) ID "i" and five digits;
// a Type I talk group "BFFF-S" or "BFF-SS" (its size code cut to 4 bits; one without fleets is a
// plain number); LTR's six digits; else a plain number.
std::string ScannerIdText(const IdRecord& id, int kind, const ScannerIdForm& form);
// Orders two IDs as the windows match them: by system kind, number, the individual flag and
// the extra byte (LTR home channel, "PPT" suffix); 0 when they name the same ID. The block,
// fleet, subfleet and size code only say how the number shows, and do not count.
int scan_compare_id(const IdRecord& a, const IdRecord& b);
