/*
 * Folds engine history records into a channel's totals, peak hour and current hour, and turns
 * those figures into the analyzer's bar values, titles and lamp captions. Statistics and settings
 * travel from a blob into plain structs, are changed there and are written back by the matching
 * write function; no function here keeps state of its own. A chart mode is looked up twice, by
 * PeriodOfChartMode for its period and in kChartModes for its figure, so the mode ranges and the
 * table rows have to stay in step.
 */
#include "mfc/precompiled.h"

#include "logs/traffic_stats.h"

#include "dravik/position_time_format.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

namespace totals = traffic_totals_layout;
namespace state = traffic_state_layout;

// The nine words of a period in their stored order.
constexpr std::array<uint32_t TrafficPeriod::*, totals::kPeriodWords> kPeriodWords = {
    &TrafficPeriod::start,        &TrafficPeriod::calls,  &TrafficPeriod::airTime,
    &TrafficPeriod::aperture,     &TrafficPeriod::cycles, &TrafficPeriod::signalSum,
    &TrafficPeriod::observations, &TrafficPeriod::lowest, &TrafficPeriod::highest,
};

// Word i lies at block.offset + 4 * i, so the last of the nine, highest, is read at offset + 32.
// Reordering kPeriodWords would change the meaning of blobs already saved.
TrafficPeriod ReadPeriod(const Blob& blob, BlobField block) {
    TrafficPeriod period;
    for (size_t i = 0; i < kPeriodWords.size(); ++i)
        period.*kPeriodWords[i] = BlobNumber(blob, BlobField{uint16_t(block.offset + 4 * i), 4});
    return period;
}

void WritePeriod(Blob& blob, BlobField block, const TrafficPeriod& period) {
    for (size_t i = 0; i < kPeriodWords.size(); ++i)
        SetBlobNumber(blob, BlobField{uint16_t(block.offset + 4 * i), 4}, period.*kPeriodWords[i]);
}

bool EndsWithDbf(const std::string& path) {
    // The size is unsigned: for a 3-character path size() - 4 would wrap to a huge offset and
    // substr would throw.
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char above 127 can be.
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return tail == ".dbf";
}

// A refused path comes back as the same empty string as an unused slot, so callers need no
// separate error case.
std::string StoredPath(const Blob& blob, BlobField slot) {
    std::string path = ReadSlotText(blob, slot);
    return EndsWithDbf(path) ? path : std::string();
}

// The lowest and highest samples start from the first record that has any.
void ApplySignalRule(TrafficPeriod& period, const scan_history_record& record) {
    if (record.obs_count == 0) return;
    // Relies on AddSignal not having counted this record yet. Called the other way round, a
    // period's first record would skip this branch and lowest would stay at its initial 0, since
    // min(0, 90) is 0.
    if (period.observations == 0) {
        period.lowest = record.min;
        period.highest = record.max;
    }
    period.lowest = std::min<uint32_t>(period.lowest, record.min);
    period.highest = std::max<uint32_t>(period.highest, record.max);
}

// Sum and count are kept apart so that the average is taken over samples, not over records: 200
// from 2 samples and 400 from 8 give 600 / 10 = 60, where averaging the two averages would give
// 75.
void AddSignal(TrafficPeriod& period, const scan_history_record& record) {
    period.signalSum += record.obs_sum;
    period.observations += record.obs_count;
}

// In milliseconds, the unit of TrafficPeriod::aperture: 2,700,000.
constexpr uint32_t kPeakMinimumAperture = 45 * 60 * 1000;

} // namespace

TrafficChannelStats ReadTrafficStats(const Blob& blob) {
    // The size is tested first, so the tag is read only from a blob that is long enough to hold
    // it.
    if (blob.Size() != totals::kSize || BlobNumber(blob, totals::kTag) != totals::kLayoutTag) return {};
    return {ReadPeriod(blob, totals::kTotals), ReadPeriod(blob, totals::kPeak),
            ReadPeriod(blob, totals::kCurrent)};
}

void WriteTrafficStats(Blob& blob, const TrafficChannelStats& stats) {
    blob.m_data.assign(totals::kSize, 0);
    SetBlobNumber(blob, totals::kTag, totals::kLayoutTag);
    WritePeriod(blob, totals::kTotals, stats.totals);
    WritePeriod(blob, totals::kPeak, stats.peak);
    WritePeriod(blob, totals::kCurrent, stats.current);
}

TrafficSettings ReadTrafficSettings(const Blob& blob) {
    TrafficSettings settings;
    if (blob.Size() != state::kSize) return settings;
    settings.mostCalls = BlobNumber(blob, state::kMostCalls);
    settings.mostAirTime = BlobNumber(blob, state::kMostAirTime);
    settings.engineOption = uint8_t(BlobNumber(blob, state::kEngineOption));
    settings.chartMode = uint8_t(BlobNumber(blob, state::kChartMode));
    settings.detailPath = StoredPath(blob, state::kDetailPath);
    settings.summaryPath = StoredPath(blob, state::kSummaryPath);
    return settings;
}

void WriteTrafficSettings(Blob& blob, const TrafficSettings& settings) {
    // A blob of the right size is edited in place so that its engine option byte survives; one of
    // another size is zeroed first, which leaves that option 0.
    if (blob.Size() != state::kSize) blob.m_data.assign(state::kSize, 0);
    SetBlobNumber(blob, state::kMostCalls, settings.mostCalls);
    SetBlobNumber(blob, state::kMostAirTime, settings.mostAirTime);
    SetBlobNumber(blob, state::kChartMode, settings.chartMode);
    WriteSlotText(blob, state::kDetailPath, settings.detailPath);
    WriteSlotText(blob, state::kSummaryPath, settings.summaryPath);
}

bool DifferentLocalHour(uint32_t periodStart, uint32_t recordStart) {
    if (periodStart == 0) return true;
    const std::tm* local = SafeLocalTime(std::time_t(periodStart));
    if (!local) return true;
    // The struct is copied because the second call may reuse the buffer behind the returned
    // pointer, and the comparison would then be of one time with itself.
    const std::tm period = *local;
    local = SafeLocalTime(std::time_t(recordStart));
    if (!local) return true;
    // Calendar fields are compared, not elapsed seconds: 10:59 and 11:01 differ although two
    // minutes apart, and 10:30 on two successive days differs through tm_yday.
    return period.tm_hour != local->tm_hour || period.tm_yday != local->tm_yday ||
           period.tm_year != local->tm_year;
}

void FoldTrafficRecord(TrafficChannelStats& stats, const scan_history_record& record) {
    TrafficPeriod& total = stats.totals;
    if (total.start == 0) total.start = record.start_time;
    if (record.air_ms != 0) ++total.calls;
    total.airTime += record.air_ms;
    // Aperture and cycles of the totals are replaced by the latest record's values, not summed;
    // the current hour below keeps the largest seen instead.
    total.aperture = record.span_ms;
    total.cycles = record.count;
    ApplySignalRule(total, record);
    AddSignal(total, record);

    // The hour that just ended may be the busiest yet, whatever its aperture.
    if (stats.peak.start == 0 || stats.current.airTime > stats.peak.airTime) stats.peak = stats.current;
    if (DifferentLocalHour(stats.current.start, record.start_time)) stats.current = TrafficPeriod{};

    TrafficPeriod& hour = stats.current;
    // Later records are compared with this time by DifferentLocalHour to decide whether the hour
    // goes on.
    if (hour.start == 0) hour.start = record.start_time;
    if (record.air_ms != 0) ++hour.calls;
    hour.airTime += record.air_ms;
    // The record is packed and may lie anywhere in a file's bytes: its fields are copied, never
    // bound to a reference.
    const uint32_t span = record.span_ms;
    const uint32_t count = record.count;
    // Within an hour the aperture does not shrink: spans of 120000 and then 90000 leave 120000.
    hour.aperture = std::max(hour.aperture, span);
    // A hit right after the hour's first record has been observed for at least its own length.
    hour.aperture = std::max(hour.aperture, hour.airTime);
    hour.cycles = std::max(hour.cycles, count);
    ApplySignalRule(hour, record);
    AddSignal(hour, record);

    // The hour in progress becomes the peak only once it has been watched for 45 minutes.
    if ((stats.peak.start == 0 || hour.airTime > stats.peak.airTime) && hour.aperture >= kPeakMinimumAperture)
        stats.peak = hour;
}

// The scales only grow here, and an equal total raises nothing: with mostCalls at 10, a total of
// 10 leaves both flags false and 11 sets raise.calls.
FullScaleRaise RaiseFullScales(TrafficSettings& settings, const TrafficPeriod& totals) {
    FullScaleRaise raise;
    if (totals.calls > settings.mostCalls) {
        settings.mostCalls = totals.calls;
        raise.calls = true;
    }
    if (totals.airTime > settings.mostAirTime) {
        settings.mostAirTime = totals.airTime;
        raise.airTime = true;
    }
    return raise;
}

bool ChartModeRepaintsFor(uint8_t mode, const FullScaleRaise& raise) {
    // These are the three call-count rows of kChartModes. Modes 1 and 7 draw air time too, but
    // against a fixed hour, so a raised air time scale matters to mode 12 alone.
    const bool callsMode = mode == 2 || mode == 8 || mode == 13;
    return (raise.calls && callsMode) || (raise.airTime && mode == 12);
}

TrafficPeriodKind PeriodOfChartMode(uint8_t mode) {
    if (mode <= 5) return TrafficPeriodKind::Peak;
    if (mode <= 11) return TrafficPeriodKind::Current;
    return TrafficPeriodKind::Totals;
}

// The result refers into `stats` and is valid only as long as that object lives.
const TrafficPeriod& PeriodOf(const TrafficChannelStats& stats, TrafficPeriodKind kind) {
    switch (kind) {
    case TrafficPeriodKind::Peak:
        return stats.peak;
    case TrafficPeriodKind::Current:
        return stats.current;
    case TrafficPeriodKind::Totals:
        break;
    }
    return stats.totals;
}

namespace {

// What a mode draws, beside its period.
enum class BarFigure { Occupancy, AirTime, Calls, AverageSignal, LowestSignal, HighestSignal };

struct ChartModeRow {
    const char* title;
    BarFigure figure;
};

// The index is the chart mode. Moving a row across index 6 or 12 would pair its title with another
// period in PeriodOfChartMode.
constexpr ChartModeRow kChartModes[kTrafficChartModes] = {
    {"Calculated Channel Occupancy in Erlangs During the Peak Hour", BarFigure::Occupancy},
    {"Channel Air Time During the Peak Hour", BarFigure::AirTime},
    {"Call Count During the Peak Hour", BarFigure::Calls},
    {"Average Signal Strength During the Peak Hour", BarFigure::AverageSignal},
    {"Lowest Observed Signal Strength During the Peak Hour", BarFigure::LowestSignal},
    {"Highest Observed Signal Strength During the Peak Hour", BarFigure::HighestSignal},
    {"Calculated Channel Occupancy in Erlangs During the Current Hour", BarFigure::Occupancy},
    {"Channel Air Time During the Current Hour", BarFigure::AirTime},
    {"Call Count During the Current Hour", BarFigure::Calls},
    {"Average Signal Strength During the Current Hour", BarFigure::AverageSignal},
    {"Lowest Observed Signal Strength During the Current Hour", BarFigure::LowestSignal},
    {"Highest Observed Signal Strength During the Current Hour", BarFigure::HighestSignal},
    {"Total Air Time", BarFigure::AirTime},
    {"Total Call Count", BarFigure::Calls},
    {"Average Signal Strength", BarFigure::AverageSignal},
    {"Lowest Observed Signal Strength", BarFigure::LowestSignal},
    {"Highest Observed Signal Strength", BarFigure::HighestSignal},
};

// One Erlang in thousandths, the unit of OccupancyMilli: a channel busy for its whole aperture
// fills the bar.
constexpr double kOccupancyFullScale = 1000;
constexpr double kHourAirTimeFullScale = 3'600'000;

} // namespace

std::string TrafficChartTitle(uint8_t mode) {
    return mode < kTrafficChartModes ? kChartModes[mode].title : "";
}

int TrafficLevel(const TrafficSignalScale& scale, uint32_t sum, uint32_t count) {
    // Calling an empty std::function would throw std::bad_function_call.
    if (!scale.level) return 0;
    return scale.level(sum, count);
}

uint32_t OccupancyMilli(const TrafficPeriod& period) {
    if (period.aperture == 0) return 0;
    // The product needs 64 bits: 5,000,000 ms x 1000 exceeds 32. For example 900,000 ms of air
    // time in 3,600,000 ms gives 250, a quarter of an Erlang.
    return uint32_t(std::min<uint64_t>(uint64_t(period.airTime) * 1000 / period.aperture, UINT32_MAX));
}

TrafficBarValue TrafficChartValue(uint8_t mode, const TrafficChannelStats& stats,
                                  const TrafficSettings& settings, const TrafficSignalScale& scale) {
    const TrafficPeriod& period = PeriodOf(stats, PeriodOfChartMode(mode));
    const BarFigure figure = mode < kTrafficChartModes ? kChartModes[mode].figure : BarFigure::Occupancy;
    const double signalRange = double(scale.highest) - scale.lowest;
    // A lowest or highest sample is passed as a sum over one observation, so its average is the
    // sample itself; without observations the count is 0.
    const uint32_t one = period.observations ? 1 : 0;
    switch (figure) {
    case BarFigure::Occupancy:
        return {double(OccupancyMilli(period)), kOccupancyFullScale};
    case BarFigure::AirTime:
        return {double(period.airTime), mode == 12 ? double(settings.mostAirTime) : kHourAirTimeFullScale};
    case BarFigure::Calls:
        return {double(period.calls), double(settings.mostCalls)};
    case BarFigure::AverageSignal:
        // Levels are shifted so that the display range starts at 0: level -90 on a scale from -120
        // to -20 becomes 30 of 100.
        return {double(TrafficLevel(scale, period.signalSum, period.observations)) - scale.lowest,
                signalRange};
    case BarFigure::LowestSignal:
        return {double(TrafficLevel(scale, period.lowest, one)) - scale.lowest, signalRange};
    case BarFigure::HighestSignal:
        return {double(TrafficLevel(scale, period.highest, one)) - scale.lowest, signalRange};
    }
    return {};
}

TrafficStateLamp StateLampOf(uint8_t hold, uint8_t mode) {
    // COLORREF keeps red in the low byte, so yellow, red plus green, is 0x00FFFF.
    constexpr uint32_t kYellow = 0x00FFFF, kRed = 0x0000FF, kGreen = 0x00FF00;
    if (hold != 0) return {kYellow, "Paused"};
    if (mode == 7) return {kRed, "Holding"};
    return {kGreen, "Running"};
}

uint32_t ChannelsPerSecond(uint32_t stepTimeMs, uint32_t stepCount) {
    // Both tests guard a division: a step time below the step count would make the average step 0
    // ms. 500 ms over 10 steps is 50 ms each, which gives 20 channels per second.
    if (stepCount == 0 || stepTimeMs < stepCount) return 0;
    return 1000 / (stepTimeMs / stepCount);
}

bool TrafficFlushDue(uint32_t now, uint32_t& lastFlush) {
    if (now <= lastFlush) {
        lastFlush = now;
        return false;
    }
    // `now` is larger than lastFlush here, so the subtraction cannot wrap. Exactly 600 s is not
    // yet due, 601 s is.
    if (now - lastFlush <= 600) return false;
    lastFlush = now;
    return true;
}
