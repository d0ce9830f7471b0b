#include "dravik/band_select.h"

#include <cstring>

namespace {

const BandPlanEntry* FindBand(DWORD hz) {
    for (const BandPlanEntry& entry : BuiltInBandPlan())
        if (hz >= entry.lower && hz < entry.upper) return &entry;
    return nullptr;
}

band MakeBand(const BandPlanEntry& entry) {
    band result{};
    result.lower = entry.lower;
    result.step = entry.step;
    result.name = static_cast<uint32_t>(&entry - BuiltInBandPlan().data()) + 1;
    result.preferred = entry.preferred;
    result.alternate = entry.alternate;
    return result;
}

} // namespace

int CBandSelect::LocateBand(const scan_vfo_record& record, band& found) const {
    const BandPlanEntry* entry = FindBand(record.frequency);
    if (!entry) return 0;
    found = MakeBand(*entry);
    return 1;
}

int CBandSelect::LocateBand(scan_vfo_record& record) const {
    band found{};
    if (!LocateBand(record, found)) return 0;
    record.step = found.step;
    return 1;
}

int CBandSelect::SnapBand(scan_vfo_record& record, band& found) const {
    if (!LocateBand(record, found)) return 0;
    if (found.step == 0) return 1;
    const DWORD offset = record.frequency - found.lower;
    uint64_t snapped = uint64_t(offset / found.step) * found.step;
    if (offset % found.step >= found.step / 2) snapped += found.step;
    // Rounding up at the top of a band stays inside it.
    const BandPlanEntry& entry = BuiltInBandPlan()[found.name - 1];
    if (found.lower + snapped >= entry.upper) snapped -= found.step;
    record.frequency = static_cast<DWORD>(found.lower + snapped);
    return 1;
}

const char* CBandSelect::BandName(uint32_t name) {
    const auto plan = BuiltInBandPlan();
    if (name == 0 || name > plan.size()) return "";
    return plan[name - 1].name;
}
