#include "dravik/dbase_table.h"

#include "dravik/scan_app.h"
#include "dravik/trimmed_text.h"
#include "win/file_kit.h"

#include <shapefil.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Far past what a dBASE program addresses (2 GB): the header is checked against the file's size,
// and shapelib then reads a record at a time.
constexpr uint64_t kMaxTableSize = uint64_t(4) << 30;

DBFHandle H(void* handle) {
    return static_cast<DBFHandle>(handle);
}

// shapelib reaches its files through these hooks. Each file carries the first error met
// writing it; after one, nothing more is written: a later header update would write back a
// header read from a failing stream (a full disk left one with version 0x60 and record length
// 0), and buffered records would reach the disk torn at a later flush. The streams are
// unbuffered so that a failed write shows at the call that made it.
struct DbfHookFile {
    std::FILE* stream = nullptr;
    int error = 0;
};

// The path a table is opened or made at: shapelib would otherwise take "<stem>.dbf" whatever the
// case of the extension asked for, and with it another file of the folder.
thread_local const char* dbfExactPath = nullptr;
// Why the last table the hooks could not open was refused, when the walk refused a link.
thread_local std::string dbfOpenRefusal;
thread_local int dbfOpenError = 0;

bool EndsWithNoCase(const char* text, const char* tail) {
    const size_t length = std::strlen(text), tailLength = std::strlen(tail);
    return length >= tailLength && strcasecmp(text + length - tailLength, tail) == 0;
}

DbfHookFile* DbfHookFileOf(SAFile file) {
    return reinterpret_cast<DbfHookFile*>(file);
}

SAFile DbfHookOpen(const char* path, const char* access) {
    if (dbfExactPath) {
        // The code page file is not the table's: none is read or made beside it.
        if (!EndsWithNoCase(path, ".dbf")) return nullptr;
        path = dbfExactPath;
    }
    // A table is written only where the writers' walk reaches it, and made only under a name
    // nobody holds: a link someone else could have put on the way is not followed. Reading
    // follows links, as the system does.
    const bool update = std::strchr(access, '+') != nullptr;
    int flags = update ? O_RDWR : O_WRONLY;
    if (access[0] == 'r')
        flags = update ? O_RDWR : O_RDONLY;
    else if (access[0] == 'w')
        flags |= O_CREAT | O_EXCL;
    else if (access[0] == 'a')
        flags |= O_CREAT | O_APPEND;
    else
        return nullptr;
    const int fd = OpenRegularFile(path, flags);
    std::FILE* stream = fd >= 0 ? ::fdopen(fd, access) : nullptr;
    if (!stream) {
        dbfOpenError = errno;
        dbfOpenRefusal = errno == ELOOP ? LastAtomicWriteFailure() : std::string();
        if (fd >= 0) ::close(fd);
        return nullptr;
    }
    std::setvbuf(stream, nullptr, _IONBF, 0);
    return reinterpret_cast<SAFile>(new DbfHookFile{stream, 0});
}

SAOffset DbfHookRead(void* data, SAOffset size, SAOffset count, SAFile file) {
    DbfHookFile* hooked = DbfHookFileOf(file);
    return hooked->error ? 0 : std::fread(data, size, count, hooked->stream);
}

SAOffset DbfHookWrite(void* data, SAOffset size, SAOffset count, SAFile file) {
    DbfHookFile* hooked = DbfHookFileOf(file);
    if (hooked->error) return 0;
    errno = 0;
    const size_t written = std::fwrite(data, size, count, hooked->stream);
    if (written != count) hooked->error = errno ? errno : EIO;
    return written;
}

SAOffset DbfHookSeek(SAFile file, SAOffset offset, int whence) {
    return SAOffset(std::fseek(DbfHookFileOf(file)->stream, long(offset), whence));
}

SAOffset DbfHookTell(SAFile file) {
    return SAOffset(std::ftell(DbfHookFileOf(file)->stream));
}

int DbfHookFlush(SAFile file) {
    DbfHookFile* hooked = DbfHookFileOf(file);
    if (hooked->error) return EOF;
    const int result = std::fflush(hooked->stream);
    if (result != 0) hooked->error = errno ? errno : EIO;
    return result;
}

int DbfHookClose(SAFile file) {
    DbfHookFile* hooked = DbfHookFileOf(file);
    const int result = std::fclose(hooked->stream);
    delete hooked;
    return result;
}

int DbfHookRemove(const char* path) {
    // Only the code page file is ever removed, and a table at an exact path has none.
    return dbfExactPath || RemoveFile(path) ? 0 : -1;
}

void DbfHookError(const char*) {
    // The failure is read from the file's own error after each call.
}

SAHooks* DbfHooks() {
    static SAHooks hooks = [] {
        SAHooks made{};
        SASetupDefaultHooks(&made);
        made.FOpen = DbfHookOpen;
        made.FRead = DbfHookRead;
        made.FWrite = DbfHookWrite;
        made.FSeek = DbfHookSeek;
        made.FTell = DbfHookTell;
        made.FFlush = DbfHookFlush;
        made.FClose = DbfHookClose;
        made.Remove = DbfHookRemove;
        made.Error = DbfHookError;
        return made;
    }();
    return &hooks;
}

struct DbfExactPath {
    explicit DbfExactPath(const char* path) { dbfExactPath = path; }
    ~DbfExactPath() { dbfExactPath = nullptr; }
    DbfExactPath(const DbfExactPath&) = delete;
    DbfExactPath& operator=(const DbfExactPath&) = delete;
};

int DbfWriteError(DBFHandle handle) {
    return handle && handle->fp ? DbfHookFileOf(handle->fp)->error : 0;
}

// The header's date of the last update: today.
void DbfDateToday(DBFHandle handle) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return;
    DBFSetLastModifiedDate(handle, local.tm_year, local.tm_mon + 1, local.tm_mday);
}

uint32_t Little32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Little16(const unsigned char* p) {
    return uint16_t(p[0] | p[1] << 8);
}

// What the header promises, checked against the file before shapelib reads it. `trueWidths`
// holds each field's width as the record length confirms it.
struct HeaderCheck {
    std::string error;
    std::vector<int> trueWidths;
    bool widthsNeedFixing = false;
};

HeaderCheck CheckHeader(const std::string& path) {
    HeaderCheck check;
    FileReader file;
    if (!file.Open(path, kMaxTableSize)) {
        const int error = errno;
        const std::string why = LastAtomicWriteFailure();
        check.error = error == EFBIG    ? "The file is too large to be a dBASE table."
                      : error == ENODEV ? "The file cannot be opened: it is not a regular file."
                      : !why.empty()    ? "The file cannot be opened: " + why + "."
                                        : "The file cannot be opened.";
        return check;
    }
    const uint64_t size = file.Size();
    unsigned char header[32];
    if (size < 32 || !file.ReadExactly(header, 32)) {
        check.error = "The file is too short to be a dBASE table.";
        return check;
    }
    const uint32_t records = Little32(header + 4);
    const uint16_t headerLength = Little16(header + 8);
    const uint16_t recordLength = Little16(header + 10);
    if (headerLength < 65 || headerLength > size || recordLength < 2) {
        check.error = "The table's header is damaged.";
        return check;
    }
    std::vector<unsigned char> fields(headerLength - 32u);
    if (!file.ReadExactly(fields.data(), fields.size())) {
        check.error = "The table's header is cut short.";
        return check;
    }
    int shapelibSum = 0, byteSum = 0;
    for (size_t at = 0; at + 32 <= fields.size() && fields[at] != 0x0D; at += 32) {
        const unsigned char* field = fields.data() + at;
        const bool numeric = field[11] == 'N' || field[11] == 'F';
        // shapelib reads a character field's decimal count as its width's high byte.
        shapelibSum += numeric ? field[16] : field[16] + field[17] * 256;
        byteSum += field[16];
        check.trueWidths.push_back(field[16]);
    }
    if (check.trueWidths.empty()) {
        check.error = "The table has no fields.";
        return check;
    }
    if (shapelibSum + 1 != recordLength) {
        if (byteSum + 1 != recordLength) {
            check.error = "The table's fields do not fill its records.";
            return check;
        }
        check.widthsNeedFixing = true;
    }
    if (uint64_t(headerLength) + uint64_t(records) * recordLength > size) {
        check.error = "The table is shorter than its header says (" + std::to_string(records) + " records).";
        return check;
    }
    return check;
}

} // namespace

std::string DBaseLinkNote(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return {};
    std::string target(4096, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) return "it is a symbolic link";
    target.resize(size_t(length));
    std::string note = "it is a symbolic link to \"" + target + "\"";
    struct stat led {};
    if (::stat(path.c_str(), &led) != 0) note += ", which does not exist: no table is made through a link";
    return note;
}

std::optional<std::string> FormatNumericField(const std::string& value, int width, int decimals) {
    const char* text = value.c_str();
    while (*text == ' ')
        ++text;
    char* end = nullptr;
    errno = 0;
    const double number = std::strtod(text, &end);
    if (end == text || errno == ERANGE || !std::isfinite(number)) return std::nullopt;
    while (*end == ' ')
        ++end;
    if (*end) return std::nullopt;
    char buffer[400];
    for (int places = std::min(decimals, 60); places >= 0; --places) {
        const int length = std::snprintf(buffer, sizeof buffer, "%*.*f", width, places, number);
        if (length > 0 && length <= width) return std::string(buffer, size_t(length));
    }
    return std::nullopt;
}

CDBaseTable::CDBaseTable() = default;

CDBaseTable::~CDBaseTable() {
    Close();
}

bool CDBaseTable::Fail(const std::string& text) {
    error_ = text;
    return false;
}

bool CDBaseTable::Open(const std::string& path, bool readOnly) {
    Close();
    error_.clear();
    const HeaderCheck check = CheckHeader(path);
    if (!check.error.empty()) {
        const std::string link = DBaseLinkNote(path);
        return Fail(path + ": " + (link.empty() ? std::string() : link + ". ") + check.error);
    }
    DBFHandle handle = nullptr;
    dbfOpenRefusal.clear();
    {
        const DbfExactPath exact(path.c_str());
        handle = DBFOpenLL(path.c_str(), readOnly ? "rb" : "rb+", DbfHooks());
    }
    if (!handle) {
        if (!dbfOpenRefusal.empty()) return Fail(path + ": " + dbfOpenRefusal + ".");
        return Fail(path + ": shapelib cannot open the table.");
    }
    if (check.widthsNeedFixing && int(check.trueWidths.size()) == handle->nFields) {
        // Older tables carry a decimal count on a character field: the record length says
        // the low byte alone is its width.
        int offset = 1;
        for (int i = 0; i < handle->nFields; ++i) {
            handle->panFieldSize[i] = check.trueWidths[size_t(i)];
            if (handle->pachFieldType[i] == 'C') handle->panFieldDecimals[i] = 0;
            handle->panFieldOffset[i] = offset;
            offset += check.trueWidths[size_t(i)];
        }
    }
    handle_ = handle;
    path_ = path;
    readOnly_ = readOnly;
    if (keyField_ >= 0) MapKeys();
    return true;
}

void CDBaseTable::Close() {
    if (handle_) DBFClose(H(handle_));
    handle_ = nullptr;
    pendingRecord_ = -2;
    pending_.clear();
    keys_.clear();
}

int CDBaseTable::FieldCount() const {
    return handle_ ? DBFGetFieldCount(H(handle_)) : 0;
}

std::string CDBaseTable::FieldName(int index) const {
    if (index < 0 || index >= FieldCount()) return {};
    char name[XBASE_FLDNAME_LEN_READ + 1] = {};
    DBFGetFieldInfo(H(handle_), index, name, nullptr, nullptr);
    return name;
}

char CDBaseTable::FieldType(int index) const {
    if (index < 0 || index >= FieldCount()) return 0;
    return DBFGetNativeFieldType(H(handle_), index);
}

int CDBaseTable::FieldLength(int index) const {
    if (index < 0 || index >= FieldCount()) return 0;
    return H(handle_)->panFieldSize[index];
}

int CDBaseTable::FieldDecimals(int index) const {
    if (index < 0 || index >= FieldCount()) return 0;
    return H(handle_)->panFieldDecimals[index];
}

int CDBaseTable::FieldIndex(const std::string& name) const {
    for (int i = 0; i < FieldCount(); ++i)
        if (FieldName(i) == name) return i;
    return -1;
}

int CDBaseTable::RecordCount() const {
    return handle_ ? DBFGetRecordCount(H(handle_)) : 0;
}

std::string CDBaseTable::GetFieldValue(int record, int field) const {
    if (record < 0 || record >= RecordCount() || field < 0 || field >= FieldCount()) return {};
    // Other writers mark an empty number with asterisks.
    if (DBFIsAttributeNULL(H(handle_), record, field)) return {};
    const char* raw = DBFReadStringAttribute(H(handle_), record, field);
    if (!raw) return {};
    // shapelib strips numbers already; a character field keeps its trailing blanks.
    std::string text(raw);
    text.erase(text.find_last_not_of(' ') + 1);
    return FieldType(field) == 'C' ? text : TrimmedText(text, " ");
}

std::string CDBaseTable::GetFieldValue(int record, const std::string& name) const {
    return GetFieldValue(record, FieldIndex(name));
}

bool CDBaseTable::IsDeleted(int record) const {
    if (record < 0 || record >= RecordCount()) return false;
    return DBFIsRecordDeleted(H(handle_), record) != 0;
}

void CDBaseTable::AddNew() {
    pendingRecord_ = -1;
    pending_.clear();
    error_.clear();
}

bool CDBaseTable::Edit(int record) {
    if (record < 0 || record >= RecordCount()) return Fail("No such record.");
    pendingRecord_ = record;
    pending_.clear();
    error_.clear();
    return true;
}

bool CDBaseTable::SetFieldValue(const std::string& name, const std::string& value) {
    if (!handle_ || pendingRecord_ == -2) return Fail("No record is being edited.");
    const int field = FieldIndex(name);
    if (field < 0) return Fail("The table has no field " + name + ".");
    if (FieldType(field) == 'C') {
        pending_[field] = value.substr(0, size_t(FieldLength(field)));
        return true;
    }
    if (TrimmedText(value, " ").empty()) {
        pending_[field].clear();
        return true;
    }
    const auto number = FormatNumericField(value, FieldLength(field), FieldDecimals(field));
    if (!number) return Fail("The value \"" + value + "\" does not fit field " + name + ".");
    pending_[field] = *number;
    return true;
}

bool CDBaseTable::Update() {
    if (!handle_ || pendingRecord_ == -2) return Fail("No record is being edited.");
    if (readOnly_) return Fail("The table is open for reading only.");
    DBFHandle handle = H(handle_);
    const int recordsBefore = DBFGetRecordCount(handle);
    const int record = pendingRecord_ == -1 ? recordsBefore : pendingRecord_;
    bool written = true;
    for (int field = 0; field < FieldCount(); ++field) {
        const auto value = pending_.find(field);
        if (value == pending_.end() && pendingRecord_ != -1) continue;
        const std::string text = value == pending_.end() ? std::string() : value->second;
        if (text.empty())
            written = DBFWriteNULLAttribute(handle, record, field) && written;
        else
            written =
                DBFWriteAttributeDirectly(handle, record, field, const_cast<char*>(text.c_str())) && written;
    }
    // The record and the header's count reach the file before the call returns.
    DbfDateToday(handle);
    DBFUpdateHeader(handle);
    pendingRecord_ = -2;
    pending_.clear();
    if (const int error = DbfWriteError(handle)) {
        const std::string path = path_;
        CloseAfterWriteFailure(recordsBefore);
        return Fail("The record could not be written to " + path + ": " + std::strerror(error) +
                    ". The table " + "keeps the " + std::to_string(recordsBefore) +
                    " records written before.");
    }
    if (!written) return Fail("The record could not be written to " + path_ + ".");
    if (keyField_ >= 0) keys_[GetFieldValue(record, keyField_)] = record;
    return true;
}

void CDBaseTable::CloseAfterWriteFailure(int goodRecords) {
    DBFHandle handle = H(handle_);
    const off_t headerLength = handle->nHeaderLength, recordLength = handle->nRecordLength;
    // Nothing reaches the file any more (the hooks refuse after the error), not even at close.
    DBFClose(handle);
    handle_ = nullptr;
    keys_.clear();
    // The file is cut back to the records known whole and its header counts just those: the
    // header itself was never rewritten from the failing stream.
    const int fd = OpenRegularFile(path_, O_RDWR);
    if (fd < 0) return;
    if (::ftruncate(fd, headerLength + off_t(goodRecords) * recordLength) == 0) {
        const unsigned char count[4] = {uint8_t(goodRecords), uint8_t(goodRecords >> 8),
                                        uint8_t(goodRecords >> 16), uint8_t(goodRecords >> 24)};
        if (::pwrite(fd, count, sizeof count, 4) != ssize_t(sizeof count)) {
            // In place, in a block the file has: only a failing device refuses it.
        }
    }
    ::close(fd);
}

void CDBaseTable::CancelUpdate() {
    pendingRecord_ = -2;
    pending_.clear();
}

bool CDBaseTable::SetKeyField(const std::string& name) {
    const int field = FieldIndex(name);
    if (field < 0) return Fail("The table has no field " + name + ".");
    keyField_ = field;
    MapKeys();
    return true;
}

void CDBaseTable::MapKeys() {
    keys_.clear();
    for (int record = 0; record < RecordCount(); ++record)
        if (!IsDeleted(record)) keys_[GetFieldValue(record, keyField_)] = record;
}

int CDBaseTable::Seek(const std::string& key) const {
    const auto found = keys_.find(key);
    return found == keys_.end() ? -1 : found->second;
}

int CScanApp::CreateDBaseFile(const char* path, const od_fld* fields, int count, int identPosition) {
    // IDENT is the key the log tables are searched by; CDBaseTable maps it in memory, so no
    // index file is made for it.
    (void)identPosition;
    if (!path || !fields || count <= 0) return 1;
    // The table is made under a name of its own beside the one asked for, then takes that name
    // only when no file has it: a file already there is never emptied or replaced.
    static int serial = 0;
    const std::filesystem::path wanted(path);
    const std::filesystem::path made =
        wanted.parent_path() / ("." + wanted.filename().string() + "." + std::to_string(::getpid()) + "-" +
                                std::to_string(++serial) + ".new.dbf");
    DBFHandle handle = nullptr;
    {
        const DbfExactPath exact(made.c_str());
        dbfOpenError = 0;
        handle = DBFCreateLL(made.c_str(), "LDID/87", DbfHooks());
    }
    if (!handle) {
        // The caller reports why: the hooks kept the open's own reason.
        errno = dbfOpenError ? dbfOpenError : EIO;
        return 2;
    }
    DbfDateToday(handle);
    int result = 0;
    for (int i = 0; i < count && result == 0; ++i) {
        char name[11] = {};
        std::memcpy(name, fields[i].name, 10);
        // A character field's decimal count would be read as its width's high byte: written 0.
        const int decimals = fields[i].type == 'C' ? 0 : fields[i].decimals;
        if (DBFAddNativeFieldType(handle, name, fields[i].type, fields[i].length, decimals) < 0) result = 3;
    }
    // The header goes out while the file's own error can still be read.
    if (result == 0) DBFUpdateHeader(handle);
    int error = DbfWriteError(handle);
    if (result == 0 && error != 0) result = 2;
    DBFClose(handle);
    if (result == 0 && !RenameWithoutReplacing(made.string(), path)) {
        error = errno;
        result = 4;
    }
    if (result != 0) RemoveFile(made.string());
    // The caller reports why the table could not be made.
    errno = error;
    return result;
}
