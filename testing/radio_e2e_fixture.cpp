// The radios' end-to-end fixture.
#include "testing/radio_e2e_fixture.h"

#include "testing/tuning_record.h"
#include "win/messages.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <thread>
#include <time.h>

namespace {

// Seconds between 1601-01-01 and 1970-01-01.
constexpr std::uint64_t kEpochDifferenceSeconds = 11'644'473'600ull;
// More than the longest device wait there is (25 s, and 30 s more with the long-wait flag).
constexpr std::uint64_t kSkipMs = 60000;

// Keyboard and mouse messages, both ranges inclusive at each end.
bool IsUserInput(UINT message) {
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_MOUSEFIRST && message <= 0x020D);
}

// What the default pump does: the waiting messages, without user input; a quit stays pending.
bool PumpLikeTheDefault() {
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        // PM_REMOVE has already taken the quit off the queue, so it is posted again with the same
        // exit code for the loop further out, and false tells the caller to stop.
        if (msg.message == WM_QUIT) {
            PostQuitMessage(int(msg.wParam));
            return false;
        }
        // Input has been removed from the queue by now, so skipping the dispatch drops it for good
        // instead of leaving it for later.
        if (!IsUserInput(msg.message)) DispatchMessage(&msg);
    }
    return true;
}

} // namespace

std::uint64_t SkippingClock::SystemMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::uint64_t(now.tv_sec) * 1000u + std::uint64_t(now.tv_nsec) / 1'000'000u;
}

std::uint64_t SkippingClock::MonotonicMilliseconds() {
    std::lock_guard hold(mutex_);
    if (holding_) return held_at_;
    // Skips push the clock ahead and finished holds pull it back. A hold from system time 1000 to
    // 1400 with a skip of 60000 inside it stands at 61000, and on release reads 1400 + 60000 - 400
    // = 61000, so the time never jumps at the release.
    return SystemMilliseconds() + skipped_ms_ - held_ms_;
}

void SkippingClock::Skip(std::uint64_t milliseconds) {
    {
        std::lock_guard hold(mutex_);
        skipped_ms_ += milliseconds;
        // Moves a held clock too. When no hold is on, this value goes unread and the next Hold
        // overwrites it.
        held_at_ += milliseconds;
    }
    // Called after the lock is dropped, so a thread woken by it can read the clock without
    // blocking on the mutex.
    NotifyClockChanged();
}

void SkippingClock::Hold() {
    std::lock_guard hold(mutex_);
    // Holds do not nest: a second one changes nothing, and a single Release ends them.
    if (holding_) return;
    held_since_ = SystemMilliseconds();
    held_at_ = held_since_ + skipped_ms_ - held_ms_;
    holding_ = true;
}

void SkippingClock::Release() {
    {
        std::lock_guard hold(mutex_);
        if (!holding_) return;
        held_ms_ += SystemMilliseconds() - held_since_;
        holding_ = false;
    }
    NotifyClockChanged();
}

// In units of 100 ns since 1601, so a skipped millisecond counts 10,000. Only skips shift it; it
// keeps running through a hold.
std::uint64_t SkippingClock::RealTime100ns() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::lock_guard hold(mutex_);
    return (std::uint64_t(now.tv_sec) + kEpochDifferenceSeconds) * 10'000'000u +
           std::uint64_t(now.tv_nsec) / 100u + skipped_ms_ * 10'000u;
}

void RadioSession::SetUp() {
    SetClockSource(&clock_);
    scan_set_product_info(0, 0, 0, 0, 0, 0, 1); // no dialogs from the waits
}

void RadioSession::TearDown() {
    scan_system_reset();
    for (uint16_t handle = 1; handle <= SCAN_MAX_DEVICES; ++handle)
        scan_api_call(API_CLOSE_DEVICE, handle, 0, nullptr);
    scan_set_product_info(0, 0, 0, 0, 0, 0, 0);
    MSG leftover;
    // Empties the whole thread queue, a pending quit included, so that nothing posted during this
    // test reaches the next one on the same thread.
    while (PeekMessage(&leftover, 0, 0, 0, PM_REMOVE)) {
    }
    SetPumpHook(nullptr);
    // The clock is a member of the fixture and dies with it, so the engine must be off it before
    // then; it goes last because the closes above may still wait on it.
    SetClockSource(nullptr);
}

void RadioSession::MapPort(const std::string& path) {
    // Opening the stream truncates the file, so a new mapping replaces the old one. The temporary
    // stream closes at the end of the statement, which puts the line on disk before the method
    // returns.
    std::ofstream(home_.ConfigPath("Veltrim.ini")) << "[Ports]\n" << model_.port << "=" << path << "\n";
}

device RadioSession::Record(std::uint8_t type) const {
    device record;
    // The zeroes also terminate both names below, since each strncpy stops one byte short of its
    // field.
    std::memset(&record, 0, sizeof record);
    record.Type = type != 0 ? type : model_.type;
    record.ConnectType = 0;
    record.Baud = model_.baud;
    record.Dbits = 3;
    record.Sbits = model_.stop_bits;
    std::strncpy(record.PortName, model_.port, sizeof record.PortName - 1);
    std::strncpy(record.radio_name, model_.name, sizeof record.radio_name - 1);
    return record;
}

std::uint16_t RadioSession::Open(std::uint8_t type) {
    device record = Record(type);
    // An open that found the engine's lock held past its wait (another radio's thread starved on
    // a busy machine) opened nothing and may be repeated, as every client does.
    uint32_t handle = scan_open_device_ex(&record, sink_.Hwnd(), 0);
    // Only this status is retried, at most 50 times after the first try; a handle or another error
    // ends the loop at once.
    for (int attempt = 0; attempt < 50 && handle == SCAN_E_NOT_IDLE; ++attempt)
        handle = scan_open_device_ex(&record, sink_.Hwnd(), 0);
    Settle();
    EXPECT_FALSE(scan_status_is_error(handle)) << std::hex << handle;
    return uint16_t(handle);
}

device RadioSession::Status(std::uint16_t handle) {
    device status;
    std::memset(&status, 0, sizeof status);
    EXPECT_EQ(scan_device_status(handle, &status), 0u);
    return status;
}

scan_vfo_record RadioSession::Vfo(std::uint32_t frequency, std::uint8_t modulation, std::uint8_t attenuation,
                                  std::uint16_t channel) {
    // The leading :: picks the free function; the plain name would find this member again.
    return ::Vfo(frequency, modulation, attenuation, 0, channel);
}

double RadioSession::SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::uint32_t RadioSession::CallUntilTimeOut(const std::function<std::uint32_t()>& call,
                                             const std::function<bool()>& gave_up) {
    bool skipped = false;
    SetPumpHook([&] {
        // From then on every wait of the call skips: a failed open also waits for the close
        // of a radio that does not answer.
        if (skipped || gave_up()) {
            clock_.Skip(kSkipMs);
            skipped = true;
        }
        return PumpLikeTheDefault();
    });
    // Measured on the real steady clock, which the skips do not touch, so the limit below is in
    // seconds truly spent.
    const auto start = std::chrono::steady_clock::now();
    const std::uint32_t status = call();
    // The hook refers to locals of this method and must be gone before it returns.
    SetPumpHook(nullptr);
    Settle();
    EXPECT_TRUE(skipped) << "the call ended before the driver was seen giving up";
    EXPECT_LT(SecondsSince(start), 12.0) << "within the wait's time-out";
    return status;
}

std::uint32_t RadioSession::CallOnALostPort(const std::function<std::uint32_t()>& call) {
    // Should the loss not end the call within a generous while, the clock moves on past the
    // time-out, so that the test ends, failing.
    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
    bool timed_out = false;
    // Held before the watchdog starts, so its Release cannot come ahead of the hold.
    clock_.Hold();
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        // The 60 s are real time, unaffected by the hold. The predicate also covers a call that
        // ended before this thread began to wait.
        if (changed.wait_for(lock, std::chrono::seconds(60), [&] { return ended; })) return;
        timed_out = true;
        lock.unlock();
        clock_.Release();
        clock_.Skip(kSkipMs);
    });
    const std::uint32_t status = call();
    {
        std::lock_guard lock(mutex);
        ended = true;
    }
    changed.notify_all();
    // After the join, timed_out can be read without the lock, and the locals the thread refers to
    // are no longer in use.
    watchdog.join();
    // Does nothing if the watchdog has already released the clock.
    clock_.Release();
    EXPECT_FALSE(timed_out) << "ended by the loss, not by the wait's time-out";
    Settle();
    return status;
}

std::uint32_t RadioSession::CallThatTheDriverGivesUp(const std::function<std::uint32_t()>& call) {
    // Otherwise a done message left by an earlier command could pass for this call's failure.
    sink_.Clear();
    const std::uint32_t status = call();
    Settle();
    const auto gave_up = [](const PostedMessage& m) {
        // Both sides are cut to 32 bits, so a wider or sign-extended lParam still compares equal.
        return m.message == UINT(WM_SCAN_DEVICE_DONE) && DWORD(m.lParam) == DWORD(SCAN_E_NOT_IDLE);
    };
    const std::vector<PostedMessage> seen = sink_.Messages();
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), gave_up)) << "the driver's done carried the failure";
    return status;
}

void RadioSession::ExpectLevelCallsAsTheProgramMakesThem(std::uint16_t handle,
                                                         const std::vector<LevelCall>& calls,
                                                         std::uint32_t tune_hz) {
    for (const LevelCall& call : calls) {
        SCOPED_TRACE(call.name);
        EXPECT_EQ(call.set(handle, call.value), call.answer);
        if (call.get != nullptr) {
            EXPECT_EQ(call.get(handle), call.stored);
        }
    }
    device status;
    EXPECT_EQ(scan_device_status(handle, &status), 0u);
    scan_vfo_record tune = Vfo(tune_hz);
    EXPECT_EQ(scan_device_vfo_write(handle, &tune), 0u) << "the levels go out with the next settings";
    Settle();
}

std::function<bool()> RadioSession::DriverStateIs(std::uint16_t handle, std::uint8_t state) {
    // Captures by value, so the condition may outlive this call. A status call that fails counts
    // as not there yet, and WaitUntil simply asks again.
    return [handle, state] {
        device status;
        return scan_device_status(handle, &status) == 0 && status.driver_state == state;
    };
}

std::function<bool()> RadioSession::ConnectionLost(std::uint16_t handle) {
    return [handle] {
        device status;
        return scan_device_status(handle, &status) == 0 && (status.Flags & kConnectionLost) != 0;
    };
}

bool RadioSession::WaitUntil(const std::function<bool()>& condition, DWORD timeout_ms) {
    // Real time, so neither Skip nor Hold on the engine's clock changes this deadline. The
    // condition is tested before the deadline, so one that already holds succeeds even with a
    // time-out of 0.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // The filter accepts no message, which turns this into a pause of up to 5 ms between two
        // looks at the condition.
        sink_.WaitFor([](const PostedMessage&) { return false; }, 5);
    }
    return true;
}

std::vector<scan_event_record> RadioSession::DrainEvents(std::uint16_t handle) {
    std::vector<scan_event_record> events;
    scan_event_record event;
    // Each successful call yields one event; the first non-zero status ends the loop, so a handle
    // without events gives an empty list.
    while (span_get_data(handle, &event) == 0)
        events.push_back(event);
    return events;
}
