// A configuration file's text as lines (win/ini.h says how they read): each line keeps its raw
// bytes, terminator included, so that every line a write does not touch goes back out exactly as
// it came in. The lookups read a parsed text, the writes edit one and write its Text() back.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ini {

inline constexpr std::size_t kNone = std::string::npos;

bool IsBlank(char c);
std::string_view Trim(std::string_view text);
// ASCII only: the file's bytes are not in any particular encoding, and the locale must not
// change which key a lookup finds.
bool SameName(std::string_view a, std::string_view b);
bool HasLineBreak(std::string_view text);
// A value without the double quotes around it.
std::string Unquoted(std::string_view value);

// Names and values that would split into extra lines, or read back as another kind of line,
// would let one stored value rewrite the rest of the file.
bool ValidSection(std::string_view section);
bool ValidKey(std::string_view key);
bool ValidEntry(std::string_view entry);

struct Line {
    enum Kind { kBlank, kComment, kSection, kKey, kOther };
    std::string raw;
    Kind kind = kOther;
    std::string name;                // section or key name, trimmed
    std::string value;               // key value, trimmed, quotes kept
    std::size_t valueOffset = kNone; // where the value starts in `raw`, kNone without '='
};

struct Document {
    std::vector<Line> lines;
    std::string newline = "\n"; // for lines we add: the file's own convention

    explicit Document(std::string_view text);

    std::string Text() const;
    // Whether Text() would be `text`, without making it.
    bool Holds(std::string_view text) const;

    // The line of the key, kNone when the section holds none of that name.
    std::size_t FindKey(std::string_view section, std::string_view key) const;
    std::vector<std::string> SectionNames() const;
    // Key names, or "key=value" entries, of the section in file order.
    std::vector<std::string> Entries(std::string_view section, bool withValues) const;

    void SetValue(std::string_view section, std::string_view key, std::string_view value);
    bool RemoveKeys(std::string_view section, std::string_view key);
    bool RemoveSection(std::string_view section);
    // The section's key lines become `entries`, placed where its first key line was;
    // its comments and blank lines stay.
    void ReplaceSection(std::string_view section, const std::vector<std::string>& entries);

private:
    // Where the section lines lie, in order, so that a lookup passes over the sections, not over
    // every line. Insert and Erase keep it.
    void IndexSections();
    std::vector<std::size_t> sectionLines_;

    void Insert(std::size_t index, std::string content);
    void Erase(std::size_t first, std::size_t last);

    std::size_t SectionEnd(std::size_t header) const;
    std::vector<std::size_t> Headers(std::string_view section) const;
    void AppendSection(std::string_view section, const std::vector<std::string>& entries);
    std::size_t InsertionPoint(std::size_t header) const;
};

} // namespace ini
