// The traffic analyzer's statistics: per channel the totals since the last reset, the busiest
// hour so far and the current local hour, folded from the engine's history records; and the
// analyzer's settings on the scan list. Both live in blobs saved with the scan list, read and
// written field by field. Plain arithmetic, no windows: the view and the chart call it.
#pragma once

#include "dravik/blob_layouts.h"
#include "engine/scan_records.h"

#include <cstdint>
#include <functional>
#include <string>

// One period's figures. start 0 marks an empty period.
struct TrafficPeriod {
    uint32_t start = 0;        // seconds since 1970 of the first record counted
    uint32_t calls = 0;        // records with a non-zero duration
    uint32_t airTime = 0;      // ms
    uint32_t aperture = 0;     // ms observed
    uint32_t cycles = 0;       // scan cycles
    uint32_t signalSum = 0;    // raw samples summed
    uint32_t observations = 0; // raw samples taken
    uint32_t lowest = 0;       // lowest raw sample, 0-255
    uint32_t highest = 0;      // highest raw sample, 0-255
};

struct TrafficChannelStats {
    TrafficPeriod totals;
    TrafficPeriod peak;
    TrafficPeriod current;
};

struct TrafficSettings {
    uint32_t mostCalls = 0;   // highest total call count of any channel
    uint32_t mostAirTime = 0; // highest total air time of any channel, ms
    uint8_t engineOption = 0; // sent with engine command 22; never written by the analyzer
    uint8_t chartMode = 0;
    std::string detailPath;  // empty: detail recording off
    std::string summaryPath; // empty: summary recording off
};

// A block of the wrong size or layout tag reads as empty statistics.
TrafficChannelStats ReadTrafficStats(const Blob& blob);
// Writes the tag and the three periods; the blob is made exactly the block's size.
void WriteTrafficStats(Blob& blob, const TrafficChannelStats& stats);
// A stored path is taken only when it names a ".dbf" file: the paths come from a document
// file, and the analyzer deletes the files they name on a reset.
TrafficSettings ReadTrafficSettings(const Blob& blob);
// Writes every field but the engine option byte, which belongs to whoever made the list.
void WriteTrafficSettings(Blob& blob, const TrafficSettings& settings);

// Whether two times (seconds since 1970) fall in different local hours: another hour of the
// day, day of the year or year. A start of 0 (an empty period) always differs.
bool DifferentLocalHour(uint32_t periodStart, uint32_t recordStart);

// Folds one history record into a channel's totals, peak and current hour, in order: totals;
// the peak check; the hour test; the current hour; the peak check of an hour observed for at
// least 45 minutes.
void FoldTrafficRecord(TrafficChannelStats& stats, const scan_history_record& record);

// Raises the chart's full scales to the channel's totals. Answers which one grew.
struct FullScaleRaise {
    bool calls = false;
    bool airTime = false;
};
FullScaleRaise RaiseFullScales(TrafficSettings& settings, const TrafficPeriod& totals);
// Whether a raised full scale changes the chart in `mode`.
bool ChartModeRepaintsFor(uint8_t mode, const FullScaleRaise& raise);

// The chart modes: 0-5 the peak hour, 6-11 the current hour, 12 and above the totals.
inline constexpr int kTrafficChartModes = 17;
enum class TrafficPeriodKind { Peak, Current, Totals };
TrafficPeriodKind PeriodOfChartMode(uint8_t mode);
const TrafficPeriod& PeriodOf(const TrafficChannelStats& stats, TrafficPeriodKind kind);
// The mode's title; empty for a mode beyond the table.
std::string TrafficChartTitle(uint8_t mode);

// The radio's display level of (signal sum, observations), and its display range.
struct TrafficSignalScale {
    std::function<int(uint32_t sum, uint32_t count)> level;
    int lowest = 0, highest = 0;
};
// The level of (sum, count): the average raw sample, or raw 0 without samples.
int TrafficLevel(const TrafficSignalScale& scale, uint32_t sum, uint32_t count);

// One channel's bar in `mode`: its value and the full scale it is drawn against.
struct TrafficBarValue {
    double value = 0;
    double fullScale = 0;
};
TrafficBarValue TrafficChartValue(uint8_t mode, const TrafficChannelStats& stats,
                                  const TrafficSettings& settings, const TrafficSignalScale& scale);
// Occupancy in thousandths of an Erlang: air time x 1000 / aperture, 0 without aperture.
uint32_t OccupancyMilli(const TrafficPeriod& period);

// The panel's state lamp: a held engine shows "Paused" whatever its mode, scan mode 7
// "Holding", anything else "Running". Colours are COLORREF values.
struct TrafficStateLamp {
    uint32_t color;
    const char* caption;
};
TrafficStateLamp StateLampOf(uint8_t hold, uint8_t mode);
// Channels per second from the engine's step time (ms) and step count of the current cycle;
// 0 when a step takes less than a millisecond (the display then keeps its value).
uint32_t ChannelsPerSecond(uint32_t stepTimeMs, uint32_t stepCount);
// The ten-minute flush of the dBASE tables: due when more than 600 s passed since the last one.
// A clock set back moves the last flush to `now`.
bool TrafficFlushDue(uint32_t now, uint32_t& lastFlush);
