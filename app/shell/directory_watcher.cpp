#include "mfc/precompiled.h"

#include "shell/directory_watcher.h"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace {

// What inotify is asked for: a file made, deleted, renamed or written and closed (one
// "modified" per save rather than one per write call), and the end of a watched folder.
constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE |
                                IN_DELETE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

// Room for at least one event with the longest name.
constexpr size_t kMinimumReadBuffer = sizeof(inotify_event) + NAME_MAX + 1;

} // namespace

// What the watcher's state shares with its worker: named, as a member's type may not be
// file-local.
namespace directory_watching {

// The notifications, in arrival order, at most `limit` of them plus one rescan notice.
class NotificationQueue {
public:
    explicit NotificationQueue(size_t limit) : limit_(limit) {}

    void Push(int action, const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (action == DIRECTORY_RESCAN || count_ >= limit_) {
            // Changes were lost: one notice says so, however many went.
            if (!rescanQueued_) entries_.emplace_back(DIRECTORY_RESCAN, std::string());
            rescanQueued_ = true;
            return;
        }
        entries_.emplace_back(action, path);
        ++count_;
    }
    bool Pop(int& action, std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (entries_.empty()) return false;
        action = entries_.front().first;
        path = std::move(entries_.front().second);
        entries_.pop_front();
        if (action == DIRECTORY_RESCAN)
            rescanQueued_ = false;
        else
            --count_;
        return true;
    }

private:
    std::mutex mutex_;
    std::deque<std::pair<int, std::string>> entries_;
    size_t limit_;
    size_t count_ = 0; // entries other than the rescan notice
    bool rescanQueued_ = false;
};

struct WatchRequest {
    std::string directory;
    bool subtree = false;
    size_t bufferSize = 0;
};

// What the UI thread hands one worker, and how the worker says it has placed the watches
// asked for and when it has ended.
struct WorkerControl {
    int wakeFd = -1;
    std::mutex mutex;
    std::condition_variable changed; // placed or finished moved on
    std::vector<WatchRequest> requests;
    size_t asked = 0;  // requests handed over so far
    size_t placed = 0; // of those, the ones whose watches are in place
    bool terminate = false;
    bool finished = false;

    WorkerControl() : wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~WorkerControl() {
        if (wakeFd >= 0) close(wakeFd);
    }
    bool Wake() {
        const uint64_t one = 1;
        return wakeFd >= 0 && write(wakeFd, &one, sizeof one) == ssize_t(sizeof one);
    }
};

} // namespace directory_watching

namespace {

using directory_watching::NotificationQueue;
using directory_watching::WatchRequest;
using directory_watching::WorkerControl;

std::string JoinPath(const std::string& directory, const std::string& name) {
    if (!directory.empty() && directory.back() == '/') return directory + name;
    return directory + "/" + name;
}

bool IsDirectory(const std::string& directory, const dirent* entry) {
    if (entry->d_type == DT_DIR) return true;
    if (entry->d_type != DT_UNKNOWN) return false;
    struct stat info {};
    // lstat: a link to a folder is not followed, so a link loop cannot make the walk endless.
    return lstat(JoinPath(directory, entry->d_name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The worker's own data: touched by the worker thread only.
class Worker {
public:
    Worker(std::shared_ptr<NotificationQueue> queue, std::shared_ptr<WorkerControl> control)
        : queue_(std::move(queue)), control_(std::move(control)) {}

    void Run() {
        inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        for (;;) {
            pollfd fds[2] = {{control_->wakeFd, POLLIN, 0}, {inotify_, POLLIN, 0}};
            const int ready = poll(fds, inotify_ >= 0 ? 2 : 1, -1);
            if (ready < 0 && errno != EINTR) break;
            if (fds[0].revents & POLLIN) {
                uint64_t count = 0;
                (void)!read(control_->wakeFd, &count, sizeof count);
                std::vector<WatchRequest> requests;
                bool terminate = false;
                {
                    std::lock_guard<std::mutex> lock(control_->mutex);
                    requests.swap(control_->requests);
                    terminate = control_->terminate;
                }
                if (terminate) break;
                for (const WatchRequest& request : requests) {
                    buffer_.resize(std::max({buffer_.size(), request.bufferSize, kMinimumReadBuffer}));
                    WatchTree(request.directory, request.subtree, false);
                }
                if (!requests.empty()) {
                    std::lock_guard<std::mutex> lock(control_->mutex);
                    control_->placed += requests.size();
                    control_->changed.notify_all();
                }
            }
            if (inotify_ >= 0 && (fds[1].revents & POLLIN)) ReadEvents();
        }
        if (inotify_ >= 0) close(inotify_);
        std::lock_guard<std::mutex> lock(control_->mutex);
        control_->finished = true;
        control_->changed.notify_all();
    }

private:
    struct Watch {
        std::string path;
        bool subtree = false;
    };
    struct PendingMove {
        uint32_t cookie = 0;
        std::string path;
        bool directory = false;
        bool subtree = false;
    };

    // Watches `directory` and, for a subtree, every folder below it. `announce` reports the
    // files found there as added: a folder made while the watch runs may have got files
    // before its own watch was in place.
    void WatchTree(const std::string& directory, bool subtree, bool announce) {
        if (inotify_ < 0) return;
        const int wd = inotify_add_watch(inotify_, directory.c_str(), kWatchMask);
        if (wd < 0) return;
        Watch& watch = watches_[wd];
        watch.path = directory;
        watch.subtree = watch.subtree || subtree;
        if (!subtree && !announce) return;
        DIR* folder = opendir(directory.c_str());
        if (!folder) return;
        std::vector<std::string> subfolders;
        while (const dirent* entry = readdir(folder)) {
            if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
            const std::string path = JoinPath(directory, entry->d_name);
            if (IsDirectory(directory, entry)) {
                if (subtree) subfolders.push_back(path);
            } else if (announce) {
                queue_->Push(DIRECTORY_FILE_ADDED, path);
            }
        }
        closedir(folder);
        for (const std::string& path : subfolders)
            WatchTree(path, true, announce);
    }

    // Ends the watches of `directory` and of the folders below it.
    void UnwatchTree(const std::string& directory) {
        const std::string prefix = JoinPath(directory, "");
        for (auto it = watches_.begin(); it != watches_.end();) {
            if (it->second.path == directory || it->second.path.compare(0, prefix.size(), prefix) == 0) {
                inotify_rm_watch(inotify_, it->first);
                it = watches_.erase(it);
            } else {
                ++it;
            }
        }
    }

    // A folder renamed inside the tree: its watches keep going under the new name.
    void RenameTree(const std::string& from, const std::string& to) {
        const std::string prefix = JoinPath(from, "");
        for (auto& [wd, watch] : watches_) {
            if (watch.path == from)
                watch.path = to;
            else if (watch.path.compare(0, prefix.size(), prefix) == 0)
                watch.path = JoinPath(to, watch.path.substr(prefix.size()));
        }
    }

    // A rename whose other half never came: the object left the watched trees.
    void FlushMove() {
        if (!pending_) return;
        if (pending_->directory)
            UnwatchTree(pending_->path);
        else
            queue_->Push(DIRECTORY_FILE_REMOVED, pending_->path);
        pending_.reset();
    }

    void ReadEvents() {
        for (;;) {
            const ssize_t got = read(inotify_, buffer_.data(), buffer_.size());
            if (got <= 0) break;
            for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer_.data() + at);
                Handle(*event);
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        // The two halves of a rename come together; wait for the other half only while more
        // events are already there.
        pollfd more{inotify_, POLLIN, 0};
        if (pending_ && poll(&more, 1, 0) <= 0) FlushMove();
    }

    void Handle(const inotify_event& event) {
        if (event.mask & IN_Q_OVERFLOW) {
            queue_->Push(DIRECTORY_RESCAN, std::string());
            return;
        }
        if (event.mask & IN_IGNORED) {
            watches_.erase(event.wd);
            return;
        }
        const auto found = watches_.find(event.wd);
        if (found == watches_.end() || event.len == 0) return;
        const Watch watch = found->second;
        const std::string path = JoinPath(watch.path, event.name);
        const bool directory = event.mask & IN_ISDIR;

        if (!(event.mask & IN_MOVED_TO)) FlushMove();
        if (event.mask & IN_CREATE) {
            if (directory) {
                if (watch.subtree) WatchTree(path, true, true);
            } else {
                queue_->Push(DIRECTORY_FILE_ADDED, path);
            }
        } else if (event.mask & IN_DELETE) {
            if (!directory) queue_->Push(DIRECTORY_FILE_REMOVED, path);
        } else if (event.mask & IN_CLOSE_WRITE) {
            queue_->Push(DIRECTORY_FILE_MODIFIED, path);
        } else if (event.mask & IN_MOVED_FROM) {
            pending_ = PendingMove{event.cookie, path, directory, watch.subtree};
        } else if (event.mask & IN_MOVED_TO) {
            if (pending_ && pending_->cookie == event.cookie) {
                if (directory) {
                    RenameTree(pending_->path, path);
                } else {
                    queue_->Push(DIRECTORY_FILE_RENAMED_OLD, pending_->path);
                    queue_->Push(DIRECTORY_FILE_RENAMED_NEW, path);
                }
                pending_.reset();
                return;
            }
            FlushMove();
            // Moved in from outside the watched trees.
            if (directory) {
                if (watch.subtree) WatchTree(path, true, true);
            } else {
                queue_->Push(DIRECTORY_FILE_ADDED, path);
            }
        }
    }

    std::shared_ptr<NotificationQueue> queue_;
    std::shared_ptr<WorkerControl> control_;
    int inotify_ = -1;
    std::vector<char> buffer_ = std::vector<char>(kMinimumReadBuffer);
    std::map<int, Watch> watches_;
    std::optional<PendingMove> pending_;
};

} // namespace

struct CDirectoryWatcher::State {
    explicit State(size_t limit) : queue(std::make_shared<NotificationQueue>(limit)) {}
    std::shared_ptr<NotificationQueue> queue;
    std::shared_ptr<WorkerControl> control; // of the running worker
};

CDirectoryWatcher::CDirectoryWatcher(int limit)
    : state_(std::make_shared<State>(size_t(std::max(limit, 0)))) {}

CDirectoryWatcher::~CDirectoryWatcher() {
    Terminate();
}

BOOL CDirectoryWatcher::AddDirectory(const char* path, BOOL subtree, DWORD filter, DWORD bufferSize) {
    (void)filter;
    if (!path || !*path) return FALSE;
    if (!worker_.joinable()) {
        auto control = std::make_shared<WorkerControl>();
        if (control->wakeFd < 0) return FALSE;
        state_->control = control;
        worker_ = std::thread([queue = state_->queue, control] { Worker(queue, control).Run(); });
    }
    WorkerControl& control = *state_->control;
    std::unique_lock<std::mutex> lock(control.mutex);
    control.requests.push_back(WatchRequest{path, subtree != FALSE, size_t(bufferSize)});
    const size_t ticket = ++control.asked;
    if (!control.Wake()) return FALSE;
    // A change made once this returns must be reported, as the callers expect of a watch
    // they have started: wait until the worker has placed it.
    control.changed.wait_for(lock, std::chrono::seconds(10),
                             [&] { return control.placed >= ticket || control.finished; });
    return TRUE;
}

void CDirectoryWatcher::Terminate() {
    if (!worker_.joinable()) return;
    const std::shared_ptr<WorkerControl> control = std::move(state_->control);
    bool finished = false;
    {
        std::unique_lock<std::mutex> lock(control->mutex);
        control->terminate = true;
        control->Wake();
        finished =
            control->changed.wait_for(lock, std::chrono::seconds(10), [&] { return control->finished; });
    }
    // A worker that did not end in time keeps its own share of the state and is let go.
    if (finished)
        worker_.join();
    else
        worker_.detach();
}

int CDirectoryWatcher::Pop(CString& path, int& action) {
    std::string text;
    if (!state_->queue->Pop(action, text)) return 0;
    path = CString(std::move(text));
    return 1;
}

void CDirectoryWatcher::Push(int action, const std::string& path) {
    state_->queue->Push(action, path);
}
