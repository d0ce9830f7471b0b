// The arithmetic of the PCR receivers' band scope pane, apart from the window: the scope
// record from the Width and Resolution positions, which bytes of the device's 256 scope
// levels make the bars, the frequency of a bar, and the bar under a pixel of the display.
#pragma once

#include "engine/scan_records.h"

#include <cstddef>
#include <cstdint>

namespace pcr_scope {

// Width positions 0, 1, 2: 50, 100, 200 kHz; Resolution positions 0, 1, 2: 254, 64, 32 steps.
// 0 for a position outside 0..2 (the record then keeps what it had).
uint32_t WidthHz(int position);
uint16_t Steps(int position);

// The record that switches the scope on, from the device's current one: +4 step
// (width x 2 / steps), +12 width, +24 flag 0x40, +62 = 5, +66 steps. Off: all zero but 0x40.
scan_vfo_record OnRecord(const scan_vfo_record& current, int width, int resolution);
scan_vfo_record OffRecord();
// What a record sent with the scope on carries: the step (Hz) and the number of steps.
uint32_t StepOf(const scan_vfo_record& record);
uint16_t StepsOf(const scan_vfo_record& record);

// Where the device record carries the scope's 256 levels, the tuned frequency at 128.
inline constexpr std::size_t kLevelsAt = 2760;
inline constexpr std::size_t kLevelCount = 256;
static_assert(kLevelsAt + kLevelCount <= sizeof(device));
inline const uint8_t* Levels(const device& status) {
    return reinterpret_cast<const uint8_t*>(&status) + kLevelsAt;
}

// The bytes of the scope buffer (the tuned frequency at 128) drawn as `barCount` bars.
struct BufferSpan {
    int first, last;
};
BufferSpan Bars(int barCount);
// A scope level byte as the level it is: the receiver measures 0 to 255 (0x90 is 144, a
// strong signal, not a negative one).
inline int Level(uint8_t byte) {
    return int(byte);
}
// The frequency of bar `index` around `centre`.
uint32_t BarFrequency(uint32_t centre, uint32_t steps, uint32_t step, int index);

// The bar under pixel x of a display `clientWidth` wide with `margins` (left plus right),
// bars `barWidth` wide with `gap` between, `count` of them, centred; bars shrink to fit while
// they can. -1 for none, also for an index above `steps`.
int BarAt(int x, int clientWidth, int margins, int barWidth, int gap, int count, int steps);

} // namespace pcr_scope
