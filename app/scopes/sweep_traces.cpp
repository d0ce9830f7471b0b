/*
 * Maps swept frequencies to positions in four equally long traces, and reads a raw span block into
 * a bounds-checked view. PointCount gives the length for Reset, and PointIndex gives the index for
 * Enter, which tests it against count_ before touching a trace. A frequency outside the range
 * comes out as the count itself, so Enter drops it without a separate range test.
 */
#include "mfc/precompiled.h"

#include "scopes/sweep_traces.h"

#include "scopes/sweep_record.h"

#include <algorithm>
#include <cstring>

namespace sweep_math {

uint32_t PointCount(uint32_t start, uint32_t stop, uint32_t step) {
    if (step == 0 || stop <= start) return 0;
    const uint32_t span = stop - start;
    // Adding one for the remainder avoids span + step - 1, which could overflow 32 bits. For
    // 100000 to 200000 at 30000: 3 whole steps, remainder 10000, so 4 points.
    return span / step + (span % step ? 1 : 0);
}

uint32_t PointIndex(uint32_t hz, uint32_t start, uint32_t step, uint32_t count) {
    if (step == 0) return 0 < count ? 0 : count;
    const uint32_t index = (hz - start) / step;
    return index < count ? index : count;
}

int16_t Averaged(int16_t average, int16_t level) {
    // Average -105 with level -50: -105 + 10 = -95, then -95 - 5 = -100.
    const int16_t kept = int16_t(average - average / 10);
    return int16_t(kept + level / 10);
}

uint32_t DetailStep(uint32_t step, int detail) {
    return detail >= 0 && detail <= 3 ? step >> detail : step;
}

int FrequencyDecimals(uint32_t hz) {
    if (hz < 100000000u) return 6;
    if (hz < 1000000000u) return 5;
    return 4;
}

} // namespace sweep_math

bool SweepTraces::Reset(uint32_t count) {
    signal.clear();
    average.clear();
    minimum.clear();
    maximum.clear();
    // Zeroed before the size check, so that after a refusal Enter drops each point instead of
    // indexing empty vectors.
    count_ = 0;
    if (count > sweep_math::kMaxPoints) return false;
    signal.assign(count, 0);
    average.assign(count, 0);
    minimum.assign(count, 0);
    maximum.assign(count, 0);
    count_ = count;
    return true;
}

SweepTraces::Entry SweepTraces::Enter(uint32_t index, int16_t level, uint32_t plotted) {
    if (index >= count_) return Entry::Dropped;
    signal[index] = level;
    if (index == plotted) {
        average[index] = minimum[index] = maximum[index] = level;
        return Entry::Appended;
    }
    if (index > plotted) return Entry::Ahead;
    average[index] = sweep_math::Averaged(average[index], level);
    if (level > maximum[index]) maximum[index] = level;
    if (level < minimum[index]) minimum[index] = level;
    return Entry::Updated;
}

const std::vector<int16_t>& SweepTraces::Trace(int channel) const {
    switch (channel) {
    case 1:
        return average;
    case 2:
        return maximum;
    case 3:
        return minimum;
    default:
        return signal;
    }
}

void SweepTraces::CopySignalTo(int channel) {
    switch (channel) {
    case 1:
        average = signal;
        break;
    case 2:
        maximum = signal;
        break;
    case 3:
        minimum = signal;
        break;
    default:
        break;
    }
}

bool ReadSpanBlock(const uint8_t* buffer, std::size_t size, SpanBlockView& view) {
    if (!buffer || size < span_field::kHeader) return false;
    const auto read32 = [&](std::size_t offset) {
        uint32_t value;
        // Copied bytewise because the buffer need not be aligned for a 32-bit read.
        std::memcpy(&value, buffer + offset, 4);
        return value;
    };
    const auto read64 = [&](std::size_t offset) {
        uint64_t value;
        std::memcpy(&value, buffer + offset, 8);
        return value;
    };
    view.time = read64(span_field::kTime);
    view.duration = read64(span_field::kDuration);
    view.start = read32(span_field::kStart);
    view.step = read32(span_field::kStep);
    // The engine may copy less than the buffer holds: never read past what it wrote.
    const std::size_t written = std::min<std::size_t>(read32(span_field::kLength), size);
    // Compared first, since the unsigned subtraction would wrap to a huge room when the block
    // claims less than a header.
    const std::size_t room = written > span_field::kHeader ? written - span_field::kHeader : 0;
    view.points = uint32_t(std::min<std::size_t>(read32(span_field::kPoints), room));
    // Points into the caller's buffer, which must outlive the view.
    view.levels = buffer + span_field::kHeader;
    return true;
}
