/*
 * Turns a flag word into event words in the table's order, whatever the bit values, and keeps the
 * program-wide GPS state in an atomic.
 */
#include "dravik/history_events.h"

#include <atomic>

namespace {
std::atomic<bool> gpsPresent{false};
}

std::string FormatEvents(uint32_t flags) {
    std::string text;
    for (const auto& event : kHistoryEventWords) {
        if (!(flags & event.bit)) continue;
        if (!text.empty()) text += ' ';
        text += event.word;
    }
    return text;
}

bool GpsPresent() {
    return gpsPresent.load();
}

void SetGpsPresent(bool present) {
    gpsPresent.store(present);
}
