#include "dravik/profile_file.h"

#include "dravik/object_file.h"
#include "dravik/profile_notices.h"
#include "dravik/profile_trust.h"

#include "win/configured_program.h"
#include "win/file_kit.h"
#include "win/path_walk.h"

#include <cerrno>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::map<std::string, std::string>& ProfilesAsFound() {
    static auto* refusals = new std::map<std::string, std::string>;
    return *refusals;
}

} // namespace

std::string ProfileRefusalAsFound(const std::string& path) {
    auto found = ProfilesAsFound().find(path);
    if (found == ProfilesAsFound().end())
        found = ProfilesAsFound().emplace(path, ConfigurationFileRefusal(path)).first;
    return found->second;
}

void ForgetProfilesAsFound() {
    ProfilesAsFound().clear();
}

ProfileFile::Identity ProfileFile::IdentityOf(const std::string& path) {
    Identity identity;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        identity.error = errno;
        return identity;
    }
    identity = {true,
                0,
                S_ISREG(info.st_mode),
                info.st_dev,
                info.st_ino,
                info.st_size,
                long(info.st_mtim.tv_sec),
                long(info.st_mtim.tv_nsec),
                long(info.st_ctim.tv_sec),
                long(info.st_ctim.tv_nsec)};
    return identity;
}

void ProfileFile::Refresh() {
    const Identity now = IdentityOf(path_);
    if (loaded_ && now == identity_) return;
    loaded_ = true;
    identity_ = now;
    std::string refusal = ConfigurationFileRefusal(path_);
    if (now.exists) {
        const auto file = std::make_pair(now.device, now.inode);
        if (!refusal.empty())
            suspects_.emplace(file, refusal);
        else if (const auto suspect = suspects_.find(file); suspect != suspects_.end())
            refusal = suspect->second;
    }
    ProfilesAsFound().emplace(path_, refusal);
    readError_ = ReadSettingsFile(path_, &file_);
    // Something other than a file at the name (a FIFO, a device, a folder) is never read nor
    // written: the operator hears so as it is met, not at some later write.
    if (!readError_.empty() && now.exists && !now.regular) TellSettingsRefused(path_, readError_);
    if (!refusal.empty()) {
        std::vector<QString> dropped;
        for (auto it = file_.begin(); it != file_.end();) {
            if (!ProfileValueNeedsTrust(it->first, it->second)) {
                ++it;
                continue;
            }
            dropped.push_back(it->first);
            it = file_.erase(it);
        }
        if (!dropped.empty()) SetAside(refusal, dropped);
        // What the run wrote is not lost to a file put in its place: it waits for the next
        // write again, under the changes that wait already.
        for (const auto& [key, value] : written_)
            changes_.emplace(key, value);
    }
    Merge();
}

QVariant ProfileFile::Value(const QString& key) const {
    const auto found = values_.find(key);
    return found == values_.end() ? QVariant() : found->second;
}

void ProfileFile::Set(const QString& key, const QVariant& value) {
    changes_[key] = value;
    values_[key] = value;
}

void ProfileFile::Remove(const QString& name) {
    for (const QString& key : KeysBelow(name)) {
        changes_[key] = std::nullopt;
        values_.erase(key);
    }
}

std::vector<QString> ProfileFile::KeysBelow(const QString& name) const {
    std::vector<QString> keys;
    if (name.isEmpty()) {
        for (const auto& [key, value] : values_)
            keys.push_back(key);
        return keys;
    }
    if (values_.count(name)) keys.push_back(name);
    // The group's keys lie together from its name and separator on; a sibling whose name
    // goes on with a character sorting before the separator ("R1-View" beside "R1") lies
    // between the name and them.
    const QString prefix = name + QLatin1Char('/');
    for (auto it = values_.lower_bound(prefix); it != values_.end() && it->first.startsWith(prefix); ++it)
        keys.push_back(it->first);
    return keys;
}

std::vector<std::string> ProfileFile::ChildGroups(const QString& group) const {
    std::set<std::string> names;
    const QString prefix = group.isEmpty() ? QString() : group + QLatin1Char('/');
    for (const QString& key : KeysBelow(group)) {
        if (key == group) continue;
        const QString rest = key.mid(prefix.size());
        const int slash = rest.indexOf(QLatin1Char('/'));
        if (slash > 0) names.insert(rest.left(slash).toStdString());
    }
    return {names.begin(), names.end()};
}

void ProfileFile::TakeBack(const Changes& changes) {
    changes_ = changes;
    Merge();
}

bool ProfileFile::Write(std::string* reason) {
    const auto fail = [reason](const std::string& why) {
        if (reason) *reason = why;
        return false;
    };
    if (!readError_.empty()) return fail(readError_);
    if (std::string why; !WriteText(SettingsFileString(values_), &why)) return fail(why);
    for (auto& [key, value] : changes_)
        written_[key] = std::move(value);
    changes_.clear();
    file_ = values_;
    identity_ = IdentityOf(path_);
    // The file is the program's own now, written from what it judged.
    suspects_.clear();
    return true;
}

// Every write of the file: past the bound the next start would refuse it, and the old one
// stays. Whatever mode the file it replaces had (a file someone swapped in behind the user's
// link, open to all), the profile the program writes is the user's alone.
bool ProfileFile::WriteText(const std::string& text, std::string* reason) {
    if (text.size() > size_t(kSettingsFileLimit)) {
        *reason = "the settings would make \"" + path_ + "\" larger than a settings file may be";
        return false;
    }
    if (WriteFileAtomically(path_, text, 0600, 0600)) return true;
    *reason = LastAtomicWriteFailure();
    return false;
}

void ProfileFile::Merge() {
    values_ = file_;
    for (const auto& [key, value] : changes_) {
        if (value)
            values_[key] = *value;
        else
            values_.erase(key);
    }
}

// The file as found goes under a name of its own, and the user's private copy without the
// values dropped takes its place: they are not used again in any later run. A file that
// cannot be read as settings is left as it is (it is never written); so is one that cannot
// be moved, or one in a folder someone else could change, and the next start judges it again.
void ProfileFile::SetAside(const std::string& refusal, const std::vector<QString>& dropped) {
    std::string names;
    for (const QString& key : dropped)
        names += (names.empty() ? "" : ", ") + key.toStdString();
    std::string kept, notPutBack;
    std::string aside;
    // A copy is the user's alone only in a folder no one else can change: elsewhere the file is
    // left as found, and what was dropped stays unused while it is read there.
    if (readError_.empty() && PlaceRefusal().empty() &&
        SetFileAside(path_, &aside, ".untrusted") == FILE_OK) {
        if (std::string unwritten; WriteText(SettingsFileString(file_), &unwritten)) {
            identity_ = IdentityOf(path_);
            kept = aside;
        } else {
            PutFileBack(aside, path_, &notPutBack);
        }
    }
    TellSettingsSetAside(path_, refusal, names, kept, notPutBack);
}

std::string ProfileFile::PlaceRefusal() const {
    const size_t slash = path_.rfind('/');
    if (slash == std::string::npos || slash == 0) return {};
    // The user's own folder found open is closed first, reached as the writers reach it.
    CloseToOthers(path_.substr(0, slash));
    // Every folder on the way to the name, as the writer walks it (the name itself not
    // followed); one not made yet is the program's.
    WalkedPath at;
    const bool reached = WalkPath(path_, &at, WALK_LAST_NAME_ITSELF);
    if (at.FirstOpenFolderWhy() != OpenToOthers::kNo)
        return OpenToOthersWords(at.FirstOpenFolderWhy(), "the folder", at.FirstOpenFolder());
    if (!reached && !at.RefusedLink().empty()) return WalkRefusalWords(at);
    return {};
}

std::string ProfileFile::KeepPrivate() const {
    if (std::string why = PlaceRefusal(); !why.empty()) return why;
    // A folder missing is made again, private, each in the folder the walk has just judged.
    // Nothing is made at the name: a write refused leaves no empty profile behind.
    WalkedPath at;
    if (!WalkPath(path_, &at, WALK_LAST_NAME_ITSELF | WALK_MAKE_FOLDERS)) return {};
    // Each is closed as the walk found it, never through a link.
    if (const int folder = openat(at.Folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); folder >= 0) {
        CloseToOthers(folder);
        close(folder);
    }
    // A read-only profile is the user's choice, and stays as it is.
    struct stat info {};
    if (fstatat(at.Folder(), at.Name().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
        (info.st_mode & 0222) == 0)
        return {};
    if (const int fd = openat(at.Folder(), at.Name().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        fd >= 0) {
        CloseToOthers(fd);
        close(fd);
    }
    return {};
}

std::string ProfileFile::ReadOnlyReason() const {
    struct stat info {};
    if (stat(path_.c_str(), &info) != 0) return {};
    const bool writable = (info.st_mode & 0222) != 0 && access(path_.c_str(), W_OK) == 0;
    if (writable) return {};
    if (info.st_uid != geteuid() && info.st_uid != 0)
        return "the file \"" + path_ + "\" belongs to another user";
    return "the file \"" + path_ + "\" is read-only";
}
