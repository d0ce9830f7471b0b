#include "win/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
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

} // namespace

bool WriteFileAtomically(const std::string& path, std::string_view contents) {
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    struct stat original {};
    bool replacing = stat(path.c_str(), &original) == 0;
    if (replacing && S_ISDIR(original.st_mode)) {
        errno = EISDIR;
        return false;
    }

    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = TemporaryNameFor(path);
        // 0666 so a new file gets the user's umask, as any other file they create would.
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;

    bool ok = WriteAll(fd, contents);
    if (ok && replacing) ok = fchmod(fd, original.st_mode & 07777) == 0;
    if (ok) ok = fsync(fd) == 0;
    if (!ok) {
        CloseKeepingErrno(fd);
        UnlinkKeepingErrno(temporary);
        return false;
    }
    if (close(fd) != 0 || rename(temporary.c_str(), path.c_str()) != 0) {
        UnlinkKeepingErrno(temporary);
        return false;
    }
    // The rename itself lives in the folder; without this a crash could bring back the old file.
    int folder = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}

bool ReadWholeFile(const std::string& path, std::string& contents) {
    contents.clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        CloseKeepingErrno(fd);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        close(fd);
        errno = EISDIR;
        return false;
    }
    if (S_ISREG(info.st_mode) && info.st_size > 0) contents.reserve(size_t(info.st_size));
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
        contents.append(buffer, size_t(got));
    }
    close(fd);
    return true;
}
