// The status delta codec. Each item carries one field of the device image; the table below
// names where each tag's field lives, and the encoder emits the items in table order.
#include "core/status_codec.h"

#include "engine/scan_records.h"

#include <cstddef>
#include <cstring>

namespace {

// Turns two byte images of a device record into a string of the fields that changed, and stores
// such a string back into another record. The encoder compares the scalar fields, then the status
// words, then the 16-byte fields, while a small writer collects the items in a local buffer before
// the caller's memory is touched. The decoder walks the string twice, first to check its lengths
// and then to store the payloads. Both directions size a payload from the tag alone, so a table
// entry's tag must match the width of its field.
struct delta_field {
    BYTE tag;
    std::size_t offset; // in the device image
};

// Payload width from the tag's top two bits: a reader skips tags it does not know by it.
constexpr DWORD payload_size(BYTE tag) {
    // Tag 0x40 shifts down to 1 and carries 2 bytes; 0xC1 shifts down to 3 and carries 16.
    constexpr DWORD sizes[4] = {1, 2, 4, 16};
    return sizes[tag >> 6];
}

constexpr BYTE TAG_END = 0x00;
// Kept out of both tables because its payload names the word it belongs to.
constexpr BYTE TAG_STATUS_WORD = 0x82;
constexpr DWORD STATUS_WORDS = 20;
constexpr WORD STATUS_WORD_PRESENT = 0x4000; // only words marked present are sent

constexpr delta_field fields_before_words[] = {
    {0x01, offsetof(device, signal)},       {0x02, offsetof(device, driver_byte)},
    {0x03, offsetof(device, live_byte_3)},  {0x04, offsetof(device, live_byte_4)},
    {0x05, offsetof(device, live_byte_5)},  {0x06, offsetof(device, live_byte_6)},
    {0x07, offsetof(device, live_byte_7)},  {0x40, offsetof(device, live_value_a)},
    {0x41, offsetof(device, live_value_b)}, {0x80, offsetof(device, status_flags)},
    {0x81, offsetof(device, live_value_d)},
};
constexpr delta_field fields_after_words[] = {
    {0xC0, offsetof(device, text_1)},
    {0xC1, offsetof(device, text_2)},
    {0xC2, offsetof(device, text_3)},
};
constexpr std::size_t status_words_offset = offsetof(device, status_words);

const delta_field* find_field(BYTE tag) {
    for (const delta_field& field : fields_before_words)
        if (field.tag == tag) return &field;
    for (const delta_field& field : fields_after_words)
        if (field.tag == tag) return &field;
    return nullptr;
}

WORD read_u16(const BYTE* p) {
    return WORD(p[0] | (p[1] << 8));
}

class delta_writer {
public:
    // Nothing checks the room here; STATUS_DELTA_MAX covers the worst case: 7*2 + 2*3 + 2*5 + 20*5
    // + 3*17 + 1 = 182. A new table entry needs that sum raised.
    void item(BYTE tag, const BYTE* payload) {
        bytes_[length_++] = tag;
        std::memcpy(bytes_ + length_, payload, payload_size(tag));
        length_ += payload_size(tag);
    }
    void field(const delta_field& field, const BYTE* current, const BYTE* previous) {
        const DWORD size = payload_size(field.tag);
        if (std::memcmp(current + field.offset, previous + field.offset, size) != 0)
            item(field.tag, current + field.offset);
    }
    DWORD finish(BYTE* out) {
        // No items means no end byte either, so 0 can only mean an empty delta.
        if (length_ == 0) return 0;
        bytes_[length_++] = TAG_END;
        if (out != nullptr) std::memcpy(out, bytes_, length_);
        return length_;
    }

private:
    BYTE bytes_[STATUS_DELTA_MAX];
    DWORD length_ = 0;
};

} // namespace

DWORD status_delta_encode(BYTE* out, const device* current, const device* previous) {
    if (current == nullptr || previous == nullptr) return 0;
    const auto* now = reinterpret_cast<const BYTE*>(current);
    const auto* before = reinterpret_cast<const BYTE*>(previous);
    delta_writer writer;
    for (const delta_field& field : fields_before_words)
        writer.field(field, now, before);
    for (DWORD index = 0; index < STATUS_WORDS; ++index) {
        const WORD value = read_u16(now + status_words_offset + 2 * index);
        if (!(value & STATUS_WORD_PRESENT) || value == read_u16(before + status_words_offset + 2 * index))
            continue;
        // Word 5 with value 0x4123 goes out as 82 23 41 00 05.
        const BYTE payload[4] = {BYTE(value), BYTE(value >> 8), 0, BYTE(index)};
        writer.item(TAG_STATUS_WORD, payload);
    }
    for (const delta_field& field : fields_after_words)
        writer.field(field, now, before);
    return writer.finish(out);
}

WORD status_delta_decode(const BYTE* data, DWORD length, device* record) {
    if (data == nullptr || record == nullptr) return SCAN_E_NULL_BUFFER;
    // Walk the items first: a string that runs past its length is refused before any field
    // of the record changes.
    DWORD end = 0;
    for (;;) {
        if (end >= length) return SCAN_E_BAD_ARGUMENT;
        const BYTE tag = data[end];
        if (tag == TAG_END) break;
        // The test above keeps end below length, so the subtraction cannot wrap. With length 2,
        // the bytes 40 11 are refused: 2 payload bytes wanted, 1 left.
        if (payload_size(tag) > length - end - 1) return SCAN_E_BAD_ARGUMENT;
        end += 1 + payload_size(tag);
    }

    auto* image = reinterpret_cast<BYTE*>(record);
    // Bytes after the end byte are ignored, and a repeated tag leaves its last value.
    for (DWORD at = 0; at < end; at += 1 + payload_size(data[at])) {
        const BYTE tag = data[at];
        const BYTE* payload = data + at + 1;
        if (tag == TAG_STATUS_WORD) {
            // The remainder keeps the write inside the status words whatever index arrives: 23
            // lands on word 3.
            const DWORD index = payload[3] % STATUS_WORDS;
            std::memcpy(image + status_words_offset + 2 * index, payload, 2);
        } else if (const delta_field* field = find_field(tag)) {
            std::memcpy(image + field->offset, payload, payload_size(tag));
        }
    }
    return SCAN_OK;
}
