// The direction finder of the DF Data Link.
#include "testing/dflink_emulator.h"

#include <bit>
#include <cmath>

namespace {

constexpr char kHeader[] = "BUMS";

std::uint64_t ReadLe(const std::string& bytes, std::size_t at, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = width; i-- > 0;)
        value = (value << 8) | std::uint8_t(bytes[at + i]);
    return value;
}

void WriteLe(std::string& bytes, std::size_t at, std::size_t width, std::uint64_t value) {
    for (std::size_t i = 0; i < width; ++i, value >>= 8)
        bytes[at + i] = char(value & 0xFF);
}

} // namespace

DfLinkEmulator::DfLinkEmulator() {
    Start();
}

DfLinkEmulator::~DfLinkEmulator() {
    Stop();
}

void DfLinkEmulator::SetResult(std::uint32_t frequency, std::uint32_t value) {
    auto hold = LockState();
    results_[frequency] = value;
}

void DfLinkEmulator::Send(const std::string& bytes) {
    auto hold = LockState();
    pending_ += bytes;
}

std::string DfLinkEmulator::ResultFrame(double mhz, std::uint32_t value) {
    std::string frame(kResultFrameSize, '\0');
    frame.replace(0, 4, kHeader);
    WriteLe(frame, 8, 8, std::bit_cast<std::uint64_t>(mhz));
    WriteLe(frame, 16, 4, value);
    for (std::size_t i = 20; i < kResultFrameSize; ++i)
        frame[i] = char(0xA0 + i % 16); // the direction finder's own bytes
    return frame;
}

double DfLinkEmulator::FrameMhz(const std::string& frame) {
    return frame.size() < 16 ? 0.0 : std::bit_cast<double>(ReadLe(frame, 8, 8));
}

std::uint8_t DfLinkEmulator::FrameFlags(const std::string& frame) {
    return frame.size() < 25 ? 0 : std::uint8_t(frame[24]);
}

std::uint32_t DfLinkEmulator::FrameHz(const std::string& frame) {
    const double hz = std::round(FrameMhz(frame) * 1e6);
    return hz >= 0.0 && hz < 4294967296.0 ? std::uint32_t(hz) : 0;
}

bool DfLinkEmulator::TakeCommand(std::string& input, std::string* command) {
    const std::size_t header = input.find(kHeader);
    if (header == std::string::npos) {
        // Keep what may be the start of a header.
        const std::size_t keep = input.size() < 3 ? input.size() : 3;
        input.erase(0, input.size() - keep);
        return false;
    }
    input.erase(0, header);
    if (input.size() < kTuneFrameSize) return false;
    *command = input.substr(0, kTuneFrameSize);
    input.erase(0, kTuneFrameSize);
    return true;
}

std::string DfLinkEmulator::Answer(const std::string& command) {
    Channel channel = vfo_;
    channel.frequency = FrameHz(command);
    Tune(channel);
    const auto found = results_.find(channel.frequency);
    return ResultFrame(FrameMhz(command), found == results_.end() ? 0 : found->second);
}

std::string DfLinkEmulator::Unsolicited(std::uint64_t) {
    std::string out;
    out.swap(pending_);
    return out;
}
