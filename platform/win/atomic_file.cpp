#include "win/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <signal.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes a descriptor without letting close() disturb the errno the caller reports.
void CloseKeepingErrno(int fd) {
    int saved = errno;
    close(fd);
    errno = saved;
}

void UnlinkKeepingErrno(const std::string& path) {
    int saved = errno;
    unlink(path.c_str());
    errno = saved;
}

std::string FolderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A name no other writer picks: the pid keeps processes apart, the counter keeps threads apart,
// the random part keeps apart processes that share a pid across machines on a shared folder.
std::string TemporaryNameFor(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937 generator{std::random_device{}()};
    char suffix[64];
    snprintf(suffix, sizeof suffix, ".tmp.%d.%u.%08x", int(getpid()), counter.fetch_add(1),
             unsigned(generator()));
    return path + suffix;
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

bool OwnedByUserOrRoot(const struct stat& info) {
    return info.st_uid == geteuid() || info.st_uid == 0;
}

thread_local std::string last_failure;

bool Fail(int error, std::string reason = {}) {
    last_failure = reason.empty() ? std::strerror(error) : std::move(reason);
    errno = error;
    return false;
}

// The file a symbolic link leads to (links followed to the end; a dangling link names the file
// it would lead to); any other path as it stands. A link someone else made is not followed:
// false, with errno EPERM and the reason in last_failure.
bool LinkTarget(const std::string& path, std::string* file) {
    std::string current = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info {};
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
        if (!OwnedByUserOrRoot(info))
            return Fail(EPERM, "the symbolic link \"" + current + "\" belongs to another user");
        std::string target(size_t(info.st_size > 0 ? info.st_size : 4095) + 1, '\0');
        ssize_t length = readlink(current.c_str(), target.data(), target.size());
        if (length < 0 || size_t(length) >= target.size()) break;
        target.resize(size_t(length));
        current = target[0] == '/' ? target : FolderOf(current) + "/" + target;
    }
    *file = current;
    return true;
}

// The process's umask, read without changing it (setting it to read it would race with other
// threads creating files).
mode_t CurrentUmask() {
    std::string status;
    if (ReadWholeFile("/proc/self/status", status)) {
        const size_t at = status.find("\nUmask:");
        if (at != std::string::npos) return mode_t(std::strtoul(status.c_str() + at + 7, nullptr, 8)) & 0777;
    }
    return 022;
}

} // namespace

namespace {
std::atomic<TemporaryFileObserver> temporary_file_observer{nullptr};
} // namespace

void SetTemporaryFileObserver(TemporaryFileObserver observer) {
    temporary_file_observer.store(observer);
}

void RemoveStaleTemporaries(const std::string& path) {
    std::string target;
    if (!LinkTarget(path, &target)) return;
    const std::string folder = FolderOf(target);
    const std::string stem = target.substr(target.rfind('/') + 1) + ".tmp.";
    DIR* directory = opendir(folder.c_str());
    if (!directory) return;
    while (dirent* entry = readdir(directory)) {
        std::string_view name = entry->d_name;
        if (name.substr(0, stem.size()) != stem) continue;
        // ".tmp.<pid>.<counter>.<random>": the writer's pid decides.
        const char* digits = entry->d_name + stem.size();
        char* end = nullptr;
        long pid = std::strtol(digits, &end, 10);
        if (end == digits || *end != '.' || pid <= 0) continue;
        if (pid == long(getpid())) continue;
        if (kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        unlinkat(dirfd(directory), entry->d_name, 0);
    }
    closedir(directory);
}

std::string LastAtomicWriteFailure() {
    return last_failure;
}

bool WriteFileAtomically(const std::string& requested_path, std::string_view contents, mode_t new_file_mode,
                         mode_t mode_limit) {
    last_failure.clear();
    if (requested_path.empty()) return Fail(ENOENT);
    std::string path;
    if (!LinkTarget(requested_path, &path)) return false;
    struct stat original {};
    bool replacing = stat(path.c_str(), &original) == 0;
    if (replacing && S_ISDIR(original.st_mode)) return Fail(EISDIR);
    // Replacing needs only the folder's permission: a file its user made read-only (or one the
    // user may not write) would be rewritten behind their back. No write bit at all counts for
    // root too, who may write anything.
    if (replacing && ((original.st_mode & 0222) == 0 || access(path.c_str(), W_OK) != 0))
        return Fail(EACCES, "the file \"" + path + "\" is read-only");
    // Every writer clears what its own crashed predecessors left.
    RemoveStaleTemporaries(path);

    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = TemporaryNameFor(path);
        // Private until it has its final mode: the contents may be secrets.
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        // A folder that takes no new file: the operator must learn which one.
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
            return Fail(errno, "the folder \"" + FolderOf(path) + "\" takes no new file (" +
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
        UnlinkKeepingErrno(temporary);
        return Fail(errno);
    }
    if (close(fd) != 0 || rename(temporary.c_str(), path.c_str()) != 0) {
        UnlinkKeepingErrno(temporary);
        return Fail(errno);
    }
    // The rename itself lives in the folder; without this a crash could bring back the old file.
    int folder = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}

int OpenRegularFile(const std::string& path, int flags, bool follow_link, mode_t mode) {
    const int fd = open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | (follow_link ? 0 : O_NOFOLLOW), mode);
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

bool ReadWholeFile(const std::string& path, std::string& contents, size_t max_size) {
    contents.clear();
    int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0) return false;
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        CloseKeepingErrno(fd);
        return false;
    }
    if (info.st_size > 0 && uint64_t(info.st_size) > max_size) {
        close(fd);
        errno = EFBIG;
        return false;
    }
    if (info.st_size > 0) contents.reserve(size_t(info.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            CloseKeepingErrno(fd);
            contents.clear();
            return false;
        }
        if (got == 0) break;
        // A file that grows while it is read (or reports no size, as /proc does) is held to
        // the limit too.
        if (contents.size() + size_t(got) > max_size) {
            close(fd);
            contents.clear();
            errno = EFBIG;
            return false;
        }
        contents.append(buffer, size_t(got));
    }
    close(fd);
    return true;
}

bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // Some file systems (NFS, older kernels) refuse the flag itself: a second name made with
    // link() is refused just the same when taken, and the first name then goes.
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (link(from.c_str(), to.c_str()) != 0) return false;
    if (unlink(from.c_str()) == 0) return true;
    UnlinkKeepingErrno(to);
    return false;
}
