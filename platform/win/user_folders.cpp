#include "win/user_folders.h"

#include "win/configured_program.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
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

// mkdir -p; the folders it makes are private to the user, as XDG asks.
bool MakeFolders(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string prefix = path.substr(0, slash);
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// VELTRIM_HOME/<own> when set, else <XDG variable>/veltrim, else ~/<fallback>/veltrim.
std::string Folder(const char* own, const char* xdgVariable, const char* homeFallback) {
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
    if (path.empty() || !MakeFolders(path)) return {};
    return path;
}

} // namespace

namespace {

// Closes a folder of the user's to everybody else, whatever mode an older version or another
// program left it with.
std::string MadePrivate(std::string path) {
    struct stat info {};
    if (!path.empty() && stat(path.c_str(), &info) == 0 && info.st_uid == geteuid() &&
        (info.st_mode & 077) != 0)
        chmod(path.c_str(), info.st_mode & 0700);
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

std::string UserCacheFolder() {
    return Folder("cache", "XDG_CACHE_HOME", ".cache");
}

std::string UserRuntimeFolder() {
    std::string path;
    std::string veltrimHome = Variable("VELTRIM_HOME");
    if (!veltrimHome.empty()) {
        std::string base = Absolute(veltrimHome);
        if (base.empty()) return {};
        path = (base == "/" ? "" : base) + "/run";
    } else if (std::string xdg = XdgFolder("XDG_RUNTIME_DIR"); !xdg.empty()) {
        path = (xdg == "/" ? "" : xdg) + "/" + kApplicationFolder;
    } else {
        // Not a fixed name in /tmp, which another user could take first: a folder of the user's
        // own cache.
        std::string cache = UserCacheFolder();
        if (cache.empty()) return {};
        path = cache + "/run";
    }
    auto slash = path.rfind('/');
    if (slash > 0 && !MakeFolders(path.substr(0, slash))) return {};
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return {};
    // lstat: in a shared folder such as /tmp another user could have planted a link or a
    // folder of their own under this name; local sockets must not be placed there.
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
    if (info.st_uid != geteuid() || (info.st_mode & 077) != 0) return {};
    return path;
}

std::string FolderOpenToOthers(const std::string& folder) {
    char resolved[PATH_MAX];
    if (folder.empty() || !realpath(folder.c_str(), resolved)) return "";
    // Walked up from the real path: only the folders the files are really in matter here, and
    // one that cannot be looked at is no reason to warn.
    for (std::string current = resolved;;) {
        struct stat info {};
        if (stat(current.c_str(), &info) != 0) return "";
        if (std::string why = FolderStatusRefusal(current, info); !why.empty()) return why;
        if (current == "/") return "";
        const size_t up = current.rfind('/');
        current = up == 0 ? "/" : current.substr(0, up);
    }
}
