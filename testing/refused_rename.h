// Makes the rename of one named file fail as one the system refuses (EACCES), for the
// writers whose second rename (putting a file set aside back) no real fault fails alone: the
// program's calls to rename come here first, and every other rename goes through. Include it
// from one test file of a test program only.
//
//   RefusedRenameFrom() = path + ".old";
//   ... // the rename of that file fails
//   RefusedRenameFrom().clear();
#pragma once

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <stdio.h>

inline std::string& RefusedRenameFrom() {
    static auto* from = new std::string;
    return *from;
}

extern "C" int rename(const char* from, const char* to) noexcept {
    if (!RefusedRenameFrom().empty() && RefusedRenameFrom() == from) {
        errno = EACCES;
        return -1;
    }
    return ::renameat(AT_FDCWD, from, AT_FDCWD, to);
}
