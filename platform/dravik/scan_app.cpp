#include "dravik/scan_app.h"

#include "dravik/object.h"
#include "dravik/profile_batch.h"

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

// A store writes its file only when LandStore says so. QSettings would also write it on its own
// as the event loop next runs after a change, past the checks of LandStore: as root, even a file
// its user made read-only.
class ProfileStore : public QSettings {
public:
    using QSettings::QSettings;

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::UpdateRequest) return true;
        return QSettings::event(event);
    }
};

// The stores are the main thread's (the program's UI thread, where it makes every settings
// call): a store whose refused changes wait is shared by every later call, and nothing locks
// it. A call from another thread is refused, loudly; a debug build stops there.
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

// Whether each store's file could have been written by someone other than the user (or root),
// as the program first found it, by path. The program's first write replaces the file with a
// private one of the user's, which would hide what was found.
std::map<std::string, std::string>& FoundRefusals() {
    static auto* refusals = new std::map<std::string, std::string>;
    return *refusals;
}

void JudgeAsFound(const std::string& path) {
    if (!FoundRefusals().count(path)) FoundRefusals()[path] = ConfigurationFileRefusal(path);
}

std::shared_ptr<QSettings> NewStore(const std::string& company, const std::string& product) {
    const std::string path = HomeStorePath(company, product);
    std::shared_ptr<QSettings> store =
        path.empty() ? std::make_shared<ProfileStore>(QSettings::UserScope, Q(company), Q(product))
                     : std::make_shared<ProfileStore>(Q(path), QSettings::IniFormat);
    // Opening reads the file and writes nothing: judged before anything could.
    JudgeAsFound(store->fileName().toStdString());
    return store;
}

// The profile holds the database account, the protected password, paths and the programs the
// program starts: it is the user's alone, in a folder of the user's alone. The file is made
// private before QSettings first writes it (a rewrite keeps the mode it finds), and closed
// again after each write should anything have opened it. A file its user made read-only keeps
// its mode: it is not written, and its folder is closed.
void KeepStorePrivate(const QSettings& store) {
    const std::string path = store.fileName().toStdString();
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

// The stores a profile write batch keeps until its end. Reads go to them too: a store opened
// meanwhile would write the kept changes out as it loads.
struct ProfileBatches {
    int depth = 0;
    std::map<std::string, std::shared_ptr<QSettings>> stores; // by StoreKey
    // Stores holding changes their file refused, by StoreKey. Every read and write of the pair
    // goes to them until the file is written: a store opened meanwhile would write their changes
    // as it loads, past the checks of LandStore.
    std::map<std::string, std::shared_ptr<QSettings>> unsaved;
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

// The operator hears once that a file refuses the settings: when it first refuses them, and
// again only once it has taken them since. The box waits for the event loop: a refusal may come
// with a window's end, where a box would run a loop inside the window's destruction. Without an
// application (headless) it is shown at once.
struct RefusalNotes {
    std::set<std::string> told;                 // files
    std::map<std::string, std::string> waiting; // file: why, until the box shows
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
    RefusalNotes& notes = RefusalNotesKept();
    const std::map<std::string, std::string> waiting = std::move(notes.waiting);
    notes.waiting.clear();
    for (const auto& [file, why] : waiting) {
        if (!notes.told.insert(file).second) continue;
        const std::string text = "Settings cannot be saved in \"" + file + "\": " + why +
                                 ".\n\nThe values chosen are used until the program ends, and saved if "
                                 "the file can be written by then.";
        MessageBoxA(0, text.c_str(), "Configuration", MB_OK | MB_ICONWARNING);
    }
}

void NoteRefusal(const QString& fileName, const std::string& why) {
    RefusalNotes& notes = RefusalNotesKept();
    const std::string file = fileName.toStdString();
    if (notes.told.count(file) || notes.waiting.count(file)) return;
    std::fprintf(stderr, "The settings cannot be saved in \"%s\": %s\n", file.c_str(), why.c_str());
    notes.waiting[file] = why;
    if (QCoreApplication::instance())
        PostWaitingRefusals();
    else
        ShowWaitingRefusals();
}

// A pair's store by its file too: the home may change while the program runs.
std::string StoreKey(const std::string& company, const std::string& product) {
    return HomeStorePath(company, product) + "\n" + company + "\n" + product;
}

// The pair's store whose changes wait for the file, else a new one.
std::shared_ptr<QSettings> KeptOrNewStore(const std::string& company, const std::string& product) {
    const auto waiting = Batches().unsaved.find(StoreKey(company, product));
    if (waiting != Batches().unsaved.end()) return waiting->second;
    return NewStore(company, product);
}

// The pair's store, or null for a call from another thread.
std::shared_ptr<QSettings> OpenStore(const std::string& company, const std::string& product,
                                     const char* call) {
    if (!OnStoreThread(call)) return nullptr;
    return KeptOrNewStore(company, product);
}

// A store to read or write: the open batch's own for the pair, else one opened for the call;
// none for a call from another thread.
class StoreRef {
public:
    StoreRef(const std::string& company, const std::string& product, const char* call) {
        if (!OnStoreThread(call)) return;
        ProfileBatches& batches = Batches();
        if (batches.depth > 0) {
            std::shared_ptr<QSettings>& kept = batches.stores[StoreKey(company, product)];
            if (!kept) {
                kept = KeptOrNewStore(company, product);
                KeepStorePrivate(*kept);
            }
            store_ = kept.get();
            return;
        }
        own_ = KeptOrNewStore(company, product);
        store_ = own_.get();
    }
    explicit operator bool() const { return store_ != nullptr; }
    QSettings* operator->() const { return store_; }
    QSettings& operator*() const { return *store_; }
    // Whether the batch writes it at its end.
    bool Batched() const { return store_ && !own_; }
    // The store opened for this call alone (null when batched).
    const std::shared_ptr<QSettings>& Own() const { return own_; }

private:
    std::shared_ptr<QSettings> own_;
    QSettings* store_ = nullptr;
};

// The file took the changes that were kept for it: its stores may go, and a later refusal is
// news to the operator again.
void ForgetUnsaved(const QString& fileName) {
    std::vector<std::shared_ptr<QSettings>> written;
    auto& unsaved = Batches().unsaved;
    for (auto it = unsaved.begin(); it != unsaved.end();) {
        if (it->second->fileName() != fileName) {
            ++it;
            continue;
        }
        written.push_back(std::move(it->second));
        it = unsaved.erase(it);
    }
    RefusalNotesKept().told.erase(fileName.toStdString());
    RefusalNotesKept().waiting.erase(fileName.toStdString());
}

// Why a store's write failed. The store's own steps leave errno set even when they succeed (a
// lock file or a folder that exists already), so it explains only an access failure, and only
// as one of the errors a write of the file gives.
std::string StoreFailure(QSettings::Status status, int error, const std::string& path) {
    if (status == QSettings::FormatError)
        return "the file \"" + path + "\" holds text that is not in the form of a settings file";
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EROFS:
    case EIO:
    case EACCES:
    case EPERM:
    case EMFILE:
    case ENFILE:
    case ENOMEM:
        return std::strerror(error);
    default:
        return "the file \"" + path + "\" could not be replaced";
    }
}

// Why the store's file must not be written, or empty. A replacement needs only the folder's
// permission (and root needs none): a file its user made read-only would be rewritten behind
// their back.
std::string ReadOnlyReason(const QSettings& store) {
    const std::string path = store.fileName().toStdString();
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && (info.st_mode & 0222) == 0)
        return "the file \"" + path + "\" is read-only";
    return {};
}

// Writes what the store holds to its file in one replacement: the store writes a temporary
// file beside it, syncs it to disk and renames it over the old one, so a failure leaves the old
// file whole. A removed folder is made again, as for the first write. FALSE with the reason.
bool LandStore(QSettings& store, std::string* reason) {
    const std::string path = store.fileName().toStdString();
    KeepStorePrivate(store);
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    struct stat info {};
    if (!folder.empty() && (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))) {
        if (reason) *reason = "the folder \"" + folder + "\" is missing and cannot be made again";
        return false;
    }
    if (const std::string readOnly = ReadOnlyReason(store); !readOnly.empty()) {
        if (reason) *reason = readOnly;
        return false;
    }
    errno = 0;
    // Written through a store of its own: it shares the changes (Qt keeps one copy of a file's
    // settings per process), and its status tells of this write alone, where the store's would
    // still tell of an earlier one that failed.
    QSettings writer(store.fileName(), QSettings::IniFormat);
    writer.sync();
    const int error = errno;
    KeepStorePrivate(store);
    const QSettings::Status status = writer.status();
    if (status == QSettings::NoError) {
        ForgetUnsaved(store.fileName());
        return true;
    }
    if (reason) *reason = StoreFailure(status, error, path);
    return false;
}

// What a removal changed in a store, to take back when the file refused it: the caller reads
// FALSE, so the removal must not reach the file later with another write. Only the section
// removed is kept (a profile holds thousands of keys); an empty name stands for the whole store.
class StoreUndo {
public:
    StoreUndo(QSettings& store, const QString& name) : store_(store), name_(name) {
        for (const QString& key : Keys())
            before_[key] = store.value(key);
    }
    void Undo() {
        for (const QString& key : Keys())
            if (!before_.count(key)) store_.remove(key);
        for (const auto& [key, value] : before_)
            if (store_.value(key) != value) store_.setValue(key, value);
    }

private:
    // Every key below the name, and the name itself when it is a key.
    std::vector<QString> Keys() {
        std::vector<QString> keys;
        if (!name_.isEmpty() && store_.contains(name_)) keys.push_back(name_);
        store_.beginGroup(name_);
        const QStringList below = store_.allKeys();
        store_.endGroup();
        for (const QString& key : below)
            keys.push_back(name_.isEmpty() ? key : name_ + "/" + key);
        return keys;
    }

    QSettings& store_;
    QString name_;
    std::map<QString, QVariant> before_;
};

// Removes `group` of the store (everything when empty) and writes the file; a removal the file
// refuses is taken back. FALSE when there was nothing to remove or the file refused.
bool RemoveFromStore(QSettings& store, const QString& group) {
    if (!ReadOnlyReason(store).empty()) return false;
    store.beginGroup(group);
    const bool exists = !store.allKeys().isEmpty();
    store.endGroup();
    if (!exists) return false;
    StoreUndo undo(store, group);
    if (group.isEmpty())
        store.clear();
    else
        store.remove(group);
    if (LandStore(store, nullptr)) return true;
    undo.Undo();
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
                 const std::function<void(QSettings&)>& change, bool now, std::string* reason = nullptr) {
    StoreRef store(company, product, "a settings write");
    if (!store) return RefuseWrite(reason, kOtherThread);
    if (store.Batched()) ++Batches().writes;
    change(*store);
    if (store.Batched() && !now) return TRUE;
    std::string why;
    if (LandStore(*store, &why)) return TRUE;
    // A batch keeps its stores itself.
    if (!store.Batched()) Batches().unsaved[StoreKey(company, product)] = store.Own();
    NoteRefusal(store->fileName(), why);
    return RefuseWrite(reason, why);
}

// QSettings would read a slash inside a name as a group separator.
bool UsableName(const char* name) {
    return name && *name && !std::strchr(name, '/') && !std::strchr(name, '\\');
}

int ReadInt(const std::string& company, const std::string& product, const char* section, const char* key,
            int defaultValue) {
    if (!UsableName(section) || !UsableName(key)) return defaultValue;
    StoreRef store(company, product, "a settings read");
    if (!store) return defaultValue;
    QVariant value = store->value(Q(std::string(section) + "/" + key));
    if (!value.isValid()) return defaultValue;
    bool ok = false;
    int number = value.toString().trimmed().toInt(&ok);
    return ok ? number : defaultValue;
}

std::string ReadString(const std::string& company, const std::string& product, const char* section,
                       const char* key, const char* defaultValue) {
    std::string fallback = defaultValue ? defaultValue : "";
    if (!UsableName(section) || !UsableName(key)) return fallback;
    StoreRef store(company, product, "a settings read");
    if (!store) return fallback;
    QVariant value = store->value(Q(std::string(section) + "/" + key));
    if (!value.isValid()) return fallback;
    return value.toString().toStdString();
}

BOOL ReadBinary(const std::string& company, const std::string& product, const char* section, const char* key,
                std::vector<BYTE>* data) {
    if (!data || !UsableName(section) || !UsableName(key)) return FALSE;
    StoreRef store(company, product, "a settings read");
    if (!store) return FALSE;
    QVariant value = store->value(Q(std::string(section) + "/" + key));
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
    const QString name = Q(std::string(section) + "/" + key);
    const QByteArray bytes(static_cast<const char*>(data), int(size));
    return ChangeStore(
        company, product, [&](QSettings& store) { store.setValue(name, bytes); }, false);
}

BOOL WriteString(const std::string& company, const std::string& product, const char* section, const char* key,
                 const char* value) {
    if (!UsableName(section)) return FALSE;
    if (key && !UsableName(key)) return FALSE;
    return ChangeStore(
        company, product,
        [&](QSettings& store) {
            if (!key)
                store.remove(Q(section));
            else if (!value)
                store.remove(Q(std::string(section) + "/" + key));
            else
                store.setValue(Q(std::string(section) + "/" + key), Q(value));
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
        [&](QSettings& store) {
            for (const CScanApp::ProfileValue& value : values)
                store.setValue(Q(std::string(section) + "/" + value.key), Q(value.value));
        },
        true, reason);
}

// Writes every store the batch holds; they stay with the batch, so one that could not be
// written is tried again at the batch's next landing. FALSE with the first reason.
bool LandBatch(std::string* reason) {
    std::vector<QSettings*> stores;
    for (auto& [pair, store] : Batches().stores)
        stores.push_back(store.get());
    bool landed = true;
    for (QSettings* store : stores) {
        std::string why;
        if (LandStore(*store, &why)) continue;
        NoteRefusal(store->fileName(), why);
        if (landed && reason) *reason = why;
        landed = false;
    }
    return landed;
}

// Writes the files whose changes were kept, each once. FALSE when a file still refuses them;
// `untold` gets a line for each such file the operator has not yet heard of: its name and why.
bool LandUnsaved(std::string* untold) {
    // One kept store per file: it holds the file's changes (they are shared). No new store is
    // opened on the file here, as opening one writes the changes past the checks of LandStore.
    std::vector<std::pair<QString, std::shared_ptr<QSettings>>> files;
    for (const auto& [pair, store] : Batches().unsaved)
        if (std::none_of(files.begin(), files.end(),
                         [&](const auto& file) { return file.first == store->fileName(); }))
            files.emplace_back(store->fileName(), store);
    bool landed = true;
    for (const auto& [file, store] : files) {
        std::string why;
        // Once written, the store is gone with the file's other kept ones.
        if (LandStore(*store, &why)) continue;
        landed = false;
        const std::string name = file.toStdString();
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
    if (!landed) {
        if (!told) batches.lastFailure = reason;
        // Kept, so the changes read back and reach the file with its next write that succeeds.
        for (auto& [pair, store] : batches.stores)
            batches.unsaved[pair] = std::move(store);
    }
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
                auto store = OpenStore(path_[1], product, "a settings key listing");
                if (store && !store->allKeys().isEmpty()) names.push_back(product);
            }
        }
    } else if (path_[0] == "Software") {
        auto store = OpenStore(path_[1], path_[2], "a settings key listing");
        if (!store) return names;
        for (size_t i = 3; i < path_.size(); ++i)
            store->beginGroup(Q(path_[i]));
        for (const QString& group : store->childGroups())
            names.push_back(group.toStdString());
        // The store may be the one whose changes wait for the file: it is shared.
        for (size_t i = 3; i < path_.size(); ++i)
            store->endGroup();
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
    // Opening a store writes the changes a batch holds: named without one where possible.
    const std::string path = HomeStorePath(company_name_, product_key_name_);
    if (!path.empty()) return path;
    const auto store = OpenStore(company_name_, product_key_name_, "a settings file's name");
    return store ? store->fileName().toStdString() : std::string();
}

std::string CScanApp::ProfileRefusalAsFound() {
    if (!OnStoreThread("a judgement of the settings file")) return kOtherThread;
    const std::string path = ProfileFileName();
    // Not opened yet: nothing of the program's has written it.
    JudgeAsFound(path);
    return FoundRefusals()[path];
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
    if (LandUnsaved(&untold)) return TRUE;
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

BOOL CScanApp::DeleteRegTree(const CProfileKey& parent, const char* subkey) {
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
                auto store = OpenStore(company, product, "a settings tree's removal");
                if (store && RemoveFromStore(*store, QString())) deleted = TRUE;
            }
        }
        return deleted;
    }
    auto store = OpenStore(path[1], path[2], "a settings tree's removal");
    if (!store) return FALSE;
    QStringList groups;
    for (size_t i = 3; i < path.size(); ++i)
        groups << Q(path[i]);
    return RemoveFromStore(*store, groups.join('/')) ? TRUE : FALSE;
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
