// CAudioFile: a recording file (".qwq") as the recorder writes it and every reader walks it.
//
//   file header (32 bytes) | wave format (18 bytes) | wlseg + audio | wlseg + audio | ...
//
// Every offset and width is named once below; the writer, the walk, the in-place rewrite
// and the readers in the windows all go through these names. Values are little-endian and
// written field by field.
//
// The writer keeps "headers follow their audio": audio bytes reach the disk first, then the
// segment header that counts them, then the file header's data end. A crash leaves at worst
// audio that no header claims, never a header that claims missing audio.
#pragma once

#include "win/types.h"

#include <engine/scan_records.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CAudioFile;

// One field of a record image: where it lies and how wide it is.
struct RecordField {
    DWORD offset;
    DWORD width;
};

// ---- File header (file offset 0) ----
inline constexpr DWORD AUDIO_FILE_MAGIC = 535353;
inline constexpr DWORD AUDIO_FILE_VERSION = 1;
inline constexpr DWORD AUDIO_FILE_HEADER_BYTES = 32;
namespace audio_file_header {
inline constexpr RecordField Magic{0, 4};
inline constexpr RecordField Version{4, 4};
inline constexpr RecordField DataEnd{8, 4};    // file offset just past the last segment's audio
inline constexpr RecordField ChainBase{12, 4}; // the first segment header lies at chain base + 32
inline constexpr RecordField Reserved{16, 16};
static_assert(Reserved.offset + Reserved.width == AUDIO_FILE_HEADER_BYTES);
} // namespace audio_file_header

// ---- Wave format block (file offset 32), a WAVEFORMATEX ----
inline constexpr DWORD WAVE_FORMAT_BYTES = 18;
inline constexpr WORD WAVE_FORMAT_PCM = 1;
struct WAVEFORMATEX {
    WORD wFormatTag = WAVE_FORMAT_PCM;
    WORD nChannels = 1;
    DWORD nSamplesPerSec = 8000;
    DWORD nAvgBytesPerSec = 8000;
    WORD nBlockAlign = 1;
    WORD wBitsPerSample = 8;
    WORD cbSize = 0;
};
namespace wave_format_block {
inline constexpr RecordField FormatTag{0, 2};
inline constexpr RecordField Channels{2, 2};
inline constexpr RecordField SamplesPerSec{4, 4};
inline constexpr RecordField AvgBytesPerSec{8, 4};
inline constexpr RecordField BlockAlign{12, 2};
inline constexpr RecordField BitsPerSample{14, 2};
inline constexpr RecordField Size{16, 2};
static_assert(Size.offset + Size.width == WAVE_FORMAT_BYTES);
} // namespace wave_format_block
// A PCM format of `bits` (8 or 16) mono samples at `rate`.
WAVEFORMATEX PcmFormat(DWORD rate, WORD bits);
bool SameFormat(const WAVEFORMATEX& a, const WAVEFORMATEX& b);

// ---- Segment header: a 30-byte prefix and the recorder's 219-byte dal ----
inline constexpr DWORD WLSEG_BYTES = 249;
inline constexpr DWORD DAL_BYTES = 219;
struct wlseg {
    BYTE bytes[WLSEG_BYTES];
};
static_assert(sizeof(wlseg) == WLSEG_BYTES);
// The two header values of a segment notice that are not headers.
inline const wlseg* const kSegmentGivenUp = nullptr;
inline const wlseg* const kSegmentReload = reinterpret_cast<const wlseg*>(std::intptr_t(-1));
static_assert(sizeof(dal) == DAL_BYTES);

namespace dal_field {
inline constexpr RecordField Kind{0, 4};
inline constexpr RecordField Frequency{4, 4};
inline constexpr RecordField Time{8, 4};
inline constexpr RecordField TimeLow{12, 4};
inline constexpr RecordField Id{16, 12};
inline constexpr RecordField BaseValue{28, 2}; // the recorder's 16-bit value
inline constexpr RecordField Status{30, 1};
inline constexpr RecordField Signal{31, 1};
inline constexpr RecordField Zero{32, 1};
inline constexpr RecordField Radio{33, 20};
inline constexpr RecordField Text1{53, 50};
inline constexpr RecordField Text2{103, 50};
inline constexpr RecordField Text3{153, 50};
inline constexpr RecordField Check{203, 1};
inline constexpr RecordField Invert{208, 2};
inline constexpr RecordField Flags{214, 1};
inline constexpr RecordField TimeHigh{215, 4};
static_assert(TimeHigh.offset + TimeHigh.width == DAL_BYTES);
static_assert(Text1.offset == Radio.offset + Radio.width && Text3.offset + Text3.width == Check.offset);
} // namespace dal_field

// One of a dal's three text lines (0 to 2), up to its terminator.
inline std::string DalText(const dal& record, int line) {
    const RecordField field = line == 0 ? dal_field::Text1 : line == 1 ? dal_field::Text2 : dal_field::Text3;
    const char* text = reinterpret_cast<const char*>(record.bytes + field.offset);
    return std::string(text, strnlen(text, field.width));
}

namespace wlseg_field {
inline constexpr RecordField SelfOffset{0, 4};
inline constexpr RecordField Reserved4{4, 4};
inline constexpr RecordField AudioBytes{8, 4};
inline constexpr RecordField Control{12, 1};
inline constexpr RecordField Discarded{13, 1};
inline constexpr RecordField Reserved14{14, 8};
inline constexpr RecordField Note{22, 4};
inline constexpr RecordField Number{26, 4};
inline constexpr RecordField Dal{30, DAL_BYTES};
// The dal's fields as the header holds them.
constexpr RecordField InDal(RecordField field) {
    return {Dal.offset + field.offset, field.width};
}
inline constexpr RecordField Kind = InDal(dal_field::Kind);
inline constexpr RecordField Frequency = InDal(dal_field::Frequency);
inline constexpr RecordField Time = InDal(dal_field::Time);
inline constexpr RecordField Id = InDal(dal_field::Id);
inline constexpr RecordField Radio = InDal(dal_field::Radio);
inline constexpr RecordField Text1 = InDal(dal_field::Text1);
inline constexpr RecordField Text2 = InDal(dal_field::Text2);
inline constexpr RecordField Text3 = InDal(dal_field::Text3);
inline constexpr RecordField Check = InDal(dal_field::Check);
inline constexpr RecordField Invert = InDal(dal_field::Invert);
inline constexpr RecordField Flags = InDal(dal_field::Flags);
inline constexpr RecordField TimeHigh = InDal(dal_field::TimeHigh);
static_assert(Number.offset + Number.width == Dal.offset);
static_assert(Dal.offset + Dal.width == WLSEG_BYTES);
static_assert(Kind.offset == 30 && Frequency.offset == 34 && Time.offset == 38 && Id.offset == 46);
static_assert(Radio.offset == 63 && Text1.offset == 83 && Text2.offset == 133 && Text3.offset == 183);
static_assert(Check.offset == 233 && Invert.offset == 238 && Flags.offset == 244 && TimeHigh.offset == 245);
} // namespace wlseg_field

// Little-endian field access on a record image (width 1, 2 or 4).
DWORD GetField(const BYTE* image, RecordField field);
void SetField(BYTE* image, RecordField field, DWORD value);
inline DWORD GetField(const wlseg& header, RecordField field) {
    return GetField(header.bytes, field);
}
inline void SetField(wlseg& header, RecordField field, DWORD value) {
    SetField(header.bytes, field, value);
}
inline DWORD GetField(const dal& record, RecordField field) {
    return GetField(record.bytes, field);
}
inline void SetField(dal& record, RecordField field, DWORD value) {
    SetField(record.bytes, field, value);
}
// Text fields: the copy is cut so that its NUL always lies inside the field.
void SetText(BYTE* image, RecordField field, const std::string& text);
std::string GetText(const BYTE* image, RecordField field);

// The three information texts trimmed and joined with ", ".
std::string SegmentInfoText(const wlseg& header);
// A segment's length in whole seconds (a fraction counts as a second); the byte count itself
// when the rate is 0.
DWORD SegmentSeconds(DWORD audioBytes, DWORD bytesPerSecond);

// What a recording file's view hears from the recorder (the windows' CAudioFileView derives
// from it): the file object, the play-selection flag and the eight file-view operations.
class AudioFileViewHooks {
public:
    virtual ~AudioFileViewHooks() = default;
    virtual void LoadFile(CAudioFile* file) { (void)file; }
    // header: a segment header, or kSegmentGivenUp (0) / kSegmentReload (-1).
    virtual void UpdateSegment(const std::string& path, const wlseg* header, DWORD value) {
        (void)path, (void)header, (void)value;
    }
    virtual void AddSegment(const wlseg* header) { (void)header; }
    virtual void UpdateNotify(const wlseg* header) { (void)header; }
    virtual void UpdateSegmentLength(const wlseg* header) { (void)header; }
    virtual void UpdateDynamicInfo(const std::string& path, const wlseg* header) { (void)path, (void)header; }
    virtual BOOL IsSegmentSelected(int col, long row) {
        (void)col, (void)row;
        return FALSE;
    }
    virtual int ViewOperation8(int a, int b) {
        (void)a, (void)b;
        return 0;
    }

    CAudioFile* m_pFile = nullptr;
    BYTE m_playSelection = 0; // non-zero: play only the selected segments
};

enum audio_file_status : int {
    AUDIO_FILE_OK = 0,
    AUDIO_FILE_E_OPEN = 1,     // cannot be opened or created
    AUDIO_FILE_E_NOT_QWQ = 2,  // short, wrong magic or version: not a recording file
    AUDIO_FILE_E_FORMAT = 3,   // no whole wave format block
    AUDIO_FILE_E_CHAIN = 4,    // the chain does not run to the data end, or the data end lies
    AUDIO_FILE_E_WRITE = 5,    // a write failed
    AUDIO_FILE_E_FULL = 6,     // the disk is full
    AUDIO_FILE_E_CLOSED = 7,   // no file open
    AUDIO_FILE_E_POSITION = 8, // no good header at that position
    AUDIO_FILE_E_READ_ONLY = 9,
    AUDIO_FILE_E_DATA_END = 10, // the data end lies further past the last segment than a cut leaves
};
// Why a file was refused, as the operator reads it ("" for AUDIO_FILE_OK).
std::string AudioFileRefusal(int status);

// The most audio the writer has on disk without a sync: a power cut can leave the data end this
// far past the last segment's count, and a file whose data end lags further is refused. It
// holds more than any one append of the recorder (a block of about 50 ms).
inline constexpr DWORD AUDIO_FILE_MAX_UNSYNCED_BYTES = 1u << 20;

// Reads and checks the file header and format block of an open descriptor.
int ValidateAudioFile(int fd, DWORD* dataEnd, DWORD* chainBase, WAVEFORMATEX* format);
// Walks the chain from `position` while it lies below `end`, handing each good header and its
// position to `visit` (false stops the walk). Answers where the walk stopped: `end` when the
// chain runs exactly to it. A short read, a wrong SelfOffset, or a next position that does
// not move forward or runs past `end` ends the walk at that header.
using SegmentVisitor = std::function<bool(DWORD position, const wlseg& header)>;
DWORD WalkSegmentChain(int fd, DWORD position, DWORD end, const SegmentVisitor& visit);
// Rewrites one field of the header at `position` in place: the header must lie at or below
// `dataEnd` and carry SelfOffset = position. The descriptor's offset is kept.
int RewriteSegmentField(int fd, const std::string& path, DWORD position, DWORD dataEnd, RecordField field,
                        DWORD value);

// The one lock of a recording file, by path: a rewrite never meets the writer.
std::shared_ptr<std::mutex> AudioFileLock(const std::string& path);

class CAudioFile {
public:
    CAudioFile() = default;
    ~CAudioFile();
    CAudioFile(const CAudioFile&) = delete;
    CAudioFile& operator=(const CAudioFile&) = delete;

    // Tests watch every write of a recording: called with the descriptor after each write
    // (synced false) and after each sync (true).
    using WriteObserver = void (*)(int fd, bool synced);
    static void SetWriteObserver(WriteObserver observer);

    // Opens the file to record into and play from: an existing file must validate and its
    // chain run exactly to its data end (else it is refused and never appended to); a
    // missing one is created with `format`. `readOnly` opens an existing file for playing.
    // A file whose last segment was left unfinished (the program or the computer stopped
    // while it was recorded) opens without that segment: DroppedOnOpen() tells how many bytes
    // went, and a file opened for recording is set right on disk at once.
    int Open(const std::string& path, const WAVEFORMATEX& format, bool readOnly = false);
    DWORD DroppedOnOpen() const { return dropped_on_open_; }
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    int Handle() const { return fd_; }
    const std::string& Path() const { return path_; }
    // The file name without folder and extension.
    std::string Title() const;
    const WAVEFORMATEX& Format() const { return format_; }
    DWORD DataEnd() const { return data_end_; }
    DWORD ChainBase() const { return chain_base_; }
    DWORD FirstSegment() const { return chain_base_ + AUDIO_FILE_HEADER_BYTES; }
    DWORD LastNumber() const { return last_number_; }
    std::size_t SegmentCount() const { return positions_.size(); }

    // ---- Writing ----
    // Starts a segment at the data end: header with AudioBytes 0 and the given number.
    int SegmentStart(const dal& record, DWORD number);
    // Appends audio to the open segment, then its header's AudioBytes, then the data end; syncs
    // first where more than AUDIO_FILE_MAX_UNSYNCED_BYTES would otherwise lie unsynced.
    int SegmentAppend(const BYTE* data, DWORD length);
    // Ends the open segment (its header is already current) and makes it durable: the
    // segments before the next one survive a power cut.
    void SegmentEnd();
    bool IsWriting() const { return writing_; }
    // Writes a changed header back where its SelfOffset says (how: 2 = in place). Refused
    // unless the header on disk at that position carries the same SelfOffset.
    int SegmentHeaderWrite(const wlseg* header, int how);
    // Truncates to an empty recording of the same format.
    int Zeroize();
    wlseg& CurrentHeader() { return current_; }
    DWORD WritePosition() const { return data_end_; }

    // ---- Playing ----
    // Makes the segment at `position` the playing one and its first byte the play position.
    int SeekSegment(DWORD position);
    int NextSegment();     // 0, or non-zero at the end
    int PreviousSegment(); // 0, or non-zero at the first
    bool HasPreviousSegment() const;
    // Audio of the playing segment from the play position; answers bytes read.
    DWORD ReadAudio(BYTE* buffer, DWORD length);
    DWORD PlayPosition() const { return play_position_; }
    DWORD PlayingSegment() const { return playing_position_; }
    DWORD PlayRemaining() const;
    wlseg& PlayingHeader() { return playing_; }
    const std::vector<DWORD>& SegmentPositions() const { return positions_; }

    // Reads the header at `position` (checked); false when it is not a good one.
    bool ReadHeader(DWORD position, wlseg* header) const;

    BYTE SegmentControl = 0;
    AudioFileViewHooks* m_pView = nullptr;

private:
    int WriteAt(DWORD position, const void* data, std::size_t length);
    int WriteFileHeader();
    int AppendPiece(const BYTE* data, DWORD length);
    int Sync();
    std::string path_;
    int fd_ = -1;
    bool read_only_ = false;
    WAVEFORMATEX format_{};
    DWORD data_end_ = 0;
    DWORD synced_end_ = 0; // the data end at the last sync: what a power cut cannot undo
    DWORD chain_base_ = WAVE_FORMAT_BYTES;
    DWORD last_number_ = 0;
    DWORD dropped_on_open_ = 0;
    std::vector<DWORD> positions_;
    bool writing_ = false;
    wlseg current_{};
    DWORD current_position_ = 0;
    wlseg playing_{};
    DWORD playing_position_ = 0;
    DWORD play_position_ = 0;
    std::shared_ptr<std::mutex> lock_;
};
