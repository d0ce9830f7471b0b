/*
 * Alternates poll with read or write until the bytes are through or a deadline passes. Each
 * function fixes its deadline once, on the steady clock, and every wait gets only what is left of
 * it, so a trickle of small transfers cannot stretch the time-out. EAGAIN and EINTR send the loops
 * round again; other errors end them.
 */
#include "testing/fd_io.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point DeadlineAfter(DWORD timeoutMs) {
    return Clock::now() + std::chrono::milliseconds(timeoutMs);
}

// Milliseconds left, rounded up so that a poll never spins on 0.
int RemainingMs(Clock::time_point deadline) {
    // 0.3 ms left gives 1, and a deadline 5 ms past gives 0, which the callers take as time-out.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return int(std::clamp<long long>(left, 0, INT_MAX));
}

} // namespace

std::string ReadBytes(int fd, std::size_t count, DWORD timeoutMs) {
    const auto deadline = DeadlineAfter(timeoutMs);
    std::string bytes;
    while (bytes.size() < count) {
        pollfd entry{fd, POLLIN, 0};
        const int remaining = RemainingMs(deadline);
        if (remaining <= 0 || ::poll(&entry, 1, remaining) <= 0) break;
        char buffer[4096];
        // Asks for no more than is still missing, so later bytes stay queued for the next read.
        const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, count - bytes.size()));
        if (got > 0)
            bytes.append(buffer, std::size_t(got));
        else if (got == 0 || (errno != EAGAIN && errno != EINTR))
            break;
    }
    return bytes;
}

bool WriteBytes(int fd, std::string_view bytes, DWORD timeoutMs) {
    const auto deadline = DeadlineAfter(timeoutMs);
    while (!bytes.empty()) {
        ssize_t put = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // MSG_NOSIGNAL makes a closed socket an error instead of a SIGPIPE that would end the
        // program. A pseudo-terminal is no socket, so its bytes go through write().
        if (put < 0 && errno == ENOTSOCK) put = ::write(fd, bytes.data(), bytes.size());
        if (put > 0) {
            bytes.remove_prefix(std::size_t(put));
            continue;
        }
        if (put < 0 && errno != EAGAIN && errno != EINTR) return false;
        pollfd entry{fd, POLLOUT, 0};
        const int remaining = RemainingMs(deadline);
        if (remaining <= 0) return false;
        ::poll(&entry, 1, remaining);
    }
    return true;
}

bool WaitForHangUp(int fd, DWORD timeoutMs) {
    const auto deadline = DeadlineAfter(timeoutMs);
    for (;;) {
        pollfd entry{fd, POLLIN, 0};
        const int remaining = RemainingMs(deadline);
        if (remaining <= 0 || ::poll(&entry, 1, remaining) <= 0) return false;
        if (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
        char buffer[256];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) return true;
    }
}
