#include "dravik/profile_store.h"

#include "dravik/profile_file.h"
#include "dravik/profile_notices.h"
#include "dravik/scan_app_write_batch.h"

#include "win/user_folders.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The store of one product of one company: an INI file under VELTRIM_HOME when that is set,
// else where QSettings keeps the pair for the user (StorePath). A configuration folder that
// cannot be used is still the store's: its walk refuses the file there, and the run's settings
// stay in memory, never in a folder of the same name at the root.
std::string HomeStorePath(const std::string& company, const std::string& product) {
    const char* home = std::getenv("VELTRIM_HOME");
    if (!home || !*home) return {};
    std::string folder = UserConfigFolder();
    if (folder.empty()) folder = UserConfigFolderPlace();
    if (folder.empty()) return {};
    return folder + "/" + company + "/" + product + ".conf";
}

// Every profile file's store, by its path, for the whole run.
std::map<std::string, std::shared_ptr<ProfileFile>>& Files() {
    static auto* files = new std::map<std::string, std::shared_ptr<ProfileFile>>;
    return *files;
}

// The pair's file, read again when it changed; null for a call from another thread.
ProfileFile* FileFor(const std::string& company, const std::string& product, const char* call) {
    if (!profile_store::OnMainThread(call)) return nullptr;
    const std::string path = profile_store::StorePath(company, product);
    std::shared_ptr<ProfileFile>& file = Files()[path];
    if (!file) file = std::make_shared<ProfileFile>(path);
    file->Refresh();
    return file.get();
}

// Removes `group` of the file (everything when empty) and writes it; a removal the file
// refuses is taken back. FALSE when there was nothing to remove or the file refused (`reason`
// then says why, unless it holds an earlier reason already).
bool RemoveFromFile(ProfileFile& file, const QString& group, std::string* reason) {
    if (file.KeysBelow(group).empty()) return false;
    if (const std::string readOnly = file.ReadOnlyReason(); !readOnly.empty()) {
        if (reason && reason->empty()) *reason = readOnly;
        return false;
    }
    const ProfileFile::Changes before = file.WaitingChanges();
    file.Remove(group);
    std::string why;
    if (profile_store::Land(file, &why)) return true;
    if (reason && reason->empty()) *reason = why;
    file.TakeBack(before);
    return false;
}

BOOL RefuseWrite(std::string* reason, const std::string& why) {
    if (reason) *reason = why;
    return FALSE;
}

// Every profile write: `change` applied to the pair's file, then written to it. Inside the
// open batch the file is written when the batch ends, unless `now` asks for it at once: the
// caller needs to know the values are on disk. A change the file refuses is kept all the same:
// it reads back, reaches the file with its next write that succeeds (at the latest as the
// program ends), and the operator hears of it once. FALSE then, `reason` says why.
BOOL ChangeStore(const std::string& company, const std::string& product,
                 const std::function<void(ProfileFile&)>& change, bool now, std::string* reason = nullptr) {
    ProfileFile* file = FileFor(company, product, "a settings write");
    if (!file) return RefuseWrite(reason, profile_store::kOtherThread);
    const bool batched = ScanAppWriteBatch::IsOpen();
    if (batched && ScanAppWriteBatch::Hold(*file)) file->KeepPrivate();
    change(*file);
    if (batched && !now) return TRUE;
    std::string why;
    if (profile_store::Land(*file, &why)) return TRUE;
    TellSettingsRefused(file->FileName(), why);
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
    ProfileFile* file = FileFor(company, product, "a settings read");
    return file ? file->Value(KeyName(section, key)) : QVariant();
}

// Writes the files whose changes wait, each once. FALSE when a file still refuses them;
// `untold` gets a line for each such file the operator has not yet heard of: its name and why.
bool LandUnsaved(std::string* untold) {
    bool landed = true;
    for (const auto& [name, file] : Files()) {
        if (!file->Pending()) continue;
        std::string why;
        if (profile_store::Land(*file, &why)) continue;
        landed = false;
        std::fprintf(stderr, "The settings could not be saved in \"%s\": %s\n", name.c_str(), why.c_str());
        // Told already: the notice said the values last until the program ends.
        if (SettingsRefusalTold(name)) continue;
        ForgetSettingsRefusal(name);
        if (untold) *untold += (untold->empty() ? "" : "\n") + ("\"" + name + "\": " + why);
    }
    return landed;
}

} // namespace

namespace profile_store {

// The stores are the main thread's (the program's UI thread, where it makes every settings
// call): one store per file holds what the program reads and the changes that wait for the
// file, and nothing locks it. A call from another thread is refused, loudly; a debug build
// stops there.
bool OnMainThread(const char* call) {
    if (gettid() == getpid()) return true;
    std::fprintf(stderr, "Refused: %s from a thread other than the main thread, which owns the settings.\n",
                 call);
#ifndef NDEBUG
    std::abort();
#endif
    return false;
}

// Writes the file's changes in one replacement; a failure leaves the old file whole. A removed
// folder is made again, as for the first write. FALSE with the reason.
bool Land(ProfileFile& file, std::string* reason) {
    const std::string& path = file.FileName();
    // Nothing is written where someone else could put another file in its place: the values
    // chosen stay for the run.
    if (std::string elsewhere = file.KeepPrivate(); !elsewhere.empty()) {
        if (reason) *reason = elsewhere;
        return false;
    }
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    struct stat info {};
    if (!folder.empty() && (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))) {
        if (reason) *reason = "the folder \"" + folder + "\" is missing and cannot be made again";
        return false;
    }
    if (const std::string readOnly = file.ReadOnlyReason(); !readOnly.empty()) {
        if (reason) *reason = readOnly;
        return false;
    }
    // What another program changed meanwhile stays, under the changes that wait.
    file.Refresh();
    if (!file.Write(reason)) return false;
    // Taken: a later refusal is news to the operator again.
    ForgetSettingsRefusal(path);
    return true;
}

std::string StorePath(const std::string& company, const std::string& product) {
    const std::string path = HomeStorePath(company, product);
    if (!path.empty()) return path;
    // Where QSettings keeps the pair for the user, found as it finds it but without making one:
    // a QSettings reads every file it could take values from as it is made (the product's and
    // the company's, whole, waiting in the open of a FIFO for a writer) before any bound of ours
    // applies.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QFileInfo(folder + QLatin1Char('/') + Q(company) + QLatin1Char('/') + Q(product) +
                     QLatin1String(".conf"))
        .absoluteFilePath()
        .toStdString();
}

std::string RefusalAsFound(const std::string& path) {
    if (!OnMainThread("a judgement of the settings file")) return kOtherThread;
    // Not read yet: nothing of the program's has written it.
    return ProfileRefusalAsFound(path);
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
        company, product, [&](ProfileFile& file) { file.Set(KeyName(section, key), bytes); }, false);
}

BOOL WriteString(const std::string& company, const std::string& product, const char* section, const char* key,
                 const char* value) {
    if (!UsableName(section)) return FALSE;
    if (key && !UsableName(key)) return FALSE;
    return ChangeStore(
        company, product,
        [&](ProfileFile& file) {
            if (!key)
                file.Remove(Q(section));
            else if (!value)
                file.Remove(KeyName(section, key));
            else
                file.Set(KeyName(section, key), Q(value));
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
        [&](ProfileFile& file) {
            for (const CScanApp::ProfileValue& value : values)
                file.Set(KeyName(section, value.key.c_str()), Q(value.value));
        },
        true, reason);
}

BOOL SaveAtExit(const std::string& title) {
    if (!OnMainThread("saving the settings at exit")) return FALSE;
    std::string untold;
    if (LandUnsaved(&untold)) {
        // Everything is on disk, where the run leaves what it judged (a profile found open to
        // others is set aside by then): the next run reads and judges the files as it finds
        // them, and what it refuses is news again.
        if (!ScanAppWriteBatch::IsOpen()) {
            Files().clear();
            ForgetProfilesAsFound();
            ForgetSettingsNotices();
        }
        return TRUE;
    }
    if (untold.empty()) return FALSE;
    TellSettingsLostAtExit(untold, title);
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
                ProfileFile* file = FileFor(owner, name, "a settings tree's removal");
                if (file && RemoveFromFile(*file, QString(), reason)) deleted = TRUE;
            }
        }
        return deleted;
    }
    ProfileFile* file = FileFor(path[1], path[2], "a settings tree's removal");
    if (!file) return FALSE;
    QStringList groups;
    for (size_t i = 3; i < path.size(); ++i)
        groups << Q(path[i]);
    return RemoveFromFile(*file, groups.join('/'), reason) ? TRUE : FALSE;
}

bool HoldsValues(const std::string& company, const std::string& product) {
    ProfileFile* file = FileFor(company, product, "a settings key listing");
    return file && !file->Values().empty();
}

std::vector<std::string> GroupsBelow(const std::string& company, const std::string& product,
                                     const std::vector<std::string>& groups) {
    ProfileFile* file = FileFor(company, product, "a settings key listing");
    if (!file) return {};
    QStringList names;
    for (const std::string& group : groups)
        names << Q(group);
    return file->ChildGroups(names.join('/'));
}

} // namespace profile_store
