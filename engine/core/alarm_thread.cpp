#include "core/alarm_thread.h"

#include "win/clock.h"
#include "win/dialogs.h"

#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

// clang-format off
const WORD alarm_beep_table[ALARM_LEVELS * ALARM_WORDS_PER_LEVEL] = {
    744, 100,   0,  100, 744, 100,   0,   0,
    850, 100,   0, 1450,   0,   1,   0,   0,
    990, 300,   0,  300,   0,   1,   0,   0,
    350, 200, 440,  200,   0,   1,   0,   0,
    350, 200, 440,  200, 620, 200,   0,   1,
};
// clang-format on

namespace {

constexpr DWORD kIdleWaitMs = 250;

BYTE first_word_of(BYTE level) {
    return BYTE((level - 1) * ALARM_WORDS_PER_LEVEL);
}

// The engine's reference to the running alarm thread, and the threads told to quit that may
// still be finishing a tone. Requests never touch a stopping thread: they start a new one.
std::mutex alarm_mutex;
std::unique_ptr<CAlarmThread> running_alarm;
std::vector<std::unique_ptr<CAlarmThread>> stopping_alarms;
AlarmWaitFunction wait_function;

// Joins only threads that have ended, so a caller under engine_mutex never waits on a tone.
void reap_finished_locked() {
    std::erase_if(stopping_alarms,
                  [](const std::unique_ptr<CAlarmThread>& thread) { return thread->Finished(); });
}

bool wait_for_quit(CAlarmThread& thread, DWORD ms) {
    AlarmWaitFunction wait;
    {
        std::lock_guard lock(alarm_mutex);
        wait = wait_function;
    }
    return wait ? wait(thread, ms) : thread.WaitForQuit(ms);
}

// Unloading with an alarm still sounding must not leave its thread running in unmapped code.
struct AlarmReleaseAtExit {
    ~AlarmReleaseAtExit() { alarm_release(); }
} release_at_exit;

} // namespace

CAlarmThread::CAlarmThread(BYTE level) : level_(level), position_(first_word_of(level)) {}

CAlarmThread::~CAlarmThread() {
    Quit();
    if (thread_.joinable()) thread_.join();
}

bool CAlarmThread::CreateThread() {
    if (thread_.joinable()) return true;
    try {
        thread_ = std::thread(&CAlarmThread::Run, this);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void CAlarmThread::RaiseLevel(BYTE level) {
    std::lock_guard lock(waiter_.mutex);
    // Level and position change together, so the thread never reads a pair of the new level
    // at the old level's position.
    if (level > level_) {
        level_ = level;
        position_ = first_word_of(level);
    }
}

void CAlarmThread::Quit() {
    {
        std::lock_guard lock(waiter_.mutex);
        level_ = 0;
        quit_ = true;
    }
    waiter_.changed.notify_all();
}

bool CAlarmThread::QuitRequested() {
    std::lock_guard lock(waiter_.mutex);
    return quit_;
}

BYTE CAlarmThread::Level() {
    std::lock_guard lock(waiter_.mutex);
    return level_;
}

bool CAlarmThread::WaitForQuit(DWORD ms) {
    std::unique_lock lock(waiter_.mutex);
    const DWORD deadline = engine_tick_now() + ms;
    while (!quit_ && !waiter_.WaitUntilTick(lock, deadline)) {
    }
    return quit_;
}

void CAlarmThread::Run() {
    std::unique_lock lock(waiter_.mutex);
    while (!quit_) {
        DWORD wait = kIdleWaitMs;
        if (level_ != 0) {
            const WORD frequency = alarm_beep_table[position_];
            const WORD duration = alarm_beep_table[position_ + 1];
            position_ = BYTE(position_ + 2);
            if (duration == 0) {
                level_ = 0; // the pattern has ended: idle until a new request
                continue;
            }
            if (duration == 1) position_ = first_word_of(level_);
            if (frequency != 0) {
                // Beep returns when the tone has ended; the next pair follows at once. A
                // failed Beep is ignored and the pattern goes on.
                lock.unlock();
                Beep(frequency, duration);
                lock.lock();
                continue;
            }
            wait = duration;
        }
        lock.unlock();
        const bool quit = wait_for_quit(*this, wait);
        lock.lock();
        if (quit) break;
    }
    finished_.store(true);
}

WORD alarm_set_level(BYTE level) {
    std::lock_guard lock(alarm_mutex);
    reap_finished_locked();
    if (level > ALARM_LEVELS) return level;
    if (level == 0) {
        if (running_alarm) {
            running_alarm->Quit();
            stopping_alarms.push_back(std::move(running_alarm));
        }
        return SCAN_OK;
    }
    if (running_alarm) {
        running_alarm->RaiseLevel(level);
        return level;
    }
    auto thread = std::make_unique<CAlarmThread>(level);
    if (thread->CreateThread()) running_alarm = std::move(thread);
    return SCAN_OK;
}

void alarm_release() {
    std::vector<std::unique_ptr<CAlarmThread>> ending;
    {
        std::lock_guard lock(alarm_mutex);
        if (running_alarm) {
            running_alarm->Quit();
            ending.push_back(std::move(running_alarm));
        }
        for (auto& thread : stopping_alarms)
            ending.push_back(std::move(thread));
        stopping_alarms.clear();
    }
    ending.clear(); // joins, outside the lock: a thread may be asking for it meanwhile
}

AlarmWaitFunction alarm_set_wait_function(AlarmWaitFunction wait) {
    std::lock_guard lock(alarm_mutex);
    AlarmWaitFunction previous = std::move(wait_function);
    wait_function = std::move(wait);
    return previous;
}
