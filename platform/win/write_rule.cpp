#include "win/write_rule.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

bool OwnerTrusted(const struct stat& status) {
    return status.st_uid == geteuid() || status.st_uid == 0;
}

std::mutex& NameServiceLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

std::string& NameServiceFile() {
    static auto* path = new std::string("/etc/nsswitch.conf");
    return *path;
}

std::string& GroupPasswordFile() {
    static auto* path = new std::string("/etc/gshadow");
    return *path;
}

enum class SmallFile { kRead, kMissing, kUnreadable };

// A system file of a few lines, whole; one far past any real one is not read, as what is past
// the bound could not be proven.
SmallFile ReadSmallFile(const std::string& path, std::string* text) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? SmallFile::kMissing : SmallFile::kUnreadable;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            close(fd);
            return SmallFile::kUnreadable;
        }
        if (got == 0) break;
        text->append(buffer, size_t(got));
        if (text->size() > (1u << 22)) {
            close(fd);
            return SmallFile::kUnreadable;
        }
    }
    close(fd);
    return SmallFile::kRead;
}

// The system file that `path` names now (tests point it elsewhere), read whole.
SmallFile ReadSystemFile(std::string& (*path)(), std::string* text) {
    std::string name;
    {
        const std::lock_guard<std::mutex> hold(NameServiceLock());
        name = path();
    }
    return ReadSmallFile(name, text);
}

// Whether a password lets someone in: newgrp asks anyone who is not a member for it, and one
// that is empty or locked ("!", "*") lets nobody in.
bool PasswordLetsIn(const std::string& password) {
    return !password.empty() && password[0] != '!' && password[0] != '*';
}

// Whether someone besides `owner` may join `group` by its shadow entry: its password, an
// administrator (who may add anyone), or a member it lists. Without a shadow file the group's
// own password field serves. Only root may read the shadow file: for anyone else it says
// nothing, and the members decide, as they did before passwords were looked at (refusing every
// group then would open every folder a user-private group may write).
bool OthersMayJoin(const struct group& entry, const std::string& owner) {
    std::string text;
    const SmallFile read = ReadSystemFile(&GroupPasswordFile, &text);
    if (read == SmallFile::kMissing)
        return entry.gr_passwd && std::strcmp(entry.gr_passwd, "x") != 0 && PasswordLetsIn(entry.gr_passwd);
    if (read == SmallFile::kUnreadable) return false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, ':');)
            fields.push_back(field);
        if (fields.empty() || fields[0] != entry.gr_name) continue;
        if (fields.size() > 1 && PasswordLetsIn(fields[1])) return true;
        for (size_t at = 2; at < fields.size() && at < 4; ++at) {
            std::istringstream names(fields[at]);
            for (std::string name; std::getline(names, name, ',');)
                if (!name.empty() && name != owner) return true;
        }
        return false;
    }
    return false;
}

// Whether walking the user list (getpwent) sees every user: only the sources that list their
// users do. A directory service (ldap, sss, winbind, nis) answers for a user asked by name or
// number and may list none of them, so a group's members cannot be counted there. With no
// name-service file, or no line for the users, the C library reads /etc/passwd alone.
bool UserListIsWhole() {
    std::string text;
    const SmallFile read = ReadSystemFile(&NameServiceFile, &text);
    if (read != SmallFile::kRead) return read == SmallFile::kMissing;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string database;
        if (!(words >> database) || database != "passwd:") continue;
        for (std::string source; words >> source;) {
            if (source.front() == '[') {
                // An action such as [NOTFOUND=return], possibly spelt with spaces.
                while (source.back() != ']' && words >> source) {
                }
                continue;
            }
            if (source != "files" && source != "compat" && source != "systemd" && source != "altfiles")
                return false;
        }
        return true;
    }
    return true;
}

// Whether `group` has one member, `owner`: it is the primary group of nobody else and lists
// nobody else, and the owner is in it. A group that has no member at all is not the owner's
// alone: such groups serve programs that run with them. Where the user list cannot be read
// whole, nobody can say that no one else has it as their primary group.
bool GroupOfOwnerAlone(gid_t group, uid_t owner) {
    if (!UserListIsWhole()) return false;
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
    if (OthersMayJoin(*found, ownerFound->pw_name)) return false;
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
        // The end of the list; any other failure leaves it unread past that point.
        if (error != 0 || !next) {
            if (error != 0 && error != ENOENT) alone = false;
            break;
        }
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
using GroupClock = std::chrono::steady_clock;
struct GroupAnswers {
    std::mutex lock;
    std::map<std::pair<gid_t, uid_t>, std::pair<bool, GroupClock::time_point>> answers;
};

GroupAnswers& RecentGroupAnswers() {
    static auto* recent = new GroupAnswers;
    return *recent;
}

bool GroupOfOwnerAloneRecently(gid_t group, uid_t owner) {
    using Clock = GroupClock;
    std::mutex& lock = RecentGroupAnswers().lock;
    auto* answers = &RecentGroupAnswers().answers;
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

// The kernel's form of an access list (system.posix_acl_access): a version word, then entries
// of a tag, permissions and an id, little-endian.
constexpr uint32_t kAclVersion = 2;
constexpr uint16_t kAclUserObject = 0x01, kAclUser = 0x02, kAclGroupObject = 0x04, kAclGroup = 0x08,
                   kAclMask = 0x10, kAclOther = 0x20;
constexpr uint16_t kAclWrite = 0x02;

struct AclEntry {
    uint16_t tag;
    uint16_t permissions;
    uint32_t id;
};

uint32_t LittleEndian(const unsigned char* bytes, int count) {
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

enum class AclRead { kNone, kRead, kUnreadable };

// The access list of the entry, read through the process's own view of its descriptors so an
// O_PATH folder will do. A link at `name` is not followed (links have no list).
AclRead ReadAccessList(int at, const std::string& name, std::vector<AclEntry>* entries) {
    const std::string path =
        "/proc/self/fd/" + std::to_string(at) + (name.empty() || name == "." ? "" : "/" + name);
    const bool itself = name.empty() || name == ".";
    const auto get = [&](void* buffer, size_t size) {
        return itself ? getxattr(path.c_str(), "system.posix_acl_access", buffer, size)
                      : lgetxattr(path.c_str(), "system.posix_acl_access", buffer, size);
    };
    std::vector<unsigned char> bytes;
    ssize_t size = -1;
    for (int attempt = 0; attempt < 4; ++attempt) {
        size = get(nullptr, 0);
        if (size < 0) break;
        bytes.resize(size_t(size));
        size = size == 0 ? 0 : get(bytes.data(), bytes.size());
        if (size >= 0 || errno != ERANGE) break;
    }
    if (size < 0) {
        // No list, or a file system that keeps none: the mode says it all.
        if (errno == ENODATA || errno == ENOTSUP || errno == EOPNOTSUPP) return AclRead::kNone;
        return AclRead::kUnreadable;
    }
    bytes.resize(size_t(size));
    if (bytes.size() < 4 || (bytes.size() - 4) % 8 != 0 || LittleEndian(bytes.data(), 4) != kAclVersion)
        return AclRead::kUnreadable;
    for (size_t at8 = 4; at8 < bytes.size(); at8 += 8)
        entries->push_back({uint16_t(LittleEndian(&bytes[at8], 2)),
                            uint16_t(LittleEndian(&bytes[at8 + 2], 2)), LittleEndian(&bytes[at8 + 4], 4)});
    return AclRead::kRead;
}

// Whether a group writable by `status`'s owner's group or a named one lets anyone else in.
bool GroupLetsOthersIn(gid_t group, uid_t owner) {
    return !GroupOfOwnerAloneRecently(group, owner);
}

} // namespace

bool OthersMayWrite(int at, const std::string& name, const struct stat& status) {
    if (status.st_mode & S_IWOTH) return true;
    if (S_ISLNK(status.st_mode)) return false;
    std::vector<AclEntry> entries;
    switch (ReadAccessList(at, name, &entries)) {
    case AclRead::kUnreadable:
        return true;
    case AclRead::kNone:
        return (status.st_mode & S_IWGRP) && GroupLetsOthersIn(status.st_gid, status.st_uid);
    case AclRead::kRead:
        break;
    }
    // With a list, the group's bits of the mode are its mask: what the named users, the named
    // groups and the owner's group may do at most.
    uint16_t mask = 0xFFFF;
    for (const AclEntry& entry : entries)
        if (entry.tag == kAclMask) mask = entry.permissions;
    for (const AclEntry& entry : entries) {
        const bool writes = entry.permissions & kAclWrite;
        if (!writes) continue;
        switch (entry.tag) {
        case kAclUserObject:
            break;
        case kAclUser:
            if ((mask & kAclWrite) && uid_t(entry.id) != status.st_uid && entry.id != 0) return true;
            break;
        case kAclGroupObject:
            if ((mask & kAclWrite) && GroupLetsOthersIn(status.st_gid, status.st_uid)) return true;
            break;
        case kAclGroup:
            if ((mask & kAclWrite) && GroupLetsOthersIn(gid_t(entry.id), status.st_uid)) return true;
            break;
        case kAclMask:
            break;
        case kAclOther:
            return true;
        default:
            // A kind of entry this rule does not know: nobody can say whom it lets in.
            return true;
        }
    }
    return false;
}

OpenToOthers FileOpenness(int at, const std::string& name, const struct stat& status) {
    if (!OwnerTrusted(status)) return OpenToOthers::kAnotherOwner;
    return OthersMayWrite(at, name, status) ? OpenToOthers::kOthersMayWrite : OpenToOthers::kNo;
}

OpenToOthers FolderOpenness(int at, const std::string& name, const struct stat& status) {
    if (!OwnerTrusted(status)) return OpenToOthers::kAnotherOwner;
    if (status.st_mode & S_ISVTX) return OpenToOthers::kNo;
    return OthersMayWrite(at, name, status) ? OpenToOthers::kOthersMayWrite : OpenToOthers::kNo;
}

std::string OpenToOthersWords(OpenToOthers why, const std::string& what, const std::string& path) {
    const std::string named = what + " \"" + path + "\"";
    switch (why) {
    case OpenToOthers::kNo:
        return "";
    case OpenToOthers::kAnotherOwner:
        return named + " belongs to another user";
    case OpenToOthers::kOthersMayWrite:
        return named + " can be changed by other users";
    case OpenToOthers::kUnreadable:
        return named + " cannot be read";
    }
    return "";
}

void SetNameServiceFileForTests(const std::string& path) {
    const std::lock_guard<std::mutex> hold(NameServiceLock());
    NameServiceFile() = path.empty() ? "/etc/nsswitch.conf" : path;
    const std::lock_guard<std::mutex> forget(RecentGroupAnswers().lock);
    RecentGroupAnswers().answers.clear();
}

void SetGroupPasswordFileForTests(const std::string& path) {
    const std::lock_guard<std::mutex> hold(NameServiceLock());
    GroupPasswordFile() = path.empty() ? "/etc/gshadow" : path;
    const std::lock_guard<std::mutex> forget(RecentGroupAnswers().lock);
    RecentGroupAnswers().answers.clear();
}
