#include "win/ini_write.h"

#include "win/file_kit.h"
#include "win/ini.h"
#include "win/ini_cache.h"
#include "win/ini_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

// An edit of the file's lines; true when it changed them. It owns what it captures: a batch
// replays it when it lands.
using IniEdit = std::function<bool(ini::Document&)>;

// The writes a ProfileWriteBatch collects for one file on this thread.
struct IniBatch {
    std::string fileName;
    // The file as this thread sees it: as read, with the writes applied.
    std::shared_ptr<ini::Document> document;
    // Why the file is not written (it could not be read, or others could have written it).
    std::string failure;
    ConfigurationFaultKind failureKind = ConfigurationFaultKind::kUnusable;
    std::vector<IniEdit> edits;
};
thread_local std::vector<std::unique_ptr<IniBatch>> ini_batches;

IniBatch* IniActiveBatch(const char* fileName) {
    if (!fileName) return nullptr;
    for (const std::unique_ptr<IniBatch>& batch : ini_batches)
        if (batch->fileName == fileName) return batch.get();
    return nullptr;
}

// Takes the thread's batch of the file out of the list: later writes go straight to the file.
std::unique_ptr<IniBatch> IniEndBatch(const std::string& fileName) {
    for (auto it = ini_batches.begin(); it != ini_batches.end(); ++it) {
        if ((*it)->fileName != fileName) continue;
        std::unique_ptr<IniBatch> batch = std::move(*it);
        ini_batches.erase(it);
        return batch;
    }
    return nullptr;
}

// Serialises read-modify-write of one file between threads and processes. flock also works
// between threads (each opens its own description of the lock file); the mutex covers file
// systems where flock is emulated with per-process record locks.
class IniWriteLock {
public:
    explicit IniWriteLock(const std::string& fileName) : guard_(mutex_) {
        // Never through a planted link: the lock would create or hold a file elsewhere.
        fd_ = OpenRegularFile(fileName + ".lock", O_RDWR | O_CREAT, 0600);
        if (fd_ < 0) return;
        while (flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            close(fd_);
            fd_ = -1;
            return;
        }
    }
    ~IniWriteLock() {
        if (fd_ >= 0) close(fd_); // closing releases the lock
    }
    IniWriteLock(const IniWriteLock&) = delete;
    IniWriteLock& operator=(const IniWriteLock&) = delete;
    bool Held() const { return fd_ >= 0; }

private:
    static inline std::mutex mutex_;
    std::lock_guard<std::mutex> guard_;
    int fd_ = -1;
};

thread_local std::string ini_last_write_failure;

BOOL IniWriteFailed(std::string reason) {
    ini_last_write_failure = std::move(reason);
    return FALSE;
}

// Why nothing may be written to the file, told as the write is refused; "" when it may.
std::string IniWriteRefused(const char* fileName) {
    std::string why = ini::WriteRefusal(fileName);
    ini::Tell(fileName, why, ConfigurationFaultKind::kOpenToOthers);
    return why;
}

// Reads the current file under the lock, lets `edit` change it, writes it back when `edit`
// reports a change. A file that exists but cannot be read is never replaced, nor one that
// someone else could have written, which is judged before anything is made beside it.
BOOL IniModifyFile(const char* fileName, const IniEdit& edit) {
    if (!fileName || !*fileName) return IniWriteFailed("no file is named");
    if (std::string why = IniWriteRefused(fileName); !why.empty()) return IniWriteFailed(std::move(why));
    IniWriteLock lock(fileName);
    if (!lock.Held()) {
        // The kit's words name what holds the lock's name and whose it is.
        const std::string why = LastAtomicWriteFailure();
        return IniWriteFailed("its lock file cannot be used (" +
                              (why.empty() ? std::string(strerror(errno)) : why) + ")");
    }
    std::string text;
    // A file that is not a configuration as this program reads it is never written into: the
    // write would add text to someone's other file, or to settings it could not read.
    if (std::string fault = ini::ReadText(fileName, text); !fault.empty()) {
        ini::Tell(fileName, fault, ConfigurationFaultKind::kUnusable);
        return IniWriteFailed(std::move(fault));
    }
    auto document = std::make_shared<ini::Document>(text);
    if (!edit(*document)) return TRUE;
    std::string written = document->Text();
    if (written.size() > kConfigurationFileLimit)
        return IniWriteFailed("it would grow larger than " + std::to_string(kConfigurationFileLimit >> 20) +
                              " MB");
    // Configuration files may hold protected secrets and the ports a user owns: a new one is
    // the user's alone.
    const bool wrote = WriteFileAtomically(fileName, written, 0600);
    ini::KeepWritten(fileName, wrote ? std::move(document) : nullptr);
    if (!wrote) return IniWriteFailed(LastAtomicWriteFailure());
    return TRUE;
}

BOOL IniModify(const char* fileName, IniEdit edit) {
    IniBatch* batch = IniActiveBatch(fileName);
    if (!batch) return IniModifyFile(fileName, edit);
    if (!batch->failure.empty()) {
        ini::Tell(fileName, batch->failure, batch->failureKind);
        return IniWriteFailed(batch->failure);
    }
    if (!edit(*batch->document)) return TRUE;
    batch->edits.push_back(std::move(edit));
    return TRUE;
}

} // namespace

namespace ini {

std::shared_ptr<const Document> CollectedWrites(const char* fileName) {
    const IniBatch* batch = IniActiveBatch(fileName);
    return batch ? batch->document : nullptr;
}

} // namespace ini

BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* fileName) {
    // All null is Windows' "flush the cache"; there is no cache here.
    if (!section) return !key && !value ? TRUE : FALSE;
    if (!ini::ValidSection(section)) return FALSE;
    const std::string sectionName(ini::Trim(section));
    if (!key)
        return IniModify(fileName,
                         [=](ini::Document& document) { return document.RemoveSection(sectionName); });
    if (!ini::ValidKey(key)) return FALSE;
    const std::string keyName(ini::Trim(key));
    if (!value)
        return IniModify(fileName,
                         [=](ini::Document& document) { return document.RemoveKeys(sectionName, keyName); });
    if (ini::HasLineBreak(value)) return FALSE;
    const std::string text(value);
    return IniModify(fileName, [=](ini::Document& document) {
        document.SetValue(sectionName, keyName, text);
        return true;
    });
}

BOOL WritePrivateProfileSectionA(const char* section, const char* data, const char* fileName) {
    if (!section || !ini::ValidSection(section)) return FALSE;
    const std::string sectionName(ini::Trim(section));
    if (!data)
        return IniModify(fileName,
                         [=](ini::Document& document) { return document.RemoveSection(sectionName); });
    std::vector<std::string> entries;
    for (const char* entry = data; *entry; entry += strlen(entry) + 1) {
        if (!ini::ValidEntry(entry)) return FALSE;
        entries.emplace_back(entry);
    }
    return IniModify(fileName, [=](ini::Document& document) {
        document.ReplaceSection(sectionName, entries);
        return true;
    });
}

BOOL WritePrivateProfileInt(const char* section, const char* key, int value, const char* fileName) {
    return WritePrivateProfileStringA(section, key, std::to_string(value).c_str(), fileName);
}

std::string LastProfileWriteFailure() {
    return ini_last_write_failure;
}

// The batch this object opened, by its file: the thread's list holds what it collects (of a
// type this file keeps to itself).
struct ProfileWriteBatch::State {
    std::string fileName;
};

ProfileWriteBatch::ProfileWriteBatch(const char* fileName) {
    // The outer batch of a file collects for the inner ones.
    if (!fileName || !*fileName || IniActiveBatch(fileName)) return;
    auto batch = std::make_unique<IniBatch>();
    batch->fileName = fileName;
    std::string text;
    batch->failure = ini::ReadText(fileName, text);
    ini::Tell(fileName, batch->failure, ConfigurationFaultKind::kUnusable);
    // A file that others could have written is read as it stands, and its writes are refused.
    if (batch->failure.empty()) {
        batch->failure = ini::WriteRefusal(fileName);
        batch->failureKind = ConfigurationFaultKind::kOpenToOthers;
    }
    batch->document = std::make_shared<ini::Document>(text);
    ini_batches.push_back(std::move(batch));
    state_ = std::make_unique<State>(State{fileName});
}

ProfileWriteBatch::~ProfileWriteBatch() {
    Commit();
}

BOOL ProfileWriteBatch::Commit() {
    if (!state_) return TRUE;
    const std::unique_ptr<State> opened = std::move(state_);
    const std::unique_ptr<IniBatch> batch = IniEndBatch(opened->fileName);
    if (!batch) return TRUE;
    if (!batch->failure.empty()) return IniWriteFailed(batch->failure);
    if (batch->edits.empty()) return TRUE;
    // Replayed on the file as it is now, so changes others made meanwhile to other keys stay.
    return IniModifyFile(batch->fileName.c_str(), [&](ini::Document& document) {
        bool changed = false;
        for (const IniEdit& edit : batch->edits)
            changed = edit(document) || changed;
        return changed;
    });
}
