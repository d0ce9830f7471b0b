// The writes of configuration files (win/ini.h): each edits the file as it is under the file's
// lock and replaces it whole, or joins the thread's open ProfileWriteBatch for the file.
#pragma once

#include "win/ini_text.h"

#include <memory>

namespace ini {

// The file as this thread sees it while a batch collects its writes (what was read, the writes
// applied); null when no batch of the thread is open on it. Lookups read this instead of the file.
std::shared_ptr<const Document> CollectedWrites(const char* fileName);

} // namespace ini
