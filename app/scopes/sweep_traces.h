// The arithmetic of a spectrum sweep, apart from any window: how many points a range holds,
// the four traces (last level, running average, minimum, maximum) and how a point enters
// them, the peak of a sweep, and the points of a span block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sweep_math {

// The most points the traces hold. A tiny step over a wide range would otherwise ask for
// gigabytes; a sweep beyond this is refused like a range the radio refuses.
inline constexpr uint32_t kMaxPoints = 200000;

// Points of start .. stop (exclusive) at `step`: (stop - start) / step, plus one for a
// remainder; 0 for a zero step or an empty range.
uint32_t PointCount(uint32_t start, uint32_t stop, uint32_t step);
// The index of frequency `hz`, or `count` (past the end) for a frequency outside; frequencies
// below the start wrap to large indexes as in unsigned arithmetic.
uint32_t PointIndex(uint32_t hz, uint32_t start, uint32_t step, uint32_t count);
// The running average after a new level: average - average / 10 + level / 10, in 16 bits,
// each division truncating toward zero.
int16_t Averaged(int16_t average, int16_t level);
// The step for a Detail selection: item 0 keeps it, 1 halves it, 2 quarters it, 3 divides
// it by 8; others keep it.
uint32_t DetailStep(uint32_t step, int detail);
// Decimals of a frequency read-out in MHz: 6 below 100 MHz, 5 below 1 GHz, else 4.
int FrequencyDecimals(uint32_t hz);

} // namespace sweep_math

class SweepTraces {
public:
    // Traces of `count` zeroed points; false, with the traces emptied, beyond kMaxPoints.
    bool Reset(uint32_t count);
    uint32_t Count() const { return count_; }

    enum class Entry { Dropped, Appended, Updated, Ahead };
    // Enters `level` at point `index` when the plot already holds `plotted` points: a new
    // point (index == plotted) starts all four traces at the level, a point already plotted
    // updates the average, minimum and maximum, a point ahead of the plot only keeps its
    // signal; an index past the traces is dropped.
    Entry Enter(uint32_t index, int16_t level, uint32_t plotted);

    // Trace 0 signal, 1 average, 2 maximum, 3 minimum (the plot's channel order).
    const std::vector<int16_t>& Trace(int channel) const;
    // Restarts the average, maximum or minimum trace from the signal trace.
    void CopySignalTo(int channel);

    std::vector<int16_t> signal, average, minimum, maximum;

private:
    uint32_t count_ = 0;
};

// The highest level of a sweep and where it was; the first of equal highest levels wins.
struct SweepPeak {
    int level = 0;
    uint32_t frequency = 0;
    bool found = false;
    void Offer(int candidate, uint32_t hz) {
        if (!found || candidate > level) {
            level = candidate;
            frequency = hz;
            found = true;
        }
    }
};

// A span block as a reader sees it in its buffer: only the points whose level bytes lie
// inside both the bytes the block says it holds and the buffer.
struct SpanBlockView {
    uint64_t time = 0;     // first point, 100 ns
    uint64_t duration = 0; // one sweep, 100 ns
    uint32_t start = 0;
    uint32_t step = 0;
    uint32_t points = 0;
    const uint8_t* levels = nullptr;
};
// False when the buffer holds no header.
bool ReadSpanBlock(const uint8_t* buffer, std::size_t size, SpanBlockView& view);
