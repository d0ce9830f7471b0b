// The event words of a history record's flag word, as the logs and the history list show
// them, and whether the logs write GPS data.
#pragma once

#include <cstdint>
#include <string>

// The flag bits that have a word, in the order the logs write them.
struct HistoryEventWord {
    uint32_t bit;
    const char* word;
};
inline constexpr HistoryEventWord kHistoryEventWords[] = {
    {0x1, "T/O"},     {0x100000, "DSK"}, {0x2, "L/O"},      {0x4, "TLK"},       {0x20000, "STO"},
    {0x80000, "S/S"}, {0x10000, "ALK"},  {0x200000, "M/M"}, {0x2000000, "SAD"},
};
// A record that carries an ID (the logs add its column).
inline constexpr uint32_t kHistoryFlagId = 0x10;
// Set by the binary log writer when a GPS block follows the record.
inline constexpr uint32_t kHistoryFlagGpsBlock = 0x800;

// The words of the flags set, separated by blanks ("T/O TLK"); "" when none.
std::string FormatEvents(uint32_t flags);

// Whether a GPS receiver is configured: set by the GPS pane; the log writers read it once,
// when they are made.
bool GpsPresent();
void SetGpsPresent(bool present);
