// A Connect Systems LT-2 decoder on a pseudo-terminal: it takes no commands and reports what
// it decodes as LF-ended lines ("D" and a digit; "L", the area and the go-to, home, group and
// free fields). While a report is set it is sent again every 200 ms, as a decoder does while
// the carrier it decodes is up.
#pragma once

#include "testing/radio_emulator.h"

#include <string>

class Lt2Emulator : public RadioEmulator {
public:
    Lt2Emulator();
    ~Lt2Emulator() override;

    // The lines (each ended by LF) sent every 200 ms; empty: quiet.
    void SetReport(const std::string& lines);

protected:
    std::string Answer(const std::string&) override { return {}; }
    std::string Unsolicited(std::uint64_t quiet_ms) override;
    std::string ReplyEnd() const override { return "\n"; }

private:
    std::string report_;
    std::uint64_t last_sent_ms_ = 0;
};
