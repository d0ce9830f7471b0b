// The application's test programs end by checking that every profile key the program read as
// text is in the list of profile keys (dravik/profile_trust.h): a setting the list leaves out
// is judged by its value alone when a planted profile gives it.
#pragma once

#include "dravik/profile_store.h"

#include <cstdio>
#include <string>

// True when the list holds every key read as text so far; otherwise each key left out is named
// on standard error.
inline bool EveryProfileKeyReadIsListed() {
    const auto keys = profile_store::UnlistedKeysRead();
    for (const std::string& key : keys)
        std::fprintf(
            stderr,
            "The profile key \"%s\" is read as text but not listed in platform/dravik/profile_trust.cpp: "
            "list it as naming a place or naming nothing.\n",
            key.c_str());
    return keys.empty();
}
