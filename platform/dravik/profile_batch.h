// ScanAppWriteBatch: while one lives, the profile writes of the thread that made it
// (CScanApp::WriteProfile* and the suite's) are kept in memory, read back as written, and reach
// the file together when the outermost batch of the thread ends. Each write alone rewrites and
// flushes the whole file, and closing a window writes a few dozen settings. Its name differs
// from the INI file's batch (win/ini.h): two exported classes of one name share one destructor
// symbol, and the loader binds every caller to whichever library it finds first.
#pragma once

class ScanAppWriteBatch {
public:
    ScanAppWriteBatch();
    ~ScanAppWriteBatch();
    ScanAppWriteBatch(const ScanAppWriteBatch&) = delete;
    ScanAppWriteBatch& operator=(const ScanAppWriteBatch&) = delete;
};
