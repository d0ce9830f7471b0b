#include "win/configured_program.h"

#include "win/path_walk.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include <fcntl.h>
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

} // namespace

std::string FolderStatusRefusal(const std::string& folder, const struct stat& status) {
    if (!OwnerTrusted(status)) return "the folder \"" + folder + "\" belongs to another user";
    if (WritableByOthers(status) && !(status.st_mode & S_ISVTX))
        return "the folder \"" + folder + "\" can be changed by other users";
    return "";
}

std::string ConfigurationFileRefusal(const std::string& configurationFile) {
    if (configurationFile.empty()) return "";
    // The path is followed as the system follows it, by the writers' own walk: every folder an
    // entry is taken from is judged from the root on, and every link on the way, with its
    // target's own path in turn. What is not there yet is made by the program (private) in the
    // last folder that is.
    WalkedPath at;
    const bool reached = WalkPath(configurationFile, &at);
    const int error = errno;
    if (!at.FirstOpenFolderReason().empty()) return at.FirstOpenFolderReason();
    const std::string unreadable = "the configuration file \"" + configurationFile + "\" cannot be read (";
    if (!reached) {
        if (!at.RefusedLink().empty())
            return "the link \"" + at.RefusedLink() + "\" to the configuration file belongs to another user";
        // A folder not there yet, or something other than a folder on the way: nothing is read there.
        if (error == ENOENT || error == ENOTDIR || error == EISDIR) return "";
        return unreadable + std::strerror(error) + ")";
    }
    struct stat status {};
    if (fstatat(at.Folder(), at.Name().c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? "" : unreadable + std::strerror(errno) + ")";
    return Untrusted("the configuration file", configurationFile, status);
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
