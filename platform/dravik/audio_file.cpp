#include "dravik/audio_file.h"
#include "dravik/trimmed_text.h"
#include "win/file_kit.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool ReadExactly(int fd, DWORD position, void* buffer, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n =
            ::pread(fd, static_cast<BYTE*>(buffer) + done, length - done, off_t(position) + off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

void FormatToImage(const WAVEFORMATEX& format, BYTE* image) {
    using namespace wave_format_block;
    SetField(image, FormatTag, format.wFormatTag);
    SetField(image, Channels, format.nChannels);
    SetField(image, SamplesPerSec, format.nSamplesPerSec);
    SetField(image, AvgBytesPerSec, format.nAvgBytesPerSec);
    SetField(image, BlockAlign, format.nBlockAlign);
    SetField(image, BitsPerSample, format.wBitsPerSample);
    SetField(image, Size, 0);
}

WAVEFORMATEX FormatFromImage(const BYTE* image) {
    using namespace wave_format_block;
    WAVEFORMATEX format;
    format.wFormatTag = WORD(GetField(image, FormatTag));
    format.nChannels = WORD(GetField(image, Channels));
    format.nSamplesPerSec = GetField(image, SamplesPerSec);
    format.nAvgBytesPerSec = GetField(image, AvgBytesPerSec);
    format.nBlockAlign = WORD(GetField(image, BlockAlign));
    format.wBitsPerSample = WORD(GetField(image, BitsPerSample));
    format.cbSize = WORD(GetField(image, Size));
    return format;
}

// Whether what lies at `stop`, where the chain walk ended short of the data end, is the last
// segment left unfinished when recording stopped abruptly (or the file lost its tail): its
// header did not reach the file, or it counts audio that the data end never took in (the audio
// goes to the file before its count) or that the file lost. A count past both the file and
// its data end is damage, as is anything else, and the file is refused rather than cut.
bool UnfinishedSegmentAt(int fd, DWORD stop, DWORD end, DWORD dataEnd, std::uint64_t size) {
    if (std::uint64_t(stop) + WLSEG_BYTES > size) return true;
    wlseg header;
    if (!ReadExactly(fd, stop, header.bytes, WLSEG_BYTES)) return true;
    if (GetField(header, wlseg_field::SelfOffset) == stop) {
        const std::uint64_t claimed =
            std::uint64_t(stop) + WLSEG_BYTES + GetField(header, wlseg_field::AudioBytes);
        return claimed > end && claimed <= std::max<std::uint64_t>(size, dataEnd);
    }
    return std::all_of(std::begin(header.bytes), std::end(header.bytes), [](BYTE b) { return b == 0; });
}

// Whether the walk stopped at `stop` only because the last segment's count lags its audio: the
// audio goes to the file before the count that takes it in, and a power cut can keep the later
// write of the data end and lose the earlier one of the count. Then nothing between `stop` and
// the data end is a segment header: what lies there is audio of the last segment that no count
// took in (AUDIO_FILE_OK). A header there means a count was damaged in the middle of the chain
// (AUDIO_FILE_E_CHAIN). The writer never leaves more than AUDIO_FILE_MAX_UNSYNCED_BYTES
// uncounted, so a longer stretch is refused unread (AUDIO_FILE_E_DATA_END): a lying data end
// would otherwise have the search read up to 4 GiB.
int CountLagStatus(int fd, DWORD stop, DWORD dataEnd, std::uint64_t size) {
    if (stop >= dataEnd || dataEnd > size) return AUDIO_FILE_E_CHAIN;
    if (dataEnd - stop > AUDIO_FILE_MAX_UNSYNCED_BYTES) return AUDIO_FILE_E_DATA_END;
    constexpr std::uint64_t kChunk = 1 << 16;
    std::vector<BYTE> bytes;
    // 64 bits: a step past the last 32-bit position must end the loop, not wrap to its start.
    for (std::uint64_t from = stop; from < dataEnd; from += kChunk) {
        // Each chunk reads 3 bytes further so a SelfOffset across its end is seen whole.
        const DWORD length = DWORD(std::min<std::uint64_t>(kChunk + 3, dataEnd - from));
        bytes.resize(length);
        if (!ReadExactly(fd, DWORD(from), bytes.data(), length)) return AUDIO_FILE_E_CHAIN;
        for (DWORD at = 0; at + 4 <= length && at < kChunk; ++at)
            if (GetField(bytes.data() + at, wlseg_field::SelfOffset) == from + at &&
                from + at + WLSEG_BYTES <= dataEnd)
                return AUDIO_FILE_E_CHAIN;
    }
    return AUDIO_FILE_OK;
}

} // namespace

WAVEFORMATEX PcmFormat(DWORD rate, WORD bits) {
    WAVEFORMATEX format;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = bits;
    format.nBlockAlign = WORD(bits / 8);
    format.nAvgBytesPerSec = rate * format.nBlockAlign;
    return format;
}

bool SameFormat(const WAVEFORMATEX& a, const WAVEFORMATEX& b) {
    return a.wFormatTag == b.wFormatTag && a.nChannels == b.nChannels &&
           a.nSamplesPerSec == b.nSamplesPerSec && a.wBitsPerSample == b.wBitsPerSample;
}

DWORD GetField(const BYTE* image, RecordField field) {
    DWORD value = 0;
    for (DWORD i = 0; i < field.width && i < 4; ++i)
        value |= DWORD(image[field.offset + i]) << (8 * i);
    return value;
}

void SetField(BYTE* image, RecordField field, DWORD value) {
    for (DWORD i = 0; i < field.width && i < 4; ++i)
        image[field.offset + i] = BYTE(value >> (8 * i));
}

void SetText(BYTE* image, RecordField field, const std::string& text) {
    std::memset(image + field.offset, 0, field.width);
    std::memcpy(image + field.offset, text.data(), std::min<std::size_t>(text.size(), field.width - 1));
}

std::string GetText(const BYTE* image, RecordField field) {
    const char* start = reinterpret_cast<const char*>(image + field.offset);
    return std::string(start, strnlen(start, field.width));
}

std::string SegmentInfoText(const wlseg& header) {
    std::string joined;
    for (RecordField field : {wlseg_field::Text1, wlseg_field::Text2, wlseg_field::Text3}) {
        const std::string part = TrimmedText(GetText(header.bytes, field));
        if (part.empty()) continue;
        if (!joined.empty()) joined += ", ";
        joined += part;
    }
    return joined;
}

DWORD SegmentSeconds(DWORD audioBytes, DWORD bytesPerSecond) {
    if (bytesPerSecond == 0) return audioBytes;
    return audioBytes / bytesPerSecond + (audioBytes % bytesPerSecond != 0 ? 1 : 0);
}

int ValidateAudioFile(int fd, DWORD* dataEnd, DWORD* chainBase, WAVEFORMATEX* format) {
    BYTE header[AUDIO_FILE_HEADER_BYTES];
    if (!ReadExactly(fd, 0, header, sizeof header)) return AUDIO_FILE_E_NOT_QWQ;
    if (GetField(header, audio_file_header::Magic) != AUDIO_FILE_MAGIC ||
        GetField(header, audio_file_header::Version) != AUDIO_FILE_VERSION)
        return AUDIO_FILE_E_NOT_QWQ;
    BYTE block[WAVE_FORMAT_BYTES];
    if (!ReadExactly(fd, AUDIO_FILE_HEADER_BYTES, block, sizeof block)) return AUDIO_FILE_E_FORMAT;
    if (dataEnd) *dataEnd = GetField(header, audio_file_header::DataEnd);
    if (chainBase) *chainBase = GetField(header, audio_file_header::ChainBase);
    if (format) *format = FormatFromImage(block);
    return AUDIO_FILE_OK;
}

DWORD WalkSegmentChain(int fd, DWORD position, DWORD end, const SegmentVisitor& visit) {
    while (position < end) {
        wlseg header;
        if (!ReadExactly(fd, position, header.bytes, WLSEG_BYTES)) break;
        if (GetField(header, wlseg_field::SelfOffset) != position) break;
        // 64 bits: a huge AudioBytes must not wrap back onto this header.
        const std::uint64_t next =
            std::uint64_t(position) + WLSEG_BYTES + GetField(header, wlseg_field::AudioBytes);
        if (next > end) break;
        if (visit && !visit(position, header)) break;
        position = DWORD(next);
    }
    return position;
}

std::shared_ptr<std::mutex> AudioFileLock(const std::string& path) {
    static std::mutex* registry_mutex = new std::mutex;
    static auto* locks = new std::map<std::string, std::weak_ptr<std::mutex>>;
    std::string key = path;
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    std::lock_guard<std::mutex> guard(*registry_mutex);
    auto& slot = (*locks)[key];
    if (auto lock = slot.lock()) return lock;
    auto lock = std::make_shared<std::mutex>();
    slot = lock;
    return lock;
}

int RewriteSegmentField(int fd, const std::string& path, DWORD position, DWORD dataEnd, RecordField field,
                        DWORD value) {
    if (fd < 0) return AUDIO_FILE_E_CLOSED;
    if (position == 0 || position > dataEnd) return AUDIO_FILE_E_POSITION;
    auto lock = AudioFileLock(path);
    std::lock_guard<std::mutex> guard(*lock);
    wlseg header;
    if (!ReadExactly(fd, position, header.bytes, WLSEG_BYTES)) return AUDIO_FILE_E_POSITION;
    if (GetField(header, wlseg_field::SelfOffset) != position) return AUDIO_FILE_E_POSITION;
    SetField(header, field, value);
    // Positioned writes leave the descriptor's own offset where it was.
    if (::pwrite(fd, header.bytes, WLSEG_BYTES, off_t(position)) != ssize_t(WLSEG_BYTES))
        return errno == ENOSPC ? AUDIO_FILE_E_FULL : AUDIO_FILE_E_WRITE;
    return AUDIO_FILE_OK;
}

std::string AudioFileRefusal(int status) {
    switch (status) {
    case AUDIO_FILE_OK:
        return {};
    case AUDIO_FILE_E_NOT_QWQ:
        return "it is not a recording file";
    case AUDIO_FILE_E_FORMAT:
        return "its wave format is cut short";
    case AUDIO_FILE_E_CHAIN:
        return "its chain of segments is damaged";
    case AUDIO_FILE_E_DATA_END:
        return "its data end lies further past its last segment than an interrupted recording leaves";
    case AUDIO_FILE_E_WRITE:
    case AUDIO_FILE_E_FULL:
        return "it cannot be written";
    default:
        return "it cannot be opened";
    }
}

// ---- CAudioFile ----

CAudioFile::~CAudioFile() {
    Close();
}

int CAudioFile::Open(const std::string& path, const WAVEFORMATEX& format, bool readOnly) {
    Close();
    // Only a regular file: a device or a FIFO would be read without end or hold the recorder.
    // A recording is written only where the writers' walk reaches it: a link someone else could
    // have put on the way is not followed.
    const int fd = OpenRegularFile(path, readOnly ? O_RDONLY : O_RDWR);
    if (fd < 0) {
        if (readOnly || errno != ENOENT) return AUDIO_FILE_E_OPEN;
        const int created = OpenRegularFile(path, O_RDWR | O_CREAT | O_EXCL);
        if (created < 0) return AUDIO_FILE_E_OPEN;
        fd_ = created;
        path_ = path;
        read_only_ = false;
        lock_ = AudioFileLock(path);
        format_ = format;
        chain_base_ = WAVE_FORMAT_BYTES;
        data_end_ = synced_end_ = FirstSegment();
        last_number_ = 0;
        if (const int status = WriteFileHeader(); status != AUDIO_FILE_OK) {
            Close();
            RemoveFile(path);
            return status;
        }
        return AUDIO_FILE_OK;
    }
    DWORD dataEnd = 0, chainBase = 0;
    WAVEFORMATEX stored;
    int status = ValidateAudioFile(fd, &dataEnd, &chainBase, &stored);
    struct stat info {};
    const DWORD first = chainBase + AUDIO_FILE_HEADER_BYTES;
    DWORD end = dataEnd; // where the segments may run to: the data end, or the file's end before it
    if (status == AUDIO_FILE_OK) {
        if (::fstat(fd, &info) != 0 || std::uint64_t(chainBase) + AUDIO_FILE_HEADER_BYTES > 0xFFFFFFFFull ||
            first < AUDIO_FILE_HEADER_BYTES + WAVE_FORMAT_BYTES || first > dataEnd)
            status = AUDIO_FILE_E_CHAIN;
        else if (std::uint64_t(info.st_size) < dataEnd)
            end = DWORD(std::max<std::uint64_t>(std::uint64_t(info.st_size), first));
    }
    std::vector<DWORD> positions;
    DWORD lastNumber = 0;
    DWORD dropped = 0;
    if (status == AUDIO_FILE_OK) {
        const DWORD stop = WalkSegmentChain(fd, first, end, [&](DWORD position, const wlseg& header) {
            positions.push_back(position);
            lastNumber = std::max(lastNumber, GetField(header, wlseg_field::Number));
            return true;
        });
        if (stop != dataEnd) {
            // The last segment keeps the audio its count took in; what lies past it goes.
            if (UnfinishedSegmentAt(fd, stop, end, dataEnd, std::uint64_t(info.st_size)) ||
                (status = CountLagStatus(fd, stop, dataEnd, std::uint64_t(info.st_size))) == AUDIO_FILE_OK) {
                dropped = dataEnd - stop;
                dataEnd = stop;
            }
        }
    }
    // A recorder appends after the whole segments: the data end on disk says so first.
    if (status == AUDIO_FILE_OK && dropped != 0 && !readOnly) {
        BYTE image[4];
        SetField(image, {0, 4}, dataEnd);
        if (::pwrite(fd, image, sizeof image, off_t(audio_file_header::DataEnd.offset)) !=
                ssize_t(sizeof image) ||
            ::fdatasync(fd) != 0)
            status = AUDIO_FILE_E_WRITE;
    }
    if (status != AUDIO_FILE_OK) {
        ::close(fd);
        return status;
    }
    fd_ = fd;
    path_ = path;
    read_only_ = readOnly;
    lock_ = AudioFileLock(path);
    format_ = stored;
    data_end_ = synced_end_ = dataEnd;
    chain_base_ = chainBase;
    last_number_ = lastNumber;
    dropped_on_open_ = dropped;
    positions_ = std::move(positions);
    if (!positions_.empty()) SeekSegment(positions_.front());
    return AUDIO_FILE_OK;
}

void CAudioFile::SegmentEnd() {
    writing_ = false;
    // The segment's audio and chain fields reach the disk before the next segment starts, so
    // a power cut can only ever cost the segment being recorded.
    if (fd_ >= 0 && !read_only_) Sync();
}

void CAudioFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    path_.clear();
    positions_.clear();
    writing_ = false;
    data_end_ = synced_end_ = 0;
    last_number_ = 0;
    dropped_on_open_ = 0;
    play_position_ = playing_position_ = current_position_ = 0;
    std::memset(&current_, 0, sizeof current_);
    std::memset(&playing_, 0, sizeof playing_);
    lock_.reset();
}

std::string CAudioFile::Title() const {
    std::string name =
        path_.substr(path_.find_last_of('/') == std::string::npos ? 0 : path_.find_last_of('/') + 1);
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

namespace {
std::atomic<CAudioFile::WriteObserver> write_observer{nullptr};
} // namespace

void CAudioFile::SetWriteObserver(WriteObserver observer) {
    write_observer.store(observer);
}

int CAudioFile::WriteAt(DWORD position, const void* data, std::size_t length) {
    if (fd_ < 0) return AUDIO_FILE_E_CLOSED;
    if (read_only_) return AUDIO_FILE_E_READ_ONLY;
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pwrite(fd_, static_cast<const BYTE*>(data) + done, length - done,
                                   off_t(position) + off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            return (n < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) ? AUDIO_FILE_E_FULL
                                                                                     : AUDIO_FILE_E_WRITE;
        done += std::size_t(n);
    }
    if (WriteObserver observer = write_observer.load()) observer(fd_, false);
    return AUDIO_FILE_OK;
}

int CAudioFile::Sync() {
    if (::fdatasync(fd_) != 0) return AUDIO_FILE_E_WRITE;
    synced_end_ = data_end_;
    if (WriteObserver observer = write_observer.load()) observer(fd_, true);
    return AUDIO_FILE_OK;
}

int CAudioFile::WriteFileHeader() {
    BYTE image[AUDIO_FILE_HEADER_BYTES + WAVE_FORMAT_BYTES] = {};
    SetField(image, audio_file_header::Magic, AUDIO_FILE_MAGIC);
    SetField(image, audio_file_header::Version, AUDIO_FILE_VERSION);
    SetField(image, audio_file_header::DataEnd, data_end_);
    SetField(image, audio_file_header::ChainBase, chain_base_);
    FormatToImage(format_, image + AUDIO_FILE_HEADER_BYTES);
    return WriteAt(0, image, sizeof image);
}

int CAudioFile::SegmentStart(const dal& record, DWORD number) {
    if (fd_ < 0) return AUDIO_FILE_E_CLOSED;
    // Positions are 32 bits: a file at its limit is as full as a full disk.
    if (std::uint64_t(data_end_) + WLSEG_BYTES > 0xFFFFFFF0ull) return AUDIO_FILE_E_FULL;
    std::lock_guard<std::mutex> guard(*lock_);
    wlseg header{};
    SetField(header, wlseg_field::SelfOffset, data_end_);
    SetField(header, wlseg_field::Control, SegmentControl);
    SetField(header, wlseg_field::Number, number);
    std::memcpy(header.bytes + wlseg_field::Dal.offset, record.bytes, DAL_BYTES);
    // The texts came from callers: each must end inside its field.
    for (RecordField field : {wlseg_field::Radio, wlseg_field::Text1, wlseg_field::Text2, wlseg_field::Text3})
        header.bytes[field.offset + field.width - 1] = 0;
    if (GetField(header, wlseg_field::Check) == 0) SetField(header, wlseg_field::Check, 1);
    // The header goes first here (it counts no audio yet); the data end moves only after it.
    const DWORD position = data_end_;
    if (const int status = WriteAt(position, header.bytes, WLSEG_BYTES); status != AUDIO_FILE_OK)
        return status;
    BYTE end[4];
    SetField(end, {0, 4}, position + WLSEG_BYTES);
    if (const int status = WriteAt(audio_file_header::DataEnd.offset, end, 4); status != AUDIO_FILE_OK)
        return status;
    data_end_ = position + WLSEG_BYTES;
    current_ = header;
    current_position_ = position;
    positions_.push_back(position);
    last_number_ = std::max(last_number_, number);
    writing_ = true;
    return AUDIO_FILE_OK;
}

int CAudioFile::SegmentAppend(const BYTE* data, DWORD length) {
    if (fd_ < 0) return AUDIO_FILE_E_CLOSED;
    if (!writing_) return AUDIO_FILE_E_POSITION;
    if (length == 0) return AUDIO_FILE_OK;
    if (std::uint64_t(data_end_) + length > 0xFFFFFFF0ull) return AUDIO_FILE_E_FULL;
    std::lock_guard<std::mutex> guard(*lock_);
    while (length > 0) {
        const DWORD piece = std::min(length, AUDIO_FILE_MAX_UNSYNCED_BYTES);
        // A power cut may keep a later data end and lose an earlier count: what was counted so
        // far is made durable before more than Open accepts could lie uncounted.
        if (data_end_ - synced_end_ + piece > AUDIO_FILE_MAX_UNSYNCED_BYTES)
            if (const int status = Sync(); status != AUDIO_FILE_OK) return status;
        if (const int status = AppendPiece(data, piece); status != AUDIO_FILE_OK) return status;
        data += piece;
        length -= piece;
    }
    return AUDIO_FILE_OK;
}

int CAudioFile::AppendPiece(const BYTE* data, DWORD length) {
    // Audio, then the header that counts it, then the data end.
    if (const int status = WriteAt(data_end_, data, length); status != AUDIO_FILE_OK) return status;
    const DWORD bytes = GetField(current_, wlseg_field::AudioBytes) + length;
    BYTE count[4];
    SetField(count, {0, 4}, bytes);
    if (const int status = WriteAt(current_position_ + wlseg_field::AudioBytes.offset, count, 4);
        status != AUDIO_FILE_OK)
        return status;
    SetField(current_, wlseg_field::AudioBytes, bytes);
    if (playing_position_ == current_position_) SetField(playing_, wlseg_field::AudioBytes, bytes);
    BYTE end[4];
    SetField(end, {0, 4}, data_end_ + length);
    if (const int status = WriteAt(audio_file_header::DataEnd.offset, end, 4); status != AUDIO_FILE_OK)
        return status;
    data_end_ += length;
    return AUDIO_FILE_OK;
}

bool CAudioFile::ReadHeader(DWORD position, wlseg* header) const {
    if (fd_ < 0 || position < FirstSegment() || std::uint64_t(position) + WLSEG_BYTES > data_end_)
        return false;
    if (!ReadExactly(fd_, position, header->bytes, WLSEG_BYTES)) return false;
    return GetField(*header, wlseg_field::SelfOffset) == position;
}

int CAudioFile::SegmentHeaderWrite(const wlseg* header, int how) {
    (void)how; // every rewrite is in place
    if (fd_ < 0) return AUDIO_FILE_E_CLOSED;
    if (header == nullptr) return AUDIO_FILE_E_POSITION;
    const DWORD position = GetField(*header, wlseg_field::SelfOffset);
    std::lock_guard<std::mutex> guard(*lock_);
    wlseg onDisk;
    if (!ReadHeader(position, &onDisk)) return AUDIO_FILE_E_POSITION;
    // The length belongs to the writer: a stale copy must not shorten or lengthen the chain.
    wlseg image = *header;
    SetField(image, wlseg_field::AudioBytes, GetField(onDisk, wlseg_field::AudioBytes));
    for (RecordField field : {wlseg_field::Radio, wlseg_field::Text1, wlseg_field::Text2, wlseg_field::Text3})
        image.bytes[field.offset + field.width - 1] = 0;
    if (const int status = WriteAt(position, image.bytes, WLSEG_BYTES); status != AUDIO_FILE_OK)
        return status;
    if (position == current_position_ && writing_) current_ = image;
    if (position == playing_position_) playing_ = image;
    return AUDIO_FILE_OK;
}

int CAudioFile::Zeroize() {
    if (fd_ < 0) return AUDIO_FILE_E_CLOSED;
    if (read_only_) return AUDIO_FILE_E_READ_ONLY;
    std::lock_guard<std::mutex> guard(*lock_);
    data_end_ = synced_end_ = FirstSegment();
    if (const int status = WriteFileHeader(); status != AUDIO_FILE_OK) return status;
    if (::ftruncate(fd_, off_t(data_end_)) != 0) return AUDIO_FILE_E_WRITE;
    positions_.clear();
    last_number_ = 0;
    writing_ = false;
    play_position_ = playing_position_ = current_position_ = 0;
    std::memset(&current_, 0, sizeof current_);
    std::memset(&playing_, 0, sizeof playing_);
    return AUDIO_FILE_OK;
}

int CAudioFile::SeekSegment(DWORD position) {
    wlseg header;
    if (!ReadHeader(position, &header)) return AUDIO_FILE_E_POSITION;
    if (std::uint64_t(position) + WLSEG_BYTES + GetField(header, wlseg_field::AudioBytes) > data_end_)
        return AUDIO_FILE_E_POSITION;
    playing_ = header;
    playing_position_ = position;
    play_position_ = position + WLSEG_BYTES;
    return AUDIO_FILE_OK;
}

int CAudioFile::NextSegment() {
    auto it = std::upper_bound(positions_.begin(), positions_.end(), playing_position_);
    if (playing_position_ == 0 && !positions_.empty()) it = positions_.begin();
    if (it == positions_.end()) return AUDIO_FILE_E_POSITION;
    return SeekSegment(*it);
}

bool CAudioFile::HasPreviousSegment() const {
    return !positions_.empty() && playing_position_ > positions_.front();
}

int CAudioFile::PreviousSegment() {
    auto it = std::lower_bound(positions_.begin(), positions_.end(), playing_position_);
    if (it == positions_.begin()) return AUDIO_FILE_E_POSITION;
    return SeekSegment(*std::prev(it));
}

DWORD CAudioFile::PlayRemaining() const {
    if (playing_position_ == 0) return 0;
    const DWORD end = playing_position_ + WLSEG_BYTES + GetField(playing_, wlseg_field::AudioBytes);
    return play_position_ < end ? end - play_position_ : 0;
}

DWORD CAudioFile::ReadAudio(BYTE* buffer, DWORD length) {
    const DWORD count = std::min(length, PlayRemaining());
    if (count == 0 || !ReadExactly(fd_, play_position_, buffer, count)) return 0;
    play_position_ += count;
    return count;
}
