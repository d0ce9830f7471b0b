#include "win/file_kit.h"

#include "win/write_rule.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <pwd.h>
#include <random>
#include <signal.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Closes a descriptor without letting close() disturb the errno the caller reports.
void CloseKeepingErrno(int fd) {
    int saved = errno;
    close(fd);
    errno = saved;
}

void UnlinkKeepingErrno(int folder, const std::string& name) {
    int saved = errno;
    unlinkat(folder, name.c_str(), 0);
    errno = saved;
}

// A name no other writer picks: the pid keeps processes apart, the counter keeps threads apart,
// the random part keeps apart processes that share a pid across machines on a shared folder.
std::string TemporaryNameFor(const std::string& name) {
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937 generator{std::random_device{}()};
    char suffix[64];
    snprintf(suffix, sizeof suffix, ".tmp.%d.%u.%08x", int(getpid()), counter.fetch_add(1),
             unsigned(generator()));
    return name + suffix;
}

bool WriteAll(int fd, std::string_view contents) {
    while (!contents.empty()) {
        ssize_t written = write(fd, contents.data(), contents.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        contents.remove_prefix(size_t(written));
    }
    return true;
}

thread_local std::string last_failure;

bool Fail(int error, std::string reason = {}) {
    last_failure = reason.empty() ? std::strerror(error) : std::move(reason);
    errno = error;
    return false;
}

std::atomic<OpenFolderObserver> open_folder_observer{nullptr};

// The operator hears of a folder others may change wherever the kit meets one, reached or not.
void TellOpenFolder(const WalkedPath& at) {
    if (at.OpenFolder().empty()) return;
    if (OpenFolderObserver observer = open_folder_observer.load())
        observer(at.OpenFolder(), OpenToOthersWords(at.OpenFolderWhy(), "the folder", at.OpenFolder()));
}

// The walk to `path`, or false with its refusal as the failure. A walk to a file the kit is
// about to write, move or remove tells of the open folder it met.
bool Reach(const std::string& path, WalkedPath* reached, unsigned flags = 0, bool tell = true) {
    const bool walked = WalkPath(path, reached, flags);
    const int error = errno;
    if (tell) TellOpenFolder(*reached);
    if (walked) return true;
    return Fail(error, WalkRefusalWords(*reached));
}

// Who owns a file, for a message: the name the machine knows them by, else their number.
std::string OwnerWords(uid_t owner) {
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    while (getpwuid_r(owner, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (found && found->pw_name && *found->pw_name) return std::string("\"") + found->pw_name + "\"";
    return "user id " + std::to_string(owner);
}

// Folders the kit closed to others while others could write them (CloseToOthers), by device and
// inode. What others put there before is still there: the folder is judged as it was found for
// as long as the program runs. Each is held open, so its inode is not given to another folder
// made after it is gone.
struct ClosedFolders {
    std::mutex lock;
    std::map<std::pair<dev_t, ino_t>, int> folders;
};

ClosedFolders& FoldersClosedOpen() {
    static auto* closed = new ClosedFolders;
    return *closed;
}

bool WasOpenWhenClosed(const struct stat& folder) {
    ClosedFolders& closed = FoldersClosedOpen();
    const std::lock_guard<std::mutex> hold(closed.lock);
    return closed.folders.count({folder.st_dev, folder.st_ino}) != 0;
}

// Whether someone besides the user may make names in the folder the walk reached: its owner,
// when that is another user, or anyone its mode or access list lets write (the sticky bit
// notwithstanding: it keeps others from removing a name, not from making one).
bool OthersMayMakeNamesIn(const WalkedPath& at) {
    struct stat folder {};
    if (fstat(at.Folder(), &folder) != 0) return true;
    if (folder.st_uid != geteuid() && folder.st_uid != 0) return true;
    return OthersMayWrite(at.Folder(), "", folder) || WasOpenWhenClosed(folder);
}

// The one rule for what the kit writes, appends to, empties, replaces, renames over or removes:
// a file of the user's own (the effective user's; for root, root's), and where others may make
// names in its folder, a file with no other name: they may have made it first to catch what the
// user writes, or linked a private file of the user's under the name. `status` is the name's,
// not followed. "" when it may be changed.
std::string NotTheUsersRefusal(const WalkedPath& at, const struct stat& status) {
    if (status.st_uid != geteuid())
        return "the file \"" + at.Path() + "\" belongs to another user (" + OwnerWords(status.st_uid) +
               "): it is left as it is";
    if (!S_ISDIR(status.st_mode) && status.st_nlink > 1 && OthersMayMakeNamesIn(at))
        return "the file \"" + at.Path() + "\" has " + std::to_string(status.st_nlink) +
               " names, in the folder \"" + at.FolderPath() + "\" that others may write: it is left as it is";
    return "";
}

// The same rule for what holds the name now, or "" when nothing does.
std::string NotTheUsersRefusalAt(const WalkedPath& at) {
    struct stat status {};
    if (fstatat(at.Folder(), at.Name().c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return "";
    return NotTheUsersRefusal(at, status);
}

// The process's umask, read without changing it (setting it to read it would race with other
// threads creating files).
mode_t CurrentUmask() {
    std::string status;
    if (ReadWholeFile("/proc/self/status", status, 64 * 1024)) {
        const size_t at = status.find("\nUmask:");
        if (at != std::string::npos) return mode_t(std::strtoul(status.c_str() + at + 7, nullptr, 8)) & 0777;
    }
    return 022;
}

std::atomic<TemporaryFileObserver> temporary_file_observer{nullptr};

// The temporaries of `name` in `folder` whose writers are gone.
void RemoveStaleTemporariesIn(int folder, const std::string& name) {
    const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* directory = fdopendir(listing);
    if (!directory) {
        close(listing);
        return;
    }
    const std::string stem = name + ".tmp.";
    while (dirent* entry = readdir(directory)) {
        std::string_view entryName = entry->d_name;
        if (entryName.substr(0, stem.size()) != stem) continue;
        // ".tmp.<pid>.<counter>.<random>": the writer's pid decides.
        const char* digits = entry->d_name + stem.size();
        char* end = nullptr;
        long pid = std::strtol(digits, &end, 10);
        if (end == digits || *end != '.' || pid <= 0) continue;
        if (pid == long(getpid())) continue;
        if (kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        // Only the user's own: a name of that form someone else made is theirs, root's run too.
        struct stat left {};
        if (fstatat(dirfd(directory), entry->d_name, &left, AT_SYMLINK_NOFOLLOW) != 0 ||
            left.st_uid != geteuid())
            continue;
        unlinkat(dirfd(directory), entry->d_name, 0);
    }
    closedir(directory);
}

// Both renames without replacing: the no-replace rename, or where a file system refuses the
// flag itself (NFS, older kernels), a second name made with link(), refused just the same when
// taken, after which the first name goes.
bool RenameAtWithoutReplacing(int fromFolder, const std::string& from, int toFolder, const std::string& to) {
    if (renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (linkat(fromFolder, from.c_str(), toFolder, to.c_str(), 0) != 0) return false;
    if (unlinkat(fromFolder, from.c_str(), 0) == 0) return true;
    UnlinkKeepingErrno(toFolder, to);
    return false;
}

// The whole file through a private temporary beside the name, renamed over it (or, `replace`
// false, onto it only while it is free).
bool WriteThroughTemporary(const std::string& requested_path, std::string_view contents, mode_t new_file_mode,
                           mode_t mode_limit, bool replace) {
    last_failure.clear();
    WalkedPath at;
    if (!Reach(requested_path, &at)) return false;
    const int folder = at.Folder();
    const std::string& name = at.Name();
    const std::string path = at.Path();
    struct stat original {};
    const bool replacing = fstatat(folder, name.c_str(), &original, AT_SYMLINK_NOFOLLOW) == 0;
    if (replacing && !replace) return Fail(EEXIST, "the file \"" + path + "\" is there already");
    if (replacing && S_ISDIR(original.st_mode)) return Fail(EISDIR);
    if (replacing)
        if (std::string why = NotTheUsersRefusal(at, original); !why.empty()) return Fail(EACCES, why);
    // Replacing needs only the folder's permission: a file its user made read-only (or one the
    // user may not write) would be rewritten behind their back. No write bit at all counts for
    // root too, who may write anything.
    if (replacing && ((original.st_mode & 0222) == 0 || faccessat(folder, name.c_str(), W_OK, 0) != 0))
        return Fail(EACCES, "the file \"" + path + "\" is read-only");
    // Every writer clears what its own crashed predecessors left.
    RemoveStaleTemporariesIn(folder, name);

    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = TemporaryNameFor(name);
        // Private until it has its final mode: the contents may be secrets.
        fd = openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        // A folder that takes no new file: the operator must learn which one.
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
            return Fail(errno, "the folder \"" + at.FolderPath() + "\" takes no new file (" +
                                   std::strerror(errno) + ")");
        if (fd < 0 && errno != EEXIST) return Fail(errno);
    }
    if (fd < 0) return Fail(errno);

    const mode_t mode =
        (replacing ? (original.st_mode & 07777) : (new_file_mode & 07777 & ~CurrentUmask())) & mode_limit;
    bool ok = fchmod(fd, mode) == 0;
    if (ok) {
        if (TemporaryFileObserver observer = temporary_file_observer.load()) observer(fd);
        ok = WriteAll(fd, contents);
    }
    if (ok) ok = fsync(fd) == 0;
    // The file on disk must hold every byte before it may take the old one's place.
    if (ok) {
        struct stat written {};
        if (fstat(fd, &written) != 0) {
            ok = false;
        } else if (uint64_t(written.st_size) != contents.size()) {
            errno = EIO;
            ok = false;
        }
    }
    if (!ok) {
        CloseKeepingErrno(fd);
        UnlinkKeepingErrno(folder, temporary);
        return Fail(errno);
    }
    if (close(fd) != 0) {
        UnlinkKeepingErrno(folder, temporary);
        return Fail(errno);
    }
    const bool renamed = replace ? renameat(folder, temporary.c_str(), folder, name.c_str()) == 0
                                 : RenameAtWithoutReplacing(folder, temporary, folder, name);
    if (!renamed) {
        const int error = errno;
        UnlinkKeepingErrno(folder, temporary);
        return Fail(error, error == EEXIST ? "the file \"" + path + "\" is there already" : std::string());
    }
    // The rename itself lives in the folder; without this a crash could bring back the old file.
    const int synced = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (synced >= 0) {
        fsync(synced);
        close(synced);
    }
    return true;
}

} // namespace

void SetTemporaryFileObserver(TemporaryFileObserver observer) {
    temporary_file_observer.store(observer);
}

void RemoveStaleTemporaries(const std::string& path) {
    WalkedPath at;
    if (WalkPath(path, &at)) RemoveStaleTemporariesIn(at.Folder(), at.Name());
}

std::string LastAtomicWriteFailure() {
    return last_failure;
}

bool WriteFileAtomically(const std::string& path, std::string_view contents, mode_t new_file_mode,
                         mode_t mode_limit) {
    return WriteThroughTemporary(path, contents, new_file_mode, mode_limit, true);
}

bool WriteNewFileAtomically(const std::string& path, std::string_view contents, mode_t new_file_mode) {
    return WriteThroughTemporary(path, contents, new_file_mode, 07777, false);
}

int OpenRegularFile(const std::string& path, int flags, mode_t mode, WalkedPath* reached) {
    last_failure.clear();
    const bool writing = (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC | O_APPEND)) != 0;
    int fd = -1;
    if (!writing) {
        // A read takes what holds the name by the walk's rule for links too: a link of another
        // user's, or one in a folder others may change, leads where they chose.
        WalkedPath own;
        WalkedPath& at = reached ? *reached : own;
        if (!Reach(path, &at, 0, false)) return -1;
        fd = openat(at.Folder(), at.Name().c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW, mode);
    } else {
        WalkedPath own;
        WalkedPath& at = reached ? *reached : own;
        if (!Reach(path, &at)) return -1;
        // The walk judged every link up to the name; what holds the name now is opened itself,
        // and emptied only once it is seen to be a file the user may write.
        fd = openat(at.Folder(), at.Name().c_str(), (flags & ~O_TRUNC) | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW,
                    mode);
        if (fd < 0 && errno == ELOOP)
            Fail(ELOOP, "a symbolic link took the name \"" + at.Path() + "\" while it was opened");
        struct stat opened {};
        if (fd >= 0 && fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
            if (std::string why = NotTheUsersRefusal(at, opened); !why.empty()) {
                close(fd);
                Fail(EACCES, why);
                return -1;
            }
            if ((flags & O_TRUNC) && ftruncate(fd, 0) != 0) {
                CloseKeepingErrno(fd);
                return -1;
            }
        }
    }
    if (fd < 0) return -1;
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        CloseKeepingErrno(fd);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        close(fd);
        errno = S_ISDIR(info.st_mode) ? EISDIR : ENODEV;
        return -1;
    }
    const int status = fcntl(fd, F_GETFL);
    if (status >= 0) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
}

bool MakeFolders(const std::string& path, mode_t mode) {
    WalkedPath at;
    if (WalkIntoFolder(path, &at, WALK_MAKE_FOLDERS, mode)) return true;
    return Fail(errno, WalkRefusalWords(at));
}

std::string WalkRefusalWords(const WalkedPath& at) {
    const std::string entry = "\"" + at.StoppedAt() + "\"";
    const std::string system = std::string(" (") + std::strerror(at.StopError()) + ")";
    const std::string open = OpenToOthersWords(at.OpenFolderWhy(), "the folder", at.OpenFolder());
    switch (at.Stop()) {
    case WalkStop::kNone:
        return "";
    case WalkStop::kNoName:
        return "no file is named";
    case WalkStop::kCurrentFolderUnknown:
        return "the current folder cannot be found" + system;
    case WalkStop::kUnreachable:
        return entry + " cannot be reached" + system;
    case WalkStop::kFolderMissing:
        return "the folder " + entry + " is not there";
    case WalkStop::kFolderNotMade:
        return "the folder " + entry + " cannot be made" + system;
    case WalkStop::kKeepsChanging:
        return entry + " keeps changing";
    case WalkStop::kTooManyLinks:
        return entry + " leads through too many symbolic links";
    case WalkStop::kLinkLeadsNowhere:
        return "the symbolic link " + entry + " leads nowhere";
    case WalkStop::kLinkUnreadable:
        return "the symbolic link " + entry + " cannot be read";
    case WalkStop::kNotAFolder:
        return entry + " is not a folder";
    case WalkStop::kNamesAFolder:
        return entry + " names a folder, not a file in it";
    case WalkStop::kLinkOfAnotherUser:
        return "the symbolic link " + entry + " belongs to another user";
    case WalkStop::kLinkInOpenFolder:
        return "the symbolic link " + entry + " is not followed: " + open;
    case WalkStop::kOpenFolderOnTheWay:
        return "the folder " + entry + " is not used: " + open;
    }
    return "";
}

std::string NotTheUsersFileWords(const WalkedPath& at) {
    if (at.Folder() < 0) return "";
    return NotTheUsersRefusalAt(at);
}

void SetOpenFolderObserver(OpenFolderObserver observer) {
    open_folder_observer.store(observer);
}

namespace {

// The file or folder open as `fd` (the user's own) loses every permission for group and others;
// an access list loses its mask with the group's bits, so its named users and groups keep none.
bool CloseOpenedToOthers(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0) return false;
    if (info.st_uid != geteuid()) return Fail(EPERM, "it belongs to another user");
    // Judged before it is closed: what others could put in it so far is still there.
    if (S_ISDIR(info.st_mode) && OthersMayWrite(fd, "", info)) {
        ClosedFolders& closed = FoldersClosedOpen();
        const std::lock_guard<std::mutex> hold(closed.lock);
        const auto key = std::make_pair(info.st_dev, info.st_ino);
        if (!closed.folders.count(key)) closed.folders[key] = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    }
    if ((info.st_mode & 077) == 0) return true;
    if (fchmod(fd, info.st_mode & 0700) == 0) return true;
    return Fail(errno);
}

} // namespace

bool CloseToOthers(int fd) {
    return CloseOpenedToOthers(fd);
}

bool CloseToOthers(const std::string& path) {
    WalkedPath at;
    if (!Reach(path, &at, 0, false)) return false;
    // Only a file or a folder is opened: a device could do something merely by being opened.
    struct stat info {};
    if (fstatat(at.Folder(), at.Name().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return Fail(errno);
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return Fail(ENODEV);
    const int fd = openat(at.Folder(), at.Name().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Fail(errno);
    const bool closed = CloseOpenedToOthers(fd);
    CloseKeepingErrno(fd);
    return closed;
}

namespace {

// A move takes the name from the source's folder, but keeps every byte under the new name: a
// file that is not the user's is moved only out of the way in the user's own closed folder (set
// aside), never from a folder where others may make names, where its owner may still use it.
// The target is replaced only as the rule lets a file be replaced.
std::string MoveRefusal(const WalkedPath& source, const WalkedPath& target) {
    struct stat moved {};
    if (fstatat(source.Folder(), source.Name().c_str(), &moved, AT_SYMLINK_NOFOLLOW) == 0 &&
        moved.st_uid != geteuid() && OthersMayMakeNamesIn(source))
        return NotTheUsersRefusal(source, moved);
    return NotTheUsersRefusalAt(target);
}

} // namespace

bool RemoveFile(const std::string& path) {
    WalkedPath at;
    if (!Reach(path, &at, WALK_LAST_NAME_ITSELF)) return false;
    // Root may remove anything anywhere, and a sticky folder stops nobody else from removing a
    // hard link of theirs: the rule decides, not the kernel.
    if (std::string why = NotTheUsersRefusalAt(at); !why.empty()) return Fail(EACCES, why);
    if (unlinkat(at.Folder(), at.Name().c_str(), 0) == 0) return true;
    // An empty folder under the name goes too; one with something in it stays (ENOTEMPTY).
    if (errno == EISDIR && unlinkat(at.Folder(), at.Name().c_str(), AT_REMOVEDIR) == 0) return true;
    return Fail(errno);
}

bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
    WalkedPath source, target;
    if (!Reach(from, &source, WALK_LAST_NAME_ITSELF) || !Reach(to, &target, WALK_LAST_NAME_ITSELF))
        return false;
    if (std::string why = MoveRefusal(source, target); !why.empty()) return Fail(EACCES, why);
    if (RenameAtWithoutReplacing(source.Folder(), source.Name(), target.Folder(), target.Name())) return true;
    return Fail(errno);
}

bool RenameFile(const std::string& from, const std::string& to) {
    WalkedPath source, target;
    if (!Reach(from, &source, WALK_LAST_NAME_ITSELF) || !Reach(to, &target, WALK_LAST_NAME_ITSELF))
        return false;
    if (std::string why = MoveRefusal(source, target); !why.empty()) return Fail(EACCES, why);
    if (renameat(source.Folder(), source.Name().c_str(), target.Folder(), target.Name().c_str()) == 0)
        return true;
    return Fail(errno);
}
