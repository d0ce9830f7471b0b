/*
 * Exercises events and a timed recursive mutex with real threads, short timeouts and poll(). A
 * wait of zero milliseconds serves as a probe of the state, but on an auto-reset event a
 * successful probe also uses the state up, so the order of the checks matters. Threads hand
 * results back through atomics, or through plain variables read only after join().
 */
#include "win/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <poll.h>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

bool Readable(int fd, int timeoutMs = 0) {
    pollfd entry{fd, POLLIN, 0};
    // poll() also returns 1 for an error or hang-up alone, so the POLLIN bit is checked too.
    return poll(&entry, 1, timeoutMs) == 1 && (entry.revents & POLLIN);
}

template <typename Predicate> bool WaitUntil(Predicate done) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!done()) {
        // The deadline is looked at only after the predicate has failed, so a condition already
        // true succeeds at once.
        if (Clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(EventTest, ManualResetStaysSetUntilReset) {
    Event event(true);
    EXPECT_FALSE(event.Wait(0));
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.IsSet());
    event.Reset();
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.Wait(0));
}

TEST(EventTest, AutoResetIsConsumedByOneWait) {
    Event event(false, true);
    EXPECT_TRUE(event.IsSet());
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.Wait(0));
    event.Set();
    event.Set(); // setting a set event changes nothing
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.Wait(0));
}

TEST(EventTest, WaitTimesOutAfterItsTime) {
    Event event;
    const auto start = Clock::now();
    EXPECT_FALSE(event.Wait(30));
    // Only the lower bound is checked, since a busy machine may wake the thread late.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(30));
}

TEST(EventTest, ManualSetReleasesEveryWaiter) {
    Event event(true);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            if (event.Wait(10'000)) ++released;
        });
    // No need to wait for the threads to block first: the event stays set, so a late starter
    // passes too.
    event.Set();
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(released, 4);
}

TEST(EventTest, AutoSetReleasesOneWaiterPerSet) {
    constexpr int kWaiters = 4;
    Event event;
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i)
        waiters.emplace_back([&] {
            if (event.Wait(INFINITE)) ++released;
        });
    for (int i = 1; i <= kWaiters; ++i) {
        event.Set();
        // Setting a set event changes nothing, so two quick sets could release a single waiter.
        // Each round therefore waits until the count reaches i before setting again.
        ASSERT_TRUE(WaitUntil([&] { return released >= i; }));
        EXPECT_EQ(released, i);
    }
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_FALSE(event.IsSet());
}

TEST(EventTest, PollDescriptorIsReadableExactlyWhileSet) {
    Event manual(true);
    const int fd = manual.PollDescriptor();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(manual.PollDescriptor(), fd);
    EXPECT_FALSE(Readable(fd));
    manual.Set();
    // Set twice, so that the single Reset below must undo both.
    manual.Set();
    EXPECT_TRUE(Readable(fd));
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(Readable(fd)) << "waiting does not reset a manual event";
    manual.Reset();
    EXPECT_FALSE(Readable(fd));

    Event automatic(false, true);
    EXPECT_TRUE(Readable(automatic.PollDescriptor())) << "made while set";
    EXPECT_TRUE(automatic.Wait(0));
    EXPECT_FALSE(Readable(automatic.PollDescriptor())) << "consumed by the wait";
}

TEST(EventTest, SetWakesAThreadBlockedInPoll) {
    Event event;
    const int fd = event.PollDescriptor();
    std::atomic<bool> woke{false};
    std::thread poller([&] { woke = Readable(fd, 10'000); });
    // The set may come before or after the thread enters poll(): no Wait uses it up, so the
    // descriptor stays readable.
    event.Set();
    poller.join();
    EXPECT_TRUE(woke);
}

TEST(TimedRecursiveMutexTest, RecursesOnItsThreadAndTimesOutOnAnother) {
    TimedRecursiveMutex mutex;
    ASSERT_TRUE(mutex.Lock(INFINITE));
    ASSERT_TRUE(mutex.Lock(0));
    ASSERT_TRUE(mutex.Lock(100));

    // Starts true, so the false expected below can only come from the other thread's failed Lock.
    bool taken = true;
    Clock::duration waited{};
    std::thread other([&] {
        const auto start = Clock::now();
        taken = mutex.Lock(30);
        waited = Clock::now() - start;
        if (taken) mutex.Unlock();
    });
    other.join();
    EXPECT_FALSE(taken);
    EXPECT_GE(waited, std::chrono::milliseconds(30));

    mutex.Unlock();
    mutex.Unlock();
    // Three locks less two unlocks leave one hold, enough to keep another thread out.
    std::thread stillHeld([&] { taken = mutex.Lock(0); });
    stillHeld.join();
    EXPECT_FALSE(taken) << "one of three holds is left";

    mutex.Unlock();
    std::thread free([&] {
        taken = mutex.Lock(10'000);
        if (taken) mutex.Unlock();
    });
    free.join();
    EXPECT_TRUE(taken);
}

} // namespace
