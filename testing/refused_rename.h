// Faults of the program's renames that no real fault brings about alone. The program's calls to
// rename, renameat, renameat2, link and linkat come here first (a name in a folder's descriptor
// judged by the path it stands for), and every other call goes through. Include it
// from the test files of a test program that need it only (one definition serves them all).
//
// The rename of one named file fails as one the system refuses (EACCES), for the writers whose
// second rename (putting a file set aside back) no real fault fails alone:
//
//   RefusedRenameFrom() = path + ".old";
//   ... // the rename of that file fails
//   RefusedRenameFrom().clear();
//
// A name is taken in the moment between a writer's choice of it and its move there, as another
// process could: when the name a rename or link moves a file to is TakenBeforeMove(), a file of
// someone else's ("taken meanwhile") is put there first, once, and then the call goes ahead.
// With NoReplaceRefused() set, renameat2's no-replace flag is refused with EINVAL, as some file
// systems refuse it. A file is swapped in the moment before its move, as another user could in a
// folder others may change: when a rename or link moves the name SwappedBeforeMove(), a file of
// someone else's ("swapped in by someone else") takes that name first, once.
#pragma once

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

inline std::string& RefusedRenameFrom() {
    static auto* from = new std::string;
    return *from;
}

inline std::string& TakenBeforeMove() {
    static auto* name = new std::string;
    return *name;
}

inline std::string& SwappedBeforeMove() {
    static auto* name = new std::string;
    return *name;
}

inline bool& NoReplaceRefused() {
    static bool refused = false;
    return refused;
}

// The path a name in a folder's descriptor stands for, as the program's writers name a file
// relative to the folder they reached.
inline std::string PathAt(int folder, const char* name) {
    if (name[0] == '/' || folder == AT_FDCWD) return name;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", folder);
    char target[4096];
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length <= 0) return name;
    const std::string folderPath(target, size_t(length));
    return (folderPath == "/" ? "" : folderPath) + "/" + name;
}

inline void TakeIfChosen(const std::string& to) {
    if (TakenBeforeMove().empty() || TakenBeforeMove() != to) return;
    const int saved = errno;
    std::ofstream(to) << "taken meanwhile";
    TakenBeforeMove().clear();
    errno = saved;
}

inline void SwapIfChosen(const std::string& from) {
    if (SwappedBeforeMove().empty() || SwappedBeforeMove() != from) return;
    const int saved = errno;
    const std::string theirs = from + ".theirs";
    std::ofstream(theirs) << "swapped in by someone else";
    ::syscall(SYS_renameat2, AT_FDCWD, theirs.c_str(), AT_FDCWD, from.c_str(), 0);
    SwappedBeforeMove().clear();
    errno = saved;
}

inline bool RenameRefused(const std::string& from) {
    SwapIfChosen(from);
    if (RefusedRenameFrom().empty() || RefusedRenameFrom() != from) return false;
    errno = EACCES;
    return true;
}

extern "C" int rename(const char* from, const char* to) noexcept {
    if (RenameRefused(from)) return -1;
    TakeIfChosen(to);
    return int(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0));
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept {
    if (RenameRefused(PathAt(fromFolder, from))) return -1;
    TakeIfChosen(PathAt(toFolder, to));
    return int(::syscall(SYS_renameat2, fromFolder, from, toFolder, to, 0));
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                         unsigned int flags) noexcept {
    if (RenameRefused(PathAt(fromFolder, from))) return -1;
    if (NoReplaceRefused() && (flags & RENAME_NOREPLACE)) {
        errno = EINVAL;
        return -1;
    }
    TakeIfChosen(PathAt(toFolder, to));
    return int(::syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags));
}

extern "C" int link(const char* from, const char* to) noexcept {
    SwapIfChosen(from);
    TakeIfChosen(to);
    return int(::syscall(SYS_linkat, AT_FDCWD, from, AT_FDCWD, to, 0));
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) noexcept {
    SwapIfChosen(PathAt(fromFolder, from));
    TakeIfChosen(PathAt(toFolder, to));
    return int(::syscall(SYS_linkat, fromFolder, from, toFolder, to, flags));
}
