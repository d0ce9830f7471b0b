#include "dravik/scan_app.h"

#include "dravik/object.h"
#include "dravik/object_file.h"
#include "dravik/profile_batch.h"
#include "dravik/profile_trust.h"
#include "dravik/settings_text.h"

#include "win/atomic_file.h"
#include "win/configured_program.h"
#include "win/dialogs.h"
#include "win/messages.h"
#include "win/user_folders.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QMetaObject>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <syslog.h>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Version 9.1.5, the version the engine's build code 0x09010516 stamps.
constexpr UINT kVersionDigits[3] = {9, 1, 5};

std::atomic<CScanApp*> registered_app{nullptr};
std::mutex file_mutex;

// Enough trace points to see the steps that led to a problem.
constexpr std::size_t kTraceDepth = 256;

struct ComponentVersions {
    std::mutex mutex;
    std::map<std::string, uint64_t> versions;
};

ComponentVersions& Components() {
    static ComponentVersions* components = new ComponentVersions;
    return *components;
}

// The core library tells its own version as it loads.
const bool dravik_registered = (RegisterComponentVersion(kDravikComponent, kProductBuildVersion), true);

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (name.empty()) return folder;
    if (std::filesystem::path(name).is_absolute() || folder.empty()) return name;
    return folder + "/" + name;
}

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
// than the user (or root), as the program first found it, by path. The program's first write
// replaces the file with a private one of the user's, which would hide what was found.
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
    struct stat info {};
    const uid_t user = geteuid();
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
    if (info.st_uid == user && (info.st_mode & 077) != 0) chmod(folder.c_str(), info.st_mode & 0700);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        close(fd);
    } else if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == user &&
               (info.st_mode & 077) != 0 && (info.st_mode & 0222) != 0) {
        chmod(path.c_str(), info.st_mode & 0600);
    }
}

// The operator hears once that a file refuses the settings: when it first refuses them, and
// again only once it has taken them since; and once that a file found open to others was set
// aside. The box waits for the event loop: a refusal may come with a window's end, where a box
// would run a loop inside the window's destruction. Without an application (headless) it is
// shown at once.
struct RefusalNotes {
    std::set<std::string> told;                 // files refused, "set aside:" files
    std::map<std::string, std::string> waiting; // the same: the box's text, until it shows
};

RefusalNotes& RefusalNotesKept() {
    static RefusalNotes* notes = new RefusalNotes;
    return *notes;
}

void ShowWaitingRefusals();

void PostWaitingRefusals() {
    QMetaObject::invokeMethod(QCoreApplication::instance(), &ShowWaitingRefusals, Qt::QueuedConnection);
}

void ShowWaitingRefusals() {
    // Not from inside a modal wait's pump (a window opening on a device): the box's own loop
    // would run inside the wait. The next turn of the loop tries again.
    if (InModalWait() && QCoreApplication::instance()) {
        PostWaitingRefusals();
        return;
    }
    // Nor once the program is quitting (a window's settings refused as the main window closes):
    // a box would end unseen. The notices wait for the program's last word, which shows them.
    if (QCoreApplication::instance() && !PumpWaitingMessages()) return;
    RefusalNotes& notes = RefusalNotesKept();
    const std::map<std::string, std::string> waiting = std::move(notes.waiting);
    notes.waiting.clear();
    for (const auto& [what, text] : waiting) {
        if (!notes.told.insert(what).second) continue;
        MessageBoxA(0, text.c_str(), "Configuration", MB_OK | MB_ICONWARNING);
    }
}

void TellOnce(const std::string& what, const std::string& text) {
    RefusalNotes& notes = RefusalNotesKept();
    if (notes.told.count(what) || notes.waiting.count(what)) return;
    std::fprintf(stderr, "%s\n", text.c_str());
    notes.waiting[what] = text;
    if (QCoreApplication::instance())
        PostWaitingRefusals();
    else
        ShowWaitingRefusals();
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

    // Reads the file again when it changed since it was last read or written.
    void Refresh() {
        const FileIdentity now = IdentityOf(path_);
        if (loaded_ && now == identity_) return;
        const bool first = !loaded_;
        loaded_ = true;
        identity_ = now;
        readError_ = ReadSettingsFile(path_, &file_);
        const std::string& refusal = JudgeAsFound(path_);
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
            if (first && !dropped.empty()) SetAside(refusal, dropped);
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
        const QString prefix = name.isEmpty() ? QString() : name + QLatin1Char('/');
        for (auto it = values_.lower_bound(name); it != values_.end(); ++it) {
            if (it->first != name && !it->first.startsWith(prefix)) break;
            keys.push_back(it->first);
        }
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
        if (!WriteFileAtomically(path_, SettingsFileText(values_).toStdString(), 0600))
            return Fail(reason, LastAtomicWriteFailure());
        changes_.clear();
        file_ = values_;
        identity_ = IdentityOf(path_);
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
    SettingsValues file_;   // the file's values as last read or written
    Changes changes_;       // the program's changes the file has not taken yet
    SettingsValues values_; // file_ with changes_ laid over
};

// Every profile file's store, by its path, for the whole run.
std::map<std::string, std::shared_ptr<ProfileStore>>& Stores() {
    static auto* stores = new std::map<std::string, std::shared_ptr<ProfileStore>>;
    return *stores;
}

// The pair's store, read again when its file changed; null for a call from another thread.
ProfileStore* StoreFor(const std::string& company, const std::string& product, const char* call) {
    if (!OnStoreThread(call)) return nullptr;
    const std::string path = StorePath(company, product);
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
    RefusalNotesKept().told.erase(path);
    RefusalNotesKept().waiting.erase(path);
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
        if (RefusalNotesKept().told.count(name)) continue;
        RefusalNotesKept().waiting.erase(name);
        if (untold) *untold += (untold->empty() ? "" : "\n") + ("\"" + name + "\": " + why);
    }
    return landed;
}
} // namespace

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

void RegisterComponentVersion(const char* component, uint64_t version) {
    if (!component) return;
    ComponentVersions& components = Components();
    std::lock_guard<std::mutex> lock(components.mutex);
    components.versions[component] = version;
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

// ---- CScanApp ----

CScanApp::CScanApp(const char* appName)
    : product_name_(appName && *appName ? appName : "Veltrim"), product_key_name_(product_name_) {
    CScanApp* expected = nullptr;
    registered_ = registered_app.compare_exchange_strong(expected, this);
}

CScanApp::CScanApp(DefaultTag) : product_name_("Veltrim"), product_key_name_("Veltrim") {}

CScanApp::~CScanApp() {
    if (registered_) {
        CScanApp* expected = this;
        registered_app.compare_exchange_strong(expected, nullptr);
    }
}

CScanApp* CScanApp::GetScanApp() {
    if (CScanApp* app = registered_app.load()) return app;
    static CScanApp default_app{DefaultTag{}};
    return &default_app;
}

std::string CScanApp::ConfigurationFile() {
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(file_mutex);
        if (!profile_file_loaded_) {
            profile_file_loaded_ = true;
            first = true;
        }
    }
    if (first) LoadProfileFile();
    std::lock_guard<std::mutex> lock(file_mutex);
    if (!configuration_file_.empty()) return configuration_file_;
    std::string folder = UserConfigFolder();
    return folder.empty() ? std::string() : folder + "/Veltrim.ini";
}

void CScanApp::SetConfigurationFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(file_mutex);
    configuration_file_ = path;
}

UINT CScanApp::VersionDigit(int index) const {
    return index >= 0 && index < 3 ? kVersionDigits[index] : 0;
}

std::string CScanApp::WorkstationName() const {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || !name[0]) return "LOCALHOST";
    std::string host(name);
    // The first label only, as a computer name is.
    if (auto dot = host.find('.'); dot != std::string::npos && dot > 0) host.resize(dot);
    return host;
}

int CScanApp::GetProfileIntA(const char* section, const char* key, int defaultValue) {
    return ReadInt(company_name_, product_key_name_, section, key, defaultValue);
}

std::string CScanApp::GetProfileStringA(const char* section, const char* key, const char* defaultValue) {
    return ReadString(company_name_, product_key_name_, section, key, defaultValue);
}

std::string CScanApp::ProfileFileName() const {
    return StorePath(company_name_, product_key_name_);
}

std::string CScanApp::ProfileRefusalAsFound() {
    if (!OnStoreThread("a judgement of the settings file")) return kOtherThread;
    // Not read yet: nothing of the program's has written it.
    return JudgeAsFound(ProfileFileName());
}

BOOL CScanApp::WriteProfileInt(const char* section, const char* key, int value) {
    return WriteString(company_name_, product_key_name_, section, key, std::to_string(value).c_str());
}

BOOL CScanApp::WriteProfileStringA(const char* section, const char* key, const char* value) {
    return WriteString(company_name_, product_key_name_, section, key, value);
}

BOOL CScanApp::WriteProfileValues(const char* section, const std::vector<ProfileValue>& values,
                                  std::string* reason) {
    return WriteStrings(company_name_, product_key_name_, section, values, reason);
}

BOOL CScanApp::GetProfileBinary(const char* section, const char* key, std::vector<BYTE>* data) {
    return ReadBinary(company_name_, product_key_name_, section, key, data);
}

UINT CScanApp::GetProfileBinary(const char* section, const char* key, void* buffer, UINT size) {
    return ReadBinaryInto(company_name_, product_key_name_, section, key, buffer, size);
}

BOOL CScanApp::SaveSettingsAtExit() {
    if (!OnStoreThread("saving the settings at exit")) return FALSE;
    std::string untold;
    if (LandUnsaved(&untold)) {
        // Everything is on disk, where the run leaves what it judged (a profile found open to
        // others is set aside by then): the next run reads and judges the files as it finds
        // them, and what it refuses is news again.
        if (Batches().depth == 0) {
            Stores().clear();
            FoundRefusals().clear();
            RefusalNotesKept() = RefusalNotes{};
        }
        return TRUE;
    }
    if (untold.empty()) return FALSE;
    const std::string text =
        "Some settings could not be saved and are lost when the program ends.\n\n" + untold;
    MessageBoxA(0, text.c_str(), ProductName().c_str(), MB_OK | MB_ICONERROR);
    return FALSE;
}

BOOL CScanApp::WriteProfileBinary(const char* section, const char* key, const void* data, UINT size) {
    return WriteBinary(company_name_, product_key_name_, section, key, data, size);
}

int CScanApp::ReadProfileInt(const char* section, const char* key, int defaultValue) {
    return ReadInt(company_name_, kMachineProductKey, section, key, defaultValue);
}

BOOL CScanApp::SaveProfileInt(const char* section, const char* key, int value) {
    return WriteString(company_name_, kMachineProductKey, section, key, std::to_string(value).c_str());
}

std::string CScanApp::ReadProfileString(const char* section, const char* key, const char* defaultValue) {
    return ReadString(company_name_, kMachineProductKey, section, key, defaultValue);
}

BOOL CScanApp::SaveProfileString(const char* section, const char* key, const char* value) {
    return WriteString(company_name_, kMachineProductKey, section, key, value);
}

BOOL CScanApp::ReadProfileBinary(const char* section, const char* key, std::vector<BYTE>* data) {
    return ReadBinary(company_name_, kMachineProductKey, section, key, data);
}

UINT CScanApp::ReadProfileBinary(const char* section, const char* key, void* buffer, UINT size) {
    return ReadBinaryInto(company_name_, kMachineProductKey, section, key, buffer, size);
}

BOOL CScanApp::SaveProfileBinary(const char* section, const char* key, const void* data, UINT size) {
    return WriteBinary(company_name_, kMachineProductKey, section, key, data, size);
}

int CScanApp::GetSuiteProfileInt(const char* section, const char* key, int defaultValue) {
    return ReadInt(company_name_, kSuiteProductKey, section, key, defaultValue);
}

std::string CScanApp::GetSuiteProfileString(const char* section, const char* key, const char* defaultValue) {
    return ReadString(company_name_, kSuiteProductKey, section, key, defaultValue);
}

BOOL CScanApp::WriteSuiteProfileInt(const char* section, const char* key, int value) {
    return WriteString(company_name_, kSuiteProductKey, section, key, std::to_string(value).c_str());
}

BOOL CScanApp::WriteSuiteProfileString(const char* section, const char* key, const char* value) {
    return WriteString(company_name_, kSuiteProductKey, section, key, value);
}

CProfileKey CScanApp::GetAppRegistryKey() {
    return CProfileKey::CurrentUser().OpenSubKey("Software\\" + company_name_ + "\\" + product_key_name_);
}

BOOL CScanApp::DeleteRegTree(const CProfileKey& parent, const char* subkey, std::string* reason) {
    if (!parent.IsOpen() || !subkey) return FALSE;
    CProfileKey target = parent.OpenSubKey(subkey);
    const std::vector<std::string>& path = target.Path();
    if (path.size() < 3 || path[0] != "Software") {
        // Above a product: every product store of the company that lies below.
        if (path.empty() || path[0] != "Software") return FALSE;
        BOOL deleted = FALSE;
        std::vector<std::string> companies =
            path.size() == 2 ? std::vector<std::string>{path[1]} : std::vector<std::string>{company_name_};
        for (const auto& company : companies) {
            for (const char* product : {kSuiteProductKey, product_key_name_.c_str()}) {
                ProfileStore* store = StoreFor(company, product, "a settings tree's removal");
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

std::string CScanApp::ProgramFolder() const {
    return ".";
}

std::string CScanApp::MakeDocPath(const std::string& name) const {
    return JoinPath(UserDataFolder(), name);
}

std::string CScanApp::RemoveDocPath(const std::string& path) const {
    std::string folder = UserDataFolder();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
        path[folder.size()] == '/')
        return path.substr(folder.size() + 1);
    return path;
}

int CScanApp::ErrorMessage(const char* title, const char* text, const char* source, int line, int status,
                           UINT flags) {
    Trace(source ? source : "", line);
    std::string message = text ? text : "";
    char detail[96];
    if (status != 0) {
        // Engine's statuses read best in hexadecimal, the program's own negative codes as numbers.
        if (status > 0)
            std::snprintf(detail, sizeof detail, "\n\nStatus: 0x%04X", unsigned(status));
        else
            std::snprintf(detail, sizeof detail, "\n\nStatus: %d", status);
        message += detail;
    }
    if (source && *source) {
        std::snprintf(detail, sizeof detail, "\n(%s, line %d)", source, line);
        message += detail;
    }
    return MessageBoxA(0, message.c_str(), title ? title : "", flags);
}

void CScanApp::GlobalAudioSettings() {
    if (s_globalAudioDialog) s_globalAudioDialog(*this);
}

GlobalAudio CScanApp::ReadGlobalAudio() {
    GlobalAudio settings;
    settings.backEnd = GetProfileStringA("Audio", "BackEnd", "");
    settings.recordingsFolder = GetProfileStringA("Audio", "RecordingsFolder", "");
    settings.minimumFreeSpaceMB = GetProfileIntA("Audio", "MinimumFreeSpace", settings.minimumFreeSpaceMB);
    settings.mixerCommand = GetProfileStringA("Audio", "MixerCommand", "alsamixer");
    return settings;
}

void CScanApp::WriteGlobalAudio(const GlobalAudio& settings) {
    WriteProfileStringA("Audio", "BackEnd", settings.backEnd.c_str());
    WriteProfileStringA("Audio", "RecordingsFolder", settings.recordingsFolder.c_str());
    WriteProfileInt("Audio", "MinimumFreeSpace", settings.minimumFreeSpaceMB);
    WriteProfileStringA("Audio", "MixerCommand", settings.mixerCommand.c_str());
}

namespace {

constexpr const char* kFontKeys[] = {"DefaultFont", "GridFont", "HistoryFont", "TacticalFont"};
static_assert(std::size(kFontKeys) == std::tuple_size_v<decltype(CScanApp::m_fontDialogTitles)>);

} // namespace

AppFontSpec CScanApp::SelectedFont(int index) {
    AppFontSpec font;
    if (index < 0 || index >= int(std::size(kFontKeys))) return font;
    const std::string key = kFontKeys[index];
    font.face = GetProfileStringA("Fonts", (key + "Face").c_str(), "");
    font.pointSize = GetProfileIntA("Fonts", (key + "Size").c_str(), font.pointSize);
    font.weight = GetProfileIntA("Fonts", (key + "Weight").c_str(), font.weight);
    return font;
}

BOOL CScanApp::SelectFont(int index) {
    // Only the titled fonts exist: a command past them has nothing to pick.
    if (index < 0 || index >= int(std::size(kFontKeys)) || !s_fontDialog) return FALSE;
    AppFontSpec font = SelectedFont(index);
    if (!s_fontDialog(m_fontDialogTitles[index], font)) return FALSE;
    const std::string key = kFontKeys[index];
    WriteProfileStringA("Fonts", (key + "Face").c_str(), font.face.c_str());
    WriteProfileInt("Fonts", (key + "Size").c_str(), font.pointSize);
    WriteProfileInt("Fonts", (key + "Weight").c_str(), font.weight);
    return TRUE;
}

std::string CScanApp::RecordingsFolder() {
    const std::string folder = GetProfileStringA("Audio", "RecordingsFolder", "");
    return folder.empty() ? UserDataFolder() : folder;
}

std::string CScanApp::MakeAppPath(const std::string& name) const {
    return JoinPath(ProgramFolder(), name);
}

int CScanApp::FileVersionCheck(const char* component, unsigned a, unsigned b, unsigned c, unsigned d) const {
    (void)dravik_registered;
    if (!component) return 1;
    ComponentVersions& components = Components();
    std::lock_guard<std::mutex> lock(components.mutex);
    auto found = components.versions.find(component);
    if (found == components.versions.end()) return 1;
    return found->second >= PackVersion(a, b, c, d) ? 0 : 1;
}

BOOL CScanApp::AppSetup() {
    return ConfigurationFile().empty() ? FALSE : TRUE;
}

void CScanApp::Logout(int kind) {
    (void)kind;
    busyDepth_ = 0;
    busyNote_.reset();
    ClearTrace();
}

void CScanApp::BusyPeriodStart(HWND window, UINT templateId, const char* title, const char* text) {
    const std::string titleText = title ? title : "", lineText = text ? text : "";
    if (busyDepth_++ > 0) {
        if (busyNote_) {
            busyNote_->SetTitle(titleText);
            busyNote_->SetText(lineText);
        }
        return;
    }
    if (s_busyPeriodDialog) busyNote_ = s_busyPeriodDialog(window, templateId, titleText, lineText);
}

void CScanApp::BusyPeriodText(const char* text) {
    if (busyDepth_ > 0 && busyNote_) busyNote_->SetText(text ? text : "");
}

void CScanApp::BusyPeriodEnd() {
    if (busyDepth_ == 0) return;
    if (--busyDepth_ == 0) busyNote_.reset();
}

void CScanApp::Suspend(UINT) {
    PumpWaitingMessages();
}

void CScanApp::Trace(const char* source, int line) {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - traceStart_);
    std::lock_guard<std::mutex> lock(traceMutex_);
    trace_.push_back(TracePoint{source ? source : "", line, uint32_t(elapsed.count())});
    if (trace_.size() > kTraceDepth) trace_.pop_front();
}

void TraceStep(const char* source, int line) {
    CScanApp::GetScanApp()->Trace(source, line);
}

std::vector<TracePoint> CScanApp::TracePoints() const {
    std::lock_guard<std::mutex> lock(traceMutex_);
    return {trace_.begin(), trace_.end()};
}

void CScanApp::EventLog(const char* text) {
    const std::string line = text ? text : "";
    if (s_eventLog) {
        s_eventLog(line);
        return;
    }
    // The text is data, never the format.
    syslog(LOG_USER | LOG_NOTICE, "%s: %s", ApplicationLabel().c_str(), line.c_str());
}

void CScanApp::ClearTrace() {
    std::lock_guard<std::mutex> lock(traceMutex_);
    trace_.clear();
}

BOOL CScanApp::ReadWindowPlacement(const char* name, WindowPlacementRecord* placement) {
    if (!placement || GetProfileIntA(name, "Right", INT32_MIN) == INT32_MIN) return FALSE;
    placement->showCommand = GetProfileIntA(name, "Show", 1);
    placement->left = GetProfileIntA(name, "Left", 0);
    placement->top = GetProfileIntA(name, "Top", 0);
    placement->right = GetProfileIntA(name, "Right", 0);
    placement->bottom = GetProfileIntA(name, "Bottom", 0);
    return TRUE;
}

BOOL CScanApp::WriteWindowPlacement(const char* name, const WindowPlacementRecord& placement) {
    return WriteProfileInt(name, "Show", placement.showCommand) &&
           WriteProfileInt(name, "Left", placement.left) && WriteProfileInt(name, "Top", placement.top) &&
           WriteProfileInt(name, "Right", placement.right) &&
           WriteProfileInt(name, "Bottom", placement.bottom);
}

Object* CScanApp::CreateDynamicObject(uint32_t type) {
    return NewObjectOfType(type);
}
