// The bus calls: back-end choice, per-thread status and notifications.
#include "gpib/gpib.h"

#include "gpib/gpib_backend.h"
#include "win/clock.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace gpib {

namespace {

thread_local CallStatus last_status;
thread_local const std::atomic<bool>* cancel_flag = nullptr;

int Store(const CallStatus& status) {
    last_status = status;
    return status.sta;
}

std::string ConfiguredName() {
    const char* value = std::getenv("VELTRIM_GPIB_BACKEND");
    return value ? value : "";
}

struct Choice {
    Backend kind = Backend::None;
    BusBackend* backend = nullptr;
    std::unique_ptr<BusBackend> owned;
};

Choice Choose() {
    Choice choice;
    const std::string name = ConfiguredName();
    if (name == "sim") {
        choice.kind = Backend::Simulated;
        choice.backend = &SimulatedBackend();
    } else if (name == "linux-gpib") {
        choice.owned = LoadLinuxGpib();
        if (choice.owned) choice.kind = Backend::LinuxGpib;
    } else if (name.empty()) {
        // A real board wins when one answers; otherwise the simulation lets a user try GPIB
        // devices without hardware.
        choice.owned = LoadLinuxGpib();
        if (choice.owned) {
            CallStatus probe;
            if (choice.owned->Find("GPIB0", probe) >= 0 && !(probe.sta & ERR))
                choice.kind = Backend::LinuxGpib;
            else
                choice.owned.reset();
        }
        if (choice.kind == Backend::None) {
            choice.kind = Backend::Simulated;
            choice.backend = &SimulatedBackend();
        }
    }
    if (choice.owned) choice.backend = choice.owned.get();
    return choice;
}

Choice& Chosen() {
    // Never destroyed: descriptors and notifications may still be in use during exit.
    static Choice* choice = new Choice(Choose());
    return *choice;
}

BusBackend* Active() {
    return Chosen().backend;
}

// Notifications. One thread checks every armed descriptor at least every 10 ms, and at once
// when a back end latches an event; it runs while anything is armed.
class Notifier {
public:
    void Arm(BusBackend& backend, int ud, int mask, GpibNotifyCallback_t callback, void* refData) {
        std::lock_guard lock(mutex_);
        Registration& registration = registrations_[ud];
        registration.mask = mask;
        registration.callback = callback;
        registration.ref_data = refData;
        registration.armed_at = Now();
        ++registration.generation;
        backend_ = &backend;
        wake_ = true;
        if (!thread_running_) {
            thread_running_ = true;
            // Detached: a thread that found nothing armed touches nothing of ours once it has
            // released the lock, so a new one may start while the old one is still leaving.
            std::thread([this] { Loop(); }).detach();
        }
        changed_.notify_all();
    }

    // Removes the registration once no callback for it runs (unless this is that callback).
    void Disarm(int ud) {
        std::unique_lock lock(mutex_);
        auto found = registrations_.find(ud);
        if (found == registrations_.end()) return;
        if (found->second.running && found->second.running_thread == std::this_thread::get_id()) {
            found->second.mask = 0; // the loop drops it when the callback returns
            ++found->second.generation;
            return;
        }
        // Also out of the status check, which reads the clock and the back end: once the last
        // descriptor is gone the thread uses neither again.
        changed_.wait(lock, [&] {
            auto again = registrations_.find(ud);
            return !checking_ && (again == registrations_.end() || !again->second.running);
        });
        registrations_.erase(ud);
    }

    void Latch(int ud, int bits) {
        std::lock_guard lock(mutex_);
        auto found = registrations_.find(ud);
        if (found == registrations_.end()) return;
        found->second.latched |= bits;
        wake_ = true;
        changed_.notify_all();
    }

    void Wake() {
        std::lock_guard lock(mutex_);
        if (registrations_.empty()) return;
        wake_ = true;
        changed_.notify_all();
    }

private:
    struct Registration {
        int mask = 0;
        GpibNotifyCallback_t callback = nullptr;
        void* ref_data = nullptr;
        std::uint64_t armed_at = 0;
        int latched = 0;
        unsigned generation = 0;
        bool running = false;
        std::thread::id running_thread;
    };

    static std::uint64_t Now() { return MonotonicMillisecondsNow(); }

    void Loop() {
        std::unique_lock lock(mutex_);
        while (!registrations_.empty()) {
            wake_ = false;
            std::vector<int> descriptors;
            for (const auto& [ud, registration] : registrations_)
                if (!registration.running) descriptors.push_back(ud);
            BusBackend* backend = backend_;
            checking_ = true;
            lock.unlock();
            // Asking the back end without our lock: it may be latching into us meanwhile.
            std::vector<std::pair<int, unsigned>> states;
            for (int ud : descriptors)
                states.emplace_back(backend->DeviceStatus(ud), backend->DeviceTimeoutMilliseconds(ud));
            const std::uint64_t now = Now();
            lock.lock();
            checking_ = false;
            changed_.notify_all();
            for (std::size_t i = 0; i < descriptors.size(); ++i)
                Check(lock, descriptors[i], states[i], now);
            if (registrations_.empty()) break;
            changed_.wait_for(lock, std::chrono::milliseconds(10), [this] { return wake_; });
        }
        thread_running_ = false;
    }

    // Lock held; released while the callback runs.
    void Check(std::unique_lock<std::mutex>& lock, int ud, std::pair<int, unsigned> state,
               std::uint64_t now) {
        auto found = registrations_.find(ud);
        if (found == registrations_.end() || found->second.running || found->second.mask == 0) return;
        Registration& registration = found->second;
        const int status = registration.latched | (state.first < 0 ? 0 : state.first);
        const bool event = (status & registration.mask & (RQS | CMPL | END | SRQI)) != 0;
        const bool timedOut = !event && (registration.mask & TIMO) && state.second != 0 &&
                              now - registration.armed_at >= state.second;
        if (!event && !timedOut) return;

        registration.running = true;
        registration.running_thread = std::this_thread::get_id();
        registration.latched = 0;
        const unsigned generation = registration.generation;
        const GpibNotifyCallback_t callback = registration.callback;
        void* refData = registration.ref_data;
        lock.unlock();
        const int next = callback ? callback(ud, status | (timedOut ? TIMO : 0), 0, 0, refData) : 0;
        lock.lock();

        Registration& after = registrations_[ud];
        after.running = false;
        // A re-arm while the callback ran wins over the mask it answered.
        if (after.generation == generation) {
            after.mask = next;
            after.armed_at = Now();
        }
        if (after.mask == 0) registrations_.erase(ud);
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<int, Registration> registrations_;
    BusBackend* backend_ = nullptr;
    bool wake_ = false;
    bool checking_ = false; // the loop is asking the back end, without the lock
    bool thread_running_ = false;
};

Notifier& TheNotifier() {
    // Never destroyed: its thread may still be winding down at exit.
    static Notifier* notifier = new Notifier;
    return *notifier;
}

template <class Call> int Dispatch(Call call) {
    CallStatus status;
    BusBackend* backend = Active();
    if (!backend)
        status.Fail(EDVR);
    else
        call(*backend, status);
    return Store(status);
}

} // namespace

namespace detail {

bool CancelRequested() {
    return cancel_flag && cancel_flag->load();
}

void LatchNotification(int ud, int bits) {
    TheNotifier().Latch(ud, bits);
}

void WakeNotifier() {
    TheNotifier().Wake();
}

} // namespace detail

int ibfind(const char* boardName) {
    int ud = -1;
    Dispatch([&](BusBackend& backend, CallStatus& status) { ud = backend.Find(boardName, status); });
    return ud;
}

int ibsic(int ud) {
    return Dispatch([&](BusBackend& backend, CallStatus& status) { backend.InterfaceClear(ud, status); });
}

int ibsre(int ud, int enable) {
    return Dispatch(
        [&](BusBackend& backend, CallStatus& status) { backend.RemoteEnable(ud, enable, status); });
}

int ibtmo(int ud, int timeoutCode) {
    return Dispatch(
        [&](BusBackend& backend, CallStatus& status) { backend.SetTimeout(ud, timeoutCode, status); });
}

int ibconfig(int ud, int option, int value) {
    return Dispatch(
        [&](BusBackend& backend, CallStatus& status) { backend.Configure(ud, option, value, status); });
}

int ibdev(int boardIndex, int primary, int secondary, int timeoutCode, int eoi, int eosMode) {
    int ud = -1;
    Dispatch([&](BusBackend& backend, CallStatus& status) {
        ud = backend.OpenDevice(boardIndex, primary, secondary, timeoutCode, eoi, eosMode, status);
    });
    return ud;
}

int ibonl(int ud, int online) {
    // A released descriptor must not call back into code that may be unloaded next.
    if (!online) TheNotifier().Disarm(ud);
    return Dispatch([&](BusBackend& backend, CallStatus& status) { backend.Online(ud, online, status); });
}

int ibclr(int ud) {
    return Dispatch([&](BusBackend& backend, CallStatus& status) { backend.DeviceClear(ud, status); });
}

int ibrsp(int ud, char* statusByte) {
    return Dispatch([&](BusBackend& backend, CallStatus& status) {
        if (!statusByte) return status.Fail(EARG);
        backend.SerialPoll(ud, statusByte, status);
    });
}

int ibnotify(int ud, int mask, GpibNotifyCallback_t callback, void* refData) {
    return Dispatch([&](BusBackend& backend, CallStatus& status) {
        if (mask != 0 && !callback) return status.Fail(EARG);
        if (mask & ~(TIMO | END | RQS | CMPL)) return status.Fail(EARG);
        if (mask != 0 && backend.DeviceStatus(ud) < 0) return status.Fail(EDVR);
        if (mask == 0)
            TheNotifier().Disarm(ud);
        else
            TheNotifier().Arm(backend, ud, mask, callback, refData);
        status.sta = CMPL;
    });
}

void Send(int boardIndex, Addr4882_t address, const void* data, long count, int endMode) {
    Dispatch([&](BusBackend& backend, CallStatus& status) {
        backend.Send(boardIndex, address, data, count, endMode, status);
    });
}

void Receive(int boardIndex, Addr4882_t address, void* buffer, long count, int termination) {
    Dispatch([&](BusBackend& backend, CallStatus& status) {
        backend.Receive(boardIndex, address, buffer, count, termination, status);
    });
}

int ThreadIbsta() {
    return last_status.sta;
}
int ThreadIberr() {
    return last_status.err;
}
long ThreadIbcntl() {
    return last_status.cntl;
}

void SetThreadCancelFlag(const std::atomic<bool>* flag) {
    cancel_flag = flag;
}

Backend ActiveBackend() {
    return Chosen().kind;
}

const char* BackendName(Backend backend) {
    switch (backend) {
    case Backend::Simulated:
        return "sim";
    case Backend::LinuxGpib:
        return "linux-gpib";
    case Backend::None:
        break;
    }
    return "none";
}

bool BackendAvailable() {
    const std::string name = ConfiguredName();
    if (name.empty() || name == "sim") return true;
    if (name == "linux-gpib") return LinuxGpibLoads();
    return false;
}

unsigned TimeoutMilliseconds(int timeoutCode) {
    // T10us .. T300us round up to a millisecond: nothing here waits finer than that.
    static constexpr unsigned kMilliseconds[] = {0,   1,   1,    1,    1,     1,     3,      10,     30,
                                                 100, 300, 1000, 3000, 10000, 30000, 100000, 300000, 1000000};
    if (timeoutCode <= TNONE) return 0;
    if (timeoutCode > T1000s) return kMilliseconds[T1000s];
    return kMilliseconds[timeoutCode];
}

} // namespace gpib
