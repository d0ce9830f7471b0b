#include "win/path_walk.h"

#include "win/write_rule.h"

#include <cerrno>
#include <deque>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// A folder the walk has just made keeps no access list from its folder's default one: what the
// program makes is closed to others, its mode's bits for the user alone.
void DropInheritedFolderAccessList(int folder, const std::string& name, mode_t mode) {
    const int made = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (made < 0) return;
    struct stat info {};
    const bool access = fremovexattr(made, "system.posix_acl_access") == 0;
    const bool inherited = fremovexattr(made, "system.posix_acl_default") == 0;
    if ((access || inherited) && fstat(made, &info) == 0 && info.st_uid == geteuid())
        fchmod(made, mode & 0700);
    close(made);
}

// Links followed in one walk before it gives up, as the system does (ELOOP).
constexpr int kMaxLinks = 40;
// Times one name is looked at again when what it holds changed between looking and opening it
// (a folder made meanwhile, say); past this, the name is refused. Each name has its own count.
constexpr int kMaxRetries = 16;

std::string PathWithin(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// The names of `path`, put before those still to walk.
void PushNamesFront(std::deque<std::string>& names, const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > start) parts.push_back(path.substr(start, end - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    names.insert(names.begin(), parts.begin(), parts.end());
}

bool CurrentFolder(std::string* folder) {
    std::vector<char> buffer(4096);
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE) return false;
        buffer.resize(buffer.size() * 2);
    }
    *folder = buffer.data();
    return true;
}

} // namespace

WalkedPath::~WalkedPath() {
    if (folder_ >= 0) close(folder_);
}

WalkedPath::WalkedPath(WalkedPath&& other) noexcept {
    *this = std::move(other);
}

WalkedPath& WalkedPath::operator=(WalkedPath&& other) noexcept {
    if (this == &other) return *this;
    if (folder_ >= 0) close(folder_);
    folder_ = std::exchange(other.folder_, -1);
    name_ = std::move(other.name_);
    folderPath_ = std::move(other.folderPath_);
    openFolder_ = std::move(other.openFolder_);
    openFolderWhy_ = std::exchange(other.openFolderWhy_, OpenToOthers::kNo);
    firstOpenFolder_ = std::move(other.firstOpenFolder_);
    firstOpenFolderWhy_ = std::exchange(other.firstOpenFolderWhy_, OpenToOthers::kNo);
    stop_ = std::exchange(other.stop_, WalkStop::kNone);
    stoppedAt_ = std::move(other.stoppedAt_);
    stopError_ = std::exchange(other.stopError_, 0);
    refusedLink_ = std::move(other.refusedLink_);
    return *this;
}

std::string WalkedPath::Path() const {
    return name_ == "." ? folderPath_ : PathWithin(folderPath_, name_);
}

class PathWalker {
    // A folder the walk holds open, and how it judged it (once, when it first took a name from it).
    // A member, not a file-local type: the class has linkage, and its fields' types must too.
    struct HeldFolder {
        int fd = -1;
        std::string path;
        bool judged = false;
        OpenToOthers open = OpenToOthers::kNo; // FolderOpenness's answer
    };

public:
    PathWalker(WalkedPath* reached, unsigned flags, mode_t folderMode)
        : reached_(reached), flags_(flags), folderMode_(folderMode) {}
    ~PathWalker() {
        for (HeldFolder& folder : held_)
            if (folder.fd >= 0) close(folder.fd);
    }
    PathWalker(const PathWalker&) = delete;
    PathWalker& operator=(const PathWalker&) = delete;

    bool Walk(const std::string& path) {
        if (path.empty()) return Refuse(ENOENT, WalkStop::kNoName, "");
        if (path[0] != '/') {
            std::string current;
            if (!CurrentFolder(&current)) return Refuse(errno, WalkStop::kCurrentFolderUnknown, "");
            PushNamesFront(names_, path);
            PushNamesFront(names_, current);
        } else {
            PushNamesFront(names_, path);
        }
        if (!HoldRoot()) return false;
        const bool intoFolder = flags_ & kWalkIntoFolder;
        int retries = 0;
        int links = 0;
        while (!names_.empty()) {
            const std::string name = names_.front();
            names_.pop_front();
            if (name == "." || name == "..") {
                // Back to a folder judged on the way down (the root is its own parent).
                if (name == ".." && held_.size() > 1) {
                    close(held_.back().fd);
                    held_.pop_back();
                }
                continue;
            }
            const bool last = names_.empty() && !intoFolder;
            const OpenToOthers why = Judge(held_.back());
            const int here = held_.back().fd;
            const std::string entry = PathWithin(held_.back().path, name);
            struct stat status {};
            if (fstatat(here, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT && last) return Reached(name);
                if (errno != ENOENT) return Refuse(errno, WalkStop::kUnreachable, entry);
                if (!(flags_ & WALK_MAKE_FOLDERS)) return Refuse(ENOENT, WalkStop::kFolderMissing, entry);
                // What is made in a folder others may change could be theirs by the next step.
                if (why != OpenToOthers::kNo) return Refuse(EACCES, WalkStop::kOpenFolderOnTheWay, entry);
                if (mkdirat(here, name.c_str(), folderMode_) != 0) {
                    if (errno != EEXIST) return Refuse(errno, WalkStop::kFolderNotMade, entry);
                } else {
                    DropInheritedFolderAccessList(here, name, folderMode_);
                }
                // Judged again as whatever now holds the name: the folder just made, or what
                // someone else put there first.
                if (++retries > kMaxRetries) return Refuse(EAGAIN, WalkStop::kKeepsChanging, entry);
                names_.push_front(name);
                continue;
            }
            if (S_ISLNK(status.st_mode)) {
                if (last && (flags_ & WALK_LAST_NAME_ITSELF)) return Reached(name);
                std::string target;
                if (!FollowedLink(here, name, entry, why, &target)) return false;
                if (++links > kMaxLinks) return Refuse(ELOOP, WalkStop::kTooManyLinks, entry);
                if (target.empty()) return Refuse(ENOENT, WalkStop::kLinkLeadsNowhere, entry);
                PushNamesFront(names_, target);
                if (target[0] == '/') {
                    while (held_.size() > 1) {
                        close(held_.back().fd);
                        held_.pop_back();
                    }
                }
                continue;
            }
            if (last) return Reached(name);
            if (!S_ISDIR(status.st_mode)) return Refuse(ENOTDIR, WalkStop::kNotAFolder, entry);
            // A folder taken from one that others may change is whatever they put under its
            // name (another of the user's own folders, swapped in): nothing is reached through it.
            if (why != OpenToOthers::kNo) return Refuse(EACCES, WalkStop::kOpenFolderOnTheWay, entry);
            const int folder = openat(here, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (folder < 0) {
                // Replaced since it was looked at: looked at again.
                if ((errno == ENOTDIR || errno == ELOOP || errno == ENOENT) && ++retries <= kMaxRetries) {
                    names_.push_front(name);
                    continue;
                }
                return Refuse(errno, WalkStop::kUnreachable, entry);
            }
            held_.push_back(HeldFolder{folder, entry, false, {}});
            retries = 0;
        }
        if (!intoFolder) return Refuse(EISDIR, WalkStop::kNamesAFolder, path);
        // The folder itself is what the caller works in: its files are as open as it is.
        Judge(held_.back());
        return Reached(".");
    }

    // Internal: the last name is a folder to be reached itself (made too, with
    // WALK_MAKE_FOLDERS), handed back with the name ".".
    static constexpr unsigned kWalkIntoFolder = 1u << 16;

private:
    bool HoldRoot() {
        const int root = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (root < 0) return Refuse(errno, WalkStop::kUnreachable, "/");
        held_.push_back(HeldFolder{root, "/", false, {}});
        return true;
    }

    // Whether others could change `folder`, asked once per folder; the nearest open folder and
    // the first are kept for the caller.
    OpenToOthers Judge(HeldFolder& folder) {
        if (!folder.judged) {
            folder.judged = true;
            struct stat status {};
            folder.open = fstat(folder.fd, &status) != 0 ? OpenToOthers::kUnreadable
                                                         : FolderOpenness(folder.fd, "", status);
        }
        if (folder.open != OpenToOthers::kNo) {
            reached_->openFolder_ = folder.path;
            reached_->openFolderWhy_ = folder.open;
            if (reached_->firstOpenFolder_.empty()) {
                reached_->firstOpenFolder_ = folder.path;
                reached_->firstOpenFolderWhy_ = folder.open;
            }
        }
        return folder.open;
    }

    bool Refuse(int error, WalkStop stop, const std::string& entry) {
        reached_->stop_ = stop;
        reached_->stoppedAt_ = entry;
        reached_->stopError_ = error;
        errno = error;
        return false;
    }

    // The target of the link `name` in the folder `here`, when the link is the user's own in a
    // folder closed to others. The link is opened itself, so its owner and its target are read
    // from the same link.
    bool FollowedLink(int here, const std::string& name, const std::string& entry, OpenToOthers folderOpen,
                      std::string* target) {
        const int link = openat(here, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (link < 0) return Refuse(errno, WalkStop::kUnreachable, entry);
        struct stat status {};
        bool ok = fstat(link, &status) == 0 && S_ISLNK(status.st_mode);
        if (!ok) {
            close(link);
            return Refuse(EAGAIN, WalkStop::kKeepsChanging, entry);
        }
        if (status.st_uid != geteuid() && status.st_uid != 0) {
            close(link);
            reached_->refusedLink_ = entry;
            return Refuse(ELOOP, WalkStop::kLinkOfAnotherUser, entry);
        }
        if (folderOpen != OpenToOthers::kNo) {
            close(link);
            reached_->refusedLink_ = entry;
            return Refuse(ELOOP, WalkStop::kLinkInOpenFolder, entry);
        }
        std::vector<char> buffer(size_t(status.st_size > 0 ? status.st_size : 255) + 1);
        ssize_t length = 0;
        for (;;) {
            length = readlinkat(link, "", buffer.data(), buffer.size());
            if (length < 0 || size_t(length) < buffer.size() || buffer.size() > (1u << 16)) break;
            buffer.resize(buffer.size() * 2);
        }
        const int error = errno;
        close(link);
        if (length < 0 || size_t(length) >= buffer.size())
            return Refuse(length < 0 ? error : ENAMETOOLONG, WalkStop::kLinkUnreadable, entry);
        target->assign(buffer.data(), size_t(length));
        return true;
    }

    bool Reached(const std::string& name) {
        HeldFolder& folder = held_.back();
        reached_->folder_ = std::exchange(folder.fd, -1);
        reached_->folderPath_ = folder.path;
        reached_->name_ = name;
        held_.pop_back();
        return true;
    }

    WalkedPath* reached_;
    unsigned flags_;
    mode_t folderMode_;
    std::deque<std::string> names_;
    std::vector<HeldFolder> held_;
};

bool WalkPath(const std::string& path, WalkedPath* reached, unsigned flags, mode_t folder_mode) {
    *reached = WalkedPath();
    PathWalker walker(reached, flags, folder_mode);
    return walker.Walk(path);
}

bool WalkIntoFolder(const std::string& path, WalkedPath* reached, unsigned flags, mode_t folder_mode) {
    *reached = WalkedPath();
    PathWalker walker(reached, flags | PathWalker::kWalkIntoFolder, folder_mode);
    return walker.Walk(path);
}
