// An open key of the per-user profile tree, named by its path below the current user's root
// ("Software", company, product, section, ...). It only names the key: opening never fails and
// enumerating a key that does not exist finds nothing. Its listing reads the profiles' store
// (dravik/profile_store.h), on the main thread as every profile call.
#pragma once

#include "win/types.h"

#include <string>
#include <vector>

class CProfileKey {
public:
    CProfileKey() = default; // a closed key
    static CProfileKey CurrentUser();

    bool IsOpen() const { return open_; }
    const std::vector<std::string>& Path() const { return path_; }
    // `relative` may name several levels, separated by backslashes.
    CProfileKey OpenSubKey(const std::string& relative) const;
    // Names of the keys directly below, in a stable (sorted) order.
    std::vector<std::string> SubKeyNames() const;
    // The index-th name of SubKeyNames(); FALSE past the end, like RegEnumKeyEx.
    BOOL EnumKey(DWORD index, std::string* name) const;
    void Close();

private:
    bool open_ = false;
    std::vector<std::string> path_;
};
