// One configuration file as the lookups and the writes meet it (win/ini.h): its text, read within
// kConfigurationFileLimit, or why it cannot serve; whether the program may write it; and the
// notice that tells the operator of either.
#pragma once

#include "win/ini.h"

#include <string>

namespace ini {

// The file's text, bounded: "" and the text when it can serve (an absent file is empty), else
// its fault, with `text` empty. A file past the bound is refused from its size, unread.
std::string ReadText(const char* fileName, std::string& text);
// Why the program must not write `fileName` although it may read it: someone else could have
// written the file or a folder on its path, and a write would replace it with a file that no
// longer shows so (ConfigurationFileRefusal says how it is judged). "" when it may.
std::string WriteRefusal(const char* fileName);
// Passes a fault or a refusal (none when empty) to the notice the program installed.
void Tell(const char* fileName, const std::string& why, ConfigurationFaultKind kind);

} // namespace ini
