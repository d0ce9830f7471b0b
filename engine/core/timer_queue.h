// The engine's one-shot timers: one queue ordered by due tick, fed from a fixed pool of 60
// nodes. Every driver state machine, the CI-V bus, the modem dialogue and each engine's scan
// steps run on these timers; the port thread runs the queue, so every callback runs on the
// port thread while it holds engine_mutex.
//
// The queue and the pool have no lock of their own: only code that holds engine_mutex may
// call these functions.
//
// Contract for users: keep the node that schedule returned (a device keeps its handle in its
// timer node field) and cancel it before scheduling a new one, so a user never has two timers
// queued. When a callback runs its node is already back in the pool: the callback first
// forgets its stored node, then may schedule again at once (and may get the same node back).
// Callbacks must not wait.
#pragma once

#include "core/engine_time.h"
#include "win/types.h"

struct timer_node;
using timer_callback = void (*)(timer_node* node, void* user_data);

struct timer_node {
    timer_node* next; // the following node, in the queue or in the free pool
    DWORD due_tick;   // engine tick at which the timer fires
    void* user_data;  // handed back to the callback
    timer_callback callback;
};

inline constexpr int TIMER_POOL_SIZE = 60;

// Puts all 60 nodes on the free pool and empties the queue (library start). The pool is also
// filled on first use, so code that never ran the library start still gets its nodes.
void engine_timer_pool_init();
// Empties the queue and the pool (library unload): every later schedule answers null.
void engine_timer_pool_release();

// Queues callback(node, user_data) to run when the engine tick reaches now + delay_ms.
// Timers with the same due tick fire in the order they were scheduled. Null when all 60
// nodes are queued; nothing is queued then. A delay of 2^31 ms or more counts as already due
// (ticks compare wrap-safely, so half the 32-bit range is the future and half the past).
timer_node* engine_timer_schedule(DWORD delay_ms, void* user_data, timer_callback callback);
// Takes a queued node out and returns it to the pool. A node that is not queued (already
// fired, cancelled, null or foreign) changes nothing.
void engine_timer_cancel(timer_node* node);

// The queue run of the port thread: fires every timer whose due tick has been reached,
// re-reading the tick before each one, so a callback that schedules with delay 0 runs in the
// same pass. Answers how many callbacks ran.
int engine_timer_run_due();
// How long the port thread may wait: the milliseconds until the first queued timer is due (0
// when it is due or overdue), or `pending_ms` with an empty queue; never more than pending_ms.
DWORD engine_timer_next_wait(DWORD pending_ms);
// Moves every queued node back to the pool without firing it (a new port thread starts with
// no timers left over from an earlier one).
void engine_timer_reclaim_queued();

// Records keep a node as a 4-byte field: its handle (1..60), 0 for none.
DWORD engine_timer_handle(const timer_node* node);
// The node of a handle, or null for 0 and for anything that is not a handle.
timer_node* engine_timer_from_handle(DWORD handle);
