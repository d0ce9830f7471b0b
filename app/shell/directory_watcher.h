// Reports changes to the files of one or more directory trees to a consumer on the UI thread
// that polls it (the Files pane, every 100 ms).
//
// One worker thread waits on an inotify descriptor and on an eventfd that brings it work from
// the UI thread (a directory to watch, the end). The worker pushes (action, full path)
// notifications into a queue under a mutex; the consumer takes them with Pop, which never
// blocks. Subfolders of a tree watched with `subtree` are watched too, those made later
// included.
//
// The queue holds at most the limit given at construction. When the kernel's own event
// queue overflows, or the limit drops notifications, the watcher queues one rescan notice
// (DIRECTORY_RESCAN) once: the consumer then knows it missed changes and should list the
// folder again. The watch goes on.
#pragma once

#include "mfc/cstr.h"

#include <memory>
#include <string>
#include <thread>

// The action codes of a notification.
inline constexpr int DIRECTORY_FILE_ADDED = 1;
inline constexpr int DIRECTORY_FILE_REMOVED = 2;
inline constexpr int DIRECTORY_FILE_MODIFIED = 3;
inline constexpr int DIRECTORY_FILE_RENAMED_OLD = 4;
inline constexpr int DIRECTORY_FILE_RENAMED_NEW = 5;
// Changes were lost: list the watched folders again. Its path is empty.
inline constexpr int DIRECTORY_RESCAN = 6;

// Which changes are watched: file names, last writes and creations. Every watch asks for
// these, whatever filter the caller names.
inline constexpr DWORD kDirectoryWatchFilter = 0x51;

class CDirectoryWatcher {
public:
    explicit CDirectoryWatcher(int limit);
    ~CDirectoryWatcher();
    CDirectoryWatcher(const CDirectoryWatcher&) = delete;
    CDirectoryWatcher& operator=(const CDirectoryWatcher&) = delete;

    // Starts watching `path` (and every folder below it when `subtree` is non-zero) on the
    // worker, which the first call starts, and returns once the watch is in place: every
    // change after the call is reported. `filter` and `bufferSize` are kept for the caller's
    // record: the changes watched are kDirectoryWatchFilter's. FALSE when the request could
    // not be handed to the worker. A folder that cannot be opened is silently not watched.
    BOOL AddDirectory(const char* path, BOOL subtree, DWORD filter, DWORD bufferSize);
    // Ends every watch and the worker; the queued notifications stay. Prompt: the worker is
    // woken through its eventfd, and never waited for longer than 10 s.
    void Terminate();
    // The oldest notification: 1 with the action and the full path, 0 when none is queued.
    int Pop(CString& path, int& action);
    // Queues a notification (the worker's call; a test may push its own).
    void Push(int action, const std::string& path);

    // Whether the worker runs (AddDirectory started it and Terminate has not ended it).
    bool IsWatching() const { return worker_.joinable(); }

    struct State;

private:
    std::shared_ptr<State> state_;
    std::thread worker_;
};
