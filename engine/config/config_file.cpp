/*
 * Wraps the private-profile calls in functions that take and give C++ strings. Reads of text go
 * through ReadRaw and are then cut to the caller's limit. Secrets take one more step: they are
 * protected or unprotected for the place made of their section and key, so a stored value belongs
 * to that one key. The field helpers carry texts into the fixed character arrays of the records
 * and back.
 */
#include "config/config_file.h"

#include "dravik/problem_report.h"
#include "dravik/protected_data.h"
#include "win/ini.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace config {

namespace {

// Values longer than this are not settings anyone wrote; the longest real one is a
// protected secret of well under a hundred characters.
constexpr DWORD kValueBuffer = 4096;

std::string ReadRaw(const char* file, const char* section, const char* key, const char* defaultValue) {
    std::vector<char> buffer(kValueBuffer, '\0');
    DWORD length = GetPrivateProfileStringA(section, key, defaultValue ? defaultValue : "", buffer.data(),
                                            kValueBuffer, file);
    // The length leaves out the terminator; the bound keeps the copy inside the buffer, so at most
    // 4095 characters come back.
    return std::string(buffer.data(), std::min<DWORD>(length, kValueBuffer - 1));
}

} // namespace

int ReadInt(const char* file, const char* section, const char* key, int defaultValue) {
    // Without a full address the file is not touched and the default is the answer; ReadText does
    // the same.
    if (!file || !section || !key) return defaultValue;
    return int(GetPrivateProfileIntA(section, key, defaultValue, file));
}

std::string ReadText(const char* file, const char* section, const char* key, const char* defaultValue,
                     std::size_t maxChars) {
    std::string text = file && section && key ? ReadRaw(file, section, key, defaultValue)
                                              : std::string(defaultValue ? defaultValue : "");
    // The cut comes last, so it shortens a default that is too long as well.
    if (text.size() > maxChars) text.resize(maxChars);
    return text;
}

std::string ReadSecret(const char* file, const char* section, const char* key, std::size_t maxChars) {
    if (!file || !section || !key) return {};
    std::string stored = ReadRaw(file, section, key, "");
    std::string clear;
    if (UnprotectText(stored, &clear, SecretPlace(section, key)) == StoredSecret::Unreadable) {
        ReportProblem(std::string("The protected value of \"") + key + "\" in section [" + section + "] of " +
                      file +
                      " cannot be read here (it was saved with another key, or moved from elsewhere); " +
                      "it is taken as empty and kept as stored until a new value is entered.");
        return {};
    }
    if (clear.size() > maxChars) clear.resize(maxChars);
    return clear;
}

bool WriteInt(const char* file, const char* section, const char* key, int value) {
    return WritePrivateProfileInt(section, key, value, file) != FALSE;
}

bool WriteText(const char* file, const char* section, const char* key, std::string_view value) {
    // The profile call needs a terminated text, which a string_view need not be.
    std::string text(value);
    return WritePrivateProfileStringA(section, key, text.c_str(), file) != FALSE;
}

bool WriteSecret(const char* file, const char* section, const char* key, std::string_view clear) {
    if (!file || !section || !key) return false;
    if (clear.empty()) {
        // An empty field is what a value unreadable here loads as: saving it must not destroy
        // the stored secret, which may still be readable where it was written.
        std::string stored = ReadRaw(file, section, key, "");
        // Only the verdict is wanted here, so no place for the clear text is given. The answer is
        // true although nothing is written.
        if (UnprotectText(stored, nullptr, SecretPlace(section, key)) == StoredSecret::Unreadable)
            return true;
        return WriteText(file, section, key, "");
    }
    std::string stored = ProtectText(clear, SecretPlace(section, key));
    // `clear` is not empty at this point, so an empty result can only mean that protection failed.
    if (stored.empty()) {
        ReportProblem(std::string("\"") + key + "\" of section [" + section +
                      "] could not be protected and was " +
                      "not saved: the user's protection key cannot be made or read.");
        return false;
    }
    return WriteText(file, section, key, stored);
}

void CopyToField(char* field, std::size_t fieldSize, std::string_view text, std::size_t maxChars) {
    std::memset(field, 0, fieldSize);
    // When maxChars equals fieldSize a long text fills the field without a terminator; such a
    // field must be read back through FieldText.
    std::size_t count = std::min({text.size(), maxChars, fieldSize});
    // A NUL inside a value would end the text anyway.
    count = std::min(count, text.substr(0, count).find('\0'));
    std::memcpy(field, text.data(), count);
}

std::string FieldText(const char* field, std::size_t fieldSize) {
    return std::string(field, strnlen(field, fieldSize));
}

bool HoldsControlCharacter(std::string_view text) {
    // The cast keeps bytes from 0x80 up from counting as negative, and so as control characters,
    // where char is signed.
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

bool BreaksDialCommand(std::string_view text) {
    return HoldsControlCharacter(text) || text.find(';') != std::string_view::npos;
}

} // namespace config
