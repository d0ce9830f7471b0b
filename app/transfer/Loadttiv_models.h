// What the TrunkTracker IV transfer units share: the models told apart by their traits in the
// core library's model table, and the small value helpers of their command lines.
#pragma once

#include "dravik/device_descriptor.h"
#include "win/types.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

namespace ttiv {

inline bool IsTrunkTrackerIV(int type) {
    return FamilyOfType(type) == ModelFamily::TrunkTrackerIV;
}
inline bool IsXt(int type) {
    return TypeHasTraits(type, MODEL_XT);
}
// The others keep a trunked system's single site as a group.
inline bool HoldsSites(int type) {
    return TypeHasTraits(type, MODEL_HOLDS_SITES);
}
// The models that hold sites, before the XT command set added fields to their lines.
inline bool HoldsSitesBeforeXt(int type) {
    return HoldsSites(type) && !IsXt(type);
}
inline bool IsFirstCommandSet(int type) {
    return TypeHasTraits(type, MODEL_FIRST_COMMAND_SET);
}
inline bool IsSecondCommandSet(int type) {
    return TypeHasTraits(type, MODEL_SECOND_COMMAND_SET);
}
inline bool IsDigital(int type) {
    return TypeHasTraits(type, MODEL_DIGITAL);
}
// The second command set's digital model: its lines carry the fields the other leaves out.
inline bool IsSecondSetDigital(int type) {
    return IsSecondCommandSet(type) && IsDigital(type);
}

// A flag as the profile keeps it (0 or 0xFF) and as a command line carries it (0 or 1).
inline BYTE Flag(DWORD value) {
    return value != 0 ? 0xFF : 0;
}
inline unsigned OneOrZero(uint32_t value) {
    return value != 0 ? 1u : 0u;
}

} // namespace ttiv
