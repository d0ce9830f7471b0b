#include "core/line_watch.h"

#include "core/fake_port.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <linux/serial.h>
#include <mutex>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace {

// The kernel's wait only sees changes made after it began, and a change can fall between the
// count taken before the wait and the wait itself. A counting port's wait is therefore cut at
// this interval and the count taken again, so such a change is late by this much at most.
constexpr int kRecountMs = 100;

// What a watcher needs of its port, copied at the start: the watcher never reads the slot,
// which belongs to the threads holding engine_mutex.
struct line_watcher {
    std::thread thread;
    pthread_t native{};
    port_io io = port_io::none;
    int port_fd = -1;
    fake_port* fake = nullptr;
    int line_mask = 0;  // TIOCM_* of a serial port, PORT_LINE_*_ON of a fake one
    int notify_fd = -1; // written once per change seen
    bool own_notify_fd = false;
    bool counted = false; // the port counts its line changes (TIOCGICOUNT)
    DWORD seen = 0;       // changes counted when last reported
    std::atomic<bool> stop{false};
    std::atomic<bool> active{false};
    std::mutex mutex;
    std::condition_variable ended_cv;
    bool ended = false;
};

line_watcher watchers[SCAN_MAX_PORTS];

line_watcher* watcher_of(const port_slot* slot) {
    const DWORD handle = port_slot_handle(slot);
    return handle >= 1 && handle <= DWORD(SCAN_MAX_PORTS) ? &watchers[handle - 1] : nullptr;
}

// A signal whose only work is to end the watcher's wait in the kernel (the wait has no
// time-out and closing the descriptor does not end it).
int wake_signal() {
    return SIGRTMIN + 4;
}

void ignore_signal(int) {}

void install_wake_signal() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {};
        if (sigaction(wake_signal(), nullptr, &current) != 0) return;
        if (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN) return; // someone's own
        struct sigaction action {};
        action.sa_handler = ignore_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no SA_RESTART: the wait must return
        sigaction(wake_signal(), &action, nullptr);
    });
}

int tiocm_of_events(DWORD events) {
    int mask = 0;
    if (events & PORT_EV_CTS) mask |= TIOCM_CTS;
    if (events & PORT_EV_DSR) mask |= TIOCM_DSR;
    if (events & PORT_EV_RING) mask |= TIOCM_RNG;
    if (events & PORT_EV_RLSD) mask |= TIOCM_CD;
    return mask;
}

BYTE fake_lines_of_events(DWORD events) {
    BYTE mask = 0;
    if (events & PORT_EV_CTS) mask |= PORT_LINE_CTS_ON;
    if (events & PORT_EV_DSR) mask |= PORT_LINE_DSR_ON;
    if (events & PORT_EV_RING) mask |= PORT_LINE_RING_ON;
    if (events & PORT_EV_RLSD) mask |= PORT_LINE_DCD_ON;
    return mask;
}

// The changes the port has counted on the watched lines; false when it does not count them.
bool count_changes(line_watcher& watch, DWORD* count) {
    if (watch.io == port_io::fake) {
        *count = watch.fake->LineChangeCount(BYTE(watch.line_mask));
        return true;
    }
    serial_icounter_struct counters{};
    if (ioctl(watch.port_fd, TIOCGICOUNT, &counters) != 0) return false;
    DWORD total = 0;
    if (watch.line_mask & TIOCM_CTS) total += DWORD(counters.cts);
    if (watch.line_mask & TIOCM_DSR) total += DWORD(counters.dsr);
    if (watch.line_mask & TIOCM_RNG) total += DWORD(counters.rng);
    if (watch.line_mask & TIOCM_CD) total += DWORD(counters.dcd);
    *count = total;
    return true;
}

int wait_for_change(line_watcher& watch) {
    if (watch.io == port_io::fake)
        return watch.fake->WaitLineChange(BYTE(watch.line_mask), watch.counted ? kRecountMs : -1);
    return ioctl(watch.port_fd, TIOCMIWAIT, watch.line_mask);
}

// Interrupts the calling thread's wait every kRecountMs with the wake signal; a port that
// counts nothing has no use for it. Returns the timer to delete, or nullptr.
timer_t* start_recount_timer(const line_watcher& watch, timer_t* timer) {
    if (watch.io != port_io::serial || !watch.counted) return nullptr;
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = wake_signal();
    event._sigev_un._tid = gettid();
    if (timer_create(CLOCK_MONOTONIC, &event, timer) != 0) return nullptr;
    itimerspec period{};
    period.it_interval.tv_nsec = long(kRecountMs) * 1000000L;
    period.it_value = period.it_interval;
    if (timer_settime(*timer, 0, &period, nullptr) != 0) {
        timer_delete(*timer);
        return nullptr;
    }
    return timer;
}

void notify(const line_watcher& watch) {
    const std::uint64_t one = 1;
    ssize_t written;
    do
        written = write(watch.notify_fd, &one, sizeof one);
    while (written < 0 && errno == EINTR);
}

void watch_lines(line_watcher* watch) {
    timer_t timer_storage{};
    timer_t* recount = start_recount_timer(*watch, &timer_storage);
    while (!watch->stop.load()) {
        // A change between two waits, or just before one, is found by its count.
        DWORD count = 0;
        if (watch->counted && count_changes(*watch, &count) && count != watch->seen) {
            watch->seen = count;
            notify(*watch);
            continue;
        }
        if (wait_for_change(*watch) == 0) {
            if (watch->counted) count_changes(*watch, &watch->seen);
            notify(*watch);
            continue;
        }
        if (errno == EINTR) continue;
        // The port cannot wait for its lines: the port thread samples them from now on.
        watch->active.store(false);
        notify(*watch);
        break;
    }
    if (recount) timer_delete(*recount);
    std::lock_guard hold(watch->mutex);
    watch->ended = true;
    watch->ended_cv.notify_all();
}

void interrupt(line_watcher& watch) {
    if (watch.io == port_io::fake)
        watch.fake->InterruptLineWait();
    else
        pthread_kill(watch.native, wake_signal());
}

} // namespace

void line_watch_start(port_slot* slot) {
    line_watcher* watch = watcher_of(slot);
    if (!watch || slot->handle < 0) return;
    line_watch_stop(slot);
    const DWORD events = slot->armed_events & (PORT_EV_CTS | PORT_EV_DSR | PORT_EV_RING | PORT_EV_RLSD);
    if (events == 0) return;
    if (slot->io == port_io::fake && slot->fake) {
        watch->line_mask = fake_lines_of_events(events);
        watch->notify_fd = slot->fake->ChangeFd();
        watch->own_notify_fd = false;
    } else if (slot->io == port_io::serial && slot->lines_readable == 0xFF) {
        watch->line_mask = tiocm_of_events(events);
        watch->notify_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (watch->notify_fd < 0) return;
        watch->own_notify_fd = true;
        install_wake_signal();
    } else {
        return;
    }
    watch->io = slot->io;
    watch->port_fd = slot->handle;
    watch->fake = slot->fake;
    watch->stop.store(false);
    watch->ended = false;
    // Counted before the caller reads the lines, so that no change falls between the two.
    watch->counted = count_changes(*watch, &watch->seen);
    watch->active.store(true);
    try {
        watch->thread = std::thread(watch_lines, watch);
        watch->native = watch->thread.native_handle();
    } catch (const std::system_error&) {
        watch->active.store(false); // sampled instead
    }
}

void line_watch_stop(port_slot* slot) {
    line_watcher* watch = watcher_of(slot);
    if (!watch) return;
    if (watch->thread.joinable()) {
        watch->stop.store(true);
        // The interrupt may come just before the watcher enters its wait: repeat it until the
        // watcher has gone.
        std::unique_lock hold(watch->mutex);
        while (!watch->ended) {
            interrupt(*watch);
            watch->ended_cv.wait_for(hold, std::chrono::milliseconds(2));
        }
        hold.unlock();
        watch->thread.join();
    }
    watch->active.store(false);
    if (watch->own_notify_fd && watch->notify_fd >= 0) ::close(watch->notify_fd);
    watch->notify_fd = -1;
    watch->own_notify_fd = false;
    watch->fake = nullptr;
    watch->port_fd = -1;
    watch->io = port_io::none;
}

bool line_watch_active(const port_slot* slot) {
    const line_watcher* watch = watcher_of(slot);
    return watch && watch->active.load();
}

int line_watch_fd(const port_slot* slot) {
    const line_watcher* watch = watcher_of(slot);
    return watch && watch->own_notify_fd ? watch->notify_fd : -1;
}

void line_watch_clear(port_slot* slot) {
    const int fd = line_watch_fd(slot);
    if (fd < 0) return;
    std::uint64_t count;
    while (read(fd, &count, sizeof count) > 0) {
    }
}
