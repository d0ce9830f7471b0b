/*
 * Keeps timers in a singly linked queue sorted by due tick, with nodes from a static array. A node
 * is linked into the queue or the free list, never both, since both use its next field. Scheduling
 * takes the free head and inserts it in order; cancelling, firing and reclaiming push it back.
 */
#include "core/timer_queue.h"

#include "win/clock.h"

#include <cstdint>

namespace {

timer_node pool[TIMER_POOL_SIZE];
timer_node* free_head = nullptr;
timer_node* queue_head = nullptr;
// Means that the pool needs no automatic filling, not that it has nodes: after a release it is
// true with an empty pool.
bool pool_filled = false;

void push_free(timer_node* node) {
    node->next = free_head;
    free_head = node;
}

void fill_pool_once() {
    if (!pool_filled) engine_timer_pool_init();
}

} // namespace

void engine_timer_pool_init() {
    queue_head = nullptr;
    free_head = nullptr;
    // Pushed in reverse so the first schedule takes node 1.
    for (int i = TIMER_POOL_SIZE - 1; i >= 0; --i) {
        pool[i] = timer_node{};
        push_free(&pool[i]);
    }
    pool_filled = true;
}

void engine_timer_pool_release() {
    queue_head = nullptr;
    free_head = nullptr;
    pool_filled = true;
}

timer_node* engine_timer_schedule(DWORD delay_ms, void* user_data, timer_callback callback) {
    fill_pool_once();
    timer_node* node = free_head;
    if (!node) return nullptr;
    free_head = node->next;
    node->next = nullptr;
    node->user_data = user_data;
    node->callback = callback;
    node->due_tick = engine_tick_now() + delay_ms;

    // Behind every node due at the same tick or earlier, so equal due ticks keep their order.
    // Wrap-safe: a timer due just after the 32-bit wrap still sorts after one due just before.
    timer_node** link = &queue_head;
    while (*link && !TickBefore(node->due_tick, (*link)->due_tick))
        link = &(*link)->next;
    node->next = *link;
    *link = node;
    return node;
}

void engine_timer_cancel(timer_node* node) {
    if (!node) return;
    // Walks the links rather than the nodes, so removing the head needs no special case.
    for (timer_node** link = &queue_head; *link; link = &(*link)->next) {
        if (*link == node) {
            *link = node->next;
            node->next = nullptr;
            push_free(node);
            return;
        }
    }
}

int engine_timer_run_due() {
    int fired = 0;
    // The queue is sorted, so once the head is not due, nothing behind it is.
    while (queue_head && !TickBefore(engine_tick_now(), queue_head->due_tick)) {
        timer_node* node = queue_head;
        queue_head = node->next;
        node->next = nullptr;
        void* user_data = node->user_data;
        timer_callback callback = node->callback;
        // Freed before the callback runs, so the callback can schedule again even when the other
        // 59 nodes are queued.
        push_free(node);
        if (callback) callback(node, user_data);
        ++fired;
    }
    return fired;
}

DWORD engine_timer_next_wait(DWORD pending_ms) {
    if (!queue_head) return pending_ms;
    // Signed, so an overdue timer gives a negative number: due 40 at tick 60 is -20 and the wait
    // is 0.
    const std::int32_t until_due = TickDifference(queue_head->due_tick, engine_tick_now());
    if (until_due <= 0) return 0;
    return DWORD(until_due) < pending_ms ? DWORD(until_due) : pending_ms;
}

void engine_timer_reclaim_queued() {
    while (queue_head) {
        timer_node* node = queue_head;
        queue_head = node->next;
        push_free(node);
    }
}

DWORD engine_timer_handle(const timer_node* node) {
    const auto address = reinterpret_cast<std::uintptr_t>(node);
    const auto first = reinterpret_cast<std::uintptr_t>(&pool[0]);
    // Refuses null, addresses outside the array and addresses inside a node that are not its
    // start.
    if (address < first || address >= first + sizeof pool || (address - first) % sizeof(timer_node)) return 0;
    return DWORD((address - first) / sizeof(timer_node)) + 1;
}

timer_node* engine_timer_from_handle(DWORD handle) {
    if (handle == 0 || handle > DWORD(TIMER_POOL_SIZE)) return nullptr;
    return &pool[handle - 1];
}
