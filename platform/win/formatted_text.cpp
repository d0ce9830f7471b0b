/*
 * Formats into a stack buffer first, and a second time into a heap string only when the text is
 * too long for it.
 */
#include "win/formatted_text.h"

#include <cstdio>

std::string FormattedText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormattedTextV(format, args);
    va_end(args);
    return text;
}

std::string FormattedTextV(const char* format, va_list args) {
    if (!format) return {};
    char small[256];
    va_list copy;
    // The first vsnprintf consumes its list, so `args` must stay unread for the second.
    va_copy(copy, args);
    const int length = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (length <= 0) return {};
    // 255 characters still fit with their NUL; 256 do not.
    if (std::size_t(length) < sizeof small) return std::string(small, std::size_t(length));
    std::string text(std::size_t(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(std::size_t(length));
    return text;
}
