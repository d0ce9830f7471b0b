/*
 * Checks the message queue with real threads: posting, sending, filtering, destroying targets and
 * the two hooks. A target belongs to the thread that registered it, and its handler runs there.
 * Posted messages wait until that thread gets and dispatches them, while a message sent from
 * another thread is served as the owner pumps and blocks its sender until then. Tests with a
 * second thread therefore follow one pattern: start the thread, wait on an Event set by the wake
 * hook or a handler, act, then join before reading the results. Time limits of ten seconds turn a
 * hang into a failure.
 */
#include "win/clock.h"
#include "win/messages.h"
#include "win/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A target on the calling thread that records what reaches its handler.
struct RecordingTarget {
    std::vector<Seen> seen;
    // The handler captures this, so the object must stay where it was built. seen is declared
    // first and thus exists before the handler can run.
    HWND hwnd = RegisterMessageTarget([this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        seen.push_back({h, m, w, l});
        // The answer depends on the message and differs from the 0 that a dead target gives, so a
        // test can tell whether the handler really ran.
        return LRESULT(m) + 1;
    });
    // Runs before seen is destroyed, so no later message can reach a vector that is gone.
    ~RecordingTarget() { DestroyMessageTarget(hwnd); }
    std::vector<UINT> Messages() const {
        std::vector<UINT> messages;
        for (const auto& s : seen)
            messages.push_back(s.message);
        return messages;
    }
};

template <typename Predicate>
bool WaitUntil(Predicate done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the deadline, so a result that is already there counts even
    // when time has run out.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

// Every test leaves the main thread's queue and hooks as it found them.
class MessagesTest : public ::testing::Test {
protected:
    // PM_REMOVE with no filter takes a leftover quit as well. The hooks must go because those set
    // by the tests refer to local variables of a test body that has ended.
    void TearDown() override {
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        }
        SetThreadWakeHook(nullptr);
        SetPumpHook(nullptr);
    }
};

TEST_F(MessagesTest, ManyThreadsPostingToOneTargetDeliverEverythingInPerThreadOrder) {
    constexpr int kThreads = 8;
    constexpr int kPerThread = 10'000;
    RecordingTarget target;
    std::vector<std::thread> posters;
    std::atomic<int> refused{0};
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                if (!PostMessage(target.hwnd, WM_USER, WPARAM(t), LPARAM(i))) ++refused;
        });

    MSG msg;
    // seen grows only inside DispatchMessage on this thread, so it needs no lock. The loop ends
    // after 8 * 10,000 = 80,000 deliveries.
    while (target.seen.size() < std::size_t(kThreads * kPerThread)) {
        ASSERT_EQ(GetMessage(&msg, 0, 0, 0, 10'000), 1) << "after " << target.seen.size() << " messages";
        DispatchMessage(&msg);
    }
    for (auto& poster : posters)
        poster.join();

    EXPECT_EQ(refused, 0);
    // next[t] is the number expected from thread t. No order is assumed between threads. With
    // 80,000 messages seen and each thread's numbers running 0, 1, 2 and so on without a gap, none
    // was lost or doubled.
    std::vector<LPARAM> next(kThreads, 0);
    for (const auto& seen : target.seen) {
        ASSERT_LT(seen.wParam, WPARAM(kThreads));
        ASSERT_EQ(seen.lParam, next[seen.wParam]) << "thread " << seen.wParam << " out of order";
        ++next[seen.wParam];
    }
    EXPECT_EQ(PendingMessageCount(), 0u);
}

TEST_F(MessagesTest, NothingReachesADestroyedTarget) {
    RecordingTarget gone;
    RecordingTarget kept;
    const HWND stale = gone.hwnd;
    ASSERT_TRUE(PostMessage(stale, WM_USER, 1, 0));
    ASSERT_TRUE(PostMessage(kept.hwnd, WM_USER + 1, 2, 0));
    ASSERT_TRUE(PostMessage(stale, WM_USER + 2, 3, 0));
    MSG queuedBefore{};
    // PM_NOREMOVE leaves the message queued and yields a copy, which outlives the target and is
    // dispatched below.
    ASSERT_TRUE(PeekMessage(&queuedBefore, stale, 0, 0, PM_NOREMOVE));

    EXPECT_TRUE(DestroyMessageTarget(stale));
    // A second destroy merely reports false. The destructor of gone relies on this, as it destroys
    // the same handle again.
    EXPECT_FALSE(DestroyMessageTarget(stale));
    EXPECT_FALSE(IsWindow(stale));
    EXPECT_FALSE(PostMessage(stale, WM_USER, 0, 0));
    EXPECT_EQ(SendMessage(stale, WM_USER, 0, 0), 0);
    EXPECT_EQ(DispatchMessage(&queuedBefore), 0); // a copy taken before the end is not delivered

    // Only the other target's message is left.
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, kept.hwnd);
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_TRUE(gone.seen.empty());

    // A handle is not handed out again straight away.
    RecordingTarget next;
    // If the handle were reused at once, messages meant for the old target would reach the new
    // one.
    EXPECT_NE(next.hwnd, stale);
    EXPECT_FALSE(PostMessage(stale, WM_USER, 0, 0));

    for (HWND never : {HWND(0), HWND(0xFFFFFFFFu), HWND(next.hwnd + 1000)}) {
        EXPECT_FALSE(IsWindow(never)) << never;
        EXPECT_FALSE(PostMessage(never, WM_USER, 0, 0)) << never;
    }
}

TEST_F(MessagesTest, HandlerMayDestroyItsOwnTargetAndLaterMessagesAreDiscarded) {
    int calls = 0;
    HWND hwnd = 0;
    hwnd = RegisterMessageTarget([&](HWND h, UINT, WPARAM, LPARAM) -> LRESULT {
        ++calls;
        EXPECT_TRUE(DestroyMessageTarget(h)); // must not wait for this very call
        return 0;
    });
    // Two messages are queued. Dispatching the first destroys the target, which must also discard
    // the second, so the peek finds nothing and calls stays at 1.
    PostMessage(hwnd, WM_USER, 0, 0);
    PostMessage(hwnd, WM_USER, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    DispatchMessage(&msg);
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(calls, 1);
}

TEST_F(MessagesTest, DestroyFromAnotherThreadWaitsForTheRunningHandler) {
    Event entered(true), release(true);
    std::atomic<bool> destroyReturned{false};
    std::atomic<bool> returnedEarly{false};
    std::atomic<HWND> hwnd{0};
    std::thread owner([&] {
        hwnd = RegisterMessageTarget([&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
            entered.Set();
            release.Wait(10'000);
            // Sampled while the handler is still running. If the destroy call had returned by now,
            // its caller could already have freed what the handler uses.
            returnedEarly = destroyReturned.load();
            return 0;
        });
        MSG msg;
        if (GetMessage(&msg, 0, 0, 0, 10'000) == 1) DispatchMessage(&msg);
    });
    ASSERT_TRUE(WaitUntil([&] { return hwnd != 0; }));
    ASSERT_TRUE(PostMessage(hwnd, WM_USER, 0, 0));
    ASSERT_TRUE(entered.Wait(10'000));

    std::thread destroyer([&] {
        DestroyMessageTarget(hwnd);
        destroyReturned = true;
    });
    // Once the handle is gone the destroyer is past its first step, and must now be waiting.
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(hwnd); }));
    // Catches a destroy that did not wait at all. The handler is still held by release here, and
    // returnedEarly covers the time up to its end.
    EXPECT_FALSE(destroyReturned);
    release.Set();
    destroyer.join();
    owner.join();
    EXPECT_FALSE(returnedEarly);
}

TEST_F(MessagesTest, WakeHookRunsWhenAnotherThreadPosts) {
    RecordingTarget target;
    Event woken;
    std::atomic<std::thread::id> wokenOn{};
    SetThreadWakeHook([&] {
        wokenOn = std::this_thread::get_id();
        woken.Set();
    });
    std::thread poster([&] { PostMessage(target.hwnd, WM_USER, 0, 0); });
    ASSERT_TRUE(woken.Wait(10'000));
    // The id has to be read before join, after which get_id no longer names the thread.
    EXPECT_EQ(wokenOn.load(), poster.get_id()); // called by the poster, for the owner to act on
    poster.join();
    // The hook only signals; the message itself stays queued until this thread pumps.
    EXPECT_EQ(PendingMessageCount(), 1u);

    woken.Reset();
    SetThreadWakeHook(nullptr);
    EXPECT_TRUE(PostMessage(target.hwnd, WM_USER, 0, 0)); // no hook: nothing to call
    EXPECT_FALSE(woken.IsSet());
}

TEST_F(MessagesTest, PeekAndGetFilterByTargetAndRange) {
    // The messages are stamped when posted: the first with 5000, those after Advance with 5010.
    // The real clock can therefore come back before they are read.
    VirtualClock clock(5000);
    SetClockSource(&clock);
    RecordingTarget a, b;
    PostMessage(a.hwnd, WM_USER + 1, 0, 0);
    clock.Advance(10);
    PostMessage(b.hwnd, WM_USER + 2, 0, 0);
    PostMessage(a.hwnd, WM_TIMER, 0, 0);
    PostQuitMessage(3);
    PostMessage(a.hwnd, WM_KEYFIRST, 0, 0);
    SetClockSource(nullptr);

    // The rows run in order against one queue: WM_USER + 1 for a, WM_USER + 2 for b, WM_TIMER for
    // a, the quit, WM_KEYFIRST for a. A range of 0 to 0 means no range filter. Only the "remove
    // from the middle" row changes the queue, and the row after it depends on that.
    struct Case {
        const char* what;
        HWND hwnd;
        UINT min, max, flags;
        bool found;
        UINT message;
    } cases[] = {
        {"peek without removing sees the head", 0, 0, 0, PM_NOREMOVE, true, WM_USER + 1},
        {"target filter", b.hwnd, 0, 0, PM_NOREMOVE, true, WM_USER + 2},
        {"range filter", 0, WM_TIMER, WM_TIMER, PM_NOREMOVE, true, WM_TIMER},
        {"range and target", a.hwnd, WM_USER, WM_APP, PM_NOREMOVE, true, WM_USER + 1},
        {"no match", b.hwnd, WM_TIMER, WM_TIMER, PM_NOREMOVE, false, 0},
        {"a range never hides the quit", 0, WM_APP, WM_APP, PM_NOREMOVE, true, WM_QUIT},
        {"a target filter does", a.hwnd, WM_APP, WM_APP, PM_NOREMOVE, false, 0},
        {"remove from the middle", 0, WM_TIMER, WM_TIMER, PM_REMOVE, true, WM_TIMER},
        {"and it is gone", a.hwnd, WM_TIMER, WM_TIMER, PM_NOREMOVE, false, 0},
    };
    for (const auto& c : cases) {
        MSG msg{};
        EXPECT_EQ(PeekMessage(&msg, c.hwnd, c.min, c.max, c.flags), c.found ? TRUE : FALSE) << c.what;
        if (c.found) {
            EXPECT_EQ(msg.message, c.message) << c.what;
        }
    }

    MSG msg;
    // Takes b's message from behind a's older one, which stays at the head and comes out later
    // with its time of 5000.
    EXPECT_EQ(GetMessage(&msg, b.hwnd, 0, 0, 0), 1);
    EXPECT_EQ(msg.message, WM_USER + 2u);
    EXPECT_EQ(msg.time, 5010u);
    // A time-out returns -1, distinct from the 0 of a quit, so a loop written as while
    // (GetMessage(...)) would not stop on it.
    EXPECT_EQ(GetMessage(&msg, b.hwnd, 0, 0, 0), -1) << "time-out with nothing for b";
    EXPECT_EQ(GetMessage(&msg, 0, 0, 0, 0), 1);
    EXPECT_EQ(msg.time, 5000u);
    EXPECT_EQ(GetMessage(&msg, 0, 0, 0, 0), 0) << "the quit ends a GetMessage loop";
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    // Taking the quit does not close the queue: what was posted after it can still be read.
    EXPECT_EQ(GetMessage(&msg, 0, 0, 0, 0), 1);
    EXPECT_EQ(msg.message, WM_KEYFIRST);
    EXPECT_EQ(PendingMessageCount(), 0u);
}

TEST_F(MessagesTest, SendMessageOnTheOwningThreadCallsAtOnce) {
    RecordingTarget target;
    // The answer is the handler's own, and the empty queue below shows that the call did not pass
    // through it.
    EXPECT_EQ(SendMessage(target.hwnd, WM_USER, 4, 5), LRESULT(WM_USER + 1));
    ASSERT_EQ(target.seen.size(), 1u);
    EXPECT_EQ(target.seen[0].lParam, 5);
    EXPECT_EQ(PendingMessageCount(), 0u);
}

TEST_F(MessagesTest, SendMessageFromAnotherThreadRunsOnTheOwnerAndReturnsItsResult) {
    std::thread::id handledOn;
    const HWND hwnd = RegisterMessageTarget([&](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT {
        handledOn = std::this_thread::get_id();
        return m == WM_USER ? LRESULT(w * 2) : 0;
    });
    Event arrived(true);
    SetThreadWakeHook([&] { arrived.Set(); });
    std::atomic<LRESULT> answer{-1};
    std::thread sender([&] {
        answer = SendMessage(hwnd, WM_USER, 21, 0);
        // A sent message is served inside GetMessage without being returned by it. Without this
        // post the owner would go on waiting until its time-out.
        PostMessage(hwnd, WM_CLOSE, 0, 0); // lets the owner's GetMessage return
    });
    ASSERT_TRUE(arrived.Wait(10'000));
    // The hook has fired, so the request is waiting, but this thread has not pumped yet and the
    // answer keeps its initial -1.
    EXPECT_EQ(answer, -1) << "the sender waits until the owner pumps";
    MSG msg;
    ASSERT_EQ(GetMessage(&msg, 0, 0, 0, 10'000), 1);
    EXPECT_EQ(msg.message, WM_CLOSE);
    sender.join();
    // 21 * 2, computed by the handler on this thread and carried back to the sender.
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(handledOn, std::this_thread::get_id());
    DestroyMessageTarget(hwnd);
}

TEST_F(MessagesTest, SendMessageToATargetDestroyedMeanwhileAnswersZero) {
    bool called = false;
    const HWND hwnd = RegisterMessageTarget([&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        called = true;
        return 9;
    });
    Event arrived(true);
    SetThreadWakeHook([&] { arrived.Set(); });
    std::atomic<LRESULT> answer{-1};
    std::thread sender([&] { answer = SendMessage(hwnd, WM_USER, 0, 0); });
    ASSERT_TRUE(arrived.Wait(10'000));
    // Destroying the target must also release a sender blocked on it. The answer is 0, not the
    // handler's 9 and not the initial -1.
    EXPECT_TRUE(DestroyMessageTarget(hwnd));
    sender.join();
    EXPECT_EQ(answer, 0);
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_FALSE(called);
}

TEST_F(MessagesTest, SendMessageToAThreadThatEndsAnswersZero) {
    std::atomic<HWND> hwnd{0};
    Event arrived(true), finish(true);
    std::thread owner([&] {
        hwnd = RegisterMessageTarget([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 9; });
        SetThreadWakeHook([&] { arrived.Set(); });
        finish.Wait(10'000); // ends without ever pumping
    });
    ASSERT_TRUE(WaitUntil([&] { return hwnd != 0; }));
    std::atomic<LRESULT> answer{-1};
    std::thread sender([&] { answer = SendMessage(hwnd, WM_USER, 0, 0); });
    ASSERT_TRUE(arrived.Wait(10'000));
    finish.Set();
    // The owner never pumps, so only its end can release the sender. Its target goes with it,
    // although nobody called DestroyMessageTarget.
    owner.join();
    sender.join();
    EXPECT_EQ(answer, 0);
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(MessagesTest, ThreadsSendingToEachOtherDoNotDeadlock) {
    const HWND mine = RegisterMessageTarget([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 7; });
    std::atomic<HWND> theirs{0};
    std::thread worker([&] {
        // The worker's handler sends to mine, whose thread is itself blocked waiting for this
        // handler. That thread has to serve incoming sends while it waits: it answers 7, the
        // worker adds 1, and the outer call gets 8.
        theirs = RegisterMessageTarget([&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
            return m == WM_USER ? SendMessage(mine, WM_USER, 0, 0) + 1 : 0;
        });
        MSG msg;
        while (GetMessage(&msg, 0, 0, 0, 10'000) == 1 && msg.message != WM_CLOSE)
            DispatchMessage(&msg);
    });
    ASSERT_TRUE(WaitUntil([&] { return theirs != 0; }));
    // We are blocked in SendMessage while the worker's handler sends back to us.
    EXPECT_EQ(SendMessage(theirs, WM_USER, 0, 0), 8);
    PostMessage(theirs, WM_CLOSE, 0, 0);
    worker.join();
    DestroyMessageTarget(mine);
}

TEST_F(MessagesTest, DefaultPumpDropsInputDispatchesTheRestAndKeepsTheQuit) {
    RecordingTarget target;
    // Four of the six messages are keyboard or mouse input, among them both ends of the key range
    // and the last mouse message. They are removed without reaching the handler, which leaves
    // WM_USER and WM_TIMER.
    PostMessage(target.hwnd, WM_KEYFIRST, 0, 0);
    PostMessage(target.hwnd, WM_USER, 0, 0);
    PostMessage(target.hwnd, WM_MOUSEFIRST + 1, 0, 0);
    PostMessage(target.hwnd, WM_KEYLAST, 0, 0);
    PostMessage(target.hwnd, WM_TIMER, 0, 0);
    PostMessage(target.hwnd, WM_MOUSELAST, 0, 0);
    EXPECT_TRUE(PumpWaitingMessages());
    EXPECT_EQ(target.Messages(), (std::vector<UINT>{WM_USER, WM_TIMER}));
    EXPECT_EQ(PendingMessageCount(), 0u);

    target.seen.clear();
    PostMessage(target.hwnd, WM_COMMAND, 0, 0);
    PostQuitMessage(2);
    PostMessage(target.hwnd, WM_USER + 5, 0, 0);
    // The pump delivers WM_COMMAND, stops at the quit and leaves it queued, so a second call
    // reports false again. WM_USER + 5 lies behind the quit and is not dispatched.
    EXPECT_FALSE(PumpWaitingMessages());
    EXPECT_FALSE(PumpWaitingMessages()) << "a nested loop must see the quit too";
    EXPECT_EQ(target.Messages(), (std::vector<UINT>{WM_COMMAND}));
    MSG msg;
    ASSERT_EQ(GetMessage(&msg, 0, 0, 0, 0), 0) << "the application's loop still gets its quit";
    EXPECT_EQ(msg.wParam, 2u);
    ASSERT_EQ(GetMessage(&msg, 0, 0, 0, 0), 1);
    EXPECT_EQ(msg.message, WM_USER + 5);
}

TEST_F(MessagesTest, DefaultPumpServesMessagesSentFromOtherThreads) {
    RecordingTarget target;
    Event arrived(true);
    SetThreadWakeHook([&] { arrived.Set(); });
    std::atomic<LRESULT> answer{-1};
    std::thread sender([&] { answer = SendMessage(target.hwnd, WM_USER, 0, 0); });
    ASSERT_TRUE(arrived.Wait(10'000));
    // The sent message is served during the pump, which releases the sender. Without that, the
    // join below would not return.
    EXPECT_TRUE(PumpWaitingMessages());
    sender.join();
    EXPECT_EQ(answer, LRESULT(WM_USER + 1));
}

TEST_F(MessagesTest, InstalledPumpHookReplacesTheDefault) {
    RecordingTarget target;
    PostMessage(target.hwnd, WM_USER, 0, 0);
    int calls = 0;
    bool answer = true;
    SetPumpHook([&] {
        ++calls;
        return answer;
    });
    // The hook's result is passed through unchanged, and the queue is left alone while the hook is
    // installed. The posted message is therefore still there for the default pump once the hook is
    // removed.
    EXPECT_TRUE(PumpWaitingMessages());
    answer = false;
    EXPECT_FALSE(PumpWaitingMessages());
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(target.seen.empty());
    SetPumpHook(nullptr);
    EXPECT_TRUE(PumpWaitingMessages());
    EXPECT_EQ(target.seen.size(), 1u);
}

} // namespace
