#include "win/ini_cache.h"

#include "win/clock.h"
#include "win/ini_file.h"

#include <atomic>
#include <map>
#include <mutex>
#include <utility>

#include <sys/stat.h>

namespace {

// What tells one version of a file from another.
struct IniFileVersion {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{}, changed{};
    bool operator==(const IniFileVersion& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

bool IniVersionOf(const char* fileName, IniFileVersion* version) {
    struct stat status {};
    if (stat(fileName, &status) != 0) return false;
    *version = IniFileVersion{status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
    return true;
}

// Whether the clock has passed the version's change time by the stamps' granularity, so that any
// later change of the file gets other stamps. The kernel stamps from its coarse clock (a tick of
// up to 10 ms); a file system whose stamps hold no fraction of a second stamps whole seconds,
// some in steps of two. A change time ahead of the clock (the clock was set back) is not passed
// until the clock reaches it.
bool IniVersionSettled(const IniFileVersion& version, std::uint64_t now100ns) {
    constexpr std::int64_t kUnixEpochIn100ns = 116'444'736'000'000'000LL;
    const bool wholeSeconds = version.changed.tv_nsec == 0 && version.modified.tv_nsec == 0;
    const std::int64_t granularity = wholeSeconds ? 20'000'000 : 200'000; // 2 s, 20 ms
    const std::int64_t changed =
        std::int64_t(version.changed.tv_sec) * 10'000'000 + version.changed.tv_nsec / 100 + kUnixEpochIn100ns;
    return std::int64_t(now100ns) >= changed + granularity;
}

struct IniKeptFile {
    IniFileVersion version;
    ini::LoadedFile loaded;
    bool settled = false; // the version alone tells that the file still holds what was read
};

std::mutex ini_kept_mutex;
std::map<std::string, IniKeptFile> ini_kept_files;
constexpr size_t kIniKeptFiles = 8;
std::atomic<std::uint64_t> ini_lookup_reads{0}, ini_lookup_parses{0};

void IniKeep(const char* fileName, IniKeptFile kept) {
    const std::lock_guard<std::mutex> hold(ini_kept_mutex);
    if (ini_kept_files.size() >= kIniKeptFiles && !ini_kept_files.count(fileName)) ini_kept_files.clear();
    ini_kept_files[fileName] = std::move(kept);
}

} // namespace

namespace ini {

LoadedFile KeptOrRead(const char* fileName) {
    if (!fileName || !*fileName) return {std::make_shared<const Document>(""), ""};
    IniFileVersion before;
    const bool versioned = IniVersionOf(fileName, &before);
    // Taken after the version: a change after this moment gets stamps of its own.
    const bool settled = versioned && IniVersionSettled(before, GetLongTimeNow());
    IniKeptFile kept;
    if (versioned) {
        const std::lock_guard<std::mutex> hold(ini_kept_mutex);
        const auto found = ini_kept_files.find(fileName);
        if (found != ini_kept_files.end() && found->second.version == before) {
            if (found->second.settled) return found->second.loaded;
            kept = found->second;
        }
    }
    std::string text;
    LoadedFile loaded;
    loaded.fault = ReadText(fileName, text);
    ini_lookup_reads.fetch_add(1, std::memory_order_relaxed);
    if (kept.loaded.document && loaded.fault == kept.loaded.fault && kept.loaded.document->Holds(text)) {
        loaded.document = kept.loaded.document;
    } else {
        loaded.document = std::make_shared<const Document>(text);
        ini_lookup_parses.fetch_add(1, std::memory_order_relaxed);
    }
    // Kept only when nothing changed while it was read.
    IniFileVersion after;
    if (versioned && IniVersionOf(fileName, &after) && after == before)
        IniKeep(fileName, {before, loaded, settled});
    Tell(fileName, loaded.fault, ConfigurationFaultKind::kUnusable);
    return loaded;
}

void KeepWritten(const char* fileName, std::shared_ptr<const Document> written) {
    IniFileVersion version;
    if (!written || !IniVersionOf(fileName, &version)) {
        const std::lock_guard<std::mutex> hold(ini_kept_mutex);
        ini_kept_files.erase(fileName);
        return;
    }
    // Never settled by this write: another file may have taken the name since the replace, and a
    // freed inode may come back with the same stamps; the next lookup compares the bytes.
    IniKeep(fileName, {version, {std::move(written), ""}, false});
}

LookupCounts LookupCountsSoFar() {
    return {ini_lookup_reads.load(), ini_lookup_parses.load()};
}

} // namespace ini
