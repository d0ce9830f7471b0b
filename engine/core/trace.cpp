#include "core/trace.h"

#include "core/engine_time.h"
#include "win/file_kit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/uio.h>
#include <unistd.h>

namespace {

std::mutex trace_mutex;
int trace_fd = -1;
DWORD previous_tick = 0;

std::size_t length_to_line_end(const char* text) {
    std::size_t length = 0;
    while (text[length] && text[length] != '\r' && text[length] != '\n')
        ++length;
    return length;
}

// The leading run of bytes 32..127: the text goes out only as far as it stays plain.
std::size_t printable_length(const char* text, std::size_t limit) {
    std::size_t length = 0;
    while (length < limit) {
        const auto byte = static_cast<unsigned char>(text[length]);
        if (byte < 32 || byte > 127) break;
        ++length;
    }
    return length;
}

// One writev per line, so concurrent appenders (O_APPEND) never split it. When the disk takes
// only part of the line, the part is cut off again rather than leaving half a line behind.
void append_line(int fd, iovec* pieces, int count, std::size_t total) {
    ssize_t written;
    do
        written = writev(fd, pieces, count);
    while (written < 0 && errno == EINTR);
    if (written < 0 || std::size_t(written) == total) return;
    const off_t end = lseek(fd, 0, SEEK_END);
    if (end >= written) {
        if (ftruncate(fd, end - written) != 0) { /* nothing more to do: errors are ignored */
        }
    }
}

} // namespace

int trace_control(BYTE command, const char* path) {
    std::lock_guard lock(trace_mutex);
    if (command == TRACE_OPEN && trace_fd < 0 && path && *path) {
        int fd;
        do
            // Never through a planted link; the trace names the user's radios and settings.
            fd = OpenRegularFile(path, O_WRONLY | O_APPEND | O_CREAT, 0600);
        while (fd < 0 && errno == EINTR);
        if (fd < 0) return -1;
        trace_fd = fd;
    } else if (command == TRACE_CLOSE && trace_fd >= 0) {
        close(trace_fd);
        trace_fd = -1;
    }
    return trace_fd >= 0 ? 1 : 0;
}

void trace_write(const char* tag, const char* text, int number) {
    if (!tag) tag = "";
    if (!text) text = "";
    std::lock_guard lock(trace_mutex);
    const DWORD now = engine_tick_now();
    const DWORD delta = now - previous_tick;
    previous_tick = now;
    if (trace_fd < 0) return;

    const std::size_t tag_length = length_to_line_end(tag);
    const std::size_t text_length = printable_length(text, length_to_line_end(text));
    char head[32];
    char tail[24];
    const int head_length = std::snprintf(head, sizeof head, "%u (%05u): ", unsigned(now),
                                          unsigned(delta >= 100000 ? 99999 : delta));
    const int tail_length = std::snprintf(tail, sizeof tail, " %d.\n", number);
    char space[] = " ";
    iovec pieces[] = {
        {head, std::size_t(head_length)},       {const_cast<char*>(tag), tag_length}, {space, 1},
        {const_cast<char*>(text), text_length}, {tail, std::size_t(tail_length)},
    };
    append_line(trace_fd, pieces, 5, std::size_t(head_length) + tag_length + 1 + text_length + tail_length);
}

void trace_close() {
    trace_control(TRACE_CLOSE, nullptr);
}
