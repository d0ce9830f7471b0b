// Texts cut free of the padding that fixed-width fields and formatters leave at their ends.
#pragma once

#include <string>

// Spaces, tabs and line ends.
inline constexpr const char* kWhiteSpace = " \t\r\n";

// `text` without any of `characters` at either end; "" when nothing else is left. Formatted
// numbers and padded labels are trimmed of spaces only (" "), so a tab the operator typed stays.
std::string TrimmedText(const std::string& text, const char* characters = kWhiteSpace);
