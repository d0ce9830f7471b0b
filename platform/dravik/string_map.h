// An integer-to-text table (lookup names by their service codes, fleet sizes). A key the
// table lacks reads as the empty text.
#pragma once

#include <map>
#include <string>

class CStringMap {
public:
    void SetAt(int key, const std::string& text) { entries_[key] = text; }
    // The key's text, "" when the table lacks it.
    const std::string& GetString(int key) const;
    bool Lookup(int key, std::string* text) const;
    void RemoveAll() { entries_.clear(); }
    int GetCount() const { return int(entries_.size()); }

private:
    std::map<int, std::string> entries_;
};
