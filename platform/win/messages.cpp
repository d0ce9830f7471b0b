#include "win/messages.h"

#include "win/clock.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

struct ThreadQueue;

// A SendMessage from another thread, waiting in the owner's queue. It lives on the sender's
// stack; whoever completes it (the owner, DestroyMessageTarget, the owner's exit) sets `done`
// under the table lock and wakes the sender's queue.
struct SentMessage {
    MSG msg;
    std::shared_ptr<ThreadQueue> sender;
    LRESULT result = 0;
    bool done = false;
};

struct ThreadQueue {
    // Waits with the table lock: woken by posts, sends and completions of our own sends.
    std::condition_variable changed;
    std::deque<MSG> posted;
    std::deque<SentMessage*> sent;
    std::shared_ptr<const std::function<void()>> wake;
};

struct TargetRecord {
    std::shared_ptr<ThreadQueue> owner;
    MessageHandler handler;
    bool alive = true;
    int running = 0; // handler calls in progress, on any thread
    // Threads waiting in DestroyMessageTarget for the running calls to finish.
    std::vector<std::shared_ptr<ThreadQueue>> destroyers;
};

// One lock guards the handle table and every queue: contention is low and a single lock
// leaves no ordering to get wrong between a sender's queue and an owner's.
struct MessageState {
    std::mutex mutex;
    std::unordered_map<HWND, std::shared_ptr<TargetRecord>> targets;
    // Counts up and skips values in use, so a freed handle is not handed out again until the
    // 32-bit space has gone round: a stale handle never reaches a new target.
    HWND next_handle = 0x10000;
    std::mutex pump_mutex;
    PumpHook pump_hook;
};

// Never destroyed: threads that end during process exit still reach it.
MessageState& State() {
    static MessageState* state = new MessageState;
    return *state;
}

void DestroyThreadTargets(const std::shared_ptr<ThreadQueue>& queue);

// The calling thread's queue, made on first use. When the thread ends its targets go with it,
// so nobody waits for ever on a SendMessage to a thread that is gone.
struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder() {
        if (queue) DestroyThreadTargets(queue);
    }
};
thread_local QueueHolder current_queue;
// Targets whose handler runs on this thread, innermost last (a handler may destroy its own
// target, which must not wait for itself).
thread_local std::vector<HWND> running_here;
thread_local int modal_wait_depth = 0;

const std::shared_ptr<ThreadQueue>& CurrentQueue() {
    if (!current_queue.queue) current_queue.queue = std::make_shared<ThreadQueue>();
    return current_queue.queue;
}

std::shared_ptr<TargetRecord> FindTarget(HWND hwnd) {
    auto& targets = State().targets;
    auto found = targets.find(hwnd);
    return found == targets.end() ? nullptr : found->second;
}

void CompleteSent(SentMessage* sent, LRESULT result) {
    sent->result = result;
    sent->done = true;
    sent->sender->changed.notify_all();
}

// Calls the handler with the lock released. A dead target answers 0 without a call.
LRESULT Invoke(std::unique_lock<std::mutex>& lock, const std::shared_ptr<TargetRecord>& target,
               const MSG& msg) {
    if (!target || !target->alive || !target->handler) return 0;
    ++target->running;
    running_here.push_back(msg.hwnd);
    struct Finish {
        std::unique_lock<std::mutex>& lock;
        const std::shared_ptr<TargetRecord>& target;
        ~Finish() {
            running_here.pop_back();
            lock.lock();
            --target->running;
            if (!target->alive)
                for (auto& destroyer : target->destroyers)
                    destroyer->changed.notify_all();
        }
    } finish{lock, target};
    lock.unlock();
    return target->handler(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

// Runs one message sent to this thread by another. Answers false when there was none.
bool ProcessOneSent(std::unique_lock<std::mutex>& lock, ThreadQueue& queue) {
    if (queue.sent.empty()) return false;
    SentMessage* sent = queue.sent.front();
    queue.sent.pop_front();
    LRESULT result = 0;
    try {
        result = Invoke(lock, FindTarget(sent->msg.hwnd), sent->msg);
    } catch (...) {
        CompleteSent(sent, 0);
        throw;
    }
    CompleteSent(sent, result);
    return true;
}

void ProcessSent(std::unique_lock<std::mutex>& lock, ThreadQueue& queue) {
    while (ProcessOneSent(lock, queue)) {
    }
}

// Blocks until `done` holds, meanwhile serving messages other threads send to this one, so
// two threads sending to each other do not deadlock.
template <typename Predicate>
void WaitServingSent(std::unique_lock<std::mutex>& lock, ThreadQueue& queue, Predicate done) {
    while (!done()) {
        if (!ProcessOneSent(lock, queue)) queue.changed.wait(lock);
    }
}

// Removes the target from the table and discards what waits for it. Lock held.
void Unregister(HWND hwnd, const std::shared_ptr<TargetRecord>& target) {
    State().targets.erase(hwnd);
    target->alive = false;
    ThreadQueue& owner = *target->owner;
    std::erase_if(owner.posted, [hwnd](const MSG& msg) { return msg.hwnd == hwnd; });
    std::erase_if(owner.sent, [hwnd](SentMessage* sent) {
        if (sent->msg.hwnd != hwnd) return false;
        CompleteSent(sent, 0);
        return true;
    });
}

void DestroyThreadTargets(const std::shared_ptr<ThreadQueue>& queue) {
    std::lock_guard lock(State().mutex);
    std::vector<std::pair<HWND, std::shared_ptr<TargetRecord>>> owned;
    for (auto& [hwnd, target] : State().targets)
        if (target->owner == queue) owned.emplace_back(hwnd, target);
    for (auto& [hwnd, target] : owned)
        Unregister(hwnd, target);
    for (SentMessage* sent : queue->sent)
        CompleteSent(sent, 0);
    queue->sent.clear();
    queue->posted.clear();
    queue->wake.reset();
}

bool Matches(const MSG& msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (hwnd != 0 && msg.hwnd != hwnd) return false;
    // As in Windows, the range filter never hides WM_QUIT.
    if (msg.message == WM_QUIT) return true;
    if (filterMin == 0 && filterMax == 0) return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}

// Takes (or copies) the first matching posted message. Lock held.
bool TakePosted(ThreadQueue& queue, MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, bool remove) {
    auto found = std::find_if(queue.posted.begin(), queue.posted.end(),
                              [&](const MSG& m) { return Matches(m, hwnd, filterMin, filterMax); });
    if (found == queue.posted.end()) return false;
    if (msg) *msg = *found;
    if (remove) queue.posted.erase(found);
    return true;
}

void CallWake(const std::shared_ptr<const std::function<void()>>& wake) {
    if (wake && *wake) (*wake)();
}

bool IsUserInput(UINT message) {
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

// Puts a message back at the head of the calling thread's queue.
void RequeueFront(const MSG& msg) {
    auto& queue = CurrentQueue();
    std::lock_guard lock(State().mutex);
    queue->posted.push_front(msg);
}

BOOL DefaultPump() {
    // Only what waits now: a handler that posts to itself must not keep a modal wait from
    // looking at its own time-out.
    std::size_t budget = PendingMessageCount();
    MSG msg;
    while (budget-- > 0 && PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            RequeueFront(msg);
            return FALSE;
        }
        if (IsUserInput(msg.message)) continue;
        DispatchMessage(&msg);
    }
    return TRUE;
}

} // namespace

HWND RegisterMessageTarget(MessageHandler handler) {
    auto target = std::make_shared<TargetRecord>();
    target->owner = CurrentQueue();
    target->handler = std::move(handler);
    auto& state = State();
    std::lock_guard lock(state.mutex);
    HWND hwnd = state.next_handle;
    while (hwnd == 0 || state.targets.contains(hwnd))
        ++hwnd;
    state.next_handle = hwnd + 1;
    state.targets.emplace(hwnd, std::move(target));
    return hwnd;
}

BOOL DestroyMessageTarget(HWND hwnd) {
    auto& queue = CurrentQueue();
    std::unique_lock lock(State().mutex);
    auto target = FindTarget(hwnd);
    if (!target) return FALSE;
    Unregister(hwnd, target);
    // Calls already running on other threads finish first; ours (a handler destroying its own
    // target) cannot be waited for.
    const int ownCalls = int(std::count(running_here.begin(), running_here.end(), hwnd));
    if (target->running > ownCalls) {
        target->destroyers.push_back(queue);
        WaitServingSent(lock, *queue, [&] { return target->running <= ownCalls; });
        std::erase(target->destroyers, queue);
    }
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    std::lock_guard lock(State().mutex);
    return State().targets.contains(hwnd) ? TRUE : FALSE;
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const DWORD now = GetTickCount();
    std::shared_ptr<const std::function<void()>> wake;
    {
        std::lock_guard lock(State().mutex);
        auto target = FindTarget(hwnd);
        if (!target) return FALSE;
        target->owner->posted.push_back(MSG{hwnd, message, wParam, lParam, now});
        target->owner->changed.notify_all();
        wake = target->owner->wake;
    }
    CallWake(wake);
    return TRUE;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto& queue = CurrentQueue();
    SentMessage sent{MSG{hwnd, message, wParam, lParam, GetTickCount()}, queue};
    std::unique_lock lock(State().mutex);
    auto target = FindTarget(hwnd);
    if (!target) return 0;
    if (target->owner == queue) return Invoke(lock, target, sent.msg);

    target->owner->sent.push_back(&sent);
    target->owner->changed.notify_all();
    auto wake = target->owner->wake;
    lock.unlock();
    CallWake(wake);
    lock.lock();
    WaitServingSent(lock, *queue, [&] { return sent.done; });
    return sent.result;
}

void PostQuitMessage(int exitCode) {
    const auto& queue = CurrentQueue();
    std::shared_ptr<const std::function<void()>> wake;
    {
        std::lock_guard lock(State().mutex);
        queue->posted.push_back(MSG{0, WM_QUIT, WPARAM(exitCode), 0, GetTickCount()});
        wake = queue->wake;
    }
    CallWake(wake);
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    const auto& queue = CurrentQueue();
    std::unique_lock lock(State().mutex);
    ProcessSent(lock, *queue);
    return TakePosted(*queue, msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
}

int GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, DWORD timeoutMs) {
    const auto& queue = CurrentQueue();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock lock(State().mutex);
    MSG taken;
    for (;;) {
        ProcessSent(lock, *queue);
        if (TakePosted(*queue, &taken, hwnd, filterMin, filterMax, true)) break;
        if (timeoutMs == INFINITE) {
            queue->changed.wait(lock);
        } else if (queue->changed.wait_until(lock, deadline) == std::cv_status::timeout &&
                   queue->sent.empty()) {
            if (TakePosted(*queue, &taken, hwnd, filterMin, filterMax, true)) break;
            return -1;
        }
    }
    if (msg) *msg = taken;
    return taken.message == WM_QUIT ? 0 : 1;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg || msg->hwnd == 0) return 0;
    std::unique_lock lock(State().mutex);
    return Invoke(lock, FindTarget(msg->hwnd), *msg);
}

std::size_t PendingMessageCount() {
    const auto& queue = CurrentQueue();
    std::lock_guard lock(State().mutex);
    return queue->posted.size() + queue->sent.size();
}

void SetThreadWakeHook(std::function<void()> hook) {
    const auto& queue = CurrentQueue();
    auto shared = hook ? std::make_shared<const std::function<void()>>(std::move(hook)) : nullptr;
    std::lock_guard lock(State().mutex);
    queue->wake = std::move(shared);
}

void SetPumpHook(PumpHook hook) {
    std::lock_guard lock(State().pump_mutex);
    State().pump_hook = std::move(hook);
}

ModalWaitScope::ModalWaitScope() {
    ++modal_wait_depth;
}

ModalWaitScope::~ModalWaitScope() {
    --modal_wait_depth;
}

BOOL InModalWait() {
    return modal_wait_depth > 0 ? TRUE : FALSE;
}

BOOL PumpWaitingMessages() {
    const ModalWaitScope waiting;
    PumpHook hook;
    {
        std::lock_guard lock(State().pump_mutex);
        hook = State().pump_hook;
    }
    if (hook) return hook() ? TRUE : FALSE;
    return DefaultPump();
}
