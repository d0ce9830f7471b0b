// The lookups of win/ini.h: each reads the file as it is now (win/ini_cache.h), or as this
// thread's open batch of writes sees it.
#include "win/ini.h"

#include "win/ini_cache.h"
#include "win/ini_text.h"
#include "win/ini_write.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::shared_ptr<const ini::Document> IniLookupDocument(const char* fileName) {
    if (std::shared_ptr<const ini::Document> collected = ini::CollectedWrites(fileName)) return collected;
    return ini::KeptOrRead(fileName).document;
}

DWORD IniCopyString(std::string_view text, char* out, DWORD size) {
    if (!out || size == 0) return 0;
    // One byte is held back for the NUL: "hello" into a size of 4 gives "hel" and returns 3.
    size_t count = std::min<size_t>(text.size(), size - 1);
    memcpy(out, text.data(), count);
    out[count] = '\0';
    return DWORD(count);
}

// A list of NUL-terminated strings ending in a second NUL. When it does not fit, the last
// string that partly fits is cut and the list still ends in two NULs; the answer is then
// size - 2, as Windows answers.
DWORD IniCopyList(const std::vector<std::string>& items, char* out, DWORD size) {
    if (!out || size == 0) return 0;
    // One byte cannot hold two NULs, and size - 2 below would wrap around, DWORD being unsigned.
    if (size == 1) {
        out[0] = '\0';
        return 0;
    }
    size_t position = 0;
    for (const std::string& item : items) {
        // Each item needs its own NUL, and the buffer's last byte stays reserved for the one that
        // ends the list. "ab" and "cd" fit a size of 7 exactly: position goes to 3, then 6, and
        // the answer is 6. With a size of 6, "cd" fails the test, one byte of it is copied, and
        // the answer is 4.
        if (position + item.size() + 1 <= size - 1) {
            memcpy(out + position, item.data(), item.size());
            position += item.size();
            out[position++] = '\0';
            continue;
        }
        // Earlier items may have filled everything up to the reserved byte, leaving position at
        // size - 1; the subtraction would then wrap, so nothing more is copied.
        size_t fits = position < size - 1 ? size - 2 - position : 0;
        memcpy(out + position, item.data(), fits);
        out[size - 2] = '\0';
        out[size - 1] = '\0';
        return size - 2;
    }
    out[position] = '\0';
    // An empty list is two NULs as well; size is at least 2 here, so out[1] exists.
    if (position == 0) out[1] = '\0';
    return DWORD(position);
}

} // namespace

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* out,
                               DWORD size, const char* fileName) {
    if (!out || size == 0) return 0;
    // The shared pointer keeps this document alive for the whole lookup, even if another thread
    // drops it from the kept files meanwhile.
    const std::shared_ptr<const ini::Document> document = IniLookupDocument(fileName);
    if (!section) return IniCopyList(document->SectionNames(), out, size);
    // A section without a key asks for the key names alone; GetPrivateProfileSectionA is the one
    // that lists them with their values.
    if (!key) return IniCopyList(document->Entries(ini::Trim(section), false), out, size);
    size_t found = document->FindKey(ini::Trim(section), ini::Trim(key));
    if (found != ini::kNone) return IniCopyString(ini::Unquoted(document->lines[found].value), out, size);
    // Windows drops the default's trailing blanks.
    std::string_view fallback = defaultValue ? defaultValue : "";
    while (!fallback.empty() && ini::IsBlank(fallback.back()))
        fallback.remove_suffix(1);
    return IniCopyString(fallback, out, size);
}

UINT GetPrivateProfileIntA(const char* section, const char* key, int defaultValue, const char* fileName) {
    if (!section || !key) return UINT(defaultValue);
    const std::shared_ptr<const ini::Document> document = IniLookupDocument(fileName);
    size_t found = document->FindKey(ini::Trim(section), ini::Trim(key));
    if (found == ini::kNone) return UINT(defaultValue);
    // Quotes go first, so a quoted "42" reads as 42. After an optional sign, reading stops at the
    // first non-digit: "12px" gives 12 and "0x10" gives 0, while a value that does not begin with
    // a number gives the default.
    std::string text = ini::Unquoted(document->lines[found].value);
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return UINT(defaultValue);
    long long number = 0;
    // Capping at 2^32 on each step keeps a long run of digits from overflowing, yet stays beyond
    // the int range so that the clamp below still saturates: "99999999999" ends as INT_MAX, and
    // with a minus sign as INT_MIN.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        number = std::min<long long>(number * 10 + (text[i] - '0'), 1LL << 32);
    if (negative) number = -number;
    return UINT(int(std::clamp<long long>(number, INT_MIN, INT_MAX)));
}

DWORD GetPrivateProfileSectionA(const char* section, char* out, DWORD size, const char* fileName) {
    if (!out || size == 0) return 0;
    // Without a section the answer is an empty list, and the file is not looked at.
    if (!section) return IniCopyList({}, out, size);
    return IniCopyList(IniLookupDocument(fileName)->Entries(ini::Trim(section), true), out, size);
}

DWORD GetPrivateProfileSectionNamesA(char* out, DWORD size, const char* fileName) {
    if (!out || size == 0) return 0;
    return IniCopyList(IniLookupDocument(fileName)->SectionNames(), out, size);
}
