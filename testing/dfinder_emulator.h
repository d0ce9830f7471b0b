// A direction finder on a serial line, as the driver meets it. Listening kinds (radio types 74,
// 112, 113, 115) say each bearing as three digits and CR (112 and 113 with the units digit
// first); type 111 answers its numbered commands ("31" with its identity, the others "OK") and
// then says its bearings too. Commands are decimal numbers ended by CR LF.
#pragma once

#include "testing/radio_emulator.h"

#include <string>

class DfinderEmulator : public RadioEmulator {
public:
    explicit DfinderEmulator(int type = 74, std::string identity = "Hardware 5931");
    ~DfinderEmulator() override;

    // The bearing said every period from now on (degrees; 360 says "no bearing"; -1 says nothing).
    void SetBearing(int degrees);

protected:
    std::string Answer(const std::string& command) override;
    std::string Unsolicited(std::uint64_t quiet_ms) override;
    std::string ReplyEnd() const override { return "\r"; }

private:
    int type_;
    std::string identity_;
    int bearing_ = -1;
    std::uint64_t last_ms_ = 0;
};
