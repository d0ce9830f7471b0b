// The file kit's reader: the one way the program reads a file's contents. Include
// win/file_kit.h, which brings it with the rest of the kit. A file is opened only when it is a
// regular file (a FIFO, a socket or a device such as /dev/zero is refused at once, its open never
// waits), reached by the walk's rule for links (win/path_walk.h: a link is followed only as the
// user's own in a folder closed to others), and read only up to a bound its reader states: a file
// larger than that is refused by its size before a byte is read, and one that grows past it while
// it is read is refused there.
//
//   FileReader source;
//   if (!source.Open(path, kMaxLogSize)) return Fail(errno);
//   std::string line;
//   while (source.ReadLine(&line, kMaxLineLength) == FileReader::kLine) ...
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/types.h>

class FileReader {
public:
    FileReader() = default;
    ~FileReader();
    FileReader(FileReader&& other) noexcept;
    FileReader& operator=(FileReader&& other) noexcept;
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // Opens `path` to read no more than `max_size` bytes of it (OpenRegularFile's reading open).
    // false with errno: ENODEV for something that is not a regular file, EISDIR for a folder,
    // ELOOP for a link the walk refused (LastAtomicWriteFailure says why), EFBIG for a file of
    // more than `max_size` bytes, which is not read at all.
    bool Open(const std::string& path, uint64_t max_size);
    bool IsOpen() const { return fd_ >= 0; }
    void Close();
    // The descriptor, for a library that reads one itself (libsndfile, shapelib's hooks); the
    // bound is then the size checked at the open. -1 when not open.
    int Descriptor() const { return fd_; }
    // The file's size when it was opened.
    uint64_t Size() const { return size_; }
    // Bytes handed out so far (by Read, ReadExactly, ReadLine and ReadRest).
    uint64_t Consumed() const { return consumed_; }

    // Up to `size` bytes; 0 at the end; -1 with errno (EFBIG past the bound).
    ssize_t Read(void* buffer, size_t size);
    // Exactly `size` bytes, or false (EIO for a file that ends sooner).
    bool ReadExactly(void* buffer, size_t size);

    enum LineRead {
        kLine,        // a line ended by a line feed (given without it)
        kUnendedLine, // the last line, without its line feed (a writer may still be at it)
        kEnd,         // nothing is left
        kFailed,      // errno: EFBIG for a line longer than asked or a file past its bound
    };
    // The next line, without its line feed, of at most `max_line` bytes.
    LineRead ReadLine(std::string* line, size_t max_line);
    // The same as std::getline gives it: true for each line, the last one without its line feed
    // too; false at the end or on a failure (errno, 0 at the end).
    bool NextLine(std::string* line, size_t max_line);
    // Everything that is left, within the bound.
    bool ReadRest(std::string* contents);

private:
    // Up to `size` bytes from the descriptor, held to the bound.
    ssize_t Fetch(char* into, size_t size);
    // More bytes into buffer_; false at the end (errno 0) or on a failure.
    bool Fill();

    int fd_ = -1;
    uint64_t bound_ = 0;
    uint64_t size_ = 0;
    uint64_t fetched_ = 0; // bytes read from the descriptor
    uint64_t consumed_ = 0;
    std::string buffer_;
    size_t bufferAt_ = 0;
};

// A whole regular file into `contents`, no more than `max_size` bytes; false with errno as
// FileReader::Open gives it, `contents` then empty.
bool ReadWholeFile(const std::string& path, std::string& contents, size_t max_size);
