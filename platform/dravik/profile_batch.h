// ScanAppWriteBatch: while one lives, the profile writes of the thread that made it
// (CScanApp::WriteProfile* and the suite's) are kept in memory, read back as written, and reach
// the file together when the outermost batch of the thread ends. Each write alone rewrites and
// flushes the whole file, and closing a window writes a few dozen settings. A write that must
// be on disk when it answers (CScanApp::WriteProfileValues) writes the batch's file at once,
// with what the batch holds so far. Its name differs from the INI file's batch (win/ini.h): two
// exported classes of one name share one destructor symbol, and the loader binds every caller
// to whichever library it finds first.
#pragma once

#include "win/types.h"

#include <string>

// Tells the operator in a box over `owner` that `what` (e.g. "transfer choices") could not be
// saved in the profile's file, why, and what follows from it.
void TellProfileNotSaved(HWND owner, const std::string& what, const std::string& reason,
                         const std::string& consequence);

class ScanAppWriteBatch {
public:
    ScanAppWriteBatch();
    // Writes what the batch holds unless an outer batch of the thread is still open. When that
    // fails, the changes stay in memory (they read back) and reach the file with its next write
    // that succeeds; LastFailure says why.
    ~ScanAppWriteBatch();
    ScanAppWriteBatch(const ScanAppWriteBatch&) = delete;
    ScanAppWriteBatch& operator=(const ScanAppWriteBatch&) = delete;
    // Writes what the thread's batches hold so far, now; FALSE with the reason when a file could
    // not be written (it then holds what it held before; the changes stay with the batch and
    // read back). The batch's end tries them again only when it took writes after the failed
    // Commit; else they reach the file with its next write that succeeds. Writes after it are
    // kept again until the end.
    BOOL Commit(std::string* reason = nullptr);
    // Why the calling thread's last batch failed to write its changes; empty before any failure.
    static std::string LastFailure();

private:
    bool counted_ = false; // false: another thread's batch was open, and the writes went straight
};
