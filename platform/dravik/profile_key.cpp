/*
 * Lists the settings tree by the depth of a key's path: fixed names near the top, then what the
 * profile store holds. A key is only its path parts, so each step down copies and extends them,
 * and nothing is looked up before a listing.
 */
#include "dravik/profile_key.h"

#include "dravik/profile_store.h"
#include "dravik/scan_app.h"

#include <algorithm>

namespace {

// Empty parts are dropped, so doubled or outer backslashes do no harm: "\Software\\Brakken\" gives
// "Software" and "Brakken".
std::vector<std::string> SplitProfileKeyPath(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (c == '\\') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

} // namespace

CProfileKey CProfileKey::CurrentUser() {
    CProfileKey key;
    key.open_ = true;
    return key;
}

CProfileKey CProfileKey::OpenSubKey(const std::string& relative) const {
    CProfileKey key;
    if (!open_) return key;
    key.open_ = true;
    key.path_ = path_;
    for (auto& part : SplitProfileKeyPath(relative))
        key.path_.push_back(part);
    return key;
}

std::vector<std::string> CProfileKey::SubKeyNames() const {
    std::vector<std::string> names;
    if (!open_) return names;
    if (path_.empty()) {
        names.push_back("Software");
    } else if (path_.size() == 1) {
        if (path_[0] == "Software") names.push_back("Brakken");
    } else if (path_.size() == 2) {
        if (path_[0] == "Software") {
            for (const char* product : {kSuiteProductKey, "Veltrim"})
                if (profile_store::HoldsValues(path_[1], product)) names.push_back(product);
        }
    } else if (path_[0] == "Software") {
        // Three parts or more: company and product pick the file, the rest (perhaps none) name the
        // group inside it.
        names = profile_store::GroupsBelow(path_[1], path_[2], {path_.begin() + 3, path_.end()});
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The names are gathered anew for each index, so removing a key between calls moves the later
// names down by one.
BOOL CProfileKey::EnumKey(DWORD index, std::string* name) const {
    std::vector<std::string> names = SubKeyNames();
    if (index >= names.size()) return FALSE;
    if (name) *name = names[index];
    return TRUE;
}

void CProfileKey::Close() {
    open_ = false;
    path_.clear();
}
