#include "win/configured_program.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool OwnerTrusted(const struct stat& status) {
    return status.st_uid == geteuid() || status.st_uid == 0;
}

// Why `path`, seen as `status`, could have been chosen by someone else; "" when it could not.
std::string Untrusted(const std::string& what, const std::string& path, const struct stat& status) {
    const std::string named = what + " \"" + path + "\"";
    if (!OwnerTrusted(status)) return named + " belongs to another user";
    if (status.st_mode & (S_IWGRP | S_IWOTH)) return named + " can be changed by other users";
    return "";
}

// Why a folder on the way to `path` could let someone else replace it; "" when none could. A
// folder others may write is safe only with the sticky bit (as /tmp): there nobody but an
// entry's owner may rename or remove it.
std::string FolderRefusal(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    char resolved[PATH_MAX];
    // A folder that is not there yet is judged as made: by the program, private.
    if (!realpath(folder.c_str(), resolved)) return "";
    std::string current = resolved;
    while (true) {
        struct stat status {};
        if (stat(current.c_str(), &status) != 0)
            return "the folder \"" + current + "\" cannot be read (" + std::strerror(errno) + ")";
        if (!OwnerTrusted(status)) return "the folder \"" + current + "\" belongs to another user";
        if ((status.st_mode & (S_IWGRP | S_IWOTH)) && !(status.st_mode & S_ISVTX))
            return "the folder \"" + current + "\" can be changed by other users";
        if (current == "/") return "";
        const size_t up = current.rfind('/');
        current = up == 0 ? "/" : current.substr(0, up);
    }
}

} // namespace

std::string ConfigurationFileRefusal(const std::string& configurationFile) {
    struct stat status {};
    if (!configurationFile.empty()) {
        if (lstat(configurationFile.c_str(), &status) == 0) {
            if (S_ISLNK(status.st_mode)) {
                if (!OwnerTrusted(status))
                    return "the link \"" + configurationFile +
                           "\" to the configuration file belongs to another user";
                if (stat(configurationFile.c_str(), &status) != 0)
                    return "the configuration file \"" + configurationFile + "\" cannot be read (" +
                           std::strerror(errno) + ")";
            }
            std::string why = Untrusted("the configuration file", configurationFile, status);
            if (!why.empty()) return why;
        } else if (errno != ENOENT) {
            return "the configuration file \"" + configurationFile + "\" cannot be read (" +
                   std::strerror(errno) + ")";
        }
        return FolderRefusal(configurationFile);
    }
    return "";
}

std::string ConfiguredProgramRefusal(const std::string& configurationFile, const std::string& program) {
    if (std::string why = ConfigurationFileRefusal(configurationFile); !why.empty()) return why;
    return ProgramRefusal(program);
}

std::string ProgramRefusal(const std::string& program) {
    struct stat status {};
    if (stat(program.c_str(), &status) != 0)
        return "the program \"" + program + "\" cannot be found (" + std::strerror(errno) + ")";
    return Untrusted("the program", program, status);
}
