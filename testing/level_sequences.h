// Recorded signal levels of one hit or measurement sample, for the drivers' statistics: the
// mean of the readings (sum / observations), which the logs write, lies between the lowest and
// the highest written with it, whichever way the signal moved.
#pragma once

#include "engine/scan_records.h"
#include "testing/packed_value.h"

#include <gtest/gtest.h>

#include <vector>

struct LevelSequence {
    const char* what;
    std::vector<BYTE> levels; // as the hook takes them, each at least 1
    BYTE carried_average;     // a measurement that goes on: the average it carries in (0: none)
    BYTE lowest, highest;     // of the readings
};

// A falling signal is the case the smoothed average got wrong: it lags, and its lowest value
// lay above the mean. A measurement that goes on smooths from the last sample's average, which
// is no reading of this sample.
inline const std::vector<LevelSequence>& RecordedLevelSequences() {
    static const std::vector<LevelSequence> sequences = {
        {"falling", {100, 40, 40, 40}, 0, 40, 100},
        {"rising", {20, 80, 80}, 0, 20, 80},
        {"steady", {60, 60}, 0, 60, 60},
        {"going on after a strong sample", {40, 40}, 100, 40, 40},
    };
    return sequences;
}

// Prepares `engine`'s statistics for the start of a hit or sample of `sequence`.
inline void StartLevelSequence(scan_engine* engine, const LevelSequence& sequence) {
    engine->meas_continue = sequence.carried_average != 0 ? 255 : 0;
    engine->avg_signal = sequence.carried_average;
    engine->signal_sum = 0;
    engine->signal_obs = 0;
    engine->signal_min = 255;
    engine->signal_max = 0;
}

inline void ExpectStatisticsOfTheReadings(const scan_engine& engine, const LevelSequence& sequence) {
    ASSERT_EQ(value_of(engine.signal_obs), sequence.levels.size());
    DWORD sum = 0;
    for (BYTE level : sequence.levels)
        sum += level;
    EXPECT_EQ(value_of(engine.signal_sum), sum);
    EXPECT_EQ(value_of(engine.signal_min), sequence.lowest);
    EXPECT_EQ(value_of(engine.signal_max), sequence.highest);
    const DWORD mean = sum / DWORD(sequence.levels.size());
    EXPECT_LE(value_of(engine.signal_min), mean);
    EXPECT_GE(value_of(engine.signal_max), mean);
}
