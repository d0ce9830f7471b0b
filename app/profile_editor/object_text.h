// Small text helpers the object trees' labels, tips and the Files pane share.
#pragma once

#include "dravik/position_time_format.h"

#include <cstdint>
#include <ctime>
#include <string>

// A stored time (seconds since 1970) in local time as the tips show it; "Never" for 0 or a
// time the C library cannot convert.
inline std::string ObjectTimeText(int64_t seconds) {
    const std::tm* at = seconds ? SafeLocalTime(std::time_t(seconds)) : nullptr;
    if (!at) return "Never";
    char text[64];
    std::strftime(text, sizeof text, "%Y/%m/%d @ %H:%M:%S", at);
    return text;
}
