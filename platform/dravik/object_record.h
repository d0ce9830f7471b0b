// The object file's record: the 4-byte little-endian type code, a 16-bit stream version, a
// 32-bit payload length and the payload. The payload is the kind's fields (a 32-bit length,
// then the fields) followed by the two child lists (each a 32-bit count, then that many
// records). Kinds the model does not know keep their payload as it was and write it back
// unchanged.
#pragma once

#include "dravik/object.h"

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr size_t kRecordHeaderSize = 10;
// Records nest no deeper than this; a deeper file is refused rather than risking the stack.
inline constexpr int kMaxRecordDepth = 32;

// Why a record (or a file of records) could not be read. 0 is success.
enum RecordStatus : int {
    RECORD_OK = 0,
    RECORD_TRUNCATED = 1,  // the bytes end inside a record
    RECORD_BAD_LENGTH = 2, // a length or count that the bytes cannot hold
    RECORD_TOO_DEEP = 3,   // nesting beyond kMaxRecordDepth
    RECORD_BAD_FIELDS = 4, // a known kind's fields do not load
    RECORD_TOO_LARGE = 5,  // the objects would take more memory than the budget allows
};

// What the objects decoded from one file may take in memory, estimated: an object costs its
// in-memory size (at least an UnknownObject's and its place in its parent's list) plus its
// record's bytes. A file of many tiny records would otherwise take some 25 times its size.
struct RecordBudget {
    size_t left;
};
// Decoded objects may take this many times their file's bytes, plus a small allowance (real
// files take about twice their size).
inline constexpr size_t kDecodedBytesPerFileByte = 4;
inline constexpr size_t kDecodedBytesAllowance = 1u << 20;
RecordBudget RecordBudgetFor(size_t fileBytes);
// The estimated cost of one decoded object from a record of `recordBytes`.
size_t DecodedObjectCost(size_t recordBytes);
// Whether the objects that the file behind `fd` (`size` bytes of records) would decode to
// surely cost more than `budget`: judged from the records' headers and child counts alone, read
// in small pieces, so that a file the budget refuses is refused before it is read whole. A walk
// that meets damage (or a read that fails) stops and answers false: decoding tells what is wrong.
bool RecordsSurelyExceed(int fd, uint64_t size, RecordBudget budget);

// An object of a kind this model does not know, kept whole.
class UnknownObject : public Object {
public:
    UnknownObject(uint32_t type, uint16_t version, std::string payload)
        : Object(type), m_version(version), m_payload(std::move(payload)) {}
    uint16_t StreamVersion() const override { return m_version; }
    uint16_t m_version;
    std::string m_payload;
};

void EncodeRecord(const Object& object, std::string* out);

struct DecodedRecord {
    Object* object = nullptr; // owned by the caller
    int status = RECORD_OK;
    size_t used = 0; // bytes of the whole record
};
// One record from `data`. With `fieldsOnly` the children are skipped (not built), which is
// all a label needs. With a `budget`, every object decoded is charged to it, and a record whose
// objects exceed what is left is refused (RECORD_TOO_LARGE), as is one that runs out of memory.
DecodedRecord DecodeRecord(const uint8_t* data, size_t size, bool fieldsOnly = false, int depth = 0,
                           RecordBudget* budget = nullptr);

// Whether `size` bytes are one record cut short at their end and nothing more: what an append
// the power cut interrupted leaves, safe to write over. False for a record whole within them,
// and for damage: a record whose contents end before its length does, or whole records after
// its start (cutting there would lose them).
bool IsCutShortRecord(const uint8_t* data, size_t size);
