// Faults of the program's renames that no real fault brings about alone. The program's calls to
// rename, renameat2 and link come here first, and every other call goes through. Include it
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
// systems refuse it.
#pragma once

#include <cerrno>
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

inline bool& NoReplaceRefused() {
    static bool refused = false;
    return refused;
}

inline void TakeIfChosen(const char* to) {
    if (TakenBeforeMove().empty() || TakenBeforeMove() != to) return;
    const int saved = errno;
    std::ofstream(to) << "taken meanwhile";
    TakenBeforeMove().clear();
    errno = saved;
}

extern "C" int rename(const char* from, const char* to) noexcept {
    if (!RefusedRenameFrom().empty() && RefusedRenameFrom() == from) {
        errno = EACCES;
        return -1;
    }
    TakeIfChosen(to);
    return ::renameat(AT_FDCWD, from, AT_FDCWD, to);
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                         unsigned int flags) noexcept {
    if (NoReplaceRefused() && (flags & RENAME_NOREPLACE)) {
        errno = EINVAL;
        return -1;
    }
    TakeIfChosen(to);
    return int(::syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags));
}

extern "C" int link(const char* from, const char* to) noexcept {
    TakeIfChosen(to);
    return ::linkat(AT_FDCWD, from, AT_FDCWD, to, 0);
}
