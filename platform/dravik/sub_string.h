// Lists kept as one text of newline-separated sub-strings (a model's radio versions, say).
#pragma once

#include <string>
#include <string_view>

// The number of sub-strings: "" has none, a final newline does not start another one.
int SubStringCount(std::string_view text);
// The n-th sub-string (from 0) without its line end; "" when there is no such sub-string.
std::string SubString(std::string_view text, int n);
