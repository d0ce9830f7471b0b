// The bins of a band scope sweep, apart from any window: per step of the range the current,
// minimum and maximum level, a lock-out flag and the time of the last point; how a point
// enters them, which bins a fast sweep skipped and which went stale.
#pragma once

#include <cstdint>
#include <vector>

class BandBins {
public:
    // `count` zeroed bins, none shown; false, with the bins emptied, beyond what the traces
    // hold (sweep_math::kMaxPoints).
    bool Reset(uint32_t count);
    uint32_t Count() const { return count_; }
    // Bins the display already holds (they are shown in order from bin 0).
    uint32_t Shown() const { return shown_; }

    struct Intake {
        uint32_t firstFilled = 0; // bins firstFilled .. bin-1 were added at the floor
        uint32_t filled = 0;
        bool appended = false; // the bin itself is new on the display
        bool entered = false;  // false: the bin lies beyond the range
    };
    // Enters `level` at `bin` (time in 100 ns): bins missing before it are shown at the floor,
    // a new bin starts its minimum and maximum at the level, a known one widens them (a
    // point at the floor leaves both as they are).
    Intake Enter(uint32_t bin, int16_t level, uint64_t time, int16_t floor);

    // Trace values of a bin: 0 current, 1 minimum, 2 maximum, 3 current where locked out,
    // 4 maximum where locked out (else one below the floor, under the axis).
    int16_t TraceValue(int trace, uint32_t bin, int16_t floor) const;

    // Fast sweeps: the bins passed over since the last flagged point, walking forward and
    // wrapping at the end; the first flagged point only sets where the walk starts.
    std::vector<uint32_t> SkippedBins(uint32_t bin);
    void ForgetLastBin() { lastBin_ = UINT32_MAX; }
    // Bins above the floor whose last point is at least `staleTime` older than `now`.
    std::vector<uint32_t> StaleBins(uint64_t now, uint64_t staleTime, int16_t floor) const;
    // 2 s for every 50 bins of the range, at least 2 s (100 ns units).
    static uint64_t StaleTime(uint32_t start, uint32_t stop, uint32_t step);

    std::vector<int16_t> current, minimum, maximum;
    std::vector<uint8_t> lockout; // 255 locked out
    std::vector<uint64_t> time;

private:
    uint32_t count_ = 0;
    uint32_t shown_ = 0;
    uint32_t lastBin_ = UINT32_MAX;
};
