// printf into a std::string: the one helper the program's texts, commands and log lines are
// formatted with, whatever their length.
#pragma once

#include <cstdarg>
#include <string>

// The text printf would write for `format` and the arguments, however long it is.
std::string FormattedText(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same for an argument list the caller started (it stays the caller's to end).
std::string FormattedTextV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
