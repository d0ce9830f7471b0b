/*
 * Reads regular files through one descriptor and one buffer, never handing out bytes past the
 * bound set at Open. Fetch does the reading and counts what it got against that bound. Line
 * reading and ReadRest go through Fill, which adds chunks to the buffer, while Read drains the
 * buffer first and then fetches straight into the caller's memory. Both share the buffer position,
 * so lines and raw reads can be mixed on one open file without losing bytes.
 */
#include "win/file_read.h"

#include "win/file_kit.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What one read from the descriptor asks for.
constexpr size_t kFileReadChunk = 64 * 1024;

} // namespace

FileReader::~FileReader() {
    Close();
}

// The members' default values leave no descriptor here, so the Close inside the assignment has
// nothing to close.
FileReader::FileReader(FileReader&& other) noexcept {
    *this = std::move(other);
}

FileReader& FileReader::operator=(FileReader&& other) noexcept {
    if (this == &other) return *this;
    Close();
    // Taking the descriptor out of `other` leaves one owner; otherwise both destructors would
    // close the same number.
    fd_ = std::exchange(other.fd_, -1);
    bound_ = other.bound_;
    size_ = other.size_;
    fetched_ = other.fetched_;
    consumed_ = other.consumed_;
    buffer_ = std::move(other.buffer_);
    bufferAt_ = std::exchange(other.bufferAt_, 0);
    return *this;
}

bool FileReader::Open(const std::string& path, uint64_t max_size) {
    Close();
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0) return false;
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        // close may change errno, so the reason fstat failed is kept across it.
        const int error = errno;
        close(fd);
        errno = error;
        return false;
    }
    // Judged by its size before anything is read: a huge file costs nothing to refuse.
    if (info.st_size > 0 && uint64_t(info.st_size) > max_size) {
        close(fd);
        errno = EFBIG;
        return false;
    }
    fd_ = fd;
    bound_ = max_size;
    size_ = info.st_size > 0 ? uint64_t(info.st_size) : 0;
    return true;
}

void FileReader::Close() {
    if (fd_ >= 0) {
        // Callers may close, or let the destructor run, right after a failed read; the errno of
        // that failure must survive.
        const int saved = errno;
        close(fd_);
        errno = saved;
    }
    fd_ = -1;
    bound_ = size_ = fetched_ = consumed_ = 0;
    buffer_.clear();
    bufferAt_ = 0;
}

ssize_t FileReader::Fetch(char* into, size_t size) {
    if (fd_ < 0) {
        errno = EBADF;
        return -1;
    }
    for (;;) {
        const ssize_t got = read(fd_, into, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return got;
        // With a bound of 100 and 90 bytes fetched, a read of 20 makes 110: all 20 are wiped and
        // the call fails. Reaching exactly 100 passes.
        fetched_ += uint64_t(got);
        // A file that grows while it is read (or reports no size, as /proc does) is held to
        // the bound too.
        if (fetched_ > bound_) {
            std::memset(into, 0, size_t(got));
            errno = EFBIG;
            return -1;
        }
        return got;
    }
}

// Drops the consumed front, then grows the buffer by one chunk and trims it to what arrived.
// Offsets into the buffer taken before the call are stale after it.
bool FileReader::Fill() {
    if (bufferAt_ > 0) {
        buffer_.erase(0, bufferAt_);
        bufferAt_ = 0;
    }
    const size_t before = buffer_.size();
    buffer_.resize(before + kFileReadChunk);
    const ssize_t got = Fetch(buffer_.data() + before, kFileReadChunk);
    buffer_.resize(before + size_t(std::max<ssize_t>(got, 0)));
    if (got > 0) return true;
    // Callers tell the end from a failure by errno alone, so an old value must not remain.
    if (got == 0) errno = 0;
    return false;
}

ssize_t FileReader::Read(void* buffer, size_t size) {
    if (size == 0) return 0;
    if (bufferAt_ == buffer_.size()) {
        // Nothing held back: straight into the caller's memory, so a key read is never copied.
        const ssize_t got = Fetch(static_cast<char*>(buffer), size);
        if (got > 0) consumed_ += uint64_t(got);
        return got;
    }
    // May give less than asked: with 10 bytes buffered, a request for 100 returns 10.
    const size_t taken = std::min(size, buffer_.size() - bufferAt_);
    std::memcpy(buffer, buffer_.data() + bufferAt_, taken);
    bufferAt_ += taken;
    consumed_ += taken;
    return ssize_t(taken);
}

// Repeats Read because one call may come up short. On failure, the bytes already taken stay
// consumed.
bool FileReader::ReadExactly(void* buffer, size_t size) {
    auto* bytes = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t got = Read(bytes, size);
        if (got <= 0) {
            if (got == 0) errno = EIO;
            return false;
        }
        bytes += got;
        size -= size_t(got);
    }
    return true;
}

FileReader::LineRead FileReader::ReadLine(std::string* line, size_t max_line) {
    line->clear();
    size_t searched = bufferAt_;
    for (;;) {
        const size_t feed = buffer_.find('\n', searched);
        const size_t end = feed == std::string::npos ? buffer_.size() : feed;
        // The line feed is not counted: with a limit of 5, "hello" passes. A refused line stays
        // unconsumed.
        if (end - bufferAt_ > max_line) {
            errno = EFBIG;
            return kFailed;
        }
        if (feed != std::string::npos) {
            line->assign(buffer_, bufferAt_, feed - bufferAt_);
            consumed_ += feed + 1 - bufferAt_;
            bufferAt_ = feed + 1;
            return kLine;
        }
        // Where the new bytes will start once Fill has shifted the buffer: size 10 with position 4
        // gives 6, so the leftover is not searched again.
        searched = buffer_.size() - bufferAt_;
        if (!Fill()) {
            if (errno) return kFailed;
            if (bufferAt_ == buffer_.size()) return kEnd;
            line->assign(buffer_, bufferAt_, std::string::npos);
            consumed_ += buffer_.size() - bufferAt_;
            bufferAt_ = buffer_.size();
            return kUnendedLine;
        }
        // Fill moved what was left to the front.
    }
}

bool FileReader::NextLine(std::string* line, size_t max_line) {
    const LineRead read = ReadLine(line, max_line);
    if (read == kEnd) errno = 0;
    return read == kLine || read == kUnendedLine;
}

bool FileReader::ReadRest(std::string* contents) {
    contents->clear();
    if (size_ > fetched_) contents->reserve(size_t(std::min(size_, bound_) - fetched_));
    contents->append(buffer_, bufferAt_, std::string::npos);
    buffer_.clear();
    bufferAt_ = 0;
    for (;;) {
        if (!Fill()) {
            if (errno) {
                contents->clear();
                return false;
            }
            break;
        }
        contents->append(buffer_);
        buffer_.clear();
    }
    // Counted only on success, and includes the bytes that were already buffered.
    consumed_ += contents->size();
    return true;
}

bool ReadWholeFile(const std::string& path, std::string& contents, size_t max_size) {
    contents.clear();
    FileReader file;
    return file.Open(path, max_size) && file.ReadRest(&contents);
}
