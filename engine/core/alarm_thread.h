// The audible alarm: CAlarmThread plays one of five beep patterns through Beep (platform/win's
// hook), so neither the port thread nor the client ever waits for the sound. alarm_set_level
// starts the thread, raises the level or stops the alarm; API instruction 21 and the scan
// core call it under engine_mutex.
#pragma once

#include "core/engine_time.h"
#include "win/types.h"

#include <atomic>
#include <functional>
#include <thread>

// Five levels of four (frequency Hz, duration ms) pairs. Frequency 0 is silence; duration 0
// ends the pattern; (0, 1) waits 1 ms and repeats the level from its first pair.
inline constexpr int ALARM_LEVELS = 5;
inline constexpr int ALARM_WORDS_PER_LEVEL = 8;
extern const WORD alarm_beep_table[ALARM_LEVELS * ALARM_WORDS_PER_LEVEL];

class CAlarmThread {
public:
    // Ready to play `level` (1..5) from its first pair once started.
    explicit CAlarmThread(BYTE level);
    // Quits and joins the thread if it still runs.
    ~CAlarmThread();
    CAlarmThread(const CAlarmThread&) = delete;
    CAlarmThread& operator=(const CAlarmThread&) = delete;

    // Starts the thread; false when the system refused a new thread.
    bool CreateThread();
    // A higher level replaces the pattern from its first pair once the tone or silence in
    // progress has ended; an equal or lower one changes nothing.
    void RaiseLevel(BYTE level);
    // Level 0 and the quit request: a silence in progress ends at once, a tone when it is over.
    void Quit();
    bool QuitRequested();
    // True once Run has returned (the thread can be joined without waiting).
    bool Finished() const { return finished_.load(); }
    BYTE Level();

    // Sits out `ms` on the engine clock unless the quit request comes first; true when it did.
    // The default wait of every silence and idle pause.
    bool WaitForQuit(DWORD ms);

private:
    void Run();

    EngineClockWaiter waiter_; // its mutex guards level, position and the quit request
    BYTE level_;
    BYTE position_; // next table word, 8 per level
    bool quit_ = false;
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

// Level 1..5: starts the alarm (answers 0) or, while it sounds, raises it (answers the level);
// above 5: ignored, answers the level; 0: stops the alarm, answers 0. Never waits for the
// thread: a stopping thread is left to end by itself and a new request starts a fresh one.
WORD alarm_set_level(BYTE level);
// Library unload: stops the alarm and waits for every alarm thread to end (at most the tone
// in progress, never a whole pattern).
void alarm_release();

// How silences and idle pauses are sat out; answers true when the quit request ended the
// wait. Tests install their own to run patterns without real time. An empty function
// restores the default (CAlarmThread::WaitForQuit). Answers the function replaced.
using AlarmWaitFunction = std::function<bool(CAlarmThread& thread, DWORD milliseconds)>;
AlarmWaitFunction alarm_set_wait_function(AlarmWaitFunction wait);
