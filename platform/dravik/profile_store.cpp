#include "dravik/profile_store.h"

#include "dravik/object_file.h"
#include "dravik/operator_notice.h"
#include "dravik/profile_batch.h"
#include "dravik/profile_trust.h"
#include "dravik/settings_text.h"

#include "win/atomic_file.h"
#include "win/configured_program.h"
#include "win/dialogs.h"
#include "win/messages.h"
#include "win/user_folders.h"

#include <QByteArray>
#include <QDir>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

std::vector<std::string> SplitBackslashes(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (c == '\\') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

// The store of one product of one company: an INI file under VELTRIM_HOME when that is set,
// else Qt's per-user location for the pair.
std::string HomeStorePath(const std::string& company, const std::string& product) {
    const char* home = std::getenv("VELTRIM_HOME");
    if (!home || !*home) return {};
    return UserConfigFolder() + "/" + company + "/" + product + ".conf";
}

// The stores are the main thread's (the program's UI thread, where it makes every settings
// call): one store per file holds what the program reads and the changes that wait for the
// file, and nothing locks it. A call from another thread is refused, loudly; a debug build
// stops there.
bool OnStoreThread(const char* call) {
    if (gettid() == getpid()) return true;
    std::fprintf(stderr, "Refused: %s from a thread other than the main thread, which owns the settings.\n",
                 call);
#ifndef NDEBUG
    std::abort();
#endif
    return false;
}

constexpr const char* kOtherThread = "the settings belong to the main thread";

// Whether each store's file, or a folder on its path, could have been written by someone other
// than the user (or root), as the program first found it, by path: the verdict of its first
// read. The program's first write replaces the file with a private one of the user's, which
// would hide what was found. (Every read is judged again as it is read: ProfileStore::Refresh.)
std::map<std::string, std::string>& FoundRefusals() {
    static auto* refusals = new std::map<std::string, std::string>;
    return *refusals;
}

const std::string& JudgeAsFound(const std::string& path) {
    auto found = FoundRefusals().find(path);
    if (found == FoundRefusals().end())
        found = FoundRefusals().emplace(path, ConfigurationFileRefusal(path)).first;
    return found->second;
}

// The profile holds the database account, the protected password, paths and the programs the
// program starts: it is the user's alone, in a folder of the user's alone. The file is made
// private before the program first writes it (a replacement keeps the mode it finds), and
// closed again before each write should anything have opened it. A file its user made
// read-only keeps its mode: it is not written, and its folder is closed.
void KeepStorePrivate(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return;
    const std::string folder = path.substr(0, slash);
    QDir().mkpath(Q(folder));
    const uid_t user = geteuid();
    // Each is judged and changed as opened, never through a link: what is closed is what was
    // looked at, whatever took the name meanwhile.
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0) return;
    struct stat info {};
    if (fstat(folderFd, &info) == 0 && info.st_uid == user && (info.st_mode & 077) != 0)
        fchmod(folderFd, info.st_mode & 0700);
    const int fd = openat(folderFd, path.c_str() + slash + 1,
                          O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    close(folderFd);
    if (fd < 0) return;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == user && (info.st_mode & 077) != 0 &&
        (info.st_mode & 0222) != 0)
        fchmod(fd, info.st_mode & 0600);
    close(fd);
}

// The operator hears once that a file refuses the settings: when it first refuses them, and
// again only once it has taken them since; and once that a file found open to others was set
// aside. The box waits for the event loop (dravik/operator_notice.h): a refusal may come with a
// window's end, where a box would run a loop inside the window's destruction.
constexpr const char* kSettingsNotice = "settings:";

std::string RefusalNotice(const std::string& file) {
    return kSettingsNotice + file;
}

void TellOnce(const std::string& what, const std::string& text) {
    TellOperatorOnce(kSettingsNotice + what, "Configuration", text);
}

void NoteRefusal(const std::string& file, const std::string& why) {
    TellOnce(file, "Settings cannot be saved in \"" + file + "\": " + why +
                       ".\n\nThe values chosen are used until the program ends, and saved if the file can "
                       "be written by then.");
}

// What a file is, as far as its reader can tell: another name, a rewrite or a touch changes it.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long modifiedSeconds = 0, modifiedNanoseconds = 0, changedSeconds = 0, changedNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(const std::string& path) {
    FileIdentity identity;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return identity;
    identity = {true,
                info.st_dev,
                info.st_ino,
                info.st_size,
                long(info.st_mtim.tv_sec),
                long(info.st_mtim.tv_nsec),
                long(info.st_ctim.tv_sec),
                long(info.st_ctim.tv_nsec)};
    return identity;
}

// One settings file as the program holds it: the file's values as last read or written, and
// the program's changes on top that wait for the file (a removed key waits as "none"). The
// file is read again when something else changed it; the changes still waiting are laid over
// what it holds then, so a write never undoes another program's change of other keys.
class ProfileStore {
public:
    explicit ProfileStore(std::string path) : path_(std::move(path)) {}

    const std::string& FileName() const { return path_; }
    const SettingsValues& Values() const { return values_; }
    bool Pending() const { return !changes_.empty(); }
    // Why the file must not be written: it could not be read as settings. Empty when it can.
    const std::string& ReadError() const { return readError_; }

    // Reads the file again when it changed since it was last read or written. Each read is
    // judged as it is read, by the file and its folders as they are then: a file put in its
    // place, or a link's target replaced, is judged anew. A file found open to others stays
    // suspect for the run though closed since: what was written into it meanwhile is still
    // there.
    void Refresh() {
        const FileIdentity now = IdentityOf(path_);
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
        FoundRefusals().emplace(path_, refusal);
        readError_ = ReadSettingsFile(path_, &file_);
        if (!refusal.empty()) {
            std::vector<QString> dropped;
            for (auto it = file_.begin(); it != file_.end();) {
                if (!ProfileValueNamesAPlace(it->first, it->second)) {
                    ++it;
                    continue;
                }
                dropped.push_back(it->first);
                it = file_.erase(it);
            }
            if (!dropped.empty()) SetAside(refusal, dropped);
        }
        Merge();
    }

    QVariant Value(const QString& key) const {
        const auto found = values_.find(key);
        return found == values_.end() ? QVariant() : found->second;
    }
    void Set(const QString& key, const QVariant& value) {
        changes_[key] = value;
        values_[key] = value;
    }
    // Removes the key and everything below it as a group; everything for an empty name.
    void Remove(const QString& name) {
        for (const QString& key : KeysBelow(name)) {
            changes_[key] = std::nullopt;
            values_.erase(key);
        }
    }
    // The keys of the group and below it, and the name itself when it is a key; every key for
    // an empty name.
    std::vector<QString> KeysBelow(const QString& name) const {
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
    // The names of the groups directly below `group` (the top for an empty one).
    std::vector<std::string> ChildGroups(const QString& group) const {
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

    using Changes = std::map<QString, std::optional<QVariant>>;
    const Changes& WaitingChanges() const { return changes_; }
    void TakeBack(const Changes& changes) {
        changes_ = changes;
        Merge();
    }

    // Writes the values to the file in one replacement, every byte of it checked: a write cut
    // short leaves the old file whole. FALSE with why.
    bool Write(std::string* reason) {
        if (!readError_.empty()) return Fail(reason, readError_);
        // Past the bound the next start would refuse the file: the old one stays.
        const QByteArray text = SettingsFileText(values_);
        if (text.size() > kSettingsFileLimit)
            return Fail(reason,
                        "the settings would make \"" + path_ + "\" larger than a settings file may be");
        if (!WriteFileAtomically(path_, text.toStdString(), 0600))
            return Fail(reason, LastAtomicWriteFailure());
        changes_.clear();
        file_ = values_;
        identity_ = IdentityOf(path_);
        // The file is the program's own now, written from what it judged.
        suspects_.clear();
        return true;
    }

private:
    static bool Fail(std::string* reason, const std::string& why) {
        if (reason) *reason = why;
        return false;
    }

    void Merge() {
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
    // be moved, and the next start judges it again.
    void SetAside(const std::string& refusal, const std::vector<QString>& dropped) {
        std::string names;
        for (const QString& key : dropped)
            names += (names.empty() ? "" : ", ") + key.toStdString();
        std::string kept, notPutBack;
        std::string aside;
        if (readError_.empty() && SetFileAside(path_, &aside, ".untrusted") == FILE_OK) {
            if (WriteFileAtomically(path_, SettingsFileText(file_).toStdString(), 0600)) {
                identity_ = IdentityOf(path_);
                kept = aside;
            } else {
                PutFileBack(aside, path_, &notPutBack);
            }
        }
        std::string text =
            "The settings in \"" + path_ + "\" could have been written by someone else: " + refusal +
            ".\n\nThe web service, programs, web pages and files they name are not " + "used (" + names + ")";
        text += kept.empty() ? ", in this run nor while the file stays open to others."
                             : ". The file as it was found is kept as \"" + kept +
                                   "\"; the settings go on in a copy that is the user's alone.";
        if (!notPutBack.empty()) text += " " + notPutBack;
        text += "\n\nSet those settings again where they are made, if they are wanted.";
        TellOnce("set aside:" + path_, text);
    }

    std::string path_;
    bool loaded_ = false;
    FileIdentity identity_;
    std::string readError_;
    // Files (device, inode) judged open to others in this run, and why.
    std::map<std::pair<dev_t, ino_t>, std::string> suspects_;
    SettingsValues file_;   // the file's values as last read or written
    Changes changes_;       // the program's changes the file has not taken yet
    SettingsValues values_; // file_ with changes_ laid over
};

// The keys read as text that the list of profile keys leaves out (dravik/profile_trust.h).
std::set<std::string>& UnlistedKeys() {
    static auto* keys = new std::set<std::string>;
    return *keys;
}

// Every profile file's store, by its path, for the whole run.
std::map<std::string, std::shared_ptr<ProfileStore>>& Stores() {
    static auto* stores = new std::map<std::string, std::shared_ptr<ProfileStore>>;
    return *stores;
}

// The pair's store, read again when its file changed; null for a call from another thread.
ProfileStore* StoreFor(const std::string& company, const std::string& product, const char* call) {
    if (!OnStoreThread(call)) return nullptr;
    const std::string path = profile_store::StorePath(company, product);
    std::shared_ptr<ProfileStore>& store = Stores()[path];
    if (!store) store = std::make_shared<ProfileStore>(path);
    store->Refresh();
    return store.get();
}

// The profile write batch: the stores written while it is open reach their files at its end.
struct ProfileBatches {
    int depth = 0;
    std::set<ProfileStore*> stores;
    // Writes the open batch took, and their count when its last Commit failed (-1: none did):
    // its end does not try again at once what the caller was just told could not be written.
    long writes = 0;
    long writesAtFailedCommit = -1;
    std::string lastFailure;
};

ProfileBatches& Batches() {
    static ProfileBatches* batches = new ProfileBatches;
    return *batches;
}

// Why the store's file must not be written, or empty. A replacement needs only the folder's
// permission (and root needs none): a file its user made read-only would be rewritten behind
// their back.
std::string ReadOnlyReason(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && (info.st_mode & 0222) == 0)
        return "the file \"" + path + "\" is read-only";
    return {};
}

// Writes the store's changes to its file in one replacement; a failure leaves the old file
// whole. A removed folder is made again, as for the first write. FALSE with the reason.
bool LandStore(ProfileStore& store, std::string* reason) {
    const std::string& path = store.FileName();
    KeepStorePrivate(path);
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    struct stat info {};
    if (!folder.empty() && (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))) {
        if (reason) *reason = "the folder \"" + folder + "\" is missing and cannot be made again";
        return false;
    }
    if (const std::string readOnly = ReadOnlyReason(path); !readOnly.empty()) {
        if (reason) *reason = readOnly;
        return false;
    }
    // What another program changed meanwhile stays, under the changes that wait.
    store.Refresh();
    if (!store.Write(reason)) return false;
    // Taken: a later refusal is news to the operator again.
    ForgetOperatorNotice(RefusalNotice(path));
    return true;
}

// Removes `group` of the store (everything when empty) and writes the file; a removal the file
// refuses is taken back. FALSE when there was nothing to remove or the file refused (`reason`
// then says why, unless it holds an earlier reason already).
bool RemoveFromStore(ProfileStore& store, const QString& group, std::string* reason) {
    if (store.KeysBelow(group).empty()) return false;
    if (const std::string readOnly = ReadOnlyReason(store.FileName()); !readOnly.empty()) {
        if (reason && reason->empty()) *reason = readOnly;
        return false;
    }
    const ProfileStore::Changes before = store.WaitingChanges();
    store.Remove(group);
    std::string why;
    if (LandStore(store, &why)) return true;
    if (reason && reason->empty()) *reason = why;
    store.TakeBack(before);
    return false;
}

BOOL RefuseWrite(std::string* reason, const std::string& why) {
    if (reason) *reason = why;
    return FALSE;
}

// Every profile write: `change` applied to the pair's store, then written to the file. Inside
// the open batch the file is written when the batch ends, unless `now` asks for it at once: the
// caller needs to know the values are on disk. A change the file refuses is kept all the same:
// it reads back, reaches the file with its next write that succeeds (at the latest as the
// program ends), and the operator hears of it once. FALSE then, `reason` says why.
BOOL ChangeStore(const std::string& company, const std::string& product,
                 const std::function<void(ProfileStore&)>& change, bool now, std::string* reason = nullptr) {
    ProfileStore* store = StoreFor(company, product, "a settings write");
    if (!store) return RefuseWrite(reason, kOtherThread);
    const bool batched = Batches().depth > 0;
    if (batched) {
        ++Batches().writes;
        if (Batches().stores.insert(store).second) KeepStorePrivate(store->FileName());
    }
    change(*store);
    if (batched && !now) return TRUE;
    std::string why;
    if (LandStore(*store, &why)) return TRUE;
    NoteRefusal(store->FileName(), why);
    return RefuseWrite(reason, why);
}

// QSettings would read a slash inside a name as a group separator.
bool UsableName(const char* name) {
    return name && *name && !std::strchr(name, '/') && !std::strchr(name, '\\');
}

QString KeyName(const char* section, const char* key) {
    return Q(std::string(section) + "/" + key);
}

QVariant ReadValue(const std::string& company, const std::string& product, const char* section,
                   const char* key) {
    if (!UsableName(section) || !UsableName(key)) return {};
    ProfileStore* store = StoreFor(company, product, "a settings read");
    return store ? store->Value(KeyName(section, key)) : QVariant();
}

// Writes every store the batch holds that has changes; they stay with the batch, so one that
// could not be written is tried again at the batch's next landing. FALSE with the first reason.
bool LandBatch(std::string* reason) {
    bool landed = true;
    for (ProfileStore* store : Batches().stores) {
        if (!store->Pending()) continue;
        std::string why;
        if (LandStore(*store, &why)) continue;
        NoteRefusal(store->FileName(), why);
        if (landed && reason) *reason = why;
        landed = false;
    }
    return landed;
}

// Writes the files whose changes wait, each once. FALSE when a file still refuses them;
// `untold` gets a line for each such file the operator has not yet heard of: its name and why.
bool LandUnsaved(std::string* untold) {
    bool landed = true;
    for (const auto& [name, store] : Stores()) {
        if (!store->Pending()) continue;
        std::string why;
        if (LandStore(*store, &why)) continue;
        landed = false;
        std::fprintf(stderr, "The settings could not be saved in \"%s\": %s\n", name.c_str(), why.c_str());
        // Told already: the notice said the values last until the program ends.
        if (OperatorToldOf(RefusalNotice(name))) continue;
        ForgetOperatorNotice(RefusalNotice(name));
        if (untold) *untold += (untold->empty() ? "" : "\n") + ("\"" + name + "\": " + why);
    }
    return landed;
}
} // namespace

namespace profile_store {

std::string StorePath(const std::string& company, const std::string& product) {
    const std::string path = HomeStorePath(company, product);
    if (!path.empty()) return path;
    static auto* located = new std::map<std::pair<std::string, std::string>, std::string>;
    std::string& known = (*located)[{company, product}];
    if (known.empty())
        known = QSettings(QSettings::NativeFormat, QSettings::UserScope, Q(company), Q(product))
                    .fileName()
                    .toStdString();
    return known;
}

std::string RefusalAsFound(const std::string& path) {
    if (!OnStoreThread("a judgement of the settings file")) return kOtherThread;
    // Not read yet: nothing of the program's has written it.
    return JudgeAsFound(path);
}

int ReadInt(const std::string& company, const std::string& product, const char* section, const char* key,
            int defaultValue) {
    const QVariant value = ReadValue(company, product, section, key);
    if (!value.isValid()) return defaultValue;
    bool ok = false;
    int number = value.toString().trimmed().toInt(&ok);
    return ok ? number : defaultValue;
}

std::string ReadString(const std::string& company, const std::string& product, const char* section,
                       const char* key, const char* defaultValue) {
    if (UsableName(section) && UsableName(key) &&
        ProfileKeyKindOf(KeyName(section, key)) == ProfileKeyKind::Unlisted)
        UnlistedKeys().insert(std::string(section) + "/" + key);
    const QVariant value = ReadValue(company, product, section, key);
    if (!value.isValid()) return defaultValue ? defaultValue : "";
    return value.toString().toStdString();
}

BOOL ReadBinary(const std::string& company, const std::string& product, const char* section, const char* key,
                std::vector<BYTE>* data) {
    if (!data) return FALSE;
    const QVariant value = ReadValue(company, product, section, key);
    if (!value.isValid()) return FALSE;
    const QByteArray bytes = value.toByteArray();
    data->assign(bytes.begin(), bytes.end());
    return TRUE;
}

UINT ReadBinaryInto(const std::string& company, const std::string& product, const char* section,
                    const char* key, void* buffer, UINT size) {
    std::vector<BYTE> data;
    if (!buffer || !ReadBinary(company, product, section, key, &data)) return 0;
    const UINT count = std::min<UINT>(size, UINT(data.size()));
    std::memcpy(buffer, data.data(), count);
    return count;
}

BOOL WriteBinary(const std::string& company, const std::string& product, const char* section, const char* key,
                 const void* data, UINT size) {
    if (!UsableName(section) || !UsableName(key) || (!data && size)) return FALSE;
    const QByteArray bytes(static_cast<const char*>(data), int(size));
    return ChangeStore(
        company, product, [&](ProfileStore& store) { store.Set(KeyName(section, key), bytes); }, false);
}

BOOL WriteString(const std::string& company, const std::string& product, const char* section, const char* key,
                 const char* value) {
    if (!UsableName(section)) return FALSE;
    if (key && !UsableName(key)) return FALSE;
    return ChangeStore(
        company, product,
        [&](ProfileStore& store) {
            if (!key)
                store.Remove(Q(section));
            else if (!value)
                store.Remove(KeyName(section, key));
            else
                store.Set(KeyName(section, key), Q(value));
        },
        false);
}

// The keys of one section set in the store and written in one replacement of its file, at
// once even inside a batch (with what the batch holds so far): the file holds all of them or,
// when the write fails, still its old text. `reason` says why a write failed.
BOOL WriteStrings(const std::string& company, const std::string& product, const char* section,
                  const std::vector<CScanApp::ProfileValue>& values, std::string* reason) {
    if (!UsableName(section)) return RefuseWrite(reason, "the section name is unusable");
    for (const CScanApp::ProfileValue& value : values)
        if (!UsableName(value.key.c_str()))
            return RefuseWrite(reason, "the key name \"" + value.key + "\" is unusable");
    return ChangeStore(
        company, product,
        [&](ProfileStore& store) {
            for (const CScanApp::ProfileValue& value : values)
                store.Set(KeyName(section, value.key.c_str()), Q(value.value));
        },
        true, reason);
}

BOOL SaveAtExit(const std::string& title) {
    if (!OnStoreThread("saving the settings at exit")) return FALSE;
    std::string untold;
    if (LandUnsaved(&untold)) {
        // Everything is on disk, where the run leaves what it judged (a profile found open to
        // others is set aside by then): the next run reads and judges the files as it finds
        // them, and what it refuses is news again.
        if (Batches().depth == 0) {
            Stores().clear();
            FoundRefusals().clear();
            ForgetOperatorNotices(kSettingsNotice);
        }
        return TRUE;
    }
    if (untold.empty()) return FALSE;
    const std::string text =
        "Some settings could not be saved and are lost when the program ends.\n\n" + untold;
    MessageBoxA(0, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR);
    return FALSE;
}

BOOL RemoveTree(const std::vector<std::string>& path, const std::string& company, const std::string& product,
                std::string* reason) {
    if (path.size() < 3 || path[0] != "Software") {
        // Above a product: every product store of the company that lies below.
        if (path.empty() || path[0] != "Software") return FALSE;
        BOOL deleted = FALSE;
        std::vector<std::string> companies =
            path.size() == 2 ? std::vector<std::string>{path[1]} : std::vector<std::string>{company};
        for (const auto& owner : companies) {
            for (const char* name : {kSuiteProductKey, product.c_str()}) {
                ProfileStore* store = StoreFor(owner, name, "a settings tree's removal");
                if (store && RemoveFromStore(*store, QString(), reason)) deleted = TRUE;
            }
        }
        return deleted;
    }
    ProfileStore* store = StoreFor(path[1], path[2], "a settings tree's removal");
    if (!store) return FALSE;
    QStringList groups;
    for (size_t i = 3; i < path.size(); ++i)
        groups << Q(path[i]);
    return RemoveFromStore(*store, groups.join('/'), reason) ? TRUE : FALSE;
}

std::vector<std::string> UnlistedKeysRead() {
    return {UnlistedKeys().begin(), UnlistedKeys().end()};
}

} // namespace profile_store

ScanAppWriteBatch::ScanAppWriteBatch() {
    if (!OnStoreThread("a settings batch")) return;
    ++Batches().depth;
    counted_ = true;
}

ScanAppWriteBatch::~ScanAppWriteBatch() {
    if (!counted_) return;
    ProfileBatches& batches = Batches();
    if (batches.depth > 1) {
        --batches.depth;
        return;
    }
    // The caller read that its Commit failed, and nothing was written since: no second try now,
    // the changes wait for the file's next write.
    const bool told = batches.writesAtFailedCommit == batches.writes;
    batches.writes = 0;
    batches.writesAtFailedCommit = -1;
    std::string reason;
    const bool landed = !told && LandBatch(&reason);
    --batches.depth;
    // Changes not written wait in their stores: they read back and reach the file with its next
    // write that succeeds.
    if (!landed && !told) batches.lastFailure = reason;
    batches.stores.clear();
}

BOOL ScanAppWriteBatch::Commit(std::string* reason) {
    if (!counted_) return RefuseWrite(reason, kOtherThread);
    std::string why;
    const bool landed = LandBatch(&why);
    Batches().writesAtFailedCommit = landed ? -1 : Batches().writes;
    if (landed) return TRUE;
    Batches().lastFailure = why;
    return RefuseWrite(reason, why);
}

std::string ScanAppWriteBatch::LastFailure() {
    if (!OnStoreThread("a settings batch's failure read")) return kOtherThread;
    return Batches().lastFailure;
}

// ---- CProfileKey ----

CProfileKey CProfileKey::CurrentUser() {
    CProfileKey key;
    key.open_ = true;
    return key;
}

CProfileKey CProfileKey::OpenSubKey(const std::string& relative) const {
    CProfileKey key;
    if (!open_) return key;
    key.open_ = true;
    key.path_ = path_;
    for (auto& part : SplitBackslashes(relative))
        key.path_.push_back(part);
    return key;
}

std::vector<std::string> CProfileKey::SubKeyNames() const {
    std::vector<std::string> names;
    if (!open_) return names;
    if (path_.empty()) {
        names.push_back("Software");
    } else if (path_.size() == 1) {
        if (path_[0] == "Software") names.push_back("Brakken");
    } else if (path_.size() == 2) {
        if (path_[0] == "Software") {
            for (const char* product : {kSuiteProductKey, "Veltrim"}) {
                ProfileStore* store = StoreFor(path_[1], product, "a settings key listing");
                if (store && !store->Values().empty()) names.push_back(product);
            }
        }
    } else if (path_[0] == "Software") {
        ProfileStore* store = StoreFor(path_[1], path_[2], "a settings key listing");
        if (!store) return names;
        QStringList groups;
        for (size_t i = 3; i < path_.size(); ++i)
            groups << Q(path_[i]);
        names = store->ChildGroups(groups.join('/'));
    }
    std::sort(names.begin(), names.end());
    return names;
}

BOOL CProfileKey::EnumKey(DWORD index, std::string* name) const {
    std::vector<std::string> names = SubKeyNames();
    if (index >= names.size()) return FALSE;
    if (name) *name = names[index];
    return TRUE;
}

void CProfileKey::Close() {
    open_ = false;
    path_.clear();
}
