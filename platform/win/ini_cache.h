// The parsed configuration files the lookups keep, and the one rule of when a kept parse still
// is the file: a dialog's hundreds of lookups parse a file once, while every lookup still sees
// what another program or workstation changed.
//
// A parse is kept on what identifies the file's contents: its device, inode, size, and its
// modification and change times to the nanosecond. A replace gives a new inode, a write in place
// a new change time, which nobody can set back (the modification time anyone may set, to the
// future too). Only a write in place of the same size within the same tick of the clock that
// stamps the times would keep them all; so until the clock has passed the version's change time
// by the stamps' granularity, a lookup also compares the file's bytes with the kept text (one
// read, no parse), and from then on the version alone serves.
#pragma once

#include "win/ini_text.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ini {

// A file as the lookups read it: the parsed lines (none when it has a fault), and its fault.
struct LoadedFile {
    std::shared_ptr<const Document> document;
    std::string fault;
};

// The file as it is now, from the kept parse while that still is the file.
LoadedFile KeptOrRead(const char* fileName);
// This process replaced `fileName` with `written`: kept as the file (its bytes compared at the
// next lookup, as any version not yet settled), so a write does not cost the next lookup a parse.
// Null `written`: the write failed, and whatever is kept is forgotten.
void KeepWritten(const char* fileName, std::shared_ptr<const Document> written);

// How often the lookups read a file and parsed one, since the program started.
struct LookupCounts {
    std::uint64_t reads = 0;
    std::uint64_t parses = 0;
};
LookupCounts LookupCountsSoFar();

} // namespace ini
