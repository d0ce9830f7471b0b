// ProfileWriteBatch: while one lives, the profile writes of the thread that made it
// (CScanApp::WriteProfile* and the suite's) are kept in memory, read back as written, and reach
// the file together when the outermost batch of the thread ends. Each write alone rewrites and
// flushes the whole file, and closing a window writes a few dozen settings.
#pragma once

class ProfileWriteBatch {
public:
    ProfileWriteBatch();
    ~ProfileWriteBatch();
    ProfileWriteBatch(const ProfileWriteBatch&) = delete;
    ProfileWriteBatch& operator=(const ProfileWriteBatch&) = delete;
};
