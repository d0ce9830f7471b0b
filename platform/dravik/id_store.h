// The IDs a scan hears, looked up in and stored into the scan list: the user or talk group an
// ID names, and the stores that keep what a hit carried.
#pragma once

#include "dravik/id_record.h"
#include "engine/scan_records.h"

#include <cstdint>

// A tuning record's ID as the data model's ID record (the label texts take that form).
IdRecord ToIdRecord(const scan_id_record& id);

class Log;
class Object;
class Radio;
class Range;
class Roster;

// The `User` (bank or channel IDs) or `Talk` (a DMA profile's talk groups) that `id` names for
// the scan list object `channel`; null when none does. `alarmLevel` and `userMark` (either may
// be null) get its alarm level and its recording mark, 0 without a match.
Object* scan_format_user_details(Object* channel, Roster* roster, const scan_id_record* id,
                                 uint8_t* alarmLevel, uint8_t* userMark);

// Keeps `id` among the IDs of the bank that holds `channel` (or of the channel itself when no
// bank does): 1 when it was new and is stored, 0 when it was known (its statistics take
// `durationMs`), -1 when there is no ID or no place to keep it. `lock` 255 locks the ID out.
int scan_store_active_id(Object* channel, const scan_id_record* id, Roster* roster, uint32_t durationMs,
                         uint8_t lock);

// A search range that keeps what it finds (option bit 0x1) stores the hit's frequency as a
// channel of the bank that holds the range: non-zero when a new channel was stored.
int scan_search_store(Range* range, const Log* log, Object* document, const Radio* radio);

// Option bits of a range.
inline constexpr uint32_t RANGE_OPTION_STORE = 0x1;
inline constexpr uint32_t RANGE_OPTION_LOCK_STORED = 0x2;
