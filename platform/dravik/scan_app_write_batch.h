// ScanAppWriteBatch: while one lives, the profile writes (CScanApp::WriteProfile* and the
// suite's, all on the main thread) are kept in memory, read back as written, and reach the file
// together when the outermost batch ends. Each write alone rewrites and
// flushes the whole file, and closing a window writes a few dozen settings. A write that must
// be on disk when it answers (CScanApp::WriteProfileValues) writes the batch's file at once,
// with what the batch holds so far. Its name differs from the INI file's batch (win/ini.h): two
// exported classes of one name share one destructor symbol, and the loader binds every caller
// to whichever library it finds first.
#pragma once

#include "win/types.h"

#include <string>

class ProfileFile;

class ScanAppWriteBatch {
public:
    ScanAppWriteBatch();
    // Writes what the batch holds unless an outer batch is still open. When that fails, the
    // changes stay in memory (they read back) and reach the file with its next write that
    // succeeds; LastFailure says why, and the operator is told as for any refused write.
    ~ScanAppWriteBatch();
    ScanAppWriteBatch(const ScanAppWriteBatch&) = delete;
    ScanAppWriteBatch& operator=(const ScanAppWriteBatch&) = delete;
    // Writes what the batches hold so far, now; FALSE with the reason when a file could
    // not be written (it then holds what it held before; the changes stay with the batch and
    // read back). The batch's end tries them again only when it took writes after the failed
    // Commit; else they reach the file with its next write that succeeds. Writes after it are
    // kept again until the end.
    BOOL Commit(std::string* reason = nullptr);
    // Why the last batch failed to write its changes; empty before any failure.
    static std::string LastFailure();

    // For the profile store (dravik/profile_store.h): whether a batch is open, and a write
    // inside it, of `file`; true when the file joined the batch with this write.
    static bool IsOpen();
    static bool Hold(ProfileFile& file);

private:
    bool counted_ = false; // false: made on a thread other than the main thread, and refused
};
