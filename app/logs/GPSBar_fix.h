// What the GPS pane does with each status read of the GPS receiver, apart from its controls:
// publishing a new fix to the engine with a smoothed estimate of the PC clock's offset from GPS
// time, telling a stale fix, taking the heading from the course while moving, setting the PC
// clock on request, and the texts and numbers the displays show.
#pragma once

#include "logs/system_clock.h"

#include "engine/scan_records.h"
#include "mfc/win_defs.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

// A latitude or longitude as the pane's displays split it: hemisphere label (empty for 0), whole
// degrees, whole minutes and seconds with decimals.
struct GpsAngleParts {
    std::string hemisphere;
    int degrees = 0;
    int minutes = 0;
    double seconds = 0;
};
GpsAngleParts GpsAngle(int32_t value, bool longitude);

// The sentence lamp: on when any sentence arrived; green when one had a good checksum, else
// yellow; its caption the number of sentence kinds other than the checksum bit, "*" from 10.
struct GpsSentenceLamp {
    bool on = false;
    COLORREF colour = 0;
    std::string caption;
};
GpsSentenceLamp GpsSentences(uint32_t bits);

// The UTC time in seconds of a fix's time of day on the date of `pcNow` (UTC), or on the fix's
// own date when it carries one (a day byte out of 1..31 or a month out of 1..12 counts as none).
std::time_t GpsFixUtc(const gps_fix& fix, std::time_t pcNow, bool* dated);

class CGpsFixState {
public:
    static constexpr uint64_t kStaleTicks = 50000000; // 5 s in 100 ns units
    static constexpr uint16_t kCourseSpeed = 50;      // 5.0 km/h

    // A new status read: the device record's fix, sentence bits and fix time stamp; `read`
    // false when the status could not be read (the fix is then empty).
    void TakeStatus(const device* status, bool read);
    // Publishes a new fix (one the engine was not given yet, read at this tick and not stale),
    // tells staleness and sets the PC clock when asked and a fresh fix allows it. A fix that
    // goes stale is taken back from the engine.
    void PublishFix();
    // Takes the published fix back from the engine (the receiver went quiet, was closed or was
    // lost): the engine's time is the PC's again and the logs write no position, rather than
    // an old fix's.
    void Withdraw();
    void EstimateClockOffset();
    // The heading from the course while the receiver moves at 5 km/h or more.
    void UseGpsCourse(bool deviceOpen);
    // The end of a tick: the current fix becomes the previous one.
    void EndTick() { previous = current; }
    // The GPS-minus-PC offset the pane shows: the average truncated and negated.
    int ShownOffset() const { return -int(offsetAverage); }

    gps_fix current{};
    gps_fix previous{};
    double offsetAverage = 0;
    bool offsetStarted = false;
    uint64_t fixTimeStamp = 0;
    uint32_t sentenceBits = 0;
    // The fix last handed to the engine, and whether the engine still holds it.
    gps_fix lastPublished{};
    bool engineHoldsFix = false;
    bool stale = false;
    double heading = 0;
    bool courseValid = false;
    BYTE setClockRequest = 0;

    // The outside world, replaceable in tests.
    std::function<uint32_t(const gps_fix*)> publish;
    // Each fix published, with its time stamp (the application keeps the last one).
    std::function<void(const gps_fix& fix, uint64_t stamp)> published;
    std::function<uint32_t()> engineTime;
    std::function<std::time_t()> pcTime;
    std::function<uint64_t()> longTimeNow;
    // Sets the PC clock to `when` (seconds since 1970) and tells `done` the outcome, maybe later.
    std::function<void(std::time_t when, ClockSetDone done)> setPcClock;
    std::function<void(const std::string& line)> eventLog;
    // After the clock was set: the windows are told and the default beep sounds.
    std::function<void()> clockChanged;
    // The clock was not set: the operator is told why.
    std::function<void(const std::string& reason)> clockRefused;

private:
    void ClockSetAnswered(const ClockSetResult& result, const std::string& when);
    // An answer that comes after the pane has gone finds this expired.
    std::shared_ptr<int> alive_ = std::make_shared<int>();
};
