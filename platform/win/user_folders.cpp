#include "win/user_folders.h"

#include "win/file_kit.h"
#include "win/path_walk.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kApplicationFolder = "veltrim";

// An environment variable's value, or "" when unset or empty.
std::string Variable(const char* name) {
    const char* value = getenv(name);
    return value ? std::string(value) : std::string();
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string Absolute(const std::string& path) {
    if (path.empty() || path[0] == '/') return WithoutTrailingSlashes(path);
    std::vector<char> buffer(4096);
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
    return WithoutTrailingSlashes(std::string(buffer.data()) + "/" + path);
}

std::string HomeFolder() {
    std::string home = Variable("HOME");
    if (!home.empty()) return Absolute(home);
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return {};
    return Absolute(found->pw_dir);
}

// XDG base directory rules ignore relative values.
std::string XdgFolder(const char* variable) {
    std::string value = Variable(variable);
    if (value.empty() || value[0] != '/') return {};
    return WithoutTrailingSlashes(value);
}

// VELTRIM_HOME/<own> when set, else <XDG variable>/veltrim, else ~/<fallback>/veltrim; "" when
// no home is known.
std::string FolderPlace(const char* own, const char* xdgVariable, const char* homeFallback) {
    std::string path;
    std::string veltrimHome = Variable("VELTRIM_HOME");
    if (!veltrimHome.empty()) {
        std::string base = Absolute(veltrimHome);
        if (!base.empty()) path = (base == "/" ? "" : base) + "/" + own;
    } else if (std::string xdg = XdgFolder(xdgVariable); !xdg.empty()) {
        path = (xdg == "/" ? "" : xdg) + "/" + kApplicationFolder;
    } else if (std::string home = HomeFolder(); !home.empty()) {
        path = (home == "/" ? "" : home) + "/" + homeFallback + "/" + kApplicationFolder;
    }
    return path;
}

std::string Folder(const char* own, const char* xdgVariable, const char* homeFallback) {
    const std::string path = FolderPlace(own, xdgVariable, homeFallback);
    if (path.empty()) return {};
    if (MakeFolders(path)) return path;
    // Below a folder others may change nothing is made, but the place stays the user's: every
    // write there is refused by the file kit, and the profile's judgement names that folder.
    WalkedPath at;
    WalkIntoFolder(path, &at);
    if (at.FirstOpenFolderWhy() != OpenToOthers::kNo && at.RefusedLink().empty()) return path;
    return {};
}

// A folder of the user's is closed to everybody else, whatever mode an older version or another
// program left it with.
std::string MadePrivate(std::string path) {
    if (!path.empty()) CloseToOthers(path);
    return path;
}

} // namespace

// The configuration folder holds the protection key and secrets, the data folder the user's
// recordings, logs and object files: both are private to the user.
std::string UserConfigFolder() {
    return MadePrivate(Folder("config", "XDG_CONFIG_HOME", ".config"));
}

std::string UserDataFolder() {
    return MadePrivate(Folder("data", "XDG_DATA_HOME", ".local/share"));
}

std::string UserConfigFolderPlace() {
    return FolderPlace("config", "XDG_CONFIG_HOME", ".config");
}

std::string UserDataFolderPlace() {
    return FolderPlace("data", "XDG_DATA_HOME", ".local/share");
}

std::string UserCacheFolder() {
    return Folder("cache", "XDG_CACHE_HOME", ".cache");
}

std::string UserRuntimeFolder() {
    return UserRuntimeFolder(nullptr);
}

std::string UserRuntimeFolder(std::string* why) {
    std::string ignored;
    std::string& reason = why ? *why : ignored;
    reason.clear();
    std::string path;
    std::string veltrimHome = Variable("VELTRIM_HOME");
    if (!veltrimHome.empty()) {
        std::string base = Absolute(veltrimHome);
        if (base.empty()) {
            reason = "the current folder cannot be found";
            return {};
        }
        path = (base == "/" ? "" : base) + "/run";
    } else if (std::string xdg = XdgFolder("XDG_RUNTIME_DIR"); !xdg.empty()) {
        path = (xdg == "/" ? "" : xdg) + "/" + kApplicationFolder;
    } else {
        // Not a fixed name in /tmp, which another user could take first: a folder of the user's
        // own cache.
        std::string cache = UserCacheFolder();
        if (cache.empty()) {
            reason = "no cache folder can be had for it";
            return {};
        }
        path = cache + "/run";
    }
    // The folder above is reached (and made) by the walk; the folder itself must be no link at
    // all: in a shared folder such as /tmp another user could have planted a link or a folder of
    // their own under this name, and local sockets must not be placed there.
    WalkedPath at;
    if (!WalkPath(path, &at, WALK_MAKE_FOLDERS | WALK_LAST_NAME_ITSELF)) {
        reason = "the runtime folder \"" + path + "\" cannot be had: " + WalkRefusalWords(at);
        return {};
    }
    if (mkdirat(at.Folder(), at.Name().c_str(), 0700) != 0 && errno != EEXIST) {
        reason = "the runtime folder \"" + path + "\" cannot be made (" + std::strerror(errno) + ")";
        return {};
    }
    struct stat info {};
    if (fstatat(at.Folder(), at.Name().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode)) {
        reason = "the runtime folder \"" + path + "\" is not a folder";
        return {};
    }
    if (info.st_uid != geteuid()) {
        reason = "the runtime folder \"" + path + "\" belongs to another user";
        return {};
    }
    if ((info.st_mode & 077) != 0) {
        reason = "the runtime folder \"" + path + "\" is open to other users";
        return {};
    }
    return path;
}
