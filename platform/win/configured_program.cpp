#include "win/configured_program.h"

#include <cerrno>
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
    }
    return "";
}

std::string ConfiguredProgramRefusal(const std::string& configurationFile, const std::string& program) {
    if (std::string why = ConfigurationFileRefusal(configurationFile); !why.empty()) return why;
    struct stat status {};
    if (stat(program.c_str(), &status) != 0)
        return "the program \"" + program + "\" cannot be found (" + std::strerror(errno) + ")";
    return Untrusted("the program", program, status);
}
