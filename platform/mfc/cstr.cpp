/*
 * Slicing, searching and editing of 8-bit text, carried out on the std::string that CString
 * derives from. Slice bounds and insert positions are clamped to the text, so an index outside it
 * gives a shorter or empty piece where substr or insert would throw. Searches turn npos into -1.
 * Slices are new strings, while the editing methods change this one in place.
 */
#include "mfc/precompiled.h"

#include "mfc/cstr.h"

#include "win/formatted_text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

int Clamp(int value, int low, int high) {
    return std::max(low, std::min(value, high));
}

bool IsBlank(char c) {
    // isspace is undefined for negative values other than EOF, and a plain char above 127 can be
    // negative.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

} // namespace

void CString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::FormatV(const char* format, va_list args) {
    // Formatting finishes before assign touches the old text, so an argument may point into this
    // same string.
    assign(FormattedTextV(format, args));
}

void CString::AppendFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    append(FormattedTextV(format, args));
    va_end(args);
}

CString CString::Left(int count) const {
    return CString(substr(0, std::size_t(Clamp(count, 0, GetLength()))));
}

CString CString::Right(int count) const {
    const int n = Clamp(count, 0, GetLength());
    return CString(substr(size() - std::size_t(n)));
}

CString CString::Mid(int first) const {
    return Mid(first, GetLength());
}

// The start is clamped first, then the count to what remains after it. On "abcdef", Mid(4, 10)
// gives start 4 and n 2, so "ef"; Mid(-2, 3) gives "abc", as the count is not reduced for the part
// before 0.
CString CString::Mid(int first, int count) const {
    const int start = Clamp(first, 0, GetLength());
    const int n = Clamp(count, 0, GetLength() - start);
    return CString(substr(std::size_t(start), std::size_t(n)));
}

int CString::Find(char c, int start) const {
    if (start < 0 || start > GetLength()) return -1;
    const auto at = find(c, std::size_t(start));
    return at == npos ? -1 : int(at);
}

int CString::Find(const char* text, int start) const {
    if (!text || start < 0 || start > GetLength()) return -1;
    const auto at = find(text, std::size_t(start));
    return at == npos ? -1 : int(at);
}

int CString::ReverseFind(char c) const {
    const auto at = rfind(c);
    return at == npos ? -1 : int(at);
}

int CString::CompareNoCase(const char* text) const {
    return strcasecmp(c_str(), text ? text : "");
}

CString& CString::MakeUpper() {
    for (char& c : *this)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return *this;
}

CString& CString::MakeLower() {
    for (char& c : *this)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return *this;
}

CString& CString::TrimLeft() {
    erase(begin(), std::find_if_not(begin(), end(), IsBlank));
    return *this;
}

CString& CString::TrimRight() {
    // base() points just past the last character that is not blank, so an all-blank string is
    // erased whole.
    erase(std::find_if_not(rbegin(), rend(), IsBlank).base(), end());
    return *this;
}

CString& CString::Trim() {
    return TrimLeft().TrimRight();
}

CString& CString::Trim(const char* characters) {
    if (!characters) return *this;
    const auto first = find_first_not_of(characters);
    if (first == npos) {
        clear();
        return *this;
    }
    const auto last = find_last_not_of(characters);
    assign(substr(first, last - first + 1));
    return *this;
}

int CString::Replace(const char* from, const char* to) {
    if (!from || !*from) return 0;
    const std::string replacement = to ? to : "";
    const std::size_t fromLength = std::strlen(from);
    int count = 0;
    // The search resumes after the inserted text, so replacing "a" with "aa" ends instead of
    // matching its own output.
    for (std::size_t at = find(from); at != npos; at = find(from, at + replacement.size())) {
        replace(at, fromLength, replacement);
        ++count;
    }
    return count;
}

int CString::Replace(char from, char to) {
    int count = 0;
    for (char& c : *this)
        if (c == from) c = to, ++count;
    return count;
}

int CString::Remove(char c) {
    const auto before = size();
    erase(std::remove(begin(), end(), c), end());
    return int(before - size());
}

int CString::Insert(int index, const char* text) {
    insert(std::size_t(Clamp(index, 0, GetLength())), text ? text : "");
    return GetLength();
}

int CString::Delete(int index, int count) {
    if (index >= 0 && index < GetLength() && count > 0) erase(std::size_t(index), std::size_t(count));
    return GetLength();
}

// Runs of delimiters yield no empty tokens. On "a,,b" with ",", start 0 gives "a" and moves start
// to 2; the next call gives "b" and sets 5, past the length of 4; the third finds nothing, sets -1
// and returns empty.
CString CString::Tokenize(const char* delimiters, int& start) const {
    if (start < 0 || !delimiters) {
        start = -1;
        return {};
    }
    const auto first = find_first_not_of(delimiters, std::size_t(start));
    if (first == npos) {
        start = -1;
        return {};
    }
    auto last = find_first_of(delimiters, first);
    if (last == npos) last = size();
    start = int(last) + 1;
    return CString(substr(first, last - first));
}
