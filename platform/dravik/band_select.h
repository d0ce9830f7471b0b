// CBandSelect: the built-in band plan (broadcast, amateur, aviation, marine, public-service
// bands...) and the look-ups of a tuning record's band; SelectBand lets the operator pick a
// band in a modal list (desktop only: the list lives in the widget library).
//
//   CBandSelect plan;
//   band found{};
//   if (plan.LocateBand(record, found)) step = found.step;
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

#include <cstdint>
#include <span>

class CWnd;

// The 15-byte band record the radio windows keep and compare as a whole. `name` is the
// band's number in the plan (1-based; 0 none), so the record holds no pointer.
#pragma pack(push, 1)
struct band {
    uint32_t lower;
    uint32_t step;
    uint32_t name;
    uint8_t preferred; // MOD_* code
    uint8_t alternate; // MOD_* code
    uint8_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(band) == 15);

// One band of the plan: lower <= f < upper.
struct BandPlanEntry {
    DWORD lower;
    DWORD upper;
    DWORD step;
    const char* name;
    BYTE preferred;
    BYTE alternate;
};

// The built-in plan, ascending and without overlaps.
std::span<const BandPlanEntry> BuiltInBandPlan();

class CBandSelect {
public:
    explicit CBandSelect(CWnd* parent = nullptr) : parent_(parent) {}

    // 1 and `found` filled when the record's frequency lies in a band of the plan, else 0.
    int LocateBand(const scan_vfo_record& record, band& found) const;
    // The same; the record's step then holds the band's step.
    int LocateBand(scan_vfo_record& record) const;
    // Puts the record's frequency on its band's raster (lower edge + a whole number of
    // steps, halves up): 1 when a band was found (and `found` filled), else 0.
    int SnapBand(scan_vfo_record& record, band& found) const;
    // The operator picks a band: 1 when chosen, with the record's frequency, limits, step and
    // modulation set from it; 0 when cancelled. Desktop only.
    int SelectBand(scan_vfo_record& record);

    // The name of band number `name` of a band record, "" for none.
    static const char* BandName(uint32_t name);

private:
    CWnd* parent_;
};
