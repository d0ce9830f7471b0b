#include "dravik/blob_layouts.h"

#include <algorithm>
#include <cstring>

namespace {

bool Inside(const Blob& blob, BlobField field) {
    return field.End() <= blob.Size();
}

} // namespace

uint32_t BlobNumber(const Blob& blob, BlobField field) {
    if (!Inside(blob, field) || field.width > 4) return 0;
    uint32_t value = 0;
    for (int i = field.width - 1; i >= 0; --i)
        value = value << 8 | blob.Data()[field.offset + i];
    return value;
}

void SetBlobNumber(Blob& blob, BlobField field, uint32_t value) {
    if (!Inside(blob, field) || field.width > 4) return;
    for (int i = 0; i < field.width; ++i)
        blob.Data()[field.offset + i] = uint8_t(value >> (8 * i));
}

float BlobFloat(const Blob& blob, BlobField field) {
    const uint32_t bits = field.width == 4 ? BlobNumber(blob, field) : 0;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void SetBlobFloat(Blob& blob, BlobField field, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    if (field.width == 4) SetBlobNumber(blob, field, bits);
}

std::string ReadSlotText(const Blob& blob, BlobField slot) {
    if (slot.offset >= blob.Size()) return "";
    const auto* start = reinterpret_cast<const char*>(blob.Data() + slot.offset);
    const size_t room = std::min<size_t>(slot.width, blob.Size() - slot.offset);
    return std::string(start, strnlen(start, room));
}

void WriteSlotText(Blob& blob, BlobField slot, const std::string& text) {
    if (!Inside(blob, slot) || slot.width == 0) return;
    char* start = reinterpret_cast<char*>(blob.Data() + slot.offset);
    std::memset(start, 0, slot.width);
    std::memcpy(start, text.data(), std::min<size_t>(text.size(), slot.width - 1u));
}

void WriteUnterminatedText(Blob& blob, BlobField slot, const std::string& text, char pad) {
    if (!Inside(blob, slot)) return;
    char* start = reinterpret_cast<char*>(blob.Data() + slot.offset);
    std::memset(start, pad, slot.width);
    std::memcpy(start, text.data(), std::min<size_t>(text.size(), slot.width));
}
