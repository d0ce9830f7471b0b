/*
 * Turns the GPS receiver's raw status record into the fix that the engine and the pane use, and
 * keeps a running estimate of how far the PC clock is ahead of GPS time. On a poll the pane calls
 * TakeStatus, PublishFix and UseGpsCourse in that order, since PublishFix judges what TakeStatus
 * copied and UseGpsCourse relies on the staleness PublishFix found. PublishFix also carries out a
 * pending request to set the PC clock, whose result arrives in ClockSetAnswered. Clocks, engine
 * calls and the clock setter go through optional function members, with the real call used where
 * one is empty.
 */
#include "mfc/precompiled.h"

#include "logs/GPSBar_fix.h"

#include "dravik/position_time_format.h"
#include "engine/scan_api.h"
#include "win/clock.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <time.h>

namespace {

// Where the GPS receiver's status keeps what the pane reads.
constexpr size_t kSentenceBitsAt = 36;
constexpr size_t kFixStampAt = 128;
constexpr size_t kFixAt = 211;
// Keeps the copy in TakeStatus inside the record if either structure changes size.
static_assert(kFixAt + sizeof(gps_fix) <= sizeof(device));

constexpr uint32_t kGoodChecksum = 0x80000000u;
constexpr int32_t kUnitsPerDegree = 11930464; // 2^32 / 360
constexpr int32_t kUnitsPerMinute = 198841;
constexpr double kUnitsPerSecond = 3314.0177777777776;

bool Dated(const gps_fix& fix) {
    return fix.day >= 1 && fix.day <= 31 && fix.month >= 1 && fix.month <= 12;
}

} // namespace

// Splits a signed binary angle, where the full 32-bit range is 360 degrees. For example 542836112
// gives 45 degrees, leaves 5965232 units, and so 30 minutes and almost 0 seconds. Zero has an
// empty hemisphere, which the pane uses to clear the label.
GpsAngleParts GpsAngle(int32_t value, bool longitude) {
    GpsAngleParts parts;
    if (value != 0)
        parts.hemisphere =
            std::string("\xC2\xB0") + (value < 0 ? (longitude ? "W" : "S") : (longitude ? "E" : "N"));
    // Widened before negating, because the lowest int32_t has no positive counterpart in 32 bits.
    const int64_t magnitude = value < 0 ? -int64_t(value) : int64_t(value);
    parts.degrees = int(magnitude / kUnitsPerDegree);
    const int64_t rest = magnitude % kUnitsPerDegree;
    parts.minutes = int(rest / kUnitsPerMinute);
    parts.seconds = double(rest % kUnitsPerMinute) / kUnitsPerSecond;
    return parts;
}

GpsSentenceLamp GpsSentences(uint32_t bits) {
    GpsSentenceLamp lamp;
    lamp.on = bits != 0;
    lamp.colour = (bits & kGoodChecksum) ? RGB(0, 255, 0) : RGB(255, 255, 0);
    // The top bit is the checksum mark, not a sentence kind, so it is left out: 0x80000005 shows
    // green with the caption "2".
    const int kinds = std::popcount(bits & ~kGoodChecksum);
    lamp.caption = kinds >= 10 ? "*" : std::to_string(kinds);
    return lamp;
}

std::time_t GpsFixUtc(const gps_fix& fix, std::time_t pcNow, bool* dated) {
    const std::tm* utc = SafeGMTime(pcNow);
    // The PC's UTC date stands in when the fix carries none; only the time of day is then the
    // receiver's.
    std::tm when = utc ? *utc : std::tm{};
    when.tm_isdst = -1;
    when.tm_hour = int(fix.time_of_day / 3600000);
    when.tm_min = int(fix.time_of_day % 3600000 / 60000);
    when.tm_sec = int(fix.time_of_day % 60000 / 1000);
    *dated = Dated(fix);
    if (*dated) {
        when.tm_mon = fix.month - 1;
        when.tm_mday = fix.day;
        // tm_year counts from 1900, so a two-digit 24 becomes 124 (2024), while 85 stays 1985.
        when.tm_year = fix.year < 80 ? fix.year + 100 : fix.year;
    }
    // timegm converts as UTC without touching the process's time zone (other threads read it).
    return timegm(&when);
}

// A failed read empties only the current fix. The time stamp keeps its last value, so PublishFix
// still sees it age and withdraws the fix from the engine in the end.
void CGpsFixState::TakeStatus(const device* status, bool read) {
    current = gps_fix{};
    if (!status || !read) return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(status);
    // The fix starts at an odd offset, so it is copied bytewise rather than read through a cast
    // pointer.
    std::memcpy(&current, bytes + kFixAt, sizeof current);
    std::memcpy(&sentenceBits, bytes + kSentenceBitsAt, sizeof sentenceBits);
    std::memcpy(&fixTimeStamp, bytes + kFixStampAt, sizeof fixTimeStamp);
}

void CGpsFixState::EstimateClockOffset() {
    uint32_t engineNow = 0;
    if (engineTime)
        engineNow = engineTime();
    else
        scan_get_time(&engineNow);
    current.fix_time = engineNow;
    const std::time_t now = pcTime ? pcTime() : std::time(nullptr);
    bool dated = false;
    const std::time_t fixUtc = GpsFixUtc(current, now, &dated);
    double sample = double(now) - double(fixUtc);
    if (!dated) {
        // A fix and a PC clock either side of midnight: the small offset, not one near a day.
        const double s =
            double(current.time_of_day / 3600000 * 3600 + current.time_of_day % 3600000 / 60000 * 60 +
                   current.time_of_day % 60000 / 1000);
        while (s - sample > 86400)
            sample += 86400;
        while (s - sample < 0)
            sample -= 86400;
    }
    // The first sample is taken whole; later ones count for a thirtieth. An average of 3 and a
    // sample of 33 give 3 - 0.1 + 1.1 = 4.
    offsetAverage = offsetStarted ? offsetAverage - offsetAverage / 30 + sample / 30 : sample;
    offsetStarted = true;
    current.clock_offset = int32_t(offsetAverage);
}

void CGpsFixState::PublishFix() {
    const uint64_t now = longTimeNow ? longTimeNow() : GetLongTimeNow();
    // The stamp may lie ahead of now, and a plain unsigned difference would then wrap to a huge
    // value.
    const uint64_t distance = now > fixTimeStamp ? now - fixTimeStamp : fixTimeStamp - now;
    stale = distance > kStaleTicks;
    // The same fix as the one the engine was given: a receiver that went quiet leaves its last
    // fix in the device record, and that fix published again would give an offset sample that
    // grows by a second every second, and the logs a frozen position stamped as current.
    const bool same = current.time_of_day == lastPublished.time_of_day && current.day == lastPublished.day &&
                      current.month == lastPublished.month && current.year == lastPublished.year;
    // A failed status read leaves the current fix empty, and an empty fix is none to publish.
    if (current.valid == 255 && !stale && !same) {
        // Must come before publishing, as it fills in the fix time and clock offset that the
        // engine receives.
        EstimateClockOffset();
        if (publish)
            publish(&current);
        else
            scan_gps_set_data(&current);
        lastPublished = current;
        engineHoldsFix = true;
        if (published) published(current, fixTimeStamp);
    } else if (same) {
        // TakeStatus overwrote the fix time with the record's, so the one noted at publishing is
        // put back for the comparison below.
        current.fix_time = lastPublished.fix_time;
    }
    if (stale) {
        Withdraw();
        current = previous = gps_fix{};
    }

    uint32_t t = 0;
    if (engineTime)
        t = engineTime();
    else
        scan_get_time(&t);
    if (setClockRequest == 255 && t == current.fix_time && current.valid == 255 && previous.valid == 255 &&
        current.time_of_day != previous.time_of_day) {
        // Cleared before the attempt, so one press leads to one attempt even if the system refuses
        // it.
        setClockRequest = 0;
        if (engineTime)
            t = engineTime();
        else
            scan_get_time(&t);
        const std::tm* local = SafeLocalTime(std::time_t(t));
        char when[96] = "";
        if (local)
            std::snprintf(when, sizeof when, "%2d/%02d/%04d @ %02d:%02d:%02d %s", local->tm_mon + 1,
                          local->tm_mday, local->tm_year + 1900, local->tm_hour, local->tm_min, local->tm_sec,
                          tzname[local->tm_isdst > 0 ? 1 : 0]);
        // The answer may come after this object is gone. The callback holds only a weak reference,
        // which does not prolong the object's life mark, and checks it before touching the object.
        const std::weak_ptr<int> alive = alive_;
        auto done = [this, alive, text = std::string(when)](const ClockSetResult& result) {
            if (!alive.expired()) ClockSetAnswered(result, text);
        };
        if (setPcClock)
            setPcClock(std::time_t(t), done);
        else
            SetSystemClock(std::time_t(t), done);
    }
}

// Does nothing unless a fix was handed over since the last withdrawal, so repeated stale polls or
// a second close send nothing more.
void CGpsFixState::Withdraw() {
    if (!engineHoldsFix) return;
    engineHoldsFix = false;
    if (publish)
        publish(nullptr);
    else
        scan_gps_set_data(nullptr);
}

void CGpsFixState::ClockSetAnswered(const ClockSetResult& result, const std::string& when) {
    // The log never claims a change the system refused.
    if (result.set) {
        if (eventLog) eventLog("CLOCK: PC clock set from GPS to " + when + ".");
        if (clockChanged) clockChanged();
        // The average was measured against the old PC time; the next sample replaces it whole.
        offsetStarted = false;
    } else {
        if (eventLog) eventLog("CLOCK: PC clock not set from GPS to " + when + ": " + result.reason + ".");
        if (clockRefused) clockRefused(result.reason);
    }
}

void CGpsFixState::UseGpsCourse(bool deviceOpen) {
    courseValid = deviceOpen && current.valid == 255 && !stale && current.speed >= kCourseSpeed;
    // Course is in tenths of a degree, so 1234 becomes 123.4. Without a valid course the last
    // heading is kept.
    if (courseValid) heading = current.course / 10.0;
}
