/*
 * Runs the timer pool and queue, the wake-up thread and the timing statistics, with the virtual
 * clock supplying the ticks for the timers. The queue tests advance that clock and then call the
 * queue run themselves, so a timer fires only inside that call and the log shows the exact order.
 * The thread tests use a real second thread that follows the virtual clock, so they check it
 * through events with real time limits. Pool, queue, thread and statistics are global, so the
 * fixtures reset or stop what they use.
 */
#include "core/timer_queue.h"
#include "core/timer_thread.h"
#include "testing/virtual_clock_fixture.h"
#include "win/sync.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <string>
#include <vector>

namespace {

// Each fired timer appends its name to the log.
struct Named {
    std::string* log;
    char name;
};

void record_name(timer_node*, void* user_data) {
    auto* named = static_cast<Named*>(user_data);
    named->log->push_back(named->name);
}

class TimerQueueTest : public VirtualClockTest {
protected:
    // The pool outlives each test, so it is refilled before and after. The second refill also
    // empties the queue, whose nodes may still point into names_ or at objects of the finished
    // test.
    void SetUp() override { engine_timer_pool_init(); }
    void TearDown() override { engine_timer_pool_init(); }

    timer_node* Schedule(DWORD delay, char name) {
        names_.push_back(Named{&log_, name});
        // The node keeps a pointer to the deque element. Adding at the end of a deque leaves its
        // existing elements in place, whereas a growing vector would move them and leave queued
        // timers with stale pointers.
        return engine_timer_schedule(delay, &names_.back(), record_name);
    }
    // Schedules until the pool says no; answers how many it took.
    int FillPool() {
        // The timers taken stay queued, so this belongs at the end of a test. With an empty queue
        // the answer must be the full 60; a node lost on the way makes it smaller.
        int taken = 0;
        while (Schedule(1000, '#'))
            ++taken;
        return taken;
    }

    std::string log_;
    std::deque<Named> names_; // stable addresses
};

// Each step may advance the clock before it schedules. In the mixed case the due ticks are d 0, b
// and e 10, a and c 30, counted from the start of the case, which gives "dbeac". In the case with
// different ticks, a is due at 20, b at 10 + 10 = 20 and c at 15, so c comes first and a stays
// ahead of b.
TEST_F(TimerQueueTest, FiresByDueTickThenSchedulingOrder) {
    struct Step {
        DWORD advance_before;
        DWORD delay;
        char name;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        DWORD run_after;
        const char* fired;
    };
    const Case cases[] = {
        {"equal delays keep their order", {{0, 10, 'a'}, {0, 10, 'b'}, {0, 10, 'c'}}, 10, "abc"},
        {"earlier due first", {{0, 30, 'a'}, {0, 10, 'b'}, {0, 20, 'c'}}, 30, "bca"},
        {"mixed", {{0, 30, 'a'}, {0, 10, 'b'}, {0, 30, 'c'}, {0, 0, 'd'}, {0, 10, 'e'}}, 30, "dbeac"},
        {"same due tick reached from different ticks", {{0, 20, 'a'}, {10, 10, 'b'}, {0, 5, 'c'}}, 10, "cab"},
        {"not yet due stays queued", {{0, 10, 'a'}, {0, 11, 'b'}}, 10, "a"},
        {"delay 0 fires at the next run", {{0, 0, 'a'}}, 0, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The clock runs on from case to case. This drops a timer left queued by an earlier case,
        // such as the one with delay 11 after a run at 10.
        engine_timer_pool_init();
        log_.clear();
        for (const Step& step : c.steps) {
            clock_.Advance(step.advance_before);
            ASSERT_NE(Schedule(step.delay, step.name), nullptr);
        }
        clock_.Advance(c.run_after);
        engine_timer_run_due();
        EXPECT_EQ(log_, c.fired);
    }
}

TEST_F(TimerQueueTest, NothingFiresBeforeItsTick) {
    Schedule(50, 'a');
    clock_.Advance(49);
    EXPECT_EQ(engine_timer_run_due(), 0);
    // One millisecond is left of the 50, which is less than the 111 offered as the upper bound.
    EXPECT_EQ(engine_timer_next_wait(111), 1u);
    clock_.Advance(1);
    EXPECT_EQ(engine_timer_run_due(), 1);
    EXPECT_EQ(log_, "a");
}

TEST_F(TimerQueueTest, PoolOfSixtyAnswersNullWhenExhausted) {
    std::vector<timer_node*> nodes;
    for (int i = 0; i < TIMER_POOL_SIZE; ++i) {
        nodes.push_back(Schedule(100, 'x'));
        ASSERT_NE(nodes.back(), nullptr) << i;
    }
    EXPECT_EQ(Schedule(1, 'y'), nullptr);

    // Cancelling one of the 60 frees exactly one node, and the next schedule reuses it.
    engine_timer_cancel(nodes[17]);
    // The pool was empty before the cancel, so the freed node is the only one the schedule can
    // take.
    EXPECT_EQ(Schedule(5, 'z'), nodes[17]);
    EXPECT_EQ(Schedule(5, 'y'), nullptr);

    // Refused timers were never queued.
    clock_.Advance(100);
    EXPECT_EQ(engine_timer_run_due(), TIMER_POOL_SIZE);
    // The reused node is due at 5 and fires ahead of the 59 others, which are due at 100.
    EXPECT_EQ(log_, "z" + std::string(TIMER_POOL_SIZE - 1, 'x'));
}

TEST_F(TimerQueueTest, CancelTakesOnlyQueuedNodes) {
    timer_node* pending = Schedule(10, 'p');
    timer_node* fired = Schedule(0, 'f');
    Schedule(20, 'k');
    // Fires only the timer with delay 0, which puts its node back in the pool while the other two
    // stay queued.
    engine_timer_run_due();
    ASSERT_EQ(log_, "f");

    engine_timer_cancel(pending);
    // Already fired (back in the pool), cancelled twice, null, or not ours: nothing changes,
    // and above all no node lands on the pool twice.
    engine_timer_cancel(fired);
    engine_timer_cancel(pending);
    engine_timer_cancel(nullptr);
    // Cancel looks for this address among the queued nodes and finds no match, so the stranger is
    // not linked into the pool.
    timer_node stranger{};
    engine_timer_cancel(&stranger);

    clock_.Advance(20);
    engine_timer_run_due();
    EXPECT_EQ(log_, "fk");
    // By now all three timers have fired or been cancelled, so the whole pool must be free again.
    EXPECT_EQ(FillPool(), TIMER_POOL_SIZE);
}

TEST_F(TimerQueueTest, CallbackMayRescheduleAtOnce) {
    // A driver's step: forget the stored node, then arm the next step.
    struct Stepper {
        timer_node* stored = nullptr;
        int runs = 0;
        DWORD next_delay = 0;
        int limit = 0;
        std::vector<DWORD> ticks;
    };
    // A lambda without captures converts to the plain function pointer a timer takes, so the state
    // has to travel through user_data.
    auto step = [](timer_node* node, void* user_data) {
        auto* stepper = static_cast<Stepper*>(user_data);
        EXPECT_EQ(stepper->stored, node);
        stepper->stored = nullptr;
        stepper->ticks.push_back(engine_tick_now());
        // The node is already in the free pool here, but its callback field stays readable until a
        // schedule reuses the node. The argument is read before the call overwrites it.
        if (++stepper->runs < stepper->limit)
            stepper->stored = engine_timer_schedule(stepper->next_delay, stepper, node->callback);
    };

    // Delay 0 runs again in the same pass, on the same node.
    Stepper immediate;
    immediate.limit = 4;
    immediate.stored = engine_timer_schedule(0, &immediate, step);
    timer_node* first = immediate.stored;
    // The queue run looks at the head again after each callback, so the three re-armed timers are
    // fired by this one call as well.
    EXPECT_EQ(engine_timer_run_due(), 4);
    EXPECT_EQ(immediate.runs, 4);

    // A later re-arm gets the same node back (last freed, first reused) and waits its delay.
    Stepper later;
    later.next_delay = 10;
    later.limit = 3;
    later.stored = engine_timer_schedule(5, &later, step);
    EXPECT_EQ(later.stored, first);
    clock_.Advance(5);
    EXPECT_EQ(engine_timer_run_due(), 1);
    EXPECT_EQ(later.stored, first);
    clock_.Advance(9);
    EXPECT_EQ(engine_timer_run_due(), 0);
    clock_.Advance(1);
    EXPECT_EQ(engine_timer_run_due(), 1);
    // Due at 5 and then at 5 + 10 = 15. The third step is still queued for 25 and points at this
    // stack object; TearDown drops it without running it.
    EXPECT_EQ(later.ticks, (std::vector<DWORD>{5, 15}));
}

TEST_F(TimerQueueTest, TickWrapKeepsOrderAndNeverFiresEarly) {
    // Starts 16 ticks before the 32-bit wrap. A plain unsigned comparison would take due tick 4 as
    // long past and fire b in the first run.
    clock_.SetTick(0xFFFFFFF0u);
    Schedule(20, 'b'); // due 0x00000004, after the wrap
    Schedule(10, 'a'); // due 0xFFFFFFFA
    Schedule(16, 'w'); // due exactly 0x00000000
    EXPECT_EQ(engine_timer_run_due(), 0);
    EXPECT_EQ(engine_timer_next_wait(111), 10u);

    clock_.Advance(10);
    engine_timer_run_due();
    EXPECT_EQ(log_, "a");
    EXPECT_EQ(engine_timer_next_wait(111), 6u);

    clock_.Advance(6);
    engine_timer_run_due();
    EXPECT_EQ(log_, "aw");
    clock_.Advance(3);
    // The tick is now 3, one short of b's due tick 4.
    EXPECT_EQ(engine_timer_run_due(), 0);
    clock_.Advance(1);
    engine_timer_run_due();
    EXPECT_EQ(log_, "awb");
}

TEST_F(TimerQueueTest, NextWaitIsBoundedByPending) {
    EXPECT_EQ(engine_timer_next_wait(111), 111u);
    Schedule(500, 'a');
    EXPECT_EQ(engine_timer_next_wait(111), 111u);
    Schedule(40, 'b');
    EXPECT_EQ(engine_timer_next_wait(111), 40u);
    clock_.Advance(60);
    // The timer due at 40 is 20 ms overdue, and the wait is cut to 0 instead of turning into a
    // huge unsigned number.
    EXPECT_EQ(engine_timer_next_wait(111), 0u);
}

TEST_F(TimerQueueTest, ReclaimedTimersNeverFire) {
    // Delays 0 to 4, so one of the timers is already due when the queue is reclaimed; it must not
    // fire either.
    for (int i = 0; i < 5; ++i)
        Schedule(i, 'x');
    engine_timer_reclaim_queued();
    clock_.Advance(10);
    EXPECT_EQ(engine_timer_run_due(), 0);
    EXPECT_EQ(log_, "");
    EXPECT_EQ(FillPool(), TIMER_POOL_SIZE);
}

TEST_F(TimerQueueTest, ReleasedPoolSchedulesNothing) {
    engine_timer_pool_release();
    // A released pool is not refilled on first use; only an explicit init brings the nodes back.
    EXPECT_EQ(Schedule(0, 'x'), nullptr);
    engine_timer_pool_init();
    EXPECT_NE(Schedule(0, 'x'), nullptr);
}

TEST_F(TimerQueueTest, NodeHandlesFitFourByteFields) {
    timer_node* node = Schedule(10, 'a');
    const DWORD handle = engine_timer_handle(node);
    EXPECT_GE(handle, 1u);
    EXPECT_LE(handle, DWORD(TIMER_POOL_SIZE));
    EXPECT_EQ(engine_timer_from_handle(handle), node);

    timer_node stranger{};
    EXPECT_EQ(engine_timer_handle(nullptr), 0u);
    EXPECT_EQ(engine_timer_handle(&stranger), 0u);
    EXPECT_EQ(engine_timer_from_handle(0), nullptr);
    EXPECT_EQ(engine_timer_from_handle(TIMER_POOL_SIZE + 1), nullptr);
}

// The timer thread on virtual time: it follows the clock through engine_clock_changed.
class TimerThreadTest : public VirtualClockTest {
protected:
    void SetUp() override { clock_.Clock().AddListener(engine_clock_changed); }
    void TearDown() override { engine_timer_thread_stop(); }
};

TEST_F(TimerThreadTest, WakesOnceWhenTheCountdownHasPassed) {
    CTimerThread* thread = engine_timer_thread_start();
    ASSERT_NE(thread, nullptr);
    // A second start answers the running thread, so callers share the single request slot it has.
    EXPECT_EQ(engine_timer_thread_start(), thread); // never a second one
    Event wake(true);

    thread->RequestWake(50, &wake);
    clock_.Advance(49);
    // Waits 20 ms of real time to give a wrong signal the chance to show. The 5000 ms further down
    // is only an upper limit, since a correct signal ends that wait early.
    EXPECT_FALSE(wake.Wait(20));
    clock_.Advance(1);
    EXPECT_TRUE(wake.Wait(5000));

    // One signal per request.
    wake.Reset();
    clock_.Advance(500);
    EXPECT_FALSE(wake.Wait(20));
}

// The thread holds one countdown and one event, so the second request overwrites the first.
// Advancing by 200 goes well past the first request's 100 and must still leave its event unset.
TEST_F(TimerThreadTest, ANewRequestReplacesThePendingOne) {
    CTimerThread* thread = engine_timer_thread_start();
    ASSERT_NE(thread, nullptr);
    Event first(true);
    Event second(true);
    thread->RequestWake(100, &first);
    thread->RequestWake(10, &second);
    clock_.Advance(10);
    EXPECT_TRUE(second.Wait(5000));
    clock_.Advance(200);
    EXPECT_FALSE(first.Wait(20));

    thread->RequestWake(10, &first);
    thread->CancelWake();
    clock_.Advance(50);
    EXPECT_FALSE(first.Wait(20));
}

TEST_F(TimerThreadTest, QuitEndsAWaitingThreadAtOnce) {
    CTimerThread* thread = engine_timer_thread_start();
    ASSERT_NE(thread, nullptr);
    Event wake(true);
    thread->RequestWake(100'000, &wake); // virtual time never gets there
    // Measured on the real clock because the virtual one stands still here. The stop joins the
    // thread, so a quit that failed to wake it would hang this test.
    const auto started = std::chrono::steady_clock::now();
    engine_timer_thread_stop();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    EXPECT_EQ(engine_timer_thread(), nullptr);
    EXPECT_FALSE(wake.IsSet());
}

TEST(TimingStatistics, FirstEngineThreadZeroesThemAndNotesThePeriod) {
    // A leftover value that the first begin must clear. This works only while no period is in use,
    // since begin otherwise returns without touching the numbers.
    engine_timing_stats().late_wakeups = 7;
    engine_threads_begin_period();
    EXPECT_EQ(engine_timing_stats().late_wakeups, 0u);
    EXPECT_NE(engine_timing_stats().timer_period, 0u);
    engine_timing_stats().late_wakeups = 3;
    engine_threads_begin_period(); // a period is in use: kept
    EXPECT_EQ(engine_timing_stats().late_wakeups, 3u);
    engine_threads_end_period();
    EXPECT_EQ(engine_timing_stats().timer_period, 0u);
}

} // namespace
