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
