// A direction finder on the far end of a DF Data Link, on a pseudo-terminal.
//
// It takes 72-byte tune frames ("BUMS", the frequency in MHz as a little-endian double at byte
// 8, the flags byte at 24; bytes before a header are dropped), tunes to each frame's frequency
// and answers with an 80-byte result frame: "BUMS", the same frequency, and the result set for
// that frequency (SetResult) as a 32-bit value at byte 16.
//
//   DfLinkEmulator finder;
//   finder.SetResult(145500000, 2710);       // a bearing of 271.0 degrees, say
//   MapComPort("COM8", finder.PortPath());
//   ... a VFO write with the follow and frequency bits ...
//   finder.WaitForCommands(1, 2000);
//   EXPECT_EQ(DfLinkEmulator::FrameFlags(finder.Commands()[0]), 1);
//   finder.Send(DfLinkEmulator::ResultFrame(145.5, 7));  // a frame of its own
//
// The faults of RadioEmulator apply to the answers: silence, noise of a frame's length, or the
// first half of the frame.
#pragma once

#include "testing/radio_emulator.h"

#include <cstdint>
#include <map>
#include <string>

class DfLinkEmulator : public RadioEmulator {
public:
    static constexpr std::size_t kTuneFrameSize = 72;
    static constexpr std::size_t kResultFrameSize = 80;

    DfLinkEmulator();
    ~DfLinkEmulator() override;

    // The value answered for `frequency` (0 when none is set).
    void SetResult(std::uint32_t frequency, std::uint32_t value);
    // Bytes sent by the finder unprompted (faults apply to them as to answers).
    void Send(const std::string& bytes);

    // A result frame as a direction finder sends it.
    static std::string ResultFrame(double mhz, std::uint32_t value);
    // The fields of a tune frame the emulator received (as Commands() lists them).
    static double FrameMhz(const std::string& frame);
    static std::uint8_t FrameFlags(const std::string& frame);
    // A frame's frequency in hertz, rounded to the nearest hertz.
    static std::uint32_t FrameHz(const std::string& frame);

protected:
    bool TakeCommand(std::string& input, std::string* command) override;
    std::string Answer(const std::string& command) override;
    std::string Unsolicited(std::uint64_t quiet_ms) override;

private:
    std::map<std::uint32_t, std::uint32_t> results_;
    std::string pending_;
};
