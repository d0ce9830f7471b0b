// The one way files are written: to a temporary file beside the target, flushed, then
// renamed over it, so a crash never leaves half a file.
#pragma once

#include <string>
#include <string_view>

// A replaced file keeps its permission bits; a new one gets 0666 less the umask. The folder
// is synced after the rename so the new name survives a crash too.
// false (and the target untouched) when any step fails; errno tells why.
bool WriteFileAtomically(const std::string& path, std::string_view contents);
// Whole file into `contents`; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& contents);
