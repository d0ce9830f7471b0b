/*
 * Splits a text into Line records, answers lookups from them and edits them in place, so that
 * joining their raw bytes gives the file back. Construction parses each line and records where the
 * section headers lie; Headers and SectionEnd turn those positions into the line ranges that
 * lookups and edits walk. Edits that add or remove lines go through Insert and Erase, which shift
 * the recorded positions, while SetValue reparses an existing key line where it stands. The Valid
 * functions follow the parser's own rules on which characters start or end a name.
 */
#include "win/ini_text.h"

#include <algorithm>
#include <cstddef>

namespace ini {

namespace {

// A lone CR can end only the file's last line (the lines are split at LFs): a line end whose LF
// was lost, not a part of the last key's name or value.
std::string_view LineTerminator(const std::string& raw) {
    // CRLF is tested before LF, otherwise its CR would be left in the content.
    if (raw.size() >= 2 && raw.compare(raw.size() - 2, 2, "\r\n") == 0) return "\r\n";
    if (!raw.empty() && raw.back() == '\n') return "\n";
    if (!raw.empty() && raw.back() == '\r') return "\r";
    return "";
}

std::string_view LineContent(const std::string& raw) {
    // The result is a view into `raw`, usable only while that string lives unchanged.
    return std::string_view(raw).substr(0, raw.size() - LineTerminator(raw).size());
}

Line ParseIniLine(std::string raw) {
    Line line;
    // The bytes move into the line first, because the views below point into line.raw.
    line.raw = std::move(raw);
    std::string_view content = LineContent(line.raw);
    std::string_view text = Trim(content);
    if (text.empty()) {
        line.kind = Line::kBlank;
    } else if (text[0] == ';' || text[0] == '#') {
        line.kind = Line::kComment;
    } else if (text[0] == '[') {
        line.kind = Line::kSection;
        std::string_view inside = text.substr(1);
        // Text after the first ']' is ignored, and a header without one takes the rest of the
        // line: "[a" is named "a".
        line.name = std::string(Trim(inside.substr(0, inside.find(']'))));
    } else {
        // Searched in the untrimmed content, which starts where `raw` starts, so the offset holds
        // in `raw` too. "key = 7" has its '=' at 4 and its valueOffset at 6. Without '=' the whole
        // line becomes the name and valueOffset stays kNone.
        std::size_t equals = content.find('=');
        line.name = std::string(Trim(content.substr(0, equals)));
        if (equals != std::string_view::npos) {
            std::size_t start = equals + 1;
            while (start < content.size() && IsBlank(content[start]))
                ++start;
            line.valueOffset = start;
            line.value = std::string(Trim(content.substr(start)));
        }
        // A line such as "= 5" has no name: lookups pass over it, but its raw bytes are still
        // written back.
        line.kind = line.name.empty() ? Line::kOther : Line::kKey;
    }
    return line;
}

} // namespace

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = x - 'A' + 'a';
        if (y >= 'A' && y <= 'Z') y = y - 'A' + 'a';
        if (x != y) return false;
    }
    return true;
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

std::string Unquoted(std::string_view value) {
    // The size test keeps a single quote character from counting as both ends. Only one pair is
    // removed.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

bool ValidSection(std::string_view section) {
    // A name holding ']' would read back cut short at that character.
    return !Trim(section).empty() && !HasLineBreak(section) && section.find(']') == std::string_view::npos;
}

bool ValidKey(std::string_view key) {
    std::string_view name = Trim(key);
    return !name.empty() && !HasLineBreak(key) && key.find('=') == std::string_view::npos && name[0] != '[' &&
           name[0] != ';' && name[0] != '#';
}

bool ValidEntry(std::string_view entry) {
    // Its key as a key line reads it: one that starts with '=' (no name), ';' or '#' (a comment)
    // would be written and never read back.
    return !HasLineBreak(entry) && ValidKey(entry.substr(0, entry.find('=')));
}

Document::Document(std::string_view text) {
    bool newlineKnown = false;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        // The LF belongs to its line. "a=1\r\nb=2" splits into "a=1\r\n" and an unterminated
        // "b=2", and the first terminator found makes CRLF the convention for added lines. An
        // empty text gives no lines and keeps "\n".
        end = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back(ParseIniLine(std::string(text.substr(0, end))));
        const std::string_view terminator = LineTerminator(lines.back().raw);
        if (!newlineKnown && !terminator.empty()) {
            // A lone CR is a CRLF whose LF was lost.
            newline = terminator == "\r" ? "\r\n" : std::string(terminator);
            newlineKnown = true;
        }
        text.remove_prefix(end);
    }
    IndexSections();
}

void Document::IndexSections() {
    sectionLines_.clear();
    // Ascending order matters here: the binary searches in SectionEnd, Insert and Erase depend on
    // it.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].kind == Line::kSection) sectionLines_.push_back(i);
}

std::string Document::Text() const {
    std::string text;
    for (const Line& line : lines)
        text += line.raw;
    return text;
}

bool Document::Holds(std::string_view text) const {
    for (const Line& line : lines) {
        // If less text is left than the line holds, the comparison fails, so the prefix removed
        // next is always there. The final emptiness test rejects text that goes on past the last
        // line.
        if (text.compare(0, line.raw.size(), line.raw) != 0) return false;
        text.remove_prefix(line.raw.size());
    }
    return text.empty();
}

// One past the last line of the section whose header is at `header`.
std::size_t Document::SectionEnd(std::size_t header) const {
    // Finds the first header strictly after this one. With headers at 0, 4 and 9, the section at 4
    // ends at 9, and the one at 9 ends at lines.size().
    const auto next = std::upper_bound(sectionLines_.begin(), sectionLines_.end(), header);
    return next == sectionLines_.end() ? lines.size() : *next;
}

// Header lines of every section of that name: a file may repeat a section, and a lookup
// goes through them in order.
std::vector<std::size_t> Document::Headers(std::string_view section) const {
    std::vector<std::size_t> headers;
    for (const std::size_t line : sectionLines_)
        if (SameName(lines[line].name, section)) headers.push_back(line);
    return headers;
}

std::size_t Document::FindKey(std::string_view section, std::string_view key) const {
    // The first match in file order wins, also across repeated sections. Lines above the first
    // header belong to no section and are never searched.
    for (std::size_t header : Headers(section))
        for (std::size_t i = header + 1, end = SectionEnd(header); i < end; ++i)
            if (lines[i].kind == Line::kKey && SameName(lines[i].name, key)) return i;
    return kNone;
}

std::vector<std::string> Document::SectionNames() const {
    std::vector<std::string> names;
    for (const std::size_t at : sectionLines_) {
        const Line& line = lines[at];
        bool seen = std::any_of(names.begin(), names.end(),
                                [&](const std::string& name) { return SameName(name, line.name); });
        // A repeated section is listed once, in the spelling of its first header.
        if (!seen) names.push_back(line.name);
    }
    return names;
}

std::vector<std::string> Document::Entries(std::string_view section, bool withValues) const {
    std::vector<std::string> entries;
    for (std::size_t header : Headers(section))
        for (std::size_t i = header + 1, end = SectionEnd(header); i < end; ++i) {
            const Line& line = lines[i];
            if (line.kind != Line::kKey) continue;
            // A key line without '=' is listed as the bare name even with values asked for, which
            // keeps it distinct from "key=" with an empty value.
            if (!withValues || line.valueOffset == kNone)
                entries.push_back(line.name);
            else
                entries.push_back(line.name + "=" + line.value);
        }
    return entries;
}

// A line we add goes after `index`; make sure the line before it is terminated (a lone CR gets
// the LF it lost).
void Document::Insert(std::size_t index, std::string content) {
    if (index > 0) {
        const std::string_view terminator = LineTerminator(lines[index - 1].raw);
        if (terminator.empty()) lines[index - 1].raw += newline;
        if (terminator == "\r") lines[index - 1].raw += '\n';
    }
    lines.insert(lines.begin() + std::ptrdiff_t(index), ParseIniLine(std::move(content) + newline));
    // A header standing at `index` itself moves down too, hence lower_bound. Inserting a header at
    // 4 among headers 0 and 4 first makes them 0 and 5, then adds the new one between: 0, 4, 5.
    const auto below = std::lower_bound(sectionLines_.begin(), sectionLines_.end(), index);
    for (auto at = below; at != sectionLines_.end(); ++at)
        ++*at;
    if (lines[index].kind == Line::kSection) sectionLines_.insert(below, index);
}

void Document::Erase(std::size_t first, std::size_t last) {
    lines.erase(lines.begin() + std::ptrdiff_t(first), lines.begin() + std::ptrdiff_t(last));
    auto at = sectionLines_.erase(std::lower_bound(sectionLines_.begin(), sectionLines_.end(), first),
                                  std::lower_bound(sectionLines_.begin(), sectionLines_.end(), last));
    for (; at != sectionLines_.end(); ++at)
        *at -= last - first;
}

void Document::AppendSection(std::string_view section, const std::vector<std::string>& entries) {
    // Sets the new section off with a blank line, unless the file is empty or already ends in one.
    if (!lines.empty() && lines.back().kind != Line::kBlank) Insert(lines.size(), "");
    std::string header = "[";
    header.append(section).append("]");
    Insert(lines.size(), std::move(header));
    for (const std::string& entry : entries)
        Insert(lines.size(), entry);
}

// Where a new key of the section goes: after its last key line, so blank lines and comments
// that close the section stay below it.
std::size_t Document::InsertionPoint(std::size_t header) const {
    // A section without key lines takes the new key directly below its header.
    std::size_t point = header + 1;
    for (std::size_t i = header + 1, end = SectionEnd(header); i < end; ++i)
        if (lines[i].kind == Line::kKey) point = i + 1;
    return point;
}

void Document::SetValue(std::string_view section, std::string_view key, std::string_view value) {
    std::size_t found = FindKey(section, key);
    if (found != kNone) {
        Line& line = lines[found];
        std::string_view terminator = LineTerminator(line.raw);
        // Everything before the old value is kept, so indentation and spacing survive: "key = old"
        // set to "new" becomes "key = new". A line without '=' is rebuilt from its trimmed name.
        std::string content = line.valueOffset != kNone ? line.raw.substr(0, line.valueOffset)
                                                        : std::string(Trim(LineContent(line.raw))) + "=";
        // `terminator` is a view into line.raw, so it is copied into the new string before the
        // assignment replaces that line.
        line = ParseIniLine(content + std::string(value) + std::string(terminator));
        return;
    }
    std::string entry = std::string(key) + "=" + std::string(value);
    std::vector<std::size_t> headers = Headers(section);
    if (headers.empty())
        AppendSection(section, {entry});
    else
        Insert(InsertionPoint(headers.front()), entry);
}

bool Document::RemoveKeys(std::string_view section, std::string_view key) {
    // An empty `key` matches every key line. Repeated keys go as well, in each section of that
    // name, where FindKey would report just the first.
    bool removed = false;
    // From the last line up: what is removed never moves a line still to be looked at.
    const std::vector<std::size_t> headers = Headers(section);
    for (std::size_t h = headers.size(); h-- > 0;)
        for (std::size_t i = SectionEnd(headers[h]); i-- > headers[h] + 1;)
            if (lines[i].kind == Line::kKey && (key.empty() || SameName(lines[i].name, key))) {
                Erase(i, i + 1);
                removed = true;
            }
    return removed;
}

bool Document::RemoveSection(std::string_view section) {
    const std::vector<std::size_t> headers = Headers(section);
    // Bottom up, so the header positions collected above stay right for the sections still to be
    // removed. Each range runs to the next header, so comments and blank lines inside it go too.
    for (std::size_t h = headers.size(); h-- > 0;)
        Erase(headers[h], SectionEnd(headers[h]));
    return !headers.empty();
}

void Document::ReplaceSection(std::string_view section, const std::vector<std::string>& entries) {
    std::vector<std::size_t> headers = Headers(section);
    if (headers.empty()) {
        AppendSection(section, entries);
        return;
    }
    std::size_t header = headers.front();
    // Used as it is when the first section of that name holds no key line: the entries then go
    // directly below the header. Repeated sections lose their keys as well, and all entries end up
    // in the first one.
    std::size_t point = header + 1;
    for (std::size_t i = header + 1, end = SectionEnd(header); i < end; ++i)
        if (lines[i].kind == Line::kKey) {
            point = i;
            break;
        }
    // Every removed line lies at or below `point`, so it still marks the same place.
    RemoveKeys(section, {});
    // Adding `i` keeps the entries in the order given; a fixed position would reverse them.
    for (std::size_t i = 0; i < entries.size(); ++i)
        Insert(point + i, entries[i]);
}

} // namespace ini
