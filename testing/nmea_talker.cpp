#include "testing/nmea_talker.h"

#include <cstdio>

namespace {
constexpr std::uint64_t kTalkPeriodMs = 100;
}

NmeaTalker::NmeaTalker() {
    Start();
}

NmeaTalker::~NmeaTalker() {
    Stop();
}

void NmeaTalker::SetBodies(std::vector<std::string> bodies) {
    auto lock = LockState();
    bodies_ = std::move(bodies);
    next_ = 0;
}

std::string NmeaTalker::Sentence(const std::string& body) {
    unsigned char sum = 0;
    for (char c : body)
        sum = static_cast<unsigned char>(sum ^ static_cast<unsigned char>(c));
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

std::vector<std::string> NmeaTalker::MovingFixBodies(std::time_t utc, int secondsOn) {
    std::tm when{};
    gmtime_r(&utc, &when);
    char time[40], date[40], gga[160], rmc[160];
    std::snprintf(time, sizeof time, "%02d%02d%02d", when.tm_hour, when.tm_min, when.tm_sec);
    std::snprintf(date, sizeof date, "%02d%02d%02d", when.tm_mday, when.tm_mon + 1, when.tm_year % 100);
    // 0.003 minutes of longitude a second; back to the start after ten minutes.
    const double east = 1131.000 + (secondsOn % 600) * 0.003;
    std::snprintf(gga, sizeof gga, "GPGGA,%s.000,4807.038,N,0%08.3f,E,1,08,0.9,545.4,M,46.9,M,,", time, east);
    std::snprintf(rmc, sizeof rmc, "GPRMC,%s,A,4807.038,N,0%08.3f,E,19.4,084.4,%s,003.1,W", time, east, date);
    return {gga, rmc};
}

std::string NmeaTalker::Answer(const std::string&) {
    return {};
}

std::string NmeaTalker::Unsolicited(std::uint64_t) {
    const std::uint64_t now = NowMs();
    if (bodies_.empty() || now - last_ms_ < kTalkPeriodMs) return {};
    last_ms_ = now;
    const std::string& body = bodies_[next_ % bodies_.size()];
    ++next_;
    return Sentence(body);
}
