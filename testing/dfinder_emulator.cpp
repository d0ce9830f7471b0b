#include "testing/dfinder_emulator.h"

#include <cstdio>

namespace {
constexpr std::uint64_t kBearingPeriodMs = 100;
}

DfinderEmulator::DfinderEmulator(int type, std::string identity)
    : type_(type), identity_(std::move(identity)) {
    Start();
}

DfinderEmulator::~DfinderEmulator() {
    Stop();
}

void DfinderEmulator::SetBearing(int degrees) {
    auto lock = LockState();
    bearing_ = degrees;
}

std::string DfinderEmulator::Answer(const std::string& command) {
    if (type_ != 111) return {};
    return (command == "31" ? identity_ : std::string("OK")) + "\r";
}

std::string DfinderEmulator::Unsolicited(std::uint64_t) {
    const std::uint64_t now = NowMs();
    if (bearing_ < 0 || now - last_ms_ < kBearingPeriodMs) return {};
    last_ms_ = now;
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03d", bearing_ % 1000);
    if (type_ == 112 || type_ == 113) std::swap(digits[0], digits[2]);
    return std::string(digits) + "\r";
}
