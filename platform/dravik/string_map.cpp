/*
 * Finds texts by key without adding entries.
 */
#include "dravik/string_map.h"

const std::string& CStringMap::GetString(int key) const {
    // Static because the reference returned for a missing key must outlive the call.
    static const std::string missing;
    auto found = entries_.find(key);
    return found == entries_.end() ? missing : found->second;
}

bool CStringMap::Lookup(int key, std::string* text) const {
    auto found = entries_.find(key);
    if (found == entries_.end()) return false;
    if (text) *text = found->second;
    return true;
}
