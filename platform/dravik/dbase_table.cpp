#include "dravik/dbase_table.h"

#include "dravik/scan_app.h"
#include "dravik/trimmed_text.h"

#include <shapefil.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

DBFHandle H(void* handle) {
    return static_cast<DBFHandle>(handle);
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
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        check.error = "The file cannot be opened.";
        return check;
    }
    const auto size = uint64_t(file.tellg());
    file.seekg(0);
    unsigned char header[32];
    if (size < 32 || !file.read(reinterpret_cast<char*>(header), 32)) {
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
    if (!file.read(reinterpret_cast<char*>(fields.data()), std::streamsize(fields.size()))) {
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
    if (!check.error.empty()) return Fail(path + ": " + check.error);
    DBFHandle handle = DBFOpen(path.c_str(), readOnly ? "rb" : "rb+");
    if (!handle) return Fail(path + ": shapelib cannot open the table.");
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
    const int record = pendingRecord_ == -1 ? DBFGetRecordCount(handle) : pendingRecord_;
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
    DBFUpdateHeader(handle);
    pendingRecord_ = -2;
    pending_.clear();
    if (!written) return Fail("The record could not be written to " + path_ + ".");
    if (keyField_ >= 0) keys_[GetFieldValue(record, keyField_)] = record;
    return true;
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
    DBFHandle handle = DBFCreate(path);
    if (!handle) return 2;
    int result = 0;
    for (int i = 0; i < count && result == 0; ++i) {
        char name[11] = {};
        std::memcpy(name, fields[i].name, 10);
        // A character field's decimal count would be read as its width's high byte: written 0.
        const int decimals = fields[i].type == 'C' ? 0 : fields[i].decimals;
        if (DBFAddNativeFieldType(handle, name, fields[i].type, fields[i].length, decimals) < 0) result = 3;
    }
    DBFClose(handle);
    // shapelib names the file it makes with its own ".dbf" in place of whatever extension the
    // path has: the table is moved to the name asked for ("TRAFFIC.DBF" stays upper case).
    std::error_code error;
    const std::filesystem::path made = std::filesystem::path(path).replace_extension(".dbf");
    if (result == 0 && made != std::filesystem::path(path)) {
        std::filesystem::rename(made, path, error);
        if (error) {
            std::filesystem::remove(made, error);
            return 4;
        }
    }
    if (result != 0) std::remove(made.c_str());
    return result;
}
