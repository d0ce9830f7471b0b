#include "win/file_kit.h"

#include "win/write_rule.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <pwd.h>
#include <random>
#include <signal.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/xattr.h>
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

// What an entry is, for a message: a refusal names a folder, a link or a FIFO as what it is.
std::string EntryWords(mode_t mode) {
    if (S_ISDIR(mode)) return "the folder";
    if (S_ISLNK(mode)) return "the symbolic link";
    if (S_ISFIFO(mode)) return "the FIFO";
    if (S_ISSOCK(mode)) return "the socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "the device";
    return "the file";
}

// Whether someone besides the user may make names in the folder the walk reached: its owner,
// when that is another user, or anyone its mode or access list lets write (the sticky bit
// notwithstanding: it keeps others from removing a name, not from making one).
bool OthersMayMakeNamesIn(const WalkedPath& at) {
    struct stat folder {};
    if (fstat(at.Folder(), &folder) != 0) return true;
    if (folder.st_uid != geteuid() && folder.st_uid != 0) return true;
    return OthersMayWrite(at.Folder(), "", folder);
}

// The one rule for what the kit writes, appends to, empties, replaces, renames over or removes:
// a file of the user's own (the effective user's; for root, root's), and where others may make
// names in its folder, a file with no other name: they may have made it first to catch what the
// user writes, or linked a private file of the user's under the name. `status` is the name's,
// not followed. "" when it may be changed.
std::string NotTheUsersRefusal(const WalkedPath& at, const struct stat& status) {
    if (status.st_uid != geteuid())
        return EntryWords(status.st_mode) + " \"" + at.Path() + "\" belongs to another user (" +
               OwnerWords(status.st_uid) + "): it is left as it is";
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
std::atomic<JudgedNameObserver> judged_name_observer{nullptr};

// Tests stand between the judgement of what holds a name and the act on it here.
void AfterJudging(const std::string& path) {
    if (JudgedNameObserver observer = judged_name_observer.load()) observer(path);
}

// A file or folder the kit has just made keeps no access list its folder's default one gave it:
// what the program makes is closed to others as its mode says. `mode` is then its mode.
bool DropInheritedAccessList(int fd, mode_t mode, bool folder) {
    bool had = fremovexattr(fd, "system.posix_acl_access") == 0;
    if (folder) had = fremovexattr(fd, "system.posix_acl_default") == 0 || had;
    if (!had) return true;
    return fchmod(fd, mode & 07777) == 0;
}

// The same entry: one judged, one seen again. An inode freed meanwhile may be given to the next
// file made: its owner tells another user's apart (a rename changes the change time, so that
// cannot).
bool SameEntry(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_uid == b.st_uid &&
           (a.st_mode & S_IFMT) == (b.st_mode & S_IFMT);
}

// Why the kit does not replace what `status` describes at the name the walk reached, with the
// error to fail with; "" when it would.
std::string ReplaceRefusal(const WalkedPath& at, const struct stat& status, int* error) {
    *error = EACCES;
    if (S_ISDIR(status.st_mode)) {
        *error = EISDIR;
        return EntryWords(status.st_mode) + " \"" + at.Path() + "\" is a folder";
    }
    if (std::string why = NotTheUsersRefusal(at, status); !why.empty()) return why;
    // Replacing needs only the folder's permission: a file its user made read-only would be
    // rewritten behind their back. No write bit at all counts for root too.
    if ((status.st_mode & 0222) == 0 || (geteuid() != 0 && !(status.st_mode & S_IWUSR)))
        return "the file \"" + at.Path() + "\" is read-only";
    return "";
}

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

// The written temporary takes the name: without replacing anything where the name was free,
// and only in place of the very entry judged where it was taken (seen again just before the
// rename over it). Whatever holds the name meanwhile is judged again. false with errno and the
// failure when it may not take it.
bool PutInPlace(const WalkedPath& at, const std::string& temporary, bool replace, bool taken,
                struct stat judged) {
    const int folder = at.Folder();
    const std::string& name = at.Name();
    for (int attempt = 0; attempt < 16; ++attempt) {
        if (!taken) {
            if (RenameAtWithoutReplacing(folder, temporary, folder, name)) return true;
            if (errno != EEXIST) return Fail(errno);
            if (!replace) return Fail(EEXIST, "the file \"" + at.Path() + "\" is there already");
            // Someone made the name meanwhile: it is judged as any file found there.
            if (fstatat(folder, name.c_str(), &judged, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT) continue;
                return Fail(errno);
            }
            int error = 0;
            if (std::string why = ReplaceRefusal(at, judged, &error); !why.empty()) return Fail(error, why);
            taken = true;
            continue;
        }
        // The entry is looked at once more just before the rename over it. (A swap with it would
        // close that last moment too, but a watcher of the folder would see the file moved away
        // and a temporary removed instead of the file replaced.)
        struct stat now {};
        if (fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) return Fail(errno);
            taken = false;
            continue;
        }
        if (!SameEntry(now, judged)) {
            judged = now;
            int error = 0;
            if (std::string why = ReplaceRefusal(at, judged, &error); !why.empty()) return Fail(error, why);
            continue;
        }
        if (renameat(folder, temporary.c_str(), folder, name.c_str()) == 0) return true;
        return Fail(errno);
    }
    return Fail(EAGAIN, "\"" + at.Path() + "\" keeps changing");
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

// The whole file through a private temporary beside the name, renamed over it (or, `replace`
// false, onto it only while it is free).
bool AtomicFileWriter::Begin(const std::string& requested_path, mode_t new_file_mode, mode_t mode_limit,
                             bool replace) {
    Abandon();
    last_failure.clear();
    error_ = 0;
    failure_.clear();
    size_ = 0;
    replace_ = replace;
    if (!Reach(requested_path, &at_)) return FailedStep();
    const int folder = at_.Folder();
    const std::string& name = at_.Name();
    const std::string path = at_.Path();
    replacing_ = fstatat(folder, name.c_str(), &original_, AT_SYMLINK_NOFOLLOW) == 0;
    if (replacing_ && !replace) {
        Fail(EEXIST, "the file \"" + path + "\" is there already");
        return FailedStep();
    }
    if (replacing_ && S_ISDIR(original_.st_mode)) {
        Fail(EISDIR);
        return FailedStep();
    }
    if (replacing_)
        if (std::string why = NotTheUsersRefusal(at_, original_); !why.empty()) {
            Fail(EACCES, why);
            return FailedStep();
        }
    // Replacing needs only the folder's permission: a file its user made read-only (or one the
    // user may not write) would be rewritten behind their back. No write bit at all counts for
    // root too, who may write anything.
    if (replacing_ && ((original_.st_mode & 0222) == 0 || faccessat(folder, name.c_str(), W_OK, 0) != 0)) {
        Fail(EACCES, "the file \"" + path + "\" is read-only");
        return FailedStep();
    }
    // Every writer clears what its own crashed predecessors left.
    RemoveStaleTemporariesIn(folder, name);

    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary_ = TemporaryNameFor(name);
        // Private until it has its final mode: the contents may be secrets.
        fd = openat(folder, temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        // A folder that takes no new file: the operator must learn which one.
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
            Fail(errno,
                 "the folder \"" + at_.FolderPath() + "\" takes no new file (" + std::strerror(errno) + ")");
            return FailedStep();
        }
        if (fd < 0 && errno != EEXIST) {
            Fail(errno);
            return FailedStep();
        }
    }
    if (fd < 0) {
        Fail(errno);
        return FailedStep();
    }
    fd_ = fd;

    const mode_t mode =
        (replacing_ ? (original_.st_mode & 07777) : (new_file_mode & 07777 & ~CurrentUmask())) & mode_limit;
    if (!DropInheritedAccessList(fd_, mode, false) || fchmod(fd_, mode) != 0) {
        Fail(errno);
        return FailedStep();
    }
    if (TemporaryFileObserver observer = temporary_file_observer.load()) observer(fd_);
    return true;
}

bool AtomicFileWriter::FailedStep() {
    error_ = errno ? errno : EIO;
    failure_ = last_failure;
    Abandon();
    errno = error_;
    return false;
}

AtomicFileWriter::~AtomicFileWriter() {
    Abandon();
}

bool AtomicFileWriter::Open(const std::string& path, mode_t new_file_mode, mode_t mode_limit) {
    return Begin(path, new_file_mode, mode_limit, true);
}

bool AtomicFileWriter::Append(std::string_view piece) {
    if (fd_ < 0) return Fail(error_ ? error_ : EBADF, failure_);
    if (WriteAll(fd_, piece)) {
        size_ += piece.size();
        return true;
    }
    Fail(errno);
    return FailedStep();
}

bool AtomicFileWriter::Commit() {
    if (fd_ < 0) return Fail(error_ ? error_ : EBADF, failure_);
    // The file on disk must hold every byte before it may take the old one's place.
    bool ok = fsync(fd_) == 0;
    if (ok) {
        struct stat written {};
        if (fstat(fd_, &written) != 0) {
            ok = false;
        } else if (uint64_t(written.st_size) != size_) {
            errno = EIO;
            ok = false;
        }
    }
    if (!ok) {
        Fail(errno);
        return FailedStep();
    }
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) {
        Fail(errno);
        fd_ = -2; // closed already: only the temporary is left to remove
        return FailedStep();
    }
    fd_ = -2;
    // A stream takes its time: the file it replaces is judged again as it now is (made read-only
    // meanwhile, say). Another entry under the name is judged as the rename meets it.
    struct stat now {};
    if (replacing_ && fstatat(at_.Folder(), at_.Name().c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameEntry(now, original_)) {
        int error = 0;
        if (std::string why = ReplaceRefusal(at_, now, &error); !why.empty()) {
            Fail(error, why);
            return FailedStep();
        }
    }
    AfterJudging(at_.Path());
    if (!PutInPlace(at_, temporary_, replace_, replacing_, original_)) return FailedStep();
    fd_ = -1;
    temporary_.clear();
    // The rename itself lives in the folder; without this a crash could bring back the old file.
    const int synced = openat(at_.Folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (synced >= 0) {
        fsync(synced);
        close(synced);
    }
    at_ = WalkedPath();
    last_failure.clear();
    return true;
}

void AtomicFileWriter::Abandon() {
    if (fd_ >= 0) CloseKeepingErrno(fd_);
    if (fd_ != -1 && !temporary_.empty()) UnlinkKeepingErrno(at_.Folder(), temporary_);
    fd_ = -1;
    temporary_.clear();
    at_ = WalkedPath();
}

bool WriteFileAtomically(const std::string& path, std::string_view contents, mode_t new_file_mode,
                         mode_t mode_limit) {
    AtomicFileWriter writer;
    return writer.Begin(path, new_file_mode, mode_limit, true) && writer.Append(contents) && writer.Commit();
}

bool WriteNewFileAtomically(const std::string& path, std::string_view contents, mode_t new_file_mode) {
    AtomicFileWriter writer;
    return writer.Begin(path, new_file_mode, 07777, false) && writer.Append(contents) && writer.Commit();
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
        // A file made here is told apart from one found, so the access list its folder's default
        // one would give it is taken away.
        const int opening = (flags & ~O_TRUNC) | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW;
        bool made = false;
        if ((flags & O_CREAT) && !(flags & O_EXCL)) {
            for (int attempt = 0; attempt < 16; ++attempt) {
                fd = openat(at.Folder(), at.Name().c_str(), opening | O_EXCL, mode);
                if (fd >= 0) {
                    made = true;
                    break;
                }
                if (errno != EEXIST) break;
                fd = openat(at.Folder(), at.Name().c_str(), opening & ~O_CREAT, mode);
                if (fd >= 0 || errno != ENOENT) break;
            }
        } else {
            fd = openat(at.Folder(), at.Name().c_str(), opening, mode);
            made = fd >= 0 && (flags & O_CREAT);
        }
        if (made && !DropInheritedAccessList(fd, mode & ~CurrentUmask(), false)) {
            CloseKeepingErrno(fd);
            UnlinkKeepingErrno(at.Folder(), at.Name());
            return -1;
        }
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

std::atomic<SetAsideObserver> set_aside_observer{nullptr};

// Why an entry of a folder that was open to others is not the user's own, in words ("a file of
// \"bob\"", "a FIFO", "a file of yours with 2 names"); "" for the user's own file, folder or link.
std::string ForeignEntryWords(const struct stat& status) {
    const std::string article = "a " + EntryWords(status.st_mode).substr(4); // "the file": "a file"
    if (status.st_uid != geteuid()) return article + " of " + OwnerWords(status.st_uid);
    if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) || S_ISCHR(status.st_mode) ||
        S_ISBLK(status.st_mode))
        return article;
    if (S_ISREG(status.st_mode) && status.st_nlink > 1)
        return "a file of yours with " + std::to_string(status.st_nlink) + " names";
    return "";
}

// A folder of the program's own in `folder` for what is set aside, made now and private to the
// user; its name, or "" when none could be made.
std::string MakeSetAsideFolder(int folder, int* made) {
    char stamp[32];
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    for (int attempt = 1; attempt < 100; ++attempt) {
        std::string name =
            std::string("set-aside-") + stamp + (attempt > 1 ? "-" + std::to_string(attempt) : "");
        if (mkdirat(folder, name.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            return "";
        }
        *made = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat info {};
        if (*made < 0 || fstat(*made, &info) != 0 || info.st_uid != geteuid() ||
            !DropInheritedAccessList(*made, 0700, true) || fchmod(*made, 0700) != 0) {
            if (*made >= 0) close(*made);
            *made = -1;
            return "";
        }
        return name;
    }
    return "";
}

// What others left in a folder that was open to them, now closed: every entry that is not the
// user's own (another user's file, folder or link, a FIFO, socket or device, a file with more
// than one name) moves, every byte kept, into a folder of the program's own in it, and the
// operator is told once. The folder then holds only what the user owns, in this run and the next.
void SettleClosedFolder(int fd, const std::string& path) {
    const int listing = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* directory = fdopendir(listing);
    if (!directory) {
        close(listing);
        return;
    }
    std::vector<SetAsideEntry> found;
    while (dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat status {};
        if (fstatat(fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (std::string why = ForeignEntryWords(status); !why.empty()) found.push_back({name, why, false});
    }
    closedir(directory);
    if (found.empty()) return;
    int aside = -1;
    const std::string asideName = MakeSetAsideFolder(fd, &aside);
    if (aside >= 0) {
        for (SetAsideEntry& entry : found)
            entry.setAside = RenameAtWithoutReplacing(fd, entry.name, aside, entry.name);
        fsync(aside);
        close(aside);
        fsync(fd);
    }
    if (SetAsideObserver observer = set_aside_observer.load())
        observer(path, asideName.empty() ? "" : (path == "/" ? "" : path) + "/" + asideName, found);
}

// The path of a descriptor's folder, for a message.
std::string PathOfDescriptor(int fd) {
    char target[4096];
    const ssize_t size = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
    return size > 0 ? std::string(target, size_t(size)) : std::string();
}

// The file or folder open as `fd` (the user's own) loses every permission for group and others;
// an access list loses its mask with the group's bits, so its named users and groups keep none.
// A folder others could write is settled as it closes.
bool CloseOpenedToOthers(int fd, const std::string& path) {
    struct stat info {};
    if (fstat(fd, &info) != 0) return false;
    if (info.st_uid != geteuid()) return Fail(EPERM, "it belongs to another user");
    // One closing at a time: two threads finding the folder open would both settle it.
    static std::mutex closing;
    const std::lock_guard<std::mutex> hold(closing);
    if (fstat(fd, &info) != 0) return false;
    // Judged before it is closed: what others could put in it so far is still there.
    const bool wasOpen = S_ISDIR(info.st_mode) && OthersMayWrite(fd, "", info);
    if ((info.st_mode & 077) != 0 && fchmod(fd, info.st_mode & 0700) != 0) return Fail(errno);
    // Closed first, so nothing new comes while what is there is looked at.
    if (wasOpen) SettleClosedFolder(fd, path.empty() ? PathOfDescriptor(fd) : path);
    return true;
}

} // namespace

bool CloseToOthers(int fd) {
    return CloseOpenedToOthers(fd, "");
}

void SetSetAsideObserver(SetAsideObserver observer) {
    set_aside_observer.store(observer);
}

void SetJudgedNameObserver(JudgedNameObserver observer) {
    judged_name_observer.store(observer);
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
    const bool closed = CloseOpenedToOthers(fd, at.Path());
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
    struct stat judged {};
    if (fstatat(at.Folder(), at.Name().c_str(), &judged, AT_SYMLINK_NOFOLLOW) != 0) return Fail(errno);
    if (std::string why = NotTheUsersRefusal(at, judged); !why.empty()) return Fail(EACCES, why);
    AfterJudging(at.Path());
    // The name is taken away first, under a name of the kit's own, and what it held is removed
    // only when it is the entry judged: anything put in its place meanwhile gets its name back.
    const int folder = at.Folder();
    std::string away;
    for (int attempt = 0; attempt < 100; ++attempt) {
        away = TemporaryNameFor(at.Name()) + ".removed";
        if (RenameAtWithoutReplacing(folder, at.Name(), folder, away)) break;
        if (errno != EEXIST) return Fail(errno);
        away.clear();
    }
    if (away.empty()) return Fail(EEXIST);
    struct stat moved {};
    const bool seen = fstatat(folder, away.c_str(), &moved, AT_SYMLINK_NOFOLLOW) == 0;
    if (seen && SameEntry(moved, judged)) {
        // An empty folder under the name goes too; one with something in it stays (ENOTEMPTY).
        if (unlinkat(folder, away.c_str(), S_ISDIR(moved.st_mode) ? AT_REMOVEDIR : 0) == 0) return true;
        const int error = errno;
        RenameAtWithoutReplacing(folder, away, folder, at.Name());
        return Fail(error);
    }
    const bool back = RenameAtWithoutReplacing(folder, away, folder, at.Name());
    struct stat now {};
    if (back && fstatat(folder, at.Name().c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0)
        if (std::string why = NotTheUsersRefusal(at, now); !why.empty()) return Fail(EACCES, why);
    return Fail(EAGAIN, "\"" + at.Path() + "\" changed while it was removed: it is left as it is");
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
