/*
 * Stands in for a serial device by keeping its whole state in memory and carrying its data over a
 * socket pair. A registry maps names to live fakes, so that a "fake:" path leads to the object,
 * whose OpenPortEnd then makes the pair. Modem line changes are counted per line and wake
 * WaitLineChange through a condition variable, while transmit-empty changes raise an eventfd.
 * RecordWrite keeps the moment the written bytes will have left, which OutputQueueEmpty and
 * DrainMs compare with the clock. State is guarded by mutex_, which is not recursive: a method
 * holding it must not call another that locks it.
 */
#include "core/fake_port.h"

#include "core/engine_mutex.h"
#include "core/port_io.h"
#include "core/port_layer.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <map>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr const char kPathPrefix[] = "fake:";

std::mutex registry_mutex;
std::map<std::string, fake_port*>& registry() {
    static auto* fakes = new std::map<std::string, fake_port*>; // outlives threads ending at exit
    return *fakes;
}

void close_descriptor(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

} // namespace

// A second fake under the same name takes over the entry; the destructor therefore erases the
// entry only if it still points to itself.
fake_port::fake_port(std::string name) : name_(std::move(name)) {
    change_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::lock_guard hold(registry_mutex);
    registry()[name_] = this;
}

// Ports are failed and the name is removed under one hold of engine_mutex, so a port opening under
// that mutex cannot find the fake in between. mutex_ is taken only after both other locks are
// released.
fake_port::~fake_port() {
    {
        // A port still open on it would keep serving a fake that is gone.
        EngineMutexLock lock(INFINITE);
        for (int index = 0; index < SCAN_MAX_PORTS; ++index) {
            port_slot* slot = port_slot_at(index);
            if (slot->fake == this) {
                port_fail(slot);
                slot->fake = nullptr;
            }
        }
        std::lock_guard hold(registry_mutex);
        auto found = registry().find(name_);
        if (found != registry().end() && found->second == this) registry().erase(found);
    }
    std::lock_guard hold(mutex_);
    close_descriptor(port_end_);
    close_descriptor(peer_end_);
    for (int& retired : retired_peer_ends_)
        close_descriptor(retired);
    close_descriptor(change_fd_);
}

int fake_port::PeerFd() const {
    std::lock_guard hold(mutex_);
    return peer_end_;
}

bool fake_port::IsOpen() const {
    std::lock_guard hold(mutex_);
    return port_end_ >= 0;
}

void fake_port::SetLines(BYTE status) {
    std::lock_guard hold(mutex_);
    SetLinesHeld(status);
}

void fake_port::SetLinesAsTheNextWaitBegins(BYTE status) {
    std::lock_guard hold(mutex_);
    lines_at_next_wait_ = status;
}

// Only bits that differ count: from 0x30 to 0x90 the difference is 0xA0, so the counters of 0x20
// and 0x80 go up by one. Setting the same status again counts nothing and wakes nobody.
void fake_port::SetLinesHeld(BYTE status) {
    const BYTE now = status & PORT_LINE_STATUS_MASK;
    const BYTE changed = BYTE(now ^ lines_);
    lines_ = now;
    for (int line = 0; line < 4; ++line)
        if (changed & (PORT_LINE_CTS_ON << line)) ++line_changes_[line];
    if (changed) {
        line_reads_at_change_ = line_reads_;
        lines_cv_.notify_all();
    }
}

void fake_port::RefuseLineWait(bool refuse) {
    std::lock_guard hold(mutex_);
    refuse_line_wait_ = refuse;
    lines_cv_.notify_all();
}

DWORD fake_port::LineChangeCount(BYTE mask) const {
    std::lock_guard hold(mutex_);
    DWORD total = 0;
    for (int line = 0; line < 4; ++line)
        if (mask & (PORT_LINE_CTS_ON << line)) total += line_changes_[line];
    return total;
}

int fake_port::WaitLineChange(BYTE mask, int interrupt_after_ms) {
    std::unique_lock hold(mutex_);
    // Applied before the starting count is taken, so this wait does not see the change as new and
    // goes on waiting.
    if (lines_at_next_wait_ >= 0) {
        SetLinesHeld(BYTE(lines_at_next_wait_));
        lines_at_next_wait_ = -1;
    }
    // Repeats LineChangeCount's sum because calling it here would lock mutex_ a second time.
    auto count = [&] {
        DWORD total = 0;
        for (int line = 0; line < 4; ++line)
            if (mask & (PORT_LINE_CTS_ON << line)) total += line_changes_[line];
        return total;
    };
    const DWORD start = count();
    const DWORD interrupts = line_wait_interrupts_;
    const auto ended = [&] {
        return refuse_line_wait_ || count() != start || line_wait_interrupts_ != interrupts;
    };
    if (interrupt_after_ms < 0)
        lines_cv_.wait(hold, ended);
    else
        lines_cv_.wait_for(hold, std::chrono::milliseconds(interrupt_after_ms), ended);
    // A refusal wins over a change, and a change over an interrupt; a timeout ends like an
    // interrupt, with EINTR.
    if (refuse_line_wait_) {
        errno = ENOTTY;
        return -1;
    }
    if (count() != start) return 0;
    errno = EINTR;
    return -1;
}

// Ends the waits in progress; one that begins later takes the raised count as its start and is not
// interrupted.
void fake_port::InterruptLineWait() {
    std::lock_guard hold(mutex_);
    ++line_wait_interrupts_;
    lines_cv_.notify_all();
}

BYTE fake_port::Lines() const {
    std::lock_guard hold(mutex_);
    ++line_reads_;
    return lines_;
}

bool fake_port::LinesReadSinceChange() const {
    std::lock_guard hold(mutex_);
    return line_reads_ != line_reads_at_change_;
}

void fake_port::HoldTransmitEmpty(bool hold_empty) {
    {
        std::lock_guard hold(mutex_);
        hold_transmit_empty_ = hold_empty;
        if (!hold_empty) output_busy_ = false;
    }
    RaiseChange();
}

// The hold stays on, so the next write makes the output busy again. Bytes still timed on the wire
// keep the queue from reading empty until drained_at_ passes.
void fake_port::ReportTransmitEmpty() {
    {
        std::lock_guard hold(mutex_);
        output_busy_ = false;
    }
    RaiseChange();
}

bool fake_port::Dtr() const {
    std::lock_guard hold(mutex_);
    return dtr_;
}

bool fake_port::Rts() const {
    std::lock_guard hold(mutex_);
    return rts_;
}

termios fake_port::Settings() const {
    std::lock_guard hold(mutex_);
    return settings_;
}

std::vector<std::size_t> fake_port::WriteSizes() const {
    std::lock_guard hold(mutex_);
    return write_sizes_;
}

// port_end_ stays set, so IsOpen remains true until the port layer reports its close.
void fake_port::Vanish() {
    std::lock_guard hold(mutex_);
    close_descriptor(peer_end_);
}

int fake_port::OpenPortEnd() {
    std::lock_guard hold(mutex_);
    if (port_end_ >= 0) {
        errno = EBUSY;
        return -1;
    }
    int pair[2];
    // Nothing has been changed yet when this fails. The lines, the hold and the settings carry
    // over a reopen.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0) return -1;
    if (peer_end_ >= 0) retired_peer_ends_.push_back(peer_end_);
    port_end_ = pair[0];
    peer_end_ = pair[1];
    output_busy_ = false;
    drained_at_ = {};
    write_sizes_.clear();
    return port_end_;
}

void fake_port::PortClosed() {
    std::lock_guard hold(mutex_);
    // The port layer closes the descriptor itself; the peer end stays for the test to drain.
    port_end_ = -1;
}

void fake_port::ClearChange() {
    std::uint64_t count;
    // One read takes the eventfd's whole count; the next fails because the descriptor is
    // non-blocking, which ends the loop.
    while (read(change_fd_, &count, sizeof count) > 0) {
    }
}

bool fake_port::OutputQueueEmpty() const {
    std::lock_guard hold(mutex_);
    return !output_busy_ && std::chrono::steady_clock::now() >= drained_at_;
}

DWORD fake_port::DrainMs() const {
    std::lock_guard hold(mutex_);
    if (output_busy_) return PORT_DRAIN_UNTIMED;
    const auto left = drained_at_ - std::chrono::steady_clock::now();
    if (left <= left.zero()) return 0;
    // Rounded up so that a remainder of 0.2 ms answers 1, not 0, which would mean drained.
    return DWORD(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

void fake_port::RecordWrite(std::size_t bytes) {
    std::lock_guard hold(mutex_);
    write_sizes_.push_back(bytes);
    // Set before the speed check, so a hold works at speed 0 too.
    if (hold_transmit_empty_) output_busy_ = true;
    const DWORD baud = serial_line_baud(settings_);
    if (baud == 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (drained_at_ < now) drained_at_ = now;
    // At 9600 baud and 10 bits per byte, 96 bytes add 100 ms; written with 40 ms still queued,
    // they end 140 ms from now. The 64-bit cast keeps the product from overflowing on larger
    // writes.
    drained_at_ += std::chrono::microseconds(std::uint64_t(bytes) * serial_line_bits_per_byte(settings_) *
                                             1000000 / baud);
}

void fake_port::SetControlLines(bool dtr, bool rts) {
    std::lock_guard hold(mutex_);
    dtr_ = dtr;
    rts_ = rts;
}

void fake_port::StoreSettings(const termios& settings) {
    std::lock_guard hold(mutex_);
    settings_ = settings;
}

void fake_port::RaiseChange() {
    const std::uint64_t one = 1;
    ssize_t written;
    do
        written = write(change_fd_, &one, sizeof one);
    while (written < 0 && errno == EINTR);
}

// The registry lock ends on return, so the pointer is good only while the fake lives; a caller
// holding engine_mutex keeps the destructor from finishing.
fake_port* fake_port_find(const std::string& device_path) {
    if (device_path.compare(0, sizeof kPathPrefix - 1, kPathPrefix) != 0) return nullptr;
    std::lock_guard hold(registry_mutex);
    auto found = registry().find(device_path.substr(sizeof kPathPrefix - 1));
    return found == registry().end() ? nullptr : found->second;
}
