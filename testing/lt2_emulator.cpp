// The LT-2 emulator.
#include "testing/lt2_emulator.h"

Lt2Emulator::Lt2Emulator() {
    Start();
}

Lt2Emulator::~Lt2Emulator() {
    Stop();
}

void Lt2Emulator::SetReport(const std::string& lines) {
    const auto hold = LockState();
    report_ = lines;
}

std::string Lt2Emulator::Unsolicited(std::uint64_t) {
    const std::uint64_t now = NowMs();
    if (report_.empty() || now - last_sent_ms_ < 200) return {};
    last_sent_ms_ = now;
    return report_;
}
