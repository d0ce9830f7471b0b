#include "win/ini.h"

#include "win/file_kit.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kNone = std::string::npos;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// ASCII only: the file's bytes are not in any particular encoding, and the locale must not
// change which key a lookup finds.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = x - 'A' + 'a';
        if (y >= 'A' && y <= 'Z') y = y - 'A' + 'a';
        if (x != y) return false;
    }
    return true;
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// One line of the file, its raw bytes (terminator included) kept so that every line a write
// does not touch goes back out exactly as it came in.
struct Line {
    enum Kind { kBlank, kComment, kSection, kKey, kOther };
    std::string raw;
    Kind kind = kOther;
    std::string name;           // section or key name, trimmed
    std::string value;          // key value, trimmed, quotes kept
    size_t valueOffset = kNone; // where the value starts in `raw`, kNone without '='
};

std::string_view Terminator(const std::string& raw) {
    if (raw.size() >= 2 && raw.compare(raw.size() - 2, 2, "\r\n") == 0) return "\r\n";
    if (!raw.empty() && raw.back() == '\n') return "\n";
    return "";
}

std::string_view Content(const std::string& raw) {
    return std::string_view(raw).substr(0, raw.size() - Terminator(raw).size());
}

Line ParseLine(std::string raw) {
    Line line;
    line.raw = std::move(raw);
    std::string_view content = Content(line.raw);
    std::string_view text = Trim(content);
    if (text.empty()) {
        line.kind = Line::kBlank;
    } else if (text[0] == ';' || text[0] == '#') {
        line.kind = Line::kComment;
    } else if (text[0] == '[') {
        line.kind = Line::kSection;
        std::string_view inside = text.substr(1);
        line.name = std::string(Trim(inside.substr(0, inside.find(']'))));
    } else {
        size_t equals = content.find('=');
        line.name = std::string(Trim(content.substr(0, equals)));
        if (equals != std::string_view::npos) {
            size_t start = equals + 1;
            while (start < content.size() && IsBlank(content[start]))
                ++start;
            line.valueOffset = start;
            line.value = std::string(Trim(content.substr(start)));
        }
        line.kind = line.name.empty() ? Line::kOther : Line::kKey;
    }
    return line;
}

struct Document {
    std::vector<Line> lines;
    std::string newline = "\n"; // for lines we add: the file's own convention

    explicit Document(std::string_view text) {
        bool newlineKnown = false;
        while (!text.empty()) {
            size_t end = text.find('\n');
            end = end == std::string_view::npos ? text.size() : end + 1;
            lines.push_back(ParseLine(std::string(text.substr(0, end))));
            if (!newlineKnown && !Terminator(lines.back().raw).empty()) {
                newline = std::string(Terminator(lines.back().raw));
                newlineKnown = true;
            }
            text.remove_prefix(end);
        }
    }

    std::string Text() const {
        std::string text;
        for (const Line& line : lines)
            text += line.raw;
        return text;
    }

    // One past the last line of the section whose header is at `header`.
    size_t SectionEnd(size_t header) const {
        size_t end = header + 1;
        while (end < lines.size() && lines[end].kind != Line::kSection)
            ++end;
        return end;
    }

    // Header lines of every section of that name: a file may repeat a section, and a lookup
    // goes through them in order.
    std::vector<size_t> Headers(std::string_view section) const {
        std::vector<size_t> headers;
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].kind == Line::kSection && SameName(lines[i].name, section)) headers.push_back(i);
        return headers;
    }

    size_t FindKey(std::string_view section, std::string_view key) const {
        for (size_t header : Headers(section))
            for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i)
                if (lines[i].kind == Line::kKey && SameName(lines[i].name, key)) return i;
        return kNone;
    }

    std::vector<std::string> SectionNames() const {
        std::vector<std::string> names;
        for (const Line& line : lines) {
            if (line.kind != Line::kSection) continue;
            bool seen = std::any_of(names.begin(), names.end(),
                                    [&](const std::string& name) { return SameName(name, line.name); });
            if (!seen) names.push_back(line.name);
        }
        return names;
    }

    // Key names, or "key=value" entries, of the section in file order.
    std::vector<std::string> Entries(std::string_view section, bool withValues) const {
        std::vector<std::string> entries;
        for (size_t header : Headers(section))
            for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i) {
                const Line& line = lines[i];
                if (line.kind != Line::kKey) continue;
                if (!withValues || line.valueOffset == kNone)
                    entries.push_back(line.name);
                else
                    entries.push_back(line.name + "=" + line.value);
            }
        return entries;
    }

    // A line we add goes after `index`; make sure the line before it is terminated.
    void Insert(size_t index, std::string content) {
        if (index > 0 && Terminator(lines[index - 1].raw).empty()) lines[index - 1].raw += newline;
        lines.insert(lines.begin() + ptrdiff_t(index), ParseLine(std::move(content) + newline));
    }

    void AppendSection(std::string_view section, const std::vector<std::string>& entries) {
        if (!lines.empty() && lines.back().kind != Line::kBlank) Insert(lines.size(), "");
        std::string header = "[";
        header.append(section).append("]");
        Insert(lines.size(), std::move(header));
        for (const std::string& entry : entries)
            Insert(lines.size(), entry);
    }

    // Where a new key of the section goes: after its last key line, so blank lines and comments
    // that close the section stay below it.
    size_t InsertionPoint(size_t header) const {
        size_t point = header + 1;
        for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i)
            if (lines[i].kind == Line::kKey) point = i + 1;
        return point;
    }

    void SetValue(std::string_view section, std::string_view key, std::string_view value) {
        size_t found = FindKey(section, key);
        if (found != kNone) {
            Line& line = lines[found];
            std::string_view terminator = Terminator(line.raw);
            std::string content = line.valueOffset != kNone ? line.raw.substr(0, line.valueOffset)
                                                            : std::string(Trim(Content(line.raw))) + "=";
            line = ParseLine(content + std::string(value) + std::string(terminator));
            return;
        }
        std::string entry = std::string(key) + "=" + std::string(value);
        std::vector<size_t> headers = Headers(section);
        if (headers.empty())
            AppendSection(section, {entry});
        else
            Insert(InsertionPoint(headers.front()), entry);
    }

    bool RemoveKeys(std::string_view section, std::string_view key) {
        bool removed = false;
        for (size_t header : Headers(section))
            for (size_t i = SectionEnd(header); i-- > header + 1;)
                if (lines[i].kind == Line::kKey && (key.empty() || SameName(lines[i].name, key))) {
                    lines.erase(lines.begin() + ptrdiff_t(i));
                    removed = true;
                }
        return removed;
    }

    bool RemoveSection(std::string_view section) {
        std::vector<size_t> headers = Headers(section);
        for (size_t h = headers.size(); h-- > 0;)
            lines.erase(lines.begin() + ptrdiff_t(headers[h]),
                        lines.begin() + ptrdiff_t(SectionEnd(headers[h])));
        return !headers.empty();
    }

    // The section's key lines become `entries`, placed where its first key line was;
    // its comments and blank lines stay.
    void ReplaceSection(std::string_view section, const std::vector<std::string>& entries) {
        std::vector<size_t> headers = Headers(section);
        if (headers.empty()) {
            AppendSection(section, entries);
            return;
        }
        size_t header = headers.front();
        size_t point = header + 1;
        for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i)
            if (lines[i].kind == Line::kKey) {
                point = i;
                break;
            }
        // Every removed line lies at or below `point`, so it still marks the same place.
        RemoveKeys(section, {});
        for (size_t i = 0; i < entries.size(); ++i)
            Insert(point + i, entries[i]);
    }
};

std::string Unquoted(std::string_view value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

// The writes a ProfileWriteBatch collects for one file on this thread.
struct Batch {
    std::string fileName;
    std::string text; // the file as this thread sees it: as read, with the writes applied
    std::string read_failure;
    bool readable = true; // an existing file that could not be read is never replaced
    std::vector<std::function<bool(Document&)>> edits;
};
thread_local std::vector<std::unique_ptr<Batch>> batches;

Batch* ActiveBatch(const char* fileName) {
    if (!fileName) return nullptr;
    for (const std::unique_ptr<Batch>& batch : batches)
        if (batch->fileName == fileName) return batch.get();
    return nullptr;
}

// Takes the thread's batch of the file out of the list: later writes go straight to the file.
std::unique_ptr<Batch> EndBatch(const std::string& fileName) {
    for (auto it = batches.begin(); it != batches.end(); ++it) {
        if ((*it)->fileName != fileName) continue;
        std::unique_ptr<Batch> batch = std::move(*it);
        batches.erase(it);
        return batch;
    }
    return nullptr;
}

std::atomic<ConfigurationFaultNotice> ini_fault_notice{nullptr};

// Why bytes that were read whole cannot be a configuration: text this program reads is bytes
// of an ASCII-compatible encoding, without NULs.
std::string TextFault(std::string_view text) {
    const auto startsWith = [&](std::string_view mark) { return text.substr(0, mark.size()) == mark; };
    if (startsWith(std::string_view("\xFF\xFE", 2)) || startsWith(std::string_view("\xFE\xFF", 2)) ||
        startsWith(std::string_view("\0\0\xFE\xFF", 4)))
        return "it is written in UTF-16 or UTF-32, which this program does not read";
    if (text.find('\0') != std::string_view::npos) return "it holds binary data";
    return "";
}

// The file's text, bounded: "" and the text when it can serve (an absent file is empty), else
// its fault, with `text` empty. A file past the bound is refused from its size, unread.
std::string ReadConfigurationText(const char* fileName, std::string& text) {
    text.clear();
    if (!fileName || !*fileName) return "";
    if (!ReadWholeFile(fileName, text, kConfigurationFileLimit)) {
        const int error = errno;
        text.clear();
        if (error == ENOENT) return "";
        if (error == EFBIG)
            return "it is larger than " + std::to_string(kConfigurationFileLimit >> 20) + " MB";
        return std::string("it cannot be read (") + strerror(error) + ")";
    }
    std::string fault = TextFault(text);
    if (!fault.empty()) text.clear();
    return fault;
}

void TellFault(const char* fileName, const std::string& fault) {
    if (fault.empty()) return;
    if (ConfigurationFaultNotice notice = ini_fault_notice.load()) notice(fileName, fault);
}

// A file as the lookups read it: the parsed lines, or none and why.
struct LoadedFile {
    std::shared_ptr<const Document> document;
    std::string fault;
};

// What tells one version of a file from another: a replace gives a new inode, an edit in place
// new times (or a new size).
struct FileVersion {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{}, changed{};
    bool operator==(const FileVersion& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

bool VersionOf(const char* fileName, FileVersion* version) {
    struct stat status {};
    if (stat(fileName, &status) != 0) return false;
    *version = FileVersion{status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
    return true;
}

// The files lookups read last, each kept while its version holds: a dialog's hundreds of
// lookups parse the file once.
std::mutex ini_kept_mutex;
std::map<std::string, std::pair<FileVersion, LoadedFile>> ini_kept_files;
constexpr size_t kKeptFiles = 8;

LoadedFile Load(const char* fileName) {
    if (const Batch* batch = ActiveBatch(fileName))
        return {std::make_shared<const Document>(batch->text), ""};
    if (!fileName || !*fileName) return {std::make_shared<const Document>(""), ""};
    FileVersion before;
    const bool versioned = VersionOf(fileName, &before);
    if (versioned) {
        const std::lock_guard<std::mutex> hold(ini_kept_mutex);
        const auto kept = ini_kept_files.find(fileName);
        if (kept != ini_kept_files.end() && kept->second.first == before) return kept->second.second;
    }
    std::string text;
    std::string fault = ReadConfigurationText(fileName, text);
    LoadedFile loaded{std::make_shared<const Document>(text), std::move(fault)};
    // Kept only when nothing changed while it was read, and only once the file is older than
    // the times' granularity: a change made in place within the same tick, keeping the size,
    // would otherwise leave the version as it was.
    FileVersion after;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const bool settled = now.tv_sec - before.modified.tv_sec > 1;
    if (versioned && settled && VersionOf(fileName, &after) && after == before) {
        const std::lock_guard<std::mutex> hold(ini_kept_mutex);
        if (ini_kept_files.size() >= kKeptFiles) ini_kept_files.clear();
        ini_kept_files[fileName] = {before, loaded};
    }
    TellFault(fileName, loaded.fault);
    return loaded;
}

DWORD CopyString(std::string_view text, char* out, DWORD size) {
    if (!out || size == 0) return 0;
    size_t count = std::min<size_t>(text.size(), size - 1);
    memcpy(out, text.data(), count);
    out[count] = '\0';
    return DWORD(count);
}

// A list of NUL-terminated strings ending in a second NUL. When it does not fit, the last
// string that partly fits is cut and the list still ends in two NULs; the answer is then
// size - 2, as Windows answers.
DWORD CopyList(const std::vector<std::string>& items, char* out, DWORD size) {
    if (!out || size == 0) return 0;
    if (size == 1) {
        out[0] = '\0';
        return 0;
    }
    size_t position = 0;
    for (const std::string& item : items) {
        if (position + item.size() + 1 <= size - 1) {
            memcpy(out + position, item.data(), item.size());
            position += item.size();
            out[position++] = '\0';
            continue;
        }
        size_t fits = position < size - 1 ? size - 2 - position : 0;
        memcpy(out + position, item.data(), fits);
        out[size - 2] = '\0';
        out[size - 1] = '\0';
        return size - 2;
    }
    out[position] = '\0';
    if (position == 0) out[1] = '\0';
    return DWORD(position);
}

// Serialises read-modify-write of one file between threads and processes. flock also works
// between threads (each opens its own description of the lock file); the mutex covers file
// systems where flock is emulated with per-process record locks.
class WriteLock {
public:
    explicit WriteLock(const std::string& fileName) : guard_(mutex_) {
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
    ~WriteLock() {
        if (fd_ >= 0) close(fd_); // closing releases the lock
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    bool Held() const { return fd_ >= 0; }

private:
    static inline std::mutex mutex_;
    std::lock_guard<std::mutex> guard_;
    int fd_ = -1;
};

// Reads the current file under the lock, lets `edit` change it, writes it back when `edit`
// reports a change. A file that exists but cannot be read is never replaced.
using Edit = std::function<bool(Document&)>;

thread_local std::string last_write_failure;

BOOL WriteFailed(std::string reason) {
    last_write_failure = std::move(reason);
    return FALSE;
}

BOOL ModifyFile(const char* fileName, const Edit& edit) {
    if (!fileName || !*fileName) return WriteFailed("no file is named");
    WriteLock lock(fileName);
    if (!lock.Held())
        return WriteFailed(std::string("its lock file cannot be used (") + strerror(errno) + ")");
    std::string text;
    // A file that is not a configuration as this program reads it is never written into: the
    // write would add text to someone's other file, or to settings it could not read.
    if (std::string fault = ReadConfigurationText(fileName, text); !fault.empty()) {
        TellFault(fileName, fault);
        return WriteFailed(std::move(fault));
    }
    Document document(text);
    if (!edit(document)) return TRUE;
    std::string written = document.Text();
    if (written.size() > kConfigurationFileLimit)
        return WriteFailed("it would grow larger than " + std::to_string(kConfigurationFileLimit >> 20) +
                           " MB");
    // Configuration files may hold protected secrets and the ports a user owns: a new one is
    // the user's alone.
    const bool wrote = WriteFileAtomically(fileName, written, 0600);
    // The file's times are coarse and a freed inode may come back: what this process wrote is
    // never judged by the version alone.
    {
        const std::lock_guard<std::mutex> hold(ini_kept_mutex);
        ini_kept_files.erase(fileName);
    }
    if (!wrote) return WriteFailed(LastAtomicWriteFailure());
    return TRUE;
}

// `edit` must own what it captures: a batch replays it when it lands.
BOOL Modify(const char* fileName, Edit edit) {
    Batch* batch = ActiveBatch(fileName);
    if (!batch) return ModifyFile(fileName, edit);
    if (!batch->readable) return FALSE;
    Document document(batch->text);
    if (!edit(document)) return TRUE;
    batch->text = document.Text();
    batch->edits.push_back(std::move(edit));
    return TRUE;
}

// Names and values that would split into extra lines, or read back as another kind of line,
// would let one stored value rewrite the rest of the file.
bool ValidSection(std::string_view section) {
    return !Trim(section).empty() && !HasLineBreak(section) && section.find(']') == std::string_view::npos;
}

bool ValidKey(std::string_view key) {
    std::string_view name = Trim(key);
    return !name.empty() && !HasLineBreak(key) && key.find('=') == std::string_view::npos && name[0] != '[' &&
           name[0] != ';' && name[0] != '#';
}

bool ValidEntry(std::string_view entry) {
    std::string_view text = Trim(entry);
    return !text.empty() && !HasLineBreak(entry) && text[0] != '[';
}

} // namespace

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* out,
                               DWORD size, const char* fileName) {
    if (!out || size == 0) return 0;
    const LoadedFile loaded = Load(fileName);
    const Document& document = *loaded.document;
    if (!section) return CopyList(document.SectionNames(), out, size);
    if (!key) return CopyList(document.Entries(Trim(section), false), out, size);
    size_t found = document.FindKey(Trim(section), Trim(key));
    if (found != kNone) return CopyString(Unquoted(document.lines[found].value), out, size);
    // Windows drops the default's trailing blanks.
    std::string_view fallback = defaultValue ? defaultValue : "";
    while (!fallback.empty() && IsBlank(fallback.back()))
        fallback.remove_suffix(1);
    return CopyString(fallback, out, size);
}

UINT GetPrivateProfileIntA(const char* section, const char* key, int defaultValue, const char* fileName) {
    if (!section || !key) return UINT(defaultValue);
    const LoadedFile loaded = Load(fileName);
    const Document& document = *loaded.document;
    size_t found = document.FindKey(Trim(section), Trim(key));
    if (found == kNone) return UINT(defaultValue);
    std::string text = Unquoted(document.lines[found].value);
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return UINT(defaultValue);
    long long number = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        number = std::min<long long>(number * 10 + (text[i] - '0'), 1LL << 32);
    if (negative) number = -number;
    return UINT(int(std::clamp<long long>(number, INT_MIN, INT_MAX)));
}

DWORD GetPrivateProfileSectionA(const char* section, char* out, DWORD size, const char* fileName) {
    if (!out || size == 0) return 0;
    if (!section) return CopyList({}, out, size);
    return CopyList(Load(fileName).document->Entries(Trim(section), true), out, size);
}

DWORD GetPrivateProfileSectionNamesA(char* out, DWORD size, const char* fileName) {
    if (!out || size == 0) return 0;
    return CopyList(Load(fileName).document->SectionNames(), out, size);
}

BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* fileName) {
    // All null is Windows' "flush the cache"; there is no cache here.
    if (!section) return !key && !value ? TRUE : FALSE;
    if (!ValidSection(section)) return FALSE;
    const std::string sectionName(Trim(section));
    if (!key)
        return Modify(fileName, [=](Document& document) { return document.RemoveSection(sectionName); });
    if (!ValidKey(key)) return FALSE;
    const std::string keyName(Trim(key));
    if (!value)
        return Modify(fileName,
                      [=](Document& document) { return document.RemoveKeys(sectionName, keyName); });
    if (HasLineBreak(value)) return FALSE;
    const std::string text(value);
    return Modify(fileName, [=](Document& document) {
        document.SetValue(sectionName, keyName, text);
        return true;
    });
}

BOOL WritePrivateProfileSectionA(const char* section, const char* data, const char* fileName) {
    if (!section || !ValidSection(section)) return FALSE;
    const std::string sectionName(Trim(section));
    if (!data)
        return Modify(fileName, [=](Document& document) { return document.RemoveSection(sectionName); });
    std::vector<std::string> entries;
    for (const char* entry = data; *entry; entry += strlen(entry) + 1) {
        if (!ValidEntry(entry)) return FALSE;
        entries.emplace_back(entry);
    }
    return Modify(fileName, [=](Document& document) {
        document.ReplaceSection(sectionName, entries);
        return true;
    });
}

BOOL WritePrivateProfileInt(const char* section, const char* key, int value, const char* fileName) {
    return WritePrivateProfileStringA(section, key, std::to_string(value).c_str(), fileName);
}

// The batch this object opened, by its file: the thread's list holds what it collects (of a
// type this file keeps to itself).
struct ProfileWriteBatch::State {
    std::string fileName;
};

ProfileWriteBatch::ProfileWriteBatch(const char* fileName) {
    // The outer batch of a file collects for the inner ones.
    if (!fileName || !*fileName || ActiveBatch(fileName)) return;
    auto batch = std::make_unique<Batch>();
    batch->fileName = fileName;
    batch->read_failure = ReadConfigurationText(fileName, batch->text);
    batch->readable = batch->read_failure.empty();
    TellFault(fileName, batch->read_failure);
    batches.push_back(std::move(batch));
    state_ = std::make_unique<State>(State{fileName});
}

ProfileWriteBatch::~ProfileWriteBatch() {
    Commit();
}

std::string LastProfileWriteFailure() {
    return last_write_failure;
}

std::string ConfigurationFileFault(const char* fileName) {
    std::string text;
    return ReadConfigurationText(fileName, text);
}

void SetConfigurationFaultNotice(ConfigurationFaultNotice notice) {
    ini_fault_notice.store(notice);
}

BOOL ProfileWriteBatch::Commit() {
    if (!state_) return TRUE;
    const std::unique_ptr<State> opened = std::move(state_);
    const std::unique_ptr<Batch> batch = EndBatch(opened->fileName);
    if (!batch) return TRUE;
    if (!batch->readable) return WriteFailed(batch->read_failure);
    if (batch->edits.empty()) return TRUE;
    // Replayed on the file as it is now, so changes others made meanwhile to other keys stay.
    return ModifyFile(batch->fileName.c_str(), [&](Document& document) {
        bool changed = false;
        for (const Edit& edit : batch->edits)
            changed = edit(document) || changed;
        return changed;
    });
}
