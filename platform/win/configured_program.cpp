#include "win/configured_program.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool OwnerTrusted(const struct stat& status) {
    return status.st_uid == geteuid() || status.st_uid == 0;
}

// Whether `group` has one member, `owner`: it is the primary group of nobody else and lists
// nobody else, and the owner is in it. A group that has no member at all is not the owner's
// alone: such groups serve programs that run with them.
bool GroupOfOwnerAlone(gid_t group, uid_t owner) {
    std::vector<char> buffer(16384);
    struct group entry {};
    struct group* found = nullptr;
    while (getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 22))
        buffer.resize(buffer.size() * 2);
    if (!found) return false;
    std::vector<char> ownerBuffer(16384);
    struct passwd ownerEntry {};
    struct passwd* ownerFound = nullptr;
    while (getpwuid_r(owner, &ownerEntry, ownerBuffer.data(), ownerBuffer.size(), &ownerFound) == ERANGE &&
           ownerBuffer.size() < (1u << 22))
        ownerBuffer.resize(ownerBuffer.size() * 2);
    if (!ownerFound) return false;
    int members = 0;
    for (char** name = found->gr_mem; name && *name; ++name) {
        if (std::strcmp(*name, ownerFound->pw_name) != 0) return false;
        ++members;
    }
    // The user list is walked through one shared position: one walk at a time in the process.
    static std::mutex walking;
    const std::lock_guard<std::mutex> hold(walking);
    bool alone = true;
    setpwent();
    std::vector<char> userBuffer(16384);
    for (;;) {
        struct passwd user {};
        struct passwd* next = nullptr;
        const int error = getpwent_r(&user, userBuffer.data(), userBuffer.size(), &next);
        if (error == ERANGE && userBuffer.size() < (1u << 22)) {
            userBuffer.resize(userBuffer.size() * 2);
            continue;
        }
        if (error != 0 || !next) break;
        if (next->pw_gid != group) continue;
        if (next->pw_uid != owner) {
            alone = false;
            break;
        }
        ++members;
    }
    endpwent();
    return alone && members > 0;
}

// The same answer for a few seconds: every walk through a group-writable folder asks, and the
// user list may be long. A member added meanwhile counts from the next answer on.
bool GroupOfOwnerAloneRecently(gid_t group, uid_t owner) {
    using Clock = std::chrono::steady_clock;
    static std::mutex lock;
    static auto* answers = new std::map<std::pair<gid_t, uid_t>, std::pair<bool, Clock::time_point>>;
    const auto key = std::make_pair(group, owner);
    const Clock::time_point now = Clock::now();
    {
        const std::lock_guard<std::mutex> hold(lock);
        const auto known = answers->find(key);
        if (known != answers->end() && now - known->second.second < std::chrono::seconds(5))
            return known->second.first;
    }
    const bool alone = GroupOfOwnerAlone(group, owner);
    const std::lock_guard<std::mutex> hold(lock);
    if (answers->size() > 64) answers->clear();
    (*answers)[key] = {alone, now};
    return alone;
}

// Whether anyone but the owner (and root) may write what has `status`: the bit for others, or
// the group's bit, unless that group is the owner's alone (as where each user has a group of
// their own and a umask of 002 makes files group-writable).
bool WritableByOthers(const struct stat& status) {
    if (status.st_mode & S_IWOTH) return true;
    return (status.st_mode & S_IWGRP) && !GroupOfOwnerAloneRecently(status.st_gid, status.st_uid);
}

// Why `path`, seen as `status`, could have been chosen by someone else; "" when it could not.
std::string Untrusted(const std::string& what, const std::string& path, const struct stat& status) {
    const std::string named = what + " \"" + path + "\"";
    if (!OwnerTrusted(status)) return named + " belongs to another user";
    if (WritableByOthers(status)) return named + " can be changed by other users";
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
    if (WritableByOthers(status) && !(status.st_mode & S_ISVTX))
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
