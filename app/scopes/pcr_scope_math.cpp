/*
 * Turns slider positions into the scope record the receiver is sent, and converts between display
 * pixels, bars and frequencies with plain arithmetic that keeps no state between calls.
 */
#include "mfc/precompiled.h"

#include "scopes/pcr_scope_math.h"

#include "radio/vfo_fields.h"

#include <algorithm>
#include <cstring>

namespace pcr_scope {

namespace {
constexpr std::size_t kStepAt = 4, kWidthAt = 12, kFlagsAt = 24, kKindAt = 62, kStepsAt = 66;
constexpr uint16_t kScopeFlag = 0x40;
constexpr int kCentreIndex = 128;
} // namespace

uint32_t WidthHz(int position) {
    constexpr uint32_t widths[] = {50000, 100000, 200000};
    return position >= 0 && position <= 2 ? widths[position] : 0;
}

uint16_t Steps(int position) {
    constexpr uint16_t steps[] = {254, 64, 32};
    return position >= 0 && position <= 2 ? steps[position] : 0;
}

// Width and steps are written first and then read back, so the step fits what the record finally
// carries, even when a position outside 0..2 left an old value in place. Width 2 with resolution 1
// gives 200000 * 2 / 64 = 6250 Hz.
scan_vfo_record OnRecord(const scan_vfo_record& current, int width, int resolution) {
    scan_vfo_record record = current;
    vfo_field::Write<uint16_t>(record, kKindAt, 5);
    if (WidthHz(width)) vfo_field::Write<uint32_t>(record, kWidthAt, WidthHz(width));
    if (Steps(resolution)) vfo_field::Write<uint16_t>(record, kStepsAt, Steps(resolution));
    const uint32_t span = vfo_field::Read<uint32_t>(record, kWidthAt);
    const uint16_t steps = vfo_field::Read<uint16_t>(record, kStepsAt);
    // Without steps the old step stays, as there is nothing to divide by.
    if (steps) vfo_field::Write<uint32_t>(record, kStepAt, span * 2 / steps);
    vfo_field::Write<uint16_t>(record, kFlagsAt, vfo_field::Read<uint16_t>(record, kFlagsAt) | kScopeFlag);
    return record;
}

scan_vfo_record OffRecord() {
    scan_vfo_record record{};
    vfo_field::Write<uint16_t>(record, kFlagsAt, kScopeFlag);
    return record;
}

uint32_t StepOf(const scan_vfo_record& record) {
    return vfo_field::Read<uint32_t>(record, kStepAt);
}

uint16_t StepsOf(const scan_vfo_record& record) {
    return vfo_field::Read<uint16_t>(record, kStepsAt);
}

// The centre byte is counted besides both halves: 64 bars give 96 to 160. The upper clamp matters
// for 256 bars, which would otherwise end at 256.
BufferSpan Bars(int barCount) {
    const int half = barCount / 2;
    return {std::max(0, kCentreIndex - half), std::min(255, kCentreIndex + half)};
}

uint32_t BarFrequency(uint32_t centre, uint32_t steps, uint32_t step, int index) {
    return centre - steps * step / 2 + uint32_t(index) * step;
}

// Example: 300 wide with margins 10 leaves 290; 64 bars of 4 + 1 need 320, so the cell shrinks to
// 4 and the row takes 256, starting at 17. Pixel 100 is then bar 83 / 4 = 20.
int BarAt(int x, int clientWidth, int margins, int barWidth, int gap, int count, int steps) {
    const int w = clientWidth - margins;
    int cell = barWidth + gap;
    while (count * cell > w) {
        if (cell <= 1) return -1;
        --cell;
    }
    if (cell <= 0) return -1;
    const int index = (x - (w - count * cell) / 2) / cell;
    return index < 0 || index > steps ? -1 : index;
}

} // namespace pcr_scope
