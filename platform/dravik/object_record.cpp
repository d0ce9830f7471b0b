/*
 * Turns a tree of objects into nested length-prefixed records and back, with a memory budget that
 * limits how much a file may expand into. A record is a 10-byte header (type, version, payload
 * length, little-endian) and a payload: for known kinds the fields' length, the fields and two
 * counted lists of child records, for other kinds bytes kept as they are. Decoding passes one
 * budget down the recursion, so the whole tree draws on it. The cut-short test applies the same
 * layout to bytes that end too early, and the cost walk applies it to an open file without
 * building the tree. A change to the layout or the charges must therefore be made in the encoder,
 * decoder, cut-short test and cost walk together.
 */
#include "dravik/object_record.h"

#include "dravik/field_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <new>

#include <unistd.h>

namespace {

uint32_t ReadLittle32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Overwrites four bytes that must already be in the string; Append32 makes the room first.
void Put32(std::string* out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        (*out)[at + i] = char(uint8_t(v >> (8 * i)));
}

void Append32(std::string* out, uint32_t v) {
    out->append(4, '\0');
    Put32(out, out->size() - 4, v);
}

} // namespace

// Both lengths go out as zero and are filled in once the bytes after them are known. Their places
// are kept as offsets, not pointers, because the string may move as it grows. An object with 3
// bytes of fields and no children has a payload of 4 + 3 + 4 + 4 = 15 bytes, so its record takes
// 25.
void EncodeRecord(const Object& object, std::string* out) {
    Append32(out, object.Type());
    const uint16_t version = object.StreamVersion();
    out->push_back(char(version & 0xFF));
    out->push_back(char(version >> 8));
    const size_t lengthAt = out->size();
    Append32(out, 0);
    const size_t payloadAt = out->size();
    // A kept payload goes out byte for byte, with no fields length or lists added: whatever
    // structure it had is already inside it.
    if (auto* unknown = dynamic_cast<const UnknownObject*>(&object)) {
        out->append(unknown->m_payload);
    } else {
        const size_t fieldsAt = out->size();
        Append32(out, 0);
        FieldStream stream(out);
        // Exchange only reads the object when storing.
        const_cast<Object&>(object).Exchange(stream);
        Put32(out, fieldsAt, uint32_t(out->size() - fieldsAt - 4));
        for (int list = 0; list < 2; ++list) {
            Append32(out, uint32_t(object.List(list).size()));
            for (const Object* child : object.List(list))
                EncodeRecord(*child, out);
        }
    }
    Put32(out, lengthAt, uint32_t(out->size() - payloadAt));
}

RecordBudget RecordBudgetFor(size_t fileBytes) {
    // Dividing the limit instead of multiplying the size keeps the test itself from overflowing; a
    // size too big for the product gets SIZE_MAX.
    const size_t most = SIZE_MAX - kDecodedBytesAllowance;
    return RecordBudget{fileBytes > most / kDecodedBytesPerFileByte
                            ? SIZE_MAX
                            : fileBytes * kDecodedBytesPerFileByte + kDecodedBytesAllowance};
}

size_t DecodedObjectCost(size_t recordBytes) {
    // The object, the allocator's overhead, and its pointer in a list that may have doubled.
    constexpr size_t kObjectCost = sizeof(UnknownObject) + 16 + 2 * sizeof(Object*);
    return kObjectCost + recordBytes;
}

namespace {

// On success the caller owns the raw `object` in the result. On a failure, or when an allocation
// throws, the unique_ptr frees the part of the tree built so far, but what it charged to the
// budget stays spent.
DecodedRecord DecodeRecordWithin(const uint8_t* data, size_t size, bool fieldsOnly, int depth,
                                 RecordBudget* budget) {
    DecodedRecord result;
    if (depth >= kMaxRecordDepth) {
        result.status = RECORD_TOO_DEEP;
        return result;
    }
    if (size < kRecordHeaderSize) {
        result.status = RECORD_TRUNCATED;
        return result;
    }
    const uint32_t type = ReadLittle32(data);
    const uint16_t version = uint16_t(data[4] | data[5] << 8);
    const uint32_t length = ReadLittle32(data + 6);
    // The header check above keeps this subtraction from wrapping. With 30 bytes left, a length of
    // 20 passes and 21 is truncated.
    if (length > size - kRecordHeaderSize) {
        result.status = RECORD_TRUNCATED;
        return result;
    }
    const uint8_t* payload = data + kRecordHeaderSize;
    result.used = kRecordHeaderSize + length;
    // Each object is charged before it is filled: its own bytes stand for its fields or kept
    // payload; its children are charged as they come.
    const auto charge = [budget](size_t bytes) {
        const size_t cost = DecodedObjectCost(bytes);
        if (budget == nullptr) return true;
        if (cost > budget->left) return false;
        budget->left -= cost;
        return true;
    };
    std::unique_ptr<Object> object(NewObjectOfType(type));
    if (!object) {
        if (!charge(result.used)) {
            result.status = RECORD_TOO_LARGE;
            return result;
        }
        result.object =
            new UnknownObject(type, version, std::string(reinterpret_cast<const char*>(payload), length));
        return result;
    }
    // The length is tested first because the fields' length can be read only when four payload
    // bytes exist, and because `length - 4` would wrap below that.
    if (length < 4 || ReadLittle32(payload) > length - 4) {
        result.status = length < 4 ? RECORD_TRUNCATED : RECORD_BAD_LENGTH;
        return result;
    }
    const uint32_t fieldsLength = ReadLittle32(payload);
    if (!charge(kRecordHeaderSize + 4 + size_t(fieldsLength))) {
        result.status = RECORD_TOO_LARGE;
        return result;
    }
    FieldStream stream(payload + 4, fieldsLength, version);
    object->Exchange(stream);
    if (stream.Failed()) {
        result.status = RECORD_BAD_FIELDS;
        return result;
    }
    // With `fieldsOnly` the lists are neither read nor checked, yet the record's full length must
    // still fit in `data`, and `used` covers all of it.
    if (!fieldsOnly) {
        // The lists are found from the stored fields' length, not from where the stream stopped,
        // so field bytes that Exchange leaves unread do not shift them.
        size_t at = 4 + fieldsLength;
        for (int list = 0; list < 2; ++list) {
            // `at` never passes `length`: the fields were checked against it and each child is
            // decoded within what remains. The unsigned subtraction relies on that.
            if (length - at < 4) {
                result.status = RECORD_TRUNCATED;
                return result;
            }
            // The count is held against the bytes left before any child is decoded: 25 bytes can
            // hold at most two 10-byte headers, so a count of 3 is refused.
            const uint32_t count = ReadLittle32(payload + at);
            at += 4;
            // Every child takes at least a record header: a count the bytes cannot hold lies.
            if (count > (length - at) / kRecordHeaderSize) {
                result.status = RECORD_BAD_LENGTH;
                return result;
            }
            for (uint32_t i = 0; i < count; ++i) {
                DecodedRecord child = DecodeRecordWithin(payload + at, length - at, false, depth + 1, budget);
                std::unique_ptr<Object> owned(child.object);
                if (child.status != RECORD_OK) {
                    result.status = child.status;
                    return result;
                }
                at += child.used;
                // The child is released only after push_back has succeeded; if the list cannot
                // grow, `owned` still frees it.
                owned->m_owner = object.get();
                object->List(list).push_back(owned.get());
                owned.release();
            }
        }
        // Bytes left over after the second list make the record malformed rather than being
        // skipped.
        if (at != length) {
            result.status = RECORD_BAD_LENGTH;
            return result;
        }
    }
    result.object = object.release();
    return result;
}

} // namespace

// Turns running out of memory into a status, so callers see it as they see a spent budget. A null
// `budget` sets no limit.
DecodedRecord DecodeRecord(const uint8_t* data, size_t size, bool fieldsOnly, int depth,
                           RecordBudget* budget) {
    try {
        return DecodeRecordWithin(data, size, fieldsOnly, depth, budget);
    } catch (const std::bad_alloc&) {
        // What was built so far went with its owners; the file is too large for this memory.
        DecodedRecord result;
        result.status = RECORD_TOO_LARGE;
        return result;
    }
}

namespace {

// Whether a whole record of a known kind starts anywhere in `data` after its first byte. The
// candidates share one budget, so bytes full of likely headers cost linear time.
bool KnownRecordAfterStart(const uint8_t* data, size_t size, RecordBudget* budget) {
    for (size_t at = 1; at + kRecordHeaderSize <= size; ++at) {
        // The cheap test comes first: most offsets fall out on their length, before an object is
        // made to try the type or a decode is started.
        if (ReadLittle32(data + at + 6) > size - at - kRecordHeaderSize) continue;
        if (!std::unique_ptr<Object>(NewObjectOfType(ReadLittle32(data + at)))) continue;
        const DecodedRecord record = DecodeRecord(data + at, size - at, false, 0, budget);
        const std::unique_ptr<Object> owned(record.object);
        // Bytes the budget cannot judge count as holding one: they are kept.
        if (record.status == RECORD_OK || record.status == RECORD_TOO_LARGE) return true;
    }
    return false;
}

// True when the bytes agree with the start of a record whose stated length runs past them, as when
// a header promises 40 payload bytes and 25 follow. Anything that contradicts the layout before
// the bytes run out answers false.
bool CutShortWithin(const uint8_t* data, size_t size, int depth, RecordBudget* budget) {
    if (size < kRecordHeaderSize) return true;
    const uint32_t length = ReadLittle32(data + 6);
    if (length <= size - kRecordHeaderSize || depth >= kMaxRecordDepth) return false;
    std::unique_ptr<Object> object(NewObjectOfType(ReadLittle32(data)));
    // Bytes whose layout is not known here (another kind's payload, fields cut short) pass
    // only when no whole record hides in them.
    if (!object) return !KnownRecordAfterStart(data, size, budget);
    const uint8_t* payload = data + kRecordHeaderSize;
    const size_t have = size - kRecordHeaderSize;
    if (have < 4) return true;
    const uint32_t fieldsLength = ReadLittle32(payload);
    // `length` exceeds `have`, which is at least 4 here, so the subtraction cannot wrap.
    if (fieldsLength > length - 4) return false;
    if (fieldsLength > have - 4) return !KnownRecordAfterStart(data, size, budget);
    FieldStream stream(payload + 4, fieldsLength, uint16_t(data[4] | data[5] << 8));
    object->Exchange(stream);
    if (stream.Failed()) return false;
    size_t at = 4 + size_t(fieldsLength);
    for (int list = 0; list < 2; ++list) {
        if (have - at < 4) return true;
        const uint32_t count = ReadLittle32(payload + at);
        at += 4;
        // The count is measured against the promised `length`, not the bytes present, since the
        // missing bytes would have held the remaining children.
        if (count > (length - at) / kRecordHeaderSize) return false;
        for (uint32_t i = 0; i < count; ++i) {
            const DecodedRecord child = DecodeRecordWithin(payload + at, have - at, false, depth + 1, budget);
            const std::unique_ptr<Object> owned(child.object);
            // The first child that does not decode settles the answer: if it is itself cut short,
            // so is its parent; if its bytes are all there but wrong, this is damage, not a torn
            // end.
            if (child.status != RECORD_OK) return CutShortWithin(payload + at, have - at, depth + 1, budget);
            at += child.used;
        }
    }
    // Its contents end before the bytes do, yet its length runs past them: the length lies.
    return false;
}

} // namespace

bool IsCutShortRecord(const uint8_t* data, size_t size) {
    RecordBudget budget = RecordBudgetFor(size);
    try {
        return CutShortWithin(data, size, 0, &budget);
    } catch (const std::bad_alloc&) {
        // With no memory to judge the bytes they are not called cut short, because a cut-short
        // tail may be overwritten by the next append.
        return false;
    }
}

namespace {

// The file's bytes read forward in pieces: the cost walk looks at a few bytes of each record.
class RecordPieces {
public:
    RecordPieces(int fd, uint64_t size) : fd_(fd), size_(size) {}
    // The little-endian 32-bit word at `offset` (or the record header's first 10 bytes, with
    // `bytes`); false when the file cannot give them.
    bool Read(uint64_t offset, uint8_t* out, size_t bytes) {
        if (offset + bytes > size_) return false;
        // Bytes outside the held piece start a new piece at `offset`. With bytes 0 to 65535 held,
        // a 10-byte read at 65530 refills from 65530, so a request never straddles two pieces.
        // `bytes` must not exceed the buffer.
        if (offset < start_ || offset + bytes > start_ + held_) {
            start_ = offset;
            held_ = 0;
            while (held_ < bytes) {
                const ssize_t got =
                    pread(fd_, buffer_ + held_, sizeof buffer_ - held_, off_t(start_ + held_));
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) return false;
                held_ += size_t(got);
            }
        }
        std::memcpy(out, buffer_ + (offset - start_), bytes);
        return true;
    }
    bool Read32(uint64_t offset, uint32_t* value) {
        uint8_t bytes[4];
        if (!Read(offset, bytes, 4)) return false;
        *value = ReadLittle32(bytes);
        return true;
    }

private:
    int fd_;
    uint64_t size_;
    uint64_t start_ = 0;
    size_t held_ = 0;
    uint8_t buffer_[65536];
};

// kStopped means the walk met something it could not follow, which says nothing about the cost.
enum class RecordCostWalk { kWithin, kExceeds, kStopped };

// The record at `offset` (`size` bytes left for it), charged to `budget` as DecodeRecord charges
// it; `*used` receives its length.
RecordCostWalk WalkRecordCost(RecordPieces& pieces, std::map<uint32_t, bool>& known, uint64_t offset,
                              uint64_t size, int depth, RecordBudget& budget, uint64_t* used) {
    if (depth >= kMaxRecordDepth || size < kRecordHeaderSize) return RecordCostWalk::kStopped;
    uint8_t header[kRecordHeaderSize];
    if (!pieces.Read(offset, header, sizeof header)) return RecordCostWalk::kStopped;
    const uint32_t type = ReadLittle32(header);
    const uint32_t length = ReadLittle32(header + 6);
    if (length > size - kRecordHeaderSize) return RecordCostWalk::kStopped;
    *used = kRecordHeaderSize + uint64_t(length);
    const auto charge = [&budget](uint64_t bytes) {
        const size_t cost = DecodedObjectCost(size_t(bytes));
        if (cost > budget.left) return false;
        budget.left -= cost;
        return true;
    };
    // Whether a type is known is found by making an object of it, so the answer is kept and each
    // type is tried once per walk.
    auto kind = known.find(type);
    if (kind == known.end())
        kind = known.emplace(type, std::unique_ptr<Object>(NewObjectOfType(type)) != nullptr).first;
    if (!kind->second) return charge(*used) ? RecordCostWalk::kWithin : RecordCostWalk::kExceeds;
    const uint64_t payload = offset + kRecordHeaderSize;
    uint32_t fieldsLength = 0;
    if (length < 4 || !pieces.Read32(payload, &fieldsLength) || fieldsLength > length - 4)
        return RecordCostWalk::kStopped;
    // The fields are charged by their stored length and skipped, not parsed, so bad fields go
    // unnoticed here.
    if (!charge(kRecordHeaderSize + 4 + uint64_t(fieldsLength))) return RecordCostWalk::kExceeds;
    uint64_t at = 4 + uint64_t(fieldsLength);
    for (int list = 0; list < 2; ++list) {
        uint32_t count = 0;
        if (length - at < 4 || !pieces.Read32(payload + at, &count)) return RecordCostWalk::kStopped;
        at += 4;
        if (count > (length - at) / kRecordHeaderSize) return RecordCostWalk::kStopped;
        for (uint32_t i = 0; i < count; ++i) {
            uint64_t child = 0;
            const RecordCostWalk walked =
                WalkRecordCost(pieces, known, payload + at, length - at, depth + 1, budget, &child);
            if (walked != RecordCostWalk::kWithin) return walked;
            at += child;
        }
    }
    return at == length ? RecordCostWalk::kWithin : RecordCostWalk::kStopped;
}

} // namespace

// True only when the charges pass the budget before the walk meets a malformed or unreadable
// record; false is no promise that decoding will succeed. The budget is taken by value, so the
// caller's own stays unspent for the decode.
bool RecordsSurelyExceed(int fd, uint64_t size, RecordBudget budget) {
    try {
        const auto pieces = std::make_unique<RecordPieces>(fd, size);
        std::map<uint32_t, bool> known;
        for (uint64_t at = 0; at < size;) {
            uint64_t used = 0;
            const RecordCostWalk walked = WalkRecordCost(*pieces, known, at, size - at, 0, budget, &used);
            if (walked != RecordCostWalk::kWithin) return walked == RecordCostWalk::kExceeds;
            // `used` is at least a header's size after kWithin, so the loop always moves forward.
            at += used;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return false;
}
