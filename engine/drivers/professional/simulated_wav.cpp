// RIFF/WAVE layout reader of the simulated receivers' recordings.
#include "drivers/professional/simulated_wav.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

DWORD le32(const BYTE* bytes) {
    return DWORD(bytes[0]) | (DWORD(bytes[1]) << 8) | (DWORD(bytes[2]) << 16) | (DWORD(bytes[3]) << 24);
}

WORD le16(const BYTE* bytes) {
    return WORD(bytes[0] | (bytes[1] << 8));
}

// Reads exactly `length` bytes at `offset`; false on any failure or a short read.
bool simulated_wav_read_at(int fd, std::uint64_t offset, BYTE* buffer, DWORD length) {
    DWORD done = 0;
    while (done < length) {
        const ssize_t got = pread(fd, buffer + done, length - done, off_t(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += DWORD(got);
    }
    return true;
}

bool id_is(const BYTE* id, const char* name) {
    return std::memcmp(id, name, 4) == 0;
}

} // namespace

int wave_read_layout(int fd, wave_layout* layout, wave_chunk_observer observer, void* context) {
    if (layout == nullptr) return WAVE_E_OPEN;
    *layout = {};
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0 || info.st_size < 0) return WAVE_E_OPEN;
    const std::uint64_t file_size = std::uint64_t(info.st_size);

    BYTE header[12];
    if (file_size < sizeof header) return WAVE_E_HEADER;
    if (!simulated_wav_read_at(fd, 0, header, sizeof header)) return WAVE_E_READ;
    if (!id_is(header, "RIFF") || !id_is(header + 8, "WAVE")) return WAVE_E_HEADER;

    std::uint64_t position = sizeof header;
    while (position + 8 <= file_size) {
        BYTE chunk[8];
        if (!simulated_wav_read_at(fd, position, chunk, sizeof chunk)) return WAVE_E_READ;
        const DWORD length = le32(chunk + 4);
        const std::uint64_t body = position + 8;
        // A chunk may not claim more than the file holds; the padding byte of an odd chunk
        // at the very end may be missing.
        if (body + length > file_size) return WAVE_E_CHUNK_LENGTH;

        if (id_is(chunk, "fmt ")) {
            if (length < WAVE_FMT_BYTES) return WAVE_E_SHORT_CHUNK;
            BYTE fields[WAVE_FMT_BYTES];
            if (!simulated_wav_read_at(fd, body, fields, sizeof fields)) return WAVE_E_READ;
            layout->format = {le16(fields),     le16(fields + 2),  le32(fields + 4),
                              le32(fields + 8), le16(fields + 12), le16(fields + 14)};
        } else if (id_is(chunk, "auxi")) {
            if (length < WAVE_AUXI_BYTES) return WAVE_E_SHORT_CHUNK;
            BYTE fields[WAVE_AUXI_BYTES];
            if (!simulated_wav_read_at(fd, body, fields, sizeof fields)) return WAVE_E_READ;
            layout->aux = {le32(fields + 32), le32(fields + 40), le32(fields + 44)};
        } else if (id_is(chunk, "data")) {
            // Positions are kept in 32 bits, as in the device record.
            if (body + length > 0xFFFFFFFFull) return WAVE_E_CHUNK_LENGTH;
            layout->data_start = DWORD(body);
            layout->data_length = length;
            const WORD align = layout->format.block_align;
            layout->data_size = align != 0 ? length - length % align : length;
            if (observer != nullptr) observer(context, reinterpret_cast<const char*>(chunk), length, *layout);
            return WAVE_OK;
        }
        if (observer != nullptr) observer(context, reinterpret_cast<const char*>(chunk), length, *layout);
        position = body + length + (length & 1);
    }
    return WAVE_E_NO_DATA;
}
