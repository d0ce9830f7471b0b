#include "core/port_thread.h"

#include "core/engine_mutex.h"
#include "core/engine_table.h"
#include "core/line_watch.h"
#include "core/port_io.h"
#include "core/port_layer.h"
#include "core/timer_queue.h"
#include "core/timer_thread.h"
#include "win/clock.h"
#include "win/messages.h"
#include "win/tick_wait.h"

#include <atomic>
#include <cerrno>
#include <mutex>
#include <system_error>

namespace {

std::mutex lifecycle_mutex; // guards the pointer below against a wake during a stop
CPortThread* running_port_thread = nullptr;

// Reads of one wake-up per port, so that one busy port cannot keep the others and the timers
// waiting; poll reports the rest at once.
constexpr int kReadBatchesPerWake = 256;

constexpr DWORD kLockRetryMs = 10;

enum : BYTE { kWaitHandle = 0, kWaitLineChange = 1 };

// A write that went out at once stands for a completion event already signalled: the loop
// looks at its ports again without waiting, so the next write or pause follows straight on.
bool write_completed = false;

DWORD ring_size(DWORD size) {
    return size == 0 || size > DWORD(PORT_RING_SIZE) ? DWORD(PORT_RING_SIZE) : size;
}

bool is_serial_io(const port_slot* slot) {
    return slot->io == port_io::serial || slot->io == port_io::fake;
}

// The ms left of the transmit pause in progress, 0 when none.
DWORD pause_left(const port_slot* slot, DWORD now) {
    if (slot->pause_length == 0) return 0;
    const std::int32_t elapsed = TickDifference(now, slot->pause_start);
    if (elapsed < 0) return slot->pause_length;
    return DWORD(elapsed) >= slot->pause_length ? 0 : slot->pause_length - DWORD(elapsed);
}

void take_transmit_item(port_snapshot& ring) {
    ring.tx_read = (ring.tx_read + 1) % ring_size(ring.tx_size);
    --ring.tx_count;
}

// Calls the byte callback while the receive ring holds items; a callback that takes nothing is
// not called again, or the thread would call it for ever.
void drain_receive_ring(port_slot* slot) {
    port_snapshot& ring = slot->snapshot;
    while (ring.rx_count > 0 && slot->byte_callback) {
        const DWORD before = ring.rx_count;
        slot->byte_callback(slot->user_data, slot->owner);
        if (ring.rx_count >= before) break;
    }
}

// Hands one batch of received bytes over: to the block callback while the ring is empty, then
// into the receive ring, whose byte callback gets one chance to make room when it is full.
void deliver_batch(port_slot* slot, DWORD count) {
    slot->read_offset += count;
    slot->bytes_read = count;
    port_snapshot& ring = slot->snapshot;
    DWORD consumed = 0;
    if (slot->block_callback && ring.rx_count == 0) {
        consumed = slot->block_callback(slot->user_data, slot->owner, slot->read_buffer, count);
        if (consumed > count) consumed = count;
    }
    const DWORD size = ring_size(ring.rx_size);
    for (DWORD i = consumed; i < count; ++i) {
        if (ring.rx_count >= size) {
            if (slot->byte_callback) slot->byte_callback(slot->user_data, slot->owner);
            if (ring.rx_count >= size) break; // no room: the rest of the batch is lost
        }
        ring.rx_write %= size;
        ring.rx_ring[ring.rx_write] = port_item(slot->read_buffer[i]);
        ring.rx_write = (ring.rx_write + 1) % size;
        ++ring.rx_count;
        ++ring.rx_total;
        ++ring.io_event_count;
    }
    drain_receive_ring(slot);
}

// What a driver's parser changes when a reply line is complete: its reply flag and bits, the
// squelch and signal it reports.
struct reply_marks {
    BYTE reply_flag, squelch_open, signal;
    DWORD link_control_1;
    explicit reply_marks(const device* dev)
        : reply_flag(dev ? BYTE(dev->reply_flag) : 0), squelch_open(dev ? BYTE(dev->squelch_open) : 0),
          signal(dev ? BYTE(dev->signal) : 0), link_control_1(dev ? DWORD(dev->link_control_1) : 0) {}
    bool operator!=(const reply_marks& other) const {
        return reply_flag != other.reply_flag || squelch_open != other.squelch_open ||
               signal != other.signal || link_control_1 != other.link_control_1;
    }
};

// A serial line that has only listened since it opened (nothing written or queued to it): what
// it says answers nothing the program asked. When its bytes stop in the middle of a line (a GPS
// sentence at 4800 baud comes in two or three pieces), the rest is read at the thread's next
// wake-up for anything else (the engine's steps, another port), kTalkerHoldMs at the latest,
// rather than waking the thread a piece at a time. A whole line is never held.
constexpr std::int64_t kTalkerHoldMs = 30;

bool is_talker(const port_slot* slot) {
    return slot->io == port_io::serial && slot->handle >= 0 && slot->write_offset == 0 &&
           slot->snapshot.tx_count == 0 && !slot->write_in_flight && !slot->connecting;
}

std::int64_t monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The last read stopped inside a line: its last byte ends none.
bool ends_mid_line(const port_slot* slot) {
    if (slot->bytes_read == 0 || slot->bytes_read > PORT_READ_BUFFER_SIZE) return false;
    const BYTE last = slot->read_buffer[slot->bytes_read - 1];
    return last != '\r' && last != '\n';
}

// The ms left of the slot's talker hold (rounded up), 0 when it is not held.
DWORD talker_hold_left(const port_slot* slot, std::int64_t now_ns) {
    if (slot->talker_hold_until == 0 || !is_talker(slot) || slot->talker_hold_until <= now_ns) return 0;
    return DWORD((slot->talker_hold_until - now_ns + 999'999) / 1'000'000);
}

// The slot's transmitter was written to and has not been seen empty yet.
bool awaits_drain(const port_slot* slot) {
    return is_serial_io(slot) && slot->handle >= 0 && (slot->armed_events & PORT_EV_TXEMPTY) &&
           !slot->transmitter_empty && !slot->write_in_flight;
}

} // namespace

bool CPortThread::SamplesLines(const port_slot* slot) {
    return (slot->io == port_io::fake || (slot->io == port_io::serial && slot->lines_readable)) &&
           slot->handle >= 0 &&
           (slot->armed_events & (PORT_EV_CTS | PORT_EV_DSR | PORT_EV_RING | PORT_EV_RLSD)) &&
           !line_watch_active(slot);
}

namespace {

bool samples_lines(const port_slot* slot) {
    return CPortThread::SamplesLines(slot);
}

// How soon the slot needs looking at without an event of its own: a TCP connect's time-out, a
// transmitter still draining (when its bytes will have left, at the line's speed), the lines
// of a serial port that cannot signal their changes.
DWORD poll_interval(port_slot* slot, DWORD now) {
    if (slot->handle < 0 || !slot->io_armed) return 0;
    if (slot->connecting) {
        const std::int32_t elapsed = TickDifference(now, slot->connect_start);
        if (elapsed >= std::int32_t(PORT_CONNECT_TIMEOUT_MS)) {
            port_fail(slot);
            return 0;
        }
        return elapsed < 0 ? PORT_CONNECT_TIMEOUT_MS : PORT_CONNECT_TIMEOUT_MS - DWORD(elapsed);
    }
    DWORD interval = 0;
    if (awaits_drain(slot)) {
        const DWORD drain = serial_drain_ms(slot);
        if (drain != PORT_DRAIN_UNTIMED) interval = drain == 0 ? 1 : drain;
    }
    if (samples_lines(slot) && (interval == 0 || interval > PORT_LINE_POLL_MS)) interval = PORT_LINE_POLL_MS;
    return interval;
}

} // namespace

CPortThread::CPortThread() = default;

CPortThread::~CPortThread() {
    Quit();
    Join();
}

bool CPortThread::CreateThread() {
    if (thread_.joinable()) return true;
    try {
        thread_ = std::thread(&CPortThread::Run, this);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void CPortThread::Join() {
    if (thread_.joinable() && !IsCurrentThread()) thread_.join();
}

bool CPortThread::LockEngine() {
    // Never run driver code without the mutex: keep trying, in short steps, because a caller
    // holding it may be the one waiting for this thread to end.
    while (!engine_mutex_lock(kLockRetryMs))
        if (quit_event_.IsSet()) return false;
    return true;
}

void CPortThread::RunTimerQueue() {
    engine_timer_run_due();
}

DWORD CPortThread::StartWrite(port_slot* slot) {
    if (slot->handle < 0 || !slot->owner || slot->owner->port_slot != port_slot_handle(slot)) return 0;
    if (slot->connecting) return 0;
    DWORD now = engine_tick_now();
    if (slot->write_in_flight) return pause_left(slot, now);
    if (slot->pause_length && pause_left(slot, now) == 0) {
        slot->pause_length = 0;
        slot->pause_start = 0;
    }

    port_snapshot& ring = slot->snapshot;
    const DWORD size = ring_size(ring.tx_size);
    const bool no_transmit_events = slot->connection_kind >= CONNECT_NETWORK;
    DWORD gathered = 0;
    bool stop = false;
    while (!stop && slot->pause_length == 0 && ring.tx_count > 0) {
        ring.tx_read %= size;
        const port_item item = ring.tx_ring[ring.tx_read];
        const BYTE kind = BYTE(item >> 8);
        const BYTE data = BYTE(item & 0xFF);
        bool send_data = false;
        switch (kind) {
        case PORT_ITEM_KIND_DATA:
        case PORT_ITEM_KIND_END:
            send_data = true;
            break;
        case PORT_ITEM_KIND_PAUSE:
            // A pause is timed from the moment the line is quiet, so it only starts a write.
            if (gathered > 0 || (!slot->transmitter_empty && !no_transmit_events)) {
                stop = true;
            } else {
                take_transmit_item(ring);
                if (data > 0) {
                    slot->pause_start = now;
                    slot->pause_length = data;
                }
            }
            break;
        case PORT_ITEM_KIND_CTS:
            if ((ring.line_bits & PORT_LINE_CTS_ON) || no_transmit_events) {
                send_data = true;
            } else {
                // Held; look at CTS again in a millisecond.
                if (gathered == 0 && slot->transmitter_empty) {
                    slot->pause_start = now;
                    slot->pause_length = 1;
                }
                stop = true;
            }
            break;
        case 0x02:
        case 0x04:
        case 0x05:
        case 0x06:
        case 0x07:
            if (gathered > 0)
                stop = true;
            else
                take_transmit_item(ring);
            break;
        default:
            stop = true; // unknown: stays at the head of the ring
            break;
        }
        if (send_data) {
            if (gathered == PORT_WRITE_BUFFER_SIZE) break;
            take_transmit_item(ring);
            slot->write_buffer[gathered++] = data;
            if (kind == PORT_ITEM_KIND_END) stop = true;
        }
    }
    if (gathered == 0) return pause_left(slot, now);
    // The GPIB server has not connected yet: nobody would read these bytes.
    if (slot->pipe_listening) return pause_left(slot, now);

    slot->write_length = gathered;
    slot->write_done = 0;
    slot->write_in_flight = 0xFF;
    slot->transmitter_empty = 0;
    slot->write_start = now;
    OnWriteComplete(slot);
    return pause_left(slot, engine_tick_now());
}

void CPortThread::OnWriteComplete(port_slot* slot) {
    if (slot->handle < 0 || !slot->write_in_flight) return;
    while (slot->write_done < slot->write_length) {
        const ssize_t sent =
            port_io_write(slot, slot->write_buffer + slot->write_done, slot->write_length - slot->write_done);
        if (sent > 0) {
            slot->write_done += DWORD(sent);
            continue;
        }
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return; // the rest when writable
        port_fail(slot);
        return;
    }
    slot->write_offset += slot->write_length;
    slot->snapshot.tx_total += slot->write_length;
    ++slot->snapshot.io_event_count;
    slot->write_in_flight = 0;
    slot->write_length = 0;
    slot->write_done = 0;
    write_completed = true;
    if (is_serial_io(slot)) CheckLines(slot);
}

void CPortThread::OnReadComplete(port_slot* slot, short revents) {
    if (slot->handle < 0) return;
    if (slot->pipe_listening) {
        // The server's connection arrives as a first read of no bytes.
        if (pipe_accept(slot)) deliver_batch(slot, 0);
        return;
    }
    device* const owner = slot->owner;
    const reply_marks before(owner);
    for (int batch = 0; batch < kReadBatchesPerWake && slot->handle >= 0; ++batch) {
        const DWORD length = slot->read_length == 0 || slot->read_length > PORT_READ_BUFFER_SIZE
                                 ? PORT_READ_BUFFER_SIZE
                                 : slot->read_length;
        const ssize_t got = port_io_read(slot, slot->read_buffer, length);
        if (got > 0) {
            deliver_batch(slot, DWORD(got));
            continue;
        }
        if (got == 0) {
            if (slot->io == port_io::datagram_socket) continue; // an empty datagram
            if (slot->io == port_io::stream_socket || slot->io == port_io::pipe) {
                port_fail(slot); // the peer closed its end
                return;
            }
            break;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        // A UDP receiver that is not listening yet answers with "port unreachable"; the
        // socket reports it once and goes on.
        if (slot->io == port_io::datagram_socket && errno == ECONNREFUSED) continue;
        port_fail(slot);
        return;
    }
    // A reply the driver has parsed steps an engine that waits on this device at once; bytes
    // that finish no reply (a line still coming in) do not.
    if (owner != nullptr && slot->owner == owner && reply_marks(owner) != before) engine_device_input(owner);
    // A serial line that hung up (adapter pulled, the far end of a pseudo-terminal closed)
    // stays readable for ever: it is gone.
    if (slot->handle >= 0 && is_serial_io(slot) && (revents & (POLLHUP | POLLERR | POLLNVAL)))
        port_fail(slot);
}

void CPortThread::ReadTalkerOrPort(port_slot* slot, short revents) {
    const DWORD before = slot->read_offset;
    OnReadComplete(slot, revents);
    if (!is_talker(slot))
        slot->talker_hold_until = 0;
    else if (slot->read_offset != before)
        slot->talker_hold_until = ends_mid_line(slot) ? monotonic_ns() + kTalkerHoldMs * 1'000'000 : 0;
    else if (slot->talker_hold_until != 0 && slot->talker_hold_until <= monotonic_ns())
        slot->talker_hold_until = 0; // quiet through its hold: its next byte wakes the thread
}

void CPortThread::CheckLines(port_slot* slot) {
    if (slot->handle < 0 || !is_serial_io(slot)) return;
    serial_clear_change(slot);
    DWORD events = 0;
    const DWORD line_events = slot->armed_events & (PORT_EV_CTS | PORT_EV_DSR | PORT_EV_RING | PORT_EV_RLSD);
    if (line_events && (slot->lines_readable || slot->io == port_io::fake)) {
        const BYTE now = serial_modem_status(slot);
        const BYTE changed = now ^ slot->sampled_lines;
        slot->sampled_lines = now;
        if (changed & PORT_LINE_CTS_ON) events |= PORT_EV_CTS;
        if (changed & PORT_LINE_DSR_ON) events |= PORT_EV_DSR;
        if (changed & PORT_LINE_DCD_ON) events |= PORT_EV_RLSD;
        if ((changed & PORT_LINE_RING_ON) && (now & PORT_LINE_RING_ON)) events |= PORT_EV_RING;
        events &= line_events;
    }
    if ((slot->armed_events & PORT_EV_TXEMPTY) && !slot->write_in_flight && !slot->transmitter_empty &&
        serial_output_empty(slot))
        events |= PORT_EV_TXEMPTY;
    if (events) OnCommEvent(slot, events);
}

void CPortThread::OnCommEvent(port_slot* slot, DWORD events) {
    if (slot->handle < 0) return;
    ++slot->snapshot.io_event_count;
    slot->comm_event_mask = events;
    BYTE bits = slot->snapshot.line_bits;
    if (events & PORT_EV_CTS) bits |= PORT_LINE_CTS_CHANGED;
    if (events & PORT_EV_DSR) bits |= PORT_LINE_DSR_CHANGED;
    if (events & PORT_EV_RING) bits |= PORT_LINE_RING_CHANGED;
    if (events & PORT_EV_RLSD) bits |= PORT_LINE_DCD_CHANGED;
    if (events & PORT_EV_TXEMPTY) slot->transmitter_empty = 0xFF;
    const BYTE status = serial_modem_status(slot);
    slot->snapshot.line_bits = BYTE((bits & ~PORT_LINE_STATUS_MASK) | status);
    // Only a line change moves the squelch: a driver that reads the squelch from the radio's
    // replies (a board whose cable lacks the line) must not see it closed after every write.
    if (events & (PORT_EV_CTS | PORT_EV_DSR | PORT_EV_RING | PORT_EV_RLSD)) port_update_squelch(slot);

    device* dev = slot->owner;
    if (!dev) return;
    if (events & PORT_EV_RING) {
        if (driver_entry_proc entry = port_driver_entry(dev)) entry(DRV_RING, dev, nullptr, nullptr);
    }
    // A lost carrier ends a dial-up call; the modem wrapper, while it is the entry, watches the
    // line itself.
    if (slot->handle >= 0 && slot->modem_port == 0xFF && (events & PORT_EV_RLSD) &&
        !(status & PORT_LINE_DCD_ON) && dev->notify_window != 0 &&
        port_driver_entry(dev) != port_modem_link())
        PostMessage(dev->notify_window, WM_SCAN_LINK_LOST, 0, 0);
}

int CPortThread::BuildWaitSet() {
    int count = 0;
    const std::int64_t now_ns = monotonic_ns();
    for (int index = 0; index < SCAN_MAX_PORTS; ++index) {
        port_slot* slot = port_slot_at(index);
        if (!slot->in_use || !slot->io_armed || slot->handle < 0) continue;
        // A held talker is read after the wait (its line changes are still waited for).
        const bool held = talker_hold_left(slot, now_ns) != 0;
        short events = held ? 0 : POLLIN;
        if (slot->connecting)
            events = POLLOUT;
        else if (slot->write_in_flight)
            events |= POLLOUT;
        if (events != 0) {
            wait_set_[count] = pollfd{slot->handle, events, 0};
            wait_slots_[count] = slot;
            wait_generations_[count] = slot->handle_generation;
            wait_roles_[count++] = kWaitHandle;
        }
        const int change = serial_change_fd(slot);
        if (change >= 0) {
            wait_set_[count] = pollfd{change, POLLIN, 0};
            wait_slots_[count] = slot;
            wait_generations_[count] = slot->handle_generation;
            wait_roles_[count++] = kWaitLineChange;
        }
    }
    return count;
}

void CPortThread::Run() {
    if (!LockEngine()) return;
    engine_threads_begin_period();
    engine_timer_thread_start();
    const int wake_fd = wake_event_.PollDescriptor();
    const int quit_fd = quit_event_.PollDescriptor();

    for (;;) {
        DWORD now = engine_tick_now();
        DWORD pending = PORT_IDLE_WAIT_MS;
        write_completed = false;
        for (int index = 0; index < SCAN_MAX_PORTS; ++index) {
            port_slot* slot = port_slot_at(index);
            if (!slot->in_use) continue;
            // A transmitter that has drained since the last look lets a pause behind it start
            // now, not at the next wake-up.
            if (awaits_drain(slot) && serial_drain_ms(slot) == 0) CheckLines(slot);
            const DWORD pause = StartWrite(slot);
            if (pause != 0 && pause < pending) pending = pause;
            const DWORD interval = poll_interval(slot, now);
            if (interval != 0 && interval < pending) pending = interval;
            const DWORD hold = talker_hold_left(slot, monotonic_ns());
            if (hold != 0 && hold < pending) pending = hold;
        }
        now = engine_tick_now();
        const DWORD wait = engine_timer_next_wait(pending);
        if (wait == 0) {
            RunTimerQueue();
            continue;
        }

        handle_count_ = BuildWaitSet();
        wait_set_[handle_count_] = pollfd{wake_fd, POLLIN, 0};
        wait_set_[handle_count_ + 1] = pollfd{quit_fd, POLLIN, 0};
        // The wait ends when the next timer is due: the engine tick runs on the monotonic
        // clock that poll times. A virtual clock wakes the thread whenever it moves
        // (engine_clock_changed), and another thread that arms a timer wakes it too.
        const int timeout_ms = write_completed ? 0 : int(wait);
        // A poll in whole milliseconds from somewhere inside the current one ends up to a
        // millisecond after the tick the timer is due at, and every driver step waits that
        // much longer: on the system clock the wait ends as the due tick turns.
        const std::int64_t timeout_ns = timeout_ms > 0 ? NanosecondsUntilTick(now + DWORD(timeout_ms)) : -1;

        engine_mutex_unlock();
        int ready;
        do {
            if (timeout_ns >= 0) {
                const timespec timeout{time_t(timeout_ns / 1'000'000'000), long(timeout_ns % 1'000'000'000)};
                ready = ppoll(wait_set_, nfds_t(handle_count_ + 2), &timeout, nullptr);
            } else {
                ready = poll(wait_set_, nfds_t(handle_count_ + 2), timeout_ms);
            }
        } while (ready < 0 && errno == EINTR && !quit_event_.IsSet());
        if (quit_event_.IsSet() || !LockEngine()) break;

        if (ready < 0) {
            // A failing wait (no memory for it, say) must not turn the loop into a busy one:
            // the timers still run, at the pace of the wait asked for.
            ++poll_failures_;
            engine_mutex_unlock();
            quit_event_.Wait(wait == 0 ? 1 : wait);
            if (quit_event_.IsSet() || !LockEngine()) break;
            RunTimerQueue();
            continue;
        }
        if (ready == 0 && timeout_ms != 0) {
            port_timing_stats& stats = engine_timing_stats();
            ++stats.timeouts;
            const std::int32_t off = TickDifference(engine_tick_now(), now + wait);
            if (off > 1) {
                ++stats.late_wakeups;
                stats.late_ms_total += DWORD(off);
            } else if (off < -1) {
                ++stats.early_wakeups;
                stats.early_ms_total += DWORD(-off);
            }
        }

        for (int i = 0; ready > 0 && i < handle_count_; ++i) {
            const short revents = wait_set_[i].revents;
            if (revents == 0) continue;
            port_slot* slot = wait_slots_[i];
            const int fd = wait_set_[i].fd;
            if (wait_roles_[i] == kWaitLineChange) {
                if (serial_change_fd(slot) == fd) CheckLines(slot);
                continue;
            }
            // Closed or replaced while the thread waited (a new descriptor may have the same number).
            if (slot->handle != fd || slot->handle_generation != wait_generations_[i] || !slot->in_use)
                continue;
            if (slot->connecting) {
                if (revents & (POLLOUT | POLLERR | POLLHUP | POLLNVAL)) {
                    if (socket_finish_connect(slot) != 0) port_fail(slot);
                }
                continue;
            }
            if (revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) ReadTalkerOrPort(slot, revents);
            if (slot->handle == fd && slot->write_in_flight && (revents & POLLOUT)) OnWriteComplete(slot);
        }
        if (ready > 0 && wait_set_[handle_count_].revents) wake_event_.Reset();
        // The held talkers say what came meanwhile; one whose hold is over is read now, and
        // waited for again from the next wait.
        for (int index = 0; index < SCAN_MAX_PORTS; ++index) {
            port_slot* slot = port_slot_at(index);
            if (slot->in_use && slot->io_armed && slot->talker_hold_until != 0 && is_talker(slot))
                ReadTalkerOrPort(slot, 0);
        }
        // Whatever ended the wait (often the time-out that a draining transmitter or sampled
        // lines asked for), look at the ports that cannot signal the transmitter empty or a line
        // change by themselves.
        for (int index = 0; index < SCAN_MAX_PORTS; ++index) {
            port_slot* slot = port_slot_at(index);
            if (slot->in_use && (samples_lines(slot) || awaits_drain(slot) ||
                                 (ready > 0 && slot->io == port_io::serial && slot->handle >= 0)))
                CheckLines(slot);
        }
        RunTimerQueue();
    }
    // Left without engine_mutex.
    engine_timer_thread_stop();
    finished_.store(true);
}

CPortThread* engine_port_thread() {
    std::lock_guard hold(lifecycle_mutex);
    return running_port_thread;
}

bool port_thread_start() {
    std::lock_guard hold(lifecycle_mutex);
    if (CPortThread* running = running_port_thread) {
        if (!running->QuitRequested()) return true;
        // It was told to end from inside itself (the last device closed in one of its
        // callbacks). Still inside that callback, it simply carries on; otherwise it is on
        // its way out, without the engine mutex, and a new one takes over once it has gone.
        if (running->IsCurrentThread()) {
            running->CancelQuit();
            return true;
        }
        delete running; // joins
        running_port_thread = nullptr;
    }
    engine_timer_reclaim_queued();
    auto* thread = new CPortThread;
    if (!thread->CreateThread()) {
        delete thread;
        return false;
    }
    running_port_thread = thread;
    return true;
}

void port_thread_stop() {
    CPortThread* thread;
    {
        std::lock_guard hold(lifecycle_mutex);
        thread = running_port_thread;
        if (!thread) return;
        thread->Quit();
        if (thread->IsCurrentThread()) return; // it ends when the current callback returns
        running_port_thread = nullptr;
    }
    delete thread; // joins
    engine_threads_end_period();
}

void port_thread_write_queued() {
    // Most calls queue nothing: the slots are looked at before the lifecycle lock is taken.
    bool queued = false;
    for (int index = 0; index < SCAN_MAX_PORTS && !queued; ++index) {
        const port_slot* slot = port_slot_at(index);
        queued = slot->in_use && slot->snapshot.tx_count > 0 && !slot->write_in_flight;
    }
    if (!queued) return;
    {
        std::lock_guard hold(lifecycle_mutex);
        if (!running_port_thread || running_port_thread->IsCurrentThread()) return;
        // Woken to watch the writes and the lines after them; it waits for the engine mutex,
        // which the caller holds until the writes below have started.
        running_port_thread->Wake();
    }
    for (int index = 0; index < SCAN_MAX_PORTS; ++index)
        if (port_slot* slot = port_slot_at(index); slot->in_use) CPortThread::StartWrite(slot);
}

void port_thread_wake() {
    std::lock_guard hold(lifecycle_mutex);
    // The port thread itself looks at its timers again before it waits: no wake-up needed.
    if (running_port_thread && !running_port_thread->IsCurrentThread()) running_port_thread->Wake();
}
