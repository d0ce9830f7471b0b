/*
 * Keeps a sweep's levels in parallel arrays indexed by bin. Reset sizes them and has to come
 * first, since Enter refuses a bin at or beyond the count. Enter then moves the shown edge
 * forward, while SkippedBins walks a separate marker.
 */
#include "mfc/precompiled.h"

#include "scopes/band_bins.h"

#include "scopes/sweep_traces.h"

#include <algorithm>

bool BandBins::Reset(uint32_t count) {
    const bool fits = count <= sweep_math::kMaxPoints;
    count_ = fits ? count : 0;
    shown_ = 0;
    lastBin_ = UINT32_MAX;
    current.assign(count_, 0);
    minimum.assign(count_, 0);
    maximum.assign(count_, 0);
    lockout.assign(count_, 0);
    time.assign(count_, 0);
    return fits;
}

BandBins::Intake BandBins::Enter(uint32_t bin, int16_t level, uint64_t stamp, int16_t floor) {
    Intake intake;
    if (bin >= count_) return intake;
    intake.entered = true;
    current[bin] = level;
    time[bin] = stamp;
    // With 3 bins shown, a point at bin 6 fills 3, 4 and 5 at the floor; bin 6 is then appended
    // below.
    if (shown_ < bin) {
        intake.firstFilled = shown_;
        intake.filled = bin - shown_;
        for (uint32_t i = shown_; i < bin; ++i)
            current[i] = minimum[i] = maximum[i] = floor;
        shown_ = bin;
    }
    if (shown_ == bin) {
        minimum[bin] = maximum[bin] = level;
        ++shown_;
        intake.appended = true;
    } else if (level > floor) {
        maximum[bin] = std::max(maximum[bin], level);
        // A minimum at the floor counts as unmeasured, so the first level above it replaces it.
        if (minimum[bin] == floor || level < minimum[bin]) minimum[bin] = level;
    }
    return intake;
}

int16_t BandBins::TraceValue(int trace, uint32_t bin, int16_t floor) const {
    if (bin >= count_) return floor;
    const bool locked = lockout[bin] != 0;
    switch (trace) {
    case 0:
        return current[bin];
    case 1:
        return minimum[bin];
    case 2:
        return maximum[bin];
    case 3:
        return locked ? current[bin] : int16_t(floor - 1);
    default:
        return locked ? maximum[bin] : int16_t(floor - 1);
    }
}

std::vector<uint32_t> BandBins::SkippedBins(uint32_t bin) {
    std::vector<uint32_t> skipped;
    if (count_ == 0 || bin >= count_) return skipped;
    if (lastBin_ >= count_) {
        lastBin_ = bin;
        return skipped;
    }
    // With 10 bins, going from 8 to 1 returns 9 and 0. The same bin twice running returns all the
    // others.
    lastBin_ = (lastBin_ + 1) % count_;
    while (lastBin_ != bin) {
        skipped.push_back(lastBin_);
        lastBin_ = (lastBin_ + 1) % count_;
    }
    return skipped;
}

std::vector<uint32_t> BandBins::StaleBins(uint64_t now, uint64_t staleTime, int16_t floor) const {
    std::vector<uint32_t> stale;
    for (uint32_t i = 0; i < count_; ++i)
        if (current[i] > floor && now >= time[i] && now - time[i] >= staleTime) stale.push_back(i);
    return stale;
}

uint64_t BandBins::StaleTime(uint32_t start, uint32_t stop, uint32_t step) {
    // 800 bins give 16, hence 32 s or 320,000,000 units.
    const double bins = step ? double(stop - start) / double(step) / 50.0 : 1.0;
    return uint64_t(std::max(1.0, bins) * 10000000.0 * 2.0);
}
