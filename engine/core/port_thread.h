// CPortThread: the engine's one I/O thread. One poll() loop serves every open port slot: it
// moves bytes between the ports and the slots' transmit and receive rings, calls the drivers'
// receive callbacks, reports serial line events, and runs the engine timer queue after every
// wake-up, so every driver state machine and engine step runs here. It holds engine_mutex
// except while it waits, so driver code never runs on two threads at once.
//
// Its wait ends at the earliest of: a port ready, the next due timer or transmit pause (the
// timer thread wakes it on the engine tick), a wake-up (port_thread_wake), the quit, or a
// 100 ms safety net; an idle engine therefore wakes only every 100 ms. A serial line that has
// only listened (a talker, such as a GPS receiver) and stopped in the middle of a line has the
// rest read at the next of those wake-ups, 30 ms later at the latest: nothing the program asked
// waits on its bytes.
//
// A port that fails here (peer closed, line hung up, read or write error) is closed: its owner
// device gets the port-failure flag (0x1000) and loses the port-open flag (0x40). The thread
// and the other ports go on. Re-opening is the client's business (API instruction 108,
// port_reopen).
#pragma once

#include "core/port_slot.h"
#include "win/sync.h"
#include "win/types.h"

#include <atomic>
#include <poll.h>
#include <thread>

// The wait set: every slot may need its descriptor and a line-change descriptor, plus the
// thread's own wake and quit events.
inline constexpr int PORT_WAIT_SET_SIZE = 2 * SCAN_MAX_PORTS + 2;
// With nothing else to bound it, the thread looks at its ports at least this often: an idle
// open device costs one wake-up a second, its descriptors and timers wake it when due.
inline constexpr DWORD PORT_IDLE_WAIT_MS = 1000;
// How often modem lines a driver waits for are read on ports that cannot report changes by
// themselves. A draining transmitter is looked at when its bytes will have left, from the
// count still queued and the line's speed.
inline constexpr DWORD PORT_LINE_POLL_MS = 10;

class CPortThread {
public:
    CPortThread();
    // Quits and joins the thread if it still runs.
    ~CPortThread();
    CPortThread(const CPortThread&) = delete;
    CPortThread& operator=(const CPortThread&) = delete;

    // Starts the thread; false when the system refused one.
    bool CreateThread();
    void Quit() { quit_event_.Set(); }
    bool QuitRequested() const { return quit_event_.IsSet(); }
    // Takes a quit back that the thread asked of itself while it still runs its callback.
    void CancelQuit() { quit_event_.Reset(); }
    // Waits that failed (poll answered an error other than EINTR).
    DWORD PollFailures() const { return poll_failures_.load(); }
    void Wake() { wake_event_.Set(); }
    bool IsCurrentThread() const { return std::this_thread::get_id() == thread_.get_id(); }
    // The loop has ended (the thread may still be finishing).
    bool Finished() const { return finished_.load(); }
    void Join();

    // The loop's parts, under engine_mutex (public for the tests that drive a slot by hand).
    // Starts the next write of the slot's transmit ring; answers the ms left of the transmit
    // pause in progress (0 when none), which bounds the next wait.
    static DWORD StartWrite(port_slot* slot);
    // Reads what the port has and hands it to the receive callback and the receive ring.
    static void OnReadComplete(port_slot* slot, short revents);
    // OnReadComplete, and for a line that has only listened and stopped inside a line the hold
    // of the rest: while held it is read at the thread's other wake-ups, by the hold's end at
    // the latest.
    static void ReadTalkerOrPort(port_slot* slot, short revents);
    // Continues the write in flight; completes it when every byte went out.
    static void OnWriteComplete(port_slot* slot);
    // Reports serial line events (PORT_EV_*): latches the line bits, notes the transmitter
    // empty, calls DRV_RING, posts a lost carrier of a modem port.
    static void OnCommEvent(port_slot* slot, DWORD events);
    // Looks at the modem lines and the transmitter of a serial slot and reports what changed.
    static void CheckLines(port_slot* slot);
    // The slot's armed modem lines are read every PORT_LINE_POLL_MS: its port cannot wait for
    // their changes (no line watcher runs for it) though it can read them.
    static bool SamplesLines(const port_slot* slot);
    static void RunTimerQueue();

private:
    void Run();
    bool LockEngine(); // false when the quit came first
    int BuildWaitSet();

    Event quit_event_{true, false};
    Event wake_event_{true, false};
    pollfd wait_set_[PORT_WAIT_SET_SIZE] = {};
    port_slot* wait_slots_[PORT_WAIT_SET_SIZE] = {};
    BYTE wait_roles_[PORT_WAIT_SET_SIZE] = {};        // descriptor of the slot, or its line-change one
    DWORD wait_generations_[PORT_WAIT_SET_SIZE] = {}; // the slot's handle generation when waited on
    int handle_count_ = 0;
    std::atomic<DWORD> poll_failures_{0}; // read by other threads
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

// The running port thread, or null.
CPortThread* engine_port_thread();
// Under engine_mutex: creates and starts the port thread unless it runs (timers left over from
// an earlier one are returned to the pool first). True when it runs afterwards. The device
// table calls it at the first device open.
bool port_thread_start();
// Ends the port thread and waits for it (the timer thread ends with it). May be called with
// engine_mutex held (device close, library stop); called on the port thread itself it only
// asks the thread to end. The device table calls it when nothing is open any more.
void port_thread_stop();
// Makes the port thread look at its ports and timers now (after queueing bytes or timers from
// another thread; a new port joins the wait set this way).
void port_thread_wake();
// Under engine_mutex, from a client's thread at the end of an API call: starts the writes of
// the bytes the call queued at once, rather than when the port thread next wakes (every
// command of a transfer would wait that wake-up), and wakes the port thread to watch them.
// Does nothing on the port thread itself, which writes before it waits.
void port_thread_write_queued();
