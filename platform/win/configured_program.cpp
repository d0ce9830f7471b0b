#include "win/configured_program.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>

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

std::string FolderRefusal(const std::string& folder) {
    struct stat status {};
    if (lstat(folder.c_str(), &status) != 0)
        return "the folder \"" + folder + "\" cannot be read (" + std::strerror(errno) + ")";
    return FolderStatusRefusal(folder, status);
}

void PushFront(std::deque<std::string>& names, const std::string& path) {
    std::deque<std::string> parts;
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

std::string Within(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

} // namespace

std::string FolderStatusRefusal(const std::string& folder, const struct stat& status) {
    if (!OwnerTrusted(status)) return "the folder \"" + folder + "\" belongs to another user";
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) && !(status.st_mode & S_ISVTX))
        return "the folder \"" + folder + "\" can be changed by other users";
    return "";
}

std::string ConfigurationFileRefusal(const std::string& configurationFile) {
    if (configurationFile.empty()) return "";
    // The path is followed as the system follows it, from the root: every folder an entry is
    // taken from is judged, and every link on the way, with its target's own path in turn.
    // What is not there yet is made by the program (private) in the last folder that is.
    std::deque<std::string> names;
    std::string folder = "/";
    if (configurationFile[0] != '/') {
        char current[PATH_MAX];
        if (!getcwd(current, sizeof current))
            return "the configuration file \"" + configurationFile + "\" cannot be found (" +
                   std::strerror(errno) + ")";
        PushFront(names, configurationFile);
        PushFront(names, current);
    } else {
        PushFront(names, configurationFile);
    }
    int links = 0;
    while (!names.empty()) {
        const std::string name = names.front();
        names.pop_front();
        if (name == ".") continue;
        if (name == "..") {
            // Back to a folder judged on the way down.
            const size_t up = folder.rfind('/');
            folder = up == 0 ? "/" : folder.substr(0, up);
            continue;
        }
        if (std::string why = FolderRefusal(folder); !why.empty()) return why;
        const std::string entry = Within(folder, name);
        struct stat status {};
        if (lstat(entry.c_str(), &status) != 0) {
            if (errno == ENOENT) return "";
            return "the configuration file \"" + configurationFile + "\" cannot be read (" +
                   std::strerror(errno) + ")";
        }
        if (S_ISLNK(status.st_mode)) {
            if (!OwnerTrusted(status))
                return "the link \"" + entry + "\" to the configuration file belongs to another user";
            char target[PATH_MAX];
            const ssize_t length = readlink(entry.c_str(), target, sizeof target - 1);
            if (length <= 0 || ++links > 40)
                return "the configuration file \"" + configurationFile + "\" cannot be read (" +
                       std::strerror(length <= 0 ? errno : ELOOP) + ")";
            const std::string to(target, size_t(length));
            PushFront(names, to);
            if (to[0] == '/') folder = "/";
            continue;
        }
        if (names.empty()) return Untrusted("the configuration file", configurationFile, status);
        // Nothing can be read below what is not a folder.
        if (!S_ISDIR(status.st_mode)) return "";
        folder = entry;
    }
    return FolderRefusal(folder);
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
