// Reading the RIFF/WAVE recordings that the simulated receivers replay into the wide-band
// stream: the "fmt " chunk (sample layout), the "auxi" chunk (centre frequency, IF and bandwidth
// of the recorded band) and where the "data" chunk lies.
//
// The file comes from the user, so every length is checked against the file's real size
// before anything is read: a header, "fmt " or "auxi" chunk too short for the fields read, or a
// chunk that claims more bytes than the file holds, is refused with a status; nothing is ever
// read past the end of the file or of a chunk.
#pragma once

#include "win/types.h"

enum wave_status : int {
    WAVE_OK = 0,
    WAVE_E_OPEN = -1,         // the file cannot be opened or measured
    WAVE_E_HEADER = -2,       // not "RIFF" <size> "WAVE", or shorter than that
    WAVE_E_READ = -3,         // a read failed or came back short
    WAVE_E_NO_DATA = -4,      // the chunks end without a "data" chunk
    WAVE_E_SHORT_CHUNK = -5,  // "fmt " or "auxi" too short for the fields read from it
    WAVE_E_CHUNK_LENGTH = -6, // a chunk's length runs past the end of the file
};

// Bytes of each chunk that are read.
inline constexpr DWORD WAVE_FMT_BYTES = 16;  // format .. bits per sample
inline constexpr DWORD WAVE_AUXI_BYTES = 48; // up to and including the bandwidth at 44

struct wave_format {
    WORD format;
    WORD channels;
    DWORD sample_rate;
    DWORD byte_rate;
    WORD block_align;
    WORD bits_per_sample;
};

struct wave_aux {
    DWORD centre_frequency;       // Hz, at chunk offset 32
    DWORD intermediate_frequency; // Hz, at 40
    DWORD bandwidth;              // Hz, at 44
};

struct wave_layout {
    wave_format format; // zero when the file has no "fmt " chunk before "data"
    wave_aux aux;       // zero when the file has no "auxi" chunk before "data"
    DWORD data_start;   // file offset of the first data byte
    DWORD data_length;  // the data chunk's length as written
    DWORD data_size;    // rounded down to whole blocks when the block align is not 0
};

// Called for each chunk met before and including "data", with its id and length, after the
// chunk's fields were taken into `layout`.
using wave_chunk_observer = void (*)(void* context, const char id[4], DWORD length,
                                     const wave_layout& layout);

// Reads the layout of the open file `fd` (from its start, with positioned reads, so the
// descriptor's offset does not matter). WAVE_OK with `layout` filled, or a refusal.
int wave_read_layout(int fd, wave_layout* layout, wave_chunk_observer observer = nullptr,
                     void* context = nullptr);
