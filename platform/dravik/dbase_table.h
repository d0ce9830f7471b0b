// dBASE III tables, as the log writers, the traffic analyzer and the dBASE window keep them.
//
// A table is declared as an array of 32-byte field descriptors (od_fld, the layout of the
// file's own descriptors) and made with CScanApp::CreateDBaseFile. CDBaseTable opens one,
// refusing a file whose header does not fit it, and reads and writes its records as text:
//
//   CDBaseTable table;
//   if (!table.Open(path)) report(table.LastError());
//   table.AddNew();
//   table.SetFieldValue("FREQUENCY", "145.500000");
//   if (!table.Update()) report(table.LastError());   // on disk, header count too
//
// Seeking by key uses a map of the key column built in memory when the key field is named:
// no index files are made or read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#pragma pack(push, 1)
struct od_fld {
    char name[11]; // NUL-padded
    char type;     // 'C' character, 'N' numeric
    uint8_t reserved1[4];
    uint8_t length;
    uint8_t decimals;
    uint8_t reserved2[14];
};
#pragma pack(pop)
static_assert(sizeof(od_fld) == 32);
static_assert(offsetof(od_fld, length) == 16);

constexpr od_fld DbfField(const char* name, char type, uint8_t length, uint8_t decimals) {
    od_fld field{};
    for (int i = 0; i < 10 && name[i]; ++i)
        field.name[i] = name[i];
    field.type = type;
    field.length = length;
    field.decimals = decimals;
    return field;
}

// `value` (a decimal number as text) written to a numeric field of `width` and `decimals`:
// right-aligned, with fewer decimals when the number would not fit otherwise. Empty when even
// without decimals the sign and the whole digits do not fit, or the text is not a number.
std::optional<std::string> FormatNumericField(const std::string& value, int width, int decimals);

// When the name `path` is a symbolic link: that it is one and where it leads, in words to follow
// a table's name ("it is a symbolic link to \"/x/t.dbf\", which does not exist"). "" otherwise. A
// table's failures at such a name tell this instead of what the link made of them ("File
// exists" for a link that leads nowhere, "too short" for one to another file).
std::string DBaseLinkNote(const std::string& path);

class CDBaseTable {
public:
    CDBaseTable();
    ~CDBaseTable();
    CDBaseTable(const CDBaseTable&) = delete;
    CDBaseTable& operator=(const CDBaseTable&) = delete;

    // Opens an existing table for reading and writing (`readOnly`: reading only). FALSE, with
    // LastError, for a missing file or one whose header does not match its length.
    bool Open(const std::string& path, bool readOnly = false);
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }
    const std::string& Path() const { return path_; }
    const std::string& LastError() const { return error_; }

    int FieldCount() const;
    std::string FieldName(int index) const;
    char FieldType(int index) const;
    int FieldLength(int index) const;
    int FieldDecimals(int index) const;
    int FieldIndex(const std::string& name) const; // -1 when none
    int RecordCount() const;

    // The text of a field of a record, trailing (and for numbers leading) blanks removed.
    std::string GetFieldValue(int record, int field) const;
    std::string GetFieldValue(int record, const std::string& name) const;
    bool IsDeleted(int record) const;

    // A new record (AddNew) or an existing one (Edit) gets the values set by name; Update
    // writes it. Fields not set stay blank (new) or keep their values (edited).
    void AddNew();
    bool Edit(int record);
    bool SetFieldValue(const std::string& name, const std::string& value);
    bool Update();
    void CancelUpdate();

    // The key column for Seek; its values are mapped in memory (the last record of a key wins).
    bool SetKeyField(const std::string& name);
    // The record whose key field holds `key`, or -1.
    int Seek(const std::string& key) const;

private:
    bool Fail(const std::string& text);
    void MapKeys();
    // After a write failed: closes the table and leaves on disk the header and the first
    // `goodRecords` records, which were whole before the failed update began.
    void CloseAfterWriteFailure(int goodRecords);

    void* handle_ = nullptr; // shapelib's DBFHandle
    std::string path_;
    std::string error_;
    bool readOnly_ = false;
    int pendingRecord_ = -2; // -2 none, -1 a new record, else the record edited
    std::map<int, std::string> pending_;
    int keyField_ = -1;
    std::map<std::string, int> keys_;
};
