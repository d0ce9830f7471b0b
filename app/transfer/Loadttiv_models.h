// What the TrunkTracker IV transfer units share: the models told apart by radio type, and the
// small value helpers of their command lines.
#pragma once

#include "win/types.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

namespace ttiv {

inline bool IsTrunkTrackerIV(int type) {
    return type == 94 || type == 101 || type == 104 || type == 106 || type == 107 || type == 128 ||
           type == 129 || type == 138;
}
// The XT models (128, 129 and 138).
inline bool IsXt(int type) {
    return type == 128 || type == 129 || type == 138;
}
// The models whose trunked systems hold sites (104, 106 and the XT types); the others keep a
// trunked system's single site as a group. They also keep location alerts and GPS settings.
inline bool HoldsSites(int type) {
    return type == 104 || type == 106 || IsXt(type);
}

inline std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string Format(const char* format, ...) {
    char text[700];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

// A flag as the profile keeps it (0 or 0xFF) and as a command line carries it (0 or 1).
inline BYTE Flag(DWORD value) {
    return value != 0 ? 0xFF : 0;
}
inline unsigned OneOrZero(uint32_t value) {
    return value != 0 ? 1u : 0u;
}

} // namespace ttiv
