// Small text helpers that every result handler and builder of the System Builder shares: the
// conditions a part must meet to be shown, the joining of parts, and frequency texts. Server
// texts only ever go in as arguments, never as a format.
#pragma once

#include "dravik/frequency_format.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace result_text {

inline bool NotEmpty(const char* text) {
    return text != nullptr && *text != '\0';
}
inline bool LongerThanOne(const char* text) {
    return text != nullptr && std::strlen(text) > 1;
}
inline std::string Text(const char* text) {
    return text ? text : "";
}

// Parts joined with ", " (or their own separator), left out when their condition fails.
class JoinedText {
public:
    JoinedText& Add(bool present, const std::string& part, const char* separator = ", ") {
        if (!present) return *this;
        if (!text_.empty()) text_ += separator;
        text_ += part;
        return *this;
    }
    const std::string& Str() const { return text_; }

private:
    std::string text_;
};

// A MHz text as the data model's frequency value; 0 when it is none.
inline DWORD FrequencyHz(const char* megahertz) {
    DWORD hz = 0;
    if (megahertz == nullptr || convert_frequency(megahertz, &hz, 'M') != 0) return 0;
    return hz;
}

// A MHz text as the tree shows frequencies; the text as sent when it is no frequency.
inline std::string FrequencyText(const char* megahertz) {
    DWORD hz = 0;
    if (megahertz == nullptr || convert_frequency(megahertz, &hz, 'M') != 0) return Text(megahertz);
    std::string text = format_frequency_vhf(hz);
    text.erase(0, text.find_first_not_of(' '));
    return text;
}

inline std::string Format(const char* format, const std::string& a, const std::string& b) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, a.c_str(), b.c_str());
    return buffer;
}

} // namespace result_text
