// CString: an 8-bit string with the familiar operations. It is a std::string, so it goes
// wherever one does, and it converts to const char* for the C-style calls that take LPCSTR.
#pragma once

#include "win/types.h"

#include <cstdarg>
#include <string>
#include <string_view>

class CString : public std::string {
public:
    CString() = default;
    CString(const char* text) : std::string(text ? text : "") {}
    CString(const char* text, int length) : std::string(text ? text : "", text ? std::size_t(length) : 0) {}
    CString(std::string text) : std::string(std::move(text)) {}
    CString(std::string_view text) : std::string(text) {}
    CString(char c, int count = 1) : std::string(std::size_t(count > 0 ? count : 0), c) {}

    operator const char*() const { return c_str(); }
    const char* GetString() const { return c_str(); }
    int GetLength() const { return int(size()); }
    bool IsEmpty() const { return empty(); }
    void Empty() { clear(); }
    char GetAt(int index) const { return (*this)[std::size_t(index)]; }
    void SetAt(int index, char c) { (*this)[std::size_t(index)] = c; }

    // The string resource with that id from the resource chain; FALSE (and empty) when none.
    BOOL LoadString(UINT id);

    // printf formatting; the result replaces the text.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* format, va_list args);
    void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));

    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    int Find(char c, int start = 0) const;
    int Find(const char* text, int start = 0) const;
    int ReverseFind(char c) const;
    int Compare(const char* text) const { return compare(text ? text : ""); }
    int CompareNoCase(const char* text) const;
    CString& MakeUpper();
    CString& MakeLower();
    CString& Trim();
    CString& TrimLeft();
    CString& TrimRight();
    CString& Trim(const char* characters);
    int Replace(const char* from, const char* to);
    int Replace(char from, char to);
    int Remove(char c);
    int Insert(int index, const char* text);
    int Delete(int index, int count = 1);
    // The next token after `start`, skipping leading delimiters; `start` becomes -1 at the end.
    CString Tokenize(const char* delimiters, int& start) const;

    CString& operator+=(const char* text) {
        append(text ? text : "");
        return *this;
    }
    CString& operator+=(const std::string& text) {
        append(text);
        return *this;
    }
    CString& operator+=(char c) {
        push_back(c);
        return *this;
    }
};

inline CString operator+(const CString& a, const CString& b) {
    return CString(static_cast<const std::string&>(a) + static_cast<const std::string&>(b));
}
inline CString operator+(const CString& a, const char* b) {
    return CString(static_cast<const std::string&>(a) + (b ? b : ""));
}
inline CString operator+(const char* a, const CString& b) {
    return CString((a ? a : "") + static_cast<const std::string&>(b));
}
inline CString operator+(const CString& a, char b) {
    return CString(static_cast<const std::string&>(a) + b);
}
inline bool operator==(const CString& a, const char* b) {
    return a.compare(b ? b : "") == 0;
}
inline bool operator==(const CString& a, const CString& b) {
    return static_cast<const std::string&>(a) == static_cast<const std::string&>(b);
}
inline bool operator==(const CString& a, const std::string& b) {
    return static_cast<const std::string&>(a) == b;
}
